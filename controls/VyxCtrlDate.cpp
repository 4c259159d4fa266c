// The date field: name tables, construction, the chain walker, value operations, the
// definition XML and the saved data.

#include "controls/VyxCtrlDate.h"
#include "controls/FieldChain.h"

#include "controls/EnumNameTable.h"
#include "controls/IPageWindow.h"
#include "core/XMLTree.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QSet>

#include <algorithm>

// Keeps the date field's state: its enum names and captions, its links to neighbouring fields, its
// value and its XML form. A date can be spread over several fields joined by ids; the chain
// methods resolve these through the page, and resetting, the default test, edit locking and the
// full rectangle work on the fields the walk returns. The definition pair stores the template and
// the data pair the value. Copying and reading a definition both fill the members first and
// register with the page last.
bool g_bInDateEditChanged = false;

namespace {

// WriteDefinition puts these spellings into the SubType attribute, so changing one would make
// existing definitions miss the lookup in ReadDefinition.
const EnumNameTable& DateSubTypeTable()
{
    static const EnumNameTable t{{u"Year", kDateYear},
                                 {u"Month", kDateMonth},
                                 {u"Day", kDateDay},
                                 {u"Total", kDateTotal},
                                 {u"TotalWithCity", kDateTotalWithCity}};
    return t;
}

// The same holds for the DrawType attribute.
const EnumNameTable& DateDrawTypeTable()
{
    static const EnumNameTable t{{u"NormalCount", kDateNormalCount},
                                 {u"StructuredCount", kDateStructuredCount},
                                 {u"NormalText", kDateNormalText},
                                 {u"StructuredText", kDateStructuredText}};
    return t;
}

// An attribute read as a decimal number the way the old definitions wrote enum values; false when
// the text is no number.
bool DateAttrNumber(const QString& text, int& value)
{
    // Surrounding blanks are accepted, so " 3 " gives 3. On failure value is left untouched.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        value = n;
    return ok;
}

void DateReadFont(const XMLTree& xml, const XMLNode* font, CLogFont& lf)
{
    // Starting from a fresh CLogFont means a missing attribute takes that type's default, not what
    // the control's font held before.
    lf = CLogFont();
    std::int32_t n = 0;
    // The number is clamped to the member's range before the cast: 300 for a byte member is stored
    // as 255, where a bare cast would wrap it to 44. A getter result other than 0 leaves the
    // member alone.
    const auto read = [&](QStringView name, auto& member, std::int32_t lo, std::int32_t hi) {
        if (xml.GetAttributeInt(font, name, n) == 0)
            member = std::remove_reference_t<decltype(member)>(std::clamp<std::int32_t>(n, lo, hi));
    };
    read(u"Height", lf.lfHeight, INT32_MIN, INT32_MAX);
    read(u"Width", lf.lfWidth, INT32_MIN, INT32_MAX);
    read(u"Escapement", lf.lfEscapement, INT32_MIN, INT32_MAX);
    read(u"Orientation", lf.lfOrientation, INT32_MIN, INT32_MAX);
    read(u"Weight", lf.lfWeight, INT32_MIN, INT32_MAX);
    read(u"Italic", lf.lfItalic, 0, 255);
    read(u"Underline", lf.lfUnderline, 0, 255);
    read(u"StrikeOut", lf.lfStrikeOut, 0, 255);
    read(u"CharSet", lf.lfCharSet, 0, 255);
    read(u"OutPrecision", lf.lfOutPrecision, 0, 255);
    read(u"ClipPrecision", lf.lfClipPrecision, 0, 255);
    read(u"Quality", lf.lfQuality, 0, 255);
    read(u"PitchAndFamily", lf.lfPitchAndFamily, 0, 255);
    QString face;
    if (xml.GetAttribute(font, u"FaceName", face) == 0)
        lf.SetFaceName(face);
}

} // namespace

const QString& DateSubTypeToName(int value)
{
    return DateSubTypeTable().ValueToName(value);
}

bool NameToDateSubType(const QString& name, int& value)
{
    return DateSubTypeTable().NameToValue(name, value);
}

const QString& DateDrawTypeToName(int value)
{
    return DateDrawTypeTable().ValueToName(value);
}

bool NameToDateDrawType(const QString& name, int& value)
{
    return DateDrawTypeTable().NameToValue(name, value);
}

QString DateSubTypeCaption(int value)
{
    // The position is the subtype value, so the order must follow the enum. Values outside 0 to 4
    // give an empty caption.
    static const char16_t* const captions[] = {u"Év", u"Hónap", u"Nap", u"Teljes dátum", u"Teljes dátum városnévvel"};
    return value >= 0 && value < 5 ? QString::fromUtf16(captions[value]) : QString();
}

