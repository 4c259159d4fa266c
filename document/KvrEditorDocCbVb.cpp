// The company-form document's structure tree and navigation pane: the tabbed pane with the
// "Struktúra" tree and the page bar, the tree's rebuild from the heads of the document, and the
// hooks that keep it in step with the heads.

#include "document/KvrEditorDocCbVb.h"

#include "companydata/XmlNameTables.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlCheck.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/UrlEncoding.h"
#include "document/CbVbStructureTree.h"
#include "document/FormDocShell.h"
#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/FramePanes.h"
#include "pages/KvrEditorPageDlg.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"
#include "widgets/CListPaneDialog.h"
#include "widgets/CTabbedPaneX.h"

#include <QApplication>

#include <deque>
#include <set>
#include <unordered_set>

namespace {

// The node's XML path up to the root, as readable labels.
QString CbVbLabelledPath(const CKvrNode* node)
{
    QString path;
    node->GetXmlPath(path, true);
    XmlPathToLabels(path);
    return path;
}

// The page a head lies on.
CDocPageSettings* CbVbPageOf(const CVyxCtrl* control)
{
    // The page pointer stored in the control wins and GetPage is asked only when it is null. The
    // result can still be null, so callers test it.
    return control->m_pPage ? control->m_pPage : control->GetPage();
}

// A node counts as below itself, because the walk starts at the node. A null node gives false.
bool CbVbIsBelow(const CKvrNode* node, const CKvrNode* ancestor)
{
    // Remembers the nodes already passed, so that a parent chain that closes into a ring ends the
    // loop instead of running forever.
    std::unordered_set<const CKvrNode*> seen;
    for (const CKvrNode* it = node; it && seen.insert(it).second; it = it->m_pParent)
        if (it == ancestor)
            return true;
    return false;
}

// The page a head box's first link names; null without one.
CDocPageSettings* CbVbLinkedPage(CKvrEditorDoc& doc, const CVyxCtrlCheck* box)
{
    // Further links in the same box are ignored here. Null also comes back when the document finds
    // no page for the id, so callers test the result even for a box that has links.
    return box->m_ControlRefs.empty() ? nullptr : doc.FindPage(box->m_ControlRefs.front().PageId());
}

// One rebuild of the tree: the face inserts items by path (through its hash), the target path
// chooses the item selected afterwards.
class CbVbTreeBuild
{
public:
    CbVbTreeBuild(CKvrEditorDoc& doc, CCbVbStructureTree& face, QString target)
        : m_doc(doc), m_face(face), m_target(std::move(target))
    {
    }

    // Finds or inserts the item of the path; an item without data takes the node; the node
    // records the item. Items that may be selected are compared with the target.
    HTREEITEM Put(const QString& path, CKvrNode* node, bool selectable)
    {
        // Inserting by path makes repeated calls harmless: a second call with the same path gets
        // the existing item back, which SetHeadCaptions relies on when it adds to a finished tree.
        HTREEITEM item = m_face.InsertByPath(path);
        if (!item)
            return nullptr;
        if (node) {
            // The first node put under a path stays the item's control. A later node with the same
            // path still records the item below, so two nodes can name one item while the item
            // leads back to the first.
            if (!m_face.Tree()->GetItemData(item))
                m_face.SetItemControl(item, node);
            // The node keeps an id, not the item pointer, because each rebuild deletes the items.
            // An old id then resolves to nothing instead of pointing at freed memory.
            node->m_hTreeItem = m_face.Handle(item);
        }
        // The target is a path key, not a path, so the path is turned into a key before the
        // comparison. An empty target matches nothing and leaves the selection result null.
        if (selectable && !m_target.isEmpty() && CKvrEditorDocCbVb::TreePathKey(path) == m_target)
            m_select = item;
        return item;
    }

