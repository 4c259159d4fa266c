/*
 * Keeps one page of a form: it owns the page's controls in m_Controls and finds them through
 * indexes by id, name and default name, beside a list of head checks. The document holds a further
 * index over the controls, keyed by the whole ControlId, and whatever adds, removes, swaps or
 * renumbers a control here has to update both sides. The node tree (m_pParent, m_Children) and the
 * structure tree m_pStructure are separate views of the same controls and are mended along with
 * them. On top of this stand hit testing, tab order, the walk over heads, the reset of a page with
 * its continuations, and the rebuilding of control chains.
 */
#include "pages/DocPageSettings.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/FormDocChecker.h"
#include "document/PageBackgrounds.h"
#include "pages/ControlAccess.h"
#include "pages/FormGlobals.h"
#include "pages/NodeTreeRules.h"
#include "platform/AppServices.h"

#include <cmath>
#include <unordered_set>

namespace {

// The type test has to come first, since the cast is valid only for a check box.
bool PageSettingsIsHeadCheck(const CVyxCtrl* control)
{
    return control->m_nType == kKvrTypeCheck &&
           static_cast<const CVyxCtrlCheck*>(control)->m_eHeadType != kKvrHeadNormal;
}

template <typename T>
void PageSettingsErase(std::vector<T*>& list, const void* item)
{
    // Removes each occurrence, matching by address alone; the item is never dereferenced. Both
    // sides become void pointers, so the list's pointer type and the caller's must yield the same
    // address for one object.
    for (auto it = list.begin(); it != list.end();) {
        if (static_cast<const void*>(*it) == item)
            it = list.erase(it);
        else
            ++it;
    }
}

// Removes the key only while it still leads to that control.
template <typename Map, typename Key>
void PageSettingsEraseIf(Map& map, const Key& key, const CVyxCtrl* control)
{
    // The key may have passed to another control in the meantime, and that control's entry has to
    // stay.
    auto it = map.find(key);
    if (it != map.end() && it.value() == control)
        map.erase(it);
}

} // namespace

CDocPageSettings::CDocPageSettings(int pageNum, CKvrEditorDoc* document, PageBackgrounds* backgrounds)
    : m_nPageNum(pageNum), m_pBackgrounds(backgrounds), m_pDocument(document)
{
    m_ControlById.reserve(17);
}

CDocPageSettings::CDocPageSettings(XMLNode* pageElement, CKvrEditorDoc* document, PageBackgrounds* backgrounds)
    : CDocPageSettings(0, document, backgrounds)
{
    // The delegated constructor has run by now, so loading starts with the document and the
    // backgrounds already in place.
    LoadFromXml(document, pageElement, false);
}

// Makes a page of its own from a source page: settings are taken over field by field, controls are
// copied one by one and the structure tree is cloned. The page number stays the source's, while
// the page id and the template page come from the caller. A new page setting has to be added to
// this list by hand, or copies lose it.
CDocPageSettings::CDocPageSettings(std::uint16_t pageId, int templatePage, const CDocPageSettings& source,
                                   bool registerPage)
    : CDocPageSettings(source.m_nPageNum, source.m_pDocument, source.m_pBackgrounds)
{
    m_fPaperHeight = source.m_fPaperHeight;
    m_fPaperWidth = source.m_fPaperWidth;
    m_fLeftMargin = source.m_fLeftMargin;
    m_fTopMargin = source.m_fTopMargin;
    m_fRightMargin = source.m_fRightMargin;
    m_fBottomMargin = source.m_fBottomMargin;
    m_fHeaderHorPos = source.m_fHeaderHorPos;
    m_fHeaderVertPos = source.m_fHeaderVertPos;
    m_fFooterHorPos = source.m_fFooterHorPos;
    m_fFooterVertPos = source.m_fFooterVertPos;
    m_nSupplementType = source.m_nSupplementType;
    m_nOrientation = source.m_nOrientation;
    m_strGroupType = source.m_strGroupType;
    m_strPageName = source.m_strPageName;
    m_nControlAndPage = source.m_nControlAndPage;
    m_bChanged = source.m_bChanged;
    m_bModified = source.m_bModified;
    m_bSupplement = source.m_bSupplement;
    m_nPageId = pageId;
    m_nTemplatePage = templatePage;
    m_bTemplate = false;
    if (registerPage && m_pDocument)
        m_pDocument->AddDocumentPage(this);

    const bool paymentOrder = m_pDocument && IsPaymentOrderForm(m_pDocument->m_eFormDocType);
    for (CVyxCtrl* control : source.m_Controls)
        KvrCopyControlToPage(*control, this, paymentOrder); // registers the copy with this page

    // Gives the copied controls the new page's number and moves their entries in the document's
    // index. It has to follow the copying, because it walks m_Controls; m_nPageId is not touched
    // by it and was set above.
    SetPageNumber(pageId);
    // A clone, because each page deletes its own structure tree in the destructor.
    if (source.m_pStructure)
        m_pStructure = source.m_pStructure->Clone();
    if (m_pDocument && m_pDocument->HasFilingXml())
        LoadNodeStruct(false);
}

