// Draws the form icon strips StateIcons343.png (five 32 × 32 state icons: blank, tick, warning,
// error, deleted section), RequiredMarks344.png (three 16 × 16 marks: blank, conditionally
// required, required) and SeverityIcons358.png (five 16 × 16 row icons of the check lists: blank,
// ok, warning, error, deleted section). White is the transparent colour of every strip.
//
// Build and run (from this folder):
//   g++ -std=c++20 -fPIC MakeFormIcons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/makeicons
//   QT_QPA_PLATFORM=offscreen /tmp/makeicons .

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

QImage NewStrip(int count, int size)
{
    QImage img(count * size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void DrawText(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    QImage states = NewStrip(5, 32);
    {
        QPainter p(&states);
        p.setRenderHint(QPainter::Antialiasing);
        // 1: green tick
        QPen tick(QColor(0, 150, 40), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        p.drawPolyline(QPolygonF({QPointF(32 + 6, 17), QPointF(32 + 13, 25), QPointF(32 + 26, 7)}));
        // 2: yellow warning triangle with a black mark
        QPainterPath tri;
        tri.moveTo(64 + 16, 3);
        tri.lineTo(64 + 30, 29);
        tri.lineTo(64 + 2, 29);
        tri.closeSubpath();
        p.setPen(QPen(QColor(150, 110, 0), 1.5));
        p.setBrush(QColor(255, 204, 0));
        p.drawPath(tri);
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(64 + 16, 11), QPointF(64 + 16, 20));
        p.drawPoint(QPointF(64 + 16, 25));
        // 3: red cross
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(210, 20, 20), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(96 + 7, 7), QPointF(96 + 25, 25));
        p.drawLine(QPointF(96 + 25, 7), QPointF(96 + 7, 25));
        // 4: blue letter T
        DrawText(p, QRectF(128, 0, 32, 32), QStringLiteral("T"), QColor(20, 60, 200), 28);
    }
    QImage marks = NewStrip(3, 16);
    {
        QPainter p(&marks);
        p.setRenderHint(QPainter::Antialiasing);
        DrawText(p, QRectF(16, 0, 16, 16), QStringLiteral("?"), QColor(230, 170, 0), 15);
        DrawText(p, QRectF(32, 0, 16, 16), QStringLiteral("!"), QColor(220, 0, 0), 15);
    }
    QImage severities = NewStrip(5, 16);
    {
        QPainter p(&severities);
        p.setRenderHint(QPainter::Antialiasing);
        // 1: green disc with a white tick
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(46, 160, 67));
        p.drawEllipse(QRectF(16 + 1, 1, 14, 14));
        p.setPen(QPen(QColor(250, 250, 250), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(16 + 4.5, 8), QPointF(16 + 7, 10.5), QPointF(16 + 11.5, 5.5)}));
        // 2: yellow warning triangle
        QPainterPath tri;
        tri.moveTo(32 + 8, 1);
        tri.lineTo(32 + 15, 14.5);
        tri.lineTo(32 + 1, 14.5);
        tri.closeSubpath();
        p.setPen(QPen(QColor(150, 110, 0), 1));
        p.setBrush(QColor(240, 190, 0));
        p.drawPath(tri);
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32 + 8, 5.5), QPointF(32 + 8, 10));
        p.drawPoint(QPointF(32 + 8, 12.5));
        // 3: red disc with a white cross
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 40, 40));
        p.drawEllipse(QRectF(48 + 1, 1, 14, 14));
        p.setPen(QPen(QColor(250, 250, 250), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(48 + 5, 5), QPointF(48 + 11, 11));
        p.drawLine(QPointF(48 + 11, 5), QPointF(48 + 5, 11));
        // 4: blue letter T
        DrawText(p, QRectF(64, 0, 16, 16), QStringLiteral("T"), QColor(20, 60, 200), 14);
    }
    const bool ok = states.save(dir + QStringLiteral("/StateIcons343.png")) &&
                    marks.save(dir + QStringLiteral("/RequiredMarks344.png")) &&
                    severities.save(dir + QStringLiteral("/SeverityIcons358.png"));
    return ok ? 0 : 1;
}