QString DateDrawTypeCaption(int value)
{
    // Also indexed by value; the bound of 4 must grow with the array.
    static const char16_t* const captions[] = {u"Normál szám", u"Tagolt szám", u"Normál szöveg", u"Tagolt szöveg"};
    return value >= 0 && value < 4 ? QString::fromUtf16(captions[value]) : QString();
}

QString DateLongNameCaption(int value)
{
    if (value == 0)
        return QStringLiteral("Rövid név");
    if (value == 1)
        return QStringLiteral("Hosszú név");
    return {};
}

// ---- construction

CVyxCtrlDate::CVyxCtrlDate(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrlEditorOwner(wnd, page, kVyxDate, id, tab)
{
    m_dwStyle = 0x50810002;
    m_bReadOnly = false;
    // Without a page there is no page number to take over, so the field keeps its initial one.
    if (page)
        SetPageNumber(page->m_nPageId);
}

CVyxCtrlDate::CVyxCtrlDate(const CVyxCtrlDate& s, CDocPageSettings* page)
    : CVyxCtrlEditorOwner(s, page)
    , m_idConnectedNext(s.m_idConnectedNext)
    , m_idConnectedPrev(s.m_idConnectedPrev)
    , m_nTextLength(s.m_nTextLength)
    , m_bAutomaticFill(s.m_bAutomaticFill)
    , m_nLongName(s.m_nLongName)
    , m_nNumber(s.m_nNumber)
    , m_strDateFormat(s.m_strDateFormat)
    , m_eSubType(s.m_eSubType)
    , m_eDrawType(s.m_eDrawType)
    , m_nTreeLabelOwner(s.m_nTreeLabelOwner)
{
    // The links were copied with the source's page number. This call also moves every link that is
    // set to the target page.
    if (page)
        SetPageNumber(page->m_nPageId);
    // Registration comes last, when the copy already carries its final page number and links.
    RegisterWithPage();
}

CVyxCtrlDate::~CVyxCtrlDate()
{
    // The editor is closed here because the date members are gone by the time a base destructor
    // runs.
    CloseEditor();
}

// ---- chain

CVyxCtrlDate* CVyxCtrlDate::NextField() const
{
    // Neighbours are kept as ids and looked up through m_pPage on each call, so no pointer to
    // another field is stored here.
    return fieldchain::Linked(this, m_pPage, m_idConnectedNext, kVyxDate);
}

CVyxCtrlDate* CVyxCtrlDate::PrevField() const
{
    return fieldchain::Linked(this, m_pPage, m_idConnectedPrev, kVyxDate);
}

CVyxCtrlDate* CVyxCtrlDate::FirstField() const
{
    return fieldchain::First(this);
}

std::vector<CVyxCtrlDate*> CVyxCtrlDate::Chain(bool ownTagStop) const
{
    return fieldchain::Walk(this, ownTagStop);
}

// Tells whether linking this field to target would make the chain circular. If the walk from A
// gives A, B, C, then C asking about A finds itself and gets true. A null target links nothing and
// gives false.
bool CVyxCtrlDate::WouldCloseRing(const CVyxCtrlDate* target) const
{
    if (!target)
        return false;
    if (target == this)
        return true;
    for (const CVyxCtrlDate* f : target->Chain(false))
        if (f == this)
            return true;
    return false;
}

// A year takes 4 characters, as in "1999", and a numeric month or a day takes 2. The result 0
// means that the subtype fixes no length, as for a month written as text.
int CVyxCtrlDate::ImpliedTextLength() const
{
    switch (m_eSubType) {
    case kDateYear: return 4;
    case kDateMonth: return IsMonthAsText() ? 0 : 2;
    case kDateDay: return 2;
    default: return 0;
    }
}

// ---- values

void CVyxCtrlDate::ResetToDefault()
{
    for (CVyxCtrlDate* f : Chain(false)) {
        f->m_strValue = f->m_strDefault;
        // The qualified call bypasses virtual dispatch. A plain f->ResetToDefault() would enter
        // this method again and walk the chain without end.
        f->CKvrVyxCtrlNode::ResetToDefault();
    }
}

void CVyxCtrlDate::ClearValue()
{
    // Editability is tested once, on this field, and decides for every field the reset reaches.
    if (IsEditable())
        ResetToDefault();
}

// One differing field in the walk is enough to make the whole date count as changed.
bool CVyxCtrlDate::IsDefault() const
{
    for (const CVyxCtrlDate* f : Chain(true))
        if (f->m_strValue != f->m_strDefault)
            return false;
    return true;
}

bool CVyxCtrlDate::SetFullValue(const QString& text)
{
    SetValue(text);
    // A field without a page still takes the value; only the modified mark is skipped.
    if (m_pPage)
        m_pPage->SetModified();
    return true;
}

CVyxRect CVyxCtrlDate::GetFullRect(bool withChain) const
{
    CVyxRect r = CVyxCtrl::GetFullRect(false);
    if (!withChain)
        return r;
    // Starting at the first field gives the whole chain's rectangle, whichever member is asked.
    const std::vector<CVyxCtrlDate*> chain = FirstField()->Chain(true);
    // front() relies on the walk returning at least the field it starts from. The qualified calls
    // here measure single fields and never re-enter this override.
    r = chain.front()->CVyxCtrl::GetFullRect(false);
    // The result encloses all fields and the gaps between them: spans of 10 to 40 and 50 to 90
    // give 10 to 90.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const CVyxRect o = chain[i]->CVyxCtrl::GetFullRect(false);
        r.left = std::min(r.left, o.left);
        r.top = std::min(r.top, o.top);
        r.right = std::max(r.right, o.right);
        r.bottom = std::max(r.bottom, o.bottom);
    }
    return r;
}

