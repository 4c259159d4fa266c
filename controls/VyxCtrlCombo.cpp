// The combo field: its value, definition and saved-data XML, filing XML and the open list.

#include "controls/VyxCtrlCombo.h"

#include "controls/EnumNameTable.h"
#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/ControlAccess.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The table is a function-local static, so it is built on the first call and the reference
// returned stays valid afterwards. ComboDrawTypeToName and NameToComboDrawType both go through it,
// so writing and reading a definition use the same words.
const EnumNameTable& ComboDrawTypeTable()
{
    static const EnumNameTable table{{u"Normal", kComboDrawNormal}, {u"Structured", kComboDrawStructured}};
    return table;
}

const EnumNameTable& ComboSubTypeTable()
{
    static const EnumNameTable table{{u"Standard", kComboStandard}, {u"Language", kComboLanguage}};
    return table;
}

// An enum attribute read by name, else as a number where only 1 means the second value.
int ComboReadEnum(const XMLTree& xml, const XMLNode* node, QStringView attr, bool (*nameToValue)(const QString&, int&),
                  int current)
{
    QString text;
    // Without the attribute the caller's current value stands. An attribute that is there but not
    // understood does not keep it: "1" gives 1, while "2" or an unknown word gives 0.
    if (xml.GetAttribute(node, attr, text) != 0)
        return current;
    int value = 0;
    if (nameToValue(text, value))
        return value;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n == 1 ? 1 : 0;
}

} // namespace

const QString& ComboDrawTypeToName(int value)
{
    return ComboDrawTypeTable().ValueToName(value);
}
bool NameToComboDrawType(const QString& name, int& value)
{
    return ComboDrawTypeTable().NameToValue(name, value);
}
const QString& ComboSubTypeToName(int value)
{
    return ComboSubTypeTable().ValueToName(value);
}
bool NameToComboSubType(const QString& name, int& value)
{
    return ComboSubTypeTable().NameToValue(name, value);
}

// The rows offered by the Language sub-type, in this order. The field stores the chosen text and
// not its index, so moving a name is harmless to saved values, but rewording one leaves values
// saved with the old word without a preselected row.
const QStringList& LanguageNames()
{
    static const QStringList names{
        QStringLiteral("angol"),   QStringLiteral("bolgár"), QStringLiteral("cseh"),    QStringLiteral("dán"),
        QStringLiteral("észt"),    QStringLiteral("finn"),   QStringLiteral("francia"), QStringLiteral("görög"),
        QStringLiteral("holland"), QStringLiteral("horvát"), QStringLiteral("ír"),      QStringLiteral("lengyel"),
        QStringLiteral("lett"),    QStringLiteral("litván"), QStringLiteral("magyar"),  QStringLiteral("máltai"),
        QStringLiteral("német"),   QStringLiteral("olasz"),  QStringLiteral("portugál"), QStringLiteral("román"),
        QStringLiteral("spanyol"), QStringLiteral("svéd"),   QStringLiteral("szlovák"), QStringLiteral("szlovén"),
    };
    return names;
}

// Only the bars at the end are dropped; empty pieces at the start or in the middle stay as empty
// items. "a||b||" gives "a", "" and "b", and an empty text gives one empty item.
QStringList SplitComboTextList(const QString& textList)
{
    qsizetype end = textList.size();
    while (end > 0 && textList[end - 1] == u'|')
        --end;
    // One pass over the pieces: the empty or bars-only text is one empty item.
    return QStringView(textList).left(end).toString().split(u'|', Qt::KeepEmptyParts);
}

// The right edge is the rounded left edge plus the rounded width, so the cells of one field are
// equally wide, though neighbours may overlap by a pixel. With width 100 and n 3, cell 1 runs from
// left + 34 to left + 68. A count of 0 or less is taken as one cell.
void ComboStructuredCell(int left, int width, int n, int i, int& cellLeft, int& cellRight)
{
    const double w = double(width) / std::max(1, n);
    cellLeft = left + vyxgeom::RoundHalfAway(w * i + 0.5);
    cellRight = cellLeft + vyxgeom::RoundHalfAway(w + 0.5);
}