// The document has to outlive the page: unregistering the controls and deleting the structure tree
// both go through m_pDocument.
CDocPageSettings::~CDocPageSettings()
{
    // A page may hang below a Continue box of another page: leave no pointer to it behind.
    if (m_pParent) {
        m_pParent->RemoveChild(this);
        m_pParent = nullptr;
    }
    Clear(true);
    DeleteControls();
    if (m_pStructure)
        Xml().DeleteNode(m_pStructure);
}

void CDocPageSettings::DeleteControls()
{
    // Unlink the whole page tree first, so that no control is cleared through a parent that
    // was deleted before it.
    for (CVyxCtrl* control : m_Controls)
        control->Clear(true);
    // The list is emptied first, so m_Controls names no control that is being deleted. The indexes
    // go next, while the controls still live, because UnregisterAll reads their ids.
    std::vector<CVyxCtrl*> controls;
    controls.swap(m_Controls);
    UnregisterAll();
    for (CVyxCtrl* control : controls)
        delete control;
}

// ---------------------------------------------------------------------------------------------
// registry

void CDocPageSettings::RegisterControl(CVyxCtrl* control)
{
    // The page's index uses the short ID(), the document's the whole Value. Nothing here looks for
    // an earlier registration: a head check registered twice would stand twice in m_HeadChecks, so
    // RebuildControlMaps clears the indexes before it registers again.
    m_ControlById.insert(control->m_ControlId.ID(), control);
    m_ControlByName.insert(control->GetName(), control);
    m_ControlByDefaultName.insert(control->GetDefaultName(), control);
    if (PageSettingsIsHeadCheck(control))
        m_HeadChecks.push_back(static_cast<CVyxCtrlCheck*>(control));
    if (m_pDocument)
        m_pDocument->m_ControlById.insert(control->m_ControlId.Value, control);
}

void CDocPageSettings::UnregisterAll()
{
    // The document's entries are found through the page's index, so they go before it is cleared.
    // The lookup uses each control's present id, which means this has to run before ids are
    // changed. The controls themselves stay in m_Controls.
    if (m_pDocument)
        for (auto it = m_ControlById.cbegin(); it != m_ControlById.cend(); ++it)
            PageSettingsEraseIf(m_pDocument->m_ControlById, it.value()->m_ControlId.Value, it.value());
    m_ControlById.clear();
    m_ControlByName.clear();
    m_ControlByDefaultName.clear();
    m_HeadChecks.clear();
}

// Returns the control's index, or -1 for null or an id already used on this page. On success the
// page owns the control and deletes it in DeleteControls; on -1 the caller keeps it. Names are not
// checked for duplicates, and the control's place in the node tree is not set here.
int CDocPageSettings::AddControl(CVyxCtrl* control)
{
    if (!control || m_ControlById.contains(control->m_ControlId.ID()))
        return -1;
    m_Controls.push_back(control);
    RegisterControl(control);
    return int(m_Controls.size()) - 1;
}

