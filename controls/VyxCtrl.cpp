/*
 * Holds the state and default behaviour that form controls share: position, names, XML properties,
 * required state and links to page and document. The position is kept in logical page units in
 * m_rcPos; GetRect turns it into window pixels with the page height, the zoom and the window's
 * resolution, and SetRect and SetWindowRect go the other way. The page pointer is the route to the
 * document, the XML tree and the page height, and each of these has a fallback without a page.
 * Several methods are neutral defaults that do nothing or report no value.
 */
#include "controls/VyxCtrl.h"

#include "controls/EnumNameTable.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"

#include <algorithm>

namespace {

// The dots per inch of the page window, or the screen's without one.
void VyxCtrlWindowDpi(const IPageWindow* wnd, int& dpiX, int& dpiY)
{
    // SetWindowRect relies on this to convert even without a window; both axes then get the same
    // screen value.
    if (wnd) {
        dpiX = wnd->LogicalDpiX();
        dpiY = wnd->LogicalDpiY();
    } else {
        dpiX = dpiY = CVyxCtrl::ScreenDpiY();
    }
}

} // namespace

CLogFont CVyxCtrl::DefaultFont()
{
    // A 9-point font made for a 96-dpi screen, made bold; never taken from the real screen, so
    // that definitions written on any machine carry the same numbers.
    CLogFont lf = CLogFont::PointFont(90, QStringLiteral("Times New Roman"), 96);
    // The size is given in tenths of a point: 90 is 9 points, which at 96 dpi is 9 × 96 / 72 = 12
    // pixels.
    lf.lfWeight = 700;
    return lf;
}

std::weak_ptr<const void> CVyxCtrl::LifeToken() const
{
    // Created on first request and then shared. Holders get only a weak reference, so the token
    // expires when this control's members are destroyed; while the destructor body runs,
    // CTrackedControl::get still returns the pointer.
    if (!m_pLifeToken)
        m_pLifeToken = std::make_shared<char>(0);
    return m_pLifeToken;
}

CVyxCtrl::CVyxCtrl(IPageWindow* pageWnd, CDocPageSettings* page, int type, std::uint16_t id, int tabIndex)
    : m_pParentWnd(pageWnd)
    , m_pPage(page)
    , m_nType(type)
    , m_nTabIndex(tabIndex)
    , m_dZoom(g_dZoom)
    , m_lf(DefaultFont())
{
    // The full id joins the control's own id with the page's, or with 0 when there is no page. The
    // constructor does not enter the control in the document's map.
    m_ControlId = CKvrNode::ControlId(id, page ? page->m_nPageId : std::uint16_t(0));
}

// The page comes from the caller, while the window pointer stays the source's. The life token is
// not taken over, so whoever tracks the source does not follow the copy.
CVyxCtrl::CVyxCtrl(const CVyxCtrl& s, CDocPageSettings* page)
    : m_rcPos(s.m_rcPos)
    , m_pParentWnd(s.m_pParentWnd)
    , m_pPage(page)
    , m_nType(s.m_nType)
    , m_dwStyle(s.m_dwStyle)
    , m_bVisible(s.m_bVisible)
    , m_bReadOnly(s.m_bReadOnly)
    , m_bEnEdit(s.m_bEnEdit)
    , m_eTabnumPos(s.m_eTabnumPos)
    , m_bChecked(s.m_bChecked)
    , m_nTabIndex(s.m_nTabIndex)
    , m_dZoom(s.m_dZoom)
    , m_bSelected(s.m_bSelected)
    , m_lf(s.m_lf)
    , m_crText(s.m_crText)
    , m_nHAlign(s.m_nHAlign)
    , m_nVAlign(s.m_nVAlign)
    , m_strName(s.m_strName)
    , m_strToolTip(s.m_strToolTip)
    , m_bActive(s.m_bActive)
    , m_strXmlTagValue(s.m_strXmlTagValue)
    , m_eXmlTagType(s.m_eXmlTagType)
    , m_strXmlAttrName(s.m_strXmlAttrName)
    , m_strXmlAttrValue(s.m_strXmlAttrValue)
    , m_eXmlTagBreak(s.m_eXmlTagBreak)
    , m_nXmlTagTabOrder(s.m_nXmlTagTabOrder)
    , m_eXmlTagRequired(s.m_eXmlTagRequired)
    , m_eRequiredInCheck(s.m_eRequiredInCheck)
    , m_nRequiredState(s.m_nRequiredState)
    , m_ePicturePos(s.m_ePicturePos)
    , m_strOmbrelName(s.m_strOmbrelName)
    , m_bCopyHeader(s.m_bCopyHeader)
    , m_strCopyControl(s.m_strCopyControl)
    , m_strNameOnTree(s.m_strNameOnTree)
{
    // The base class is not named in the initialiser list and starts default-constructed, so these
    // values are assigned by hand. The copy has the source's full id, even on another page; the
    // owner check in the destructor keeps the source's map entry when such a copy is deleted.
    m_strXmlName = s.m_strXmlName;
    m_ControlId = s.m_ControlId;
    m_nStateImage = s.m_nStateImage;
    m_ControlRefs = s.m_ControlRefs;
}

