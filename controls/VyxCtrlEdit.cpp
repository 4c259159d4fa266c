// The text field: tables, definition XML, chain walks and the small operations.

#include "controls/VyxCtrlEdit.h"
#include "controls/FieldChain.h"

#include "controls/EnumNameTable.h"
#include "controls/VyxCtrlFactory.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QSet>

#include <algorithm>

namespace {

// Translates the text field's settings between numbers and names, reads and writes its definition,
// and runs the operations that cover a chain of linked fields. The fields of a chain refer to one
// another by control id and are looked up through the page, so the links must carry the right page
// number. ReadDefinition takes names as well as older numeric values, settles the SubType from
// links and names where needed, and registers the field last. The SubType catalogue is built once,
// and its row order decides which button a SubType gets.
const EnumNameTable& EditDrawTypeTable()
{
    static const EnumNameTable t{{u"Normal", 0}, {u"Structured", 1}, {u"Currency", 2}};
    return t;
}

const EnumNameTable& EditLeadingZeroesTable()
{
    // ReadDefinition also accepts these values as plain numbers, so renumbering an entry would
    // change the meaning of definitions that hold numbers.
    static const EnumNameTable t{{u"None", 0},          {u"LeadingZeroes", 1},   {u"FollowingZeroes", 2},
                                 {u"LeadingSpaces", 3}, {u"FollowingSpaces", 4}, {u"Nochange", 5}};
    return t;
}

// Button command of each SubType's first catalogue row (0 = none).
int EditButtonOf(int subType)
{
    switch (subType) {
    case 9: return 998;
    case 10: return 995;
    case 11: return 994;
    case 12:
    case 13: return 993;
    case 14: return 989;
    case 24: return 997;
    case 26: return 988;
    case 29:
    case 43: return 987;
    case 51: return 986;
    case 56:
    case 57: return 990;
    case 6: return 0; // the first row (category N) has no button
    // Reached only by SubTypes not listed above: 18 gives 990, whereas 24 has already returned
    // 997. 0 to 5, 7 and 8 have no button.
    default: return (subType >= 15 && subType <= 55) ? 990 : 0;
    }
}

int EditClampInt(std::int32_t v, int lo, int hi)
{
    return std::clamp<int>(v, lo, hi);
}

} // namespace