    // The items of the pages linked into a head through ticked InsertInHead boxes, walked with a
    // work list and a visited set.
    void LinkedPages(CDocPageSettings* first, const QString& firstPath, CKvrNode* firstFilter)
    {
        // One step of the walk: the page whose boxes are scanned, the path its linked heads hang
        // under, and the head the boxes must lie below. A null filter accepts the boxes of the
        // whole page.
        struct Work
        {
            CDocPageSettings* page;
            QString path;
            CKvrNode* filter;
        };
        // Taken from the front and filled at the back, so the pages linked directly from the first
        // page are handled before the pages those link to.
        std::deque<Work> work{{first, firstPath, firstFilter}};
        // A page is walked once below each head that links it (a ring of links ends).
        std::set<std::pair<const CDocPageSettings*, const CKvrNode*>> visited;
        while (!work.empty()) {
            const Work w = work.front();
            work.pop_front();
            // The key is the pair of page and filter, so a page linked from two heads is listed
            // under both, while the same page under the same head is dropped the second time.
            if (!w.page || !visited.insert({w.page, w.filter}).second)
                continue;
            for (CVyxCtrl* control : w.page->m_Controls) {
                auto* box = dynamic_cast<CVyxCtrlCheck*>(control);
                if (!box || box->m_eHeadType != CVyxCtrlCheck::kHeadInsertInHead || !box->m_bChecked
                    || box->m_ControlRefs.empty())
                    continue;
                if (w.filter && !CbVbIsBelow(box, w.filter))
                    break;
                CDocPageSettings* linked = CbVbLinkedPage(m_doc, box);
                if (!linked)
                    continue;
                // The heads are collected before any item is made because their number decides the
                // naming: a lone head keeps its XML name, several heads are numbered.
                std::vector<CVyxCtrl*> heads;
                int iterator = 0;
                for (CVyxCtrl* g = linked->GetFirstHead(iterator, true); g; g = linked->GetNextHead(iterator, true))
                    heads.push_back(g);
                const int n = int(heads.size());
                int j = 0;
                for (CVyxCtrl* g : heads) {
                    ++j;
                    // The number has already been counted up at this point, so skipped heads keep
                    // their place. With three heads of which only the second matches the path, its
                    // item reads "2. " and its label, not "1. ".
                    if (!HasLabelIn(g, w.path))
                        continue;
                    QString segment = g->m_strXmlName;
                    if (n != 1) {
                        XmlPathToLabels(segment);
                        segment = QStringLiteral("%1. %2").arg(j).arg(segment);
                    }
                    const QString path = w.path + u'/' + segment;
                    // Only a copy is turned into labels for the tree. The path before this
                    // conversion goes into the work list, where the next level extends it and
                    // searches it for labels.
                    QString labelled = path;
                    XmlPathToLabels(labelled);
                    // Not selectable: a refresh does not choose these items again, even when one
                    // of them was selected before.
                    Put(labelled, g, false);
                    // The linked page is scanned next with this head as filter, so that only boxes
                    // below the head add items under its path.
                    work.push_back({linked, path, g});
                }
            }
        }
    }

    // The attachment pages of an attachment head: "<head path>/<T> <k>." for each page of the
    // chain of ticked first boxes, each page once.
    void AttachmentPages(CDocPageSettings* first, const QString& headPath, const QString& text)
    {
        std::unordered_set<const CDocPageSettings*> visited;
        int k = 1;
        // The count goes up with each page reached, and the visited set stops a chain that leads
        // back to an earlier page.
        for (CDocPageSettings* page = first; page && visited.insert(page).second; ++k) {
            int iterator = 0;
            CVyxCtrl* head = page->GetFirstHead(iterator, false);
            // For a head named "Mellékletek" the first page becomes "Mellékletek 1." below it and
            // the second "Mellékletek 2.". A page without a head still gets its item, just without
            // a control behind it.
            Put(QStringLiteral("%1/%2 %3.").arg(headPath, text).arg(k), head, false);
            if (page->m_Controls.empty())
                break;
            // Only the first control of a page can lead on. If it is no check box, is not ticked
            // or has no link, the list ends with this page.
            auto* box = dynamic_cast<CVyxCtrlCheck*>(page->m_Controls.front());
            if (!box || !box->m_bChecked || box->m_ControlRefs.empty())
                break;
            page = CbVbLinkedPage(m_doc, box);
        }
    }

