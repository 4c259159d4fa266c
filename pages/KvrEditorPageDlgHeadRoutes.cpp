// The page window's routes to the heads of a company-form document's structure tree: the head
// under a click selected in the tree, a head box's inserted page shown, and the tree rebuilt
// after numbers or attachments changed.

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlRadio.h"
#include "document/KvrEditorDocCbVb.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/FramePanes.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/PageDialogs.h"
#include "widgets/CTreeCtrlEx.h"

#include <QApplication>
#include <QCursor>

namespace {

// Yields null both for a null document and for a document of another class, so callers need a
// single test before using company-form calls.
CKvrEditorDocCbVb* HeadRouteCompanyForm(CKvrEditorDoc* doc)
{
    return dynamic_cast<CKvrEditorDocCbVb*>(doc);
}

// The frame's tree-selection lock held for one scope: the selection is the program's.
class HeadRouteTreeLock
{
public:
    explicit HeadRouteTreeLock(IFramePanes* panes) : m_panes(panes)
    {
        if (m_panes)
            m_panes->LockTreeSelect();
    }
    // Unlocks on every way out of the scope, early returns included, so each lock taken by the
    // constructor is matched by one unlock.
    ~HeadRouteTreeLock()
    {
        if (m_panes)
            m_panes->UnlockTreeSelect();
    }
    // A copy would run the destructor a second time and unlock more often than it locked.
    HeadRouteTreeLock(const HeadRouteTreeLock&) = delete;
    HeadRouteTreeLock& operator=(const HeadRouteTreeLock&) = delete;

private:
    IFramePanes* m_panes;
};

} // namespace

bool CKvrEditorPageDlg::SelectHeadInStructureTree(CVyxCtrl* head)
{
    CKvrEditorDocCbVb* doc = HeadRouteCompanyForm(m_pDocument);
    return doc && head && doc->SelectHeadItem(head, this);
}

void CKvrEditorPageDlg::SelectHeadAtPoint(const QPoint& point)
{
    if (!m_pCurPage || !HeadRouteCompanyForm(m_pDocument))
        return;
    // The walk's position lives in this variable: both calls take it, so it must not be changed
    // between them.
    int iterator = 0;
    for (CVyxCtrl* head = m_pCurPage->GetFirstHead(iterator, true); head;
         head = m_pCurPage->GetNextHead(iterator, true)) {
        if (head->HitTest(point.x(), point.y())) {
            // Only the first head hit counts.
            SelectHeadInStructureTree(head);
            return;
        }
    }
}

// OnLButtonUp calls this before its read-only test, so the tree follows clicks on editable
// controls in read-only documents too.
void CKvrEditorPageDlg::SelectControlHead(CVyxCtrl* control)
{
    CKvrEditorDocCbVb* doc = HeadRouteCompanyForm(m_pDocument);
    if (!doc || !control)
        return;
    CVyxCtrl* head = control->GetHead(true);
    // A head without a tree item cannot be selected, so the other lookup is tried; its result may
    // be null.
    if (head && !doc->ItemOfNode(head))
        head = control->GetHead(false);
    if (!head)
        return;
    // A sub-head takes precedence over its head. If the sub-head has no tree item, nothing is
    // selected; there is no falling back to the head.
    CVyxCtrl* sub = head->GetSubhead();
    CKvrNode* node = sub ? static_cast<CKvrNode*>(sub) : head;
    QTreeWidgetItem* item = doc->ItemOfNode(node);
    if (!item || !doc->StructureTreeCtrl())
        return;
    HeadRouteTreeLock lock(m_pFramePanes);
    doc->StructureTreeCtrl()->SelectItem(item);
}

// False means only that the control is null or neither check box nor radio button; OnLButtonUp
// then marks the page modified itself. True also covers a refused insertion, which leaves the page
// unmarked.
bool CKvrEditorPageDlg::OnHeadBoxClicked(CVyxCtrl* control)
{
    if (!control || (control->m_nType != kVyxCheck && control->m_nType != kVyxRadio))
        return false;
    auto* box = dynamic_cast<CVyxCtrlCheck*>(control);
    if (box && box->InsertsHead() && m_pDocument) {
        const int index = box->LastHeadIndex();
        if (index < 0) {
            // Refused: the box went back already.
            update();
            return true;
        }
        CDocPageSettings* page = m_pDocument->GetDocumentPage(index);
        if (CKvrEditorDocCbVb* doc = HeadRouteCompanyForm(m_pDocument)) {
            m_pDocument->LoadNodeStruct();
            // Held to the end of this block, so it also covers the outlook bar reset and CheckXml,
            // but is released before ChangePage runs.
            HeadRouteTreeLock lock(m_pFramePanes);
            CVyxCtrl* shown = nullptr;
            if (box->m_bChecked) {
                // The head the box linked in (its sub-head for a new sub-head).
                shown = page && !box->m_ControlRefs.empty() ? page->FindControlByID(box->m_ControlRefs.front().ID())
                                                            : nullptr;
            } else if (box->m_eHeadType == CVyxCtrlCheck::kHeadNewSubHead) {
                // After unchecking, only this head type moves the selection, to the head the box
                // itself belongs to; for other types it stays put.
                shown = box->GetHead(false);
            }
            if (shown)
                doc->SelectHeadItem(shown, this);
            m_pDocument->ResetOutlookBar(index);
            if (page)
                page->CheckXml();
        } else {
            m_pDocument->ResetOutlookBar(index);
        }
        // Must come before ChangePage, while the current page is still the one holding the box.
        SetCurrentPageModified(true);
        // With the box on page 2 and index 5, checking it moves to page 5; unchecking it, or an
        // index of 2, just repaints.
        if (box->m_bChecked && index != m_nCurPage)
            ChangePage(index, false, true);
        else
            update();
        return true;
    }
    // Any button of a radio chain is represented by the chain's first one, so the error pane gets
    // the same control whichever was clicked.
    CVyxCtrl* checked = control;
    if (auto* radio = dynamic_cast<CVyxCtrlRadio*>(control))
        checked = radio->FirstOfChain();
    if (m_pErrorPane && checked)
        m_pErrorPane->CheckControl(checked);
    update();
    SetCurrentPageModified(true);
    return true;
}

void CKvrEditorPageDlg::RefreshStructureTree()
{
    if (CKvrEditorDocCbVb* doc = HeadRouteCompanyForm(m_pDocument))
        doc->RefreshTree(nullptr);
}

void CKvrEditorPageDlg::PrepareCompanyForm()
{
    CKvrEditorDocCbVb* doc = HeadRouteCompanyForm(m_pDocument);
    if (!doc || g_bDesignerMode)
        return;
    doc->InstallPageWindowHooks(this);
    doc->CopyAddressActivity();
}