// Takes the control out of its chain, the indexes, the node tree and the structure, and hands it
// back undeleted, so the caller then owns it. Null means that no control has this id. The steps
// are ordered: neighbours are looked up while the indexes are complete, and children are handed on
// before Clear runs.
CVyxCtrl* CDocPageSettings::RemoveControl(std::uint16_t id)
{
    CVyxCtrl* control = nullptr;
    for (CVyxCtrl* candidate : m_Controls)
        if (candidate->m_ControlId.ID() == id)
            control = candidate;
    if (!control)
        return nullptr;

    // Splice the chains around it.
    if (control->m_nType == kKvrTypeEdit || control->m_nType == kKvrTypeDate) {
        // In a chain A, B, C, removing B gives C the previous link A and A the next link C. A
        // Value of 0 means no link, so removing the first or last member passes that 0 on and the
        // neighbour becomes the new end.
        CKvrNode::ControlId next, prev;
        KvrChainLinks(control, next, prev);
        if (CVyxCtrl* nextControl = next.Value ? FindControlByID(next.ID()) : nullptr)
            KvrSetChainPrev(nextControl, prev);
        if (CVyxCtrl* prevControl = prev.Value ? FindControlByID(prev.ID()) : nullptr)
            KvrSetChainNext(prevControl, next);
    } else if (control->m_nType == kKvrTypeRadio) {
        // Radio buttons keep their links apart from those of edits and dates, but they are spliced
        // in the same way.
        CKvrNode::ControlId next, prev;
        KvrRadioLinks(control, next, prev);
        if (CVyxCtrl* nextControl = next.Value ? FindControlByID(next.ID()) : nullptr)
            KvrSetRadioPrev(nextControl, prev);
        if (CVyxCtrl* prevControl = prev.Value ? FindControlByID(prev.ID()) : nullptr)
            KvrSetRadioNext(prevControl, next);
    }
    PageSettingsErase(m_HeadChecks, control);

    PageSettingsErase(m_Controls, control);
    PageSettingsEraseIf(m_ControlById, control->m_ControlId.ID(), control);
    // Searched by control rather than by name: the entry is found under whatever name it was
    // stored, and another control of the same name keeps its own.
    for (auto it = m_ControlByName.begin(); it != m_ControlByName.end();)
        it = it.value() == control ? m_ControlByName.erase(it) : std::next(it);
    for (auto it = m_ControlByDefaultName.begin(); it != m_ControlByDefaultName.end();)
        it = it.value() == control ? m_ControlByDefaultName.erase(it) : std::next(it);
    if (m_pDocument)
        PageSettingsEraseIf(m_pDocument->m_ControlById, control->m_ControlId.Value, control);

    // The removed control's children move up to its parent. Its own list is then emptied, so that
    // clearing the control below does not reach nodes that now belong elsewhere.
    if (CKvrNode* parent = control->m_pParent) {
        parent->RemoveChild(control);
        for (CKvrNode* child : control->m_Children)
            if (child)
                parent->AddChild(child);
        control->m_Children.clear();
        // Attribute controls stay attributes when the parent is a control; below a page they
        // become ordinary children, as the page branch only adds children.
        if (parent->m_nKind == CKvrNode::kControl) {
            auto* parentControl = static_cast<CKvrVyxCtrlNode*>(parent);
            PageSettingsErase(parentControl->m_AttrControls, control);
            for (CKvrVyxCtrlNode* attribute : control->m_AttrControls)
                parentControl->AddAttributeControl(attribute);
        } else {
            for (CKvrVyxCtrlNode* attribute : control->m_AttrControls)
                parent->AddChild(attribute);
        }
        control->m_AttrControls.clear();
    }
    control->Clear(true);
    // The structure tree knows controls by their default name, here and in ReplaceControl.
    if (m_pStructure)
        UnwrapStructureNode(m_pStructure, control->GetDefaultName());
    return control;
}