// The page, if set, must still be alive here, because the document is reached through it. Without
// a page or document the map step is skipped.
CVyxCtrl::~CVyxCtrl()
{
    // Only our own entry leaves the document's map: a control refused by its page must not take
    // the registered control's entry with it.
    if (CKvrEditorDoc* doc = GetDocument()) {
        const auto it = doc->m_ControlById.find(m_ControlId.Value);
        if (it != doc->m_ControlById.end() && it.value() == this)
            doc->m_ControlById.erase(it);
    }
    // The properties pane must not keep showing a deleted control.
    if (IDesignerServices* services = DesignerServices(); services && services->ShownControl() == this)
        services->SetShownControl(nullptr);
    CKvrVyxCtrlNode::Clear(true);
}

// ---- geometry

double CVyxCtrl::PageHeight() const
{
    return m_pPage ? double(m_pPage->GetPageHeight()) : 0.0;
}

CVyxRect CVyxCtrl::LogicalToWindow(const CVyxRect& logical) const
{
    // Without a window or a page there is nothing to scale by, so the logical rectangle comes back
    // unchanged and GetRect then answers in logical units.
    if (!m_pParentWnd || !m_pPage)
        return logical;
    return vyxgeom::WindowRect(logical, PageHeight(), m_dZoom, m_pParentWnd->LogicalDpiX(),
                               m_pParentWnd->LogicalDpiY());
}

CVyxRect CVyxCtrl::GetRect() const
{
    return LogicalToWindow(m_rcPos);
}

CVyxRect CVyxCtrl::GetFullRect(bool withChain) const
{
    (void)withChain;
    return GetRect();
}

CVyxRect CVyxCtrl::LogicalToDevice(int dpiX, int dpiY, const CVyxRect& logical, double zoom) const
{
    // Resolution and zoom are the caller's, not those of the window or m_dZoom; only the page
    // height is taken from the control's page.
    return vyxgeom::LogicalToDevice(logical, PageHeight(), zoom, dpiX, dpiY);
}

// Converts the whole rectangle regardless of the previous position and invalidates nothing, unlike
// SetRect.
void CVyxCtrl::SetWindowRect(const CVyxRect& window)
{
    int dpiX = 0;
    int dpiY = 0;
    VyxCtrlWindowDpi(m_pParentWnd, dpiX, dpiY);
    m_rcPos = vyxgeom::WindowToLogical(window, PageHeight(), m_dZoom, dpiX, dpiY);
}

void CVyxCtrl::SetRect(const CVyxRect& window)
{
    const CVyxRect old = GetRect();
    // An unchanged rectangle leaves m_rcPos untouched, so handing back what GetRect returned
    // cannot shift the control through rounding.
    if (old == window || !m_pParentWnd || !m_pPage)
        return;
    // Only the area being left is invalidated here.
    m_pParentWnd->InvalidateRect(old, true);
    // Passes the old and new window rectangles, so the stored position is changed by their
    // difference instead of being replaced by a fresh conversion.
    m_rcPos = vyxgeom::MoveByWindowDelta(m_rcPos, old, window, m_dZoom, m_pParentWnd->LogicalDpiX(),
                                         m_pParentWnd->LogicalDpiY());
}

