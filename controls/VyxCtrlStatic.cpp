// The Static control: definition and saved-data XML, the attribute binding and its drawing.

#include "controls/VyxCtrlStatic.h"

#include "controls/EnumNameTable.h"
#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace {

// Keeps a fixed label's text and look, carries them through definition and saved-data XML, and
// draws them. The text lives in one member, m_strText: the definition sets it first, and saved
// data or a bound XML attribute may replace it later, so the order of reading decides what is
// shown. Draw picks the background, scales the font for screen or printer and writes the text as
// one line or one letter per cell. The two change handlers at the end apply designer input, mark
// the page modified when a value differs and request a repaint if asked.
const EnumNameTable& StaticSubTypeTable()
{
    static const EnumNameTable table{{u"Standard", 0}};
    return table;
}

const EnumNameTable& StaticDrawTypeTable()
{
    // These names are what WriteDefinition saves, so renaming one would make stored definitions
    // fall back to the numeric reading in ReadDefinition.
    static const EnumNameTable table{{u"Normal", 0}, {u"Structured", 1}};
    return table;
}

// The lowest byte is red, then green, then blue: 0x0000FF is red and 0xFF0000 is blue.
QColor StaticColorOf(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The value of a designer list entry by its caption; -1 when none matches.
int StaticCaptionValue(const QString& text, std::initializer_list<std::pair<const char16_t*, int>> captions)
{
    for (const auto& [caption, value] : captions)
        if (text == QStringView(caption))
            return value;
    // -1 can mean "no match" only while every value in the caption lists is zero or more.
    return -1;
}

} // namespace

const QString& StaticSubTypeToName(int value)
{
    return StaticSubTypeTable().ValueToName(value);
}
bool NameToStaticSubType(const QString& name, int& value)
{
    return StaticSubTypeTable().NameToValue(name, value);
}
const QString& StaticDrawTypeToName(int value)
{
    return StaticDrawTypeTable().ValueToName(value);
}
bool NameToStaticDrawType(const QString& name, int& value)
{
    return StaticDrawTypeTable().NameToValue(name, value);
}

CVyxCtrlStatic::CVyxCtrlStatic(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrl(wnd, page, kVyxStatic, id, tab)
{
    m_dwStyle = 0x50000000;
    m_nHAlign = 0;
    m_nVAlign = 0;
    if (page)
        SetPageNumber(page->m_nPageId);
}

CVyxCtrlStatic::CVyxCtrlStatic(const CVyxCtrlStatic& s, CDocPageSettings* page)
    : CVyxCtrl(s, page)
    , m_crBackground(s.m_crBackground)
    , m_nBackMode(s.m_nBackMode)
    , m_strText(s.m_strText)
    , m_eSubType(s.m_eSubType)
    , m_eDrawType(s.m_eDrawType)
{
    // The number comes from the receiving page, not from the source, so a copy made for another
    // page carries that page's id.
    if (page)
        SetPageNumber(page->m_nPageId);
    RegisterWithPage();
    m_nHAlign = s.m_nHAlign;
    m_nVAlign = s.m_nVAlign;
}

XMLNode* CVyxCtrlStatic::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    (void)tree;
    (void)context;
    (void)all;
    m_pLastElement = nullptr;
    return nullptr;
}

void CVyxCtrlStatic::SetFromXML(XMLTree& tree, XMLNode* element)
{
    // Only an attribute binding has a value to take, since the label has no element of its own.
    if (m_eXmlTagType != kTagAttributum || !element)
        return;
    QString value;
    tree.GetAttribute(element, m_strXmlName, value);
    // SetDefault is what stores the text; SetValue does nothing for this control.
    SetDefault(value);
}

QString CVyxCtrlStatic::GetXmlAttrValue() const
{
    return !m_strXmlAttrValue.isEmpty() ? m_strXmlAttrValue : m_strText;
}

void CVyxCtrlStatic::CopyData(const CVyxCtrl& source)
{
    CVyxCtrl::CopyData(source);
    // The text is taken through GetDefault because GetValue of a Static is always empty. A source
    // whose GetDefault is empty, such as a radio option, empties this label.
    m_strText = source.GetDefault();
}

// ---- definition XML

