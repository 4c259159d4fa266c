// The dialog field: its structured address, the address dialog, definition and saved-data XML,
// drawing and designer properties.

#include "controls/VyxCtrlDialog.h"

#include "controls/EnumNameTable.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "patterns/TaggedAddress.h"
#include "platform/AppServices.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CTagoltcimPropertyDlg.h"

#include <QPainter>
#include <QWidget>

// Keeps one structured address as an XML element and shows it as a single line of text. A click
// runs the modal dialog on a clone of the address; an accepted result is cloned back and the text
// is rebuilt from it. The control owns m_pAddress and frees it through its XML tree, while
// m_strValue is only derived from the address or from the default text. Code that replaces the
// address must therefore bring the text up to date too. The definition carries the caption and
// layout, the saved data carries the address.
std::function<int(CTagoltcimPropertyDlg& dialog)> CVyxCtrlDialog::s_runHook;

namespace {

// The lowest byte is red, the next green, the third blue, so 0x000000FF gives pure red and
// 0x00FF0000 pure blue. The top byte is ignored.
QColor DialogDrawColor(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

CVyxCtrlDialog::CVyxCtrlDialog(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrlNoValue(wnd, page, kVyxDialog, id, tab)
{
    m_dwStyle = 0x50000000;
    m_nHAlign = 0;
    m_nVAlign = 0;
    if (page)
        SetPageNumber(page->m_nPageId);
    CreateEmptyAddress();
}

CVyxCtrlDialog::CVyxCtrlDialog(const CVyxCtrlDialog& s, CDocPageSettings* page)
    : CVyxCtrlNoValue(s, page)
    , m_strDefault(s.m_strDefault)
    , m_eSubType(s.m_eSubType)
{
    m_nHAlign = s.m_nHAlign;
    m_nVAlign = s.m_nVAlign;
    if (page)
        SetPageNumber(page->m_nPageId);
    RegisterWithPage();
    // Both controls delete their address in their destructors, so the copy needs a tree of its
    // own; a shared pointer would be freed twice.
    if (s.m_pAddress)
        m_pAddress = s.m_pAddress->Clone();
    else
        CreateEmptyAddress();
    // The copy shows what it holds (the caption while the address is empty), so that a fresh
    // field does not count as changed.
    UpdateValueText(m_pAddress);
}

CVyxCtrlDialog::~CVyxCtrlDialog()
{
    FreeAddress();
}

// Resets the pointer as well, which makes a second call harmless and lets CreateEmptyAddress build
// a new element, since that method builds only when the pointer is null.
void CVyxCtrlDialog::FreeAddress()
{
    if (m_pAddress)
        Xml().DeleteNode(m_pAddress);
    m_pAddress = nullptr;
}

// An existing address stays as it is, so a caller that wants a blank one calls FreeAddress first.
// The text ends up empty rather than set to the caption; UpdateValueText has to follow where the
// caption should show.
void CVyxCtrlDialog::CreateEmptyAddress()
{
    if (!m_pAddress)
        m_pAddress = CreateEmptyTagoltcim(Xml());
    m_strValue.clear();
}

// The old address is freed before the source is cloned, so the source must not be the control's
// own address or a node inside it. A null source gives the empty address.
void CVyxCtrlDialog::SetAddressCopy(const XMLNode* source)
{
    FreeAddress();
    if (!source) {
        CreateEmptyAddress();
        return;
    }
    m_pAddress = source->Clone();
    // Saved data of older versions names the parts without their prefixes.
    AddTagoltcimPrefixes(m_pAddress);
    UpdateValueText(m_pAddress);
}

// The default text is used when the address is null, cannot be formatted or formats to nothing.
// IsChanged compares the same two strings, so a field without address text counts as unchanged.
void CVyxCtrlDialog::UpdateValueText(const XMLNode* address)
{
    m_strValue.clear();
    QString text;
    if (address && FormatTagoltCim(address, text) && !text.isEmpty())
        m_strValue = text;
    else
        m_strValue = m_strDefault;
}

void CVyxCtrlDialog::EndEdit()
{
    CTraceScope scope(u"CVyxCtrlDialog::EndEdit");
}

XMLNode* CVyxCtrlDialog::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    (void)tree;
    (void)context;
    (void)all;
    m_pLastElement = nullptr;
    return nullptr;
}

// ---- the address dialog

bool CVyxCtrlDialog::OnClicked()
{
    EditAddress();
    return true;
}

// A SubType other than 0 returns at once: no dialog opens and the page window's edit is left
// alone. Otherwise the dialog is placed, run and emptied of its result before the page window
// hears of it.
bool CVyxCtrlDialog::EditAddress()
{
    if (m_eSubType != 0)
        return true;
    QWidget* host = m_pParentWnd ? m_pParentWnd->HostWidget() : nullptr;
    const CVyxRect r = GetRect().Normalized();
    QPoint topLeft(r.left, r.top);
    if (host)
        topLeft = host->mapToGlobal(topLeft);
    // Half the field's height is the offset on both axes. Without a host widget, a field from
    // (100, 200) to (300, 220) gives 10 and opens the dialog at (110, 210); with a host the corner
    // is first mapped to screen coordinates.
    const int b = (r.bottom - r.top) / 2;
    bool stored = false;
    {
        CTagoltcimPropertyDlg dialog(topLeft.x() + b, topLeft.y() + b, host);
        // The dialog owns what it is given: it gets a copy, the field keeps its own address.
        dialog.LoadAddress(m_pAddress ? m_pAddress->Clone() : nullptr);
        // The hook's return value stands for the dialog's answer, so a script must return IDOK to
        // have its address stored.
        const int answer = s_runHook ? s_runHook(dialog) : dialog.DoModal();
        if (answer == platform::IDOK) {
            // This is a reference to the dialog's own pointer. Setting it to null takes the tree
            // over from the dialog, and the DeleteNode below frees it.
            XMLNode*& member = dialog.StoreAddress();
            XMLNode* returned = member;
            member = nullptr;
            if (returned) {
                // The address is cloned before the returned tree is deleted. When the tree holds
                // no address element, the field keeps its old one and the page is not marked as
                // modified.
                if (const XMLNode* address = FindTagoltcimElement(returned)) {
                    SetAddressCopy(address);
                    stored = true;
                }
                Xml().DeleteNode(returned);
            }
        }
    }
    if (stored && m_pParentWnd) {
        // A stored address is a change of the document like any typed value.
        m_pParentWnd->SetCurrentPageModified(true);
        m_pParentWnd->InvalidateRect(GetRect(), true);
    }
    // Outside the test for a stored address, so that a cancelled dialog ends the edit as well.
    if (m_pParentWnd)
        m_pParentWnd->EndEdit(false);
    return true;
}

// ---- definition XML

XMLNode* CVyxCtrlDialog::WriteDefinition()
{
    // The address is not part of the definition; WriteData saves it.
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    AppendTextElement(el, QStringLiteral("Default"), m_strDefault);
    WriteFontAttributes(el->AppendChild(xml.CreateNode(QStringLiteral("Font"))));
    XMLNode* align = el->AppendChild(xml.CreateNode(QStringLiteral("Alignment")));
    xml.SetAttributeInt(align, u"Horizontal", m_nHAlign);
    xml.SetAttributeInt(align, u"Vertical", m_nVAlign);
    XMLNode* states = el->AppendChild(xml.CreateNode(QStringLiteral("States")));
    xml.SetAttribute(states, u"SubType", DialogSubTypeToName(m_eSubType));
    return el;
}

// A missing "Default" clears the caption, while missing alignment attributes keep the present
// values. The last two calls run for a null element too.
void CVyxCtrlDialog::ReadDefinition(const XMLNode* el)
{
    CVyxCtrl::ReadDefinition(el);
    if (el) {
        const XMLTree& xml = Xml();
        XMLNode* node = nullptr;
        std::int32_t n = 0;
        if (!ReadTextElement(el, u"Default", m_strDefault))
            m_strDefault.clear();
        if (xml.FindNode(el, node, u"Font") == 0)
            ReadFontAttributes(node);
        if (xml.FindNode(el, node, u"Alignment") == 0) {
            if (xml.GetAttributeInt(node, u"Horizontal", n) == 0)
                m_nHAlign = n;
            if (xml.GetAttributeInt(node, u"Vertical", n) == 0)
                m_nVAlign = n;
        }
        if (xml.FindNode(el, node, u"States") == 0) {
            QString text;
            int value = 0;
            // A name that is not in the table falls back to 0; a missing attribute leaves the
            // SubType unchanged.
            if (xml.GetAttribute(node, u"SubType", text) == 0)
                m_eSubType = NameToDialogSubType(text, value) ? value : 0;
        }
    }
    // The caption may have changed, and it is what the field shows while the address is empty.
    UpdateValueText(m_pAddress);
    RegisterWithPage();
}

// ---- saved data

XMLNode* CVyxCtrlDialog::WriteData()
{
    XMLNode* el = CVyxCtrl::WriteData();
    AppendTextElement(el, QStringLiteral("Default"), m_strDefault);
    XMLNode* value = AppendTextElement(el, QStringLiteral("Value"), QString());
    // The saved element receives a clone, so the field's own address does not become part of the
    // caller's tree.
    if (m_pAddress)
        value->AppendChild(m_pAddress->Clone());
    return el;
}

// The children are handled in document order. "Default" has to come before "Value", as WriteData
// writes them, because an empty address takes its text from the default just read. Without a
// "Value" element the address stays.
void CVyxCtrlDialog::ReadData(const XMLNode* el)
{
    CVyxCtrl::ReadData(el);
    if (!el)
        return;
    const XMLTree& xml = Xml();
    for (int i = 0; i < el->GetChildCount(); ++i) {
        const XMLNode* child = el->GetChild(i);
        if (!child || !child->IsElement())
            continue;
        if (child->GetName() == u"Default") {
            QString text;
            xml.GetText(child, text);
            m_strDefault = text;
        } else if (child->GetName() == u"Value") {
            const XMLNode* address = nullptr;
            // Text nodes are passed over, and the search ends at the first element.
            for (int j = 0; j < child->GetChildCount() && !address; ++j)
                if (child->GetChild(j) && child->GetChild(j)->IsElement())
                    address = child->GetChild(j);
            // Needed for the branch without an address, where CreateEmptyAddress would otherwise
            // keep the old one.
            FreeAddress();
            if (address) {
                SetAddressCopy(address);
            } else {
                CreateEmptyAddress();
                UpdateValueText(m_pAddress); // the caption shows
            }
        }
    }
}

void CVyxCtrlDialog::CopyData(const CVyxCtrl& source)
{
    CVyxCtrl::CopyData(source);
    // Set before the address is copied, because the value text falls back to it. GetDefault is
    // virtual, so a source of another type still supplies its default; its address is then
    // replaced by the empty one.
    m_strDefault = source.GetDefault();
    const auto* other = dynamic_cast<const CVyxCtrlDialog*>(&source);
    FreeAddress();
    if (other && other->m_pAddress)
        SetAddressCopy(other->m_pAddress);
    else
        CreateEmptyAddress();
}

// ---- drawing

void CVyxCtrlDialog::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    if (!g_bDesignerMode && !m_bVisible)
        return;
    const bool printing = outputKind != kOutScreen;
    const CVyxRect r = GetDrawRect(painter, printing);
    if (g_bDesignerMode && m_bSelected)
        return;
    const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    painter.fillRect(box, QColor(215, 215, 215));
    painter.save();
    painter.setFont(MakeFont(GetFontHeight(painter, printing, printing ? 1.0 : m_dZoom)));
    painter.setPen(DialogDrawColor(m_crText));
    painter.setBackgroundMode(Qt::TransparentMode);
    QString text = m_strValue;
    // Only the drawn text is replaced, so an empty field stays recognisable in the designer while
    // m_strValue is untouched.
    if (g_bDesignerMode && text.isEmpty())
        text = QStringLiteral("Dialog");
    // Vertical 8 is bottom, 4 centre and other values top; horizontal 2 is right, 1 centre and
    // other values left. OnTypePropertyChanged stores the same numbers.
    const Qt::Alignment v = m_nVAlign == 8 ? Qt::AlignBottom : m_nVAlign == 4 ? Qt::AlignVCenter : Qt::AlignTop;
    const Qt::Alignment h = m_nHAlign == 2 ? Qt::AlignRight : m_nHAlign == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
    // Qt draws "&" as it stands (no mnemonics).
    painter.drawText(box, int(v | h | Qt::TextSingleLine), text);
    painter.restore();
    if (!printing && showTabNumbers)
        DrawTabNumber(painter, false);
}

// ---- designer

void CVyxCtrlDialog::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    using Prop = CMFCPropertyGridPropertyX;
    const CGridPaintLock lock(grid);
    AddObjectProperties(grid);
    auto* text = new Prop(QStringLiteral("Szöveg"));
    // The ids given to the properties are the ones OnTypePropertyChanged switches on, so both
    // places must change together.
    text->AddSubItem(new Prop(QStringLiteral("Felirat"), QVariant(m_strDefault), {}, kPropCaption));
    text->AddSubItem(Prop::NewFont(QStringLiteral("Betűkészlet"), m_lf, m_crText, {}, kPropFont));
    auto* align = NewDesignerAlignGroup(m_nHAlign, m_nVAlign, kPropHAlign, kPropVAlign);
    text->AddSubItem(align);
    grid->AddProperty(text);
    AddXmlPropertyGroup(grid);
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

void CVyxCtrlDialog::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    const QString text = property->GetValue().toString().trimmed();
    bool changed = false;
    switch (property->GetData()) {
    case kPropCaption: changed |= StoreIfChanged(m_strDefault, text); break;
    case kPropFont:
        changed |= StoreFontIfChanged(property);
        break;
    case kPropHAlign: {
        // The position in the caption list is itself the stored value. A text that is not in the
        // list leaves the field as it was.
        const int i = int(DesignerHAlignCaptions().indexOf(text));
        if (i < 0)
            return;
        changed |= StoreIfChanged(m_nHAlign, i);
        break;
    }
    case kPropVAlign: {
        const int i = int(DesignerVAlignCaptions().indexOf(text));
        if (i < 0)
            return;
        // The list position is translated into the value that Draw tests: 0 stays 0, 1 becomes 4
        // and 2 becomes 8.
        changed |= StoreIfChanged(m_nVAlign, i == 0 ? 0 : i == 1 ? 4 : 8);
        break;
    }
    default: {
        // Ids that are not this type's own go to the base. The finishing step follows only if a
        // refresh was asked for and the base leaves the flag set.
        bool update = refresh;
        CVyxCtrl::OnPropertyChanged(property, update);
        if (!update || !refresh)
            return;
        FinishTypePropertyChange(false, true, true);
        return;
    }
    }
    FinishTypePropertyChange(changed, refresh, false);
}

void CVyxCtrlDialog::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    CommitTypeProperties(grid, kPropCaption, kPropVAlign);
}
