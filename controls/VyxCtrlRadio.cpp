/*
 * Implements one option of a radio group, where the group exists only as id links between options
 * on the same page. Links are looked up on each use, and the walks along them remember the options
 * they have passed, so rings end. A click moves to the master of a mirrored option, clears the
 * rest of its chain and ticks the master, while SetChecked carries each change to the mirrors. In
 * filing XML the option with an XmlName speaks for itself and the nameless options after it.
 * Reading a filing ticks the matching option through the same click path.
 */
#include "controls/VyxCtrlRadio.h"

#include "controls/EnumNameTable.h"
#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QPainter>

#include <algorithm>
#include <unordered_set>

// While this is false, ModifySummary ignores every contribution.
bool g_bRadioRefillAttachments = false;

namespace {

const EnumNameTable& RadioKindNameTable()
{
    // The numbers are the kind values themselves. ReadDefinition also accepts them as digits where
    // the name is not known.
    static const EnumNameTable table{{u"Standard", 0}, {u"Underscore", 1}, {u"Text", 2}};
    return table;
}

void RadioRepage(CKvrNode::ControlId& link, std::uint16_t page)
{
    // A value of 0 means no link. Adding a page to it would make it look set: page 3 would turn 0
    // into 196608.
    if (link.Value != 0)
        link.SetPageId(page);
}

QString RadioBoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The text an option stands for in the filing XML: its XmlTagValue, else its caption.
QString RadioOptionValue(const CVyxCtrlRadio* option)
{
    return option->m_strXmlTagValue.isEmpty() ? option->m_strCaption : option->m_strXmlTagValue;
}

} // namespace

const QString& CVyxCtrlRadio::KindToName(int kind)
{
    return RadioKindNameTable().ValueToName(kind);
}

bool CVyxCtrlRadio::NameToKind(const QString& name, int& kind)
{
    return RadioKindNameTable().NameToValue(name, kind);
}