CVyxCtrl* CVyxCtrl::HitTest(int x, int y, bool forced)
{
    (void)forced;
    return GetRect().Contains(x, y) ? this : nullptr;
}

// ---- common properties

void CVyxCtrl::CopyValues(const CVyxCtrl& s)
{
    // Runs first, so the assignments below have the last word on any member both of them set.
    CKvrVyxCtrlNode::Assign(static_cast<const CKvrVyxCtrlNode&>(s));
    // The source's page is taken too, so page height, document and XML tree are afterwards reached
    // through that page. The window pointer is not assigned here.
    m_pPage = s.m_pPage;
    m_bVisible = s.m_bVisible;
    m_nTabIndex = s.m_nTabIndex;
    m_dZoom = s.m_dZoom;
    m_strName = s.m_strName;
    m_bSelected = s.m_bSelected;
    m_strToolTip = s.m_strToolTip;
    m_nHAlign = s.m_nHAlign;
    m_nVAlign = s.m_nVAlign;
    m_bActive = s.m_bActive;
    m_rcPos = s.m_rcPos;
    m_strXmlName = s.m_strXmlName;
    m_strXmlTagValue = s.m_strXmlTagValue;
    m_eXmlTagType = s.m_eXmlTagType;
    m_strXmlAttrName = s.m_strXmlAttrName;
    m_strXmlAttrValue = s.m_strXmlAttrValue;
    m_eXmlTagBreak = s.m_eXmlTagBreak;
    m_eXmlTagRequired = s.m_eXmlTagRequired;
    m_eRequiredInCheck = s.m_eRequiredInCheck;
    m_nXmlTagTabOrder = s.m_nXmlTagTabOrder;
    m_eTabnumPos = s.m_eTabnumPos;
    m_bChecked = s.m_bChecked;
    m_nRequiredState = s.m_nRequiredState;
    m_ePicturePos = s.m_ePicturePos;
    m_strOmbrelName = s.m_strOmbrelName;
    m_strCopyControl = s.m_strCopyControl;
    m_bCopyHeader = s.m_bCopyHeader;
    m_nStateImage = s.m_nStateImage;
    m_strNameOnTree = s.m_strNameOnTree;
    m_lf = s.m_lf;
    m_crText = s.m_crText;
    // The mark is not copied but reset, whatever the source holds.
    m_bMarked = false;
}

// Takes the tag and attribute settings but leaves the tab order, m_nXmlTagTabOrder, and the
// required check, m_eRequiredInCheck, at this control's own values.
void CVyxCtrl::CopyXmlProperties(const CVyxCtrl& s)
{
    m_strXmlName = s.m_strXmlName;
    m_strXmlTagValue = s.m_strXmlTagValue;
    m_eXmlTagType = s.m_eXmlTagType;
    m_eXmlTagRequired = s.m_eXmlTagRequired;
    m_eXmlTagBreak = s.m_eXmlTagBreak;
    m_strXmlAttrName = s.m_strXmlAttrName;
    m_strXmlAttrValue = s.m_strXmlAttrValue;
}

void CVyxCtrl::SetZoom(double zoom)
{
    // The logical position does not depend on the zoom, so m_rcPos stays; the next GetRect gives
    // the rescaled rectangle.
    m_dZoom = zoom;
}

void CVyxCtrl::SaveToArchive(CZipWriter& archive)
{
    (void)archive;
}

void CVyxCtrl::LoadFromArchive(CZipArchive& archive)
{
    (void)archive;
}

void CVyxCtrl::SetSelected(bool selected)
{
    m_bSelected = selected;
}

const QString& CVyxCtrl::GetName()
{
    // The result refers to a buffer shared with GetDefaultName, so a later call of either
    // overwrites it; copy the text to keep it.
    m_strDisplayName = m_strName;
    if (m_strDisplayName.isEmpty())
        return GetDefaultName();
    return m_strDisplayName;
}

const QString& CVyxCtrl::GetDefaultName()
{
    // The id is padded with zeros to at least four digits: id 7 gives the type name followed by
    // _0007, while 12345 is written in full.
    m_strDisplayName = QStringLiteral("%1_%2").arg(GetTypeName()).arg(int(GetId()), 4, 10, QLatin1Char('0'));
    return m_strDisplayName;
}

