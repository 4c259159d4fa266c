/*
 * Builds the folder dialog in code and turns its fields into the result the caller reads. Build
 * fills the fields from m_current, which stays untouched afterwards as the baseline for
 * comparison. Each text edit runs UpdateOk, then IsChanged, then TakeFields, so m_folders follows
 * the raw field text while the user types. Only OnOK normalises that text before accepting; after
 * a cancel m_folders may hold unfinished edits.
 */
#include "app/CDocumentsMoveDlg.h"

#include "app/CMainFrame.h"
#include "app/ProgramIcon.h"
#include "config/CConfig.h"
#include "platform/Paths.h"
#include "widgets/CMFCEditBrowseCtrlX.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

CDocumentsMoveDlg::Folders ConfiguredFolders()
{
    // The order must match the members of Folders (own, temp, common, database), since the values
    // are assigned by position.
    return {theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_strCommonDocumentsDir,
            theConfig.m_strCommonDbDir};
}

// Blank input stays empty instead of becoming "/", which would name the root folder. For example,
// " /data/own " gives "/data/own/", and "/data/own/" is returned as it is.
QString MoveDlgFolder(const QString& text)
{
    QString folder = platform::ToSlashes(text.trimmed());
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

// Without a main frame the common tree counts as not shown, so the common folder is locked.
CDocumentsMoveDlg::CDocumentsMoveDlg(QWidget* parent)
    : CDocumentsMoveDlg(ConfiguredFolders(), CMainFrame::Instance() && CMainFrame::Instance()->IsCommonTreeShown(),
                        parent)
{
}

CDocumentsMoveDlg::CDocumentsMoveDlg(const Folders& current, bool commonTreeShown, QWidget* parent)
    : CBaseDialogEx(334, parent), m_folders(current), m_current(current), m_commonShown(commonTreeShown)
{
    setObjectName(QStringLiteral("334"));
    setWindowTitle(QStringLiteral("Kitöltött dokumentumok áthelyezése"));
    setWindowIcon(ProgramIcon());
    Build();
}

void CDocumentsMoveDlg::Build()
{
    m_boldFont = font();
    m_boldFont.setBold(true);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Takes two grid rows per call, caption above field, by advancing the shared row counter.
    auto folderRow = [&](int id, const QString& label, const QString& prompt, const QString& title,
                         const QString& value) {
        auto* caption = new QLabel(label, this);
        caption->setFont(m_boldFont);
        grid->addWidget(caption, row++, 0);
        auto* edit = new CMFCEditBrowseCtrlX(this);
        edit->setObjectName(QString::number(id));
        edit->EnableFolderBrowseButton();
        edit->SetPromptText(prompt);
        edit->m_strBrowseTitle = title;
        // Set before textChanged is connected, so filling the field does not run UpdateOk.
        edit->SetWindowText(value);
        edit->setMinimumWidth(DialogUnitsX(280));
        caption->setBuddy(edit);
        grid->addWidget(edit, row++, 0);
        connect(edit, &QLineEdit::textChanged, this, &CDocumentsMoveDlg::UpdateOk);
        return edit;
    };
    auto copyBox = [&](int id) {
        auto* box = new QCheckBox(QStringLiteral("A dokumentumokat is át kell másolni"), this);
        box->setObjectName(QString::number(id));
        box->setChecked(true);
        grid->addWidget(box, row++, 0);
        return box;
    };
    m_own = folderRow(11149, QStringLiteral("&Saját dokumentumok könyvtára"),
                      QStringLiteral("Állítsa be a 'Saját dokumentumok' könyvtárát"),
                      QStringLiteral("Saját dokumentumok könyvtára"), m_current.own);
    m_copyOwn = copyBox(11180);
    // Replaces the shared text to give this box its own access key, D; the other copy box gets I,
    // and neither clashes with the captions' keys.
    m_copyOwn->setText(QStringLiteral("A &dokumentumokat is át kell másolni"));
    m_temp = folderRow(11151, QStringLiteral("Á&tmeneti fájlok könyvtára"),
                       QStringLiteral("Állítsa be az átmeneti fájlok könyvtárát"),
                       QStringLiteral("Átmeneti fájlok könyvtára"), m_current.temp);
    m_common = folderRow(11150, QStringLiteral("&Közös dokumentumok könyvtára"),
                         QStringLiteral("Állítsa be a 'Közös dokumentumok' könyvtárát"),
                         QStringLiteral("Közös dokumentumok könyvtára"), m_current.common);
    m_copyCommon = copyBox(11181);
    m_copyCommon->setText(QStringLiteral("A dokumentumokat &is át kell másolni"));
    // Unlike the common folder, this one stays editable and counts as a change whether or not the
    // common tree is shown.
    m_database = folderRow(11152, QStringLiteral("Közös &adatbázis helye"),
                           QStringLiteral("Állítsa be a közös adatbázis könyvtárát"),
                           QStringLiteral("Közös adatbázis könyvtára"), m_current.database);
    // The common folder is the common documents tree's: it is changed only while that is shown.
    m_common->setEnabled(m_commonShown);

    auto* note = new QLabel(QStringLiteral("A közös könyvtárak áthelyezéséhez rendszergazdai jogosultság "
                                           "szükséges lehet: kérje a rendszergazda segítségét!"),
                            this);
    note->setObjectName(QStringLiteral("11217"));
    note->setFont(m_boldFont);
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Mégse"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    // Goes through OnOK, not straight to accept, so that the folders are normalised before the
    // dialog closes.
    connect(m_ok, &QPushButton::clicked, this, &CDocumentsMoveDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(buttons, row++, 0);
    // No edit has signalled yet, so the initial state of OK has to be worked out here.
    UpdateOk();
}

void CDocumentsMoveDlg::TakeFields()
{
    m_folders.own = m_own->GetWindowText();
    m_folders.temp = m_temp->GetWindowText();
    m_folders.common = m_common->GetWindowText();
    m_folders.database = m_database->GetWindowText();
    m_bCopyOwn = m_copyOwn->isChecked();
    m_bCopyCommon = m_copyCommon->isChecked();
}

// Overwrites m_folders and the copy flags as a side effect. The raw text is compared, so dropping
// a final "/" already counts as a change; ticking or clearing a copy box does not.
bool CDocumentsMoveDlg::IsChanged()
{
    TakeFields();
    return m_folders.own != m_current.own || m_folders.temp != m_current.temp
        || (m_commonShown && m_folders.common != m_current.common) || m_folders.database != m_current.database;
}

// Build creates the copy boxes before m_database and m_ok, so these checks also cover the boxes
// that TakeFields reads.
void CDocumentsMoveDlg::UpdateOk()
{
    if (m_ok && m_own && m_temp && m_common && m_database)
        m_ok->setEnabled(IsChanged());
}

void CDocumentsMoveDlg::OnOK()
{
    // Needed even after UpdateOk: the copy boxes are not connected to it, so a tick changed since
    // the last edit is picked up only here.
    TakeFields();
    m_folders.own = MoveDlgFolder(m_folders.own);
    m_folders.temp = MoveDlgFolder(m_folders.temp);
    m_folders.common = MoveDlgFolder(m_folders.common);
    m_folders.database = MoveDlgFolder(m_folders.database);
    // Putting the fields back must not take them again half-way.
    const QSignalBlocker b1(m_own), b2(m_temp), b3(m_common), b4(m_database);
    // With the normalised text back in the fields, a later IsChanged reads the same values instead
    // of restoring the raw ones.
    m_own->setText(m_folders.own);
    m_temp->setText(m_folders.temp);
    m_common->setText(m_folders.common);
    m_database->setText(m_folders.database);
    accept();
}