// Puts newControl in the place of oldControl and deletes the old one. The slot in m_Controls is
// kept, which matters because ControlFromPoint and SetTabIndexes go by list order. Null, the same
// control twice or an old control that is not on this page ends the call early: nothing is
// deleted, and newControl stays the caller's.
void CDocPageSettings::ReplaceControl(CVyxCtrl* oldControl, CVyxCtrl* newControl)
{
    if (!oldControl || !newControl || oldControl == newControl)
        return;
    newControl->CopyValues(*oldControl);
    // Found by id, then compared by pointer, so a control that merely shares its id with one of
    // this page is not swapped. An unknown id makes the search look for null, which ends in the
    // early return.
    auto it = std::find(m_Controls.begin(), m_Controls.end(), FindControlByID(oldControl->m_ControlId.ID()));
    if (it == m_Controls.end() || *it != oldControl)
        return;
    *it = newControl;

    // Old names must not lead anywhere once the old control is gone.
    for (auto i = m_ControlByName.begin(); i != m_ControlByName.end();)
        i = i.value() == oldControl ? m_ControlByName.erase(i) : std::next(i);
    for (auto i = m_ControlByDefaultName.begin(); i != m_ControlByDefaultName.end();)
        i = i.value() == oldControl ? m_ControlByDefaultName.erase(i) : std::next(i);
    PageSettingsErase(m_HeadChecks, oldControl);
    m_ControlById.insert(newControl->m_ControlId.ID(), newControl);
    m_ControlByName.insert(newControl->GetName(), newControl);
    m_ControlByDefaultName.insert(newControl->GetDefaultName(), newControl);
    if (PageSettingsIsHeadCheck(newControl))
        m_HeadChecks.push_back(static_cast<CVyxCtrlCheck*>(newControl));
    if (m_pDocument) {
        // Whether the new control has the same whole id or another one, the document ends up with
        // no entry for the old control.
        PageSettingsEraseIf(m_pDocument->m_ControlById, oldControl->m_ControlId.Value, oldControl);
        m_pDocument->m_ControlById.insert(newControl->m_ControlId.Value, newControl);
    }

    if (CKvrNode* parent = oldControl->m_pParent) {
        // Overwritten in place, so the order among the parent's children stays.
        for (CKvrNode*& child : parent->m_Children)
            if (child == oldControl)
                child = newControl;
        if (parent->m_nKind == CKvrNode::kControl) {
            auto* parentControl = static_cast<CKvrVyxCtrlNode*>(parent);
            // The change in size tells whether the old control was an attribute of the parent;
            // only then does the new one join the list, at its end.
            const size_t before = parentControl->m_AttrControls.size();
            PageSettingsErase(parentControl->m_AttrControls, oldControl);
            if (parentControl->m_AttrControls.size() != before)
                parentControl->m_AttrControls.push_back(newControl);
        }
        newControl->m_pParent = parent;
    }
    // The children taken over still name the old control as their parent, which is about to be
    // deleted.
    for (CKvrNode* child : newControl->m_Children)
        if (child)
            child->m_pParent = newControl;
    for (CKvrVyxCtrlNode* attribute : newControl->m_AttrControls)
        attribute->m_pParent = newControl;

    // Both default names are needed, so this has to come before the delete.
    if (m_pStructure)
        RenameInStructure(m_pStructure, oldControl->GetDefaultName(), newControl->GetDefaultName());

    // The old control's node part still names the shared children: forget them before it goes.
    oldControl->m_Children.clear();
    oldControl->m_AttrControls.clear();
    oldControl->m_pParent = nullptr;
    delete oldControl;
}

void CDocPageSettings::SetPageNumber(std::uint16_t pageNumber)
{
    m_ControlById.clear();
    for (CVyxCtrl* control : m_Controls) {
        // Read before the renumbering, because the document's entry still stands under the old
        // value.
        const std::uint32_t oldKey = control->m_ControlId.Value;
        control->SetPageNumber(pageNumber);
        m_ControlById.insert(control->m_ControlId.ID(), control);
        // The document's index is keyed by the whole ControlId: move the entry with it.
        if (m_pDocument) {
            PageSettingsEraseIf(m_pDocument->m_ControlById, oldKey, control);
            m_pDocument->m_ControlById.insert(control->m_ControlId.Value, control);
        }
    }
}

