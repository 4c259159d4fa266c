/*
 * Gives the control types the behaviour they share by kind: a text value, a checked state, no
 * value, or a text value with an editor opened over the field. Reading a definition runs the
 * common reader of CVyxCtrl and then registers the control with its page, in that order, so the
 * page receives a control whose common fields are already read. For the kinds with a value, being
 * changed means differing from the default. The editor-owning kind passes its callbacks on to the
 * page window and skips them when there is none.
 */
#include "controls/VyxCtrlTypes.h"

#include "controls/EnumNameTable.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlFactory.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <algorithm>
#include <cmath>

// Returns -1 when the control has no page, otherwise what AddControl returns; the ReadDefinition
// methods here ignore the result.
int CVyxCtrl::RegisterWithPage()
{
    return m_pPage ? m_pPage->AddControl(this) : -1;
}

// ---- text-valued types

CVyxCtrlTextValue::CVyxCtrlTextValue(const CVyxCtrlTextValue& s, CDocPageSettings* page)
    : CVyxCtrl(s, page)
    , m_strDefault(s.m_strDefault)
    , m_strValue(s.m_strValue)
{
}

void CVyxCtrlTextValue::ResetToDefault()
{
    m_strValue = m_strDefault;
    CKvrVyxCtrlNode::ResetToDefault();
}

void CVyxCtrlTextValue::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    // The common blocks until the type's own properties come.
    FillCommonPropertyGrid(grid);
}

bool CVyxCtrlTextValue::OnClicked()
{
    return false;
}

// Clearing empties the text and does not restore the default, so a field with a non-empty default
// counts as changed afterwards.
void CVyxCtrlTextValue::ClearValue()
{
    if (IsEditable())
        m_strValue.clear();
}

bool CVyxCtrlTextValue::IsChanged() const
{
    return m_strValue != m_strDefault;
}

bool CVyxCtrlTextValue::IsDefault() const
{
    return m_strValue == m_strDefault;
}

// Read-only wins: DisableEdit(false) on a read-only control still leaves m_bEnEdit false.
void CVyxCtrlTextValue::DisableEdit(bool disable)
{
    m_bEnEdit = !disable && !m_bReadOnly;
}

void CVyxCtrlTextValue::ReadDefinition(const XMLNode* element)
{
    CVyxCtrl::ReadDefinition(element);
    RegisterWithPage();
}

// ---- checked-state types

CVyxCtrlCheckValue::CVyxCtrlCheckValue(const CVyxCtrlCheckValue& s, CDocPageSettings* page)
    : CVyxCtrl(s, page)
    , m_bDefault(s.m_bDefault)
{
}

void CVyxCtrlCheckValue::ResetToDefault()
{
    // A read-only control keeps its state, but the base reset below runs for it too.
    if (!m_bReadOnly)
        m_bChecked = m_bDefault;
    CKvrVyxCtrlNode::ResetToDefault();
}

void CVyxCtrlCheckValue::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    // The common blocks until the type's own properties come.
    FillCommonPropertyGrid(grid);
}

// True tells the caller that the state was flipped. Only this control's own state changes here; no
// other option is touched.
bool CVyxCtrlCheckValue::OnClicked()
{
    if (g_bDesignerMode || !IsEditable())
        return false;
    m_bChecked = !m_bChecked;
    return true;
}

void CVyxCtrlCheckValue::ClearValue()
{
    if (IsEditable())
        m_bChecked = false;
}

bool CVyxCtrlCheckValue::SetActive(bool active)
{
    if (m_bReadOnly || !m_bEnEdit)
        return false;
    return CVyxCtrl::SetActive(active);
}

QString CVyxCtrlCheckValue::GetDefault() const
{
    return m_bDefault ? QStringLiteral("1") : QStringLiteral("0");
}

// Only the exact text "1" ticks; "0", "true" and an empty text all give unticked.
void CVyxCtrlCheckValue::SetDefault(const QString& text)
{
    m_bDefault = text == u"1";
}

QString CVyxCtrlCheckValue::GetValue() const
{
    return m_bChecked ? QStringLiteral("1") : QStringLiteral("0");
}

// Editability is not tested here, so a read-only control takes the value as well.
void CVyxCtrlCheckValue::SetValue(const QString& text)
{
    m_bChecked = text == u"1";
}

void CVyxCtrlCheckValue::DisableEdit(bool disable)
{
    m_bEnEdit = !disable && !m_bReadOnly;
}

void CVyxCtrlCheckValue::ReadDefinition(const XMLNode* element)
{
    CVyxCtrl::ReadDefinition(element);
    RegisterWithPage();
}

// ---- types without a value

CVyxCtrlNoValue::CVyxCtrlNoValue(const CVyxCtrlNoValue& s, CDocPageSettings* page)
    : CVyxCtrl(s, page)
{
}

void CVyxCtrlNoValue::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    // The common blocks until the type's own properties come.
    FillCommonPropertyGrid(grid);
}

void CVyxCtrlNoValue::DisableEdit(bool disable)
{
    m_bEnEdit = !disable && !m_bReadOnly;
}

void CVyxCtrlNoValue::ReadDefinition(const XMLNode* element)
{
    CVyxCtrl::ReadDefinition(element);
    RegisterWithPage();
}

// ---- CVyxCtrlEditorOwner

QFont CVyxCtrlEditorOwner::OwnerFont() const
{
    return MakeFont(m_lf.lfHeight);
}

void CVyxCtrlEditorOwner::PageEndEdit()
{
    if (m_pParentWnd)
        m_pParentWnd->EndEdit(false);
}

void CVyxCtrlEditorOwner::PageModified()
{
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
}

void CVyxCtrlEditorOwner::PageTab(Qt::KeyboardModifiers modifiers)
{
    if (m_pParentWnd)
        m_pParentWnd->OnKeyDown(Qt::Key_Tab, 1, int(modifiers));
}

void CVyxCtrlEditorOwner::PagePostCommand(int commandId)
{
    if (m_pParentWnd)
        m_pParentWnd->SendCommand(commandId);
}

void CVyxCtrlEditorOwner::MakeOwnerCurrent()
{
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentControl(this);
}

bool CVyxCtrlEditorOwner::OwnerIsCompanyRequestForm() const
{
    const CKvrEditorDoc* doc = GetDocument();
    return doc && IsCompanyRequestForm(doc->m_eFormDocType);
}

// Works on a copy, so the field keeps its place: 10, 20, 110, 40 becomes 9, 19, 111, 41.
CVyxRect CVyxCtrlEditorOwner::EditorRect() const
{
    CVyxRect r = GetRect();
    r.left -= 1; // the border sizes
    r.top -= 1;
    r.right += 1;
    r.bottom += 1;
    return r;
}

int CVyxCtrlEditorOwner::EditorFontHeight() const
{
    const int scaled = m_pParentWnd ? m_pParentWnd->ScaleFontHeight(m_lf.lfHeight, true) : m_lf.lfHeight;
    // Rounds towards zero for negative heights too: -13 at zoom 1.5 is -19.5 and gives -19.
    return int(std::trunc(scaled * m_dZoom));
}