// A SubType can stand in several categories, as 18 does in 2 and 3, and 6 even has different
// buttons: none in category 0 and 997 in category 1. Rows must be looked up by category and
// SubType where that difference matters.
const std::vector<EditSubTypeCatalogRow>& EditSubTypeCatalog()
{
    static const std::vector<EditSubTypeCatalogRow> rows = [] {
        std::vector<EditSubTypeCatalogRow> r;
        const auto add = [&r](int category, std::initializer_list<int> subTypes) {
            for (int s : subTypes) {
                int button = EditButtonOf(s);
                if (category == 1 && s == 6)
                    button = 997; // "Országkód gombbal"
                // Caption ids are the string-table numbers 59800 + SubType (the texts are the
                // SubType captions).
                r.push_back({std::uint16_t(59800 + s), s, std::uint16_t(button), category});
            }
        };
        // The categories are added in ascending order, and EditSubTypeButtonId depends on it: with
        // category 1 first, SubType 6 would report 997 instead of 0.
        add(0, {0, 7, 1, 6, 2, 3, 4, 5, 8});
        add(1, {50, 9, 6, 10, 11, 12, 13, 46, 47, 51, 57, 55, 56});
        add(2, {26, 14, 25, 15, 16, 17, 18, 19, 20, 21, 22, 23, 52, 53, 54});
        add(3, {24, 48, 49, 18, 19, 20, 16, 17, 22});
        std::initializer_list<int> work{27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
        add(4, work);
        return r;
    }();
    return rows;
}

// The first row with the SubType wins, whatever its category. A SubType that is not in the
// catalogue gives 0, the same as one without a button.
int EditSubTypeButtonId(int subType)
{
    for (const EditSubTypeCatalogRow& row : EditSubTypeCatalog())
        if (row.subType == subType)
            return row.buttonId;
    return 0;
}

bool EditSubTypeButtonLeft(int subType)
{
    switch (subType) {
    case 6:
    case 24:
    case 38:
    case 46:
    case 47:
    case 57: return true;
    default: return false;
    }
}

const QString& EditDrawTypeToName(int value)
{
    return EditDrawTypeTable().ValueToName(value);
}

bool NameToEditDrawType(const QString& name, int& value)
{
    return EditDrawTypeTable().NameToValue(name, value);
}

const QString& EditLeadingZeroesToName(int value)
{
    return EditLeadingZeroesTable().ValueToName(value);
}

bool NameToEditLeadingZeroes(const QString& name, int& value)
{
    return EditLeadingZeroesTable().NameToValue(name, value);
}

std::function<void(CVyxCtrlEdit*, bool, double)> CVyxCtrlEdit::s_summaryHook;

CVyxCtrlEdit::CVyxCtrlEdit(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrlEditorOwner(wnd, page, kVyxEdit, id, tab)
{
    m_dwStyle = 0x50030000;
    m_bReadOnly = false;
    if (page)
        SetPageNumber(page->m_nPageId);
}

// The links are copied as ids, not as fields. The copy therefore refers to controls with the same
// numbers on its own page, once SetPageNumber has moved the links there.
CVyxCtrlEdit::CVyxCtrlEdit(const CVyxCtrlEdit& s, CDocPageSettings* page)
    : CVyxCtrlEditorOwner(s, page)
    , m_idConnectedNext(s.m_idConnectedNext)
    , m_idConnectedPrev(s.m_idConnectedPrev)
    , m_nTextLength(s.m_nTextLength)
    , m_bNumeric(s.m_bNumeric)
    , m_nMinValue(s.m_nMinValue)
    , m_nMaxValue(s.m_nMaxValue)
    , m_bRightAlignment(s.m_bRightAlignment)
    , m_nDecimals(s.m_nDecimals)
    , m_bHScroll(s.m_bHScroll)
    , m_strSummary(s.m_strSummary)
    , m_strSummaryPage(s.m_strSummaryPage)
    , m_bDomestic(s.m_bDomestic)
    , m_strAttachedFile(s.m_strAttachedFile)
    , m_eDrawType(s.m_eDrawType)
    , m_eSubType(s.m_eSubType)
    , m_eLeadingZeroes(s.m_eLeadingZeroes)
    , m_nTreeLabelOwner(s.m_nTreeLabelOwner)
{
    // Comes before registration, so that the field and both its links already carry the new page
    // number when the page gets to know it.
    if (page)
        SetPageNumber(page->m_nPageId);
    RegisterWithPage();
}

CVyxCtrlEdit::~CVyxCtrlEdit()
{
    CloseEditor();
}

// ---- chain

CVyxCtrlEdit* CVyxCtrlEdit::NextField() const
{
    // The link is an id that is resolved at each call, so the result can be null even when an id
    // is set. ReadDefinition allows for that.
    return fieldchain::Linked(this, m_pPage, m_idConnectedNext, kVyxEdit);
}

CVyxCtrlEdit* CVyxCtrlEdit::PrevField() const
{
    return fieldchain::Linked(this, m_pPage, m_idConnectedPrev, kVyxEdit);
}

CVyxCtrlEdit* CVyxCtrlEdit::FirstField() const
{
    return fieldchain::First(this);
}

std::vector<CVyxCtrlEdit*> CVyxCtrlEdit::Chain(bool ownTagStop) const
{
    return fieldchain::Walk(this, ownTagStop);
}

// Finds the control whose tree label depends on this field and has it rebuild its name. Nothing
// happens when no owner is recorded, when the field has no document or when the key no longer
// finds a control.
void CVyxCtrlEdit::RebuildTreeLabel() const
{
    // The label owner is recorded on the field that carries the chain's XML name.
    const CVyxCtrlEdit* label = m_strXmlName.isEmpty() ? FirstField() : this;
    if (!label || label->m_nTreeLabelOwner == 0)
        return;
    if (CKvrEditorDoc* doc = GetDocument())
        if (CVyxCtrl* owner = doc->FindControlByKey(label->m_nTreeLabelOwner))
            owner->BuildNameOnTree(true);
}

// ---- small operations

bool CVyxCtrlEdit::IsDefault() const
{
    // The chain counts as one value: a single field that differs from its default makes the whole
    // answer false.
    for (const CVyxCtrlEdit* f : Chain(true))
        if (f->m_strValue != f->m_strDefault)
            return false;
    return true;
}

CVyxRect CVyxCtrlEdit::GetFullRect(bool withChain) const
{
    CVyxRect r = CVyxCtrl::GetFullRect(false);
    if (!withChain)
        return r;
    // Starting from the first field gives the same rectangle whichever field of the chain is
    // asked. The calls below pass false, since true would walk the chain again from inside the
    // walk.
    const std::vector<CVyxCtrlEdit*> chain = FirstField()->Chain(true);
    r = chain.front()->GetFullRect(false);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        // The result is the smallest rectangle around the fields: one spanning x 10 to 50 and
        // another 60 to 100 give 10 to 100, gap included.
        const CVyxRect o = chain[i]->GetFullRect(false);
        r.left = std::min(r.left, o.left);
        r.top = std::min(r.top, o.top);
        r.right = std::max(r.right, o.right);
        r.bottom = std::max(r.bottom, o.bottom);
    }
    return r;
}

// Applies to the whole chain. Enabling does not override read-only: such a field stays closed to
// editing.
void CVyxCtrlEdit::DisableEdit(bool disable)
{
    for (CVyxCtrlEdit* f : Chain(false))
        f->m_bEnEdit = disable ? false : !f->m_bReadOnly;
}

// The links hold a page number beside the control id and must move with the field, or NextField
// and PrevField would look for the old page's controls. A link whose Value is 0 means no neighbour
// and is left alone.
void CVyxCtrlEdit::SetPageNumber(std::uint16_t page)
{
    CVyxCtrl::SetPageNumber(page);
    if (m_idConnectedNext.Value != 0)
        m_idConnectedNext.SetPageId(page);
    if (m_idConnectedPrev.Value != 0)
        m_idConnectedPrev.SetPageId(page);
}

CVyxCtrl* CVyxCtrlEdit::HitTest(int x, int y, bool forced)
{
    CVyxCtrl* hit = CVyxCtrl::HitTest(x, y, forced);
    // While an editor is open the field reports no hit, unless the caller forces the test.
    return hit && (forced || !m_pEditor) ? hit : nullptr;
}

// Deactivating ends the edit first and cannot fail. Activating goes through OnClicked, and the
// field is marked active only if that succeeds.
bool CVyxCtrlEdit::SetActive(bool active)
{
    if (!active) {
        EndEdit();
        m_bActive = false;
        return true;
    }
    if (!OnClicked())
        return false;
    m_bActive = true;
    return true;
}

// ---- definition XML

XMLNode* CVyxCtrlEdit::WriteDefinition()
{
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    const auto child = [&](const QString& name, const QString& text) { return AppendTextElement(el, name, text); };
    child(QStringLiteral("Default"), m_strDefault);
    // "Caption" carries the current value, and ReadDefinition puts it back into m_strValue.
    child(QStringLiteral("Caption"), m_strValue);
    XMLNode* font = child(QStringLiteral("Font"), {});
    WriteFontAttributes(font);
    XMLNode* align = child(QStringLiteral("Alignment"), {});
    xml.SetAttributeInt(align, u"Horizontal", m_nHAlign);
    xml.SetAttributeInt(align, u"Vertical", m_nVAlign);
    xml.SetAttributeInt(align, u"HScroll", m_bHScroll ? 1 : 0);
    XMLNode* states = child(QStringLiteral("States"), {});
    xml.SetAttribute(states, u"SubType", EditSubTypeToName(m_eSubType));
    // Only the id part of a link is written. The page number is left out, and ReadDefinition
    // supplies it from the field's own id.
    xml.SetAttributeInt(states, u"ConnectedNext", m_idConnectedNext.ID());
    xml.SetAttributeInt(states, u"ConnectedPrev", m_idConnectedPrev.ID());
    xml.SetAttributeInt(states, u"TextLength", m_nTextLength);
    xml.SetAttribute(states, u"DrawType", EditDrawTypeToName(m_eDrawType));
    xml.SetAttributeInt(states, u"RightAlignment", m_bRightAlignment ? 1 : 0);
    xml.SetAttribute(states, u"Summary", m_strSummary);
    xml.SetAttribute(states, u"SummaryPage", m_strSummaryPage);
    XMLNode* prop = child(QStringLiteral("TextProp"), {});
    xml.SetAttributeInt(prop, u"CharType", m_bNumeric ? 1 : 0);
    xml.SetAttributeInt(prop, u"Decimals", m_nDecimals);
    xml.SetAttributeInt(prop, u"MinValue", m_nMinValue);
    xml.SetAttributeInt(prop, u"MaxValue", m_nMaxValue);
    xml.SetAttribute(prop, u"LeadingZeroes", EditLeadingZeroesToName(m_eLeadingZeroes));
    XMLNode* copy = child(QStringLiteral("CopyControl"), m_strCopyControl);
    xml.SetAttributeInt(copy, u"CopyHeader", m_bCopyHeader ? 1 : 0);
    return el;
}

namespace {

void EditReadFont(const XMLTree& xml, const XMLNode* font, CLogFont& lf)
{
    // Starts from a fresh font, so an attribute missing from the element gets the CLogFont default
    // and not the value of the earlier font.
    lf = CLogFont();
    std::int32_t n = 0;
    const auto read = [&](QStringView name, auto& member, int lo, int hi) {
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

// The base is read first, because later steps need the XML name, the tooltip and the control id.
// For most settings a missing element or attribute keeps the present value; the summary texts and
// "LeadingZeroes" are reset instead when their element is there. A null element still registers
// the field.
void CVyxCtrlEdit::ReadDefinition(const XMLNode* el)
{
    CVyxCtrl::ReadDefinition(el);
    if (!el) {
        RegisterWithPage();
        return;
    }
    const XMLTree& xml = Xml();
    XMLNode* node = nullptr;
    std::int32_t n = 0;
    ReadTextElement(el, u"Default", m_strDefault);
    ReadTextElement(el, u"Caption", m_strValue);
    if (xml.FindNode(el, node, u"Font") == 0)
        EditReadFont(xml, node, m_lf);
    if (xml.FindNode(el, node, u"Alignment") == 0) {
        if (xml.GetAttributeInt(node, u"Horizontal", n) == 0)
            m_nHAlign = n;
        if (xml.GetAttributeInt(node, u"Vertical", n) == 0)
            m_nVAlign = n;
        if (xml.GetAttributeInt(node, u"HScroll", n) == 0)
            m_bHScroll = n != 0;
    }
    bool fromOldNumber = false;
    if (xml.FindNode(el, node, u"States") == 0) {
        QString text;
        if (xml.GetAttribute(node, u"SubType", text) == 0) {
            int value = 0;
            if (NameToEditSubType(text, value)) {
                m_eSubType = value;
            } else {
                // Text that is not a known name is converted from the older numbering. The flag is
                // set even when the conversion gives no result, because it opens the closer look
                // at links and names further down.
                const int migrated = EditSubTypeFromText(text);
                fromOldNumber = true;
                if (migrated >= 0)
                    m_eSubType = migrated; // old 6 leaves the SubType as it was
            }
        }
        // Has to follow the SubType, since the XML name is changed only for fields of this kind.
        if (m_eSubType == kEditTeaor && m_strXmlName == QStringLiteral("TEÁOR"))
            m_strXmlName = QStringLiteral("TEÁOR25");
        const std::uint16_t page = m_ControlId.PageId();
        // Control ids have 16 bits. A number outside 1 to 65535 gives an empty link, as a cast
        // would wrap 70000 to 4464 and tie the field to an unrelated control.
        if (xml.GetAttributeInt(node, u"ConnectedNext", n) == 0)
            m_idConnectedNext = n > 0 && n <= 65535 ? CKvrNode::ControlId(std::uint16_t(n), page) : CKvrNode::ControlId();
        if (xml.GetAttributeInt(node, u"ConnectedPrev", n) == 0)
            m_idConnectedPrev = n > 0 && n <= 65535 ? CKvrNode::ControlId(std::uint16_t(n), page) : CKvrNode::ControlId();
        // A negative length becomes 0.
        if (xml.GetAttributeInt(node, u"TextLength", n) == 0)
            m_nTextLength = std::max(0, int(n));
        if (xml.GetAttribute(node, u"DrawType", text) == 0) {
            int value = 0;
            if (NameToEditDrawType(text, value))
                m_eDrawType = value;
            else {
                xml.GetAttributeInt(node, u"DrawType", n);
                m_eDrawType = n == 1 || n == 2 ? int(n) : 0;
            }
        }
        if (xml.GetAttributeInt(node, u"RightAlignment", n) == 0)
            m_bRightAlignment = n != 0;
        m_strSummary.clear();
        xml.GetAttribute(node, u"Summary", m_strSummary);
        // A stored "0" means that there is no summary, so it is treated like an empty text.
        if (m_strSummary == QStringLiteral("0"))
            m_strSummary.clear();
        m_strSummaryPage.clear();
        xml.GetAttribute(node, u"SummaryPage", m_strSummaryPage);
    }
    if (xml.FindNode(el, node, u"TextProp") == 0) {
        if (xml.GetAttributeInt(node, u"CharType", n) == 0)
            m_bNumeric = n != 0;
        if (xml.GetAttributeInt(node, u"Decimals", n) == 0)
            m_nDecimals = EditClampInt(n, -100, 100);
        if (xml.GetAttributeInt(node, u"MinValue", n) == 0)
            m_nMinValue = n;
        if (xml.GetAttributeInt(node, u"MaxValue", n) == 0)
            m_nMaxValue = n;
        QString text;
        // A missing attribute does not keep the present value here; it selects kLzLeadingZeroes.
        if (xml.GetAttribute(node, u"LeadingZeroes", text) != 0) {
            m_eLeadingZeroes = kLzLeadingZeroes;
        } else {
            int value = 0;
            if (NameToEditLeadingZeroes(text, value)) {
                m_eLeadingZeroes = value;
            } else {
                n = 1;
                xml.GetAttributeInt(node, u"LeadingZeroes", n);
                // Numbers from the table are taken over and the rest falls back: 3 gives
                // LeadingSpaces, while 1 and 9 both give kLzLeadingZeroes.
                m_eLeadingZeroes = (n == 0 || (n >= 2 && n <= 5)) ? int(n) : kLzLeadingZeroes;
            }
        }
    }
    if (xml.FindNode(el, node, u"CopyControl") == 0) {
        if (xml.GetAttributeInt(node, u"CopyHeader", n) == 0)
            m_bCopyHeader = n != 0;
        xml.GetText(node, m_strCopyControl);
    }
    // Old definitions: the kind of a Standard field follows from its links and names.
    if (m_eSubType == kEditStandard) {
        // The order of the tests matters. A field in the middle of a chain has both links, and the
        // test for a previous one makes it a continuation; only a field without a predecessor can
        // become multiline.
        if (fromOldNumber) {
            if (m_strXmlName == QStringLiteral("Jelleg"))
                m_eSubType = 50;
            else if (m_idConnectedPrev.ID() != 0)
                m_eSubType = kEditTextNextItem;
            else if (m_idConnectedNext.ID() != 0) {
                // The next field may not be found on the page. It then counts as not structured,
                // and this field becomes multiline.
                const CVyxCtrlEdit* next = NextField();
                if (!next || next->m_eDrawType != kEditDrawStructured)
                    m_eSubType = kEditMultiline;
            }
        }
        // Runs for definitions with SubType names too, and overrides a kind chosen just above when
        // the tooltip matches.
        if (m_eSubType != kEditMellekletNeve && m_strToolTip == QStringLiteral("A mellékletek megnevezése"))
            m_eSubType = kEditMellekletNeve;
    }
    // Registration waits until the XML name, the links and the SubType have their final values.
    RegisterWithPage();
}
