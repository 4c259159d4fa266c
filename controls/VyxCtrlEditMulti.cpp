// The multi-line text field: its in-place editor, drawing, saved data, filing XML, definition XML
// and designer rows.

#include "controls/VyxCtrlEditMulti.h"

#include "controls/EnumNameTable.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// Window style bits of the editor.
constexpr std::uint32_t kMultiEsCenter = 0x0001;
// The values are those of the Win32 styles with the same endings, so they can be combined directly
// with the bits in m_dwStyle.
constexpr std::uint32_t kMultiEsRight = 0x0002;
constexpr std::uint32_t kMultiEsMultiline = 0x0004;
constexpr std::uint32_t kMultiEsWantReturn = 0x1000;
constexpr std::uint32_t kMultiWsVScroll = 0x00200000;

const EnumNameTable& MultiEditSubTypeTable()
{
    // Standard is the one known name. ReadDefinition turns any other name into 0, which is
    // Standard again.
    static const EnumNameTable table{{u"Standard", 0}};
    return table;
}

// The position is the value of m_nHAlign: 0 left, 1 centre, 2 right. The property grid looks
// captions up by that number and stores the index back, so reordering the list would change what
// is saved.
const QStringList& MultiEditHAlignCaptions()
{
    static const QStringList s{QStringLiteral("Balra"), QStringLiteral("Középre"), QStringLiteral("Jobbra")};
    return s;
}

QColor MultiEditColorOf(std::uint32_t c)
{
    // Red is the low byte: 0x00FF0000 gives red 0 and blue 255, a pure blue.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Closes an editor window the field no longer holds. It may be closing from inside its own key
// handler (Escape through the page window), so it goes later.
void MultiEditDropEditor(CColorEdit* editor)
{
    if (!editor)
        return;
    // Must come before deleteLater: the destructor closes its editor through here too, and the
    // widget then lives on after the field has gone.
    editor->DetachOwner();
    editor->hide();
    editor->deleteLater();
}

} // namespace

const QString& EditMultiSubTypeToName(int value)
{
    return MultiEditSubTypeTable().ValueToName(value);
}

bool NameToEditMultiSubType(const QString& name, int& value)
{
    return MultiEditSubTypeTable().NameToValue(name, value);
}

CVyxCtrlEditMulti::CVyxCtrlEditMulti(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrlEditorOwner(wnd, page, kVyxMultiEdit, id, tab)
{
    m_dwStyle = kMultiStyle;
    m_bReadOnly = false;
    if (page)
        SetPageNumber(page->m_nPageId);
}

CVyxCtrlEditMulti::CVyxCtrlEditMulti(const CVyxCtrlEditMulti& s, CDocPageSettings* page)
    : CVyxCtrlEditorOwner(s, page)
    , m_nTextLength(s.m_nTextLength)
    , m_eSubType(s.m_eSubType)
{
    if (page)
        SetPageNumber(page->m_nPageId);
    // The copy already has its settings, so it registers here; a field built by the other
    // constructor is registered at the end of ReadDefinition.
    RegisterWithPage();
}

// Text still in an open editor is dropped, not stored: whoever wants it must call EndEdit before
// the field is destroyed.
CVyxCtrlEditMulti::~CVyxCtrlEditMulti()
{
    CColorEdit* editor = m_pEditor.data();
    m_pEditor = nullptr;
    MultiEditDropEditor(editor);
}

// ---- editing

void CVyxCtrlEditMulti::ApplyEditorFont()
{
    if (m_pEditor)
        m_pEditor->setFont(MakeFont(EditorFontHeight()));
}

// Opens the editor with the cursor behind the text. An editor that is already open counts as
// success and is left alone; a field that is not editable, has no host widget or whose editor
// cannot be created gives false, with m_pEditor still null.
bool CVyxCtrlEditMulti::Edit()
{
    if (!IsEditable())
        return false;
    if (m_pEditor)
        return true;
    QWidget* host = m_pParentWnd ? m_pParentWnd->HostWidget() : nullptr;
    if (!host)
        return false;
    // Always multi-line, and Enter starts a new line in the text.
    std::uint32_t style = m_dwStyle | kMultiEsMultiline | kMultiEsWantReturn;
    // The scroll bar is added when the document has filing XML; without it only m_dwStyle decides.
    const CKvrEditorDoc* doc = GetDocument();
    if (doc && doc->HasFilingXml())
        style |= kMultiWsVScroll;
    if (m_nHAlign == 1)
        style |= kMultiEsCenter;
    else if (m_nHAlign == 2)
        style |= kMultiEsRight;
    auto* editor = new CColorEdit(this, true, false, 0);
    const CVyxRect r = EditorRect();
    if (!editor->Create(style, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), host, GetId())) {
        delete editor;
        return false;
    }
    // A length of 0 stands for no limit, and a negative one is treated the same.
    editor->LimitText(std::max(0, m_nTextLength));
    // Has to be set before ApplyEditorFont, which looks at m_pEditor and does nothing when it is
    // null.
    m_pEditor = editor;
    editor->SetBackgroundColor(kMultiEditorBackground);
    ApplyEditorFont();
    editor->SetText(m_strValue);
    const int end = int(m_strValue.size());
    // An empty selection at the end: typing adds to the text and does not replace it.
    editor->SetSel(end, end);
    editor->ensureCursorVisible();
    editor->setFocus();
    return true;
}

