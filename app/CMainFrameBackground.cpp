// The documents' area behind the tabs: its background colour and picture (the built-in one or a file,
// centred or tiled).
#include "app/CMainFrame.h"

#include "app/CMainFrameInternal.h"
#include "core/Trace.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QRadialGradient>

namespace {

// The documents' area: the background colour and the picture (centred or tiled) behind the
// tabs while the area is empty or a child is restored.
class CMainFrameMdiArea : public QMdiArea
{
public:
    explicit CMainFrameMdiArea(CMainFrame* frame) : QMdiArea(frame), m_frame(frame) {}
    QImage m_image;
    bool m_tile = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QColor color = m_frame->BackColor();
        if (!color.isValid()) {
            QMdiArea::paintEvent(event);
            return;
        }
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), color);
        if (m_image.isNull())
            return;
        if (m_tile) {
            painter.fillRect(viewport()->rect(), QBrush(m_image));
        } else {
            const QRect r = viewport()->rect();
            painter.drawImage(QPoint(r.center().x() - m_image.width() / 2, r.center().y() - m_image.height() / 2),
                              m_image);
        }
    }

private:
    CMainFrame* m_frame;
};

} // namespace

QMdiArea* MainFrameMakeDocumentsArea(CMainFrame* frame)
{
    return new CMainFrameMdiArea(frame);
}

void MainFrameTakeBackground(QMdiArea* from, QMdiArea* to)
{
    auto* source = dynamic_cast<CMainFrameMdiArea*>(from);
    auto* target = dynamic_cast<CMainFrameMdiArea*>(to);
    if (!source || !target)
        return;
    target->m_image = source->m_image;
    target->m_tile = source->m_tile;
    target->viewport()->update();
}

QImage CMainFrame::BuiltInBackground()
{
    // A quiet picture: the program's mark in soft blue on the workspace colour.
    QImage image(420, 260, QImage::Format_ARGB32_Premultiplied);
    const QColor base(0xE4, 0xEA, 0xF2);
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(210, 120), 190);
    glow.setColorAt(0, QColor(0xF7, 0xF9, 0xFC));
    glow.setColorAt(1, base);
    p.fillRect(image.rect().adjusted(1, 1, -1, -1), glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x57, 0x97, 40));
    p.drawEllipse(QPointF(150, 110), 46, 46);
    p.setBrush(QColor(0x2B, 0x57, 0x97, 70));
    p.drawEllipse(QPointF(150, 110), 28, 28);
    QFont font(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(font);
    p.setPen(QColor(0x2B, 0x57, 0x97, 150));
    p.drawText(QRectF(196, 82, 220, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillon"));
    QFont small(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(small);
    p.setPen(QColor(0x44, 0x55, 0x66, 170));
    p.drawText(QRectF(60, 176, 300, 24), Qt::AlignCenter, QStringLiteral("Cégbírósági nyomtatványok"));
    p.end();
    // The top-left pixel is the colour around the picture.
    image.setPixelColor(0, 0, base);
    return image;
}

bool CMainFrame::SetBkImage(const QString& file)
{
    QImage image = file.isEmpty() ? BuiltInBackground() : QImage(file);
    auto* area = static_cast<CMainFrameMdiArea*>(m_mdi);
    if (image.isNull()) {
        TracePrint(u"Background picture not loaded: %s", file);
        return false;
    }
    m_bkImage = image;
    area->m_image = image;
    area->m_tile = m_tile;
    area->viewport()->update();
    return true;
}

QColor CMainFrame::SetBackColor(const QColor& color)
{
    const QColor previous = m_backColor;
    m_backColor = color;
    m_mdi->viewport()->update();
    return previous;
}