    // A head on a continued page ("name/part"): the part's item with its linked pages, and the
    // next page's part when it is a continuation too.
    void ContinuedHead(CDocPageSettings* page, const QString& current, CKvrNode* data)
    {
        bool continues = false;
        // Whether the page has a continuation box is what counts here, not whether that box is
        // ticked. Without one the page adds nothing to the tree.
        for (CVyxCtrl* control : page->m_Controls)
            if (auto* box = dynamic_cast<CVyxCtrlCheck*>(control); box && box->m_eHeadType == CVyxCtrlCheck::kHeadContinue)
                continues = true;
        if (!continues)
            return;
        const QString& name = page->m_strPageName;
        // The part from the first slash on, slash included, is appended: a page named "x/2" gives
        // the current path followed by "/2". Callers have checked that the name holds a slash.
        const QString path = current + name.mid(name.indexOf(u'/'));
        Put(path, data, true);
        LinkedPages(page, path, nullptr);
        const int index = m_doc.GetPageIndex(page);
        // GetPageIndex may report a page it does not find with a negative index. Without this
        // test, -1 would turn into 0 and the first page would pass for the next one.
        CDocPageSettings* next = index >= 0 ? m_doc.GetDocumentPage(index + 1) : nullptr;
        if (!next || !next->m_strPageName.contains(u'/'))
            return;
        int iterator = 0;
        CVyxCtrl* head = next->GetFirstHead(iterator, true);
        // The sub-head stands for the head wherever there is one, as on the first part. With no
        // head on the next page the item is made without a control.
        CKvrNode* nextData = head ? (head->GetSubhead() ? static_cast<CKvrNode*>(head->GetSubhead()) : head) : nullptr;
        const QString nextPath = current + next->m_strPageName.mid(next->m_strPageName.indexOf(u'/'));
        Put(nextPath, nextData, true);
        LinkedPages(next, nextPath, nullptr);
    }

    // Builds the items of one head. A head with a sub-head gets a second item below its own, and
    // linked or continued pages hang under that. A head without one is an attachment head, a head
    // on a continued page, or a single item. RefreshTreeAt calls this for the heads in the
    // document's order, after the items above them exist.
    void Head(CVyxCtrl* head)
    {
        CDocPageSettings* page = CbVbPageOf(head);
        const QString name = page ? page->m_strPageName : QString();
        // Attachment pages are listed under their attachment head.
        if (name == u"$$Mellékletek")
            return;
        const QString headPath = CbVbLabelledPath(head);
        HTREEITEM item = Put(headPath, head, true);
        if (!item)
            return;
        // The attachment heads are recognised further down by the text shown in the tree, so the
        // text is read back from the item.
        const QString text = item->text(0);
        if (CVyxCtrl* sub = head->GetSubhead()) {
            const QString display = sub->GetDisplayName();
            // A sub-head without a display name gets no item, and its linked pages are not listed.
            // RefreshTreeAt uses the same test when it decides whether the head or the sub-head
            // carries the state image.
            if (display.isEmpty())
                return;
            const QString current = headPath + u'/' + display;
            Put(current, sub, true);
            if (!page)
                return;
            if (!name.contains(u'/'))
                LinkedPages(page, current, nullptr);
            else
                ContinuedHead(page, current, sub);
            return;
        }
        if (text == u"Mellékletek" || text == u"Nem csatolt okiratok") {
            AttachmentPages(page, headPath, text);
            return;
        }
        if (page && name.contains(u'/'))
            ContinuedHead(page, headPath, head);
    }

    // Null when no selectable item had the target path; the tree is then left without a selection.
    HTREEITEM Selected() const { return m_select; }

private:
    // From the node upwards, the first non-empty label that the path holds.
    static bool HasLabelIn(const CKvrNode* node, const QString& path)
    {
        // The test is for a substring, not for a whole path segment: a label "12" is found in
        // "a/312". Empty labels are passed over, since every path contains the empty string.
        std::unordered_set<const CKvrNode*> seen;
        for (const CKvrNode* it = node; it && seen.insert(it).second; it = it->m_pParent)
            if (!it->m_strLabel.isEmpty())
                if (path.contains(it->m_strLabel))
                    return true;
        return false;
    }

    CKvrEditorDoc& m_doc;
    CCbVbStructureTree& m_face;
    QString m_target;
    HTREEITEM m_select = nullptr;
};

} // namespace

CKvrEditorDocCbVb::CKvrEditorDocCbVb() = default;

CKvrEditorDocCbVb::~CKvrEditorDocCbVb()
{
    // The pane, the image list and the tree go before the base part.
    RemoveTree();
    // The pane may already have been destroyed by its parent widget. The guarded pointer is null
    // then, and deleting null does nothing.
    delete m_pPane.data();
    m_StateImages.clear();
}

