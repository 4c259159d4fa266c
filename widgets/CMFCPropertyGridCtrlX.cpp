// The property grid over QTreeWidget: rows, persistent editors, change reports, the font and
// colour dialogs.

#include "widgets/CMFCPropertyGridCtrlX.h"

#include "widgets/CPaintLockSet.h"

#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include "widgets/ProgramFileDialog.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The label is built on the first call and handed out by reference. A row without a grid and a
// newly made grid both read it here, so a yes/no row reads the same before and after it is added,
// until SetBoolLabels changes the grid's copy.
const QString& GridTrueCaption()
{
    static const QString s = QStringLiteral("Igaz");
    return s;
}
const QString& GridFalseCaption()
{
    static const QString s = QStringLiteral("Hamis");
    return s;
}

// The yes/no labels of a row: its grid's, the defaults before it is added.
const QString& GridRowTrueLabel(const CMFCPropertyGridCtrlX* grid)
{
    return grid ? grid->TrueLabel() : GridTrueCaption();
}
const QString& GridRowFalseLabel(const CMFCPropertyGridCtrlX* grid)
{
    return grid ? grid->FalseLabel() : GridFalseCaption();
}

// The object name of a row's editor is its data number behind "prop_": data 7 gives "prop_7".
// RemoveAll finds the live editors by this prefix, so the two must change together. Rows with
// equal data get equal names.
QString GridEditorName(const CMFCPropertyGridPropertyX* p)
{
    return QStringLiteral("prop_%1").arg(quint64(p->GetData()));
}

// The static is reached through a reference, so SetPropertyFileChooser writes the same object that
// RunPropertyFileDialog reads. It is empty until someone sets it.
std::function<QString(QWidget*, const QString&)>& GridFileChooser()
{
    static std::function<QString(QWidget*, const QString&)> chooser;
    return chooser;
}

} // namespace

