// The page window as the form designer, continued: clearing the current page, the designer's
// context menu of control types, and the tab order that follows the page's XML structure.

#include "pages/KvrEditorPageDlg.h"

#include "controls/VyxCtrl.h"
#include "document/KvrEditorDoc.h"
#include "pages/ControlAccess.h"
#include "pages/DesignerCommands.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/NodeTreeRules.h"
#include "widgets/CBaseFrame.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Releases the page window's paint lock on every path when this scope took it.
class PageDlgResetLockScope
{
public:
    PageDlgResetLockScope(CPaintLockSet& lock, QWidget* window)
        : m_lock(lock), m_window(window), m_took(!lock.IsLocked(window))
    {
        m_lock.Lock(m_window);
    }
    ~PageDlgResetLockScope() { Release(); }
    void Release()
    {
        if (m_took)
            m_lock.Unlock(m_window, true);
        m_took = false;
    }
    PageDlgResetLockScope(const PageDlgResetLockScope&) = delete;
    PageDlgResetLockScope& operator=(const PageDlgResetLockScope&) = delete;

private:
    CPaintLockSet& m_lock;
    QWidget* m_window;
    bool m_took;
};

} // namespace

void CKvrEditorPageDlg::OnEditResetpage()
{
    EndEdit(true);
    if (!m_pCurPage)
        return;
    // A read-only or legacy document keeps its values even when the command arrives directly.
    if (!g_bDesignerMode && (!m_pDocument || m_pDocument->m_bReadOnly || m_pDocument->m_bLegacy))
        return;
    PageDlgResetLockScope lock(m_paintLock, this);
    if (g_bDesignerMode) {
        lock.Release();
        ResetPageControls(m_pCurPage, false);
        update();
        return;
    }
    if (ResetPageControls(m_pCurPage, false)) {
        SetCurrentPageModified(false);
        m_pCurPage->m_bChanged = false;
        m_pCurPage->m_bModified = false;
        m_pDocument->ResetOutlookBar(m_nCurPage);
    } else {
        SetProperties();
    }
    m_pCurPage->CheckXml();
    lock.Release();
    update();
}

QMenu* CKvrEditorPageDlg::CreateControlTypeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    AddDesignerControlCommands(*menu, false);
    return menu;
}

void CKvrEditorPageDlg::DesignerContextMenu(const QPoint& client, const QPoint& global)
{
    // The next added control goes where the menu was asked for.
    m_contextPoint = client;
    if (!m_pCurPage)
        return;
    if (CVyxCtrl* control = m_pCurPage->ControlFromPoint(client.x(), client.y(), false);
        control && KvrIsInfoBlock(control)) {
        if (m_infoTextOpener)
            m_infoTextOpener(control);
        return;
    }
    std::unique_ptr<QMenu> menu(CreateControlTypeMenu(this));
    // Beside the control types: the layout commands, enabled as the selection allows.
    AddDesignerLayoutCommands(*menu, true, [this](int id, bool& enabled, int& checked) {
        CCmdState state;
        if (UpdateCommand(id, state)) {
            enabled = state.enabled;
            checked = state.checked;
        }
    });
    CBaseFrame::PreparePopupMenu(this, menu.get());
    int command = 0;
    if (m_designerMenuRunner) {
        command = m_designerMenuRunner(*menu, global);
    } else if (QAction* chosen = menu->exec(global)) {
        command = chosen->data().toInt();
    }
    if (command)
        OnCommand(command);
}

std::vector<CVyxCtrl*> CKvrEditorPageDlg::XmlStructureTabOrder(const CDocPageSettings* page)
{
    std::vector<CVyxCtrl*> order;
    if (!page)
        return order;
    // Only this page's controls are taken; every node is compared by address, never cast blindly.
    std::unordered_map<const CKvrNode*, CVyxCtrl*> pageControls;
    for (CVyxCtrl* control : page->m_Controls)
        if (control)
            pageControls.emplace(static_cast<const CKvrNode*>(control), control);
    const auto controlOf = [&pageControls](const CKvrNode* node) -> CVyxCtrl* {
        const auto it = pageControls.find(node);
        return it == pageControls.end() ? nullptr : it->second;
    };
    std::unordered_set<const CVyxCtrl*> placed;
    const auto place = [&order, &placed](CVyxCtrl* control) {
        if (placed.insert(control).second) {
            order.push_back(control);
            return true;
        }
        return false;
    };
    // The unnamed fields that follow a field in its chain, or a radio button in its group;
    // a link back into the chain ends the walk.
    const auto placeFollowers = [&](CVyxCtrl* control) {
        const bool chain = control->m_nType == kKvrTypeEdit || control->m_nType == kKvrTypeDate;
        const bool radio = control->m_nType == kKvrTypeRadio;
        if (!chain && !radio)
            return;
        CVyxCtrl* current = control;
        while (current) {
            CKvrNode::ControlId next;
            CKvrNode::ControlId prev;
            if (chain)
                KvrChainLinks(current, next, prev);
            else
                KvrRadioLinks(current, next, prev);
            if (!next.Value || (next.PageId() != 0 && next.PageId() != page->m_nPageId))
                break;
            CVyxCtrl* follower = page->FindControlByID(next.ID());
            if (!follower || !controlOf(follower) || !follower->m_strXmlName.isEmpty() || !place(follower))
                break;
            current = follower;
        }
    };
    // Depth first, in order, with an explicit stack; each node is opened once.
    std::unordered_set<const CKvrNode*> opened;
    std::vector<const CKvrNode*> stack;
    for (auto it = page->m_Children.rbegin(); it != page->m_Children.rend(); ++it)
        if (*it)
            stack.push_back(*it);
    while (!stack.empty()) {
        const CKvrNode* node = stack.back();
        stack.pop_back();
        if (!opened.insert(node).second)
            continue;
        if (CVyxCtrl* control = controlOf(node)) {
            place(control);
            placeFollowers(control);
        }
        std::vector<const CKvrNode*> below;
        if (node->m_nKind == CKvrNode::kControl) {
            if (const CVyxCtrl* control = controlOf(node))
                for (const CKvrVyxCtrlNode* attribute : control->m_AttrControls)
                    if (attribute)
                        below.push_back(attribute);
        }
        for (const CKvrNode* child : node->m_Children)
            if (child)
                below.push_back(child);
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            stack.push_back(*it);
    }
    // Whatever the walk did not reach follows by ascending id.
    std::vector<CVyxCtrl*> rest;
    for (CVyxCtrl* control : page->m_Controls)
        if (control && !placed.count(control))
            rest.push_back(control);
    std::stable_sort(rest.begin(), rest.end(), [](const CVyxCtrl* a, const CVyxCtrl* b) {
        return a->m_ControlId.ID() < b->m_ControlId.ID();
    });
    for (CVyxCtrl* control : rest)
        place(control);
    return order;
}