XMLNode* CVyxCtrlStatic::WriteDefinition()
{
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    const auto child = [&](const QString& name) { return el->AppendChild(xml.CreateNode(name)); };
    AppendTextElement(el, QStringLiteral("Default"), m_strText);
    XMLNode* font = child(QStringLiteral("Font"));
    WriteFontAttributes(font);
    XMLNode* align = child(QStringLiteral("Alignment"));
    xml.SetAttributeInt(align, u"Horizontal", m_nHAlign);
    xml.SetAttributeInt(align, u"Vertical", m_nVAlign);
    XMLNode* back = child(QStringLiteral("BackGround"));
    xml.SetAttributeInt(back, u"Mode", m_nBackMode);
    // The unsigned colour is stored as a signed number and cast back in ReadDefinition, so all 32
    // bits survive: 0xFFFFFF is written as 16777215.
    xml.SetAttributeInt(back, u"Color", std::int32_t(m_crBackground));
    XMLNode* states = child(QStringLiteral("States"));
    xml.SetAttribute(states, u"SubType", StaticSubTypeToName(m_eSubType));
    xml.SetAttribute(states, u"DrawType", StaticDrawTypeToName(m_eDrawType));
    return el;
}

void CVyxCtrlStatic::ReadDefinition(const XMLNode* el)
{
    CVyxCtrl::ReadDefinition(el);
    // Without an element the fields stay as they are, but the control is still registered at the
    // end.
    if (el) {
        const XMLTree& xml = Xml();
        XMLNode* node = nullptr;
        std::int32_t n = 0;
        ReadTextElement(el, u"Default", m_strText);
        if (xml.FindNode(el, node, u"Font") == 0)
            ReadFontAttributes(node);
        if (xml.FindNode(el, node, u"Alignment") == 0) {
            // Each number is taken only when its attribute was read (result 0); otherwise the
            // member keeps its earlier value, such as the constructor's.
            if (xml.GetAttributeInt(node, u"Horizontal", n) == 0)
                m_nHAlign = n;
            if (xml.GetAttributeInt(node, u"Vertical", n) == 0)
                m_nVAlign = n;
        }
        if (xml.FindNode(el, node, u"BackGround") == 0) {
            if (xml.GetAttributeInt(node, u"Mode", n) == 0)
                m_nBackMode = n;
            if (xml.GetAttributeInt(node, u"Color", n) == 0)
                m_crBackground = std::uint32_t(n);
        }
        if (xml.FindNode(el, node, u"States") == 0) {
            QString text;
            if (xml.GetAttribute(node, u"SubType", text) == 0) {
                int value = 0;
                // An unknown sub-type name falls back to 0, "Standard".
                m_eSubType = NameToStaticSubType(text, value) ? value : 0;
            }
            if (xml.GetAttribute(node, u"DrawType", text) == 0) {
                int value = 0;
                if (NameToStaticDrawType(text, value)) {
                    m_eDrawType = value;
                } else {
                    // The attribute may hold a number instead of a name: "1" gives Structured and
                    // anything else Normal. n is reset first because it can still hold the
                    // background colour read above.
                    n = 0;
                    xml.GetAttributeInt(node, u"DrawType", n);
                    m_eDrawType = n == 1 ? kStaticDrawStructured : kStaticDrawNormal;
                }
            }
        }
        // A Static that named the activity code never writes it: the binding goes.
        if (m_strXmlName == QStringLiteral("TEÁOR")) {
            m_strXmlName.clear();
            m_strXmlTagValue.clear();
            m_strXmlAttrName.clear();
            m_strXmlAttrValue.clear();
            // With the tag type back to normal, SetFromXML leaves this label's text alone.
            m_eXmlTagType = kTagNormal;
            m_eXmlTagBreak = 0;
            m_eXmlTagRequired = kNonRequired;
            m_eRequiredInCheck = kNonRequired;
        }
    }
    RegisterWithPage();
}

// ---- saved data

XMLNode* CVyxCtrlStatic::WriteData()
{
    XMLNode* el = CVyxCtrl::WriteData();
    const XMLTree& xml = Xml();
    XMLNode* def = el->AppendChild(xml.CreateNode(QStringLiteral("Default")));
    def->AppendChild(xml.CreateNode(m_strText, {}, false)); // an empty text node when empty
    return el;
}

