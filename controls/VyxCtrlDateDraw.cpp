// Painting a date field (its text on one line, or one character per box) and its designer
// properties.

#include "controls/VyxCtrlDate.h"

#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

QColor DateDrawColor(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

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
    if (!g_bDesignerMode && !m_bVisible)
        return;
    const CVyxRect r = GetDrawRect(painter, printing);
    if (g_bDesignerMode) {
        if (m_bSelected)
            return;
        painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QColor(215, 215, 215));
    }
    painter.save();
    painter.setFont(MakeFont(GetFontHeight(painter, printing, printing ? 1.0 : m_dZoom)));
    painter.setPen(DateDrawColor(m_crText));
    painter.setBackgroundMode(Qt::TransparentMode);

    int n = 0;
    QString t = DisplayText(n);
    const Qt::Alignment v = m_nVAlign == 8 ? Qt::AlignBottom : m_nVAlign == 4 ? Qt::AlignVCenter : Qt::AlignTop;
    const Qt::Alignment h = m_nHAlign == 2 ? Qt::AlignRight : m_nHAlign == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
    if (m_eDrawType == kDateNormalCount || m_eDrawType == kDateNormalText) {
        painter.drawText(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), int(v | h | Qt::TextSingleLine), t);
    } else if (!t.isEmpty()) {
        // At most one box per pixel, whatever the definition asked for.
        n = std::min(n, std::max(1, r.right - r.left));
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

    if (printing)
        return;
    if (showTabNumbers)
        DrawTabNumber(painter, printing);
    if (!g_bDesignerMode && m_nRequiredState != 0) {
        QSet<const CVyxCtrlDate*> seen;
        for (CVyxCtrlDate* f = this; f && !seen.contains(f); f = f->NextField()) {
            seen.insert(f);
            if (f->m_ePicturePos != kPicNone) {
                f->DrawRequiredMark(painter, m_strValue == m_strDefault ? m_nRequiredState : 0, printing);
                break;
            }
        }
    }
}

// ---- designer

void CVyxCtrlDate::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    CVyxCtrlTextValue::FillPropertyGrid(grid);
}

void CVyxCtrlDate::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    CVyxCtrl::OnTypePropertyChanged(property, refresh);
}

void CVyxCtrlDate::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    CVyxCtrl::CommitProperties(grid);
}
