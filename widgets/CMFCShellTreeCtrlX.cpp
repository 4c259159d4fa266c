/*
 * Shows a folder tree that is read from disk one level at a time. The first show or LoadState
 * builds the root through Initialize and Refresh; expanding an item fills it through ListChildren,
 * and collapsing deletes its children again. The open folders are described by lower-case paths
 * relative to the root, which lets Refresh reopen them after a rebuild and lets SaveState and
 * LoadState carry them through the profile as bytes. While the expansion handler changes items
 * itself, m_bCollapsing keeps it from reacting to its own work.
 */
#include "widgets/CMFCShellTreeCtrlX.h"

#include "config/CConfig.h"
#include "core/GeneralHelpers.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace {

constexpr int kShellPathRole = Qt::UserRole + 40;   // the item's absolute path
constexpr int kShellListedRole = Qt::UserRole + 41; // the children have been listed

} // namespace

CMFCShellTreeCtrlX::CMFCShellTreeCtrlX(QWidget* parent) : CTreeCtrlEx(parent)
{
    setObjectName(QStringLiteral("MFCShellTreeCtrl"));
}

// The save reads the live items, so it has to happen here, before the base class takes the tree
// down. The root id in the entry name keeps a separate state for each root.
CMFCShellTreeCtrlX::~CMFCShellTreeCtrlX()
{
    // A tree never built has nothing to say about the folders saved before.
    if (m_bInitialised)
        SaveState(QStringLiteral("LocalSettings3"), QStringLiteral("ShellTree-%1").arg(m_nRootId));
}

QString CMFCShellTreeCtrlX::RootPath() const
{
    QString path;
    if (m_nRootId == kRootCommon)
        path = theConfig.m_strCommonDocumentsDir;
    else if (m_nRootId == kRootUser)
        path = theConfig.m_strUserDocumentsDir;
    else
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    path.replace(u'\\', u'/');
    // With the slashes unified, "D:\Docs\" ends as "D:/Docs". The length test keeps a lone "/"
    // from becoming empty, which InsertRoot would take as having no root.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString CMFCShellTreeCtrlX::RootCaption() const
{
    if (m_nRootId == kRootCommon)
        return QStringLiteral("Közös dokumentumok");
    if (m_nRootId == kRootUser)
        return QStringLiteral("Saját dokumentumok");
    // The last part of the path serves as caption; a path such as "/" has none and gets the
    // placeholder.
    const QString name = QFileInfo(RootPath()).fileName();
    return name.isEmpty() ? QStringLiteral("???") : name;
}

QString CMFCShellTreeCtrlX::ItemAbsolutePath(HTREEITEM item)
{
    return item ? item->data(0, kShellPathRole).toString() : QString();
}

void CMFCShellTreeCtrlX::showEvent(QShowEvent* event)
{
    Initialize();
    CTreeCtrlEx::showEvent(event);
}

void CMFCShellTreeCtrlX::Initialize()
{
    if (m_bInitialised)
        return;
    // Raised before Refresh, because a listener of its rebuilt signal may call back into
    // Initialize or LoadState.
    m_bInitialised = true;
    Refresh(false);
}

int CMFCShellTreeCtrlX::ImageOf(const QFileInfo& info, bool open)
{
    // One image per kind (folder, open folder, each file suffix): icons are looked up once.
    const bool dir = info.isDir();
    // "a.PDF" and "b.pdf" both give "file:pdf", so the icon of the first one met serves for both.
    // Files without a suffix share "file:".
    const QString key = dir ? (open ? QStringLiteral("<open>") : QStringLiteral("<dir>"))
                            : QStringLiteral("file:") + info.suffix().toLower();
    if (const auto it = m_iconIndex.constFind(key); it != m_iconIndex.cend())
        return *it;
    QIcon icon;
    if (dir) {
        const QStyle* style = QApplication::style();
        icon = style ? style->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon) : QIcon();
    } else {
        static const QFileIconProvider provider;
        icon = provider.icon(info);
    }
    // The size before the append is the position of the new image, so the first image gets 0 and
    // the second 1.
    const int index = int(m_iconList.size());
    m_iconList.append(icon.pixmap(16, 16));
    m_iconIndex.insert(key, index);
    SetImageList(m_iconList);
    return index;
}

