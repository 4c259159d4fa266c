/*
 * Asks for the user name and password of the online service and starts or ends the session with
 * them. The constructor fills the edits from CLoginStore, and the edit signals keep the OK button
 * and the password's echo mode in step with what is typed. DoDataExchange copies the widgets into
 * the public members, which RunOnlineLoginCommand reads once exec() returns Accepted. Accepting
 * first stores or drops the remembered login, then sets the port, and only after that does the
 * command hand the values to theNorvikWq and call Connect. Whatever touches theNorvikWq directly
 * here takes its m_mutex first.
 */
#include "integrations/online/CLoginDlg.h"

#include "config/CConfig.h"
#include "integrations/online/CLoginStore.h"
#include "integrations/online/CNorvikWq.h"
#include "platform/ProfileStore.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Refuses input whose UTF-8 form would not fit its half of the remembered block.
class CLoginUtf8Validator : public QValidator
{
public:
    using QValidator::QValidator;
    // Answers Invalid rather than Intermediate, so QLineEdit refuses the keystroke or paste
    // outright. The limit counts UTF-8 bytes, not letters: 63 plain ASCII letters fit, but of the
    // two-byte "á" only 31 do (62 bytes), as a 32nd would make 64.
    State validate(QString& input, int&) const override
    {
        return input.toUtf8().size() <= CLoginStore::kFieldBytes ? Acceptable : Invalid;
    }
};

} // namespace