// ---- CInPlaceCombo

CInPlaceCombo::CInPlaceCombo(CVyxCtrlCombo* owner, QWidget* parent) : QComboBox(parent), m_pOwner(owner)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    if (owner)
        setObjectName(QString::number(owner->GetId()));
    // The dropped-down list has the keyboard while it is open; its keys pass here first.
    view()->installEventFilter(this);
}

// Returns true when the key was used up here, and the callers then stop its normal handling. Other
// keys, or a box with no owner or page window, give false and go on to Qt.
bool CInPlaceCombo::EndEditByKey(int key)
{
    if ((key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return && key != Qt::Key_Enter) ||
        !m_pOwner || !m_pOwner->m_pParentWnd)
        return false;
    // The window and its host widget are taken into locals first, because CVyxCtrlCombo::EndEdit
    // detaches the owner and both are still needed after the edit has ended.
    IPageWindow* wnd = m_pOwner->m_pParentWnd;
    QWidget* host = wnd->HostWidget();
    if (view()->isVisible()) {
        // The item highlighted in the open list is the one chosen.
        const QModelIndex highlighted = view()->currentIndex();
        hidePopup();
        // The highlighted row was read before the popup closed. setCurrentIndex does not emit
        // activated by itself, so the signal is sent by hand; it leads to OnListActivated, which
        // must run before EndEdit detaches the owner. If the highlighted row is already current,
        // no signal goes out and the value stays as it is.
        if (highlighted.isValid() && highlighted.row() != currentIndex()) {
            setCurrentIndex(highlighted.row());
            emit activated(highlighted.row()); // the user's choice: it becomes the value
        }
    }
    // Ending the edit closes this box: it is only freed later, after this handler.
    wnd->EndEdit(false);
    // Return and Enter only end the edit; Tab and Backtab also go on to the page. The timer has
    // the host as its context, so the call is dropped if the host is destroyed first.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && host) {
        // The page moves on once the key handling is over (a posted key).
        QTimer::singleShot(0, host, [wnd, key]() { wnd->OnKeyDown(key, 1, 0); });
    }
    return true;
}

bool CInPlaceCombo::event(QEvent* event)
{
    // Tab has to be caught here: QWidget::event uses it to move the focus and may never pass it to
    // keyPressEvent.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && EndEditByKey(key->key())) {
            event->accept();
            return true;
        }
    }
    return QComboBox::event(event);
}