// Reads the number at the start of a typed text and stops at the first character that does not
// fit. The decimal sign is the comma, so "12,5 cm" gives 12.5 while "12.5" gives 12. Text without
// a leading number gives 0.
double GridTextToNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    double value = 0;
    bool digits = false;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        digits = true;
        ++i;
    }
    if (i < n && text[i] == u',') {
        ++i;
        double scale = 0.1;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            // The digits after the comma count as tenths, hundredths and so on: "3,25" adds 2 *
            // 0.1 and then 5 * 0.01 to 3.
            value += (text[i].unicode() - u'0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    // A lone sign or comma has no digit and reads as 0. A run of digits too long for a double ends
    // as infinity and reads as 0 too.
    if (!digits || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

// Cuts the fraction towards zero, so "2,9" gives 2 and "-2,9" gives -2. Numbers beyond the range
// of int stop at its limits instead of wrapping.
int GridTextToInt(const QString& text)
{
    const double v = std::trunc(GridTextToNumber(text));
    // Both limits are tested while the value is still a double, because casting a double that does
    // not fit into an int is undefined.
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

// A null type name becomes "?", since a std::string must not be built from a null pointer.
CVariantConversionError::CVariantConversionError(const char* typeName)
    : std::runtime_error(std::string("VariantToString: no text form for ") + (typeName ? typeName : "?"))
{
}

// Turns a variant into text that does not depend on a grid: a bool gives "True" or "False"
// whatever labels the grid shows. An invalid or null variant gives an empty string.
QString VariantToString(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // The C locale: a point, never the user's decimal comma; the shortest exact form.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QChar:
        return QString(value.toChar());
    case QMetaType::QByteArray:
        // The bytes are read as UTF-8, so a byte array in another encoding would not come through
        // intact.
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return value.toString();
    default:
        // A type without a case above throws instead of returning an empty text, so a caller can
        // tell it from a value that is merely empty.
        throw CVariantConversionError(value.typeName());
    }
}

// A COLORREF keeps red in its lowest byte and blue in the third, the reverse of the usual RRGGBB
// notation: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor ColorRefToQColor(COLORREF color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The inverse of ColorRefToQColor. The alpha of the QColor is dropped and the top byte of the
// result stays 0, which keeps plain comparison of two colours meaningful.
COLORREF QColorToColorRef(const QColor& color)
{
    return COLORREF(color.red()) | (COLORREF(color.green()) << 8) | (COLORREF(color.blue()) << 16);
}

// A negative height is a size in pixels, so -16 gives a font of 16 pixels. A height of 0 sets no
// size and leaves Qt's default.
QFont LogFontToQFont(const CLogFont& lf)
{
    QFont font(lf.FaceName());
    if (lf.lfHeight < 0)
        font.setPixelSize(-lf.lfHeight);
    else if (lf.lfHeight > 0)
        font.setPointSize(lf.lfHeight);
    // A weight from 600 up counts as bold. QFontToLogFont writes just 700 or 400, so an in-between
    // weight does not survive a round trip.
    font.setBold(lf.lfWeight >= 600);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

// Starts from a copy of base, so fields that are not set below keep the values they had there. The
// height is written negative, the form LogFontToQFont reads back as pixels.
CLogFont QFontToLogFont(const QFont& font, const CLogFont& base)
{
    CLogFont lf = base;
    // A font whose size was set in pixels reports no point size, so the points are worked out from
    // the pixels at 96 dpi: 16 pixels give 12 points.
    double points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 72.0 / 96.0;
    // Back from points to pixels at 96 dpi, rounded to the nearest: 12 points give 16 and are
    // stored as -16.
    lf.lfHeight = -std::int32_t(std::lround(points * 96.0 / 72.0));
    lf.lfWeight = font.bold() ? 700 : 400;
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.SetFaceName(font.family());
    return lf;
}

// The values are in COLORREF order, with red in the lowest byte. A new entry must follow it, or
// its name and its colour will not match.
const std::vector<CPresetColor>& FontDialogPresetColors()
{
    static const std::vector<CPresetColor> colors{
        {0x000000, u"Fekete"},   {0x000080, u"Gesztenyebarna"}, {0x008000, u"Zöld"},  {0x008080, u"Olajzöld"},
        {0x800000, u"Sötétkék"}, {0x800080, u"Bíbor"},          {0x808000, u"Pávakék"}, {0x808080, u"Szürke"},
        {0xC0C0C0, u"Ezüst"},    {0x0000FF, u"Piros"},          {0x00FF00, u"Világoszöld"}, {0x00FFFF, u"Sárga"},
        {0xFF0000, u"Kék"},      {0xFF00FF, u"Rózsaszín"},      {0xFFFF00, u"Türkiz"}, {0xFFFFFF, u"Fehér"},
    };
    return colors;
}

// A chooser set through SetPropertyFileChooser takes the place of the dialog entirely. It should
// return an empty string for "cancelled", which OpenFileDialog takes as no change.
QString RunPropertyFileDialog(QWidget* parent, const QString& current)
{
    if (GridFileChooser())
        return GridFileChooser()(parent, current);
    // An open dialog has no read-only box and never asks before overwriting.
    return ProgramFileDialog(parent, EProgramFileDialog::Open, QString(), current);
}

QIcon GridColorIcon(COLORREF color)
{
    QPixmap pm(12, 12);
    pm.fill(ColorRefToQColor(color));
    QPainter painter(&pm);
    painter.setPen(Qt::black);
    // An outline drawn with a one-pixel pen covers one pixel more than the given width and height,
    // so 11 by 11 frames the full 12 by 12 swatch.
    painter.drawRect(0, 0, 11, 11);
    return QIcon(pm);
}

// Holds for all grids of the program, not for a single one. Passing an empty function brings the
// normal dialog back.
void SetPropertyFileChooser(std::function<QString(QWidget* parent, const QString& current)> chooser)
{
    GridFileChooser() = std::move(chooser);
}

// The colour goes in as the starting choice and comes out changed only when the result is true.
// After a cancel the caller's variable is untouched.
bool RunPropertyColorDialog(QWidget* parent, COLORREF& color)
{
    // Qt's own chooser (not the desktop's), so that its texts come from the Qt translation the
    // program loads.
    QColorDialog dialog(ColorRefToQColor(color), parent);
    dialog.setObjectName(QStringLiteral("PropertyColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return false;
    color = QColorToColorRef(dialog.selectedColor());
    return true;
}

// ---- rows

CMFCPropertyGridPropertyX::CMFCPropertyGridPropertyX(const QString& groupName, std::uintptr_t data, bool valueList)
    : m_eKind(kGroup), m_strName(groupName), m_dwData(data), m_bValueList(valueList)
{
}

// The type of the value decides the kind of the row, and with it the editor and how typed text is
// read. Types without a case of their own become text: a double 2.5 is kept as the string "2.5".
// Font, colour and file rows come from the New functions instead.
CMFCPropertyGridPropertyX::CMFCPropertyGridPropertyX(const QString& name, const QVariant& value,
                                                     const QString& description, std::uintptr_t data)
    : m_strName(name), m_strDescription(description), m_dwData(data)
{
    switch (value.typeId()) {
    case QMetaType::Bool: m_eKind = kBool; m_value = value; break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: m_eKind = kInt; m_value = QVariant(value.toInt()); break;
    default: m_eKind = kText; m_value = QVariant(value.toString()); break;
    }
    // Taken from the converted value, not from the argument, so a new row counts as unmodified.
    m_original = m_value;
}

// A row owns its sub-items, and through them the whole branch below it. Whoever deletes rows must
// therefore delete just the topmost one.
CMFCPropertyGridPropertyX::~CMFCPropertyGridPropertyX()
{
    for (CMFCPropertyGridPropertyX* sub : m_subItems)
        delete sub;
}

// A font row carries two things: the font in m_lf and its text colour in m_color, which m_value
// mirrors. Both originals are recorded here so that IsModified and ResetOriginalValue can work on
// the pair.
CMFCPropertyGridPropertyX* CMFCPropertyGridPropertyX::NewFont(const QString& name, const CLogFont& lf, COLORREF color,
                                                              const QString& description, std::uintptr_t data)
{
    auto* p = new CMFCPropertyGridPropertyX;
    p->m_eKind = kFont;
    p->m_strName = name;
    p->m_strDescription = description;
    p->m_dwData = data;
    p->m_lf = lf;
    p->m_color = color;
    p->m_value = QVariant(int(color));
    p->m_original = p->m_value;
    p->m_originalLf = lf;
    return p;
}

CMFCPropertyGridPropertyX* CMFCPropertyGridPropertyX::NewColor(const QString& name, COLORREF color,
                                                               const QString& description, std::uintptr_t data)
{
    auto* p = new CMFCPropertyGridPropertyX;
    p->m_eKind = kColor;
    p->m_strName = name;
    p->m_strDescription = description;
    p->m_dwData = data;
    // The colour is held twice, as m_color for drawing and as m_value for the general value
    // handling. Code that changes one must change the other, as SetColor does.
    p->m_color = color;
    p->m_value = QVariant(int(color));
    p->m_original = p->m_value;
    return p;
}

// Built as a text row and then switched to kFile, so the path is stored and compared as plain
// text. Just the editor differs, by its browse button.
CMFCPropertyGridPropertyX* CMFCPropertyGridPropertyX::NewFile(const QString& name, const QString& path,
                                                              const QString& description, std::uintptr_t data)
{
    auto* p = new CMFCPropertyGridPropertyX(name, QVariant(path), description, data);
    p->m_eKind = kFile;
    return p;
}

// Sets the value from the program. It is converted to the row's kind, then shown, but
// propertyChanged is not emitted: that signal comes from the commit methods of the grid. On a font
// row the value is the colour; the font itself goes through SetLogFont.
void CMFCPropertyGridPropertyX::SetValue(const QVariant& value)
{
    switch (m_eKind) {
    case kGroup: return;
    case kBool: m_value = QVariant(value.toBool()); break;
    case kInt: m_value = QVariant(value.toInt()); break;
    case kFont:
    case kColor:
        m_color = COLORREF(value.toUInt());
        m_value = QVariant(int(m_color));
        break;
    default: m_value = QVariant(value.toString()); break;
    }
    SyncEditor();
}

// Unlike SetValue, this keeps the variant as given, without converting it to the row's kind. On a
// font row it moves the original colour and leaves the original font alone.
void CMFCPropertyGridPropertyX::SetOriginalValue(const QVariant& value)
{
    m_original = value;
    SyncEditor();
}

bool CMFCPropertyGridPropertyX::IsModified() const
{
    if (m_eKind == kGroup)
        return false;
    // The value of a font row covers just the colour, so the font needs its own comparison.
    // Without it a new face or size would not count as a change.
    return m_value != m_original || (m_eKind == kFont && !(m_lf == m_originalLf));
}

// Makes the present state the new original. The sync afterwards takes the bold mark off the row.
void CMFCPropertyGridPropertyX::CommitModifiedValue()
{
    m_original = m_value;
    m_originalLf = m_lf;
    SyncEditor();
}

// Puts back what the last CommitModifiedValue, SetOriginalValue or the creation recorded. The
// change is shown but not reported through propertyChanged.
void CMFCPropertyGridPropertyX::ResetOriginalValue()
{
    if (m_eKind == kGroup)
        return;
    m_value = m_original;
    // m_color must follow m_value here, since the swatch and the RGB text are made from m_color.
    if (m_eKind == kFont || m_eKind == kColor)
        m_color = COLORREF(m_original.toUInt());
    if (m_eKind == kFont)
        m_lf = m_originalLf;
    SyncEditor();
}

void CMFCPropertyGridPropertyX::SetLogFont(const CLogFont& lf)
{
    m_lf = lf;
    SyncEditor();
}

void CMFCPropertyGridPropertyX::SetColor(COLORREF color)
{
    m_color = color;
    m_value = QVariant(int(color));
    SyncEditor();
}

// The one source of a row's visible text: SyncEditor puts it into the cell and into the open
// editor, so the two agree.
QString CMFCPropertyGridPropertyX::FormatProperty() const
{
    switch (m_eKind) {
    case kGroup: return {};
    case kBool: return m_value.toBool() ? GridRowTrueLabel(m_pOwner) : GridRowFalseLabel(m_pOwner);
    case kInt: return QString::number(m_value.toInt());
    case kFont: {
        // The size is shown in points at 96 dpi, without regard to the sign of the height: -16 is
        // shown as 12.
        const int pt = int(std::lround(std::abs(m_lf.lfHeight) * 72.0 / 96.0));
        return QStringLiteral("%1, %2").arg(m_lf.FaceName()).arg(pt);
    }
    case kColor: {
        const QColor c = ColorRefToQColor(m_color);
        return QStringLiteral("RGB(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
    }
    default: return m_value.toString();
    }
}

// Stores typed text as the row's value without showing or reporting it; CommitText does both
// afterwards. Font, colour and group rows do not take text and keep their value. The result is
// true in every case, so a caller must compare the value to learn whether it changed.
bool CMFCPropertyGridPropertyX::TextToVar(const QString& text)
{
    switch (m_eKind) {
    case kInt: m_value = QVariant(GridTextToInt(text)); break;
    case kBool:
        // The row's own labels must match exactly, while the English words are accepted in any
        // case. Text that matches none of the four leaves the old value in place.
        if (text == GridRowTrueLabel(m_pOwner) || text.compare(u"true", Qt::CaseInsensitive) == 0)
            m_value = QVariant(true);
        else if (text == GridRowFalseLabel(m_pOwner) || text.compare(u"false", Qt::CaseInsensitive) == 0)
            m_value = QVariant(false);
        break;
    case kText:
    case kFile: m_value = QVariant(text); break;
    default: break;
    }
    return true;
}

// Keeps the list of an open editor in step with m_options. With insertUnique a text already in the
// list is skipped, otherwise duplicates are allowed.
void CMFCPropertyGridPropertyX::AddOption(const QString& option, bool insertUnique)
{
    if (insertUnique && m_options.contains(option))
        return;
    m_options.append(option);
    if (auto* box = qobject_cast<QComboBox*>(m_pEditor.data())) {
        // The first item added to an empty combo box becomes its current one. The blocker keeps
        // that from being signalled, and the sync below puts the row's real value back.
        const QSignalBlocker block(box);
        box->addItem(option);
        SyncEditor();
    } else if (m_pEditor && m_pOwner && m_eKind != kBool) {
        // A line edit cannot drop down a list. MakeEditor chooses the combo box once a text row
        // has options, so the open editor has to be made anew.
        m_pOwner->RebuildEditor(this);
    }
}

// An open combo box stays open with an empty list. MakeEditor gives a text row a plain line edit
// the next time its editor is made.
void CMFCPropertyGridPropertyX::RemoveAllOptions()
{
    m_options.clear();
    if (auto* box = qobject_cast<QComboBox*>(m_pEditor.data())) {
        const QSignalBlocker block(box);
        box->clear();
        // Clearing the box also wipes its edit field, so the value is written back. The value of
        // the row itself has not changed.
        box->setEditText(FormatProperty());
    }
}

void CMFCPropertyGridPropertyX::AllowEdit(bool allow)
{
    const bool changed = m_bAllowEdit != allow;
    m_bAllowEdit = allow;
    // Whether a combo box can be typed into is decided when MakeEditor creates it, so a change
    // needs a new box. For a line edit the sync is enough, as it sets the read-only state.
    if (changed && m_pOwner && qobject_cast<QComboBox*>(m_pEditor.data()) && m_eKind != kBool)
        m_pOwner->RebuildEditor(this);
    else
        SyncEditor();
}

// Reaches an editor that is open now; one opened later takes the flag from MakeEditor. The commit
// methods check it as well, so a disabled row takes no input even from a dialog.
void CMFCPropertyGridPropertyX::Enable(bool enable)
{
    m_bEnabled = enable;
    if (m_pEditor)
        m_pEditor->setEnabled(enable);
}

// On true the group owns the item and will delete it. On false nothing happened and the caller
// still owns it. An item that already has a parent or a grid is refused, since two owners would
// both delete it.
bool CMFCPropertyGridPropertyX::AddSubItem(CMFCPropertyGridPropertyX* item)
{
    if (!item || !IsGroup() || item->m_pParent || item->m_pOwner)
        return false;
    item->m_pParent = this;
    m_subItems.push_back(item);
    // A group already shown gets the new row in the tree at once. Otherwise the branch waits until
    // InsertRow walks the whole group.
    if (m_pOwner && m_pItem)
        m_pOwner->InsertRow(item, m_pItem);
    return true;
}

CMFCPropertyGridPropertyX* CMFCPropertyGridPropertyX::GetSubItem(int index) const
{
    return index >= 0 && index < int(m_subItems.size()) ? m_subItems[size_t(index)] : nullptr;
}

// The search starts with this row itself and goes depth first. When several rows share the data,
// the one shown highest in the tree is found.
CMFCPropertyGridPropertyX* CMFCPropertyGridPropertyX::FindSubItemByData(std::uintptr_t data)
{
    // Explicit stack: groups may nest to any depth.
    std::vector<CMFCPropertyGridPropertyX*> stack{this};
    while (!stack.empty()) {
        CMFCPropertyGridPropertyX* p = stack.back();
        stack.pop_back();
        if (p->m_dwData == data)
            return p;
        // Pushed in reverse, because the last one pushed is taken first: the first sub-item is
        // then looked at next.
        for (auto it = p->m_subItems.rbegin(); it != p->m_subItems.rend(); ++it)
            stack.push_back(*it);
    }
    return nullptr;
}

// The wish is remembered even while the row has no tree item; InsertRow applies it when the item
// is made.
void CMFCPropertyGridPropertyX::Expand(bool expand)
{
    m_bExpanded = expand;
    if (m_pItem)
        m_pItem->setExpanded(expand);
}

// Brings the cell and the open editor in line with the row's state. Methods that change a value,
// the original, the labels or the marking end here. It may be called at any time: without an item
// or an editor the matching part is skipped.
void CMFCPropertyGridPropertyX::SyncEditor()
{
    const QString text = FormatProperty();
    // The cell is kept up to date even while an editor covers it, so it shows the right text as
    // soon as the editor closes.
    if (m_pItem && !IsGroup()) {
        m_pItem->setText(1, text);
        if (m_eKind == kFont || m_eKind == kColor)
            m_pItem->setIcon(1, GridColorIcon(m_color));
        // A changed value stands out in bold while the grid marks them.
        const bool bold = m_pOwner && m_pOwner->IsMarkModifiedProperties() && IsModified();
        QFont font = m_pItem->font(1);
        if (font.bold() != bold) {
            font.setBold(bold);
            m_pItem->setFont(1, font);
        }
    }
    if (!m_pEditor)
        return;
    // The editor has a font of its own, so the bold mark is copied over; face and size stay the
    // editor's.
    if (m_pItem) {
        QFont font = m_pEditor->font();
        font.setBold(m_pItem->font(1).bold());
        m_pEditor->setFont(font);
    }
    if (auto* box = qobject_cast<QComboBox*>(m_pEditor.data())) {
        // Filling the box from the program must not look like input, or the row would be committed
        // again from inside its own update.
        const QSignalBlocker block(box);
        const int index = box->findText(text);
        if (box->isEditable())
            box->setEditText(text);
        else if (index >= 0)
            box->setCurrentIndex(index);
        else {
            // A fixed list cannot select a value it does not contain. With the options "A" and "B"
            // and the value "C", nothing is selected and "C" appears as the placeholder, so the
            // user still sees the real value.
            box->setCurrentIndex(-1);
            box->setPlaceholderText(text);
        }
        const bool gridReadOnly = m_pOwner && m_pOwner->IsReadOnly();
        if (box->lineEdit())
            box->lineEdit()->setReadOnly((!m_bAllowEdit && m_options.isEmpty()) || gridReadOnly);
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pEditor.data())) {
        const QSignalBlocker block(line);
        line->setText(text);
        // Read-only instead of disabled, so the text can still be selected and copied.
        line->setReadOnly(!m_bAllowEdit || (m_pOwner && m_pOwner->IsReadOnly()));
    } else if (auto* button = qobject_cast<QPushButton*>(m_pEditor.data())) {
        button->setText(text);
        button->setIcon(GridColorIcon(m_color));
    }
}

// ---- the grid

namespace {
// Rows tall enough for the accents of capitals ("Ö", "Á") and for the in-place editors: the
// style's own hint is the bare line height on some platforms.
class CPropertyGridRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The style's hint stands when it is larger. With a hint of 14 and a font 16 high, the row
        // becomes 22.
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
        return size;
    }
    // The button of a font or colour row covers the whole cell: left to the default, it would
    // start after the row's own swatch, which then shows beside the button's in the selection's
    // colour.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The value cell has a decoration just for font and colour rows, where SyncEditor sets the
        // swatch icon. That makes the icon the test for a button editor.
        if (index.data(Qt::DecorationRole).isValid())
            editor->setGeometry(option.rect);
        else
            QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }
};
} // namespace

CMFCPropertyGridCtrlX::CMFCPropertyGridCtrlX(QWidget* parent)
    : QWidget(parent), m_pLocks(std::make_unique<CPaintLockSet>()), m_strTrue(GridTrueCaption()),
      m_strFalse(GridFalseCaption())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("propertyTree"));
    m_pTree->setColumnCount(2);
    m_pTree->setHeaderLabels({DefaultNameCaption(), DefaultValueCaption()});
    m_pTree->setRootIsDecorated(true);
    m_pTree->setIndentation(12);
    m_pTree->setAlternatingRowColors(false);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_pTree->header()->setStretchLastSection(true);
    m_pTree->setColumnWidth(0, 180);
    m_pTree->setItemDelegate(new CPropertyGridRowDelegate(m_pTree));
    layout->addWidget(m_pTree, 1);
    m_pDescription = new QLabel(this);
    m_pDescription->setObjectName(QStringLiteral("propertyDescription"));
    m_pDescription->setWordWrap(true);
    m_pDescription->setFrameShape(QFrame::StyledPanel);
    m_pDescription->setMinimumHeight(44);
    m_pDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pDescription->setTextFormat(Qt::RichText);
    layout->addWidget(m_pDescription);
    // A width change of the name column while the header is held down is the user's.
    m_pTree->header()->viewport()->installEventFilter(this);
    // The signal also comes for widths set by the program, such as those from resizeEvent. The
    // pressed flag singles out the user's drag, and after it the automatic width stops and
    // SaveState has something to write.
    connect(m_pTree->header(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (section == 0 && m_bHeaderPressed)
            m_bColumnResized = true;
    });
    // The current row decides which editor is open: leaving a row closes its editor, entering one
    // shows its description and opens its editor. Code that wants a row edited therefore makes it
    // current instead of creating an editor itself.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
        // The current cell moving within the row (a click into the open editor of a row made
        // current by the program) keeps that editor and its focus.
        if (item == previous) {
            OpenEditor(RowOf(item)); // nothing when it is open
            return;
        }
        CloseEditor(RowOf(previous));
        CMFCPropertyGridPropertyX* row = RowOf(item);
        ShowDescription(row);
        OpenEditor(row);
    });
    // Text typed while the list itself has the focus belongs to the current row's text editor.
    m_pTree->installEventFilter(this);
}