HTREEITEM CMFCShellTreeCtrlX::InsertRoot()
{
    const QString path = RootPath();
    if (path.isEmpty())
        return nullptr;
    const QFileInfo info(path);
    HTREEITEM root = InsertItem(RootCaption(), ImageOf(info, false), ImageOf(info, true), TVI_ROOT, TVI_LAST);
    if (!root)
        return nullptr;
    // The path must be stored before ListChildren, which reads it from the item. Listing before
    // the expansion means that OnItemExpanded finds the level already marked and does not read the
    // disk again.
    root->setData(0, kShellPathRole, path);
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    ListChildren(root);
    root->setExpanded(true);
    return root;
}

int CMFCShellTreeCtrlX::ListChildren(HTREEITEM item)
{
    // A level already listed only reports its current child count, so repeated calls add no
    // duplicates.
    if (!item || item->data(0, kShellListedRole).toBool())
        return item ? item->childCount() : 0;
    // Stays set until a collapse clears it or the item is deleted.
    item->setData(0, kShellListedRole, true);
    const QString path = ItemAbsolutePath(item);
    platform::CWaitCursorScope wait;
    QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    if (m_nFlags & SHCONTF_NONFOLDERS)
        filters |= QDir::Files;
    if (m_nFlags & SHCONTF_INCLUDEHIDDEN)
        filters |= QDir::Hidden | QDir::System;
    // An unreadable folder lists nothing.
    const QFileInfoList entries = QDir(path).entryInfoList(filters, QDir::NoSort);
    struct Entry
    {
        QFileInfo info;
        QString text;
        QByteArray key;
    };
    std::vector<Entry> sorted;
    sorted.reserve(std::size_t(entries.size()));
    for (const QFileInfo& info : entries) {
        QString text = info.fileName();
        if (text.isEmpty())
            text = QStringLiteral("???");
        // Computed once per entry, so that the many comparisons of the sort only compare finished
        // keys.
        QByteArray key = HungarianSortKey(text, true);
        sorted.push_back({info, std::move(text), std::move(key)});
    }
    // Folders first, then files, each in the Hungarian order with case ignored.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        // Entries of different kinds are settled here; the key decides only between two folders or
        // two files. Equal keys keep the order in which the directory gave them.
        if (a.info.isDir() != b.info.isDir())
            return a.info.isDir();
        return a.key < b.key;
    });
    setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(sorted.size()));
    for (const Entry& e : sorted) {
        auto* child = new QTreeWidgetItem(QStringList{e.text});
        child->setData(0, kShellPathRole, e.info.absoluteFilePath());
        child->setData(0, Qt::UserRole + 2, ImageOf(e.info, false)); // the tree's image roles
        child->setData(0, Qt::UserRole + 3, ImageOf(e.info, true));
        // A folder claims children until an expansion finds none.
        child->setChildIndicatorPolicy(e.info.isDir() ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicator);
        children.append(child);
    }
    // The item takes ownership of the children here, in one batch instead of one insertion per
    // entry.
    item->addChildren(children);
    if (children.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    setUpdatesEnabled(true);
    viewport()->update();
    return int(children.size());
}

