/*
 * Implements the check box of a form page: its state, the mirror chain that links boxes, the
 * reaction to a click, painting, and its part of the definition XML. A click flips the state,
 * updates the summary and, for a box that inserts a head, asks the document, whose refusal flips
 * everything back. The mirror chain follows m_idConnected from box to box, so code that copies,
 * renumbers or repages controls has to keep that link in step. Sub-type and head type are stored
 * in the XML as names, with numeric forms still accepted from older definitions. Copying a box and
 * reading its definition both end by registering it with its page.
 */
#include "controls/VyxCtrlCheck.h"

#include "controls/EnumNameTable.h"
#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <unordered_set>

namespace {

// These names are the text of the "Type" attribute in "SubType". Renaming one makes saved
// definitions miss the lookup in ReadDefinition and drop to its numeric fallback, which yields 0
// for text that is not a number.
const EnumNameTable& CheckSubTypeNameTable()
{
    static const EnumNameTable table{
        {u"Standard", 0}, {u"Underscore", 1}, {u"Text", 2}, {u"AfaCountryBailiffDelivery", 3}};
    return table;
}

const EnumNameTable& CheckHeadTypeNameTable()
{
    static const EnumNameTable table{
        {u"Normal", 0}, {u"Continue", 1}, {u"NewSubHead", 2}, {u"InsertInHead", 3}};
    return table;
}

// An empty link must stay wholly zero, because the chain walk tests the whole value. Writing page
// 3 into an empty link would give 0x00030000, which looks like a link to id 0.
void CheckRepage(CKvrNode::ControlId& link, std::uint16_t page)
{
    if (link.Value != 0)
        link.SetPageId(page);
}

QString CheckBoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The next box of the mirror chain: by whole id in the document, else by id on the own page.
CVyxCtrlCheck* CheckChainNext(const CVyxCtrlCheck* box)
{
    if (box->m_idConnected.Value == 0)
        return nullptr;
    CVyxCtrl* next = nullptr;
    if (CKvrEditorDoc* doc = box->GetDocument())
        next = doc->FindControlByKey(box->m_idConnected.Value);
    // The fallback ignores the page part of the link, so a link that holds just a 16-bit id, as
    // ReadDefinition sets it, can still be resolved among the boxes of the same page.
    if (!next && box->m_pPage)
        next = box->m_pPage->FindControlByID(box->m_idConnected.ID());
    // The type test guards the cast; a link to another kind of control ends the chain here.
    return next && next->m_nType == kVyxCheck ? static_cast<CVyxCtrlCheck*>(next) : nullptr;
}

} // namespace

const QString& CheckSubTypeToName(int value)
{
    return CheckSubTypeNameTable().ValueToName(value);
}

bool NameToCheckSubType(const QString& name, int& value)
{
    return CheckSubTypeNameTable().NameToValue(name, value);
}

const QString& CheckHeadTypeToName(int value)
{
    return CheckHeadTypeNameTable().ValueToName(value);
}

bool NameToCheckHeadType(const QString& name, int& value)
{
    return CheckHeadTypeNameTable().NameToValue(name, value);
}