void CDocPageSettings::RebuildControlMaps(const std::map<std::uint32_t, std::uint32_t>& idMap,
                                          const std::map<QString, QString>& nameMap,
                                          const std::map<QString, QString>& defaultNameMap)
{
    // Old entries leave first, while the controls still have the ids they were stored under; then
    // all controls are updated, and only then registered. That way two controls can trade ids or
    // names without one's old entry standing in the way of the other's new one.
    UnregisterAll();
    for (CVyxCtrl* control : m_Controls)
        control->UpdateTreeText(idMap, nameMap);
    for (CVyxCtrl* control : m_Controls)
        RegisterControl(control);
    if (m_pStructure)
        RenameAllInStructure(m_pStructure, defaultNameMap);
}

// ---------------------------------------------------------------------------------------------
// look-ups

CVyxCtrl* CDocPageSettings::FindControlByID(std::uint16_t id) const { return m_ControlById.value(id, nullptr); }

CVyxCtrl* CDocPageSettings::FindControlByName(const QString& name) const
{
    // Given names win over default names: if one control is named X and another has X as its
    // default name, X leads to the first.
    if (CVyxCtrl* control = m_ControlByName.value(name, nullptr))
        return control;
    return m_ControlByDefaultName.value(name, nullptr);
}

CVyxCtrl* CDocPageSettings::FindControlByXmlName(const QString& xmlName) const
{
    // There is no index for XML names, so this is a linear search, and the first control in list
    // order wins when several share a name.
    for (CVyxCtrl* control : m_Controls)
        if (control->m_strXmlName == xmlName)
            return control;
    return nullptr;
}

// The index is good only until the list changes; SetTabIndexes sorts it, and RemoveControl closes
// the gap. An unknown id gives -1, for which GetControl returns null.
int CDocPageSettings::GetControlIndex(std::uint16_t id) const
{
    for (size_t i = 0; i < m_Controls.size(); ++i)
        if (m_Controls[i]->m_ControlId.ID() == id)
            return int(i);
    return -1;
}

CVyxCtrl* CDocPageSettings::GetControl(int index) const
{
    return index >= 0 && index < int(m_Controls.size()) ? m_Controls[size_t(index)] : nullptr;
}

CVyxCtrl* CDocPageSettings::ControlFromPoint(int x, int y, bool all) const
{
    // The first hit in list order wins. Groups are left for the second pass, since they surround
    // other controls and would hide them; static texts and pictures count only in designer mode.
    // With all set, each type takes part here and there is no second pass.
    for (CVyxCtrl* control : m_Controls) {
        const int type = control->m_nType;
        if (type == kKvrTypeGroup && !all)
            continue;
        if ((type == kKvrTypeStatic || type == kKvrTypePicture) && !all && !g_bDesignerMode)
            continue;
        if (control->HitTest(x, y, false))
            return control;
    }
    if (all)
        return nullptr;

    CVyxCtrl* current = nullptr;
    QRect currentRect;
    for (CVyxCtrl* control : m_Controls) {
        if (control->m_nType != kKvrTypeGroup || !control->HitTest(x, y, false))
            continue;
        if (!g_bDesignerMode && !KvrIsInfoBlock(control))
            continue;
        // Picks the innermost group: with frames 0-100 and 20-50 around the point, the inner one
        // replaces the outer, while an outer one met later is not contained and changes nothing.
        // Of two equal rectangles the later wins, because QRect::contains accepts equality.
        const QRect rect = KvrControlRect(control);
        if (!current || currentRect.contains(rect)) {
            current = control;
            currentRect = rect;
        }
    }
    return current;
}

// ---------------------------------------------------------------------------------------------
// whole page

