// Painting a combo field (its text on one line, or one character per cell) and its designer
// properties.

#include "controls/VyxCtrlCombo.h"

#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QPainter>

#include <algorithm>

namespace {

// Paints the combo field and connects its members to the designer's property grid. Draw takes the
// box and the text and paints either one aligned line or one character per cell, then leaves the
// required mark and tab number to helpers. FillPropertyGrid builds rows tagged with the kProp ids,
// and OnTypePropertyChanged switches on the same ids to store an edited row. Both use the caption
// lists here, where an item's position is the enum value that is stored.
QColor ComboDrawColor(std::uint32_t c)
{
    // Red sits in the lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue; bits above the
    // third byte are ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The order must follow ComboSubType: filling turns the value into a caption by index, and an edit
// turns the caption back with indexOf.
const QStringList& ComboSubTypeCaptions()
{
    static const QStringList captions{QStringLiteral("Alapértelmezett"), QStringLiteral("Nyelvek")};
    return captions;
}

// Same contract with ComboDrawType: index 0 is Normal and index 1 is Structured.
const QStringList& ComboDrawTypeCaptions()
{
    static const QStringList captions{QStringLiteral("Alapértelmezett"), QStringLiteral("Tagolt")};
    return captions;
}

} // namespace

QString ComboStructuredText(const QString& text, int n)
{
    if (n <= 0)
        return {};
    // Right-aligned in the cells: padded on the left, characters beyond the cells dropped.
    QString t = text.size() < n ? QString(n - text.size(), u' ') + text : text;
    // With n = 4, "12" becomes two blanks and "12", while "12345" becomes "1234". The result has
    // exactly n characters, so Draw can index it up to n - 1.
    return t.left(n);
}

void CVyxCtrlCombo::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    // A hidden field is still painted in the designer, where it has to stay reachable.
    if (!g_bDesignerMode && !m_bVisible)
        return;
    const bool printing = outputKind != kOutScreen;
    const CVyxRect r = GetDrawRect(painter, printing);
    const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (g_bDesignerMode) {
        // The designer always shows the template's text, a selected control too (under the
        // selection marks, without the grey).
        m_strValue = m_strDefault;
        if (!m_bSelected)
            painter.fillRect(box, QColor(215, 215, 215));
    }
    QString text = m_strValue;
    // The placeholder goes only into the local text. m_strValue stays empty, so the required mark
    // below still treats the field as empty.
    if (g_bDesignerMode)
        text = m_strDefault.isEmpty() ? QStringLiteral("Combo") : m_strDefault;
    // Font, pen and background mode are changed only up to the restore, so the marks drawn
    // afterwards start from the caller's painter state.
    painter.save();
    // Printed, a text the box cannot hold at the chosen text size takes the normal size.
    const bool cells = m_eDrawType == kComboDrawStructured;
    // Only the printed one-line style is fitted to the box; cells use GetFontHeight on paper too.
    // Printing passes 1.0 so that the screen zoom has no effect on paper.
    painter.setFont(MakeFont(printing && !cells ? PrintFontHeightFor(painter, text, box, false)
                                                : GetFontHeight(painter, printing, printing ? 1.0 : m_dZoom)));
    painter.setPen(ComboDrawColor(m_crText));
    painter.setBackgroundMode(Qt::TransparentMode);

    // Vertical alignment is stored as 0, 4 or 8 for top, centre and bottom, and other values fall
    // back to top. OnTypePropertyChanged writes the same codes.
    const Qt::Alignment v = m_nVAlign == 8 ? Qt::AlignBottom : m_nVAlign == 4 ? Qt::AlignVCenter : Qt::AlignTop;
    bool requiredMark = false;
    // Qt draws "&" as it stands (no mnemonics), so nothing is doubled.
    if (m_eDrawType == kComboDrawNormal) {
        const Qt::Alignment h = m_nHAlign == 2 ? Qt::AlignRight : m_nHAlign == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(box, int(v | h | Qt::TextSingleLine), text);
        requiredMark = true;
    } else if (m_eDrawType == kComboDrawStructured && m_nTextLength > 0) {
        // At most one cell per pixel, whatever the definition asked for.
        const int n = std::min(m_nTextLength, std::max(1, box.width()));
        // A length of 200 in a box 50 pixels wide leaves n = 50, and the text is cut to those 50
        // characters.
        const QString cells = ComboStructuredText(text, n);
        for (int i = 0; i < n; ++i) {
            // A blank paints nothing, but its cell still counts, so the padding pushes the text to
            // the right-hand cells.
            if (cells[i] == u' ')
                continue;
            int left = 0;
            int right = 0;
            ComboStructuredCell(r.left, box.width(), n, i, left, right);
            // m_nHAlign plays no part in this style: each character is centred in its own cell.
            painter.drawText(QRect(left, r.top, right - left, box.height()),
                             int(v | Qt::AlignHCenter | Qt::TextSingleLine), QString(cells[i]));
        }
    }
    painter.restore();

    // Only the one-line style asks for the mark. A filled field passes state 0, an empty one its
    // real state.
    if (requiredMark)
        DrawRequiredMark(painter, m_strValue.isEmpty() ? m_nRequiredState : 0, printing);
    if (!printing && showTabNumbers)
        DrawTabNumber(painter, false);
}