// Does not register the box: that is left to ReadDefinition or to the caller. The base default is
// read-only, so the flag is cleared here to make a new box clickable.
CVyxCtrlCheck::CVyxCtrlCheck(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrlCheckValue(wnd, page, kVyxCheck, id, tab)
{
    m_dwStyle = 0x50030003;
    m_bReadOnly = false;
}

CVyxCtrlCheck::CVyxCtrlCheck(const CVyxCtrlCheck& s, CDocPageSettings* page)
    : CVyxCtrlCheckValue(s, page)
    , m_eSubType(s.m_eSubType)
    , m_eHeadType(s.m_eHeadType)
    , m_nLineWidth(s.m_nLineWidth)
    , m_bVirtual(s.m_bVirtual)
    , m_strCaption(s.m_strCaption)
    , m_strNextPageIds(s.m_strNextPageIds)
    , m_strXmlHeadName(s.m_strXmlHeadName)
    , m_strSummaryPage(s.m_strSummaryPage)
    , m_strSummary(s.m_strSummary)
    , m_nHeadNum(s.m_nHeadNum)
    , m_nSubheadNum(s.m_nSubheadNum)
    , m_idConnected(s.m_idConnected)
{
    // Renumbering comes before registration so that the page receives a box that already carries
    // its new page number. Inside this constructor the call reaches this class's own
    // SetPageNumber, so the copied mirror link moves to the new page too.
    if (page)
        SetPageNumber(page->m_nPageId);
    RegisterWithPage();
}

// The mirror link follows the box: on a move from page 1 to page 2 a link 0x0001000A becomes
// 0x0002000A, so it points to the box with id 10 on the new page.
void CVyxCtrlCheck::SetPageNumber(std::uint16_t page)
{
    CVyxCtrl::SetPageNumber(page);
    CheckRepage(m_idConnected, page);
}

// Changes this box alone, without walking the chain or asking for a repaint. With notify the
// document is told even when the state stays the same, and its answer is not used; the return
// value is the state before the call.
bool CVyxCtrlCheck::SetState(bool checked, bool notify)
{
    const bool previous = m_bChecked;
    m_bChecked = checked;
    if (notify)
        if (CKvrEditorDoc* document = GetDocument())
            document->OnHeadCheckChanged(this);
    return previous;
}

std::vector<CVyxCtrlCheck*> CVyxCtrlCheck::ChainBoxes() const
{
    // A visited set ends rings (K → L → M → K) and lassos (K → L → M → L): each box once.
    std::vector<CVyxCtrlCheck*> boxes;
    std::unordered_set<const CVyxCtrl*> seen;
    CVyxCtrlCheck* box = const_cast<CVyxCtrlCheck*>(this);
    // The insert fails for a box met before, which ends the walk. This box comes first, so the
    // list has at least one entry. Links are followed one way: with K → L and no link back, K
    // yields K and L, while L yields just L.
    while (box && seen.insert(box).second) {
        boxes.push_back(box);
        box = CheckChainNext(box);
    }
    return boxes;
}

// Repaints just the boxes whose state changes, but returns the length of the whole chain: with
// three boxes of which one is already checked, two are invalidated and the result is 3.
int CVyxCtrlCheck::SetChainState(bool checked)
{
    const std::vector<CVyxCtrlCheck*> boxes = ChainBoxes();
    for (CVyxCtrlCheck* box : boxes) {
        if (box->m_bChecked == checked)
            continue;
        box->m_bChecked = checked;
        if (box->m_pParentWnd)
            box->m_pParentWnd->InvalidateRect(box->GetRect(), true);
    }
    return int(boxes.size());
}

bool CVyxCtrlCheck::InsertsHead() const
{
    return m_eSubType == kCheckStandard &&
           (m_eHeadType == kHeadNewSubHead || m_eHeadType == kHeadInsertInHead);
}

bool CVyxCtrlCheck::OnClicked()
{
    CTraceScope scope(u"CVyxCtrlCheck::OnClicked");
    // A click has no effect in the designer or on a box that is read-only or disabled.
    if (g_bDesignerMode || !IsEditable())
        return false;
    SetCheckState(!m_bChecked, true);
    const bool result = SetSummary();
    // Reset on each accepted click, so that the page window does not take the index of an earlier
    // click for this one.
    m_nLastHeadIndex = -1;
    if (InsertsHead())
        if (CKvrEditorDoc* document = GetDocument()) {
            // The page concerned goes on to the page window, which shows it.
            m_nLastHeadIndex = document->OnHeadCheckChanged(this);
            // The document is asked after the flip, so a refusal needs a second flip. The summary
            // is then run again, because the first SetSummary worked with the state now withdrawn.
            if (m_nLastHeadIndex < 0) {
                // The document refused: the box (and its chain) goes back.
                SetCheckState(!m_bChecked, true);
                SetSummary();
            }
        }
    // This is the answer of the first SetSummary, also after a refusal. A negative
    // m_nLastHeadIndex can mean a refusal or a box that inserts no head.
    return result;
}


void CVyxCtrlCheck::UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                                   const std::map<QString, QString>& names)
{
    CVyxCtrl::UpdateTreeText(ids, names);
    // Only the 16-bit id part is compared and replaced.
    const auto newId = [&ids](std::uint16_t id, std::uint16_t& out) {
        if (id == 0)
            return false;
        // Two old keys may share an id part, such as 0x0001000A and 0x0002000A for id 10; the
        // first in key order then decides.
        for (const auto& [from, to] : ids)
            if (CKvrNode::ControlId(from).ID() == id) {
                out = CKvrNode::ControlId(to).ID();
                return true;
            }
        return false;
    };
    std::uint16_t id = 0;
    if (newId(m_idConnected.ID(), id))
        m_idConnected.SetID(id);
    if (newId(m_nHeadNum, id))
        m_nHeadNum = id;
    if (newId(m_nSubheadNum, id))
        m_nSubheadNum = id;
    if (const auto it = names.find(m_strSummary); it != names.end())
        m_strSummary = it->second;
}

