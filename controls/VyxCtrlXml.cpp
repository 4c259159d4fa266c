// The common part of a control's definition ("Control") and saved-data ("ControlData") elements.

#include "controls/VyxCtrl.h"

#include "controls/EnumNameTable.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"

#include <QSet>

#include <algorithm>
#include <cstdint>

namespace {

// Takes a 64-bit value so that the caller's sum or difference cannot overflow first: right
// 2147483647 minus left -1 is 2147483648 and is stored as 2147483647.
int VyxXmlClamp(long long v)
{
    return int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// An enum attribute: a name of the table, else a number accepted only when the predicate allows
// it (otherwise the fallback). False when the attribute is missing (value unchanged).
template <typename NameToValue, typename Accept>
bool VyxXmlReadEnum(const XMLTree& xml, const XMLNode* node, QStringView attr, NameToValue nameToValue,
                    Accept accept, int fallback, int& value)
{
    QString text;
    if (xml.GetAttribute(node, attr, text) != 0)
        return false;
    // The lookup writes to a separate variable, so a failed one leaves the caller's value alone.
    int v = 0;
    if (nameToValue(text, v)) {
        value = v;
        return true;
    }
    std::int32_t n = 0;
    xml.GetAttributeInt(node, attr, n);
    // With a predicate of 1 to 3 and fallback 0, a text "2" that is no name of the table stores 2,
    // while "7" stores 0.
    value = accept(n) ? n : fallback;
    return true;
}

// A string attribute: its value, or empty when missing.
QString VyxXmlText(const XMLTree& xml, const XMLNode* node, QStringView attr)
{
    QString text;
    xml.GetAttribute(node, attr, text);
    return text;
}

// ControlledBy piece: an unsigned decimal number (digits after optional blanks and "+"),
// saturating at the 32-bit maximum; a piece without digits is 0.
std::uint32_t VyxXmlParseUnsigned(QStringView piece)
{
    qsizetype i = 0;
    while (i < piece.size() && (piece[i] == u' ' || piece[i] == u'\t'))
        ++i;
    if (i < piece.size() && piece[i] == u'+')
        ++i;
    std::uint64_t v = 0;
    for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) {
        // Before each step v is at most 4294967295, so the multiplication cannot overflow 64 bits.
        // "4294967296" ends as 4294967295, and " +12x" gives 12 because reading stops at the first
        // other character.
        v = v * 10 + (piece[i].unicode() - u'0');
        if (v > 0xFFFFFFFFull)
            v = 0xFFFFFFFFull;
    }
    return std::uint32_t(v);
}

} // namespace

// Builds the "Control" element that ReadDefinition reads back and returns it without a parent. In
// designer mode this also changes the control itself, as its current value is reset before
// writing.
XMLNode* CVyxCtrl::WriteDefinition()
{
    // In the designer the template is written without a filled value.
    if (g_bDesignerMode)
        ResetToDefault();
    const XMLTree& xml = Xml();
    XMLNode* el = xml.CreateNode(QStringLiteral("Control"));
    xml.SetAttribute(el, u"Type", GetTypeName());
    xml.SetAttributeInt(el, u"ID", GetId());
    xml.SetAttribute(el, u"Name", m_strName);
    xml.SetAttribute(el, u"NameOnTree", m_strNameOnTree);
    xml.SetAttribute(el, u"OmbrelName", m_strOmbrelName);
    // The unsigned style is written as a signed number: 0x80000000 becomes -2147483648, and the
    // cast in ReadDefinition restores the same bits.
    xml.SetAttributeInt(el, u"Style", std::int32_t(m_dwStyle));
    xml.SetAttributeInt(el, u"Visible", m_bVisible ? 1 : 0);
    xml.SetAttributeInt(el, u"ReadOnly", m_bReadOnly ? 1 : 0);
    // Enums are written by name; the reader looks for a name first and takes numbers only as a
    // second form.
    xml.SetAttribute(el, u"TabnumPos", TabnumPosToName(m_eTabnumPos));

    XMLNode* props = el->AppendChild(xml.CreateNode(QStringLiteral("XmlProperties")));
    xml.SetAttribute(props, u"XmlTagName", m_strXmlName);
    xml.SetAttribute(props, u"XmlTagValue", m_strXmlTagValue);
    xml.SetAttribute(props, u"XmlTagType", XmlTagTypeToName(m_eXmlTagType));
    xml.SetAttribute(props, u"XmlTagBreak", XmlTagBreakToName(m_eXmlTagBreak));
    xml.SetAttribute(props, u"XmlTagRequired", RequiredToName(m_eXmlTagRequired));
    xml.SetAttributeInt(props, u"XmlTagTabOrder", m_nXmlTagTabOrder);
    xml.SetAttribute(props, u"XmlAttrName", m_strXmlAttrName);
    xml.SetAttribute(props, u"XmlAttrValue", m_strXmlAttrValue);

    XMLNode* checking = el->AppendChild(xml.CreateNode(QStringLiteral("CheckingRequired")));
    xml.SetAttribute(checking, u"RequiredInCheck", RequiredToName(m_eRequiredInCheck));
    xml.SetAttribute(checking, u"PicturePos", PicturePosToName(m_ePicturePos));

    XMLNode* position = el->AppendChild(xml.CreateNode(QStringLiteral("Position")));
    xml.SetAttributeInt(position, u"X", m_rcPos.left);
    xml.SetAttributeInt(position, u"Y", m_rcPos.top);

    XMLNode* size = el->AppendChild(xml.CreateNode(QStringLiteral("Size")));
    xml.SetAttributeInt(size, u"W", VyxXmlClamp((long long)m_rcPos.right - m_rcPos.left));
    // Top minus bottom, because the top has the larger coordinate here: top 700 and bottom 680
    // give H 20. Swapping the two would turn the sign and break the match with ReadDefinition.
    xml.SetAttributeInt(size, u"H", VyxXmlClamp((long long)m_rcPos.top - m_rcPos.bottom));

    // The element is left out for an empty tooltip; ReadDefinition clears the old text first, so
    // its absence reads back as empty.
    if (!m_strToolTip.isEmpty())
        AppendTextElement(el, QStringLiteral("ToolTip"), m_strToolTip);
    return el;
}

