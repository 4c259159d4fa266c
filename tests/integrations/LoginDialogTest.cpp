// The login dialog driven by object name, offscreen.

#include "integrations/online/CLoginDlg.h"
#include "integrations/online/CLoginStore.h"
#include "tests/integrations/OnlineTestSupport.h"
#include "tests/support/DialogLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Finds a descendant by object name and type; asking for QWidget matches any kind of widget. A
// miss is recorded with the id as a test failure, but the call still returns null, so the caller
// decides whether to stop.
template <typename T>
T* LoginChild(QWidget& dialog, const char* id)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(id));
    EXPECT_TRUE(widget) << id;
    return widget;
}

// Types the text as key presses (QTest's own typing knows only ASCII).
void LoginTypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The letter travels in the event's text and the key code stays unknown, which is enough
        // for a line edit to insert it. So "ő" arrives as one press with the text "ő", whatever
        // the keyboard layout.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the text is in the field when the call returns.
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

TEST_F(OnlineTest, LoginDialogTabOrderReadsLikeTheLayout)
{
    CLoginDlg dialog;
    dialog.show();
    // Both fields are filled first because OK is disabled until then, and a disabled button is no
    // tab stop: "1" would be missing from the chain.
    LoginTypeText(LoginChild<QLineEdit>(dialog, "11170"), QStringLiteral("anna"));
    LoginTypeText(LoginChild<QLineEdit>(dialog, "11171"), QStringLiteral("titok"));
    QWidget* user = LoginChild<QWidget>(dialog, "11170");
    const std::vector<QWidget*> chain = testsupport::TabChain(dialog, user);
    QStringList ids;
    for (QWidget* w : chain)
        ids << w->objectName();
    EXPECT_EQ(ids.join(u' '), QStringLiteral("11170 11171 11179 11200 11178 1 2"));
    // Each next stop lies to the right on the same row or on a row further down.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        // Positions are mapped into the dialog's coordinates, since widgets with different parents
        // cannot be compared by their own.
        const QRect a(chain[i - 1]->mapTo(&dialog, QPoint()), chain[i - 1]->size());
        const QRect b(chain[i]->mapTo(&dialog, QPoint()), chain[i]->size());
        // Two widgets share a row when their vertical spans overlap. With a spanning 10 to 29, a b
        // spanning 12 to 31 is on the same row and must lie to the right; a b starting at 40 is
        // not, and must start at or below 29.
        const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
        EXPECT_TRUE(sameRow ? b.left() >= a.right() : b.top() >= a.bottom())
            << chain[i - 1]->objectName().toStdString() << " -> " << chain[i]->objectName().toStdString();
    }
    // The checkboxes line up with the edits.
    EXPECT_EQ(LoginChild<QWidget>(dialog, "11178")->mapTo(&dialog, QPoint()).x(), user->mapTo(&dialog, QPoint()).x());
    EXPECT_TRUE(LoginChild<QPushButton>(dialog, "1")->isDefault());
}