void CVyxCtrlDate::SetPageNumber(std::uint16_t page)
{
    CVyxCtrl::SetPageNumber(page);
    // A Value of 0 means no neighbour. Such a link is left untouched, because other methods test
    // Value to see whether a link exists.
    if (m_idConnectedNext.Value != 0)
        m_idConnectedNext.SetPageId(page);
    if (m_idConnectedPrev.Value != 0)
        m_idConnectedPrev.SetPageId(page);
}

void CVyxCtrlDate::DisableEdit(bool disable)
{
    // Enabling does not unlock everything: a read-only field stays locked in both directions.
    for (CVyxCtrlDate* f : Chain(false))
        f->m_bEnEdit = disable ? false : !f->m_bReadOnly;
}

void CVyxCtrlDate::UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                                  const std::map<QString, QString>& names)
{
    CVyxCtrl::UpdateTreeText(ids, names);
    // Follows a link to its control's new number. A link that is empty or has no match in ids
    // stays as it is.
    const auto renumber = [&ids](CKvrNode::ControlId& link) {
        if (!link.Value)
            return;
        auto it = ids.find(link.Value);
        // The full value, page included, is tried first, then the control number alone. A link to
        // control 7 on page 2 can thus match an entry for control 7 on page 1.
        if (it == ids.end())
            it = std::find_if(ids.begin(), ids.end(), [&link](const auto& entry) {
                return CKvrNode::ControlId(entry.first).ID() == link.ID();
            });
        // Only the control number is taken from the entry, not its page.
        if (it != ids.end())
            link.SetID(CKvrNode::ControlId(it->second).ID());
    };
    renumber(m_idConnectedNext);
    renumber(m_idConnectedPrev);
}

// Clears links to controls the page no longer has, but only in the designer; in filling mode they
// stay as loaded.
void CVyxCtrlDate::ValidateReferences()
{
    if (!g_bDesignerMode || !m_pPage)
        return;
    if (m_idConnectedNext.Value && !m_pPage->FindControlByID(m_idConnectedNext.ID()))
        m_idConnectedNext = CKvrNode::ControlId();
    if (m_idConnectedPrev.Value && !m_pPage->FindControlByID(m_idConnectedPrev.ID()))
        m_idConnectedPrev = CKvrNode::ControlId();
}

// ---- definition XML

XMLNode* CVyxCtrlDate::WriteDefinition()
{
    // The length is derived anew on each write and replaces the member. A Year field read with
    // TextLength 6 is written with 4.
    m_nTextLength = ImpliedTextLength();
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    const auto child = [&](const QString& name, const QString& text) { return AppendTextElement(el, name, text); };
    child(QStringLiteral("Default"), m_strDefault);
    // "Caption" carries the current value, and ReadDefinition loads it back into m_strValue.
    child(QStringLiteral("Caption"), m_strValue);
    XMLNode* font = child(QStringLiteral("Font"), {});
    WriteFontAttributes(font);
    XMLNode* align = child(QStringLiteral("Alignment"), {});
    xml.SetAttributeInt(align, u"Horizontal", m_nHAlign);
    xml.SetAttributeInt(align, u"Vertical", m_nVAlign);
    XMLNode* states = child(QStringLiteral("States"), {});
    xml.SetAttribute(states, u"SubType", DateSubTypeToName(m_eSubType));
    // Only the control number is written. ReadDefinition adds the page from the control's own id.
    xml.SetAttributeInt(states, u"ConnectedNext", m_idConnectedNext.ID());
    xml.SetAttributeInt(states, u"ConnectedPrev", m_idConnectedPrev.ID());
    xml.SetAttribute(states, u"DrawType", DateDrawTypeToName(m_eDrawType));
    xml.SetAttributeInt(states, u"LongName", m_nLongName);
    xml.SetAttributeInt(states, u"TextLength", m_nTextLength);
    xml.SetAttributeInt(states, u"AutomaticFill", m_bAutomaticFill ? 1 : 0);
    XMLNode* copy = child(QStringLiteral("CopyControl"), m_strCopyControl);
    xml.SetAttributeInt(copy, u"CopyHeader", m_bCopyHeader ? 1 : 0);
    return el;
}