// Missing parts are not treated alike: absent name strings become empty, an absent Style, ReadOnly
// or enum attribute keeps its present value, and an absent Visible means visible. A null element
// changes nothing.
void CVyxCtrl::ReadDefinition(const XMLNode* el)
{
    if (!el)
        return;
    const XMLTree& xml = Xml();
    // One scratch variable serves all the number attributes, so it may be used only after its read
    // has returned 0.
    std::int32_t n = 0;
    m_strName = VyxXmlText(xml, el, u"Name");
    m_strNameOnTree = VyxXmlText(xml, el, u"NameOnTree");
    m_strOmbrelName = VyxXmlText(xml, el, u"OmbrelName");
    if (xml.GetAttributeInt(el, u"Style", n) == 0)
        m_dwStyle = std::uint32_t(n);
    // The first test short-circuits: a missing attribute gives true without looking at n. When it
    // is present only 1 means visible, so 0 and 2 both hide the control.
    m_bVisible = xml.GetAttributeInt(el, u"Visible", n) != 0 || n == 1;
    if (xml.GetAttributeInt(el, u"ReadOnly", n) == 0)
        m_bReadOnly = n == 1;
    VyxXmlReadEnum(xml, el, u"TabnumPos", NameToTabnumPos, [](int v) { return v >= 1 && v <= 3; }, 0,
                   m_eTabnumPos);
    // Needed because ReadTextElement, called at the end, leaves the text alone when there is no
    // "ToolTip" child.
    m_strToolTip.clear();

    XMLNode* props = nullptr;
    // Without this child the XML fields all keep their values; the clearing of missing strings
    // applies only inside it.
    if (xml.FindNode(el, props, u"XmlProperties") == 0) {
        m_strXmlName = VyxXmlText(xml, props, u"XmlTagName");
        m_strXmlTagValue = VyxXmlText(xml, props, u"XmlTagValue");
        VyxXmlReadEnum(xml, props, u"XmlTagBreak", NameToXmlTagBreak, [](int v) { return v == 1; }, 0,
                       m_eXmlTagBreak);
        VyxXmlReadEnum(xml, props, u"XmlTagRequired", NameToRequired, [](int v) { return v >= 1 && v <= 3; }, 0,
                       m_eXmlTagRequired);
        if (xml.GetAttributeInt(props, u"XmlTagTabOrder", n) == 0)
            m_nXmlTagTabOrder = n;
        m_strXmlAttrName = VyxXmlText(xml, props, u"XmlAttrName");
        m_strXmlAttrValue = VyxXmlText(xml, props, u"XmlAttrValue");
        // Choice, Sequence and CheckGroup came later and are accepted only by name.
        VyxXmlReadEnum(xml, props, u"XmlTagType", NameToXmlTagType,
                       [](int v) { return v >= 0 && v <= 6 && v != 3; }, kTagNormal, m_eXmlTagType);
    }
    XMLNode* checking = nullptr;
    if (xml.FindNode(el, checking, u"CheckingRequired") == 0) {
        VyxXmlReadEnum(xml, checking, u"RequiredInCheck", NameToRequired, [](int v) { return v >= 1 && v <= 3; },
                       0, m_eRequiredInCheck);
        VyxXmlReadEnum(xml, checking, u"PicturePos", NameToPicturePos, [](int v) { return v >= 1 && v <= 5; }, 0,
                       m_ePicturePos);
    }
    XMLNode* position = nullptr;
    // Must be read before "Size", which is stored relative to left and top. With X 100, Y 700, W
    // 50 and H 20 the rectangle becomes left 100, top 700, right 150, bottom 680.
    if (xml.FindNode(el, position, u"Position") == 0) {
        if (xml.GetAttributeInt(position, u"X", n) == 0)
            m_rcPos.left = n;
        if (xml.GetAttributeInt(position, u"Y", n) == 0)
            m_rcPos.top = n;
    }
    XMLNode* size = nullptr;
    if (xml.FindNode(el, size, u"Size") == 0) {
        // The size is kept as read (negative too); drawing normalises it.
        if (xml.GetAttributeInt(size, u"W", n) == 0)
            m_rcPos.right = VyxXmlClamp((long long)m_rcPos.left + n);
        if (xml.GetAttributeInt(size, u"H", n) == 0)
            m_rcPos.bottom = VyxXmlClamp((long long)m_rcPos.top - n);
    }
    ReadTextElement(el, u"ToolTip", m_strToolTip);
}

