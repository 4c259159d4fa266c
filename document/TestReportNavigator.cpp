/*
 * Answers the test-report dialog's questions about a form document and carries its jumps to the
 * page window. Each navigator enters a shared list when constructed and leaves it when destroyed;
 * DocumentGone walks that list and clears the matching document pointers. The queries test that
 * pointer first, directly or through Tree(), and give null, zero or empty results once it is
 * cleared. Nodes and tree items cross the interface as opaque handles, which the helpers below
 * turn back into typed pointers.
 */
#include "document/TestReportNavigator.h"

#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "core/UrlEncoding.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/IStructureTree.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrNode.h"
#include "platform/NamedMessages.h"

#include <QCoreApplication>

#include <unordered_set>
#include <vector>

namespace {

// The navigators alive (main thread only), so that a document going away can tell its own.
std::vector<CTestReportNavigator*>& ReportNavigatorsAlive()
{
    static std::vector<CTestReportNavigator*> alive;
    return alive;
}

CKvrNode* ReportNavigatorNode(ITestReportNavigator::Node node)
{
    return static_cast<CKvrNode*>(const_cast<void*>(node));
}

// Taking a CKvrNode pointer makes a control convert to that base before it becomes an untyped
// handle. ReportNavigatorNode casts back to exactly this type, so handles must be made here and
// not from a derived pointer.
ITestReportNavigator::Node ReportNavigatorHandle(const CKvrNode* node)
{
    return node;
}

CVyxCtrl* ReportNavigatorControl(ITestReportNavigator::Node node)
{
    CKvrNode* kvr = ReportNavigatorNode(node);
    // The kind is tested before the downcast, so a page or other node yields null instead of a
    // wrongly typed control.
    return kvr && kvr->m_nKind == CKvrNode::kControl ? static_cast<CVyxCtrl*>(kvr) : nullptr;
}

HSTRUCTITEM ReportNavigatorItem(ITestReportNavigator::TreeItem item)
{
    return reinterpret_cast<HSTRUCTITEM>(item);
}

ITestReportNavigator::TreeItem ReportNavigatorItemHandle(HSTRUCTITEM item)
{
    return reinterpret_cast<ITestReportNavigator::TreeItem>(item);
}

// Delivers a named message to the page window at once (the window handles it as if posted).
void ReportNavigatorSend(IPageWindow* window, int message, std::uintptr_t wParam)
{
    QWidget* host = window ? window->HostWidget() : nullptr;
    if (!host)
        return;
    // sendEvent returns only after delivery and does not take ownership, so the event can live on
    // the stack.
    platform::CNamedMessageEvent event(message, wParam, 0);
    QCoreApplication::sendEvent(host, &event);
}

} // namespace

CTestReportNavigator::CTestReportNavigator(CKvrEditorDoc& doc, Hooks hooks) : m_pDoc(&doc), m_Hooks(std::move(hooks))
{
    ReportNavigatorsAlive().push_back(this);
}

CTestReportNavigator::~CTestReportNavigator()
{
    auto& alive = ReportNavigatorsAlive();
    // Without this, DocumentGone would later write through a pointer to a destroyed navigator.
    std::erase(alive, this);
}

void CTestReportNavigator::DocumentGone(const CKvrEditorDoc* doc)
{
    // The address is only compared, never followed, so the call is possible while the document is
    // being destroyed. Several navigators may share a document, hence no early exit.
    for (CTestReportNavigator* navigator : ReportNavigatorsAlive())
        if (navigator->m_pDoc == doc)
            navigator->m_pDoc = nullptr;
}

int CTestReportNavigator::FormDocType() const { return m_pDoc ? m_pDoc->m_eFormDocType : kFormUnknown; }

bool CTestReportNavigator::HasStructureTree() const { return m_pDoc && m_pDoc->IsCompanyFormDocument(); }

IStructureTree* CTestReportNavigator::Tree() const
{
    if (!HasStructureTree())
        return nullptr;
    IDesignerServices* services = DesignerServices();
    return services ? services->DocumentStructureTree(m_pDoc) : nullptr;
}

void CTestReportNavigator::ActivateFrame()
{
    if (m_pDoc && m_Hooks.activateFrame)
        m_Hooks.activateFrame(*m_pDoc);
}

// The iterator carries the search from the first call to the following ones. The search ends at
// null or at the first head seen before: A, B, A gives A, B.
QList<ITestReportNavigator::Node> CTestReportNavigator::FindHeads(const QString& xmlName)
{
    QList<Node> heads;
    // An empty name would match every head.
    if (!m_pDoc || xmlName.isEmpty())
        return heads;
    HeadIterator iterator;
    std::unordered_set<const CVyxCtrl*> seen;
    for (CVyxCtrl* head = m_pDoc->FindFirstHead(iterator, xmlName); head && seen.insert(head).second;
         head = m_pDoc->FindNextHead(iterator))
        heads << ReportNavigatorHandle(head);
    return heads;
}

bool CTestReportNavigator::SorszamText(Node head, QString& text)
{
    // Cleared first so that a false result never leaves the caller's earlier text. A number
    // control with an empty value still returns true.
    text.clear();
    CKvrNode* node = m_pDoc ? ReportNavigatorNode(head) : nullptr;
    CVyxCtrl* number = node ? node->GetSorszamControl() : nullptr;
    if (!number)
        return false;
    text = number->GetValue();
    return true;
}