CVyxCtrlRadio::CVyxCtrlRadio(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrlCheckValue(wnd, page, kVyxRadio, id, tab)
{
    m_dwStyle = 0x50010009;
    m_bReadOnly = false;
}

CVyxCtrlRadio::CVyxCtrlRadio(const CVyxCtrlRadio& s, CDocPageSettings* page)
    : CVyxCtrlCheckValue(s, page)
    , m_nLineWidth(s.m_nLineWidth)
    , m_idNext(s.m_idNext)
    , m_idPrev(s.m_idPrev)
    , m_idConnected(s.m_idConnected)
    , m_idConnectedEdit(s.m_idConnectedEdit)
    , m_idConnectedFrom(s.m_idConnectedFrom)
    , m_idCooperate(s.m_idCooperate)
    , m_strCaption(s.m_strCaption)
    , m_eKind(s.m_eKind)
{
    // The links were copied with the source's page number. SetPageNumber moves them along with the
    // control's own id, and this happens before the control registers.
    if (page)
        SetPageNumber(page->m_nPageId);
    RegisterWithPage();
}

void CVyxCtrlRadio::SetPageNumber(std::uint16_t page)
{
    // The linked controls are on the same page as the option, so all six links must change page
    // together with it.
    CVyxCtrl::SetPageNumber(page);
    for (CKvrNode::ControlId* link :
         {&m_idNext, &m_idPrev, &m_idConnected, &m_idConnectedEdit, &m_idConnectedFrom, &m_idCooperate})
        RadioRepage(*link, page);
}

// ---- links

CVyxCtrl* CVyxCtrlRadio::ResolveControl(CKvrNode::ControlId link) const
{
    if (link.Value == 0 || !m_pPage)
        return nullptr;
    // Only the id part is used and the search stays on this option's page. A target that is not
    // there gives null, which callers must expect.
    return m_pPage->FindControlByID(link.ID());
}

CVyxCtrlRadio* CVyxCtrlRadio::ResolveRadio(CKvrNode::ControlId link) const
{
    CVyxCtrl* control = ResolveControl(link);
    // A link may point to a control of another type. Checking the type first keeps the static cast
    // valid.
    return control && control->m_nType == kVyxRadio ? static_cast<CVyxCtrlRadio*>(control) : nullptr;
}

// Goes back along the previous links. If A, B and C form a ring and the walk starts at A, it
// visits B and C, meets A again and returns C.
CVyxCtrlRadio* CVyxCtrlRadio::FirstOfChain()
{
    std::unordered_set<const CVyxCtrlRadio*> seen{this};
    CVyxCtrlRadio* option = this;
    while (CVyxCtrlRadio* prev = option->ResolveRadio(option->m_idPrev)) {
        if (!seen.insert(prev).second)
            break; // a ring of previous links: stop where it closes
        option = prev;
    }
    return option;
}

// Follows the links from a mirror back to the option it mirrors, until one has no such link. An
// option that mirrors nothing is its own master.
CVyxCtrlRadio* CVyxCtrlRadio::Master()
{
    std::unordered_set<const CVyxCtrlRadio*> seen{this};
    CVyxCtrlRadio* option = this;
    while (CVyxCtrlRadio* from = option->ResolveRadio(option->m_idConnectedFrom)) {
        if (!seen.insert(from).second)
            break;
        option = from;
    }
    return option;
}

// A chain can hold several parts, each beginning at an option with an XmlName. For A (named), B, C
// (named), D, the walk from A gives A and B with ownPart, and all four without it. The starting
// option is included whether it has a name or not.
std::vector<CVyxCtrlRadio*> CVyxCtrlRadio::ChainFrom(bool ownPart) const
{
    std::vector<CVyxCtrlRadio*> chain;
    std::unordered_set<const CVyxCtrlRadio*> seen;
    auto* option = const_cast<CVyxCtrlRadio*>(this);
    while (option && seen.insert(option).second) {
        if (ownPart && option != this && !option->m_strXmlName.isEmpty())
            break;
        chain.push_back(option);
        option = option->ResolveRadio(option->m_idNext);
    }
    return chain;
}

// ---- state

bool CVyxCtrlRadio::SetChecked(bool checked, bool redraw)
{
    // The return value is this option's state before the call, not that of any mirror.
    const bool previous = m_bChecked;
    // The mirrors (connected, cooperating) are walked with a list and a visited set, so rings of
    // mirrors end and deep mirror chains use no stack.
    std::vector<CVyxCtrlRadio*> pending{this};
    std::unordered_set<const CVyxCtrlRadio*> seen{this};
    while (!pending.empty()) {
        CVyxCtrlRadio* option = pending.back();
        pending.pop_back();
        option->m_bChecked = checked;
        if (redraw && option->m_pParentWnd)
            option->m_pParentWnd->InvalidateRect(option->GetRect(), true);
        for (CVyxCtrlRadio* mirror :
             {option->ResolveRadio(option->m_idConnected), option->ResolveRadio(option->m_idCooperate)}) {
            // A mirror that already has the wanted state is not entered, so the change does not
            // pass through it to its own mirrors.
            if (mirror && mirror != option && mirror->m_bChecked != checked && seen.insert(mirror).second)
                pending.push_back(mirror);
        }
    }
    return previous;
}

bool CVyxCtrlRadio::OnClicked()
{
    if (g_bDesignerMode || !IsEditable())
        return false;
    // Redrawn only when the option's page is the one shown.
    const bool redraw = m_pParentWnd && m_pParentWnd->GetControl(GetId()) == this;
    CVyxCtrlRadio* master = Master();
    // The other options are cleared first and the master is ticked last. Clearing spreads to
    // mirrors, so in the opposite order it could undo the tick that was just set.
    for (CVyxCtrlRadio* option : master->FirstOfChain()->ChainFrom(false))
        if (option != master)
            option->SetChecked(false, redraw);
    master->SetChecked(true, redraw);
    return true;
}

void CVyxCtrlRadio::ResetToDefault()
{
    // Covers this option and those after it, not the ones before. The first read-only option ends
    // the walk and keeps its state, as do the options behind it.
    for (CVyxCtrlRadio* option : ChainFrom(false)) {
        if (option->m_bReadOnly)
            break;
        // Written directly and not through SetChecked, so mirrors do not follow. ClearValue resets
        // linked controls itself for that reason.
        option->m_bChecked = option->m_bDefault;
    }
    CKvrVyxCtrlNode::ResetToDefault();
}

void CVyxCtrlRadio::ClearValue()
{
    if (g_bDesignerMode || !IsEditable())
        return;
    const auto resetAndInvalidate = [](CVyxCtrl* control) {
        if (!control)
            return;
        control->ResetToDefault();
        if (control->m_pParentWnd)
            control->m_pParentWnd->InvalidateRect(control->GetRect(), true);
    };
    // Starts from the master's first option, so clearing any option or mirror clears the whole
    // group. Missing links arrive as null and are skipped by the lambda.
    for (CVyxCtrlRadio* option : Master()->FirstOfChain()->ChainFrom(false)) {
        resetAndInvalidate(option);
        resetAndInvalidate(option->ResolveControl(option->m_idConnected));
        resetAndInvalidate(option->ResolveControl(option->m_idConnectedEdit));
        resetAndInvalidate(option->ResolveRadio(option->m_idCooperate));
    }
}

bool CVyxCtrlRadio::IsDefault() const
{
    // Compares only this option's own part of the chain, the same options that GetXmlText looks
    // at.
    for (const CVyxCtrlRadio* option : ChainFrom(true))
        if (option->m_bChecked != option->m_bDefault)
            return false;
    return true;
}

void CVyxCtrlRadio::DisableEdit(bool disable)
{
    // The setting applies to options from this one onwards. Enabling never makes a read-only
    // option editable.
    for (CVyxCtrlRadio* option : ChainFrom(false))
        option->m_bEnEdit = !disable && !option->m_bReadOnly;
}

CVyxRect CVyxCtrlRadio::GetFullRect(bool withChain) const
{
    // The rectangles are normalized before they are joined, because the minimum and maximum below
    // need their edges in order.
    CVyxRect rect = GetRect().Normalized();
    if (!withChain)
        return rect;
    auto* self = const_cast<CVyxCtrlRadio*>(this);
    for (const CVyxCtrlRadio* option : self->FirstOfChain()->ChainFrom(true)) {
        const CVyxRect r = option->GetRect().Normalized();
        rect.left = std::min(rect.left, r.left);
        rect.top = std::min(rect.top, r.top);
        rect.right = std::max(rect.right, r.right);
        rect.bottom = std::max(rect.bottom, r.bottom);
    }
    return rect;
}

void CVyxCtrlRadio::ModifySummary(CVyxCtrl* contributor, double amount)
{
    if (!g_bRadioRefillAttachments || !contributor)
        return;
    MarkCurrentPageModified();
    // Keeps one entry per contributor, so a new amount replaces the old one and does not add to
    // it. With amounts 500 and 0 the option is ticked; when the 500 becomes 0, none is left and it
    // is unticked.
    m_mapSummary[contributor->GetControlId().Value] = amount != 0.0;
    const bool any = std::any_of(m_mapSummary.begin(), m_mapSummary.end(), [](const auto& e) { return e.second; });
    // Ticking goes through the click so that the other options are cleared. Unticking touches this
    // option and its mirrors only and selects no other option.
    if (any)
        OnClicked();
    else
        SetChecked(false, true);
}

void CVyxCtrlRadio::ValidateReferences()
{
    if (!g_bDesignerMode)
        return;
    for (CKvrNode::ControlId* link :
         {&m_idNext, &m_idPrev, &m_idConnected, &m_idConnectedEdit, &m_idConnectedFrom, &m_idCooperate})
        if (link->Value != 0 && !ResolveControl(*link))
            *link = {};
}

void CVyxCtrlRadio::UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                                   const std::map<QString, QString>& names)
{
    CVyxCtrl::UpdateTreeText(ids, names);
    for (CKvrNode::ControlId* link :
         {&m_idNext, &m_idPrev, &m_idConnected, &m_idConnectedEdit, &m_idConnectedFrom, &m_idCooperate}) {
        if (link->Value == 0)
            continue;
        for (const auto& [from, to] : ids)
            if (CKvrNode::ControlId(from).ID() == link->ID()) {
                // Only the id changes and the page part stays. The loop must stop at the first
                // match: with 5→7 and 7→9 in the map, a link to 5 has to end at 7 and not be
                // mapped again to 9.
                link->SetID(CKvrNode::ControlId(to).ID());
                break;
            }
    }
}