void CVyxCtrlStatic::ReadData(const XMLNode* el)
{
    CVyxCtrl::ReadData(el);
    if (!el)
        return;
    // "Value" counts as the label's text when there is no page window, or when the document's
    // version is "1.1.3" or lower. With a window but no document it is ignored.
    bool takeValue = m_pParentWnd == nullptr;
    if (!takeValue) {
        const CKvrEditorDoc* doc = GetDocument();
        takeValue = doc && CompareVersions(doc->m_strVersion, QStringLiteral("1.1.3")) <= 0;
    }
    const XMLTree& xml = Xml();
    for (int i = 0; i < el->children.Count(); ++i) {
        const XMLNode* child = el->children.At(i);
        if (!child || !child->IsElement())
            continue;
        // Declared inside the loop so that the text of one child cannot be carried over to the
        // next.
        QString text;
        const bool hasText = xml.GetText(child, text) == 0;
        // "Default" is taken without testing hasText, so a label saved empty comes back empty
        // instead of keeping the definition's text. "Value" replaces the text only when it has
        // some.
        if (child->GetName() == u"Default")
            m_strText = text;
        else if (child->GetName() == u"Value" && takeValue && hasText)
            m_strText = text;
    }
}

// ---- drawing

void CVyxCtrlStatic::StructuredCell(int left, int width, int n, int i, int& cellLeft, int& cellRight)
{
    // At least one cell is assumed, which avoids a division by zero. Each left edge is rounded
    // from the exact width, so errors do not add up: for left 0, width 100 and 3 letters the cells
    // are 0–33, 33–66 and 67–100.
    const double w = double(width) / std::max(1, n);
    cellLeft = left + vyxgeom::RoundHalfAway(w * i);
    cellRight = cellLeft + vyxgeom::RoundHalfAway(w);
}

void CVyxCtrlStatic::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    // The base drawing runs before the visibility test, so it happens for hidden labels too. In
    // the designer a hidden label is drawn in full, so that it can still be edited.
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    if (!g_bDesignerMode && !m_bVisible)
        return;
    const bool printing = outputKind != kOutScreen;
    const CVyxRect r = GetDrawRect(painter, printing);
    const QRect box(r.left, r.top, r.Width(), r.Height());
    if (g_bDesignerMode) {
        // A selected control keeps its text under the selection marks: only the grey goes.
        if (!m_bSelected)
            painter.fillRect(box, QColor(0xD7, 0xD7, 0xD7));
    } else if (m_nBackMode == kStaticOpaque) {
        // An opaque label covers the page's background with the page's white, on the screen and
        // in print. "Háttérszín" is kept in the definition and edited in the designer, but the
        // forms were drawn with white boxes: the colour is not drawn.
        painter.fillRect(box, Qt::white);
    }

    // The stored height through the text-size rule without its shift; × zoom on the screen,
    // rescaled from the screen's to the device's dpi when printing.
    const int scaled = m_pParentWnd ? m_pParentWnd->ScaleFontHeight(m_lf.lfHeight, false) : m_lf.lfHeight;
    int height = 0;
    if (!printing) {
        // Truncation goes toward zero for either sign: 13 at zoom 1.5 is 19.5 and becomes 19, and
        // -13 becomes -19.
        height = int(std::trunc(scaled * m_dZoom));
    } else {
        const QPaintDevice* device = painter.device();
        // A height of 12 on a 96 dpi screen becomes 12 * 600 / 96 = 75 on a 600 dpi printer. Zoom
        // plays no part in print.
        height = vyxgeom::MulDiv(scaled, device ? device->logicalDpiY() : 96, ScreenDpiY());
    }
    // Font, pen and background mode are set only between save and restore, so the tab number below
    // and later drawing do not inherit them.
    painter.save();
    painter.setFont(MakeFont(height));
    painter.setPen(StaticColorOf(m_crText));
    painter.setBackgroundMode(Qt::TransparentMode);

    QString text = m_strText;
    // A placeholder keeps an empty label visible in the designer. Only the local copy changes, so
    // "Label" is never stored.
    if (g_bDesignerMode && text.isEmpty())
        text = QStringLiteral("Label");
    const int n = std::max<int>(1, int(text.size()));
    // Vertical alignment is stored as 0, 4 or 8 for top, middle and bottom; an unknown value is
    // drawn at the top.
    const Qt::Alignment v = m_nVAlign == 8 ? Qt::AlignBottom : m_nVAlign == 4 ? Qt::AlignVCenter : Qt::AlignTop;
    // Qt's drawText shows "&" literally (no mnemonics), so nothing is doubled.
    if (m_eDrawType == kStaticDrawStructured) {
        // Horizontal alignment has no effect here, as each letter is centred in its own cell. A
        // letter wider than its cell is drawn past the edges and not cut off.
        for (int i = 0; i < int(text.size()); ++i) {
            int left = 0;
            int right = 0;
            StructuredCell(r.left, r.Width(), n, i, left, right);
            painter.drawText(QRect(left, r.top, right - left, r.Height()),
                             int(v | Qt::AlignHCenter | Qt::TextSingleLine | Qt::TextDontClip), QString(text[i]));
        }
    } else {
        const Qt::Alignment h = m_nHAlign == 2 ? Qt::AlignRight : m_nHAlign == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(box, int(v | h | Qt::TextSingleLine | Qt::TextDontClip), text);
    }
    painter.restore();

    if (outputKind == kOutScreen && showTabNumbers)
        DrawTabNumber(painter, false);
}