// ---- designer

void CVyxCtrlCombo::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    using Prop = CMFCPropertyGridPropertyX;
    const CGridPaintLock lock(grid);

    Prop* object = AddObjectProperties(grid);
    object->AddSubItem(new Prop(QStringLiteral("Default"), QVariant(m_strDefault), {}, kPropDefault));
    // The Language subtype takes its items from the built-in names, so the list text has no row
    // there. This is why a subtype change must refill the grid.
    if (m_eSubType == kComboStandard)
        object->AddSubItem(new Prop(QStringLiteral("Listbox szöveg"), QVariant(m_strTextList), {}, kPropTextList));
    object->AddSubItem(Prop::NewFont(QStringLiteral("Betűkészlet"), m_lf, m_crText, {}, kPropFont));
    auto* align = NewDesignerAlignGroup(m_nHAlign, m_nVAlign, kPropHAlign, kPropVAlign);
    object->AddSubItem(align);

    auto* sub = new Prop(QStringLiteral("Alcsoport tulajdonságok"));
    // value() gives an empty caption for an index outside the list, so an unknown stored value
    // shows as blank.
    sub->AddSubItem(NewDesignerList(QStringLiteral("Alcsoport"), ComboSubTypeCaptions().value(m_eSubType),
                                    kPropSubType, ComboSubTypeCaptions()));
    sub->AddSubItem(NewDesignerList(QStringLiteral("Stílus"), ComboDrawTypeCaptions().value(m_eDrawType),
                                    kPropDrawType, ComboDrawTypeCaptions()));
    if (m_eDrawType == kComboDrawStructured)
        sub->AddSubItem(new Prop(QStringLiteral("Szöveghossz"), QVariant(m_nTextLength), {}, kPropTextLength));
    grid->AddProperty(sub);

    auto* copy = new Prop(QStringLiteral("Másolat"));
    copy->AddSubItem(new Prop(QStringLiteral("Fejléc másolása"), QVariant(m_bCopyHeader), {}, kPropCopyHeader));
    copy->AddSubItem(new Prop(QStringLiteral("Kontrol útvonal"), QVariant(m_strCopyControl), {}, kPropCopyControl));
    grid->AddProperty(copy);
    AddXmlPropertyGroup(grid);
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

// Each case stores into one member and notes whether it changed and whether the rows must be
// rebuilt; the call at the end acts on both. An unknown alignment caption returns before that
// call.
void CVyxCtrlCombo::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    const QVariant& value = property->GetValue();
    const QString text = value.toString();
    bool changed = false;
    bool refill = false;
    switch (property->GetData()) {
    case kPropDefault:
        changed |= StoreIfChanged(m_strDefault, text);
        m_strValue = m_strDefault;
        break;
    case kPropTextList: changed |= StoreIfChanged(m_strTextList, text); break;
    case kPropFont:
        changed |= StoreFontIfChanged(property);
        break;
    case kPropHAlign: {
        const int i = int(DesignerHAlignCaptions().indexOf(text));
        if (i < 0)
            return;
        // The caption index is stored as it stands, and Draw reads 1 as centre and 2 as right, so
        // the caption order has to agree.
        changed |= StoreIfChanged(m_nHAlign, i);
        break;
    }
    case kPropVAlign: {
        const int i = int(DesignerVAlignCaptions().indexOf(text));
        if (i < 0)
            return;
        changed |= StoreIfChanged(m_nVAlign, i == 0 ? 0 : i == 1 ? 4 : 8);
        break;
    }
    case kPropSubType: {
        // The shown rows depend on it: the grid is refilled even for an unknown text.
        const int i = int(ComboSubTypeCaptions().indexOf(text));
        if (i >= 0)
            changed |= StoreIfChanged(m_eSubType, i);
        refill = true;
        break;
    }
    case kPropDrawType: {
        const int i = int(ComboDrawTypeCaptions().indexOf(text));
        if (i >= 0)
            changed |= StoreIfChanged(m_eDrawType, i);
        refill = true;
        break;
    }
    case kPropTextLength: {
        // A value that does not convert reads 0.
        bool ok = false;
        const int n = value.toInt(&ok);
        // "abc" stores 0, and with 0 Draw paints no cells at all.
        changed |= StoreIfChanged(m_nTextLength, ok ? n : 0);
        break;
    }
    case kPropCopyHeader: changed |= StoreIfChanged(m_bCopyHeader, value.toBool()); break;
    case kPropCopyControl: changed |= StoreIfChanged(m_strCopyControl, text); break;
    default: {
        bool update = refresh;
        // The base may clear update. The grid is refilled only if update is still set and the
        // caller asked for a refresh.
        CVyxCtrl::OnPropertyChanged(property, update);
        if (!update || !refresh)
            return;
        refill = true;
        break;
    }
    }
    FinishTypePropertyChange(changed, refresh, refill);
}

void CVyxCtrlCombo::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    // These are the lowest and highest of the combo's own ids, 46 and 55.
    CommitTypeProperties(grid, kPropDefault, kPropCopyControl);
}