void CVyxCtrlCheck::ValidateReferences()
{
    if (!g_bDesignerMode)
        return;
    // Without a page nothing is found, so each non-zero id checked below is cleared.
    const auto exists = [this](std::uint16_t id) { return m_pPage && m_pPage->FindControlByID(id); };
    if (m_idConnected.Value != 0 && !exists(m_idConnected.ID()))
        m_idConnected = {};
    if (m_nHeadNum != 0 && !exists(m_nHeadNum))
        m_nHeadNum = 0;
    if (m_nSubheadNum != 0 && !exists(m_nSubheadNum))
        m_nSubheadNum = 0;
    if (!m_strSummary.isEmpty() && !FindSummaryControl()) {
        m_strSummary.clear();
        m_strSummaryPage.clear();
    }
    // The page text has no meaning without a summary name, so it also goes when the name was empty
    // from the start.
    if (m_strSummary.isEmpty())
        m_strSummaryPage.clear();
}

void CVyxCtrlCheck::ConvertOldVersion(CKvrEditorDoc* doc)
{
    CVyxCtrl::ConvertOldVersion(doc);
    if (!doc || CompareVersions(doc->m_strVersion, QStringLiteral("1.1.3")) >= 0)
        return;
    if ((m_eHeadType != kHeadNewSubHead && m_eHeadType != kHeadInsertInHead) || m_strNextPageIds.isEmpty())
        return;
    // Turns the comma list of documents before 1.1.3 into the bar-separated form: " 3, 5 ,7"
    // becomes "3|5|7".
    m_strNextPageIds = m_strNextPageIds.trimmed().remove(u' ').replace(u',', u'|');
}

// ---- drawing

int CVyxCtrlCheck::PenWidth(int lineWidth, double zoom, int dpi)
{
    // Hundredths of a millimetre × zoom, rounded, then to device pixels (half away from zero).
    const long long himetric = std::llround(double(lineWidth) * zoom);
    // With 2540 units to the inch, a width of 50 at zoom 1.0 and 96 dpi gives 1.89, so 2 pixels. A
    // thin line can round to 0: 10 units give 0.38.
    return int(std::llround(double(himetric) * dpi / 2540.0));
}

CVyxCtrlCheck::CrossGeometry CVyxCtrlCheck::ComputeCross(const QRect& box, int w)
{
    const int left = box.left();
    const int top = box.top();
    // QRect::right() is one pixel less than left plus width, so the edges are computed from the
    // size.
    const int right = box.left() + box.width();
    const int bottom = box.top() + box.height();
    const int h = w / 2;
    CrossGeometry g;
    // Half the pen width moves the ends inward sideways and outward vertically. For a 20 × 20 box
    // at (10, 20) and w = 4, h is 2 and the strokes run (12, 18)–(28, 42) and (28, 18)–(12, 42).
    g.first = QLine(left + h, top - h, right - h, bottom + h);
    g.second = QLine(right - h, top - h, left + h, bottom + h);
    // A quarter of the height above the bottom edge: 35 for a box from 20 to 40.
    const int y = int(bottom - 0.25 * (bottom - top));
    g.underline = QLine(right - h, y, left + h, y);
    return g;
}