// ---------------------------------------------------------------------------------------------
// Opening, closing, reset

bool CKvrEditorDocCbVb::OnOpenDocument(const QString& path)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::OnOpenDocument");
    return OpenDocument(path, true);
}

void CKvrEditorDocCbVb::OnCloseDocument()
{
    FreeCompanyDataXml();
    // The tab index is read while the tree is still in the pane. The tree is tab 0 and the page
    // bar tab 1, and these numbers hold only as long as both are there.
    if (m_pPane)
        StoreActiveTab(m_pPane->currentIndex());
    RemoveTree();
    if (HasCompanyDataView())
        CloseCompanyDataView();
    CKvrEditorDoc::OnCloseDocument();
}

void CKvrEditorDocCbVb::RemoveTree()
{
    // Cleared first, so that no selection change during the removal can reach the frame.
    m_treeNotify = nullptr;
    // The face first: the nodes' item ids resolve to nothing from now on.
    m_pTreeAdapter.reset();
    // The guarded pointer becomes null by itself, so a second call, from the destructor after the
    // document was closed, finds nothing to delete.
    delete m_pTree.data();
}

void CKvrEditorDocCbVb::EditResetdocument()
{
    if (HasCompanyDataView())
        CloseCompanyDataView();
    CKvrEditorDoc::EditResetdocument();
}

bool CKvrEditorDocCbVb::IsDeleteCurrentPageEnabled(int pageIndex) const
{
    return !(pageIndex == 0 && HasCompanyDataView());
}

int CKvrEditorDocCbVb::StoredActiveTab()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? services->Profile().GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("ActiveTab"), 0)
                    : 0;
}

void CKvrEditorDocCbVb::StoreActiveTab(int index)
{
    // A pane without a current tab reports -1. Skipping it keeps the value stored earlier.
    if (index < 0)
        return;
    if (platform::IAppServices* services = platform::AppServices())
        services->Profile().WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("ActiveTab"), index);
}

// ---------------------------------------------------------------------------------------------
// The pane

CTreeCtrlEx* CKvrEditorDocCbVb::StructureTreeCtrl() const { return m_pTree.data(); }

// The widget is tested, not just the adapter: the pane can take the tree down with it while the
// adapter still exists.
IStructureTree* CKvrEditorDocCbVb::StructureTree() const { return m_pTree ? m_pTreeAdapter.get() : nullptr; }

CKvrNode* CKvrEditorDocCbVb::NodeOfItem(QTreeWidgetItem* item) const
{
    // An item that was taken out of the tree or belongs to another tree widget is refused before
    // the adapter is asked.
    return m_pTree && m_pTreeAdapter && item && item->treeWidget() == m_pTree.data() ? m_pTreeAdapter->NodeOf(item)
                                                                                      : nullptr;
}

QTreeWidgetItem* CKvrEditorDocCbVb::ItemOfNode(const CKvrNode* node) const
{
    return node && m_pTree && m_pTreeAdapter ? m_pTreeAdapter->Item(node->m_hTreeItem) : nullptr;
}

