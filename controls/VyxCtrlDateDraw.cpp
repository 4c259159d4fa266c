// Painting a date field (its text on one line, or one character per box) and its designer
// properties.

#include "controls/VyxCtrlDate.h"

#include "controls/FieldChain.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Paints a date field and runs its designer properties. Draw takes its text and box count from
// DisplayText, then either writes the text on one line or places one character in each cell
// computed by CellEdges. FillPropertyGrid builds the rows from the current SubType and DrawType,
// and OnTypePropertyChanged writes an edited row back by the row's id, so both sides must agree on
// the ids and on the caption order. The next link of one field and the back link of another are
// changed together, which keeps a chain readable from both ends.
QColor DateDrawColor(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

// Each left edge is rounded from the exact product i * w, so rounding errors do not add up along
// the row, while all cells share one rounded width. For 0 to 100 with n = 3, w is 33.33 and the
// cells are [0, 33), [33, 66) and [67, 100). Neighbours may therefore leave or share a pixel. A
// count of zero or less gives no cells.
std::vector<std::pair<int, int>> CVyxCtrlDate::CellEdges(int left, int right, int n)
{
    std::vector<std::pair<int, int>> cells;
    if (n <= 0)
        return cells;
    const double w = double(right - left) / n;
    const int width = int(std::lround(w));
    cells.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int l = left + int(std::lround(i * w));
        cells.emplace_back(l, l + width);
    }
    return cells;
}

// With a TextLength the text is cut to it and boxes stays that length even when the text is
// shorter; without one, boxes is the text's own length. The point is added after the cut and is
// not counted: "2024" with length 4 gives "2024." and 4 boxes.
QString CVyxCtrlDate::DisplayText(int& boxes) const
{
    QString t;
    if (g_bDesignerMode)
        t = m_strDefault.isEmpty() ? QStringLiteral("Date") : m_strDefault;
    else
        t = m_strValue;
    boxes = m_nTextLength;
    if (boxes > 0) {
        t = t.left(boxes);
        const bool numberPart = m_eSubType == kDateYear || m_eSubType == kDateDay ||
                                (m_eSubType == kDateMonth && !IsMonthAsText());
        // Only NormalCount gets the point; in the structured form every character has a box and
        // the point would have none. A blank text stays blank instead of showing a lone point.
        if (numberPart && m_eDrawType == kDateNormalCount && !t.trimmed().isEmpty())
            t += u'.';
    } else {
        boxes = int(t.size());
    }
    return t;
}