CMFCPropertyGridCtrlX::~CMFCPropertyGridCtrlX()
{
    // Disconnected first, because clearing the tree changes the current item, and the handler
    // would then open and close editors during the teardown. The items go before the rows, as they
    // hold plain pointers to them.
    m_pTree->disconnect(this);
    m_pTree->clear();
    for (CMFCPropertyGridPropertyX* p : m_props)
        delete p;
    // Rows that RemoveAll set aside during a report and that were not freed yet.
    for (CMFCPropertyGridPropertyX* p : m_pending)
        delete p;
}

// On success the grid owns the row and returns its index among the top-level rows, the one
// GetProperty takes. On -1 the caller keeps it: the row was null, or already belongs to a grid or
// a group.
int CMFCPropertyGridCtrlX::AddProperty(CMFCPropertyGridPropertyX* property, bool redraw, bool adjustLayout)
{
    (void)adjustLayout;
    if (!property || property->m_pOwner || property->m_pParent)
        return -1;
    m_props.push_back(property);
    InsertRow(property, nullptr);
    if (redraw && !IsPaintLocked())
        m_pTree->viewport()->update();
    return int(m_props.size()) - 1;
}

// Creates the tree items for a row and all below it, and ties them together: the row gets its grid
// and item, the item gets a pointer back to the row. AddProperty calls it for top-level rows and
// AddSubItem for a group already on show.
void CMFCPropertyGridCtrlX::InsertRow(CMFCPropertyGridPropertyX* root, QTreeWidgetItem* rootParent)
{
    // Rows and their sub-items, without recursion.
    std::vector<std::pair<CMFCPropertyGridPropertyX*, QTreeWidgetItem*>> stack{{root, rootParent}};
    while (!stack.empty()) {
        auto [p, parentItem] = stack.back();
        stack.pop_back();
        p->m_pOwner = this;
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_pTree);
        item->setText(0, p->m_strName);
        // RowOf and GetCurrentProperty read this pointer back. It is a plain pointer, so an item
        // must not outlive its row.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(p)));
        if (!p->m_strDescription.isEmpty())
            item->setToolTip(0, p->m_strDescription);
        // Must be set before the sync below, which writes the text through it.
        p->m_pItem = item;
        if (p->IsGroup()) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            item->setFirstColumnSpanned(parentItem == nullptr);
        } else {
            // Values are shown as text; the one in-place editor belongs to the current row.
            p->SyncEditor();
            if (!p->m_bEnabled)
                item->setForeground(1, palette().brush(QPalette::Disabled, QPalette::Text));
        }
        // Reversed for the stack, so that sub-items are created, and therefore appended to the
        // tree, in their own order.
        for (auto it = p->m_subItems.rbegin(); it != p->m_subItems.rend(); ++it)
            stack.push_back({*it, item});
        if (p->IsGroup())
            item->setExpanded(p->m_bExpanded);
    }
}

