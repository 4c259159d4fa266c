/*
 * Gives callers that hold only a CVyxCtrl pointer access to details kept in the concrete control
 * classes. The type-specific functions choose the class by m_nType and cast without a further
 * check, so that field must match the real class of the object. Links are stored as control ids,
 * not pointers, and KvrLinkRadio resolves them through the page. Creating and copying hand back a
 * new control or null. The functions keep no state of their own, but copying a text field depends
 * on the global designer flag.
 */
#include "pages/ControlAccess.h"

#include "pages/KvrEditorPageDlg.h"

#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlFactory.h"
#include "controls/VyxCtrlEditStd.h"
#include "controls/VyxCtrlTypes.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"

// Both results are cleared first, so that a control of another type cannot leave old values in the
// caller's variables.
void KvrChainLinks(const CVyxCtrl* control, CKvrNode::ControlId& next, CKvrNode::ControlId& prev)
{
    next = prev = CKvrNode::ControlId();
    if (control->m_nType == kVyxEdit) {
        const auto* edit = static_cast<const CVyxCtrlEdit*>(control);
        next = edit->m_idConnectedNext;
        prev = edit->m_idConnectedPrev;
    } else if (control->m_nType == kVyxDate) {
        const auto* date = static_cast<const CVyxCtrlDate*>(control);
        next = date->m_idConnectedNext;
        prev = date->m_idConnectedPrev;
    }
}

// Changes one side only. To link A to B in both directions, the caller also has to call
// KvrSetChainPrev on B with the id of A.
void KvrSetChainNext(CVyxCtrl* control, CKvrNode::ControlId next)
{
    if (control->m_nType == kVyxEdit)
        static_cast<CVyxCtrlEdit*>(control)->m_idConnectedNext = next;
    else if (control->m_nType == kVyxDate)
        static_cast<CVyxCtrlDate*>(control)->m_idConnectedNext = next;
}

void KvrSetChainPrev(CVyxCtrl* control, CKvrNode::ControlId prev)
{
    if (control->m_nType == kVyxEdit)
        static_cast<CVyxCtrlEdit*>(control)->m_idConnectedPrev = prev;
    else if (control->m_nType == kVyxDate)
        static_cast<CVyxCtrlDate*>(control)->m_idConnectedPrev = prev;
}

// Covers the next and previous links only; the connected links of a radio option are not reported.
void KvrRadioLinks(const CVyxCtrl* control, CKvrNode::ControlId& next, CKvrNode::ControlId& prev)
{
    next = prev = CKvrNode::ControlId();
    if (control->m_nType == kVyxRadio) {
        const auto* radio = static_cast<const CVyxCtrlRadio*>(control);
        next = radio->m_idNext;
        prev = radio->m_idPrev;
    }
}

void KvrSetRadioNext(CVyxCtrl* control, CKvrNode::ControlId next)
{
    if (control->m_nType == kVyxRadio)
        static_cast<CVyxCtrlRadio*>(control)->m_idNext = next;
}

void KvrSetRadioPrev(CVyxCtrl* control, CKvrNode::ControlId prev)
{
    if (control->m_nType == kVyxRadio)
        static_cast<CVyxCtrlRadio*>(control)->m_idPrev = prev;
}

// Keeps the forward links, from which KvrLinkRadio can set the back links again. Clear all options
// of a page before linking the first one, or links just made are wiped out.
void KvrClearRadioBackLinks(CVyxCtrl* control)
{
    if (control->m_nType == kVyxRadio) {
        auto* radio = static_cast<CVyxCtrlRadio*>(control);
        radio->m_idPrev = CKvrNode::ControlId();
        radio->m_idConnectedFrom = CKvrNode::ControlId();
    }
}

// Takes the forward links as given and derives the back links: if A names B as next, B gets A as
// previous. The named options must already be on the page, because a link that cannot be resolved
// is erased. If two options name the same target, the one linked last wins.
void KvrLinkRadio(CDocPageSettings* page, CVyxCtrl* control)
{
    if (control->m_nType != kVyxRadio)
        return;
    auto* radio = static_cast<CVyxCtrlRadio*>(control);
    // An id of 0 means no link and is not looked up; a control of another type counts as not
    // found.
    auto resolve = [page](CKvrNode::ControlId id) -> CVyxCtrlRadio* {
        CVyxCtrl* target = id.Value ? page->FindControlByID(id.ID()) : nullptr;
        return target && target->m_nType == kVyxRadio ? static_cast<CVyxCtrlRadio*>(target) : nullptr;
    };
    if (radio->m_idNext.Value) {
        if (CVyxCtrlRadio* next = resolve(radio->m_idNext))
            next->m_idPrev = radio->m_ControlId;
        else
            radio->m_idNext = CKvrNode::ControlId();
    }
    if (radio->m_idConnected.Value) {
        if (CVyxCtrlRadio* connected = resolve(radio->m_idConnected))
            connected->m_idConnectedFrom = radio->m_ControlId;
        else
            radio->m_idConnected = CKvrNode::ControlId();
    }
}

int KvrEditSubType(const CVyxCtrl* control)
{
    return control->m_nType == kVyxEdit ? static_cast<const CVyxCtrlEdit*>(control)->m_eSubType : -1;
}

