/*
 * Lets the user pick a "filled.db" of the older program, shows its documents as a tree and copies
 * the selected document or folder into the own or common documents folder. OnInitDialog builds the
 * controls once and needs m_bModal settled beforehand, since the search root and later the copying
 * depend on it. Choosing a database sets m_strDbPath and refills the tree; a copy button leads
 * through CopyTo and CopyItem to CopyDocument, which handles one file. During a copy
 * m_strTargetRoot holds the chosen folder and m_failed collects what is reported at the end. The
 * older program's database is opened read-only throughout.
 */
#include "app/CCopyFromFenrowDlg.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/FenrowCopyPaths.h"
#include "app/ProgramIcon.h"
#include "config/CConfig.h"
#include "config/CMetaHandler.h"
#include "config/KvrCommonTable.h"
#include "config/MetaContainer.h"
#include "config/SqlWrapper.h"
#include "core/KestrinFileSystem/CFileFinder.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "platform/AppServices.h"
#include "platform/ContainerKey.h"
#include "platform/DocExt.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"
#include "widgets/ProgramFileDialog.h"

#include <QEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>

#include <set>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace {

constexpr int kFenrowTemplate = 365;
// The two kinds carry the same values as eDocOriginCommon and eDocOriginPrivate in
// app/CCommandLine.h.
constexpr int kFenrowKindCommon = 12009;
constexpr int kFenrowKindOwn = 12010;
constexpr int kFenrowTreeIdRole = Qt::UserRole;
// Serves as the label of the tree's root and is also compared with a folder's label in CopyTo, so
// changing the text changes which folder is skipped there.
const char16_t kFenrowRootLabel[] = u"Kitöltött dokumentumok";

// One row of "Tree": an item's id and label.
struct CFenrowTreeRow
{
    qint64 id = 0;
    QString label;
};

// The rows of "Tree" below a parent, ordered by TreeID; throws on database errors.
std::vector<CFenrowTreeRow> FenrowChildRows(sql::Database& db, qint64 parent)
{
    // The field list and the select name the columns in the same order, because the values are
    // read by index below.
    sql::RecordSet rows(db.getHandle(), sql::FieldList{sql::Field(QStringLiteral("TreeID"), sql::ftInteger),
                                                        sql::Field(QStringLiteral("Label"), sql::ftText)});
    rows.query(QStringLiteral("select \"TreeID\", \"Label\" from \"Tree\" where \"ParentID\" = ? order by \"TreeID\""),
               {sql::Param::Integer(parent)});
    // The rows are copied out so that the caller can run further queries on the same database
    // without keeping a record set open per tree level.
    std::vector<CFenrowTreeRow> out;
    out.reserve(size_t(rows.count()));
    for (int i = 0; i < rows.count(); ++i) {
        const sql::Record* r = rows.getRecord(i);
        out.push_back({r->getValue(0)->asInteger(), r->getValue(1)->asString()});
    }
    return out;
}

// The "Filename" of a document item; empty when it has no "File" row.
QString FenrowFileName(sql::Database& db, qint64 treeId)
{
    sql::RecordSet rows(db.getHandle(), sql::FieldList{sql::Field(QStringLiteral("Filename"), sql::ftText)});
    rows.query(QStringLiteral("select \"Filename\" from \"File\" where \"ID\" = ?"), {sql::Param::Integer(treeId)});
    const sql::Record* r = rows.getRecord(0);
    return r ? r->getValue(0)->asString() : QString();
}

// Copies a file over the target through a temporary file beside it (never through a link at
// the target, which stays as it is); false when a step failed.
bool FenrowCopyFile(const QString& source, const QString& target)
{
    // The source is opened first, so an unreadable one returns before the target is touched.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    CTargetFile out;
    QString error;
    return out.Open(target, error, CTargetFile::kKeepLink) &&
           out.Write([&in](char* buffer, qint64 size) { return in.read(buffer, size); }, error);
}