// Chooses the widget by the row's kind and wires its signals to the commit methods. The widget
// comes back without a parent and without a value: the caller places it with setItemWidget, stores
// it in m_pEditor and then calls SyncEditor. The kind is tested before the options, so a list on a
// yes/no or file row does not change the type of its editor.
QWidget* CMFCPropertyGridCtrlX::MakeEditor(CMFCPropertyGridPropertyX* p)
{
    QWidget* editor = nullptr;
    if (p->m_eKind == CMFCPropertyGridPropertyX::kFont || p->m_eKind == CMFCPropertyGridPropertyX::kColor) {
        auto* button = new QPushButton;
        button->setFlat(true);
        // Painted over the row's own text and swatch, which would show through a bare flat button.
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 2px; border: none; background-color: palette(base);"));
        if (p->m_eKind == CMFCPropertyGridPropertyX::kFont)
            connect(button, &QPushButton::clicked, this, [this, p] { OpenFontDialog(p); });
        else
            connect(button, &QPushButton::clicked, this, [this, p] { OpenColorDialog(p); });
        editor = button;
    } else if (p->m_eKind == CMFCPropertyGridPropertyX::kFile) {
        // The path as free text, with a "…" button for the open-file dialog.
        auto* line = new QLineEdit;
        line->setFrame(false);
        // editingFinished comes both on Enter and on losing the focus, so the same text may arrive
        // twice. CommitText reports just a real change, which makes the second call harmless.
        connect(line, &QLineEdit::editingFinished, this, [this, p, line] { CommitText(p, line->text()); });
        auto* browse = new QToolButton(line);
        browse->setObjectName(QStringLiteral("%1_browse").arg(GridEditorName(p)));
        browse->setText(QStringLiteral("…"));
        browse->setCursor(Qt::ArrowCursor);
        // The button takes no focus, so clicking it does not end the editing of the line before
        // the dialog opens.
        browse->setFocusPolicy(Qt::NoFocus);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        layout->addWidget(browse);
        // Keeps the right 22 pixels free, so that a long path does not run beneath the button.
        line->setTextMargins(0, 0, 22, 0);
        connect(browse, &QToolButton::clicked, this, [this, p] { OpenFileDialog(p); });
        editor = line;
    } else if (p->m_eKind == CMFCPropertyGridPropertyX::kBool) {
        auto* box = new QComboBox;
        box->addItems({m_strTrue, m_strFalse});
        // activated is sent for a choice made by the user, not when the program moves the index.
        // SyncEditor can therefore select an entry without a commit.
        connect(box, &QComboBox::activated, this, [this, p, box](int) { CommitText(p, box->currentText()); });
        editor = box;
    } else if (!p->m_options.isEmpty()) {
        auto* box = new QComboBox;
        box->setEditable(p->m_bAllowEdit);
        // Typed text becomes the row's value but is not added to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(p->m_options);
        box->setMaxVisibleItems(20);
        connect(box, &QComboBox::activated, this, [this, p, box](int) { CommitText(p, box->currentText()); });
        // A typed text that is not in the list brings no activated signal, so the inner line edit
        // has to report it.
        if (box->lineEdit())
            connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                    [this, p, box] { CommitText(p, box->currentText()); });
        editor = box;
    } else {
        auto* line = new QLineEdit;
        line->setFrame(false);
        connect(line, &QLineEdit::editingFinished, this, [this, p, line] { CommitText(p, line->text()); });
        editor = line;
    }
    editor->setObjectName(GridEditorName(p));
    // A read-only grid: a text stays selectable (it may be copied), every other editor is off.
    const bool text = qobject_cast<QLineEdit*>(editor) != nullptr;
    // The text test is true for plain text and file rows. An editable combo box is not a line edit
    // itself, so it is switched off with the others.
    editor->setEnabled(p->m_bEnabled && (!m_bReadOnly || text));
    // The browse button sits inside a line edit that stays enabled, so it has to be disabled
    // separately.
    if (m_bReadOnly)
        for (QToolButton* button : editor->findChildren<QToolButton*>())
            button->setEnabled(false);
    editor->installEventFilter(this);
    // The inner line edit gets events of its own, so it needs the filter too. It does not carry
    // the "gridRow" property, and eventFilter looks to its parent for that.
    if (auto* box = qobject_cast<QComboBox*>(editor); box && box->lineEdit())
        box->lineEdit()->installEventFilter(this);
    // Lets eventFilter find the row from the widget alone when the focus arrives.
    editor->setProperty("gridRow", QVariant::fromValue(static_cast<void*>(p)));
    return editor;
}