void CVyxCtrlDate::ReadDefinition(const XMLNode* el)
{
    CVyxCtrl::ReadDefinition(el);
    if (!el) {
        // Even without an element the control must be registered, since the normal path does so
        // only at its end.
        RegisterWithPage();
        return;
    }
    const XMLTree& xml = Xml();
    XMLNode* node = nullptr;
    std::int32_t n = 0;
    ReadTextElement(el, u"Default", m_strDefault);
    // "05" sets m_nNumber to 5; a missing or empty caption leaves it unchanged.
    if (ReadTextElement(el, u"Caption", m_strValue) && !m_strValue.isEmpty())
        m_nNumber = m_strValue.trimmed().toInt(); // 0 for a text that is no number
    // The XML getters return 0 on success, so a missing element or attribute keeps the member's
    // current value.
    if (xml.FindNode(el, node, u"Font") == 0)
        DateReadFont(xml, node, m_lf);
    if (xml.FindNode(el, node, u"Alignment") == 0) {
        if (xml.GetAttributeInt(node, u"Horizontal", n) == 0)
            m_nHAlign = n;
        if (xml.GetAttributeInt(node, u"Vertical", n) == 0)
            m_nVAlign = n;
    }
    if (xml.FindNode(el, node, u"States") == 0) {
        QString text;
        if (xml.GetAttribute(node, u"SubType", text) == 0) {
            int value = 0;
            if (!NameToDateSubType(text, value)) {
                int number = 0;
                // When the name is unknown, a number from 1 to 4 is taken directly: "3" gives 3,
                // while "9" or any other text falls back to kDateYear.
                value = DateAttrNumber(text, number) && number >= 1 && number <= 4 ? number : kDateYear;
            }
            m_eSubType = value;
        }
        // An id must fit 16 bits. 70000 clears the link, where a bare cast would turn it into 4464
        // and point at another control.
        if (xml.GetAttributeInt(node, u"ConnectedNext", n) == 0)
            m_idConnectedNext =
                n > 0 && n <= 65535 ? CKvrNode::ControlId(std::uint16_t(n), m_ControlId.PageId()) : CKvrNode::ControlId();
        if (xml.GetAttribute(node, u"DrawType", text) == 0) {
            int value = 0;
            if (!NameToDateDrawType(text, value)) {
                int number = 0;
                // The same fallback as for SubType, with 1 to 3 as the accepted numbers.
                value = DateAttrNumber(text, number) && number >= 1 && number <= 3 ? number : kDateNormalCount;
            }
            m_eDrawType = value;
        }
        if (xml.GetAttributeInt(node, u"LongName", n) == 0)
            m_nLongName = n == 1 ? 1 : 0;
        if (xml.GetAttributeInt(node, u"TextLength", n) == 0)
            m_nTextLength = std::max(0, int(n)); // the drawing caps it at one cell per pixel
        if (xml.GetAttributeInt(node, u"AutomaticFill", n) == 0)
            m_bAutomaticFill = n != 0;
    }
    if (xml.FindNode(el, node, u"CopyControl") == 0) {
        if (xml.GetAttributeInt(node, u"CopyHeader", n) == 0)
            m_bCopyHeader = n != 0;
        xml.GetText(node, m_strCopyControl);
    }
    // This must follow the States block, because the implied length depends on the subtype read
    // there. A stored length other than 0 is kept.
    if (m_nTextLength == 0)
        m_nTextLength = ImpliedTextLength();
    RegisterWithPage();
}

// ---- saved data

XMLNode* CVyxCtrlDate::WriteData()
{
    XMLNode* el = CVyxCtrl::WriteData();
    AppendTextElement(el, QStringLiteral("Value"), m_strValue);
    return el;
}

void CVyxCtrlDate::ReadData(const XMLNode* el)
{
    CVyxCtrl::ReadData(el);
    if (!el)
        return;
    // Without a "Value" child the current value stays.
    ReadTextElement(el, u"Value", m_strValue);
}

void CVyxCtrlDate::CopyData(const CVyxCtrl& source)
{
    CVyxCtrl::CopyData(source);
    // The value is fetched through the base interface, so source need not be a date field.
    m_strValue = source.GetValue();
}