QString FenrowWithSlash(QString folder)
{
    // An empty folder stays empty; a slash added to it would turn "no folder" into the root of the
    // disk.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

// Sets just the window's frame properties. The controls wait for OnInitDialog, because whether the
// dialog runs modal is not known until DoModal or ShowModeless is called.
CCopyFromFenrowDlg::CCopyFromFenrowDlg(bool searchNewVersion, QWidget* parent)
    : CBaseDialogEx(kFenrowTemplate, parent), m_bSearchNewVersion(searchNewVersion)
{
    setObjectName(QStringLiteral("365"));
    setWindowTitle(QStringLiteral("Dokumentumok másolása az Morvaneból"));
    SetCloseOnEsc(true);
}

CCopyFromFenrowDlg::~CCopyFromFenrowDlg()
{
    // The set holds guarded pointers: a dialog deleted with the main window simply drops out.
    if (CMainFrame* frame = CMainFrame::Instance())
        std::erase_if(frame->m_copyFromFenrowDialogs, [this](const QPointer<QWidget>& p) { return !p || p == this; });
}

int CCopyFromFenrowDlg::DoModal()
{
    // Must precede OnInitDialog, which for a modeless dialog picks another search root and
    // registers the dialog with the main window.
    m_bModal = true;
    OnInitDialog();
    return exec();
}

void CCopyFromFenrowDlg::ShowModeless()
{
    m_bModal = false;
    OnInitDialog();
    show();
    raise();
    activateWindow();
}

void CCopyFromFenrowDlg::showEvent(QShowEvent* event)
{
    // Builds the dialog when it is shown without DoModal or ShowModeless; after either of them the
    // call returns at once.
    OnInitDialog();
    CBaseDialogEx::showEvent(event);
    UpdateControls();
}

void CCopyFromFenrowDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    // Resize events can arrive before the controls exist, and then there is nothing to lay out.
    if (m_initialised)
        m_layout.Resize();
}

void CCopyFromFenrowDlg::changeEvent(QEvent* event)
{
    CBaseDialogEx::changeEvent(event);
    // The common documents pane may have been switched meanwhile.
    if (event->type() == QEvent::ActivationChange && m_initialised)
        UpdateControls();
}

// Builds the fallback folder in steps: the public share, or Documents if there is none, then
// "Kestrin/" below it. "/srv/public" thus gives "/srv/public/Kestrin/". That path is handed to the
// profile as the default, so a stored "FenrowSearchRoot" takes its place. The result ends in '/',
// which OnSearch relies on when it appends a file name.
QString CCopyFromFenrowDlg::DefaultSearchRoot()
{
    QString root = QStandardPaths::writableLocation(QStandardPaths::PublicShareLocation);
    if (root.isEmpty())
        root = platform::KnownFolderPath(platform::KnownFolder::Documents);
    root = FenrowWithSlash(root) + QStringLiteral("Kestrin/");
    if (platform::IAppServices* services = platform::AppServices())
        root = services->Profile().GetProfileString(CAppSettings::Section(), QStringLiteral("FenrowSearchRoot"), root);
    return FenrowWithSlash(platform::ToSlashes(root));
}

QString CCopyFromFenrowDlg::FenrowIniRoot(const QString& programFolder)
{
    const QString db = platform::ToSlashes(
        CConfig::ReadForeignIniValue(platform::JoinPath(programFolder, u"Fenrow.ini"), QStringLiteral("Filled"),
                                     QStringLiteral("DBPath")));
    // Keeps the folder with its slash: "data\x\filled.db" becomes "data/x/". A value without a
    // separator yields an empty string, and OnInitDialog then keeps its other root.
    const qsizetype slash = db.lastIndexOf(u'/');
    return slash < 0 ? QString() : db.left(slash + 1);
}