void CVyxCtrlDate::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    const bool printing = outputKind != kOutScreen;
    // The designer goes on to draw a hidden field, so that it can still be seen and selected
    // there.
    if (!g_bDesignerMode && !m_bVisible)
        return;
    const CVyxRect r = GetDrawRect(painter, printing);
    if (g_bDesignerMode) {
        // A selected control keeps its text under the selection marks: only the grey goes.
        if (!m_bSelected)
            painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QColor(215, 215, 215));
    }
    int n = 0;
    QString t = DisplayText(n);
    // Font, pen and background mode are changed from here on; the restore below gives the painter
    // back unchanged before the tab number and the required mark are drawn.
    painter.save();
    // Printed, a text the box cannot hold at the chosen text size takes the normal size.
    const bool whole = m_eDrawType == kDateNormalCount || m_eDrawType == kDateNormalText;
    const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Screen output follows the field's zoom, while print uses a factor of 1.0, so the zoom chosen
    // on the screen does not change the paper. Structured texts take this plain height when
    // printed as well.
    painter.setFont(MakeFont(printing && whole ? PrintFontHeightFor(painter, t, box, false)
                                               : GetFontHeight(painter, printing, printing ? 1.0 : m_dZoom)));
    painter.setPen(DateDrawColor(m_crText));
    painter.setBackgroundMode(Qt::TransparentMode);

    // The stored vertical codes are 0 top, 4 centre and 8 bottom, the horizontal ones 0 left, 1
    // centre and 2 right; an unknown code falls back to top or left. The designer rows convert to
    // and from the same codes.
    const Qt::Alignment v = m_nVAlign == 8 ? Qt::AlignBottom : m_nVAlign == 4 ? Qt::AlignVCenter : Qt::AlignTop;
    const Qt::Alignment h = m_nHAlign == 2 ? Qt::AlignRight : m_nHAlign == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
    if (m_eDrawType == kDateNormalCount || m_eDrawType == kDateNormalText) {
        painter.drawText(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), int(v | h | Qt::TextSingleLine), t);
    } else if (!t.isEmpty()) {
        // At most one box per pixel, whatever the definition asked for.
        n = std::min(n, std::max(1, r.right - r.left));
        // The cap above may leave fewer boxes than characters, so the text is cut again; at(i)
        // below relies on the text being exactly n characters long.
        t = t.left(n);
        if (t.size() < n)
            t = m_nHAlign == 2 ? QString(n - t.size(), u' ') + t : t + QString(n - t.size(), u' ');
        const std::vector<std::pair<int, int>> cells = CellEdges(r.left, r.right, n);
        for (int i = 0; i < n; ++i) {
            if (t.at(i) == u' ')
                continue;
            const QRect cell(cells[std::size_t(i)].first, r.top, cells[std::size_t(i)].second - cells[std::size_t(i)].first,
                             r.bottom - r.top);
            painter.drawText(cell, int(v | Qt::AlignHCenter | Qt::TextSingleLine), QString(t.at(i)));
        }
    }
    painter.restore();

    // Tab numbers and required marks belong to the screen only.
    if (printing)
        return;
    if (showTabNumbers)
        DrawTabNumber(painter, printing);
    // A value equal to the default counts as not filled in and passes the field's required state
    // on; any other value passes 0.
    if (!g_bDesignerMode && m_nRequiredState != 0)
        fieldchain::DrawRequiredMark(this, painter, m_strValue == m_strDefault ? m_nRequiredState : 0, printing);
}

// ---- designer

namespace {

using DateProp = CMFCPropertyGridPropertyX;

// The list position of a caption is its enum value, because the captions are asked for from 0
// upward. OnTypePropertyChanged depends on this when it turns a chosen caption back into a SubType
// or DrawType with indexOf.
QStringList DateDesignerCaptions(QString (*caption)(int), int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(caption(i));
    return out;
}

// Every row of the grid with the id (the default text has two).
void DateDesignerRowsWithId(CMFCPropertyGridCtrlX* grid, std::uintptr_t id, std::vector<DateProp*>& out)
{
    if (!grid)
        return;
    // An explicit stack walks the nested rows. Children are pushed last to first, so the rows come
    // out in the order the grid shows them.
    std::vector<DateProp*> stack;
    for (int i = grid->GetPropertyCount() - 1; i >= 0; --i)
        stack.push_back(grid->GetProperty(i));
    while (!stack.empty()) {
        DateProp* p = stack.back();
        stack.pop_back();
        if (!p)
            continue;
        if (p->GetData() == id)
            out.push_back(p);
        for (int i = p->GetSubItemsCount() - 1; i >= 0; --i)
            stack.push_back(p->GetSubItem(i));
    }
}

} // namespace