// Builds the common saved-data element: identity, the enabled state and the controlling ids.
// ReadData takes back only the enabled state and the ids.
XMLNode* CVyxCtrl::WriteData()
{
    const XMLTree& xml = Xml();
    XMLNode* el = xml.CreateNode(QStringLiteral("ControlData"));
    xml.SetAttribute(el, u"Type", GetTypeName());
    xml.SetAttributeInt(el, u"ID", GetId());
    xml.SetAttribute(el, u"Name", GetName());
    xml.SetAttributeInt(el, u"EnEdit", m_bEnEdit ? 1 : 0);
    QString refs;
    for (const CKvrNode::ControlId& id : m_ControlRefs) {
        if (!refs.isEmpty())
            refs += u'|';
        // Page 2 with id value 5 is written as 131077 (2 × 65536 + 5); two references are joined
        // as "131077|131078".
        refs += QString::number(id.Value); // the whole page << 16 | id value
    }
    // Written also when empty, which the tree's attribute writers would drop.
    if (refs.isEmpty()) {
        // The attribute is added to the raw attribute text, so a separating blank is needed once
        // other attributes stand before it.
        QString& attributes = el->MutableAttributes();
        if (!attributes.isEmpty())
            attributes += u' ';
        attributes += QStringLiteral("ControlledBy=\"\"");
    } else {
        xml.SetAttribute(el, u"ControlledBy", refs);
    }
    return el;
}

// Merges saved data into the control: references found in the element are added, and those already
// held are kept.
void CVyxCtrl::ReadData(const XMLNode* el)
{
    if (!el)
        return;
    const XMLTree& xml = Xml();
    std::int32_t n = 0;
    // "ReadOnly" is applied first, inverted, and "EnEdit" after it, so "EnEdit" decides when both
    // are present. Both set m_bEnEdit here; m_bReadOnly is not touched, and with neither attribute
    // the state stays.
    if (xml.GetAttributeInt(el, u"ReadOnly", n) == 0)
        m_bEnEdit = n == 0;
    if (xml.GetAttributeInt(el, u"EnEdit", n) == 0)
        m_bEnEdit = n != 0;
    QString text;
    if (xml.GetAttribute(el, u"ControlledBy", text) != 0 || text.isEmpty())
        return;
    // The set holds the ids already referenced and grows with each one added, so repeats within
    // the text are dropped too. With 5 already held, "5||7|7" adds a single 7, and the order of
    // the list is kept.
    QSet<std::uint32_t> present;
    for (const CKvrNode::ControlId& id : m_ControlRefs)
        present.insert(id.Value);
    for (QStringView piece : QStringView(text).split(u'|', Qt::SkipEmptyParts)) {
        const std::uint32_t value = VyxXmlParseUnsigned(piece);
        if (!present.contains(value)) {
            present.insert(value);
            m_ControlRefs.push_back(CKvrNode::ControlId(value));
        }
    }
}

// The element is created even for an empty text, then without a text child. It is returned so that
// the caller can add to it, while the parent already holds it.
XMLNode* CVyxCtrl::AppendTextElement(XMLNode* parent, const QString& name, const QString& text) const
{
    const XMLTree& xml = Xml();
    XMLNode* el = parent->AppendChild(xml.CreateNode(name));
    if (!text.isEmpty())
        el->AppendChild(xml.CreateNode(text, {}, false));
    return el;
}