QStringList CCopyFromFenrowDlg::FindDatabases(const QString& root)
{
    QStringList found;
    if (root.isEmpty())
        return found;
    CFileFinder finder;
    finder.SearchFolder(root, QStringLiteral("filled.db"), true);
    for (const QString& path : finder.FoundPaths()) {
        // A result ending in '/' names a folder, not a database file.
        if (path.endsWith(u'/'))
            continue;
        // CopyDocument takes the files from "docs/filled" beside the database, so "/a/filled.db"
        // is listed when "/a/docs/filled" is a folder. OnSearch applies the same condition.
        if (QFileInfo(QFileInfo(path).absolutePath() + QStringLiteral("/docs/filled")).isDir())
            found << path;
    }
    return found;
}

bool CCopyFromFenrowDlg::IsPlainFileName(const QString& name)
{
    // The name gets appended to a folder path, so separators of either kind and ".." would lead
    // out of that folder, and a zero character would end the path early in system calls.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(0));
}

QString CCopyFromFenrowDlg::StripDocExtensions(const QString& label)
{
    QString title = label;
    // Removes known extensions from the end until one is unknown or no dot is left. If "x" is
    // known and "y" is not, "a.y.x.x" shrinks to "a.y.x", then "a.y", and stops there. The text
    // gets shorter each round, so the loop ends.
    for (;;) {
        const qsizetype dot = title.lastIndexOf(u'.');
        int kind = 0;
        if (dot < 0 || !LookupDocExt(title.mid(dot + 1).toLower(), kind))
            return title;
        title.truncate(dot);
    }
}