// The type test must stay in front, since the cast behind it is valid only for a group.
bool KvrIsInfoBlock(const CVyxCtrl* control)
{
    return control->m_nType == kVyxGroup &&
           static_cast<const CVyxCtrlGroup*>(control)->m_eSubType == CVyxCtrlGroup::kInfoBlock;
}

bool KvrIsControlBlock(const CVyxCtrl* control)
{
    return control->m_nType == kVyxGroup &&
           static_cast<const CVyxCtrlGroup*>(control)->m_eSubType == CVyxCtrlGroup::kControlBlock;
}

// Normalising puts the edges in order before the conversion, so that callers need not expect a
// negative width or height.
QRect KvrControlRect(const CVyxCtrl* control) { return control->GetRect().Normalized().ToQRect(); }

QRect KvrControlFullRect(const CVyxCtrl* control) { return control->GetFullRect(true).Normalized().ToQRect(); }

QRect KvrLogicalRect(const CVyxCtrl* control) { return control->m_rcPos.Normalized().ToQRect(); }

// The id is narrowed to 16 bits, so only values from 0 to 65535 arrive unchanged.
CVyxCtrl* KvrCreateFromXml(IPageWindow* window, CDocPageSettings* page, XMLNode* element, int tabIndex, int newId)
{
    return CVyxCtrl::CreateFromXml(window, page, element, tabIndex, std::uint16_t(newId));
}

// The case must name the real class, because each copy constructor takes its own type. A control
// type added later needs its own case here; until then its copy is null, which callers must
// expect.
CVyxCtrl* KvrCopyControlToPage(const CVyxCtrl& source, CDocPageSettings* page, bool paymentOrder)
{
    switch (source.m_nType) {
    case kVyxEdit: {
        const auto& edit = static_cast<const CVyxCtrlEdit&>(source);
        // Working pages get the standard-edit family; the designer keeps plain text fields.
        if (!g_bDesignerMode)
            return NewEditOfClass(ChooseEditClass(edit.m_eSubType, paymentOrder), edit, page);
        return new CVyxCtrlEdit(edit, page);
    }
    case kVyxMultiEdit:
        return new CVyxCtrlEditMulti(static_cast<const CVyxCtrlEditMulti&>(source), page);
    case kVyxStatic:
        return new CVyxCtrlStatic(static_cast<const CVyxCtrlStatic&>(source), page);
    case kVyxCombo:
        return new CVyxCtrlCombo(static_cast<const CVyxCtrlCombo&>(source), page);
    case kVyxCheck:
        return new CVyxCtrlCheck(static_cast<const CVyxCtrlCheck&>(source), page);
    case kVyxRadio:
        return new CVyxCtrlRadio(static_cast<const CVyxCtrlRadio&>(source), page);
    case kVyxDate:
        return new CVyxCtrlDate(static_cast<const CVyxCtrlDate&>(source), page);
    case kVyxGroup:
        return new CVyxCtrlGroup(static_cast<const CVyxCtrlGroup&>(source), page);
    case kVyxPicture:
        return new CVyxCtrlPicture(static_cast<const CVyxCtrlPicture&>(source), page);
    case kVyxDialog:
        return new CVyxCtrlDialog(static_cast<const CVyxCtrlDialog&>(source), page);
    default:
        return nullptr;
    }
}

QString KvrDefaultNameFor(const CVyxCtrl* control, std::uint16_t id)
{
    // The id is padded with zeros to four digits: type name "Edit" with id 7 gives "Edit_0007". A
    // five-digit id is written in full.
    return QStringLiteral("%1_%2").arg(control->GetTypeName()).arg(int(id), 4, 10, QLatin1Char('0'));
}

// Stores the whole id value as a number, not only its ID() part; types without a label owner are
// left alone.
void KvrSetLabelOwner(CVyxCtrl* control, CKvrNode::ControlId owner)
{
    switch (control->m_nType) {
    case kVyxEdit:
        static_cast<CVyxCtrlEdit*>(control)->m_nTreeLabelOwner = int(owner.Value);
        break;
    case kVyxCombo:
        static_cast<CVyxCtrlCombo*>(control)->m_nTreeLabelOwner = int(owner.Value);
        break;
    case kVyxDate:
        static_cast<CVyxCtrlDate*>(control)->m_nTreeLabelOwner = int(owner.Value);
        break;
    default:
        break;
    }
}

void KvrBuildNameOnTree(CVyxCtrl* subhead)
{
    if (subhead)
        subhead->BuildNameOnTree(true);
}

bool KvrShowTabNumbers(IPageWindow* window)
{
    // The cast gives null both for a null window and for a window of another class, and either
    // means that no numbers are shown.
    const auto* pageWnd = dynamic_cast<const CKvrEditorPageDlg*>(window);
    return pageWnd && pageWnd->m_bShowTabOrder;
}

void KvrSetCheckItemImage(CVyxCtrlCheck* check, int image, IStructureTree* tree)
{
    if (!check)
        return;
    // Without a tree or an item of its own the box has nothing to update here, but the call below
    // still has to run for the head of the other page.
    if (tree && check->m_hTreeItem)
        tree->SetItemImage(check->m_hTreeItem, image, image);
    // A checked continuation or inserting box carries the image on to the head of its page.
    check->SetCheckItemImageIdx(image, tree);
}