void CVyxCtrlCheck::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    // Comes before the visibility test, so the base part is painted for a hidden box as well. The
    // designer shows hidden boxes in full.
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    if (!g_bDesignerMode && !m_bVisible)
        return;
    const bool printing = outputKind != kOutScreen;
    // Sub-types other than underscore and text, the bailiff one included, share the standard face
    // 0.
    const int face = m_eSubType == kCheckUnderscore ? 1 : m_eSubType == kCheckText ? 2 : 0;
    DrawCheckFace(painter, face, m_strCaption, m_nLineWidth, outputKind, CheckSubTypeToName(m_eSubType),
                  m_bVirtual);
    if (!g_bDesignerMode && face == 0) {
        painter.save();
        // A checked box passes state 0, since ticking it meets the requirement. The save and
        // restore keep the painter settings of the mark away from the tab number drawn next.
        DrawRequiredMark(painter, m_bChecked ? 0 : m_nRequiredState, printing);
        painter.restore();
    }
    if (showTabNumbers && !printing)
        DrawTabNumber(painter, printing);
}

// ---- definition XML

XMLNode* CVyxCtrlCheck::WriteDefinition()
{
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    XMLNode* states = el->AppendChild(xml.CreateNode(QStringLiteral("States")));
    xml.SetAttribute(states, u"Default", CheckBoolText(m_bDefault));
    xml.SetAttribute(states, u"ReadOnly", CheckBoolText(m_bReadOnly));
    // Writes the id without its page part, matching ReadDefinition, which sets just the id.
    xml.SetAttributeInt(states, u"ConnectedTo", m_idConnected.ID());
    xml.SetAttribute(states, u"Summary", m_strSummary);
    xml.SetAttribute(states, u"SummaryPage", m_strSummaryPage);
    XMLNode* value = el->AppendChild(xml.CreateNode(QStringLiteral("Value")));
    xml.SetAttribute(value, u"ActualBool", CheckBoolText(m_bChecked));
    XMLNode* sub = el->AppendChild(xml.CreateNode(QStringLiteral("SubType")));
    xml.SetAttribute(sub, u"Type", CheckSubTypeToName(m_eSubType));
    // A sub-type above the known range gets no attributes beyond its type. The last branch below
    // serves both the standard and the bailiff sub-type.
    if (m_eSubType > kCheckBailiffDelivery)
        return el;
    if (m_eSubType == kCheckText) {
        WriteCaptionParts(sub, m_strCaption);
    } else if (m_eSubType == kCheckUnderscore) {
        xml.SetAttributeInt(sub, u"LineWidth", m_nLineWidth);
    } else {
        xml.SetAttribute(sub, u"NextPageIds", m_strNextPageIds);
        xml.SetAttribute(sub, u"XmlHeadName", m_strXmlHeadName);
        xml.SetAttributeInt(sub, u"HeadNum", m_nHeadNum);
        xml.SetAttributeInt(sub, u"SubheadNum", m_nSubheadNum);
        xml.SetAttribute(sub, u"HeadType", CheckHeadTypeToName(m_eHeadType));
        xml.SetAttribute(sub, u"Virtual", CheckBoolText(m_bVirtual));
        xml.SetAttributeInt(sub, u"LineWidth", m_nLineWidth);
    }
    return el;
}