void CMFCShellTreeCtrlX::OnItemExpanded(HTREEITEM item, bool expanded)
{
    if (!item) {
        CTreeCtrlEx::OnItemExpanded(item, expanded);
        return;
    }
    if (expanded) {
        // The count is 0 for an empty or unreadable folder. The guard is needed because closing
        // the item again can bring this handler back for the same item.
        if (ListChildren(item) == 0 && !m_bCollapsing) {
            // Nothing inside: the item stops claiming children and closes again.
            m_bCollapsing = true;
            item->setExpanded(false);
            m_bCollapsing = false;
        }
    } else if (!m_bCollapsing) {
        // The children go; the next expansion lists them afresh.
        m_bCollapsing = true;
        // Removing from the end leaves the positions of the remaining children unchanged. The
        // expanded state of deeper folders is lost with them, so they come back closed.
        while (item->childCount() > 0)
            DeleteItem(item->child(item->childCount() - 1));
        // Without this reset the next ListChildren would trust the old mark and return 0, and the
        // folder would look empty. The indicator has to be forced on because the item now has no
        // children to show for itself.
        item->setData(0, kShellListedRole, false);
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        m_bCollapsing = false;
    }
    CTreeCtrlEx::OnItemExpanded(item, expanded);
}

void CMFCShellTreeCtrlX::Refresh(bool keepExpanded)
{
    // The open folders must be gathered before DeleteAllItems, since they are read from the items.
    // Item pointers held from before the rebuild are invalid afterwards.
    QSet<QString> folders;
    if (keepExpanded)
        folders = CollectExpanded();
    setUpdatesEnabled(false);
    DeleteAllItems();
    InsertRoot();
    if (keepExpanded && !folders.isEmpty())
        ExpandAgain(folders);
    setUpdatesEnabled(true);
    emit rebuilt();
}

void CMFCShellTreeCtrlX::SetFlags(unsigned flags, bool refresh)
{
    // The flags take effect when a level is next listed. A tree not yet built picks them up on its
    // first Refresh, whatever the refresh argument says.
    m_nFlags = flags;
    if (refresh && m_bInitialised)
        Refresh(true);
}

bool CMFCShellTreeCtrlX::GetItemPath(QString& result, HTREEITEM item) const
{
    // Cleared first, so a false return leaves no earlier path behind. A null item stands for the
    // selected one.
    result.clear();
    if (!item)
        item = GetSelectedItem();
    // The root item has no parent folder: it names no path of its own.
    if (!item || !item->parent())
        return false;
    result = ItemAbsolutePath(item);
    return !result.isEmpty();
}

QString CMFCShellTreeCtrlX::RelativeLower(const QString& path) const
{
    // With the root "/data/Docs", the path "/data/Docs/Work/Old" becomes "work/old". Such keys
    // stay valid if the root folder moves.
    return QDir(RootPath()).relativeFilePath(path).toLower();
}

QSet<QString> CMFCShellTreeCtrlX::CollectExpanded() const
{
    QSet<QString> folders;
    std::vector<HTREEITEM> stack;
    // Pushed in reverse, so that items are popped from top to bottom.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        // A closed item ends its branch, so a folder is recorded only when all the folders above
        // it are open too.
        if (!item->isExpanded())
            continue;
        QString path;
        // The root gives no path and is not recorded, but its children are still visited.
        if (GetItemPath(path, item))
            folders.insert(RelativeLower(path));
        for (int i = item->childCount() - 1; i >= 0; --i)
            if (item->child(i)->childCount() > 0)
                stack.push_back(item->child(i));
    }
    return folders;
}

void CMFCShellTreeCtrlX::ExpandAgain(const QSet<QString>& folders)
{
    // Each real folder is entered once: links that lead back end the walk.
    QSet<QString> visited;
    std::vector<HTREEITEM> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        QString path;
        // The root has no path and so passes this test. With "a" and "a/b" in the set, "a" is
        // opened and then "b" inside it; with "a/b" alone, "a" is skipped and "b" is never
        // reached.
        if (GetItemPath(path, item) && !folders.contains(RelativeLower(path)))
            continue;
        const QString canonical = QFileInfo(ItemAbsolutePath(item)).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (visited.contains(canonical))
                continue;
            visited.insert(canonical);
        }
        // Listing creates the children that are pushed below. A folder that has become empty since
        // its state was taken stays closed.
        if (ListChildren(item) == 0)
            continue;
        item->setExpanded(true);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
}