// Takes the typed text over and closes the editor. With nothing open it changes nothing, so it can
// be called at any time.
void CVyxCtrlEditMulti::EndEdit()
{
    if (m_pEditor.isNull()) {
        m_pEditor = nullptr;
        return;
    }
    CColorEdit* editor = m_pEditor.data();
    // Cleared before the widget is hidden: should closing lead back here, the second call returns
    // at the first test.
    m_pEditor = nullptr;
    const QString typed = editor->Text(); // as typed, blanks kept
    // The editor tells nothing while typing: a changed text marks the page (and the document).
    const bool changed = typed != m_strValue;
    m_strValue = typed;
    // Read while the widget is still ours; the area is needed for the repaint at the end.
    const QRect g = editor->geometry();
    MultiEditDropEditor(editor);
    // Opening and closing the editor without a change leaves the page unmarked.
    if (changed && m_pPage)
        m_pPage->SetModified();
    // QRect's right() is left + width - 1, so an editor at 10 that is 50 wide gives 59, and the
    // added 1 makes the area end at 60.
    if (m_pParentWnd)
        m_pParentWnd->InvalidateRect(CVyxRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, true);
}

void CVyxCtrlEditMulti::SetZoom(double zoom)
{
    // The base goes first, so the rectangle and the font height below are asked for after it has
    // received the new zoom.
    CVyxCtrl::SetZoom(zoom);
    if (!m_pEditor)
        return;
    const CVyxRect r = EditorRect();
    m_pEditor->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    ApplyEditorFont();
}

void CVyxCtrlEditMulti::SetEditFont(const CLogFont* font)
{
    // Null keeps the field's font and only applies it to the open editor again.
    if (font)
        m_lf = *font;
    ApplyEditorFont();
}

// False when an editor is already open, so SetActive(true) on a field being edited reports false
// and does not call the base.
bool CVyxCtrlEditMulti::OnClicked()
{
    if (m_pEditor || g_bDesignerMode || !IsEditable())
        return false;
    return Edit();
}

void CVyxCtrlEditMulti::ClearValue()
{
    // Clearing means going back to the default text, not to an empty one, and a field that is not
    // editable keeps its value.
    if (IsEditable())
        ResetToDefault();
}

bool CVyxCtrlEditMulti::SetActive(bool active)
{
    if (active) {
        if (!OnClicked())
            return false;
        return CVyxCtrl::SetActive(true);
    }
    // The typed text is stored before the base hears that the field is no longer active.
    EndEdit();
    return CVyxCtrl::SetActive(false);
}