void CInPlaceCombo::keyPressEvent(QKeyEvent* event)
{
    if (EndEditByKey(event->key())) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool CInPlaceCombo::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the open list from handling the key a second time, after EndEditByKey
    // has already closed it.
    if (watched == view() && event->type() == QEvent::KeyPress &&
        EndEditByKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QComboBox::eventFilter(watched, event);
}

// ---- CVyxCtrlCombo

CVyxCtrlCombo::CVyxCtrlCombo(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrlTextValue(wnd, page, kVyxCombo, id, tab)
{
    m_dwStyle = 0x50210003; // WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST
    m_bReadOnly = false;
    if (page)
        SetPageNumber(page->m_nPageId);
}

// The open list box is not taken over: a copy made while the source is being edited starts without
// one. The page number comes from the target page, not from the source.
CVyxCtrlCombo::CVyxCtrlCombo(const CVyxCtrlCombo& s, CDocPageSettings* page)
    : CVyxCtrlTextValue(s, page)
    , m_strTextList(s.m_strTextList)
    , m_nTextLength(s.m_nTextLength)
    , m_eDrawType(s.m_eDrawType)
    , m_eSubType(s.m_eSubType)
    , m_nTreeLabelOwner(s.m_nTreeLabelOwner)
    , m_editFont(s.m_editFont)
{
    if (page)
        SetPageNumber(page->m_nPageId);
    RegisterWithPage();
}

CVyxCtrlCombo::~CVyxCtrlCombo()
{
    // A box may still be open when the control goes away. Detaching it first keeps its later
    // signals and keys from reaching the destroyed control, and deleteLater allows for destruction
    // from within one of the box's own handlers.
    if (CInPlaceCombo* list = m_pInPlaceCombo.data()) {
        list->DetachOwner();
        list->hide();
        list->deleteLater();
    }
}

void CVyxCtrlCombo::ClearValue()
{
    if (IsEditable())
        ResetToDefault();
}

bool CVyxCtrlCombo::SetFullValue(const QString& text)
{
    SetValue(text);
    if (m_pPage)
        m_pPage->SetModified();
    return true;
}

bool CVyxCtrlCombo::GetXmlText(QString& text) const
{
    text = m_strValue;
    return true;
}

void CVyxCtrlCombo::CopyData(const CVyxCtrl& source)
{
    // The value is read through GetValue, so the source need not be a combo itself.
    CVyxCtrl::CopyData(source);
    m_strValue = source.GetValue();
}

// ---- filing XML

XMLNode* CVyxCtrlCombo::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    (void)context;
    // Reset before the early returns, so that a call that builds nothing does not leave the
    // element of an earlier build behind.
    m_pLastElement = nullptr;
    if (m_strXmlName.isEmpty())
        return nullptr;
    // With all set, the element is created whatever the value is, and without text; an attribute
    // field yields nothing here.
    if (all)
        return m_eXmlTagType == kTagAttributum ? nullptr : tree.CreateNode(m_strXmlName);
    return BuildTextElement(tree, m_strValue);
}

void CVyxCtrlCombo::SetFromXML(XMLTree& tree, XMLNode* element)
{
    CTraceScope scope(u"CVyxCtrlCombo::SetFromXML", u"XmlName='%s' Page=%d ID=%d", m_strXmlName,
                      int(m_ControlId.PageId()), int(GetId()));
    QString text;
    if (element)
        tree.GetText(element, text);
    // A null element empties the field, just as an element without text does.
    m_strValue = text;
}

// ---- definition XML

XMLNode* CVyxCtrlCombo::WriteDefinition()
{
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    AppendTextElement(el, QStringLiteral("Default"), m_strDefault);
    AppendTextElement(el, QStringLiteral("TextList"), m_strTextList);
    AppendTextElement(el, QStringLiteral("Caption"), m_strValue);
    WriteFontAttributes(el->AppendChild(xml.CreateNode(QStringLiteral("Font"))));
    XMLNode* align = el->AppendChild(xml.CreateNode(QStringLiteral("Alignment")));
    xml.SetAttributeInt(align, u"Horizontal", m_nHAlign);
    xml.SetAttributeInt(align, u"Vertical", m_nVAlign);
    XMLNode* states = el->AppendChild(xml.CreateNode(QStringLiteral("States")));
    // Both enums are written by name, and ComboReadEnum turns the names back into values; a
    // renamed table entry would make existing definitions fall back to 0.
    xml.SetAttribute(states, u"SubType", ComboSubTypeToName(m_eSubType));
    xml.SetAttributeInt(states, u"TextLength", m_nTextLength);
    xml.SetAttribute(states, u"DrawType", ComboDrawTypeToName(m_eDrawType));
    XMLNode* copy = AppendTextElement(el, QStringLiteral("CopyControl"), m_strCopyControl);
    xml.SetAttributeInt(copy, u"CopyHeader", m_bCopyHeader ? 1 : 0);
    return el;
}

void CVyxCtrlCombo::ReadDefinition(const XMLNode* el)
{
    CVyxCtrl::ReadDefinition(el);
    // Each setting changes only when its node or attribute is present, so a partial definition
    // keeps the other values. The cell count and the registration below are handled even for a
    // null element.
    if (el) {
        const XMLTree& xml = Xml();
        XMLNode* node = nullptr;
        std::int32_t n = 0;
        ReadTextElement(el, u"Default", m_strDefault);
        ReadTextElement(el, u"TextList", m_strTextList);
        ReadTextElement(el, u"Caption", m_strValue);
        if (xml.FindNode(el, node, u"Font") == 0)
            ReadFontAttributes(node);
        if (xml.FindNode(el, node, u"Alignment") == 0) {
            if (xml.GetAttributeInt(node, u"Horizontal", n) == 0)
                m_nHAlign = n;
            if (xml.GetAttributeInt(node, u"Vertical", n) == 0)
                m_nVAlign = n;
        }
        if (xml.FindNode(el, node, u"States") == 0) {
            m_eSubType = ComboReadEnum(xml, node, u"SubType", &NameToComboSubType, m_eSubType);
            if (xml.GetAttributeInt(node, u"TextLength", n) == 0)
                m_nTextLength = n;
            m_eDrawType = ComboReadEnum(xml, node, u"DrawType", &NameToComboDrawType, m_eDrawType);
        }
        if (xml.FindNode(el, node, u"CopyControl") == 0) {
            if (xml.GetAttributeInt(node, u"CopyHeader", n) == 0)
                m_bCopyHeader = n != 0;
            xml.GetText(node, m_strCopyControl);
        }
    }
    // Only the Structured style has cells; without a usable count it takes the longest item.
    if (m_eDrawType != kComboDrawStructured) {
        m_nTextLength = 0;
    } else if (m_nTextLength <= 0) {
        // Starting at 1 gives an empty list one cell. For "ab|abcd|" the count becomes 4.
        qsizetype longest = 1;
        for (const QString& item : SplitComboTextList(m_strTextList))
            longest = std::max(longest, item.size());
        m_nTextLength = int(std::min<qsizetype>(longest, INT32_MAX));
    }
    RegisterWithPage();
}

// ---- saved data

XMLNode* CVyxCtrlCombo::WriteData()
{
    XMLNode* el = CVyxCtrl::WriteData();
    AppendTextElement(el, QStringLiteral("Value"), m_strValue);
    return el;
}

void CVyxCtrlCombo::ReadData(const XMLNode* el)
{
    CVyxCtrl::ReadData(el);
    // With no element, or one lacking "Value", the text already in the field stays.
    if (!el)
        return;
    // An empty "Value" is an emptied field: it does not bring the template's text back.
    if (const XMLNode* value = KvrNodeFindChildElement(el, u"Value")) {
        QString text;
        Xml().GetText(value, text);
        m_strValue = text;
    }
}

// ---- the open list

QStringList CVyxCtrlCombo::ListItems() const
{
    switch (m_eSubType) {
    case kComboStandard: return SplitComboTextList(m_strTextList);
    case kComboLanguage: return LanguageNames();
    default: return {};
    }
}

CVyxRect CVyxCtrlCombo::ListRect() const
{
    CVyxRect r = GetRect().Normalized();
    const QStyle* style = QApplication::style();
    const int edge = 2;
    const int scroll = style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    // Widens the box to the right by both edges and a scroll bar: with a 16 pixel scroll bar a
    // field 100 wide gets a box 120 wide.
    r.right += 2 * edge + scroll;
    return r;
}

QFont CVyxCtrlCombo::ListFont() const
{
    const int scaled = m_pParentWnd ? m_pParentWnd->ScaleFontHeight(m_lf.lfHeight, true) : m_lf.lfHeight;
    // The height is scaled by the window first, then zoomed and cut towards zero, so -11 at zoom
    // 1.25 gives -13. The list is shown in normal weight even when the field is bold.
    QFont font = MakeFont(int(std::trunc(scaled * m_dZoom)));
    font.setWeight(QFont::Normal);
    return font;
}

void CVyxCtrlCombo::ApplyListGeometry()
{
    // Does nothing while no list is open, so SetZoom may call it at any time.
    if (!m_pInPlaceCombo)
        return;
    const CVyxRect r = ListRect();
    // The list box is one row high; its drop-down opens below it on its own.
    m_pInPlaceCombo->setGeometry(r.left, r.top, r.right - r.left, std::max(r.bottom - r.top, 1));
    m_editFont = ListFont();
    m_pInPlaceCombo->setFont(m_editFont);
}

bool CVyxCtrlCombo::OnClicked()
{
    // False means that no new edit was started, which includes the case of a list that is already
    // open.
    if (m_pInPlaceCombo || g_bDesignerMode || m_bReadOnly || !m_bEnEdit)
        return false;
    QWidget* host = m_pParentWnd ? m_pParentWnd->HostWidget() : nullptr;
    if (!host)
        return false;
    auto* list = new CInPlaceCombo(this, host);
    // Must be set before ApplyListGeometry, which returns at once when there is no open box.
    m_pInPlaceCombo = list;
    ApplyListGeometry();
    list->addItems(ListItems());
    // The value preselected: the first item that begins with it (as the list box selects).
    int preselect = -1;
    // An empty value would match the first item, as every text begins with an empty one, so it is
    // left out. The value "ma" selects "magyar".
    if (!m_strValue.isEmpty()) {
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).startsWith(m_strValue, Qt::CaseInsensitive)) {
                preselect = i;
                break;
            }
    }
    // Needed also for -1: adding items to an empty QComboBox makes row 0 current, which would show
    // a choice the field does not hold.
    list->setCurrentIndex(preselect);
    // Only the user's choice sets the value, never the preselection above.
    QObject::connect(list, &QComboBox::activated, list, [list](int index) {
        // The owner is asked for at each signal, so a box that has been detached changes nothing.
        if (CVyxCtrlCombo* owner = list->Owner())
            owner->OnListActivated(index);
    });
    list->show();
    list->setFocus();
    return true;
}