// ---- designer entries

bool CVyxCtrlStatic::OnTypePropertyChanged(int gridId, const QString& rawValue, bool refresh)
{
    const QString value = rawValue.trimmed();
    bool changed = false;
    // Stores the value of a matching caption and notes whether it differs. It returns false only
    // for an unknown caption; choosing the current value again returns true with changed still
    // false.
    const auto pick = [&](int& member, std::initializer_list<std::pair<const char16_t*, int>> captions) {
        const int v = StaticCaptionValue(value, captions);
        if (v < 0)
            return false;
        changed = member != v;
        member = v;
        return true;
    };
    switch (gridId) {
    case kGridCaption:
        // The comparison must come before the assignment. The value is already trimmed, so a
        // caption cannot begin or end with spaces.
        changed = m_strText != value;
        m_strText = value;
        break;
    case kGridHAlign:
        if (!pick(m_nHAlign, {{u"Balra", 0}, {u"Középre", 1}, {u"Jobbra", 2}}))
            return false;
        break;
    case kGridVAlign:
        if (!pick(m_nVAlign, {{u"Felülre", 0}, {u"Középre", 4}, {u"Alulra", 8}}))
            return false;
        break;
    case kGridBackMode:
        if (!pick(m_nBackMode, {{u"Átlátszatlan", 2}, {u"Átlátszó", 1}}))
            return false;
        break;
    case kGridDrawType:
        if (!pick(m_eDrawType, {{u"Alapértelmezett", 0}, {u"Tagolt", 1}}))
            return false;
        break;
    case kGridBackColor: {
        bool ok = false;
        // The colour is expected as a decimal number: "255" is pure red, while a text such as
        // "#FF0000" fails and leaves the old colour.
        const std::uint32_t color = value.toUInt(&ok);
        if (!ok)
            return false;
        changed = color != m_crBackground;
        m_crBackground = color;
        break;
    }
    default:
        // The font id also ends here, since a font and its colour do not fit in one text;
        // OnFontChanged applies them.
        return false;
    }
    if (changed && m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    // The repaint depends on refresh alone, so it is requested even when the value stayed the
    // same.
    if (refresh && m_pParentWnd)
        m_pParentWnd->InvalidateRect(GetRect(), false);
    return changed;
}

bool CVyxCtrlStatic::OnFontChanged(const CLogFont& font, std::uint32_t color, bool refresh)
{
    // Compared before the members are overwritten; afterwards the two would be equal and the page
    // would not be marked modified.
    const bool changed = !(font == m_lf) || color != m_crText;
    m_lf = font;
    m_crText = color;
    if (changed && m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    if (refresh && m_pParentWnd)
        m_pParentWnd->InvalidateRect(GetRect(), false);
    return changed;
}
