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

QString CVyxCtrlEdit::DrawnText() const
{
    QString t;
    if (g_bDesignerMode)
        t = !m_strDefault.isEmpty() ? m_strDefault
                                    : (m_bNumeric ? QStringLiteral("12345678901234567890") : QStringLiteral("Edit"));
    else
        t = m_strValue;
    int n = int(t.size());
    if (m_eSubType == kEditDistrict)
        n = 2;
    else if (m_eSubType == kEditTeaor)
        n = 4;
    else if (m_nTextLength != 0)
        n = std::min(m_nTextLength, int(t.size()));
    t = t.left(n);
    if (m_eDrawType == kEditDrawCurrency)
        t = vyxedit::GroupCurrency(t);
    return t;
}

bool CVyxCtrlEdit::FitsPrintBox(const QPainter& painter, int height) const
{
    // Cells hold one character each, and a scrolling field shortens its text itself.
    if ((m_eDrawType != kEditDrawNormal && m_eDrawType != kEditDrawCurrency) || m_bHScroll)
        return true;
    const CVyxRect r = GetDrawRect(painter, true);
    return TextFitsBox(painter, height, DrawnText(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), false);
}

int CVyxCtrlEdit::PrintFontHeight(const QPainter& painter) const
{
    const int sized = GetFontHeight(painter, true, 1.0);
    if (sized == GetFontHeight(painter, true, 1.0, false))
        return sized;
    // Printed text is never cut or run past its box: when a line of the chain would not fit
    // its box at the chosen text size, every line of the chain prints at the normal size, so
    // that the lines stay alike.
    const CVyxCtrlEdit* first = FirstField();
    for (const CVyxCtrlEdit* f : (first ? first : this)->Chain(false))
        if (!f->FitsPrintBox(painter, f->GetFontHeight(painter, true, 1.0)))
            return GetFontHeight(painter, true, 1.0, false);
    return sized;
}

void CVyxCtrlEdit::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    const bool printing = outputKind != kOutScreen;
    if (!g_bDesignerMode && !m_bVisible)
        return;
    CVyxRect r = GetDrawRect(painter, printing);
    if (g_bDesignerMode) {
        if (m_bSelected)
            return;
        m_strValue = m_strDefault;
        painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QColor(215, 215, 215));
    }
    painter.save();
    painter.setFont(MakeFont(printing ? PrintFontHeight(painter) : GetFontHeight(painter, false, m_dZoom)));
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
