// Painting a text field: plain, one character per cell, or grouped as an amount.

#include "controls/VyxCtrlEdit.h"

#include "controls/FieldChain.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

QColor EditDrawColor(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

int CVyxCtrlEdit::DrawnLength() const
{
    if (m_eSubType == kEditDistrict)
        return 2;
    if (m_eSubType == kEditTeaor)
        return 4;
    return m_nTextLength > 0 ? m_nTextLength : -1;
}

QString CVyxCtrlEdit::DrawnText() const
{
    QString t;
    if (g_bDesignerMode)
        t = !m_strDefault.isEmpty() ? m_strDefault
                                    : (m_bNumeric ? QStringLiteral("12345678901234567890") : QStringLiteral("Edit"));
    else
        t = m_strValue;
    if (const int n = DrawnLength(); n >= 0)
        t = t.left(n);
    if (m_eDrawType == kEditDrawCurrency)
        t = vyxedit::GroupCurrency(t);
    return t;
}

bool CVyxCtrlEdit::FitsDrawBox(const QPainter& painter, bool printing, int height) const
{
    // Cells hold one character each, and a scrolling field shortens its text itself.
    if ((m_eDrawType != kEditDrawNormal && m_eDrawType != kEditDrawCurrency) || m_bHScroll)
        return true;
    const CVyxRect r = GetDrawRect(painter, printing);
    return TextFitsBox(painter, height, DrawnText(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), false);
}

int CVyxCtrlEdit::PrintFontHeight(const QPainter& painter) const
{
    return FittingFontHeight(painter, true);
}

int CVyxCtrlEdit::FittingFontHeight(const QPainter& painter, bool printing) const
{
    // A text is never cut or run past its box: when a line of the chain would not fit its box at
    // the chosen text size, every line of the chain takes the normal size, so that the lines stay
    // alike; when one would not fit even then (a value set from outside or kept from an older
    // save), every line takes the same smaller share of its size, the share the tightest needs.
    const double zoom = printing ? 1.0 : m_dZoom;
    const CVyxCtrlEdit* first = FirstField();
    const std::vector<CVyxCtrlEdit*> chain = (first ? first : this)->Chain(false);
    const auto allFit = [&](bool applyTextSize) {
        for (const CVyxCtrlEdit* f : chain)
            if (!f->FitsDrawBox(painter, printing, f->GetFontHeight(painter, printing, zoom, applyTextSize)))
                return false;
        return true;
    };
    const int sized = GetFontHeight(painter, printing, zoom);
    if (allFit(true))
        return sized;
    const int normal = GetFontHeight(painter, printing, zoom, false);
    if (normal != sized && allFit(false))
        return normal;
    const auto smaller = [](int a, int b) { return std::abs(a) < std::abs(b) ? a : b; };
    double share = 1.0;
    for (const CVyxCtrlEdit* f : chain) {
        const int cap = smaller(f->GetFontHeight(painter, printing, zoom), f->GetFontHeight(painter, printing, zoom, false));
        if (cap == 0 || f->FitsDrawBox(painter, printing, cap))
            continue;
        const CVyxRect r = f->GetDrawRect(painter, printing);
        const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
        share = std::min(share, double(f->ShrunkFontHeight(painter, cap, f->DrawnText(), box, false)) / cap);
    }
    const int cap = smaller(sized, normal);
    const int h = int(std::trunc(cap * share));
    return h != 0 ? h : (cap < 0 ? -1 : 1);
}

void CVyxCtrlEdit::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    const bool printing = outputKind != kOutScreen;
    if (!g_bDesignerMode && !m_bVisible)
        return;
    CVyxRect r = GetDrawRect(painter, printing);
    if (g_bDesignerMode) {
        m_strValue = m_strDefault;
        // A selected control keeps its text under the selection marks: only the grey goes.
        if (!m_bSelected)
            painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QColor(215, 215, 215));
    }
    painter.save();
    // A text its box cannot hold at the chosen size is drawn smaller, on paper and on the screen.
    painter.setFont(MakeFont(FittingFontHeight(painter, printing)));
    painter.setPen(EditDrawColor(m_crText));
    painter.setBackgroundMode(Qt::TransparentMode);

    QString t = DrawnText();
    const int n = int(t.size());

    Qt::Alignment v = m_nVAlign == 8 ? Qt::AlignBottom : m_nVAlign == 4 ? Qt::AlignVCenter : Qt::AlignTop;
    Qt::Alignment h = m_nHAlign == 2 ? Qt::AlignRight : m_nHAlign == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
    if (m_eDrawType == kEditDrawStructured) {
        const int len = std::max(0, m_nTextLength);
        t = t.left(len);
        if (len > 0) {
            const double w = double(r.right - r.left) / len;
            if (n < len)
                t = m_nHAlign == 2 ? QString(len - n, u' ') + t : t + QString(len - n, u' ');
            for (int i = 0; i < len; ++i) {
                const int left = r.left + int(std::lround(w * i));
                const QRect cell(left, r.top, int(std::lround(w)), r.bottom - r.top);
                painter.drawText(cell, int(v | Qt::AlignHCenter | Qt::TextSingleLine), QString(t[i]));
            }
        }
    } else if (m_eDrawType == kEditDrawNormal || m_eDrawType == kEditDrawCurrency) {
        QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (m_bHScroll) {
            t = QFontMetrics(painter.font(), painter.device()).elidedText(t, Qt::ElideRight, box.width());
        } else if (printing) {
            // A printed text is never clipped at the field's edge: it starts at the top edge.
            const QRect need = painter.boundingRect(box, int(h | Qt::TextSingleLine), t);
            const int diff = box.width() - need.width();
            int shift = 0;
            if (diff > 0)
                shift = m_nHAlign == 1 ? diff / 2 : m_nHAlign == 2 ? diff : 0;
            box = QRect(r.left + shift, r.top, need.width(), need.height());
            v = Qt::AlignTop;
            h = Qt::AlignLeft;
        }
        // Qt draws "&" literally (no mnemonic) with drawText.
        painter.drawText(box, int(v | h | Qt::TextSingleLine | (printing && !m_bHScroll ? Qt::TextDontClip : 0)), t);
    }
    painter.restore();

    if (printing)
        return;
    if (showTabNumbers)
        DrawTabNumber(painter, printing);
    if (!g_bDesignerMode && m_nRequiredState != 0)
        fieldchain::DrawRequiredMark(this, painter, m_strValue == m_strDefault ? m_nRequiredState : 0, printing);
}
