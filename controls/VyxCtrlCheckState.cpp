// The check box's state: the setter with its mirror chain, the summary mechanism in both
// directions (a box reporting to its summary, a box that is the summary of other fields),
// setting the state from a text, the reset per HeadType and the small state questions.

#include "controls/VyxCtrlCheck.h"

#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <unordered_set>

namespace {

// The boxes whose SetSummary is running: a report that comes back to one of them (two summary
// boxes naming each other, a box and a text field summing into each other) stops there.
std::unordered_set<const CVyxCtrlCheck*>& CheckStateReporting()
{
    static std::unordered_set<const CVyxCtrlCheck*> active;
    return active;
}

class CheckStateReportingScope
{
public:
    explicit CheckStateReportingScope(const CVyxCtrlCheck* box) : m_box(box) { CheckStateReporting().insert(box); }
    ~CheckStateReportingScope() { CheckStateReporting().erase(m_box); }
    CheckStateReportingScope(const CheckStateReportingScope&) = delete;
    CheckStateReportingScope& operator=(const CheckStateReportingScope&) = delete;

private:
    const CVyxCtrlCheck* m_box;
};

bool CheckStateAnyContribution(const std::map<std::uint32_t, double>& contributions)
{
    for (const auto& [key, value] : contributions)
        if (value != 0)
            return true;
    return false;
}

// The reset of one box by its HeadType, without following the chain.
void CheckStateResetOne(CVyxCtrlCheck* box)
{
    switch (box->m_eHeadType) {
    case CVyxCtrlCheck::kHeadNormal:
        box->m_bChecked = box->m_bDefault;
        box->SetSummary();
        break;
    case CVyxCtrlCheck::kHeadContinue:
        for (CKvrNode* child : std::vector<CKvrNode*>(box->m_Children))
            if (child && child != box)
                child->ResetToDefaultRecursive();
        break;
    default: // NewSubHead, InsertInHead
        if (box->m_bChecked && !box->m_strNextPageIds.isEmpty()) {
            box->SetCheckState(false, false);
            if (CKvrEditorDoc* doc = box->GetDocument())
                doc->OnHeadCheckChanged(box);
        }
        break;
    }
}

} // namespace

bool CVyxCtrlCheck::SetCheckState(bool checked, bool redraw)
{
    CTraceScope scope(u"CVyxCtrlCheck::SetState");
    const bool old = m_bChecked;
    m_bChecked = checked;
    if (m_eSubType == kCheckBailiffDelivery) {
        SetSummary();
        return old;
    }
    if (!m_pPage)
        return old;
    std::vector<CVyxCtrlCheck*> changed;
    for (CVyxCtrlCheck* box : ChainBoxes()) {
        if (box == this || box->m_bChecked == checked)
            continue;
        box->m_bChecked = checked;
        changed.push_back(box);
    }
    if (redraw && m_pParentWnd) {
        if (m_eHeadType == kHeadNormal)
            m_pParentWnd->InvalidateRect(GetRect(), true);
        // The mirrored boxes show their new state too.
        for (CVyxCtrlCheck* box : changed)
            if (box->m_pParentWnd)
                box->m_pParentWnd->InvalidateRect(box->GetRect(), true);
    }
    return old;
}

CVyxCtrl* CVyxCtrlCheck::FindSummaryControl() const
{
    if (m_strSummary.isEmpty())
        return nullptr;
    const CKvrEditorDoc* doc = GetDocument();
    CDocPageSettings* page = m_pPage;
    if (!m_strSummaryPage.isEmpty()) {
        QString name = m_strSummaryPage;
        if (doc && doc->m_eFormDocType == kFormCompanyRegistration)
            while (name.startsWith(u'$'))
                name.remove(0, 1);
        page = doc ? doc->FindPage(name) : nullptr;
    }
    return page ? page->FindControlByName(m_strSummary) : nullptr;
}

bool CVyxCtrlCheck::SetSummary()
{
    CTraceScope scope(u"CVyxCtrlCheck::SetSummary");
    if (m_strSummary.isEmpty() || CheckStateReporting().count(this))
        return true;
    const CheckStateReportingScope reporting(this);
    CKvrEditorDoc* doc = GetDocument();
    CVyxCtrl* target = FindSummaryControl();
    if (!target)
        return true;
    const std::uint32_t own = GetControlId().Value;
    if (target == this) {
        m_mapContributions[own] = m_bChecked != m_bDefault ? 1.0 : 0.0;
        m_bChecked = CheckStateAnyContribution(m_mapContributions);
        m_mapContributions[own] = m_bChecked != m_bDefault ? 1.0 : 0.0;
    } else if (target->m_nType == kVyxEdit || target->m_nType == kVyxCheck) {
        target->ModifySummary(this, m_bChecked != m_bDefault ? 1.0 : 0.0);
    } else {
        return true;
    }
    if (!doc || !IsPaymentOrderForm(doc->m_eFormDocType))
        target->SetEnEditRecursive(true);
    return true;
}

void CVyxCtrlCheck::ModifySummary(CVyxCtrl* contributor, double amount)
{
    CTraceScope scope(u"CVyxCtrlCheck::ModifySummary");
    MarkCurrentPageModified();
    m_mapContributions[contributor ? contributor->GetControlId().Value : 0u] = amount != 0 ? 1.0 : 0.0;
    SetCheckState(CheckStateAnyContribution(m_mapContributions), true);
}

void CVyxCtrlCheck::SetStateFromText(const QString& text, bool alongChain)
{
    // The chain is taken first (each box once, so a ring ends); the later boxes are set after
    // the earlier ones have mirrored their state onto them, so each keeps its own result.
    const std::vector<CVyxCtrlCheck*> boxes = alongChain ? ChainBoxes() : std::vector<CVyxCtrlCheck*>{this};
    for (CVyxCtrlCheck* box : boxes) {
        const bool found = !box->m_strXmlTagValue.isEmpty() && text.contains(box->m_strXmlTagValue, Qt::CaseSensitive);
        box->SetCheckState(found, false);
    }
}

void CVyxCtrlCheck::ResetToDefault()
{
    CTraceScope scope(u"CVyxCtrlCheck::ResetToDefault");
    // A Normal box's reset runs down its chain, each box once; any other box ends it.
    for (CVyxCtrlCheck* box : ChainBoxes()) {
        CheckStateResetOne(box);
        if (box->m_eHeadType != kHeadNormal)
            break;
    }
}

void CVyxCtrlCheck::ClearValue()
{
    if (IsEditable())
        ResetToDefault();
}

bool CVyxCtrlCheck::IsDefault() const
{
    switch (m_eHeadType) {
    case kHeadNewSubHead:
        return true;
    case kHeadContinue: {
        if (m_strXmlHeadName.isEmpty() || !GetHead(true))
            return true;
        const CDocPageSettings* page = InsertedPage();
        const CVyxCtrl* head = page ? page->FindControlByXmlName(m_strXmlHeadName) : nullptr;
        return !head || head == this || head->IsEmpty();
    }
    default:
        return m_bChecked == m_bDefault;
    }
}

void CVyxCtrlCheck::DisableEdit(bool disable)
{
    if (m_bChecked && (m_eHeadType == kHeadNewSubHead || m_eHeadType == kHeadInsertInHead)) {
        m_bEnEdit = true;
        return;
    }
    m_bEnEdit = !disable && !m_bReadOnly;
}

bool CVyxCtrlCheck::ControlRequired(int state, bool force)
{
    (void)force;
    const bool changed = SetRequiredState(state);
    if (m_strXmlName.isEmpty() && m_eHeadType == kHeadInsertInHead)
        return false;
    return changed;
}
