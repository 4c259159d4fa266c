/*
 * Lets the user fill in two folder paths and hands them back, those confirmed with OK ending in
 * '/'. The strings m_strCommonDb and m_strCommonDocuments carry the data: Init or the callback
 * made by Install sets them, OnInitDialog copies them into the edits at the first show, and OnOK
 * or OnCancel moves the result back before the dialog ends. The strings have to be set before that
 * first show, because the controls are built from them just once.
 */
#include "app/CSetupDirDlg.h"

#include "app/ProgramIcon.h"
#include "config/CConfig.h"
#include "core/Trace.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCEditBrowseCtrlX.h"
#include "widgets/RtfCodec.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The trailing '/' lets a name be appended directly: "C:/Adatok" becomes "C:/Adatok/", and a path
// that already ends in '/' gets no second one. An empty path stays empty, since a lone '/' would
// name the root and no longer read as unset.
QString SetupDirWithSlash(QString folder)
{
    folder = platform::ToSlashes(folder.trimmed());
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

CSetupDirDlg::CSetupDirDlg(QWidget* parent) : CBaseDialogEx(386, parent)
{
    setObjectName(QStringLiteral("386"));
    setWindowTitle(QStringLiteral("Útvonal megadása"));
}

// Settles the database folder first, because the default of the documents folder is built from it.
// With noDefaults, a folder missing from the ini leaves its string as it was.
bool CSetupDirDlg::Init(bool noDefaults, const QString& commonIniPath)
{
    CTraceScope scope(u"CSetupDirDlg::Init", u"Params: %s", noDefaults ? QStringLiteral("true") : QStringLiteral("false"));
    platform::CProfileStore ini(commonIniPath);
    const QString db = ini.GetProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDb")).left(260);
    if (!db.isEmpty()) {
        m_strCommonDb = platform::ToSlashes(db);
    } else {
        TracePrint(u"CommonDb path is empty");
        if (!noDefaults) {
            QString folder = SetupDirWithSlash(platform::KnownFolderPath(platform::KnownFolder::CommonDocuments))
                + QStringLiteral("KvrEditor_v3/");
            // The long form of the path where it can be had (links resolved).
            const QString canonical = QFileInfo(folder).canonicalFilePath();
            // canonicalFilePath() is empty for a folder that does not exist, so the plain path is
            // kept then. A canonical path comes without its trailing '/', which is put back here.
            m_strCommonDb = canonical.isEmpty() ? folder : SetupDirWithSlash(canonical);
        }
    }
    const QString docs = ini.GetProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDocuments")).left(260);
    if (!docs.isEmpty()) {
        m_strCommonDocuments = platform::ToSlashes(docs);
    } else {
        TracePrint(u"CommonDocuments path is empty");
        // A database folder read from the ini may lack its '/', hence the inner call: "D:/Kozos"
        // becomes "D:/Kozos/", and the result is "D:/Kozos/Dokumentumok/".
        if (!noDefaults)
            m_strCommonDocuments = SetupDirWithSlash(SetupDirWithSlash(m_strCommonDb) + QStringLiteral("Dokumentumok"));
    }
    return true;
}

// Accented letters are written as hex escapes, which keeps the literal plain ASCII and independent
// of the source file's encoding: \'f6 stands for ö and \'e1 for á.
QByteArray CSetupDirDlg::NoticeRtf()
{
    // Code page 1250; the heading centred, bold, in Arial Black; the text below smaller.
    return QByteArrayLiteral(
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}"
        "{\\f1\\fswiss\\fcharset238 Arial Black;}}"
        "\\pard\\qc\\f1\\fs28\\b FIGYELEM\\b0\\par"
        "\\pard\\qc\\f0\\fs18 A k\\'f6nyvt\\'e1rak l\\'e9trehoz\\'e1s\\'e1hoz RENDSZERGAZDAI jogosults\\'e1g "
        "sz\\'fcks\\'e9ges lehet. A l\\'e9trehozott k\\'f6nyvt\\'e1rakon minden felhaszn\\'e1l\\'f3nak "
        "\\'edr\\'e1si, olvas\\'e1si \\'e9s t\\'f6rl\\'e9si joggal kell rendelkeznie!\\par}");
}