void CKvrEditorDocCbVb::CreateShortcutsPane(QWidget* tabbedPane)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::CreateShortcutsPane");
    // With a pane given or already made, only the page bar is left to build, and the base does
    // that. A second pane or tree is not created.
    if (tabbedPane || m_pPane) {
        CKvrEditorDoc::CreateShortcutsPane(tabbedPane ? tabbedPane : m_pPane.data());
        return;
    }
    // Widgets need a GUI application; without one the plain page bar stands alone.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        TracePrint(u"Failed to create DocPropHolder bar");
        CKvrEditorDoc::CreateShortcutsPane(nullptr);
        return;
    }
    auto* pane = new CTabbedPaneX;
    pane->setWindowTitle(m_strFullTitle);
    auto* tree = new CCbVbTreeCtrl;
    tree->setObjectName(QStringLiteral("346"));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    m_pPane = pane;
    m_pTree = tree;
    m_pTreeAdapter = std::make_unique<CCbVbStructureTree>(tree, this);
    // The frame of the document's view follows the user's choices in the tree: a click on an
    // item or a move with the keys. The program's own selections are never reported.
    QObject::connect(tree, &CTreeCtrlEx::itemClicked, tree, [this](HTREEITEM item, unsigned flags) {
        // The hit flags leave out clicks beside the item, such as on the expand button. The
        // notifier is tested at the time of the click, since it can be set or cleared after the
        // connection is made.
        if (item && (flags & TVHT_ONITEM) && m_treeNotify)
            m_treeNotify(item);
    });
    QObject::connect(tree, &CTreeCtrlEx::selChanged, tree, [this](HTREEITEM, HTREEITEM item, int action) {
        // Mouse selections are left out here because the click handler above reports them;
        // otherwise one click would notify the frame twice.
        if (item && action == TVC_BYKEYBOARD && m_treeNotify)
            m_treeNotify(item);
    });
    // The state images (strip 358); a read-only document shows none.
    m_StateImages.clear();
    for (const QIcon& icon : CListPaneDialog::SeverityIcons())
        m_StateImages.push_back(icon.pixmap(16, 16));
    if (!m_bReadOnly)
        tree->SetImageList(m_StateImages);
    IFormDocShell* shell = FormDocShell();
    const int index = shell ? shell->AddShortcutsBarPage(pane, m_strFullTitle) : -1;
    // A negative number means "no pane yet" to ResetOutlookBar. Without a shell the number becomes
    // 0, so that later resets do not check all heads and ask for the pane again.
    m_nShortcutsPage = index >= 0 ? index : 0;
    pane->addTab(tree, QStringLiteral("Struktúra"));
    // The page bar becomes the second tab.
    CKvrEditorDoc::CreateShortcutsPane(pane);
    // Set after both tabs exist: a stored index of 1 names the page bar, which the base call has
    // only just added.
    pane->SetActiveTab(StoredActiveTab());
}

void CKvrEditorDocCbVb::InstallPageWindowHooks(CKvrEditorPageDlg* window)
{
    if (!window)
        return;
    // The hook may run when the window is already going away. The guarded pointer is null then,
    // and SelectHeadItem works without the frame's lock.
    QPointer<CKvrEditorPageDlg> guarded(window);
    window->Hooks().selectHead = [this, guarded](CDocPageSettings* page) {
        if (!page)
            return;
        int iterator = 0;
        for (CVyxCtrl* head = page->GetFirstHead(iterator, true); head; head = page->GetNextHead(iterator, true)) {
            CVyxCtrl* sub = head->GetSubhead();
            // A head that has a sub-head but no number is passed over, and so is a head with no
            // item in the tree. The first one left is selected and the search ends.
            if (sub && head->GetRovatNumber().isEmpty())
                continue;
            if (!ItemOfNode(head) && !(sub && ItemOfNode(sub)))
                continue;
            SelectHeadItem(head, guarded.data());
            return;
        }
    };
    window->Hooks().pageButton = [this](int index, bool current) {
        CPageBar* bar = PageBar();
        CDocPageSettings* page = GetDocumentPage(index);
        // Without a bar or a page, or in designer mode, the button images stay as they are; at
        // most the current mark is moved.
        if (!bar || !page || g_bDesignerMode) {
            if (current)
                MarkCurrentPageButton(index);
            return;
        }
        // Documents below version 1.1.3 number the buttons by page index, later ones by page id. A
        // page at index 2 with id 7 has the command base plus 2 in version 1.1.2 and base plus 7
        // from 1.1.3 on.
        const bool older = CompareVersions(m_strVersion, QStringLiteral("1.1.3")) < 0;
        const int command = kCmdPageBase + (older ? index : int(page->m_nPageId));
        SetPageButtonImage(bar->GetButtonById(command), page, older, current);
        if (current) {
            m_nCurrentPage = index;
            bar->SetButtonVisible(index);
        }
    };
}

