/*
 * Searches a document folder and its subfolders for files by part of their name, by metadata, or
 * by both, and opens the one chosen. The window is built on first show, with a grid that holds one
 * property for each known metadata name. A search turns the filled properties into criteria, walks
 * the folder and lists the hits relative to it; the folder is remembered, because clicking and
 * opening build full paths from it. Reading a document's metadata overwrites the handler's rows,
 * so the criteria are copied out of the grid before the walk begins. Clicking a hit refills the
 * grid from that document, which makes its values the criteria of the next search.
 */
#include "app/CMetaFindDlg.h"

#include "app/CMainFrame.h"
#include "app/ProgramIcon.h"
#include "config/CConfig.h"
#include "app/CCommandLine.h"
#include "app/MainFrameFolders.h"
#include "core/KestrinFileSystem/CFileFinder.h"
#include "document/DocSaving.h"
#include "platform/AppServices.h"
#include "platform/ContainerKey.h"
#include "platform/Format.h"
#include "platform/ZipArchive.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

CMetaFindDlg::CMetaFindDlg(int kind, QWidget* parent, const QString& commonDbPath)
    : CBaseDialogEx(337, parent), CMetaGridHandler(commonDbPath), m_nFolderKind(kind)
{
    setObjectName(QStringLiteral("337"));
    setWindowTitle(QStringLiteral("Keresés metaadatok között"));
}

CMetaFindDlg::~CMetaFindDlg() = default;

void CMetaFindDlg::showEvent(QShowEvent* event)
{
    // A window can be shown many times; OnInitDialog itself sees to it that the controls are built
    // only once.
    OnInitDialog();
    CBaseDialogEx::showEvent(event);
}

