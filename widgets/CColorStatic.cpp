/*
 * Draws a caption band in layers: gradient, then frame, then text, since each covers the one
 * before. The widget's paint event only opens a painter and calls PaintBand, which can therefore
 * draw the same band elsewhere.
 */
#include "widgets/CColorStatic.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

bool FillGradientRect(QPainter& painter, const QRect& rect, int horizontal, const QColor& first,
                      const QColor& second)
{
    if (rect.isEmpty())
        return false;
    // QRect::right() is the last pixel column; the gradient runs across the whole area.
    const QPointF start(rect.left(), rect.top());
    // The stop lies one pixel past the last column or row: left 0 and width 100 give 100, while
    // right() would give 99.
    const QPointF stop = horizontal == 1 ? QPointF(rect.left() + rect.width(), rect.top())
                                         : QPointF(rect.left(), rect.top() + rect.height());
    QLinearGradient gradient(start, stop);
    gradient.setColorAt(0.0, first);
    gradient.setColorAt(1.0, second);
    painter.fillRect(rect, gradient);
    return true;
}

CColorStatic::CColorStatic(QWidget* parent) : CColorStatic(QString(), parent) {}

CColorStatic::CColorStatic(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The colours are read once here; a later palette change reaches the band only through
    // SetColors.
    const QPalette pal = QApplication::palette();
    m_crTop = pal.color(QPalette::Midlight);
    m_crBottom = pal.color(QPalette::Mid);
    m_crText = pal.color(QPalette::WindowText);
    // The gradient covers the whole widget, so Qt need not erase the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CColorStatic::SetColors(const QColor& top, const QColor& bottom, const QColor& text)
{
    m_crTop = top;
    m_crBottom = bottom;
    m_crText = text;
}

void CColorStatic::PaintBand(QPainter& painter, const QRect& rect) const
{
    FillGradientRect(painter, rect, 0, m_crTop, m_crBottom);

    // The 3-D frame: the top colour along the top and left edges, the bottom colour along the
    // bottom and right ones (drawn last, so a band whose colours were changed keeps its edge).
    if (rect.width() > 1 && rect.height() > 1) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(m_crTop);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(m_crBottom);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.restore();
    }

    const QString caption = text();
    if (caption.isEmpty())
        return;
    // Without a parent the label's own font serves.
    QFont bold = parentWidget() != nullptr ? parentWidget()->font() : font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    painter.setPen(m_crText);
    QRect textRect = rect;
    // setLeft moves only the left edge, so the text area still ends at the band's right edge.
    textRect.setLeft(rect.left() + 10);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    painter.restore();
}

void CColorStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintBand(painter, rect());
}