CLoginDlg::CLoginDlg(QWidget* parent)
    : CBaseDialogEx(kTemplateId, parent)
{
    // The members get the stored values before the widgets exist, because the edits and the
    // remember box below are built from them. With nothing stored the edits start empty and OK
    // starts disabled.
    const CRememberedLogin login = CLoginStore::Load();
    m_remember = login.remember;
    m_user = login.user;
    m_password = login.password;

    setWindowTitle(QStringLiteral("Bejelentkezés"));
    setObjectName(QStringLiteral("357"));
    // Esc is the dialog's Mégse: the user leaves without logging in.
    SetCloseOnEsc(true);

    m_heading = new QLabel(QStringLiteral("A Quillon program használatához be kell jelentkeznie.\nA belépéshez használja az "
                                          "Új Norvikon használt felhasználónevét és jelszavát:"),
                           this);
    m_heading->setObjectName(QStringLiteral("11119"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    // One validator serves both edits, as each value has the same 63-byte limit in the stored
    // block. Without it CLoginStore::Save would cut a longer value silently, and the next login
    // would start from a shortened password.
    auto* validator = new CLoginUtf8Validator(this);
    m_userEdit = new QLineEdit(m_user, this);
    m_userEdit->setObjectName(QStringLiteral("11170"));
    m_userEdit->setPlaceholderText(QStringLiteral("Adja meg felhasználói nevét"));
    m_userEdit->setValidator(validator);
    m_passwordEdit = new QLineEdit(m_password, this);
    m_passwordEdit->setObjectName(QStringLiteral("11171"));
    m_passwordEdit->setPlaceholderText(QStringLiteral("Adja meg jelszavát"));
    m_passwordEdit->setValidator(validator);
    auto* userLabel = new QLabel(QStringLiteral("&Felhasználó:"), this);
    userLabel->setBuddy(m_userEdit);
    auto* passwordLabel = new QLabel(QStringLiteral("&Jelszó:"), this);
    passwordLabel->setBuddy(m_passwordEdit);

    m_showBox = new QCheckBox(QStringLiteral("A jelszó &megmutatása"), this);
    m_showBox->setObjectName(QStringLiteral("11179"));
    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("11200"));
    // The address may come from an ini file and goes into an HTML attribute, so it is escaped: a
    // quote or an ampersand in it would otherwise break the link's markup.
    m_link->setText(QStringLiteral("<a href=\"%1\">Elfelejtettem a jelszavam</a>").arg(PasswordPageUrl().toHtmlEscaped()));
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_link, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    m_rememberBox = new QCheckBox(QStringLiteral("A &bejelentkezési adatok\nmegjegyzése"), this);
    m_rememberBox->setObjectName(QStringLiteral("11178"));
    m_rememberBox->setChecked(m_remember);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Mégse"), this);
    cancel->setObjectName(QStringLiteral("2"));

    // The boxes and the link sit under the edits, in the order the Tab key visits them: show
    // password and the link on one row, remember below.
    auto* showRow = new QHBoxLayout;
    showRow->addWidget(m_showBox);
    showRow->addStretch();
    showRow->addWidget(m_link);
    auto* fields = new QGridLayout;
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(m_userEdit, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(m_passwordEdit, 1, 1);
    fields->addLayout(showRow, 2, 1);
    fields->addWidget(m_rememberBox, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addSpacing(8);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(470);

    connect(m_showBox, &QCheckBox::toggled, this, [this] { OnShowPassword(); });
    // A password change needs both updates: going from empty to filled, or back, can switch the
    // echo mode as well as the state of OK. The user name affects OK only.
    connect(m_passwordEdit, &QLineEdit::textChanged, this, [this] {
        OnPasswordUpdate();
        OnUpdateOK();
    });
    connect(m_userEdit, &QLineEdit::textChanged, this, [this] { OnUpdateOK(); });
    connect(m_ok, &QPushButton::clicked, this, &CLoginDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CLoginDlg::reject);

    // The texts were set before the signals were connected, so no textChanged came for them. These
    // two calls bring the echo mode, the OK button and the members in line with the loaded login.
    OnPasswordUpdate();
    OnUpdateOK();
    m_userEdit->setFocus();
}

QString CLoginDlg::PasswordPageUrl()
{
    if (!theConfig.m_strCommonIni.isEmpty()) {
        platform::CProfileStore programIni(theConfig.m_strCommonIni);
        const QString url = programIni.GetProfileString(QString::fromUtf16(kUrlSection), QString::fromUtf16(kUrlKey));
        if (url.startsWith(QStringLiteral("https://")) || url.startsWith(QStringLiteral("http://")))
            return url;
    }
    return QString::fromUtf16(kDefaultPasswordUrl);
}

// Goes one way only, from the widgets to the members; nothing writes changed members back to the
// widgets. Every handler that decides by the members calls it first.
void CLoginDlg::DoDataExchange()
{
    m_user = m_userEdit->text();
    m_password = m_passwordEdit->text();
    m_remember = m_rememberBox->isChecked();
    m_showPassword = m_showBox->isChecked();
}

void CLoginDlg::OnShowPassword()
{
    DoDataExchange();
    OnPasswordUpdate();
}

void CLoginDlg::OnPasswordUpdate()
{
    // The cue text shows while the edit is empty; the password is readable only when asked.
    const bool plain = m_passwordEdit->text().isEmpty() || m_showBox->isChecked();
    const QLineEdit::EchoMode mode = plain ? QLineEdit::Normal : QLineEdit::Password;
    // Runs on each change of the text, so the mode is set only when it really differs.
    if (m_passwordEdit->echoMode() != mode)
        m_passwordEdit->setEchoMode(mode);
}

void CLoginDlg::OnUpdateOK()
{
    DoDataExchange();
    // Only emptiness is tested and nothing is trimmed: a name made of one space enables OK.
    m_ok->setEnabled(!m_user.isEmpty() && !m_password.isEmpty());
}

void CLoginDlg::accept()
{
    DoDataExchange();
    // Repeats the test behind the OK button, since accept() is a public slot and can be called
    // without that button. The dialog then stays open.
    if (m_user.isEmpty() || m_password.isEmpty())
        return;
    // Remembered when asked; otherwise a login remembered earlier is dropped.
    if (!CLoginStore::Save(m_remember, m_user, m_password) && m_remember) {
        // Only a failed attempt to remember cancels the dialog; RunOnlineLoginCommand then returns
        // -1 and does not connect. When the user did not ask for remembering, a failed removal is
        // ignored and the login goes on.
        reject();
        return;
    }
    std::lock_guard lock(theNorvikWq.m_mutex);
    theNorvikWq.m_port = QStringLiteral("443");
    platform::CProfileStore localIni(theConfig.m_strLocalIni);
    localIni.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("Port"), QStringLiteral("443"));
    CBaseDialogEx::accept();
}

int RunOnlineLoginCommand(QWidget* parent)
{
    CLoginDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // Held until the return, so no other thread that takes the mutex sees the new name with the
    // old password or gets between them and Connect. Connect locks the same mutex again on this
    // thread, so it must stay a recursive one.
    std::lock_guard lock(theNorvikWq.m_mutex);
    theNorvikWq.m_user = dialog.m_user;
    theNorvikWq.m_password = dialog.m_password;
    const int result = theNorvikWq.Connect(true);
    // Connect stores the token but leaves m_loggedIn alone, so the flag is set here, after success
    // only.
    if (result == CNorvikWq::WQ_OK)
        theNorvikWq.m_loggedIn = true;
    return result;
}

void RunOnlineLogOutCommand()
{
    theNorvikWq.LogOut();
}