bool CKvrEditorDocCbVb::SelectHeadItem(CKvrNode* head, CKvrEditorPageDlg* window)
{
    if (!head || !m_pTree)
        return false;
    CVyxCtrl* sub = head->GetSubhead();
    QTreeWidgetItem* item = sub ? ItemOfNode(sub) : nullptr;
    if (!item)
        item = ItemOfNode(head);
    if (!item)
        return false;
    IFramePanes* panes = window ? window->FramePanes() : nullptr;
    // The lock must be paired with the unlock below on the same frame, so no return may be put
    // between them.
    if (panes)
        panes->LockTreeSelect();
    m_pTree->SelectItem(item);
    if (panes)
        panes->UnlockTreeSelect();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The page bar and the tree

void CKvrEditorDocCbVb::ResetOutlookBar(int currentPage)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::ResetOutlookBar", u"Params: %d", currentPage);
    // A negative page number marks the first call. The heads are checked before the pane is made,
    // so the refresh at the end finds their state ready.
    if (m_nShortcutsPage < 0) {
        // Each head checked once, so that its item gets its state image.
        HeadIterator iterator;
        for (CVyxCtrl* head = FindFirstHead(iterator); head; head = FindNextHead(iterator)) {
            CVyxCtrl* sub = head->GetSubhead();
            (sub ? sub : head)->CheckXml(nullptr);
        }
        CreateShortcutsPane(nullptr);
    }
    // By path: the base may delete the selected item's page.
    const QString selected = m_pTree ? CCbVbStructureTree::KeyOf(m_pTree->GetSelectedItem()) : QString();
    CKvrEditorDoc::ResetOutlookBar(currentPage);
    RefreshTreeAt(selected);
}

int CKvrEditorDocCbVb::OnHeadCheckChanged(CVyxCtrlCheck* check)
{
    // The key is taken before the base inserts or removes heads, and the rebuild deletes the
    // items, so an item pointer kept across these calls would not do.
    const QString selected = m_pTree ? CCbVbStructureTree::KeyOf(m_pTree->GetSelectedItem()) : QString();
    const int result = CKvrEditorDoc::OnHeadCheckChanged(check);
    RefreshTreeAt(selected);
    return result;
}

void CKvrEditorDocCbVb::RefreshTree(QTreeWidgetItem* item)
{
    if (!m_pTree)
        return;
    if (!item)
        item = m_pTree->GetSelectedItem();
    // An item of another tree gives an empty key: the tree is rebuilt all the same, but nothing is
    // selected afterwards.
    RefreshTreeAt(item && item->treeWidget() == m_pTree.data() ? CCbVbStructureTree::KeyOf(item) : QString());
}

void CKvrEditorDocCbVb::RefreshTreeAt(const QString& target)
{
    // Leaves before the status text is touched. With refreshes switched off the tree keeps its old
    // items until a later call.
    if (!m_pTree || !m_pTreeAdapter || !m_bTreeRefresh)
        return;
    CTraceScope scope(u"CKvrEditorDocCbVb::RefreshTree");
    if (platform::IAppServices* services = platform::AppServices())
        services->SetStatusText(QStringLiteral("Struktúra frissítése"));
    CCbVbTreeCtrl* tree = m_pTree.data();
    CCbVbStructureTree& face = *m_pTreeAdapter;
    tree->SelectItem(nullptr);

    // The expanded items by path, each once, in path order.
    std::set<QString> expanded;
    {
        // The keys are built here in the form FindByKey looks up: the item texts from the top
        // level down, joined by the character U+001F. An item "B" below "A" has the key "A",
        // U+001F, "B".
        std::vector<std::pair<HTREEITEM, QString>> stack;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            stack.emplace_back(tree->topLevelItem(i), tree->topLevelItem(i)->text(0));
        while (!stack.empty()) {
            // The pair is copied out, not referenced, because the next statement removes it from
            // the stack.
            auto [item, key] = stack.back();
            stack.pop_back();
            if (!item->isExpanded())
                continue; // nothing below a collapsed item is shown
            expanded.insert(key);
            for (int i = 0; i < item->childCount(); ++i)
                stack.emplace_back(item->child(i), key + QChar(0x1F) + item->child(i)->text(0));
        }
    }

    tree->setUpdatesEnabled(false);
    // From here on the ids recorded in the nodes are out of date. Put gives a new id to each node
    // it places; the others resolve to no item.
    face.DeleteAllItems();
    CbVbTreeBuild build(*this, face, target);
    // The root, the request and its sections get no control, so NodeOfItem yields null for them.
    // Their keys join the expanded set, which keeps them open even if the user had collapsed them.
    if (HTREEITEM root = build.Put(CbVbLabelledPath(this), nullptr, true))
        expanded.insert(CCbVbStructureTree::KeyOf(root));
    if (!m_Children.empty() && m_Children.front()) {
        CKvrNode* request = m_Children.front();
        if (HTREEITEM item = build.Put(CbVbLabelledPath(request), nullptr, true))
            expanded.insert(CCbVbStructureTree::KeyOf(item));
        for (CKvrNode* section : request->m_Children)
            if (section)
                if (HTREEITEM item = build.Put(CbVbLabelledPath(section), nullptr, true))
                    expanded.insert(CCbVbStructureTree::KeyOf(item));
        HeadIterator iterator;
        for (CVyxCtrl* head = FindFirstHead(iterator); head; head = FindNextHead(iterator))
            build.Head(head);
        // The state images the heads keep.
        for (CVyxCtrl* head = FindFirstHead(iterator); head; head = FindNextHead(iterator)) {
            // A second pass, because the images need the items in place. The choice between
            // sub-head and head follows the same rule as Head, so the image goes to the item that
            // was made.
            CVyxCtrl* sub = head->GetSubhead();
            if (sub && !sub->GetDisplayName().isEmpty())
                sub->SetSubheadStateImageIdx(&face, head, -1);
            else
                head->SetHeadStateImageIdx(&face, -1);
        }
        // Expanded after all items are in. The set is sorted and a parent's key is the beginning
        // of its child's key, so parents open before their children. A key whose item no longer
        // exists is skipped.
        for (const QString& key : expanded)
            if (HTREEITEM item = face.FindByKey(key))
                tree->Expand(item, TVE_EXPAND);
    }
    tree->setUpdatesEnabled(true);
    if (HTREEITEM item = build.Selected())
        tree->SelectItem(item);
    // The refresh has ended: the status bar says so (a fill refreshes the tree last).
    if (platform::IAppServices* services = platform::AppServices())
        services->SetStatusText(QStringLiteral("Kész"));
}