// Takes no text and says so with false; SetFromXML goes through SetValue instead.
bool CVyxCtrlEditMulti::SetFullValue(const QString& text)
{
    (void)text;
    return false;
}

// ---- the editor's owner callbacks

void CVyxCtrlEditMulti::SetEditFont(const QFont& font)
{
    const CLogFont lf = QFontToLogFont(font, m_lf);
    // Goes on to the other overload, so a font coming from the editor changes the field's own m_lf
    // too.
    SetEditFont(&lf);
}

bool CVyxCtrlEditMulti::OwnerKeyDown(CColorEdit* editor, int key, Qt::KeyboardModifiers modifiers)
{
    (void)editor;
    (void)key;
    (void)modifiers;
    // No key is claimed by the field, including Enter, Backspace and Delete.
    return false;
}

// ---- drawing

void CVyxCtrlEditMulti::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    if (!g_bDesignerMode && !m_bVisible)
        return;
    const bool printing = outputKind != kOutScreen;
    const CVyxRect r = GetDrawRect(painter, printing);
    const double zoom = printing ? 1.0 : m_dZoom;
    if (g_bDesignerMode) {
        // In the designer the stored value follows the default each time the field is drawn. The
        // placeholder below is only painted and never stored.
        m_strValue = m_strDefault;
        // A selected control keeps its text under the selection marks: only the grey goes.
        if (!m_bSelected)
            painter.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), QColor(0xD7, 0xD7, 0xD7));
    }
    QString text = m_strValue;
    if (g_bDesignerMode)
        text = m_strDefault.isEmpty() ? QStringLiteral("MultiEdit") : m_strDefault;
    // Lines wrap 4 pixels short of the right edge: a field 100 wide wraps at 96. The lower bound
    // keeps a very narrow field from giving a negative width.
    const QRect box(r.left, r.top, std::max(0, r.Width() - 4), r.Height());
    painter.save();
    // Printed, a text whose lines the box cannot hold at the chosen text size takes the normal size.
    painter.setFont(MakeFont(printing ? PrintFontHeightFor(painter, text, box, true) : GetFontHeight(painter, printing, zoom)));
    painter.setPen(MultiEditColorOf(m_crText));
    painter.setBackgroundMode(Qt::TransparentMode);
    // Qt's drawText shows "&" as it stands (no mnemonics), so nothing is doubled.
    const Qt::Alignment h = m_nHAlign == 2 ? Qt::AlignRight : m_nHAlign == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
    // Text that needs more height than the field has is cut at its edge and does not run over its
    // neighbours. Intersecting keeps any clip the caller has set.
    painter.setClipRect(QRect(r.left, r.top, r.Width(), r.Height()), Qt::IntersectClip);
    painter.drawText(box, int(h | Qt::AlignTop | Qt::TextWordWrap), text);
    painter.restore();
    // Drawn after restore(), so neither the field's clip nor its text font applies to the number.
    if (showTabNumbers && !printing)
        DrawTabNumber(painter, false);
}

// ---- saved data

XMLNode* CVyxCtrlEditMulti::WriteData()
{
    XMLNode* el = CVyxCtrl::WriteData();
    // Saved as typed, with blanks at both ends; only the filing XML gets the trimmed text.
    AppendTextElement(el, QStringLiteral("Value"), m_strValue);
    return el;
}

void CVyxCtrlEditMulti::ReadData(const XMLNode* el)
{
    CVyxCtrl::ReadData(el);
    if (!el)
        return;
    // An empty "Value" is a field the user cleared: it stays empty (not the template's text).
    ReadTextElement(el, u"Value", m_strValue);
}

void CVyxCtrlEditMulti::CopyData(const CVyxCtrl& source)
{
    CVyxCtrl::CopyData(source);
    m_strValue = source.GetValue();
}

// ---- filing XML

bool CVyxCtrlEditMulti::GetXmlText(QString& text) const
{
    text.clear();
    if (m_strXmlName.isEmpty())
        return false;
    text = m_strValue.trimmed();
    return true;
}