const QString& CVyxCtrl::GetTypeName() const
{
    return TypeIdToName(m_nType);
}

bool CVyxCtrl::SetActive(bool active)
{
    // Returns the state now held, not whether it changed.
    m_bActive = active;
    return m_bActive;
}

void CVyxCtrl::SetPageNumber(std::uint16_t page)
{
    // The references keep pointing at the same controls of this page.
    m_ControlId.SetPageId(page);
    for (CKvrNode::ControlId& ref : m_ControlRefs)
        ref.SetPageId(page);
}

QString CVyxCtrl::GetFullValue() const
{
    return {};
}

bool CVyxCtrl::SetFullValue(const QString& text)
{
    (void)text;
    return false;
}

void CVyxCtrl::ModifySummary(CVyxCtrl* contributor, double amount)
{
    (void)contributor;
    (void)amount;
}

void CVyxCtrl::ConvertOldVersion(CKvrEditorDoc* doc)
{
    (void)doc;
}

QString CVyxCtrl::GetTreeText()
{
    // Returned by value, so the text outlives later changes of the display name buffer.
    return m_strXmlName.isEmpty() ? GetName() : m_strXmlName;
}

void CVyxCtrl::ValidateReferences() {}

// ---- state

int CVyxCtrl::SetTabIndex(int index)
{
    const int old = m_nTabIndex;
    m_nTabIndex = index;
    return old;
}

CKvrEditorDoc* CVyxCtrl::GetDocument() const
{
    return m_pPage ? m_pPage->GetDocument() : nullptr;
}

XMLTree& CVyxCtrl::Xml() const
{
    // The shared tree stands in when there is no page, so callers get a usable reference either
    // way.
    return m_pPage ? m_pPage->Xml() : XMLTree::Shared();
}

std::uint16_t CVyxCtrl::GetId() const
{
    return m_ControlId.ID();
}

CKvrNode::ControlId CVyxCtrl::GetControlId() const
{
    return m_ControlId;
}

void CVyxCtrl::AddControlledBy(CKvrNode::ControlId id)
{
    // A repeated id is ignored, and the references keep the order in which they were first added.
    if (std::find(m_ControlRefs.begin(), m_ControlRefs.end(), id) == m_ControlRefs.end())
        m_ControlRefs.push_back(id);
}

bool CVyxCtrl::SetRequiredState(int state)
{
    // A control that is not required in the check keeps its state and reports no change. Otherwise
    // the state is stored without looking at the content, which ControlRequired does.
    if (m_eRequiredInCheck == kNonRequired)
        return false;
    const bool changed = m_nRequiredState != state;
    m_nRequiredState = state;
    return changed;
}

bool CVyxCtrl::ControlRequired(int state, bool force)
{
    if (m_eRequiredInCheck == kNonRequired)
        return false;
    const int previous = m_nRequiredState;
    // The state applies while the control is still at its default, or always when forced;
    // otherwise it is cleared to 0. With previous state 0 and state 2, a default control becomes 2
    // and answers true; once it is no longer default, the next unforced call sets 0 and again
    // answers true.
    if (force || IsDefault()) {
        m_nRequiredState = state;
        return previous != state;
    }
    m_nRequiredState = 0;
    return previous != 0;
}

void CVyxCtrl::CopyData(const CVyxCtrl& source)
{
    m_strName = source.m_strName;
    m_bEnEdit = source.m_bEnEdit;
    // Replaces the list of references; it does not merge the two.
    m_ControlRefs = source.m_ControlRefs;
}

QString CVyxCtrl::GetXmlAttrValue() const
{
    return m_strXmlAttrValue;
}

bool CVyxCtrl::GetXmlText(QString& text) const
{
    // The output is emptied even though the answer is false, so no text from an earlier call
    // remains in it.
    text.clear();
    return false;
}

void CVyxCtrl::AddXmlPrefix(const QString& prefix)
{
    // The prefix is inserted as given, so it must bring its own colon: "a:" turns "Name" into
    // "a:Name". The colon then stops a second call from adding another prefix, and an empty name
    // stays empty.
    if (m_strXmlName.isEmpty() || prefix.isEmpty() || m_strXmlName.contains(u':'))
        return;
    m_strXmlName.prepend(prefix);
}
