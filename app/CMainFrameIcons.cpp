// The main frame's toolbar icons: simple, flat pictures in the program's colours, drawn at each size.
#include "app/CMainFrame.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Draws the program's toolbar icons: simple, flat pictures in the program's colours.
QIcon MainFrameDrawIcon(int id, int size)
{
    // QImage leaves its pixels uninitialised, so the transparent fill must come before the painter
    // starts; without it the area around the shapes would show random colours.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes below are placed on a 16 by 16 grid, whatever the pixel size. At size 24 the factor
    // is 1.5, so a rectangle at 2 with width 9 starts at pixel 3 and is 13.5 pixels wide, and the
    // 1.2 pen becomes 1.8.
    p.scale(size / 16.0, size / 16.0);
    const QColor blue(0x2B, 0x57, 0x97);
    const QColor light(0xDC, 0xE7, 0xF5);
    QPen pen(blue, 1.2);
    p.setPen(pen);
    switch (id) {
    case CMainFrame::kCmdZoomIn:
    case CMainFrame::kCmdZoomOut:
        p.setBrush(light);
        p.drawEllipse(QRectF(2, 2, 9, 9));
        p.setPen(QPen(blue, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        p.setPen(QPen(blue, 1.4));
        p.drawLine(QPointF(4.3, 6.5), QPointF(8.7, 6.5));
        // Both zoom commands share the lens, the handle and the horizontal bar; this vertical bar
        // through the same centre (6.5, 6.5) turns the minus into a plus.
        if (id == CMainFrame::kCmdZoomIn)
            p.drawLine(QPointF(6.5, 4.3), QPointF(6.5, 8.7));
        break;
    case CMainFrame::kCmdFileOpen: {
        p.setBrush(QColor(0xF2, 0xC9, 0x4C));
        p.setPen(QPen(QColor(0x9A, 0x74, 0x12), 1));
        QPainterPath path;
        path.moveTo(1.5, 3.5);
        path.lineTo(6, 3.5);
        path.lineTo(7.5, 5);
        path.lineTo(14.5, 5);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case CMainFrame::kCmdFileNew:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5.5, 5), QPointF(10.5, 5));
        p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
        break;
    case CMainFrame::kCmdContents:
        p.setBrush(light);
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        // Gives three text lines, at 4, 7 and 10; the next step, 13, is past the limit.
        for (int y = 4; y <= 12; y += 3)
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    case CMainFrame::kCmdViewProperties:
        p.setBrush(light);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
        p.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
        p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
        break;
    case CMainFrame::kCmdDesignerMode:
        p.setBrush(light);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(0xC0, 0x39, 0x2B), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        break;
    case CMainFrame::kCmdHelp:
        p.setBrush(light);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold));
        p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case 33142: // "Tagok névsora": two members
        p.setBrush(light);
        p.drawEllipse(QRectF(2, 2.5, 5, 5));
        p.drawEllipse(QRectF(9, 2.5, 5, 5));
        // Qt counts angles in sixteenths of a degree, so 180 * 16 is a half turn from the three
        // o'clock point. Only the upper half of the ellipse is drawn, the shoulders under the
        // head.
        p.drawChord(QRectF(0.5, 8.5, 8, 9), 0, 180 * 16);
        p.drawChord(QRectF(7.5, 8.5, 8, 9), 0, 180 * 16);
        break;
    // A command without a picture of its own still gets a plain rounded square, so the icon is not
    // empty.
    default:
        p.setBrush(light);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// Draws the picture separately for 16, 24 and 32 pixels, so Qt can pick a sharp one for those
// sizes instead of scaling. Nothing is cached: each call draws all three again.
QIcon CMainFrame::CommandIcon(int id) const
{
    QIcon icon;
    icon.addPixmap(MainFrameDrawIcon(id, 16).pixmap(16));
    icon.addPixmap(MainFrameDrawIcon(id, 24).pixmap(24));
    icon.addPixmap(MainFrameDrawIcon(id, 32).pixmap(32));
    return icon;
}