void CVyxCtrlCombo::OnListActivated(int index)
{
    CInPlaceCombo* list = m_pInPlaceCombo.data();
    if (!list || index < 0 || !m_pParentWnd)
        return;
    // The page window finds the control by the list's id, as it does for every child list.
    CVyxCtrl* control = m_pParentWnd->GetControl(GetId());
    // Falls back to this control when the id finds nothing or finds something other than a combo.
    if (!control || control->m_nType != kVyxCombo)
        control = this;
    control->SetValue(list->itemText(index));
    m_pParentWnd->SetCurrentPageModified(true);
    m_pParentWnd->InvalidateRect(control->GetRect(), true);
}

bool CVyxCtrlCombo::SetActive(bool active)
{
    if (active) {
        // The base class is told of the activation only when a list was really opened; a read-only
        // field, or one already open, returns false.
        if (!OnClicked())
            return false;
        return CVyxCtrl::SetActive(true);
    }
    EndEdit();
    return CVyxCtrl::SetActive(false);
}

void CVyxCtrlCombo::EndEdit()
{
    if (CInPlaceCombo* list = m_pInPlaceCombo.data()) {
        // Cleared before the box is hidden, so a nested EndEdit caused by the hiding finds no list
        // and does not close it twice.
        m_pInPlaceCombo.clear();
        list->DetachOwner();
        list->hidePopup();
        list->hide();
        // Freed later: the edit may end inside the list's own key handler.
        list->deleteLater();
        m_editFont = QFont();
    }
    // Runs even when no list was open. Zero means that no other control's tree name depends on
    // this field; otherwise that name is rebuilt after the edit.
    if (m_nTreeLabelOwner != 0) {
        if (CKvrEditorDoc* doc = GetDocument())
            if (CVyxCtrl* owner = doc->FindControlByKey(std::uint32_t(m_nTreeLabelOwner)))
                KvrBuildNameOnTree(owner);
    }
}

void CVyxCtrlCombo::SetZoom(double zoom)
{
    // Stored first, because ListFont reads the zoom when the geometry is applied.
    m_dZoom = zoom;
    ApplyListGeometry();
}

void CVyxCtrlCombo::SetEditFont(const CLogFont* font)
{
    // A null font keeps the present one and only refreshes the open box. The box's size and
    // position are not touched here.
    if (font)
        m_lf = *font;
    if (!m_pInPlaceCombo)
        return;
    m_editFont = ListFont();
    m_pInPlaceCombo->setFont(m_editFont);
}