TEST_F(OnlineTest, LoginDialogFirstStartAndOkRules)
{
    CLoginDlg dialog;
    dialog.show();
    auto* user = LoginChild<QLineEdit>(dialog, "11170");
    auto* password = LoginChild<QLineEdit>(dialog, "11171");
    auto* show = LoginChild<QCheckBox>(dialog, "11179");
    auto* remember = LoginChild<QCheckBox>(dialog, "11178");
    auto* ok = LoginChild<QPushButton>(dialog, "1");
    // Fatal, as each pointer is dereferenced below.
    ASSERT_TRUE(user && password && show && remember && ok);
    EXPECT_TRUE(user->text().isEmpty());
    EXPECT_FALSE(remember->isChecked());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(user->placeholderText(), QStringLiteral("Adja meg felhasználói nevét"));
    EXPECT_EQ(password->placeholderText(), QStringLiteral("Adja meg jelszavát"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal); // empty: the cue text shows
    EXPECT_EQ(LoginChild<QLabel>(dialog, "11119")->font().bold(), true);
    EXPECT_TRUE(LoginChild<QLabel>(dialog, "11200")->text().contains(QString::fromUtf16(CLoginDlg::kDefaultPasswordUrl)));

    LoginTypeText(user, QStringLiteral("anna"));
    // A user name alone is not enough; the password has to be there too.
    EXPECT_FALSE(ok->isEnabled());
    LoginTypeText(password, QStringLiteral("titok"));
    EXPECT_TRUE(ok->isEnabled());
    // The first typed letters switch the field from readable cue to masked text.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    show->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    LoginTypeText(password, QStringLiteral("2"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal); // stays readable while typing
    show->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // Esc is Mégse: it closes the dialog without logging in (checked last, below).

    // At most 63 UTF-8 bytes, never half a letter.
    user->clear();
    LoginTypeText(user, QString(70, u'x'));
    // Each x takes one byte, so 63 of the 70 typed letters fit.
    EXPECT_EQ(user->text().size(), 63);
    user->clear();
    LoginTypeText(user, QString(40, u'ő'));
    // Each ő takes two bytes: 31 of them make 62, and the 32nd would make 64, over the limit. It
    // is refused whole and one byte stays unused.
    EXPECT_EQ(user->text(), QString(31, u'ő'));

    // Each field and box is reached with an Alt-key letter of its own.
    EXPECT_EQ(testsupport::MnemonicProblems(dialog, {QStringLiteral("OK"), QStringLiteral("Mégse")}).toStdString(), "");

    // A look at it, as a user sees it.
    const QString shot = qEnvironmentVariable("QUILLON_SHOT_DIR");
    // Saves a picture only when the environment variable names a folder; an ordinary run writes
    // nothing.
    if (!shot.isEmpty())
        dialog.grab().save(shot + QStringLiteral("/login.png"));

    // Comes last because it closes the dialog that the earlier checks need open. The key is sent
    // to the password field, so it also shows that the field does not keep Esc to itself.
    QTest::keyClick(password, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(OnlineTest, LoginDialogRemembersOrDrops)
{
    // Plants a different port, so finding 443 later proves that OK wrote it and that it was not
    // there from the start.
    LocalIni().WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("Port"), QStringLiteral("80"));
    {
        CLoginDlg dialog;
        dialog.show();
        // Accented letters in both values check that they survive being stored and loaded again.
        LoginTypeText(LoginChild<QLineEdit>(dialog, "11170"), QStringLiteral("Éva"));
        LoginTypeText(LoginChild<QLineEdit>(dialog, "11171"), QStringLiteral("jelszó"));
        // The box starts unticked on a first start, so one click ticks it.
        LoginChild<QCheckBox>(dialog, "11178")->click();
        LoginChild<QPushButton>(dialog, "1")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_user, QStringLiteral("Éva"));
    }
    // Accepting sets the port in both places, the ini file and the client in memory.
    EXPECT_EQ(LocalIni().GetProfileString(QStringLiteral("WqParams"), QStringLiteral("Port")), QStringLiteral("443"));
    EXPECT_EQ(theNorvikWq.m_port, QStringLiteral("443"));
    EXPECT_EQ(m_services->Profile().GetProfileInt(QString::fromUtf16(CLoginStore::kSection), QStringLiteral("AutoParam"), 0), 1);
    {
        // The stored login is already in the members after construction; the dialog has not been
        // shown yet.
        CLoginDlg again;
        EXPECT_TRUE(again.m_remember);
        EXPECT_EQ(again.m_user, QStringLiteral("Éva"));
        EXPECT_EQ(again.m_password, QStringLiteral("jelszó"));
        // A remembered password starts out masked, unlike an empty field, which starts readable
        // for its cue text.
        EXPECT_EQ(LoginChild<QLineEdit>(again, "11171")->echoMode(), QLineEdit::Password);
        // Unticking remember drops what was remembered.
        again.show();
        LoginChild<QCheckBox>(again, "11178")->click();
        LoginChild<QPushButton>(again, "1")->click();
    }
    // Reads the store directly, so the check does not depend on what a third dialog would display.
    const CRememberedLogin after = CLoginStore::Load();
    EXPECT_FALSE(after.remember);
    EXPECT_TRUE(after.user.isEmpty());
}

TEST_F(OnlineTest, LoginCommandCopiesTheLoginAndConnects)
{
    PointAt(1); // OK points the client at port 443 anyway
    // The client is a global object shared between tests, so its login state is set to known
    // values before the command runs.
    theNorvikWq.Init(false);
    theNorvikWq.m_user.clear();
    theNorvikWq.m_loggedIn = false;

    // Cancel changes nothing.
    QTimer::singleShot(0, [] {
        // The login command blocks in the modal dialog, so the click is queued beforehand and runs
        // from the dialog's own event loop. The cast leaves any other modal window alone.
        if (auto* dialog = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget()))
            LoginChild<QPushButton>(*dialog, "2")->click();
    });
    EXPECT_EQ(RunOnlineLoginCommand(nullptr), -1);
    EXPECT_TRUE(theNorvikWq.m_user.isEmpty());

    // OK: the values become the client's; no service answers on 127.0.0.1:443 over trusted TLS,
    // so the user reads that there is no connection.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget())) {
            LoginTypeText(LoginChild<QLineEdit>(*dialog, "11170"), QStringLiteral("anna"));
            LoginTypeText(LoginChild<QLineEdit>(*dialog, "11171"), QStringLiteral("titok"));
            LoginChild<QPushButton>(*dialog, "1")->click();
        }
    });
    EXPECT_EQ(RunOnlineLoginCommand(nullptr), 28);
    // The typed login stays with the client although the connection failed; only the logged-in
    // flag remains false.
    EXPECT_EQ(theNorvikWq.m_user, QStringLiteral("anna"));
    EXPECT_EQ(theNorvikWq.m_password, QStringLiteral("titok"));
    EXPECT_EQ(theNorvikWq.m_port, QStringLiteral("443"));
    EXPECT_FALSE(theNorvikWq.m_loggedIn);
    // Exactly one box over both rounds, so the cancelled one showed none. Fatal, because the next
    // line indexes the list.
    ASSERT_EQ(m_services->MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services->MessageBoxes()[0].content, QStringLiteral("Nincs kapcsolat a szerverrel"));

    RunOnlineLogOutCommand();
    EXPECT_TRUE(theNorvikWq.m_user.isEmpty()); // nothing was remembered
    theNorvikWq.CloseJournal();
}