// ---- filing XML

bool CVyxCtrlRadio::GetXmlText(QString& text) const
{
    text.clear();
    if (m_strXmlName.isEmpty())
        return false;
    for (const CVyxCtrlRadio* option : ChainFrom(true)) {
        if (!option->m_bChecked)
            continue;
        text = RadioOptionValue(option);
        // Only the part after the first bar is filed: "1|igen" gives "igen".
        if (const qsizetype bar = text.indexOf(u'|'); bar >= 0)
            text = text.mid(bar + 1);
        // The text of the connected edit is appended, so "egyéb" with "kert" in the edit gives
        // "egyéb: kert". SetFromXML takes this form apart again.
        if (const CVyxCtrl* edit = option->ResolveControl(option->m_idConnectedEdit))
            text += QStringLiteral(": ") + edit->GetValue();
        return true;
    }
    return false;
}

XMLNode* CVyxCtrlRadio::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    (void)context;
    m_pLastElement = nullptr;
    if (m_strXmlName.isEmpty())
        return nullptr;
    // With all set, the result is a bare element that does not depend on the state, or nothing if
    // the option is filed as an attribute.
    if (all)
        return m_eXmlTagType == kTagAttributum ? nullptr : tree.CreateNode(m_strXmlName);
    QString text;
    // The result is not needed: with no option ticked the text is empty, and BuildTextElement gets
    // it as such.
    GetXmlText(text);
    return BuildTextElement(tree, text);
}