ITestReportNavigator::Node CTestReportNavigator::Subhead(Node head)
{
    CKvrNode* node = m_pDoc ? ReportNavigatorNode(head) : nullptr;
    return node ? ReportNavigatorHandle(node->GetSubhead()) : nullptr;
}

ITestReportNavigator::Node CTestReportNavigator::FindByXmlPath(Node node, const QString& path)
{
    CVyxCtrl* control = m_pDoc ? ReportNavigatorControl(node) : nullptr;
    if (!control || path.isEmpty())
        return nullptr;
    // Name by name: the node's own path search passes over a name it does not find, the report
    // wants nothing then.
    CKvrVyxCtrlNode* current = control;
    // For "a/b", a is searched from the given control and b from the a just found. An empty name,
    // as in "a//b" or "/a", makes the whole result null.
    for (const QString& name : path.split(u'/')) {
        current = name.isEmpty() ? nullptr : current->FindByXmlPath(name);
        if (!current)
            return nullptr;
    }
    return ReportNavigatorHandle(current);
}

QString CTestReportNavigator::XmlText(Node node)
{
    QString text;
    if (CVyxCtrl* control = m_pDoc ? ReportNavigatorControl(node) : nullptr)
        control->GetXmlText(text);
    return text;
}

// Gives the page's id, not its index. A control carries it inside its own id, a page node holds it
// directly, and other nodes ask for their page; zero means that none was found.
int CTestReportNavigator::PageNumber(Node node)
{
    CKvrNode* kvr = m_pDoc ? ReportNavigatorNode(node) : nullptr;
    if (!kvr)
        return 0;
    if (kvr->m_nKind == CKvrNode::kControl)
        return static_cast<CVyxCtrl*>(kvr)->GetControlId().PageId();
    if (kvr->m_nKind == CKvrNode::kPage)
        return static_cast<CDocPageSettings*>(kvr)->m_nPageId;
    const CDocPageSettings* page = kvr->GetPage();
    return page ? page->m_nPageId : 0;
}

int CTestReportNavigator::XmlTagType(Node node)
{
    const CVyxCtrl* control = m_pDoc ? ReportNavigatorControl(node) : nullptr;
    // Zero also answers for a missing document and for a node that is not a control.
    return control ? control->m_eXmlTagType : 0;
}

ITestReportNavigator::TreeItem CTestReportNavigator::TreeItemOf(Node node)
{
    CKvrNode* kvr = ReportNavigatorNode(node);
    // The handle kept on the node is handed out only while the document has a tree to use it with.
    if (!kvr || !Tree())
        return nullptr;
    return ReportNavigatorItemHandle(kvr->m_hTreeItem);
}

// Collects the direct children only, in sibling order; a caller wanting the whole subtree must
// call it again for each child.
QList<ITestReportNavigator::TreeItem> CTestReportNavigator::TreeChildren(TreeItem item)
{
    QList<TreeItem> children;
    IStructureTree* tree = Tree();
    if (!tree || !item)
        return children;
    // A sibling chain that comes back on itself ends at the repeated item.
    std::unordered_set<HSTRUCTITEM> seen;
    for (HSTRUCTITEM child = tree->GetChildItem(ReportNavigatorItem(item)); child && seen.insert(child).second;
         child = tree->GetNextSiblingItem(child))
        children << ReportNavigatorItemHandle(child);
    return children;
}

QString CTestReportNavigator::TreeItemText(TreeItem item)
{
    IStructureTree* tree = Tree();
    CKvrNode* node = tree && item ? tree->GetItemNode(ReportNavigatorItem(item)) : nullptr;
    if (!node)
        return {};
    // The item shows the node's label in plain text (kept percent-encoded on the node), else the
    // control's tree text.
    if (!node->m_strLabel.isEmpty())
        return UrlDecode(node->m_strLabel);
    if (node->m_nKind == CKvrNode::kControl)
        return static_cast<CVyxCtrl*>(node)->GetTreeText();
    // Reached by nodes without a label that are not controls.
    return node->GetDisplayName();
}

ITestReportNavigator::Node CTestReportNavigator::TreeItemControl(TreeItem item)
{
    IStructureTree* tree = Tree();
    CKvrNode* node = tree && item ? tree->GetItemNode(ReportNavigatorItem(item)) : nullptr;
    // An item that stands for something other than a control, such as a page, gives null.
    return node && node->m_nKind == CKvrNode::kControl ? ReportNavigatorHandle(node) : nullptr;
}

void CTestReportNavigator::GoToControl(Node control)
{
    CVyxCtrl* target = m_pDoc ? ReportNavigatorControl(control) : nullptr;
    if (!target)
        return;
    // The page window looks the control up by its id, so a control gone meanwhile is not reached.
    ReportNavigatorSend(m_pDoc->GetFirstPageWindow(), CKvrEditorPageDlg::ChangePageThrowControlMessage(),
                        target->GetControlId().Value);
}

// The hook is asked first and true from it ends the matter. On false, or without a hook, the
// command goes directly to the page window.
void CTestReportNavigator::SendPageCommand(int command)
{
    if (!m_pDoc)
        return;
    if (m_Hooks.sendPageCommand && m_Hooks.sendPageCommand(*m_pDoc, command))
        return;
    // Negative commands are offered to the hook only: the message parameter is unsigned, so -1
    // would arrive as a huge page command.
    if (command >= 0)
        ReportNavigatorSend(m_pDoc->GetFirstPageWindow(), CKvrEditorPageDlg::ChangePageThrowIdMessage(),
                            std::uintptr_t(command));
}