void CSetupDirDlg::OnInitDialog()
{
    // showEvent calls this on each show; without the flag a second show would build the controls
    // and the layout again.
    if (m_initialised)
        return;
    m_initialised = true;
    setWindowIcon(ProgramIcon());
    auto* grid = new QGridLayout(this);

    m_boldFont = font();
    m_boldFont.setBold(true);
    // Fills two grid rows, the label in row and the edit in row + 1, so the second call starts at
    // 2 and the notice follows at 4. The reference parameters store the controls in the members
    // that TakeFields and PutFields use.
    auto makeRow = [&](int row, int labelId, const QString& label, int editId, const QString& prompt,
                       const QString& browseTitle, const QString& value, QLabel*& labelOut,
                       CMFCEditBrowseCtrlX*& editOut) {
        labelOut = new QLabel(label, this);
        labelOut->setObjectName(QString::number(labelId));
        labelOut->setFont(m_boldFont);
        grid->addWidget(labelOut, row, 0);
        editOut = new CMFCEditBrowseCtrlX(this);
        editOut->setObjectName(QString::number(editId));
        editOut->EnableFolderBrowseButton();
        editOut->SetPromptText(prompt);
        editOut->m_strBrowseTitle = browseTitle;
        editOut->setMinimumWidth(DialogUnitsX(260));
        editOut->SetWindowText(value);
        // A folder the configuration already knows stays as it is.
        editOut->setEnabled(value.isEmpty());
        labelOut->setBuddy(editOut);
        grid->addWidget(editOut, row + 1, 0);
    };
    makeRow(0, 11213, QStringLiteral("Adja meg a közös adatbázis könyvtárát!"), 11212,
            QStringLiteral("<<Közös adatbázis könyvtára>>"), QStringLiteral("Közös adatbázis könyvtára"), m_strCommonDb,
            m_labelDb, m_editDb);
    makeRow(2, 11216, QStringLiteral("Adja meg a közös dokumentumok könyvtárát!"), 11215,
            QStringLiteral("<<Közös dokumentumok könyvtára>>"), QStringLiteral("Közös dokumentumok könyvtára"),
            m_strCommonDocuments, m_labelDocs, m_editDocs);

    m_notice = new QTextEdit(this);
    m_notice->setObjectName(QStringLiteral("11222"));
    m_notice->setReadOnly(true);
    m_notice->setFocusPolicy(Qt::NoFocus);
    CRtfReader::Read(NoticeRtf(), *m_notice->document());
    m_notice->setFixedHeight(DialogUnitsY(56));
    grid->addWidget(m_notice, 4, 0);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Mégse"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(ok, &QPushButton::clicked, this, &CSetupDirDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CSetupDirDlg::OnCancel);
    grid->addWidget(buttons, 5, 0);
    // Space between the two folders; the dialog keeps the size its contents need.
    grid->setRowMinimumHeight(2, 0);
    grid->setVerticalSpacing(DialogUnitsY(3));
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void CSetupDirDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    CBaseDialogEx::showEvent(event);
}

// The edits are null until OnInitDialog has run, so this and PutFields must come after it.
void CSetupDirDlg::TakeFields()
{
    m_strCommonDb = m_editDb->GetWindowText();
    m_strCommonDocuments = m_editDocs->GetWindowText();
}

void CSetupDirDlg::PutFields()
{
    m_editDb->setText(m_strCommonDb);
    m_editDocs->setText(m_strCommonDocuments);
}

// Writes the normalised folders back, so that edits and strings agree when the dialog closes. An
// empty field stays empty and does not hold back accept().
void CSetupDirDlg::OnOK()
{
    TakeFields();
    m_strCommonDb = SetupDirWithSlash(m_strCommonDb);
    m_strCommonDocuments = SetupDirWithSlash(m_strCommonDocuments);
    PutFields();
    accept();
}

void CSetupDirDlg::OnCancel()
{
    TakeFields();
    // Cleared before reject(), because the callback in Install copies the strings out whatever
    // exec() returned.
    m_strCommonDb.clear();
    m_strCommonDocuments.clear();
    PutFields();
    reject();
}

void CSetupDirDlg::Install(CConfig& config, QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    // The callback can run after the parent has been destroyed; owner is null then and the dialog
    // opens without a parent.
    config.SetSetupDialog([owner](QString& databaseFolder, QString& documentsFolder) {
        CSetupDirDlg dialog(owner);
        // The configuration proposes the folders it read (or their defaults): those are what
        // Init gives, and only an empty one is asked for.
        dialog.m_strCommonDb = databaseFolder;
        dialog.m_strCommonDocuments = documentsFolder;
        // exec() shows the dialog, which builds the edits from the two strings, so both must be
        // set above this line. A proposed folder gives a disabled edit, yet still passes through
        // OnOK for its '/'.
        const bool confirmed = dialog.exec() == QDialog::Accepted;
        databaseFolder = dialog.m_strCommonDb;
        documentsFolder = dialog.m_strCommonDocuments;
        return confirmed;
    });
}