QByteArray CMFCShellTreeCtrlX::EncodeState(const QStringList& folders)
{
    QByteArray bytes;
    for (const QString& folder : folders) {
        const QString line = folder + u'\n';
        for (QChar c : line) {
            // Low byte first on every platform: "ő" (U+0151) becomes the bytes 51 01, and the
            // newline closing each folder becomes 0A 00.
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
    }
    return bytes;
}

QStringList CMFCShellTreeCtrlX::DecodeState(const QByteArray& bytes)
{
    QString text;
    const qsizetype units = bytes.size() / 2; // an odd last byte is no character
    text.reserve(units);
    // The unsigned casts matter: where char is signed, a byte of 0x80 or above would extend its
    // sign and spoil the other half. The bytes 51 01 give U+0151 again.
    for (qsizetype i = 0; i < units; ++i)
        text.append(QChar(char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8))));
    QStringList folders;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        if (!line.contains(QChar(0)))
            folders << line;
    return folders;
}

bool CMFCShellTreeCtrlX::SaveState(const QString& section, const QString& entry)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return false;
    QStringList folders = CollectExpanded().values();
    // The set has no fixed order; sorting makes the same open folders produce the same bytes.
    folders.sort();
    return services->Profile().WriteProfileBinary(section, entry, EncodeState(folders));
}

bool CMFCShellTreeCtrlX::LoadState(const QString& section, const QString& entry)
{
    platform::IAppServices* services = platform::AppServices();
    QByteArray bytes;
    if (!services || !services->Profile().GetProfileBinary(section, entry, bytes))
        return false;
    // ExpandAgain starts from the root, so the tree has to exist even if it was never shown. It
    // only opens folders and closes none that are open already.
    Initialize();
    QSet<QString> folders;
    // Lower case is what RelativeLower produces, so stored text in another case still matches.
    for (const QString& line : DecodeState(bytes))
        folders.insert(line.toLower());
    if (!folders.isEmpty()) {
        setUpdatesEnabled(false);
        ExpandAgain(folders);
        setUpdatesEnabled(true);
    }
    return true;
}

bool CMFCShellTreeCtrlX::OnRClick(const QPoint& point)
{
    setFocus();
    // The item under the point becomes the selection; a right click opens no menu of its own.
    SelectItem(HitTest(point));
    return true;
}

bool CMFCShellTreeCtrlX::OnContextMenu(const QPoint& globalPos)
{
    if (!m_bContextMenu)
        return false;
    HTREEITEM item = HitTest(viewport()->mapFromGlobal(globalPos));
    if (!item)
        item = GetSelectedItem();
    // Copied before the menu opens, because its event loop may let a Refresh delete the item; only
    // the path is used after that.
    QString path = ItemAbsolutePath(item);
    if (!item || path.isEmpty())
        return true;
    QMenu menu(this);
    QAction* open = menu.addAction(QStringLiteral("Megnyitás"));
    open->setObjectName(QStringLiteral("1"));
    QPointer<CMFCShellTreeCtrlX> alive(this);
    QAction* chosen = menu.exec(globalPos);
    if (!alive || chosen != open)
        return true;
    platform::IAppServices* services = platform::AppServices();
    bool done = false;
    {
        // The inner block ends the wait cursor scope before anyone is notified.
        platform::CWaitCursorScope wait;
        done = services && services->OpenWithDesktop(path);
    }
    if (!alive)
        return true;
    // Only a successful opening is announced, to the parent widget if there is one and through the
    // signal in either case.
    if (done) {
        if (QWidget* parent = parentWidget())
            platform::PostNamedMessage(parent, platform::RegisterNamedMessage(QStringLiteral("AFX_WM_ON_AFTER_SHELL_COMMAND")),
                                       1);
        emit afterShellCommand(1);
    }
    setFocus();
    return true;
}