void CVyxCtrlRadio::SetFromXML(XMLTree& tree, XMLNode* element)
{
    CTraceScope scope(u"CVyxCtrlRadio::SetFromXML", u"XmlName='%s' Page=%d ID=%d", m_strXmlName,
                      int(m_ControlId.PageId()), int(GetId()));
    if (m_strXmlName.isEmpty() || !element)
        return;
    QString text;
    tree.GetText(element, text);
    // An empty text selects nothing and leaves the present state as it is.
    if (text.isEmpty())
        return;
    const auto tick = [this](CVyxCtrlRadio* option) {
        // Going through the click clears the other options and updates the mirrors, which setting
        // the flag alone would not do.
        option->OnClicked();
        if (m_pPage)
            m_pPage->SetModified();
    };
    for (CVyxCtrlRadio* option : ChainFrom(true)) {
        const QString value = RadioOptionValue(option);
        // Compares the part after the bar, as GetXmlText writes it: "nem" ticks the option
        // "2|nem", while the full "2|nem" does not.
        if (const qsizetype bar = value.indexOf(u'|'); bar >= 0) {
            if (text == value.mid(bar + 1)) {
                tick(option);
                return;
            }
            continue;
        }
        if (text == value) {
            tick(option);
            return;
        }
        if (option->m_idConnectedEdit.Value != 0 && text.contains(u"egyéb:") && value == u"egyéb") {
            tick(option);
            // Skips the seven characters of "egyéb: ", including the space, so "egyéb: kert" puts
            // "kert" into the edit.
            if (CVyxCtrl* edit = option->ResolveControl(option->m_idConnectedEdit))
                edit->SetValue(text.mid(7));
            return;
        }
    }
}

// ---- definition XML

XMLNode* CVyxCtrlRadio::WriteDefinition()
{
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    XMLNode* states = el->AppendChild(xml.CreateNode(QStringLiteral("States")));
    xml.SetAttribute(states, u"Default", RadioBoolText(m_bDefault));
    xml.SetAttribute(states, u"ReadOnly", RadioBoolText(m_bReadOnly));
    // Links are written without their page part. On reading, SetID puts the id back into the link.
    xml.SetAttributeInt(states, u"NextID", m_idNext.ID());
    xml.SetAttributeInt(states, u"PrevID", m_idPrev.ID());
    xml.SetAttributeInt(states, u"Connected", m_idConnected.ID());
    xml.SetAttributeInt(states, u"ConnectedEdit", m_idConnectedEdit.ID());
    xml.SetAttributeInt(states, u"Cooperate", m_idCooperate.ID());
    XMLNode* value = el->AppendChild(xml.CreateNode(QStringLiteral("Value")));
    xml.SetAttribute(value, u"ActualBool", RadioBoolText(m_bChecked));
    XMLNode* sub = el->AppendChild(xml.CreateNode(QStringLiteral("SubType")));
    xml.SetAttribute(sub, u"Type", KindToName(m_eKind));
    // The last part depends on the kind: text options store their caption, the others their line
    // width. ReadDefinition branches the same way.
    if (m_eKind == kRadioText)
        WriteCaptionParts(sub, m_strCaption);
    else
        xml.SetAttributeInt(sub, u"LineWidth", m_nLineWidth);
    return el;
}

