/*
 * Paints the icon with vector shapes on a 32 by 32 grid, once for each size, and keeps the result
 * for the whole run. The first call needs a running QApplication, because it creates pixmaps.
 */
#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawProgramIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the grid to the pixmap: at size 48 the factor is 1.5, so the corner (6, 2) lands on
    // (9, 3).
    p.scale(size / 32.0, size / 32.0);
    // The page with a folded corner.
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(21, 2);
    page.lineTo(27, 8);
    page.lineTo(27, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x2B, 0x57, 0x97), 1.5));
    p.setBrush(QColor(0xF7, 0xFA, 0xFF));
    p.drawPath(page);
    p.drawLine(QPointF(21, 2), QPointF(21, 8));
    p.drawLine(QPointF(21, 8), QPointF(27, 8));
    // Lines of text.
    p.setPen(QPen(QColor(0x9D, 0xB3, 0xD3), 1.5));
    // Lines at 13 and 17 reach x 23; those at 21 and 25 stop at 17, clear of the quill.
    for (int y = 13; y <= 25; y += 4)
        p.drawLine(QPointF(10, y), QPointF(y < 20 ? 23 : 17, y));
    // The quill across the lower right corner.
    QPainterPath quill;
    quill.moveTo(30, 12);
    quill.cubicTo(27, 14, 22, 20, 19, 29);
    quill.cubicTo(24, 24, 28, 19, 30, 12);
    p.setPen(QPen(QColor(0x8A, 0x4B, 0x12), 1.0));
    p.setBrush(QColor(0xD9, 0x8C, 0x2B));
    p.drawPath(quill);
    return pixmap;
}

} // namespace

const QIcon& ProgramIcon()
{
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 32, 48})
            made.addPixmap(DrawProgramIcon(size));
        return made;
    }();
    return icon;
}