XMLNode* CVyxCtrlEditMulti::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    (void)context;
    // Reset first, so that a build yielding no element leaves no pointer to one from an earlier
    // tree.
    m_pLastElement = nullptr;
    // With all set, a named field gives a bare element whatever its value is; otherwise the
    // trimmed value goes into it.
    if (all)
        return m_strXmlName.isEmpty() ? nullptr : tree.CreateNode(m_strXmlName);
    if (m_strXmlName.isEmpty())
        return nullptr;
    return BuildTextElement(tree, m_strValue.trimmed());
}

void CVyxCtrlEditMulti::SetFromXML(XMLTree& tree, XMLNode* element)
{
    CTraceScope scope(u"CVyxCtrlEditMulti::SetFromXML", u"XmlName='%s' Page=%d ID=%d", m_strXmlName,
                      int(m_ControlId.PageId()), int(GetId()));
    // A missing element keeps the present value and leaves the page unmarked.
    if (!element)
        return;
    QString text;
    tree.GetText(element, text);
    SetValue(text);
    if (m_pPage)
        m_pPage->SetModified();
}

// ---- definition XML

XMLNode* CVyxCtrlEditMulti::WriteDefinition()
{
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    const auto child = [&](const QString& name) { return el->AppendChild(xml.CreateNode(name)); };
    const auto textChild = [&](const QString& name, const QString& text) { AppendTextElement(el, name, text); };
    textChild(QStringLiteral("Default"), m_strDefault);
    textChild(QStringLiteral("Caption"), m_strValue);
    XMLNode* font = child(QStringLiteral("Font"));
    WriteFontAttributes(font);
    XMLNode* align = child(QStringLiteral("Alignment"));
    xml.SetAttributeInt(align, u"Horizontal", m_nHAlign);
    XMLNode* states = child(QStringLiteral("States"));
    xml.SetAttributeInt(states, u"TextLength", m_nTextLength);
    // Written as a name, not a number, so ReadDefinition has to translate it back through the same
    // table.
    xml.SetAttribute(states, u"SubType", EditMultiSubTypeToName(m_eSubType));
    return el;
}

void CVyxCtrlEditMulti::ReadDefinition(const XMLNode* el)
{
    CVyxCtrl::ReadDefinition(el);
    if (el) {
        const XMLTree& xml = Xml();
        XMLNode* node = nullptr;
        std::int32_t n = 0;
        ReadTextElement(el, u"Default", m_strDefault);
        ReadTextElement(el, u"Caption", m_strValue);
        // FindNode and the attribute getters return 0 for success. A definition without a Font
        // element therefore keeps the font the field already has.
        if (xml.FindNode(el, node, u"Font") == 0)
            ReadFontAttributes(node);
        if (xml.FindNode(el, node, u"Alignment") == 0 && xml.GetAttributeInt(node, u"Horizontal", n) == 0)
            m_nHAlign = n;
        if (xml.FindNode(el, node, u"States") == 0) {
            // A length that is no number, or a negative one, is no limit.
            if (xml.GetAttributeInt(node, u"TextLength", n) == 0)
                m_nTextLength = std::max(0, n);
            QString name;
            if (xml.GetAttribute(node, u"SubType", name) == 0) {
                int value = 0;
                // An unknown name falls back to 0 and is not treated as an error.
                m_eSubType = NameToEditMultiSubType(name, value) ? value : 0;
            }
        }
    }
    // Also runs when there is no element to read.
    RegisterWithPage();
}

// ---- designer