bool CCopyFromFenrowDlg::OnInitDialog()
{
    if (m_initialised)
        return true;
    // Set before the building starts, so that a show event arriving meanwhile does not build the
    // controls a second time.
    m_initialised = true;
    CTraceScope scope(u"CCopyFromFenrowDlg::OnInitDialog");
    setWindowIcon(ProgramIcon());
    setSizeGripEnabled(true);

    // The template's layout in dialog units; the anchor layout keeps it when resized.
    auto place = [this](QWidget* w, int x, int y, int cx, int cy) {
        w->setGeometry(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(cx), DialogUnitsY(cy));
    };
    resize(DialogUnitsX(356), DialogUnitsY(224));
    setMinimumSize(size());

    m_databases = new QComboBox(this);
    m_databases->setObjectName(QStringLiteral("11160"));
    place(m_databases, 7, 7, 240, 13);
    m_search = new QPushButton(QStringLiteral("&Keresés"), this);
    m_search->setObjectName(QStringLiteral("11182"));
    place(m_search, 254, 6, 95, 15);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("11183"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    place(m_tree, 7, 25, 240, 192);
    m_copyGroup = new QGroupBox(QStringLiteral("Másolás"), this);
    m_copyGroup->setObjectName(QStringLiteral("11187"));
    place(m_copyGroup, 254, 25, 95, 62);
    // The copy buttons sit in their group and move with it.
    m_copyOwn = new QPushButton(QStringLiteral("&Saját dokumentumok"), m_copyGroup);
    m_copyOwn->setObjectName(QStringLiteral("11184"));
    place(m_copyOwn, 5, 15, 85, 15);
    m_copyCommon = new QPushButton(QStringLiteral("K&özös dokumentumok"), m_copyGroup);
    m_copyCommon->setObjectName(QStringLiteral("11185"));
    place(m_copyCommon, 5, 37, 85, 15);
    m_cancel = new QPushButton(QStringLiteral("Ki&lépés"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    place(m_cancel, 254, 202, 95, 15);
    // Qt makes push buttons in a dialog auto-default, and Enter would then press one of them.
    // Switched off, so that Enter in the list or tree starts no search or copy.
    for (QPushButton* b : {m_search, m_copyOwn, m_copyCommon, m_cancel})
        b->setAutoDefault(false);
    // Made while the dialog may already be showing (a plain exec()): shown with it or at once.
    for (QWidget* w : {static_cast<QWidget*>(m_databases), static_cast<QWidget*>(m_search),
                       static_cast<QWidget*>(m_tree), static_cast<QWidget*>(m_copyGroup), static_cast<QWidget*>(m_cancel)})
        w->setVisible(true);

    m_layout.SetParent(this);
    using A = CAnchorLayout;
    m_layout.AddControl(m_databases, A::AnchorLeft | A::AnchorTop | A::AnchorRight);
    m_layout.AddControl(m_search, A::AnchorTop | A::AnchorRight);
    m_layout.AddControl(m_tree, A::AnchorLeft | A::AnchorTop | A::AnchorRight | A::AnchorBottom);
    m_layout.AddControl(m_copyGroup, A::AnchorTop | A::AnchorRight);
    m_layout.AddControl(m_cancel, A::AnchorRight | A::AnchorBottom);

    connect(m_search, &QPushButton::clicked, this, &CCopyFromFenrowDlg::OnSearch);
    connect(m_copyOwn, &QPushButton::clicked, this, &CCopyFromFenrowDlg::OnCopyOwn);
    connect(m_copyCommon, &QPushButton::clicked, this, &CCopyFromFenrowDlg::OnCopyCommon);
    connect(m_cancel, &QPushButton::clicked, this, &CCopyFromFenrowDlg::reject);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CCopyFromFenrowDlg::UpdateControls);

    // The search root: the modal dialog's is a setting; the modeless one (the first-time
    // conversion) looks where the older program's settings keep its database.
    QString root = m_strSearchRoot;
    // The program folder comes from m_strProgramFolder if set, then from the running application,
    // then from the platform. The ini's folder replaces the root only if one was found. The entry
    // made in the main window's list is taken out again by reject() or the destructor.
    if (!m_bModal) {
        QString program = m_strProgramFolder;
        if (program.isEmpty())
            program = CKvrEditorApp::Instance() ? CKvrEditorApp::Instance()->ProgramFolder() : platform::ProgramFolder();
        if (const QString ini = FenrowIniRoot(program); !ini.isEmpty())
            root = ini;
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->m_copyFromFenrowDialogs.push_back(this);
    }
    // Without a usable ini entry the default root serves: never a search of the whole disk.
    if (root.isEmpty())
        root = DefaultSearchRoot();
    {
        platform::CWaitCursorScope wait;
        for (const QString& path : FindDatabases(root))
            m_databases->addItem(path);
    }
    if (m_databases->count() > 0)
        m_databases->setCurrentIndex(0);
    // Called by hand while the combo box is not yet connected: adding the paths selects the first
    // one without filling the tree, and the tree is then read once. With no database found, the
    // call leaves the path empty and the buttons disabled.
    OnSelChangeDatabase();
    connect(m_databases, &QComboBox::currentIndexChanged, this, &CCopyFromFenrowDlg::OnSelChangeDatabase);
    CenterOnOwner();
    UpdateControls();
    return true;
}

void CCopyFromFenrowDlg::UpdateControls()
{
    if (!m_initialised)
        return;
    const CMainFrame* frame = CMainFrame::Instance();
    // Without a main window, or with its common documents tree hidden, copying to the common
    // folder is not offered.
    m_copyCommon->setVisible(frame && frame->IsCommonTreeShown());
    // An open database alone does not suffice: the copy starts from the selected item. CopyTo
    // reads the outcome back from the own-documents button's state.
    const bool ready = !m_strDbPath.isEmpty() && !m_tree->selectedItems().isEmpty();
    m_copyOwn->setEnabled(ready);
    m_copyCommon->setEnabled(ready);
}

void CCopyFromFenrowDlg::Message(const QString& text, int icon, const QString& content)
{
    // Without application services the text is dropped; callers get no sign of it and go on as if
    // it had been shown.
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.owner = this;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.content = content;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = icon;
    services->TaskDialog(params);
}

void CCopyFromFenrowDlg::OnSelChangeDatabase()
{
    // The path and the tree change together, so that a selected item's id is never looked up in
    // another database.
    m_strDbPath = m_databases->currentIndex() >= 0 ? m_databases->currentText() : QString();
    m_tree->clear();
    if (!m_strDbPath.isEmpty())
        FillTree();
    UpdateControls();
}

// Reads the whole tree at once, starting from the rows whose ParentID is 0 and asking for the
// children of one item after another. The database is closed again on return; CopyTo opens it anew
// and finds the rows by the ids stored in the items. An empty database gives a warning and false,
// a read error gives a message, an empty tree and false.
bool CCopyFromFenrowDlg::FillTree()
{
    CTraceScope scope(u"CCopyFromFenrowDlg::FillTree", u"Path: %s", m_strDbPath);
    platform::CWaitCursorScope wait;
    try {
        sql::Database db;
        db.openReadOnly(m_strDbPath);
        const std::vector<CFenrowTreeRow> top = FenrowChildRows(db, 0);
        if (top.empty()) {
            Message(QStringLiteral("Az adatbázis üres!"), platform::TD_WARNING_ICON);
            return false;
        }
        auto* root = new QTreeWidgetItem(m_tree, QStringList(QString::fromUtf16(kFenrowRootLabel)));
        root->setData(0, kFenrowTreeIdRole, qint64(0));
        // Each TreeID enters the tree once: rows whose ParentID chains loop (or repeat an id)
        // end the walk instead of running it forever. The explicit stack keeps deep trees off
        // the call stack.
        std::set<qint64> visited{0};
        std::vector<QTreeWidgetItem*> pending;
        auto addRows = [&](QTreeWidgetItem* parent, const std::vector<CFenrowTreeRow>& rows) {
            for (const CFenrowTreeRow& row : rows) {
                // With item 5 at the top, 7 below 5 and another row 5 below 7, that last row is
                // dropped here and the walk ends.
                if (!visited.insert(row.id).second)
                    continue;
                auto* item = new QTreeWidgetItem(parent, QStringList(row.label));
                item->setData(0, kFenrowTreeIdRole, row.id);
                pending.push_back(item);
            }
        };
        addRows(root, top);
        while (!pending.empty()) {
            // Taking the newest item first affects just the order of the queries. Siblings are
            // added together in TreeID order, so the display does not depend on it.
            QTreeWidgetItem* item = pending.back();
            pending.pop_back();
            addRows(item, FenrowChildRows(db, item->data(0, kFenrowTreeIdRole).toLongLong()));
        }
        root->setExpanded(true);
        return true;
    } catch (...) {
        // A file that is no SQLite database, a missing table or column, an unreadable file.
        m_tree->clear();
        Message(platform::FormatW(u"Hiba a '%s' adatbázis beolvasása nem sikerül!", m_strDbPath), platform::TD_ERROR_ICON);
        return false;
    }
}

void CCopyFromFenrowDlg::OnSearch()
{
    const QString root = m_strSearchRoot.isEmpty() ? DefaultSearchRoot() : m_strSearchRoot;
    // The file name is appended directly, so a preset m_strSearchRoot has to end in '/'.
    const QString start = root + QStringLiteral("filled.db");
    // A set m_chooseDatabase stands in for the file dialog and gets the same start path; an empty
    // answer counts as cancelled in both cases.
    const QString chosen = m_chooseDatabase
        ? m_chooseDatabase(start)
        : ProgramFileDialog(this, EProgramFileDialog::Open, QStringLiteral("Adatbázis keresése"), start,
                            QStringLiteral("Adatbázis fájlok (*.db);;Minden fájl (*)"));
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    const QString path = platform::ToSlashes(chosen);
    if (!QFileInfo(QFileInfo(path).absolutePath() + QStringLiteral("/docs/filled")).isDir())
        return;
    // A path already listed is selected again instead of being added twice.
    int index = m_databases->findText(path);
    if (index < 0) {
        m_databases->addItem(path);
        index = m_databases->count() - 1;
    }
    // setCurrentIndex emits nothing if the index stays the same, so choosing the current database
    // again has to reread it here.
    if (m_databases->currentIndex() == index)
        OnSelChangeDatabase();
    else
        m_databases->setCurrentIndex(index); // fills the tree
}

void CCopyFromFenrowDlg::OnCopyOwn()
{
    CopyTo(kFenrowKindOwn);
}

void CCopyFromFenrowDlg::OnCopyCommon()
{
    CopyTo(kFenrowKindCommon);
}

void CCopyFromFenrowDlg::CopyTo(int kind)
{
    CTraceScope scope(u"CCopyFromFenrowDlg::CopyTo");
    // Brings the buttons up to date first, because their state is part of the test below. value(0)
    // yields null for an empty selection.
    UpdateControls();
    QTreeWidgetItem* selected = m_tree->selectedItems().value(0);
    if (m_strDbPath.isEmpty() || !selected || !m_copyOwn->isEnabled())
        return;
    const bool own = kind == kFenrowKindOwn;
    const QString docs = own ? theConfig.m_strUserDocumentsDir : theConfig.m_strCommonDocumentsDir;
    QString target;
    // The modeless dialog copies own documents straight into the user's documents folder without
    // asking; in the other cases a folder is chosen, and cancelling ends the copy.
    if (own && !m_bModal) {
        target = docs;
    } else {
        const QString title = own ? QStringLiteral("Saját dokumentumok könyvtára") : QStringLiteral("Közös dokumentumok könyvtára");
        target = m_chooseFolder ? m_chooseFolder(title, docs) : ProgramFileDialog(this, EProgramFileDialog::Folder, title, docs);
        if (target.isEmpty())
            return;
    }
    target = platform::ToSlashes(target);
    // The choice may be a subfolder, but it has to belong to the documents folder of the requested
    // kind. An unset documents folder is refused with the same message.
    if (docs.isEmpty() || !fenrowcopy::IsInFolder(target, docs)) {
        Message(platform::FormatW(u"A kiválasztott könyvtár nem tartozik a\n'%s' közé! ",
                                  own ? u"Saját dokumentumok" : u"Közös dokumentumok"),
                platform::TD_WARNING_ICON);
        return;
    }

    m_failed.clear();
    // Kept for the whole run, because CopyDocument checks each created folder against it after
    // links are resolved.
    m_strTargetRoot = target;
    {
        platform::CWaitCursorScope wait;
        try {
            sql::Database db;
            db.openReadOnly(m_strDbPath);
            // An item without a parent is the artificial root. It has no row of its own, so its
            // children are copied directly into the target and no folder is made for it.
            if (selected->parent()) {
                CopyItem(db, selected, target);
            } else {
                QTreeWidgetItem* from = selected;
                // The first-time copy of a tree whose one folder repeats the root's name takes
                // that folder's contents.
                if (own && !m_bModal && from->childCount() > 0 && from->child(0)->text(0) == QString::fromUtf16(kFenrowRootLabel))
                    from = from->child(0);
                for (int i = 0; i < from->childCount(); ++i)
                    CopyItem(db, from->child(i), target);
            }
        } catch (...) {
            // A database error ends the rest of the run. Files copied up to then stay, and
            // failures already noted are still listed below.
            Message(platform::FormatW(u"Hiba a '%s' adatbázis beolvasása nem sikerül!", m_strDbPath), platform::TD_ERROR_ICON);
        }
    }
    m_strTargetRoot.clear();
    // Leaves nothing selected, which disables the copy buttons, so another click does not repeat
    // the copy.
    m_tree->clearSelection();
    UpdateControls();
    if (!m_failed.isEmpty())
        Message(QStringLiteral("Nem sikerült átmásolni:"), platform::TD_ERROR_ICON, m_failed.join(u'\n'));
}

void CCopyFromFenrowDlg::CopyItem(sql::Database& db, QTreeWidgetItem* item, const QString& target)
{
    // Folders append their cleaned labels; the tree is finite and acyclic, the stack explicit.
    std::vector<std::pair<QTreeWidgetItem*, QString>> pending{{item, target}};
    while (!pending.empty()) {
        // Taken by value, since pop_back destroys the stack entry that a reference would point
        // into.
        auto [current, folder] = pending.back();
        pending.pop_back();
        folder = FenrowWithSlash(folder);
        // An item with children counts as a folder and is not looked up as a document;
        // CopyDocument sees the leaves.
        if (current->childCount() > 0) {
            const QString inner = folder + fenrowcopy::CleanFolderLabel(current->text(0));
            // Pushed from last to first so that they come off in tree order: children A, B, C go
            // on as C, B, A and A is handled first.
            for (int i = current->childCount() - 1; i >= 0; --i)
                pending.emplace_back(current->child(i), inner);
        } else {
            CopyDocument(db, current, folder);
        }
    }
}

// Copies one leaf of the tree into the folder. The checks run before anything is created: file
// name, then extension, then folder. Leaves without a file name or of an unknown kind are passed
// over silently, while the other failures go through fail() into the list shown at the end, and
// the run continues with the next document.
void CCopyFromFenrowDlg::CopyDocument(sql::Database& db, QTreeWidgetItem* item, const QString& folder)
{
    const QString label = item->text(0);
    const qint64 treeId = item->data(0, kFenrowTreeIdRole).toLongLong();
    const QString fileName = FenrowFileName(db, treeId);
    auto fail = [&](const QString& reason) {
        TracePrint(u"CCopyFromFenrowDlg: '%s' (%s) skipped: %s", label, fileName, reason);
        m_failed << platform::FormatW(u"%s (%s)", label, fileName);
    };
    if (fileName.isEmpty())
        return; // a folder without documents: nothing to copy
    // The name comes from the older program's database: it must name a file of the files folder.
    if (!IsPlainFileName(fileName)) {
        fail(QStringLiteral("not a plain file name"));
        return;
    }
    const QString extension = QFileInfo(fileName).suffix().toLower();
    int kind = eDocExtNone;
    if (!LookupDocExt(extension, kind))
        return; // unknown kinds are not copied
    const QString source = QFileInfo(m_strDbPath).absolutePath() + QStringLiteral("/docs/filled/") + fileName;
    // Made here and not in CopyItem, so a folder comes into being once a document of a known kind
    // is to go into it.
    if (!fenrowcopy::MakeFolder(folder)) {
        fail(QStringLiteral("no folder"));
        return;
    }
    // The folder exists now: with symbolic links resolved it must still lie in the chosen one.
    if (!fenrowcopy::IsInFolder(folder, m_strTargetRoot)) {
        fail(QStringLiteral("target outside the chosen folder"));
        return;
    }
    // Both form kinds are stored with the extension "vyx" and receive data fields. Other documents
    // keep their own extension, in lower case.
    const bool form = kind == eDocExtVyx || kind == eDocExtSzerzodesminta;
    const QString title = fenrowcopy::CleanTitle(StripDocExtensions(label), QFileInfo(fileName).completeBaseName());
    const QString target = folder + title + u'.' + (form ? QStringLiteral("vyx") : extension);
    // Besides returning the bytes, this enters new field names in the common database, and does so
    // before the copy is tried.
    const QByteArray meta = form ? TakeFields(db, treeId) : QByteArray();
    if (!FenrowCopyFile(source, target)) {
        fail(QStringLiteral("copy failed"));
        return;
    }
    // The data fields go into the copy; the older program's file stays as it was. A copy whose
    // container cannot take them is kept all the same.
    if (!meta.isEmpty()) {
        QString error;
        if (!metacontainer::ReplaceEntry(target, CMetaHandler::EntryName(), meta, platform::ContainerObfuscation(), error))
            TracePrint(u"CCopyFromFenrowDlg: no metadata in '%s': %s", target, error);
    }
}

// Collects a document's fields in two lists: the distinct names for the common database, and the
// pairs with a value for the file. Rows (A, "x"), (B, ""), (A, "y") give the names A and B but the
// pairs A=x and A=y. A name without a value thus becomes known to the installation without
// appearing in the document.
QByteArray CCopyFromFenrowDlg::TakeFields(sql::Database& db, qint64 treeId)
{
    sql::RecordSet rows(db.getHandle(), sql::FieldList{sql::Field(QStringLiteral("Name"), sql::ftText),
                                                        sql::Field(QStringLiteral("Value"), sql::ftText)});
    rows.query(QStringLiteral("select \"Name\", \"Value\" from \"Fields\" where \"ID\" = ?"), {sql::Param::Integer(treeId)});
    std::vector<std::pair<QString, QString>> items;
    QStringList names;
    for (int i = 0; i < rows.count(); ++i) {
        const sql::Record* r = rows.getRecord(i);
        const QString name = r->getValue(0)->asString();
        const QString value = r->getValue(1)->asString();
        if (name.isEmpty())
            continue;
        if (!names.contains(name))
            names << name;
        if (!value.isEmpty())
            items.emplace_back(name, value);
    }
    // The names the installation does not know yet join its metadata names, each at the
    // position of the table's size before this document.
    if (!names.isEmpty()) {
        const QString commonDb = m_strCommonDb.isEmpty() ? theConfig.m_strCommonDbFile : m_strCommonDb;
        try {
            sql::Database common;
            common.open(commonDb);
            // Others may be using the common database; SQLite then retries for up to 5000 ms
            // before it reports the file as busy.
            sqlite3_busy_timeout(common.getHandle(), 5000);
            sql::Transaction tx(common);
            CMetaTypeDefinitionTbl defs(common.getHandle());
            // Counted once before the loop: with 12 rows present, three new names all get position
            // 12.
            const std::int64_t before = defs.totalRecordCount();
            for (const QString& name : names) {
                if (defs.totalRecordCount(sql::Filter::Equals(QStringLiteral("MetaTypeName"), name)) > 0)
                    continue;
                // The same table object serves for the next name, so the values of the previous
                // row are cleared first.
                defs.ClearRow();
                defs.m_MetaTypeName = name;
                defs.m_Position = int(before);
                defs.AddRow();
            }
            tx.commit();
        } catch (...) {
            // A failure here is traced and not passed on: the fields are still returned and can go
            // into the copied document.
            TracePrint(u"CCopyFromFenrowDlg: the metadata names were not added to '%s'", commonDb);
        }
    }
    return CMetaHandler::EntryBytesOf(items);
}

// Modal, this is the ordinary cancel. Modeless, the dialog takes itself apart: it hides, leaves
// the main window's list, starts the search for a new version if the constructor asked for it, and
// is deleted. The base class is not called on that path, so Qt sends no finished signal.
void CCopyFromFenrowDlg::reject()
{
    if (m_bModal) {
        CBaseDialogEx::reject();
        return;
    }
    // Closing can be requested again before the deletion happens; the flag keeps the version
    // search from starting twice.
    if (m_leftFrame)
        return;
    m_leftFrame = true;
    hide();
    if (CMainFrame* frame = CMainFrame::Instance())
        std::erase_if(frame->m_copyFromFenrowDialogs, [this](const QPointer<QWidget>& p) { return !p || p == this; });
    if (m_bSearchNewVersion) {
        // A set callback replaces the application's own search.
        if (m_searchNewVersion)
            m_searchNewVersion();
        else if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->SearchNewVersion();
    }
    // Deferred to the event loop, because this method may be running inside a click signal of one
    // of the dialog's own buttons.
    deleteLater();
}