void CDocPageSettings::SetZoom(double zoom)
{
    for (CVyxCtrl* control : m_Controls)
        control->SetZoom(zoom);
}

void CDocPageSettings::SetParentWnd(IPageWindow* window)
{
    for (CVyxCtrl* control : m_Controls)
        control->m_pParentWnd = window;
}

// Numbers the controls in their present order and returns how many got a number. A static text, an
// edit, a hidden check box and a date get -1, 0, -1 and 1, and the result is 2. The closing sort
// moves those with -1 behind the rest, so list indexes taken earlier no longer hold.
int CDocPageSettings::SetTabIndexes()
{
    int counter = 0;
    for (CVyxCtrl* control : m_Controls) {
        switch (control->m_nType) {
        case kKvrTypeStatic:
        case kKvrTypeGroup:
        case kKvrTypePicture:
            control->SetTabIndex(-1);
            break;
        case kKvrTypeCheck:
            control->SetTabIndex(control->m_bVisible ? counter++ : -1);
            break;
        default:
            control->SetTabIndex(counter++);
            break;
        }
    }
    SortControls(m_Controls, false);
    return counter;
}

void CDocPageSettings::SortControls(std::vector<CVyxCtrl*>& controls, bool byXmlOrder)
{
    auto key = [byXmlOrder](const CVyxCtrl* control) {
        return byXmlOrder ? control->m_nXmlTagTabOrder : control->m_nTabIndex;
    };
    // An exchange sort in place, with negative keys last. Controls with negative keys are not
    // compared with each other, and swaps can change their order, so it must not be relied on. The
    // work grows with the square of the count.
    const size_t count = controls.size();
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            const int ki = key(controls[i]);
            const int kj = key(controls[j]);
            if ((ki < 0 && kj >= 0) || (ki >= 0 && kj >= 0 && kj < ki))
                std::swap(controls[i], controls[j]);
        }
    }
}

// A page without a document only sets its own flags. With a company form document the save flag is
// raised, but OnPageModified is not called.
void CDocPageSettings::SetModified()
{
    m_bChanged = true;
    m_bModified = true;
    if (!m_pDocument)
        return;
    // A value of the page changed: the document has something to save.
    m_pDocument->SetModifiedFlag(true);
    if (m_pDocument->IsCompanyFormDocument())
        return;
    m_pDocument->OnPageModified(this);
}

// ---------------------------------------------------------------------------------------------
// heads

CVyxCtrl* CDocPageSettings::GetFirstHead(int& iterator, bool withSequence) const
{
    // The iterator is an index into m_Children, not into m_Controls, and afterwards points behind
    // the head returned. Changing the children between calls can skip or repeat a head.
    iterator = 0;
    return GetNextHead(iterator, withSequence);
}

CVyxCtrl* CDocPageSettings::GetNextHead(int& iterator, bool withSequence) const
{
    while (iterator >= 0 && iterator < int(m_Children.size())) {
        CKvrNode* child = m_Children[size_t(iterator++)];
        if (!child || child->m_nKind != CKvrNode::kControl)
            continue;
        if (child->m_ControlId.PageId() != m_nPageId) {
            // A control of another page ends the walk. Moving the iterator to the end makes
            // further calls return null as well.
            iterator = int(m_Children.size());
            return nullptr;
        }
        auto* control = static_cast<CVyxCtrl*>(child);
        if (KvrIsHeadType(control->m_eXmlTagType, withSequence))
            return control;
    }
    return nullptr;
}

