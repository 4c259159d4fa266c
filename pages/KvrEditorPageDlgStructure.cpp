// The page window's side of the designer's structure tree: refreshing the page's structure from
// its saved form, and following the tree's selection (new control blocks for items without a
// control, the page's selection and the property grid following the selected items).

#include "pages/KvrEditorPageDlg.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlTypes.h"
#include "core/Trace.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// This page's control carried by the item, matched by address (an item left behind by a deleted
// control, or one of another page, is never followed); null when none.
CVyxCtrl* StructTreePageControl(const QHash<const CKvrNode*, CVyxCtrl*>& pageControls, IStructureTree* tree,
                                HSTRUCTITEM item)
{
    return item ? pageControls.value(tree->GetItemNode(item), nullptr) : nullptr;
}

bool StructTreeIsSelected(const CKvrEditorTracker& tracker, const CVyxCtrl* control)
{
    return std::any_of(tracker.m_Items.begin(), tracker.m_Items.end(),
                       [control](const TrackerItem* item) { return item->control == control; });
}

// Takes the control out of its parent's children and attribute controls.
void StructTreeDetach(CVyxCtrl* control)
{
    CKvrNode* parent = control->m_pParent;
    if (!parent)
        return;
    parent->RemoveChild(control);
    if (parent->m_nKind == CKvrNode::kControl) {
        auto& attributes = static_cast<CVyxCtrl*>(parent)->m_AttrControls;
        attributes.erase(std::remove(attributes.begin(), attributes.end(), control), attributes.end());
    }
    control->m_pParent = nullptr;
}

} // namespace

void CKvrEditorPageDlg::ReloadNodeStruct()
{
    CTraceScope scope(u"CKvrEditorPageDlg::ReloadNodeStruct");
    if (!g_bDesignerMode || !m_pCurPage)
        return;
    // Nothing may stay selected over controls whose places change.
    m_pTracker->ClearSelection(true);
    m_pCurPage->LoadNodeStruct(false);
    SetProperties();
    LoadNodeStruct();
    update();
}

void CKvrEditorPageDlg::OnStructureTreeSelChanged(HSTRUCTITEM item, HSTRUCTITEM oldItem)
{
    CTraceScope scope(u"CKvrEditorPageDlg::OnStructureTreeSelChanged");
    if (!g_bDesignerMode || !m_pCurPage)
        return;
    IStructureTree* tree = CVyxCtrl::DesignerTree();
    if (!tree || !tree->HasWindow())
        return;
    QHash<const CKvrNode*, CVyxCtrl*> pageControls;
    for (CVyxCtrl* control : m_pCurPage->m_Controls)
        pageControls.insert(static_cast<const CKvrNode*>(control), control);

    // 1. Every selected item without a control gets a new control block.
    for (HSTRUCTITEM selected : tree->GetSelectedItems()) {
        if (!selected || tree->GetItemNode(selected))
            continue;
        CVyxCtrl* made = AddControl(kVyxGroup, 0, 0);
        if (!made)
            break; // no more ids: the remaining items stay without a control
        if (auto* group = dynamic_cast<CVyxCtrlGroup*>(made))
            group->m_eSubType = CVyxCtrlGroup::kControlBlock;
        SetProperties();
        SetPageModified(m_pCurPage, m_nCurPage, 1);
        m_pCurPage->m_bChanged = true;
        made->SetZoom(m_dZoom);
        made->AttachTreeItem(tree, selected);
        made->UpdateTreeItem(tree);
        pageControls.insert(static_cast<const CKvrNode*>(made), made);
    }

    // 2. The item's control joins or leaves the page's selection.
    if (CVyxCtrl* control = StructTreePageControl(pageControls, tree, item)) {
        if (tree->IsItemSelected(item)) {
            if (control->m_nType == kVyxGroup && tree->GetChildItem(item)) {
                // The group's members are read anew from the tree, and it spans them again.
                QSet<const CVyxCtrl*> placed;
                for (CKvrNode* up = control; up && up->m_nKind == CKvrNode::kControl; up = up->m_pParent) {
                    if (placed.contains(static_cast<CVyxCtrl*>(up)))
                        break;
                    placed.insert(static_cast<CVyxCtrl*>(up));
                }
                control->Clear(false);
                const auto controlOf = [tree, &placed, &pageControls](HSTRUCTITEM child) -> CVyxCtrl* {
                    CVyxCtrl* member = StructTreePageControl(pageControls, tree, child);
                    if (!member || placed.contains(member))
                        return nullptr;
                    placed.insert(member);
                    StructTreeDetach(member);
                    return member;
                };
                RebuildUnderTreeItem(tree, item, control, controlOf);
                m_pTracker->RefreshFromControls();
            }
            if (!StructTreeIsSelected(*m_pTracker, control))
                m_pTracker->AddControl(this, control);
        } else {
            m_pTracker->RemoveControl(control);
        }
    }

    // 3. The item selected before leaves when it no longer is.
    if (oldItem && oldItem != item && !tree->IsItemSelected(oldItem))
        if (CVyxCtrl* old = StructTreePageControl(pageControls, tree, oldItem))
            m_pTracker->RemoveControl(old);

    // 4. One selected item shows its control; otherwise the grid is empty.
    const std::vector<HSTRUCTITEM> selected = tree->GetSelectedItems();
    CVyxCtrl* shown = selected.size() == 1 ? StructTreePageControl(pageControls, tree, selected.front()) : nullptr;
    if (shown) {
        SetProperties(shown);
    } else {
        IDesignerServices* services = DesignerServices();
        if (services)
            services->SetShownControl(nullptr);
        if (CMFCPropertyGridCtrlX* grid = services ? services->PropertyGrid() : nullptr)
            grid->RemoveAll();
        if (CMFCPropertyGridCtrlX* xmlGrid = services ? services->XmlPropertyGrid() : nullptr)
            xmlGrid->RemoveAll();
    }
    update();
}