// Which rows appear depends on the field's present SubType and DrawType. A change of either must
// therefore fill the grid again, which OnTypePropertyChanged requests through refill.
void CVyxCtrlDate::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    const CGridPaintLock lock(grid);

    DateProp* object = AddObjectProperties(grid);
    object->AddSubItem(new DateProp(QStringLiteral("Alapértelmezett érték"), QVariant(m_strDefault), {}, kPropDefault));
    object->AddSubItem(new DateProp(QStringLiteral("prefix"), QVariant(m_strDefault), {}, kPropDefault));
    object->AddSubItem(DateProp::NewFont(QStringLiteral("Betűkészlet"), m_lf, m_crText, {}, kPropFont));
    auto* align = new DateProp(QStringLiteral("Igazítás"));
    // The clamp keeps a stored alignment outside 0 to 2 from looking up a caption that does not
    // exist.
    align->AddSubItem(NewDesignerList(QStringLiteral("Vízszintes"),
                                      DesignerHAlignCaptions().value(std::clamp(m_nHAlign, 0, 2)), kPropHAlign,
                                      DesignerHAlignCaptions()));
    const int v = m_nVAlign == 4 ? 1 : m_nVAlign == 8 ? 2 : 0;
    align->AddSubItem(NewDesignerList(QStringLiteral("Függőleges"), DesignerVAlignCaptions().value(v), kPropVAlign,
                                      DesignerVAlignCaptions()));
    align->Expand(true);
    object->AddSubItem(align);

    auto* sub = new DateProp(QStringLiteral("Alcsoport tulajdonságok"));
    sub->AddSubItem(NewDesignerList(QStringLiteral("Alcsoport"), DateSubTypeCaption(m_eSubType), kPropSubType,
                                    DateDesignerCaptions(&DateSubTypeCaption, 5)));
    // A whole date has no DrawType row and no continuation row: choosing such a SubType fixes the
    // DrawType to NormalText and drops the next link.
    const bool whole = m_eSubType == kDateTotal || m_eSubType == kDateTotalWithCity;
    if (!whole)
        sub->AddSubItem(NewDesignerList(QStringLiteral("Stílus"), DateDrawTypeCaption(m_eDrawType), kPropDrawType,
                                        DateDesignerCaptions(&DateDrawTypeCaption, 4)));
    if (IsMonthAsText() && (m_eSubType == kDateMonth || whole))
        sub->AddSubItem(NewDesignerList(QStringLiteral("Stílus"), DateLongNameCaption(m_nLongName == 1 ? 1 : 0),
                                        kPropLongName, DateDesignerCaptions(&DateLongNameCaption, 2)));
    if (!whole) {
        const QStringList names = DesignerPageNames([](const CVyxCtrl* c) { return c->m_nType == kVyxDate; });
        CVyxCtrlDate* next = NextField();
        sub->AddSubItem(NewDesignerList(QStringLiteral("Folytatás"), next ? next->GetName() : DesignerNoneCaption(),
                                        kPropNext, names));
    }
    sub->AddSubItem(new DateProp(QStringLiteral("Automatikus kitöltés"), QVariant(m_bAutomaticFill), {}, kPropAutoFill));
    grid->AddProperty(sub);

    auto* copy = new DateProp(QStringLiteral("Másolat"));
    copy->AddSubItem(new DateProp(QStringLiteral("Fejléc másolása"), QVariant(m_bCopyHeader), {}, kPropCopyHeader));
    copy->AddSubItem(new DateProp(QStringLiteral("Kontrol útvonal"), QVariant(m_strCopyControl), {}, kPropCopyControl));
    grid->AddProperty(copy);
    AddXmlPropertyGroup(grid);
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