// Visits only the page's direct children and checks the heads among them, sequence heads included.
// Unlike GetNextHead it does not stop at a control of another page. Without any head the result is
// 0.
int CDocPageSettings::CheckXml()
{
    int result = 0;
    // A copy: the check may relink nothing, but the list must not move under the loop.
    const std::vector<CKvrNode*> children = m_Children;
    for (CKvrNode* child : children) {
        if (!child || child->m_nKind != CKvrNode::kControl)
            continue;
        auto* control = static_cast<CVyxCtrl*>(child);
        // The control check of each head (its state icon follows): the control's own section check
        // where the program has installed its checker, else the document's face over the checker.
        if (KvrIsHeadType(control->m_eXmlTagType, true)) {
            IDesignerServices* services = DesignerServices();
            if (services && services->Checker())
                result = control->CheckXml(nullptr) ? 1 : 0;
            else
                result = KvrCheckControlXml(control, nullptr);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// reset

namespace {

// One step of ResetPageControls for a page already known to be new: 0 declined, 1 go on.
bool PageSettingsResetOne(CDocPageSettings* page, bool disable, std::unordered_set<const CDocPageSettings*>& visited)
{
    // No page, or one visited before, counts as done; this ends the recursion when continuations
    // form a ring.
    if (!page || !visited.insert(page).second)
        return true;
    // In designer mode the page is reset without a question and its continuations are not
    // followed. Otherwise the first relevant box decides and the loop ends, so a page either
    // follows a continuation or asks. The question can thus come up only on the last page of the
    // chain, before anything is reset, and a refusal leaves the whole chain as it was.
    if (!g_bDesignerMode) {
        for (CVyxCtrlCheck* check : page->m_HeadChecks) {
            if (!check)
                continue;
            const int headType = check->m_eHeadType;
            if (headType == kKvrHeadContinue && !check->m_Children.empty()) {
                CKvrNode* first = check->m_Children.front();
                if (first && first->m_nKind == CKvrNode::kPage &&
                    !PageSettingsResetOne(static_cast<CDocPageSettings*>(first), disable, visited))
                    return false;
                break;
            }
            if ((headType == kKvrHeadNewSubHead || headType == kKvrHeadInsertInHead) && check->m_bChecked) {
                platform::IAppServices* services = platform::AppServices();
                if (!services)
                    return false; // nobody to ask: keep the supplement pages
                platform::TaskDialogParams params;
                params.title = services->DisplayName();
                params.mainInstruction = QStringLiteral("Az oldal törlésekor törlődnek a kapcsolódó pótlapok is!");
                params.content = QStringLiteral("Folytatja a törlést?");
                params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
                params.icon = platform::TD_WARNING_ICON;
                if (services->TaskDialog(params).button == platform::IDNO)
                    return false;
                break;
            }
        }
    }
    // A copy, so that the loop does not depend on the page's list while the children are being
    // reset.
    const std::vector<CKvrNode*> children = page->m_Children;
    for (CKvrNode* child : children) {
        if (!child)
            continue;
        child->ResetToDefaultRecursive();
        if (disable)
            child->SetEnEditRecursive(true);
    }
    // Only m_bModified is cleared; m_bChanged keeps its value.
    page->m_bModified = false;
    return true;
}

} // namespace

bool ResetPageControls(CDocPageSettings* page, bool disable)
{
    // Continue boxes lead from page to page; a ring of pages is reset once.
    std::unordered_set<const CDocPageSettings*> visited;
    return PageSettingsResetOne(page, disable, visited);
}

void CDocPageSettings::ClearPage()
{
    // A copy again, because the document is called from inside the loop and the page's list may
    // change meanwhile.
    const std::vector<CVyxCtrlCheck*> checks = m_HeadChecks;
    for (CVyxCtrlCheck* check : checks) {
        const int headType = check->m_eHeadType;
        // Only boxes that have both next page ids and control references are reset here, and the
        // document is told of each one before the reset of the whole page starts.
        if ((headType == kKvrHeadNewSubHead || headType == kKvrHeadInsertInHead) &&
            !check->m_strNextPageIds.isEmpty() && !check->m_ControlRefs.empty()) {
            check->ResetToDefault();
            if (m_pDocument)
                m_pDocument->OnHeadCheckChanged(check);
        }
    }
    ResetPageControls(this, false);
}

// ---------------------------------------------------------------------------------------------
// chains

void CDocPageSettings::LinkContinuations()
{
    // Only the forward links are kept as the source; back links are all dropped first and then
    // derived again. One pass would not do: with A leading to B, clearing B after A was handled
    // would wipe the link back to A just set.
    for (CVyxCtrl* control : m_Controls) {
        if (control->m_nType == kKvrTypeEdit || control->m_nType == kKvrTypeDate)
            KvrSetChainPrev(control, CKvrNode::ControlId());
        else if (control->m_nType == kKvrTypeRadio)
            KvrClearRadioBackLinks(control);
    }
    for (size_t index = 0; index < m_Controls.size(); ++index) {
        CVyxCtrl* control = m_Controls[index];
        const CKvrNode::ControlId self = control->m_ControlId;
        if (control->m_nType == kKvrTypeEdit) {
            CKvrNode::ControlId next, prev;
            KvrChainLinks(control, next, prev);
            if (!next.Value)
                continue;
            // The next link is accepted only if it leads to an edit on this page, which then gets
            // its back link.
            CVyxCtrl* target = FindControlByID(next.ID());
            if (target && target->m_nType == kKvrTypeEdit) {
                KvrSetChainPrev(target, self);
            } else if (KvrEditSubType(control) == 5) {
                CVyxCtrl* name = nullptr;
                // An edit of sub type 5 whose link leads nowhere is joined to the first edit of
                // sub type 8 that follows it in the list. The result depends on the order of
                // m_Controls, so sorting beforehand can change which one is found.
                for (size_t later = index + 1; later < m_Controls.size() && !name; ++later)
                    if (m_Controls[later]->m_nType == kKvrTypeEdit && KvrEditSubType(m_Controls[later]) == 8)
                        name = m_Controls[later];
                if (name) {
                    KvrSetChainNext(control, name->m_ControlId);
                    KvrSetChainPrev(name, self);
                } else {
                    // A link without a usable target is cut, so that the chain ends here; other
                    // edits and dates are treated alike below.
                    KvrSetChainNext(control, CKvrNode::ControlId());
                }
            } else {
                KvrSetChainNext(control, CKvrNode::ControlId());
            }
        } else if (control->m_nType == kKvrTypeDate) {
            CKvrNode::ControlId next, prev;
            KvrChainLinks(control, next, prev);
            if (!next.Value)
                continue;
            // A date may lead only to another date, and there is no search for a substitute.
            CVyxCtrl* target = FindControlByID(next.ID());
            if (target && target->m_nType == kKvrTypeDate)
                KvrSetChainPrev(target, self);
            else
                KvrSetChainNext(control, CKvrNode::ControlId());
        } else if (control->m_nType == kKvrTypeRadio) {
            KvrLinkRadio(this, control);
        }
    }
}

// A page without a document works on the shared tree. The destructor deletes the structure through
// this same call, so m_pDocument should not change while the page holds a structure.
XMLTree& CDocPageSettings::Xml() const { return m_pDocument ? m_pDocument->Xml() : XMLTree::Shared(); }

void CDocPageSettings::PaperSizeOf(double width, double height, double& outWidth, double& outHeight)
{
    // Positions are measured from the paper's bottom edge: a page without a height would put
    // every control outside it. No size (or an unusable one) is A4; a side given alone keeps its
    // value and the missing one is A4's.
    const bool unusable = !std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0;
    // Width 0 with height 14800 gives 21000 by 14800, but width -1 with height 14800 gives full
    // A4, 21000 by 29700, because one unusable side discards both.
    outWidth = unusable || width == 0 ? 21000.0 : width;
    outHeight = unusable || height == 0 ? 29700.0 : height;
}

float CDocPageSettings::GetPageHeight() const
{
    double width = 0;
    double height = 0;
    // Both sides are passed although one is wanted, since a bad width also decides about the
    // height; GetPageWidth does the same.
    PaperSizeOf(m_fPaperWidth, m_fPaperHeight, width, height);
    return float(height);
}

float CDocPageSettings::GetPageWidth() const
{
    double width = 0;
    double height = 0;
    PaperSizeOf(m_fPaperWidth, m_fPaperHeight, width, height);
    return float(width);
}