void CVyxCtrlCheck::ReadDefinition(const XMLNode* el)
{
    // Has to run first: the head type chosen below for older documents depends on m_eXmlTagType,
    // which this method does not read itself.
    CVyxCtrl::ReadDefinition(el);
    if (el) {
        const XMLTree& xml = Xml();
        XMLNode* node = nullptr;
        std::int32_t n = 0;
        QString text;
        if (xml.FindNode(el, node, u"States") == 0) {
            // The default also becomes the current state; "ActualBool" in "Value" is read later
            // and overrides it when present.
            if (xml.GetAttributeInt(node, u"Default", n) == 0)
                m_bDefault = m_bChecked = n == 1;
            if (xml.GetAttributeInt(node, u"ReadOnly", n) == 0)
                m_bReadOnly = n == 1;
            if (xml.GetAttributeInt(node, u"Visible", n) == 0)
                m_bVisible = n == 1;
            if (xml.GetAttributeInt(node, u"ConnectedTo", n) == 0)
                m_idConnected.SetID(std::uint16_t(n));
            m_strSummary.clear();
            xml.GetAttribute(node, u"Summary", m_strSummary);
            // A stored "0" stands for no summary.
            if (m_strSummary == u"0")
                m_strSummary.clear();
            m_strSummaryPage.clear();
            xml.GetAttribute(node, u"SummaryPage", m_strSummaryPage);
        }
        if (xml.FindNode(el, node, u"Value") == 0 && xml.GetAttributeInt(node, u"ActualBool", n) == 0)
            m_bChecked = n == 1;
        if (xml.FindNode(el, node, u"SubType") == 0) {
            if (xml.GetAttribute(node, u"Type", text) == 0) {
                int value = 0;
                if (!NameToCheckSubType(text, value)) {
                    // The type may also be given as a number. Just 1 and 2 are taken over; other
                    // numbers and unknown names become 0.
                    n = 0;
                    xml.GetAttributeInt(node, u"Type", n);
                    value = n == 1 || n == 2 ? n : 0;
                }
                m_eSubType = value;
            }
            if (m_eSubType == kCheckText) {
                ReadCaptionParts(node, m_strCaption);
            } else if (m_eSubType == kCheckUnderscore) {
                if (xml.GetAttributeInt(node, u"LineWidth", n) == 0)
                    m_nLineWidth = n;
            } else {
                if (xml.GetAttributeInt(node, u"NextPageId", n) == 0) {
                    // Old definitions name one page by number; n + 1 without overflow.
                    m_strNextPageIds = QString::number(qint64(n) + 1);
                } else {
                    xml.GetAttribute(node, u"NextPageIds", m_strNextPageIds);
                }
                xml.GetAttribute(node, u"XmlHeadName", m_strXmlHeadName);
                if (xml.GetAttributeInt(node, u"HeadNum", n) == 0)
                    m_nHeadNum = std::uint16_t(n);
                if (xml.GetAttributeInt(node, u"SubheadNum", n) == 0)
                    m_nSubheadNum = std::uint16_t(n);
                if (xml.GetAttributeInt(node, u"Virtual", n) == 0)
                    m_bVirtual = n != 0;
                const CKvrEditorDoc* doc = GetDocument();
                const QString version = doc ? doc->m_strVersion : QString();
                // From 3.0.0 on the head type is a name, and a missing or unknown one means
                // normal. A box without a document is read the same way.
                if (!doc || CompareVersions(version, QStringLiteral("3.0.0")) >= 0) {
                    m_eHeadType = kHeadNormal;
                    if (xml.GetAttribute(node, u"HeadType", text) == 0) {
                        int value = 0;
                        if (NameToCheckHeadType(text, value))
                            m_eHeadType = value;
                    }
                } else if ((!m_strXmlHeadName.isEmpty() && m_eXmlTagType != kTagHead) || !doc->HasFilingXml()) {
                    // A missing "Continue" counts 1, a missing "HeadType" 0.
                    std::int32_t cont = 1;
                    xml.GetAttributeInt(node, u"Continue", cont);
                    std::int32_t head = 0;
                    xml.GetAttributeInt(node, u"HeadType", head);
                    // "Continue" outranks "HeadType": 0 gives a continuing head whatever the other
                    // says. With "Continue" 1 and "HeadType" 2 the box inserts in the head; with
                    // both missing it starts a new sub-head.
                    m_eHeadType = cont == 0 ? kHeadContinue : head != 0 ? kHeadInsertInHead : kHeadNewSubHead;
                } else {
                    m_eHeadType = kHeadNormal;
                }
                if (xml.GetAttributeInt(node, u"LineWidth", n) == 0)
                    m_nLineWidth = n;
            }
        }
    }
    // Comes last so that the page receives a box with its fields filled, and it also runs when
    // there is no element.
    RegisterWithPage();
}
