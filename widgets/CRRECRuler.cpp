/*
 * Paints a centimetre scale with tab marks and turns mouse events into the rulerTrack signal. The
 * setters store a value and ask for a repaint; paintEvent then combines the stored margin and tabs
 * with a scroll position fetched at that moment and takes its geometry from BandFor. No tab stop
 * is moved here: the receiver of rulerTrack works out the new position and hands it back through
 * SetTabStops. Whoever scrolls the text has to call update, because the ruler does not notice a
 * scroll by itself.
 */
#include "widgets/CRRECRuler.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

CRRECRuler::CRRECRuler(QWidget* parent)
    : QWidget(parent)
{
    m_nPhysicalInch = logicalDpiX();
}

bool CRRECRuler::Create(const QRect& rect, QWidget* parent, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    // Read again, because the new parent may be on a screen with another resolution than the one
    // seen by the constructor.
    m_nPhysicalInch = logicalDpiX();
    // setParent hides a widget, so it has to be shown explicitly.
    show();
    return true;
}

void CRRECRuler::SetMargin(int margin)
{
    m_nMargin = margin;
    update();
}

void CRRECRuler::SetTabStops(const std::vector<int>& tabs)
{
    m_arrTabs = tabs;
    update();
}

CRRECRuler::Band CRRECRuler::BandFor(const QRect& client, int margin, int scroll)
{
    // Exclusive right and bottom edges, as the drawing rules count them.
    const int left = client.left();
    const int top = client.top();
    const int right = client.left() + client.width();
    const int bottom = client.top() + client.height();
    Band band;
    // QRect built from two points includes both corners, hence the extra - 1. A client of 400 × 26
    // at the origin with margin 9 gives a band from x 7 to 396 and y 3 to 20, and a reference line
    // at 9.
    band.rect = QRect(QPoint(left + margin - 2, top + 3), QPoint(right - 3 - 1, bottom - 5 - 1));
    // Scrolling moves only the origin; the band itself stays in place.
    band.origin = left + margin - scroll;
    band.reference = top + (bottom - top - 8) / 2;
    return band;
}

void CRRECRuler::paintEvent(QPaintEvent*)
{
    const int scroll = m_getScrollPos ? m_getScrollPos() : 0;
    const QRect client = rect();
    const Band band = BandFor(client, m_nMargin, scroll);
    const QPalette pal = QApplication::palette();
    // Drawn into a picture first, then copied.
    QPixmap buffer(client.size());
    buffer.fill(Qt::white);
    {
        // The inner block ends this painter before the picture is copied to the widget.
        QPainter p(&buffer);
        const QFont guiFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        p.setFont(guiFont);
        p.setPen(Qt::black);
        const int e = band.reference;
        const int x0 = band.origin;
        const int stop = client.left() + client.width() - m_nMargin;
        // At 96 dpi a centimetre is 38 pixels and its half 19; with the origin at 9 the first tick
        // is at 28 and the number 1 at 47. A result of 0 keeps the loop from running, as its marks
        // would never advance to the stop.
        const int centimetre = int(std::lround(m_nPhysicalInch / 2.54));
        const int halfCm = centimetre / 2;
        const int bandHeight = client.height() - 8;
        // Half-centimetre ticks between the numbered centimetres.
        for (int n = 0; centimetre > 0; ++n) {
            const int tick = x0 + halfCm + n * centimetre;
            const int number = x0 + (n + 1) * centimetre;
            if (tick >= stop)
                break;
            // Marks left of the band are skipped, not the end of the loop: after scrolling, later
            // ones still fall inside.
            if (tick > band.rect.left())
                p.drawLine(tick, e + 2, tick, e + 5);
            if (number >= stop)
                break;
            if (number > band.rect.left()) {
                const QRect box(number - bandHeight / 2, band.rect.top() + 2, bandHeight, band.rect.height() - 4);
                p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::number(n + 1));
            }
        }
        // Button face round the band, a double sunken border round it.
        const QColor face = pal.color(QPalette::Button);
        const QRect b = band.rect;
        // The four strips are filled after the scale, so they cover digits that stick out of the
        // band.
        p.fillRect(QRect(client.left(), client.top(), b.left() - client.left(), client.height()), face);
        p.fillRect(QRect(b.right() + 1, client.top(), client.right() - b.right(), client.height()), face);
        p.fillRect(QRect(b.left(), client.top(), b.width(), b.top() - client.top()), face);
        p.fillRect(QRect(b.left(), b.bottom() + 1, b.width(), client.bottom() - b.bottom()), face);
        // The second colour is drawn last and so takes the bottom-left and top-right corners.
        const auto edge = [&p](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
            p.setPen(topLeft);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        };
        edge(b.adjusted(-2, -2, 1, 1), pal.color(QPalette::Mid), pal.color(QPalette::Light));
        edge(b.adjusted(-1, -1, 0, 0), pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
        // The tab stops: a small T below the reference line.
        p.setPen(Qt::black);
        for (int t : m_arrTabs) {
            const int x = x0 + t - 2;
            // A stop scrolled out to the left or lying beyond the band is not drawn.
            if (x > b.left() && x + 3 < b.right() + 1) {
                p.drawLine(x, e + 8, x + 6, e + 8);
                p.drawLine(x, e + 9, x + 6, e + 9);
                p.drawLine(x0 + t, e + 10, x0 + t, e + 13);
                p.drawLine(x + 3, e + 10, x + 3, e + 13);
            }
        }
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(client.topLeft(), client.topRight());
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CRRECRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit rulerTrack(1, event->position().toPoint());
}

void CRRECRuler::mouseMoveEvent(QMouseEvent* event)
{
    // The button is not checked, so the receiver has to know whether a drag is under way.
    emit rulerTrack(2, event->position().toPoint());
}

void CRRECRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit rulerTrack(0, event->position().toPoint());
}