namespace {
// Clipboard keys of an editor: Ctrl+C/V/X/Z/Y/A, Ctrl+Insert, Shift+Insert and Shift+Delete.
bool GridIsClipboardKey(const QKeyEvent* key)
{
    // Asks just whether the needed modifier is among those held. Ctrl+Alt+C therefore counts too,
    // which eventFilter relies on, as it asks while Alt is down.
    const Qt::KeyboardModifiers mods = key->modifiers();
    switch (key->key()) {
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Z:
    case Qt::Key_Y:
    case Qt::Key_A:
        return mods & Qt::ControlModifier;
    case Qt::Key_Insert:
        return mods & (Qt::ControlModifier | Qt::ShiftModifier);
    case Qt::Key_Delete:
        return mods & Qt::ShiftModifier;
    default:
        return false;
    }
}
} // namespace

// Puts the header and the widths into a fixed starting state and forgets earlier changes. The
// flags are cleared last; with m_bColumnResized off, the next resize sets the name column to half
// the width again.
void CMFCPropertyGridCtrlX::Init()
{
    EnableHeaderCtrl(true, QStringLiteral("Property"), QStringLiteral("Value"));
    m_pTree->setColumnWidth(0, 100);
    m_pTree->setColumnWidth(1, 100);
    m_bChanged = false;
    m_bColumnResized = false;
}

// Until the user drags the column or LoadState restores a width, the name column takes half of the
// grid: 400 pixels give it 200.
void CMFCPropertyGridCtrlX::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The grid's own new width: its tree is laid out only after this event.
    if (!m_bColumnResized && event->size().width() > 0)
        m_pTree->setColumnWidth(0, event->size().width() / 2);
}