void CVyxCtrlEditMulti::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    // OnTypePropertyChanged passes null here, so the grid to fill is the one DesignerGrid returns,
    // not the argument itself.
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    const CGridPaintLock lock(grid);
    CMFCPropertyGridPropertyX* object = AddObjectProperties(grid);
    object->AddSubItem(new CMFCPropertyGridPropertyX(QStringLiteral("Default"), QVariant(m_strDefault), {},
                                                     kMultiGridDefault));
    object->AddSubItem(
        CMFCPropertyGridPropertyX::NewFont(QStringLiteral("Betűkészlet"), m_lf, m_crText, {}, kMultiGridFont));
    auto* align = new CMFCPropertyGridPropertyX(QStringLiteral("Igazítás"));
    // ReadDefinition stores the alignment without limits, so the clamp keeps the lookup inside the
    // list: a 7 would show the last caption.
    auto* horizontal = new CMFCPropertyGridPropertyX(
        QStringLiteral("Vízszintes"), QVariant(MultiEditHAlignCaptions().value(std::clamp(m_nHAlign, 0, 2))), {},
        kMultiGridHAlign);
    for (const QString& caption : MultiEditHAlignCaptions())
        horizontal->AddOption(caption, false);
    // Only the listed captions can be chosen; OnTypePropertyChanged finds the alignment by
    // matching the caption's text.
    horizontal->AllowEdit(false);
    align->AddSubItem(horizontal);
    align->Expand(true);
    object->AddSubItem(align);
    object->AddSubItem(new CMFCPropertyGridPropertyX(QStringLiteral("Szöveghossz"), QVariant(m_nTextLength), {},
                                                     kMultiGridTextLength));
    AddXmlPropertyGroup(grid);
    // CommitProperties acts only for the control recorded here, so a grid filled without this step
    // would not be read back.
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

// Applies one edited property. The page is marked only when a value really differs, while the
// repaint depends on refresh alone.
void CVyxCtrlEditMulti::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    bool changed = false;
    switch (property->GetData()) {
    case kMultiGridDefault: {
        const QString text = property->GetValue().toString();
        // Default and value are kept equal in the designer, so a difference from either one counts
        // as a change.
        changed = text != m_strDefault || m_strValue != text;
        m_strDefault = text;
        m_strValue = m_strDefault;
        break;
    }
    case kMultiGridFont:
        changed |= StoreFontIfChanged(property);
        break;
    case kMultiGridHAlign: {
        const int i = int(MultiEditHAlignCaptions().indexOf(property->GetValue().toString().trimmed()));
        if (i < 0)
            return; // another text: nothing happens, no redraw
        changed = m_nHAlign != i;
        m_nHAlign = i;
        break;
    }
    case kMultiGridTextLength: {
        // Text that is no number gives 0 and a negative number is raised to 0; both mean no limit.
        const int length = std::max(0, property->GetValue().toInt());
        changed = m_nTextLength != length;
        m_nTextLength = length;
        break;
    }
    default: {
        bool update = refresh;
        CVyxCtrl::OnPropertyChanged(property, update);
        // The grid is filled again only when the caller asked for a refresh and the base left
        // update set.
        if (update && refresh)
            FillPropertyGrid(nullptr);
        break;
    }
    }
    if (changed)
        MarkCurrentPageModified();
    if (refresh)
        RepaintPageWindow();
}

void CVyxCtrlEditMulti::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    IDesignerServices* services = DesignerServices();
    // The grid may be showing another control by now, and its values must not be written into this
    // one.
    if (!grid || !services || services->ShownControl() != this)
        return;
    CVyxCtrl::CommitProperties(grid);
    if (CMFCPropertyGridPropertyX* p = grid->FindItemByData(kMultiGridDefault)) {
        // Trimmed here, whereas a change made through OnTypePropertyChanged keeps the blanks, so
        // committing can take them off the ends of a default.
        const QString text = p->GetValue().toString().trimmed();
        if (text != m_strDefault) {
            m_strDefault = text;
            m_strValue = m_strDefault;
            MarkCurrentPageModified();
        }
    }
    // Relies on the identifiers from kMultiGridFont to kMultiGridTextLength being consecutive; one
    // placed outside that range would not be committed here. Passing false avoids a repaint after
    // each property.
    for (int id = kMultiGridFont; id <= kMultiGridTextLength; ++id)
        if (CMFCPropertyGridPropertyX* p = grid->FindItemByData(std::uintptr_t(id)))
            OnTypePropertyChanged(p, false);
}