// Creates the control's element in the given tree, or returns null when nothing is to be written.
// The caller has to place the element, since it is not attached here.
XMLNode* CVyxCtrl::BuildTextElement(XMLTree& tree, const QString& text)
{
    // An empty text still gives an element when the tag is required or the control is marked.
    const bool required = m_eXmlTagRequired == kRequired || m_eXmlTagRequired == kRequiredIsNotEmpty;
    if (!required && text.isEmpty() && !m_bMarked)
        return nullptr;
    const CKvrEditorDoc* doc = GetDocument();
    // On a company request form an empty text gives no element, even for a required or marked
    // control. This return comes before the mark is cleared, so the mark stays.
    if (text.isEmpty() && doc && IsCompanyRequestForm(doc->m_eFormDocType))
        return nullptr;
    XMLNode* el = tree.CreateNode(m_strXmlName);
    // The mark is used up by one build: an optional empty field gets its element once and none the
    // next time, unless it is marked again.
    m_bMarked = false;
    if (!text.isEmpty())
        el->AppendChild(tree.CreateNode(text, {}, false));
    // Only a pointer to the tree's node is kept, so whoever deletes the node must clear it, as
    // TreeLabelValueOf does for a group.
    m_pLastElement = el;
    return el;
}

// False means that the child is missing and text is unchanged, so callers can set a default
// beforehand.
bool CVyxCtrl::ReadTextElement(const XMLNode* parent, QStringView name, QString& text) const
{
    const XMLTree& xml = Xml();
    XMLNode* child = nullptr;
    if (xml.FindNode(parent, child, name) != 0)
        return false;
    xml.GetText(child, text);
    return true;
}

// The attribute names must stay the same as in ReadFontAttributes, which skips a name it does not
// find without reporting it.
void CVyxCtrl::WriteFontAttributes(XMLNode* font) const
{
    const XMLTree& xml = Xml();
    xml.SetAttributeInt(font, u"Height", m_lf.lfHeight);
    xml.SetAttributeInt(font, u"Width", m_lf.lfWidth);
    xml.SetAttributeInt(font, u"Escapement", m_lf.lfEscapement);
    xml.SetAttributeInt(font, u"Orientation", m_lf.lfOrientation);
    xml.SetAttributeInt(font, u"Weight", m_lf.lfWeight);
    xml.SetAttributeInt(font, u"Italic", m_lf.lfItalic);
    xml.SetAttributeInt(font, u"Underline", m_lf.lfUnderline);
    xml.SetAttributeInt(font, u"StrikeOut", m_lf.lfStrikeOut);
    xml.SetAttributeInt(font, u"CharSet", m_lf.lfCharSet);
    xml.SetAttributeInt(font, u"OutPrecision", m_lf.lfOutPrecision);
    xml.SetAttributeInt(font, u"ClipPrecision", m_lf.lfClipPrecision);
    xml.SetAttributeInt(font, u"Quality", m_lf.lfQuality);
    xml.SetAttributeInt(font, u"PitchAndFamily", m_lf.lfPitchAndFamily);
    xml.SetAttribute(font, u"FaceName", m_lf.FaceName());
}

void CVyxCtrl::ReadFontAttributes(const XMLNode* font)
{
    const XMLTree& xml = Xml();
    // Reading starts from a fresh font, not from m_lf, so a missing attribute gets the initial
    // value of CLogFont and nothing of the earlier font remains.
    CLogFont lf;
    std::int32_t n = 0;
    const auto wide = [&](QStringView name, std::int32_t& member) {
        if (xml.GetAttributeInt(font, name, n) == 0)
            member = n;
    };
    const auto narrow = [&](QStringView name, std::uint8_t& member) {
        if (xml.GetAttributeInt(font, name, n) == 0)
            member = std::uint8_t(std::uint32_t(n) & 0xFF);
    };
    wide(u"Height", lf.lfHeight);
    wide(u"Width", lf.lfWidth);
    wide(u"Escapement", lf.lfEscapement);
    wide(u"Orientation", lf.lfOrientation);
    wide(u"Weight", lf.lfWeight);
    narrow(u"Italic", lf.lfItalic);
    narrow(u"Underline", lf.lfUnderline);
    narrow(u"StrikeOut", lf.lfStrikeOut);
    narrow(u"CharSet", lf.lfCharSet);
    narrow(u"OutPrecision", lf.lfOutPrecision);
    narrow(u"ClipPrecision", lf.lfClipPrecision);
    narrow(u"Quality", lf.lfQuality);
    narrow(u"PitchAndFamily", lf.lfPitchAndFamily);
    QString face;
    if (xml.GetAttribute(font, u"FaceName", face) == 0)
        lf.SetFaceName(face); // at most 31 units, as the LOGFONT buffer holds
    // The member is replaced in one step, after all the attributes have been read.
    m_lf = lf;
}