// Serves several widgets at once: the tree, the header's viewport, the editors and the line edits
// inside combo boxes. The blocks run from the special case to the general one, and an event that
// none of them takes goes on as usual.
bool CMFCPropertyGridCtrlX::eventFilter(QObject* watched, QEvent* event)
{
    // While Alt is held the clipboard keys are the menu's (AltGr on some layouts is Ctrl+Alt):
    // the editor neither takes them as an override nor acts on them.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::AltModifier) && GridIsClipboardKey(key) && watched != m_pTree->header()->viewport()) {
            event->ignore();
            return event->type() == QEvent::KeyPress;
        }
    }
    if (watched == m_pTree && event->type() == QEvent::KeyPress) {
        // The list has the focus on a row reached by the keyboard: the first key edits the row's
        // value as in a grid. A character replaces the value and Backspace or Delete clear it
        // (the text is selected as the editor takes the focus); F2 puts the caret at the end to
        // correct it. From then on the editor has the focus and gets every key.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const bool text = plain && !key->text().isEmpty() && key->text().at(0).isPrint();
        // Shift+Delete is left out, as it is a clipboard key and not a plain erase.
        const bool erase = plain && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
                           && !(mods & Qt::ShiftModifier);
        const bool f2 = key->key() == Qt::Key_F2 && mods == Qt::NoModifier;
        CMFCPropertyGridPropertyX* current = GetCurrentProperty();
        QWidget* open = EditorOf(current);
        // A fixed list has a box but no line. It still gets printable characters, by which a combo
        // box looks up an entry, while erasing and F2 need a line to work on.
        auto* box = qobject_cast<QComboBox*>(open);
        QLineEdit* line = box ? box->lineEdit() : qobject_cast<QLineEdit*>(open);
        // An editor that does not take the key (a read-only text) passes it back up to the tree:
        // it is not handed over a second time.
        if (!m_bForwardingKey && (text || ((erase || f2) && line)) && (line || box)) {
            // Null when the editor is disabled, for instance a list in a read-only grid. The key
            // then stays with the tree.
            if (QWidget* editor = FocusEditor(current)) {
                if (line && f2) {
                    line->deselect();
                    line->end(false);
                } else if (line) {
                    line->selectAll();
                }
                if (f2)
                    return true;
                // Sent as a copy, since the original event is still being delivered to the tree.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
                QWidget* target = QApplication::focusWidget();
                if (target != editor && !editor->isAncestorOf(target))
                    target = line ? static_cast<QWidget*>(line) : editor; // a window not yet active moves no focus
                // A key the editor ignores travels up to its parents and reaches the tree, and so
                // this filter, again. The flag breaks that circle.
                m_bForwardingKey = true;
                QApplication::sendEvent(target, &copy);
                m_bForwardingKey = false;
                return true;
            }
        }
    }
    if (watched == m_pTree->header()->viewport()) {
        // Sets the flag that the sectionResized handler reads to tell a drag from a width set by
        // the program.
        if (event->type() == QEvent::MouseButtonPress)
            m_bHeaderPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_bHeaderPressed = false;
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        QObject* o = watched;
        // The line edit of a combo reports for its combo.
        if (!o->property("gridRow").isValid() && o->parent())
            o = o->parent();
        if (auto* p = static_cast<CMFCPropertyGridPropertyX*>(o->property("gridRow").value<void*>()))
            ShowDescription(p);
    } else if (event->type() == QEvent::Paint && IsPaintLocked()) {
        // Swallowed while painting is locked. UnlockPaint asks for a repaint once the last lock is
        // gone.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

CMFCPropertyGridPropertyX* CMFCPropertyGridCtrlX::RowOf(QTreeWidgetItem* item) const
{
    return item ? static_cast<CMFCPropertyGridPropertyX*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Gives the row its editor, making it on first use; a second call returns the same widget. Groups,
// rows of another grid and rows without an item give null.
QWidget* CMFCPropertyGridCtrlX::OpenEditor(CMFCPropertyGridPropertyX* p)
{
    if (!p || p->m_pOwner != this || p->IsGroup() || !p->m_pItem)
        return nullptr;
    if (!p->m_pEditor) {
        QWidget* editor = MakeEditor(p);
        m_pTree->setItemWidget(p->m_pItem, 1, editor);
        // Stored before the sync, because MakeEditor leaves the widget without a value and
        // SyncEditor fills whatever m_pEditor points to.
        p->m_pEditor = editor;
        p->SyncEditor();
    }
    return p->m_pEditor.data();
}

// Opens the editor if needed and gives it the focus. Null means that the row has none that can
// take input.
QWidget* CMFCPropertyGridCtrlX::FocusEditor(CMFCPropertyGridPropertyX* p)
{
    QWidget* editor = OpenEditor(p);
    if (!editor || !editor->isEnabled() || editor->focusPolicy() == Qt::NoFocus)
        return nullptr;
    // With this reason a line edit keeps its selection as it is; for Tab it would select all. The
    // caller sets the selection it wants.
    editor->setFocus(Qt::MouseFocusReason);
    return editor;
}

void CMFCPropertyGridCtrlX::CloseEditor(CMFCPropertyGridPropertyX* p)
{
    if (!p || p->m_pOwner != this || !p->m_pEditor || !p->m_pItem)
        return;
    // The view releases the editor later: it may be closing from inside its own signal.
    p->m_pEditor->setObjectName(QString());
    QPointer<QWidget> editor = p->m_pEditor;
    // Detached before hiding: a line edit that loses the focus sends editingFinished, and the
    // commit that follows must no longer find this widget as the row's editor.
    p->m_pEditor = nullptr;
    editor->hide();
    m_pTree->removeItemWidget(p->m_pItem, 1);
    if (editor)
        editor->deleteLater();
}

// Swaps the widget of a row when its type, list or state can no longer be adjusted in place. It
// makes an editor whether or not one was open, so the callers check m_pEditor first.
void CMFCPropertyGridCtrlX::RebuildEditor(CMFCPropertyGridPropertyX* p)
{
    if (!p->m_pItem)
        return;
    QPointer<QWidget> old = p->m_pEditor;
    if (old)
        old->setObjectName(QString());
    QWidget* editor = MakeEditor(p);
    m_pTree->setItemWidget(p->m_pItem, 1, editor);
    if (old)
        old->deleteLater(); // it may be reporting right now
    p->m_pEditor = editor;
    p->SyncEditor();
}

void CMFCPropertyGridCtrlX::OpenFontDialog(CMFCPropertyGridPropertyX* p)
{
    // The dialog works on copies, so a cancel leaves the row as it was and CommitFont can compare
    // old with new.
    CLogFont lf = p->m_lf;
    COLORREF color = p->m_color;
    if (RunPropertyFontDialog(this, lf, color))
        CommitFont(p, lf, color);
}

void CMFCPropertyGridCtrlX::OpenColorDialog(CMFCPropertyGridPropertyX* p)
{
    COLORREF color = p->m_color;
    if (RunPropertyColorDialog(this, color))
        CommitColor(p, color);
}

void CMFCPropertyGridCtrlX::OpenFileDialog(CMFCPropertyGridPropertyX* p)
{
    const QString path = RunPropertyFileDialog(this, p->m_value.toString());
    // An empty path means that the dialog was cancelled, so the dialog cannot be used to clear the
    // value. Deleting the text in the line does that.
    if (!path.isEmpty())
        CommitText(p, path);
}

// Deletes all rows; pointers to them held elsewhere are invalid afterwards, or after the report
// that is running.
void CMFCPropertyGridCtrlX::RemoveAll()
{
    // Editors go with their items (the view releases them later); rows removed while a change
    // is reported stay alive until the report ends. Released editors lose their names at once,
    // so that "prop_<id>" names only the live ones.
    m_pTree->setCurrentItem(nullptr); // the open editor closes while its row is alive
    for (QWidget* editor : m_pTree->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^prop_"))))
        editor->setObjectName(QString());
    m_pTree->clear();
    for (CMFCPropertyGridPropertyX* p : m_props) {
        // The links are cleared through the whole branch, since rows kept in m_pending outlive
        // their items and editors.
        std::vector<CMFCPropertyGridPropertyX*> stack{p};
        while (!stack.empty()) {
            CMFCPropertyGridPropertyX* q = stack.back();
            stack.pop_back();
            q->m_pItem = nullptr;
            q->m_pEditor = nullptr;
            q->m_pOwner = nullptr;
            for (CMFCPropertyGridPropertyX* s : q->m_subItems)
                stack.push_back(s);
        }
        // A handler of propertyChanged may call this while the row it was given is still in use
        // further up the call chain. The branch is then parked, and Report frees it at the end.
        if (m_nReporting > 0)
            m_pending.push_back(p);
        else
            delete p;
    }
    m_props.clear();
    ShowDescription(nullptr);
}

CMFCPropertyGridPropertyX* CMFCPropertyGridCtrlX::GetProperty(int index) const
{
    return index >= 0 && index < int(m_props.size()) ? m_props[size_t(index)] : nullptr;
}

// Looks at all top-level rows before going into any group. If the second top-level row and a
// sub-item of the first share the data, the top-level one is returned.
CMFCPropertyGridPropertyX* CMFCPropertyGridCtrlX::FindItemByData(std::uintptr_t data, bool searchSub) const
{
    for (CMFCPropertyGridPropertyX* p : m_props) {
        if (p->m_dwData == data)
            return p;
    }
    if (!searchSub)
        return nullptr;
    for (CMFCPropertyGridPropertyX* p : m_props)
        if (CMFCPropertyGridPropertyX* found = p->FindSubItemByData(data))
            return found;
    return nullptr;
}

CMFCPropertyGridPropertyX* CMFCPropertyGridCtrlX::GetCurrentProperty() const
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    return item ? static_cast<CMFCPropertyGridPropertyX*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Null or a row of another grid leaves no row current, which also closes the open editor.
void CMFCPropertyGridCtrlX::SetCurrentProperty(CMFCPropertyGridPropertyX* property)
{
    m_pTree->setCurrentItem(property && property->m_pOwner == this ? property->m_pItem : nullptr);
}

QWidget* CMFCPropertyGridCtrlX::EditorOf(const CMFCPropertyGridPropertyX* property) const
{
    return property && property->m_pOwner == this ? property->m_pEditor.data() : nullptr;
}

QWidget* CMFCPropertyGridCtrlX::EditProperty(CMFCPropertyGridPropertyX* property)
{
    if (!property || property->m_pOwner != this)
        return nullptr;
    SetCurrentProperty(property);
    // Needed besides the line above: when the row was current already, no signal comes and nothing
    // would open the editor.
    return OpenEditor(property);
}

void CMFCPropertyGridCtrlX::SetReadOnly(bool readOnly)
{
    if (m_bReadOnly == readOnly)
        return;
    m_bReadOnly = readOnly;
    // An open editor is made again with the grid's new state.
    for (CMFCPropertyGridPropertyX* p : AllRows())
        if (p->m_pEditor)
            RebuildEditor(p);
}

// The gate for text entered by the user. It refuses groups, disabled rows and a read-only grid,
// and returns true just when the value changed and was reported. In a number row holding 5, "5,0"
// is rewritten as "5" without a report, while "abc" becomes 0 and is reported.
bool CMFCPropertyGridCtrlX::CommitText(CMFCPropertyGridPropertyX* p, const QString& text)
{
    if (!p || p->IsGroup() || !p->m_bEnabled || m_bReadOnly)
        return false;
    // With free typing off, a text must be one of the options.
    if (!p->m_bAllowEdit && !p->m_options.contains(text))
        return false;
    const QVariant before = p->m_value;
    p->TextToVar(text);
    // The editor shows the value as read (a non-number reads 0).
    p->SyncEditor();
    if (p->m_value == before)
        return false;
    Report(p);
    return true;
}

// Font and colour come from one dialog, so they are stored together and reported once. The value
// is updated along with m_color, as both hold the colour.
bool CMFCPropertyGridCtrlX::CommitFont(CMFCPropertyGridPropertyX* p, const CLogFont& lf, COLORREF color)
{
    if (!p || p->m_eKind != CMFCPropertyGridPropertyX::kFont || !p->m_bEnabled || m_bReadOnly)
        return false;
    if (p->m_lf == lf && p->m_color == color)
        return false;
    p->m_lf = lf;
    p->m_color = color;
    p->m_value = QVariant(int(color));
    p->SyncEditor();
    Report(p);
    return true;
}

bool CMFCPropertyGridCtrlX::CommitColor(CMFCPropertyGridPropertyX* p, COLORREF color)
{
    if (!p || p->m_eKind != CMFCPropertyGridPropertyX::kColor || !p->m_bEnabled || m_bReadOnly || p->m_color == color)
        return false;
    p->SetColor(color);
    Report(p);
    return true;
}

// Announces a change made by the user. The counter covers handlers that commit another row from
// inside the signal: the inner report brings it from 2 back to 1 and frees nothing, and the parked
// rows go when the outer one reaches 0.
void CMFCPropertyGridCtrlX::Report(CMFCPropertyGridPropertyX* p)
{
    m_bChanged = true;
    ++m_nReporting;
    emit propertyChanged(p);
    if (--m_nReporting == 0)
        FreePending();
}

void CMFCPropertyGridCtrlX::FreePending()
{
    std::vector<CMFCPropertyGridPropertyX*> pending;
    // Swapped into a local first, so m_pending is already empty while the rows are being deleted.
    pending.swap(m_pending);
    for (CMFCPropertyGridPropertyX* p : pending)
        delete p;
}

void CMFCPropertyGridCtrlX::ShowDescription(CMFCPropertyGridPropertyX* p)
{
    if (!p) {
        m_pDescription->clear();
        return;
    }
    // The label shows rich text, so a "<" in a name must be escaped to appear as written. Both
    // texts go in with one arg call, so a "%2" inside the name is not taken for a placeholder.
    m_pDescription->setText(QStringLiteral("<b>%1</b><br>%2")
                                .arg(p->m_strName.toHtmlEscaped(), p->m_strDescription.toHtmlEscaped()));
}

// Commits what is typed in the current editor without waiting for it to lose the focus, for
// instance before the values are read. The editor stays open. Lists that cannot be typed into are
// left out, as they commit on selection.
void CMFCPropertyGridCtrlX::EndEditItem()
{
    CMFCPropertyGridPropertyX* p = GetCurrentProperty();
    QWidget* editor = EditorOf(p);
    if (!editor)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        CommitText(p, line->text());
    else if (auto* box = qobject_cast<QComboBox*>(editor); box && box->isEditable())
        CommitText(p, box->currentText());
}

void CMFCPropertyGridCtrlX::EnableDescriptionArea(bool enable)
{
    m_bDescriptionArea = enable;
    m_pDescription->setVisible(enable);
}

int CMFCPropertyGridCtrlX::GetLeftColumnWidth() const
{
    return m_pTree->columnWidth(0);
}

void CMFCPropertyGridCtrlX::SetLeftColumnWidth(int width)
{
    m_pTree->setColumnWidth(0, width);
}

// Restores the saved column width. A missing entry reads 0 and leaves the width alone. The result
// is true in all cases, so it does not tell whether a width was found.
bool CMFCPropertyGridCtrlX::LoadState(const QString& section)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return true;
    const int width = services->Profile().GetProfileInt(section, QStringLiteral("LeftColumnWidth"), 0);
    // Wider than any screen is a damaged value: the default stays.
    if (width > 0 && width <= 8192) {
        SetLeftColumnWidth(width);
        // Counts as the user's width from here on: resizeEvent no longer overrides it, and
        // SaveState writes it again.
        m_bColumnResized = true;
    }
    return true;
}

// A width the user has not chosen is not written, and that counts as success. False means there
// was nowhere to write to or the write failed.
bool CMFCPropertyGridCtrlX::SaveState(const QString& section)
{
    if (!m_bColumnResized)
        return true;
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return false;
    return services->Profile().WriteProfileInt(section, QStringLiteral("LeftColumnWidth"), GetLeftColumnWidth());
}

// The height the tree needs to show all its visible rows without scrolling: the header if shown,
// the rows, and the frame at top and bottom.
int CMFCPropertyGridCtrlX::RowsHeight() const
{
    int height = m_pTree->header()->isHidden() ? 0 : m_pTree->header()->sizeHint().height();
    // Rows under a collapsed group take no room.
    for (QTreeWidgetItemIterator it(m_pTree); *it; ++it) {
        // All groups above the row must be open; a single collapsed one hides it, however deep it
        // lies.
        bool shown = true;
        for (QTreeWidgetItem* up = (*it)->parent(); up && shown; up = up->parent())
            shown = up->isExpanded();
        if (!shown || (*it)->isHidden())
            continue;
        // The row as laid out; before the first layout, as the delegate would size it.
        int row = m_pTree->visualItemRect(*it).height();
        if (row <= 0) {
            QStyleOptionViewItem option;
            option.initFrom(m_pTree);
            option.font = (*it)->font(0);
            row = m_pTree->itemDelegate()->sizeHint(option, m_pTree->indexFromItem(*it)).height();
        }
        height += row;
    }
    return height + 2 * m_pTree->frameWidth();
}

QString CMFCPropertyGridCtrlX::DefaultNameCaption()
{
    return QStringLiteral("Tulajdonság");
}

QString CMFCPropertyGridCtrlX::DefaultValueCaption()
{
    return QStringLiteral("Érték");
}

void CMFCPropertyGridCtrlX::EnableHeaderCtrl(bool enable, const QString& nameColumn, const QString& valueColumn)
{
    m_pTree->setHeaderLabels({nameColumn, valueColumn});
    m_pTree->setHeaderHidden(!enable);
}

// A flat list of all rows, groups included, in the order of the tree: a group A with b and c,
// followed by D, gives A, b, c, D. It is a copy, so callers can rebuild editors while they walk
// it.
std::vector<CMFCPropertyGridPropertyX*> CMFCPropertyGridCtrlX::AllRows() const
{
    std::vector<CMFCPropertyGridPropertyX*> rows;
    std::vector<CMFCPropertyGridPropertyX*> stack(m_props.rbegin(), m_props.rend());
    while (!stack.empty()) {
        CMFCPropertyGridPropertyX* p = stack.back();
        stack.pop_back();
        rows.push_back(p);
        for (auto it = p->m_subItems.rbegin(); it != p->m_subItems.rend(); ++it)
            stack.push_back(*it);
    }
    return rows;
}

// Changes just how yes/no rows look; their values stay true or false and nothing is reported.
void CMFCPropertyGridCtrlX::SetBoolLabels(const QString& trueLabel, const QString& falseLabel)
{
    m_strTrue = trueLabel;
    m_strFalse = falseLabel;
    for (CMFCPropertyGridPropertyX* p : AllRows()) {
        if (p->m_eKind != CMFCPropertyGridPropertyX::kBool)
            continue;
        if (p->m_pEditor)
            RebuildEditor(p); // the list holds the old labels
        else
            p->SyncEditor();
    }
}

// The bold itself is set or removed by SyncEditor, which asks the grid for this flag. The flag
// must therefore be stored before the loop.
void CMFCPropertyGridCtrlX::MarkModifiedProperties(bool mark, bool redraw)
{
    m_bMarkModified = mark;
    for (CMFCPropertyGridPropertyX* p : AllRows())
        p->SyncEditor();
    if (redraw && !IsPaintLocked())
        m_pTree->viewport()->update();
}

// Makes the present values the originals for all rows. m_bChanged is left as it is.
void CMFCPropertyGridCtrlX::CommitModifiedValues()
{
    for (CMFCPropertyGridPropertyX* p : AllRows())
        p->CommitModifiedValue();
}

// The rows go back without propertyChanged, so a caller that mirrors the values has to read them
// again.
void CMFCPropertyGridCtrlX::ResetOriginalValues()
{
    for (CMFCPropertyGridPropertyX* p : AllRows())
        p->ResetOriginalValue();
}

// Locks may be nested: just the first one stops the updates, and the matching last UnlockPaint
// starts them again.
void CMFCPropertyGridCtrlX::LockPaint()
{
    if (m_nPaintLocks++ == 0) {
        m_pLocks->Lock(this);
        setUpdatesEnabled(false);
    }
}

void CMFCPropertyGridCtrlX::UnlockPaint()
{
    // An unlock without a lock is ignored. Otherwise the counter would leave 0 and later pairs
    // would no longer match.
    if (m_nPaintLocks == 0)
        return;
    if (--m_nPaintLocks == 0) {
        m_pLocks->Unlock(this, false);
        setUpdatesEnabled(true);
        update();
    }
}

bool CMFCPropertyGridCtrlX::IsPaintLocked() const
{
    // Either a lock taken through LockPaint or one recorded in the lock set is enough.
    return m_nPaintLocks > 0 || m_pLocks->IsLocked(this);
}