void CKvrEditorDocCbVb::SetHeadCaptions(int mode, CKvrNode* head, const QString& rovat, const QString& sorszam)
{
    if (!m_pTree || !m_pTreeAdapter || !head) {
        CKvrEditorDoc::SetHeadCaptions(mode, head, rovat, sorszam);
        return;
    }
    CCbVbStructureTree& face = *m_pTreeAdapter;
    // Taken before the base call in every mode, so the item is looked up under the path the head
    // had when the call began.
    const QString path = CbVbLabelledPath(head);
    switch (mode) {
    case 0: {
        CKvrEditorDoc::SetHeadCaptions(mode, head, rovat, sorszam);
        const CKvrNode* parent = head->m_pParent;
        // The kind is checked before the cast below, which is valid only for a page.
        if (!parent || parent->m_nKind != CKvrNode::kPage)
            break;
        const int supplement = static_cast<const CDocPageSettings*>(parent)->m_nSupplementType;
        // Only supplement types 0 and 1 get their items at once; for a page of type 2, for
        // example, the tree stays as it is here.
        if (supplement != 0 && supplement != 1)
            break;
        // The empty target means that this build selects nothing. Nothing is deleted either: Put
        // adds the missing items to the existing tree or finds them.
        CbVbTreeBuild build(*this, face, QString());
        build.Put(path, head, false);
        if (CVyxCtrl* sub = head->GetSubhead(); sub && !sub->GetDisplayName().isEmpty())
            build.Put(path + u'/' + sub->GetDisplayName(), sub, false);
        break;
    }
    case 2:
        if (CVyxCtrl* sub = head->GetSubhead()) {
            // Done before the base call, because the item is found through the sub-head's present
            // display name.
            if (HTREEITEM item = face.FindByPath(path + u'/' + sub->GetDisplayName()))
                face.DeleteItem(face.Handle(item));
            // Cleared even when no item was found, so the sub-head does not keep the id of an item
            // that is gone.
            sub->m_hTreeItem = 0;
        }
        CKvrEditorDoc::SetHeadCaptions(mode, head, rovat, sorszam);
        break;
    case 3:
        CKvrEditorDoc::SetHeadCaptions(mode, head, rovat, sorszam);
        if (CVyxCtrl* sub = head->GetSubhead()) {
            // Read after the base call, so that a caption changed there is the one shown. The text
            // is decoded as the tree shows plain text, and an empty one leaves the old text. The
            // item is reached by its id, which does not depend on the changed name.
            const QString text = UrlDecode(sub->GetDisplayName());
            if (!text.isEmpty())
                face.SetItemText(sub->m_hTreeItem, text);
        }
        break;
    default:
        CKvrEditorDoc::SetHeadCaptions(mode, head, rovat, sorszam);
        break;
    }
}