// Each case stores its value and reports through changed and refill, which the call at the end
// acts on. The early returns skip that call.
void CVyxCtrlDate::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    const QString text = property->GetValue().toString().trimmed();
    const bool flag = property->GetValue().toBool();
    bool changed = false;
    bool refill = false;
    // The field that names this one as its previous field loses that back link.
    const auto dropNext = [this]() {
        // The back link is cleared only if it names this field, so a next field that already
        // belongs to another chain keeps its link.
        CVyxCtrlDate* oldNext = NextField();
        if (oldNext && oldNext->m_idConnectedPrev.ID() == GetId())
            oldNext->m_idConnectedPrev = CKvrNode::ControlId();
        m_idConnectedNext = CKvrNode::ControlId();
    };
    CMFCPropertyGridCtrlX* grid = property->GetOwner();

    switch (property->GetData()) {
    case kPropDefault: {
        if (text != m_strDefault)
            changed = true;
        // The value follows the default, so a value held before is replaced and IsChanged is false
        // afterwards.
        m_strDefault = text;
        m_strValue = text;
        // The other default row shows the same text.
        std::vector<DateProp*> rows;
        DateDesignerRowsWithId(grid, kPropDefault, rows);
        for (DateProp* row : rows)
            if (row != property && row->GetValue().toString() != text)
                row->SetValue(text);
        break;
    }
    case kPropFont:
        changed |= StoreFontIfChanged(property);
        break;
    case kPropHAlign: {
        // A caption that is not in the list gives -1 and leaves the alignment as it was.
        const int i = int(DesignerHAlignCaptions().indexOf(text));
        if (i >= 0)
            changed |= StoreIfChanged(m_nHAlign, i);
        break;
    }
    case kPropVAlign: {
        const int i = int(DesignerVAlignCaptions().indexOf(text));
        if (i >= 0)
            changed |= StoreIfChanged(m_nVAlign, i == 0 ? 0 : i == 1 ? 4 : 8);
        break;
    }
    case kPropSubType: {
        const int i = int(DateDesignerCaptions(&DateSubTypeCaption, 5).indexOf(text));
        if (i < 0)
            return; // no such SubType: nothing marked, nothing redrawn
        changed |= StoreIfChanged(m_eSubType, i);
        if (i == kDateTotal || i == kDateTotalWithCity) {
            changed |= StoreIfChanged(m_eDrawType, kDateNormalText);
            if (m_idConnectedNext.Value != 0) {
                dropNext();
                changed = true;
            }
        }
        refill = true;
        break;
    }
    case kPropDrawType: {
        const int i = int(DateDesignerCaptions(&DateDrawTypeCaption, 4).indexOf(text));
        if (i >= 0)
            changed |= StoreIfChanged(m_eDrawType, i);
        refill = true;
        break;
    }
    case kPropNext: {
        // The target stays null for the "none" caption, for an unknown name and for a control that
        // is no date field; all three end in removing the link.
        CVyxCtrlDate* target = nullptr;
        if (text != DesignerNoneCaption() && m_pPage) {
            CVyxCtrl* c = m_pPage->FindControlByName(text);
            target = c && c->m_nType == kVyxDate ? static_cast<CVyxCtrlDate*>(c) : nullptr;
            if (!target)
                property->SetValue(DesignerNoneCaption());
        }
        CVyxCtrlDate* oldNext = NextField();
        if (!target) {
            dropNext();
            if (m_pPage)
                m_pPage->SetModified();
            changed = true;
            break;
        }
        // A link that would lead back to this field is refused: the chains must end.
        if (WouldCloseRing(target)) {
            // The row shows the existing link again, since the refused name is already in it.
            property->SetValue(oldNext ? oldNext->GetName() : DesignerNoneCaption());
            break;
        }
        // With chains A to B and C to D, linking A to D clears B's back link and C's next link,
        // which leaves A to D, with B and C standing alone.
        const CKvrNode::ControlId self = GetControlId();
        const CKvrNode::ControlId ref = target->GetControlId();
        // No Y shapes: the old next loses its back link, the target's former previous field its
        // next link.
        if (oldNext && oldNext != target && oldNext->m_idConnectedPrev.ID() == self.ID())
            oldNext->m_idConnectedPrev = CKvrNode::ControlId();
        if (CVyxCtrlDate* formerPrev = target->PrevField();
            formerPrev && formerPrev != this && formerPrev->m_idConnectedNext.ID() == ref.ID())
            formerPrev->m_idConnectedNext = CKvrNode::ControlId();
        // Compared before the assignments below, after which both links would always look
        // unchanged.
        if (!(m_idConnectedNext == ref) || !(target->m_idConnectedPrev == self))
            changed = true;
        m_idConnectedNext = ref;
        target->m_idConnectedPrev = self;
        break;
    }
    case kPropLongName:
        if (text == DateLongNameCaption(0))
            changed |= StoreIfChanged(m_nLongName, 0);
        else if (text == DateLongNameCaption(1))
            changed |= StoreIfChanged(m_nLongName, 1);
        break;
    case kPropAutoFill: changed |= StoreIfChanged(m_bAutomaticFill, flag); break;
    case kPropCopyHeader: changed |= StoreIfChanged(m_bCopyHeader, flag); break;
    case kPropCopyControl:
        if (m_strCopyControl != text) {
            m_strCopyControl = text;
            changed = true;
        }
        break;
    default: {
        bool update = refresh;
        CVyxCtrl::OnPropertyChanged(property, update);
        // Without a refresh wanted by both the caller and the base class, the work ends here and
        // the common finish is skipped.
        if (!update || !refresh)
            return;
        refill = true;
        break;
    }
    }

    FinishTypePropertyChange(changed, refresh, refill);
}

void CVyxCtrlDate::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    // The two ids are the first and last of the date field's own properties, 56 to 66.
    CommitTypeProperties(grid, kPropDefault, kPropCopyControl);
}