bool CMetaFindDlg::OnInitDialog()
{
    if (m_initialised)
        return true;
    m_initialised = true;
    setWindowIcon(ProgramIcon());
    auto* outer = new QHBoxLayout(this);

    // Left: the name filter, the switch and the criteria grid.
    auto* left = new QVBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Fájlnév (részlet, vagy * minden fájlhoz):"), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("11158"));
    filterLabel->setBuddy(m_filter);
    left->addWidget(filterLabel);
    left->addWidget(m_filter);
    m_switch = new QCheckBox(QStringLiteral("Keresés &metaadatok között"), this);
    m_switch->setObjectName(QStringLiteral("11159"));
    // The stored state is set before the signal is connected further down, so this does not call
    // OnMetaSwitch while the grid does not exist yet.
    m_switch->setChecked(m_bMetaSwitch);
    left->addWidget(m_switch);
    m_grid = new CMFCPropertyGridCtrlX(this);
    m_grid->setObjectName(QStringLiteral("11137"));
    m_grid->EnableHeaderCtrl(true, QStringLiteral("Megnevezés"), QStringLiteral("Beállítás"));
    m_grid->MarkModifiedProperties(true, false);
    m_grid->SetBoolLabels(QStringLiteral("igaz"), QStringLiteral("hamis"));
    m_grid->EnableDescriptionArea(false);
    m_grid->setMinimumSize(DialogUnitsX(170), DialogUnitsY(150));
    left->addWidget(m_grid, 1);
    m_search = new QPushButton(QStringLiteral("&Keresés indítása"), this);
    m_search->setObjectName(QStringLiteral("11047"));
    // No button here is a default one: Enter must end an edit in the grid, not start a search or
    // close the window.
    m_search->setDefault(false);
    m_search->setAutoDefault(false);
    left->addWidget(m_search, 0, Qt::AlignLeft);
    outer->addLayout(left, 1);

    // Right: the found files and the buttons.
    auto* right = new QVBoxLayout;
    m_caption = new QLabel(platform::FormatW(u"Talált fájlok - %s", GetDocumentFolderCaption(m_nFolderKind)), this);
    m_caption->setObjectName(QStringLiteral("11163"));
    right->addWidget(m_caption);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("11160"));
    m_list->setMinimumSize(DialogUnitsX(200), DialogUnitsY(150));
    m_caption->setBuddy(m_list);
    right->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_open = new QPushButton(QStringLiteral("Meg&nyit"), this);
    m_open->setObjectName(QStringLiteral("11130"));
    m_open->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("&Bezárás"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setAutoDefault(false);
    buttons->addWidget(m_open);
    buttons->addWidget(close);
    right->addLayout(buttons);
    outer->addLayout(right, 1);

    // One string property per known name, in Position order (the handler holds only the known
    // names before a document was read), enabled with the switch.
    for (const CMetaRow& row : Rows()) {
        // The property's name is the key that RowsMatch later looks up among a document's rows, so
        // it has to be the handler's own row name.
        auto* property = new CMFCPropertyGridPropertyX(row.name, QVariant(QString()), {}, std::uintptr_t(row.id));
        property->Enable(m_bMetaSwitch);
        m_grid->AddProperty(property, false, false);
    }
    m_grid->CommitModifiedValues();

    connect(m_switch, &QCheckBox::toggled, this, &CMetaFindDlg::OnMetaSwitch);
    connect(m_search, &QPushButton::clicked, this, &CMetaFindDlg::OnSearch);
    // A mouse click loads the document's metadata; moving through the list by keyboard only
    // updates the open button.
    connect(m_list, &QListWidget::itemClicked, this, &CMetaFindDlg::OnListClick);
    connect(m_list, &QListWidget::currentRowChanged, this, &CMetaFindDlg::UpdateOpenButton);
    connect(m_open, &QPushButton::clicked, this, &CMetaFindDlg::OnOpen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOpenButton();
    return true;
}

// Copies the controls into the fields that the search works from. Before the controls exist, the
// filter is empty and the switch off.
void CMetaFindDlg::TakeFields()
{
    m_strFileFilter = m_filter ? m_filter->text() : QString();
    m_bMetaSwitch = m_switch && m_switch->isChecked();
}

void CMetaFindDlg::UpdateOpenButton()
{
    // The current row is -1 when nothing is chosen.
    if (m_open && m_list)
        m_open->setEnabled(m_list->currentRow() >= 0);
}

void CMetaFindDlg::OnMetaSwitch()
{
    TakeFields();
    // The values stay in the grid while it is disabled, so switching back on restores the
    // criteria.
    for (int i = 0; i < m_grid->GetPropertyCount(); ++i)
        m_grid->GetProperty(i)->Enable(m_bMetaSwitch);
    m_grid->update();
}

bool CMetaFindDlg::RowsMatch(const std::vector<std::pair<QString, QString>>& rows,
                             const std::map<QString, QString>& criteria)
{
    for (const auto& [name, value] : rows) {
        auto it = criteria.find(name);
        // Criteria are joined by "and", and a part of the value is enough in any case of letters:
        // "kft" is found in "Minta KFT". Rows without a criterion are passed over, and one failed
        // comparison ends the check.
        if (it != criteria.end() && !value.toLower().contains(it->second.toLower()))
            return false;
    }
    return true;
}

QStringList CMetaFindDlg::FindFiles(const QString& folder, const QString& nameFilter,
                                    const std::function<bool(const QString& path)>& metaMatch)
{
    CFileFinderOptions options;
    options.m_sBaseFolder = folder;
    options.m_bSubfolders = true;
    options.m_sFileMask = QStringLiteral("*.*");
    options.m_dwOptionsFlags = CFileFinderOptions::FIND_ATTRIBUTES;
    options.m_dwFileAttributes = CFileFinderOptions::ATTR_ARCHIVE | CFileFinderOptions::ATTR_NORMAL;
    CFileFinder finder;
    finder.Search(options);

    const QString filter = nameFilter.toLower();
    QString root = folder;
    if (!root.isEmpty() && !root.endsWith(u'/'))
        root += u'/';
    std::set<QString> listed; // QString's operator< orders by UTF-16 units
    for (const QString& path : finder.FoundPaths()) {
        // Either test is enough for a file to be listed. The metadata test comes first, and a file
        // it accepts is not checked by name.
        bool take = metaMatch && metaMatch(path);
        // An empty filter matches no name, so a search by metadata alone is not flooded with every
        // file. "*" takes all; other texts are looked for in the name without its last extension,
        // so "vyx" does not match "a.vyx" by its ending.
        if (!take && !filter.isEmpty())
            take = filter == u"*" || QFileInfo(path).completeBaseName().toLower().contains(filter);
        // With the folder "/docs" the root is "/docs/", and "/docs/sub/a.vyx" is listed as
        // "sub/a.vyx". A path that does not begin with the root is kept whole. The set sorts the
        // entries and drops duplicates.
        if (take)
            listed.insert(path.startsWith(root) ? path.mid(root.size()) : path);
    }
    return QStringList(listed.begin(), listed.end());
}

bool CMetaFindDlg::MatchesMetaData(const QString& path)
{
    // Without criteria RowsMatch would accept any document, so an empty grid must not count as a
    // match.
    if (!m_bMetaSwitch || m_criteria.empty())
        return false;
    // The extension is checked first, which spares opening files of other kinds.
    if (QFileInfo(path).suffix().compare(QStringLiteral("vyx"), Qt::CaseInsensitive) != 0)
        return false;
    std::vector<std::pair<QString, QString>> rows;
    if (!ReadMetaRows(path, rows))
        return false;
    return RowsMatch(rows, m_criteria);
}

void CMetaFindDlg::OnSearch()
{
    platform::CWaitCursorScope wait;
    TakeFields();
    m_criteria.clear();
    // Ends a running edit so that a value still being typed is in its property before the values
    // are read.
    m_grid->EndEditItem();
    for (int i = 0; i < m_grid->GetPropertyCount(); ++i) {
        const CMFCPropertyGridPropertyX* property = m_grid->GetProperty(i);
        const QString value = property->GetValue().toString();
        // Empty properties set no condition; they are left out of the map.
        if (!value.isEmpty())
            m_criteria[property->GetName()] = value;
    }
    // Kept in a member because the list holds only relative names, which OnListClick and OnOpen
    // complete with it.
    m_strSearchFolder = m_nFolderKind == eDocOriginCommon ? theConfig.m_strCommonDocumentsDir
                                                          : theConfig.m_strUserDocumentsDir;
    const QStringList files
        = FindFiles(m_strSearchFolder, m_strFileFilter, [this](const QString& path) { return MatchesMetaData(path); });
    m_list->clear();
    m_list->addItems(files);
    // Clearing and refilling the list can leave no current row, so the open button is set again
    // here.
    UpdateOpenButton();
    if (files.isEmpty()) {
        platform::TaskDialogParams params;
        params.owner = this;
        params.mainInstruction = platform::FormatW(u"Nincs a feltételeknek megfelelő fájl a '%s' könyvtárában!",
                                                   GetDocumentFolderCaption(m_nFolderKind));
        params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
        params.icon = platform::TD_ERROR_ICON;
        if (platform::IAppServices* services = platform::AppServices())
            services->TaskDialog(params);
    }
}

void CMetaFindDlg::OnOpen()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString path = m_strSearchFolder + item->text();
    const QString title = QFileInfo(path).completeBaseName();
    // An installed opener takes the place of the main frame. Both receive the full path, the name
    // without its last extension as the title, and the folder kind.
    if (m_opener)
        m_opener(path, title, m_nFolderKind);
    else if (CMainFrame* frame = CMainFrame::Instance())
        frame->FileOpen(path, title, m_nFolderKind);
    accept();
}

void CMetaFindDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter is taken here and not passed on, since a dialog's own handling would look for a
    // default button to press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_grid->EndEditItem();
        event->accept();
        return;
    }
    CBaseDialogEx::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The metadata handler's side

bool CMetaFindDlg::ReadMetaRows(const QString& path, std::vector<std::pair<QString, QString>>& rows)
{
    rows.clear();
    if (!ReadFromDocument(path)) {
        // False also means "read, and every name known" or "no entry": only a container that
        // cannot be opened or unpacked is unreadable (the handler has shown why).
        CZipArchive archive;
        archive.SetPassword(platform::ContainerObfuscation());
        if (!archive.OpenFile(path))
            return false;
        const int index = archive.FindFile(EntryName());
        // A container without the entry is still readable and simply has no metadata, so only a
        // failed unpacking counts as an error. The unpacked bytes themselves are not used.
        if (index >= 0) {
            try {
                QByteArray entry;
                archive.ExtractToMemory(index, entry);
            } catch (const CZipException&) {
                return false;
            }
        }
    }
    // Rows that stand only for a known name, with no data from this document, are left out, so
    // they are not compared with the criteria.
    for (const CMetaRow& row : Rows())
        if (row.fromData)
            rows.emplace_back(row.name, row.value);
    return true;
}

void CMetaFindDlg::OnListClick()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // The grid shows the clicked document's values; the next search takes them as criteria.
    ReadFromDocument(m_strSearchFolder + item->text());
    m_grid->RemoveAll();
    FillPropertyGrid(*m_grid);
    // The properties have just been made anew, so they need the state of the switch applied again.
    for (int i = 0; i < m_grid->GetPropertyCount(); ++i)
        m_grid->GetProperty(i)->Enable(m_bMetaSwitch);
    m_grid->update();
}