void CVyxCtrlRadio::ReadDefinition(const XMLNode* el)
{
    CVyxCtrl::ReadDefinition(el);
    if (el) {
        const XMLTree& xml = Xml();
        XMLNode* node = nullptr;
        std::int32_t n = 0;
        if (xml.FindNode(el, node, u"States") == 0) {
            // The default also sets the current state, which "Value" below may then replace.
            // Default 1 with ActualBool 0 gives an unticked option whose default is ticked, so the
            // two must be read in this order.
            if (xml.GetAttributeInt(node, u"Default", n) == 0)
                m_bDefault = m_bChecked = n == 1;
            if (xml.GetAttributeInt(node, u"ReadOnly", n) == 0)
                m_bReadOnly = n == 1;
            // The previous links are rebuilt when the page links its chains; PrevID is not read.
            const auto readLink = [&](const char16_t* name, CKvrNode::ControlId& link) {
                std::int32_t v = 0;
                // An absent attribute leaves the link unchanged.
                if (xml.GetAttributeInt(node, name, v) == 0)
                    link.SetID(std::uint16_t(v));
            };
            readLink(u"NextID", m_idNext);
            readLink(u"Connected", m_idConnected);
            readLink(u"ConnectedEdit", m_idConnectedEdit);
            readLink(u"Cooperate", m_idCooperate);
        }
        if (xml.FindNode(el, node, u"Value") == 0 && xml.GetAttributeInt(node, u"ActualBool", n) == 0)
            m_bChecked = n == 1;
        if (xml.FindNode(el, node, u"SubType") == 0) {
            QString text;
            if (xml.GetAttribute(node, u"Type", text) == 0) {
                int kind = 0;
                // If the name is unknown, the attribute is read as a number. 1 and 2 are taken as
                // they are and anything else becomes 0, "Standard".
                if (!NameToKind(text, kind)) {
                    n = 0;
                    xml.GetAttributeInt(node, u"Type", n);
                    kind = n == 1 || n == 2 ? n : 0;
                }
                m_eKind = kind;
            }
            // The kind has to be settled before this point, because it decides whether the element
            // holds a caption or a line width.
            if (m_eKind == kRadioText)
                ReadCaptionParts(node, m_strCaption);
            else if (xml.GetAttributeInt(node, u"LineWidth", n) == 0)
                m_nLineWidth = n;
        }
    }
    RegisterWithPage();
}

// ---- drawing

void CVyxCtrlRadio::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    if (!g_bDesignerMode && !m_bVisible)
        return;
    DrawCheckFace(painter, m_eKind, m_strCaption, m_nLineWidth, outputKind, GetTypeName());
    // Other outputs end here, so tab numbers and required marks appear on screen only.
    if (outputKind != kOutScreen)
        return;
    if (showTabNumbers)
        DrawTabNumber(painter, false);
    if (g_bDesignerMode || m_nRequiredState == 0)
        return;
    // The mark sits on the first option of the chain that has a place for it.
    for (CVyxCtrlRadio* option : ChainFrom(false)) {
        if (option->m_ePicturePos == kPicNone)
            continue;
        painter.save();
        // The state handed over becomes 0 once this option's tick differs from its default. The
        // position comes from the option found, but the state comes from the one being drawn.
        option->DrawRequiredMark(painter, m_bChecked != m_bDefault ? 0 : m_nRequiredState, false);
        painter.restore();
        break;
    }
}
