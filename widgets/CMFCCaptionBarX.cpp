/*
 * Lays out and paints a gradient band holding an image, a bold text and a real button widget. The
 * setters store an element with its alignment and call RecalcLayout, which turns the present
 * elements and the bar's size into rectangles. paintEvent measures no positions of its own: it
 * draws image and text where the last layout put them, while the button is moved by the layout and
 * paints itself. ContentHeight feeds both size hints, through which a surrounding layout learns
 * the height the contents need.
 */
#include "widgets/CMFCCaptionBarX.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kCaptionMarginX = 6;
constexpr int kCaptionMarginY = 3;
constexpr int kCaptionGap = 8;
} // namespace

CMFCCaptionBarX::CMFCCaptionBarX(QWidget* parent, int fixedHeight) : QWidget(parent), m_nFixedHeight(fixedHeight)
{
    setObjectName(QStringLiteral("32816"));
    // The bold font belongs to the widget itself, so ContentHeight, the eliding and the painter
    // all measure with the same font.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    m_pButton = new QToolButton(this);
    m_pButton->setObjectName(QStringLiteral("CaptionButton"));
    m_pButton->setAutoRaise(false);
    m_pButton->setFocusPolicy(Qt::NoFocus);
    m_pButton->hide();
    // One connection serves each later SetButton, because the command is read at the time of the
    // click.
    connect(m_pButton, &QToolButton::clicked, this, [this] {
        if (m_bHasButton)
            emit buttonCommand(m_nButtonCommand);
    });
    // With a fixed vertical policy a layout holds the bar at its sizeHint height and asks for it
    // again after updateGeometry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CMFCCaptionBarX::SetText(const QString& text, BarElementAlignment alignment)
{
    m_strText = text;
    m_textAlignment = alignment;
    RecalcLayout();
}

void CMFCCaptionBarX::SetTextAndRedraw(const QString& text, BarElementAlignment alignment)
{
    SetText(text, alignment);
    Redraw();
}

void CMFCCaptionBarX::RemoveTextAndRedraw()
{
    m_strText.clear();
    m_textAlignment = ALIGN_INVALID;
    m_rectText = QRect();
    RecalcLayout();
    Redraw();
}

void CMFCCaptionBarX::SetButton(const QString& label, int commandId, BarElementAlignment alignment)
{
    m_bHasButton = true;
    m_nButtonCommand = commandId;
    m_buttonAlignment = alignment;
    m_pButton->setText(label);
    m_pButton->adjustSize();
    m_pButton->show();
    RecalcLayout();
}

void CMFCCaptionBarX::SetButtonToolTip(const QString& toolTip)
{
    m_pButton->setToolTip(toolTip);
}

void CMFCCaptionBarX::RemoveButtonAndRedraw()
{
    // The flag must fall before RecalcLayout, which would otherwise place the button again and
    // keep its room from the text.
    m_bHasButton = false;
    m_nButtonCommand = 0;
    m_buttonAlignment = ALIGN_INVALID;
    m_rectButton = QRect();
    m_pButton->setText(QString());
    m_pButton->hide();
    RecalcLayout();
    Redraw();
}

void CMFCCaptionBarX::SetBitmap(const QImage& image, const QColor& transparent, BarElementAlignment alignment)
{
    if (image.isNull()) {
        RemoveBitmap();
        return;
    }
    // ARGB32 makes each pixel one QRgb, as the scan line cast below needs, and gives it an alpha
    // to clear. The caller's image keeps its pixels.
    QImage converted = image.convertToFormat(QImage::Format_ARGB32);
    if (transparent.isValid()) {
        // Alpha is masked off on both sides, so only the colour counts: for magenta the key is
        // 0xFF00FF, and a pixel 0xFFFF00FF matches and becomes 0, fully transparent.
        const QRgb key = transparent.rgb() & 0xFFFFFF;
        for (int y = 0; y < converted.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(converted.scanLine(y));
            for (int x = 0; x < converted.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
    }
    m_image = converted;
    m_imageAlignment = alignment;
    RecalcLayout();
    updateGeometry();
}

void CMFCCaptionBarX::RemoveBitmap()
{
    m_image = QImage();
    m_imageAlignment = ALIGN_INVALID;
    m_rectImage = QRect();
    RecalcLayout();
    updateGeometry();
}

int CMFCCaptionBarX::ContentHeight() const
{
    if (m_nFixedHeight > 0)
        return m_nFixedHeight;
    // The font height counts even without a text, so an empty bar does not collapse. Example: font
    // 16 gives 18, an image of 24 raises it to 24, a button of 22 changes nothing, and the margins
    // make 30.
    int height = QFontMetrics(font()).height() + 2;
    height = std::max(height, m_image.isNull() ? 0 : m_image.height());
    if (m_bHasButton)
        height = std::max(height, m_pButton->sizeHint().height());
    return height + 2 * kCaptionMarginY;
}

QSize CMFCCaptionBarX::sizeHint() const
{
    return QSize(200, ContentHeight());
}

QSize CMFCCaptionBarX::minimumSizeHint() const
{
    // A minimum width of 0 lets the window become narrower than the text, which is then elided.
    return QSize(0, ContentHeight());
}

void CMFCCaptionBarX::RecalcLayout()
{
    // Elements on the left are packed from the left edge in the order image, button, text; those
    // on the right from the right edge in the same order; a centred text takes the room between.
    QRect free = rect().adjusted(kCaptionMarginX, 0, -kCaptionMarginX, 0);
    const int h = height();
    // Each call takes its element's room out of free, so the call order decides who stands nearest
    // the edge. In a bar 300 wide free spans 6 to 293; a right image of 24 takes 270 to 293 and
    // free ends at 261; a left button of 60 takes 6 to 65 and free starts at 74, which leaves 188
    // pixels for the text.
    auto place = [&](int width, int elementHeight, BarElementAlignment alignment) {
        // Negative when the element is taller than the bar: it then sticks out above and below and
        // is clipped.
        const int top = (h - elementHeight) / 2;
        QRect r;
        if (alignment == ALIGN_RIGHT) {
            r = QRect(free.right() - width + 1, top, width, elementHeight);
            free.setRight(r.left() - kCaptionGap - 1);
        } else if (alignment == ALIGN_CENTER) {
            r = QRect(free.left() + (free.width() - width) / 2, top, width, elementHeight);
        } else {
            r = QRect(free.left(), top, width, elementHeight);
            free.setLeft(r.right() + kCaptionGap + 1);
        }
        return r;
    };
    m_rectImage = m_image.isNull() ? QRect() : place(m_image.width(), m_image.height(), m_imageAlignment);
    if (m_bHasButton) {
        const QSize size = m_pButton->sizeHint();
        // The button is held to the bar's height less a pixel above and below, but never under 1,
        // even while the bar has no height yet.
        m_rectButton = place(size.width(), std::min(size.height(), std::max(h - 2, 1)), m_buttonAlignment);
        m_pButton->setGeometry(m_rectButton);
    } else {
        m_rectButton = QRect();
    }
    // The text takes the whole room that is left: the painter aligns it inside (no margins cut).
    m_rectText = m_strText.isEmpty() || free.width() <= 0 ? QRect() : QRect(free.left(), 0, free.width(), h);
}

void CMFCCaptionBarX::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void CMFCCaptionBarX::Redraw()
{
    // Painted with the window's next update: a synchronous repaint here painted the whole window
    // twice on every switch between documents.
    updateGeometry();
    update();
}

void CMFCCaptionBarX::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x4A, 0x78, 0xB5));
    gradient.setColorAt(1, QColor(0x2B, 0x57, 0x97));
    painter.fillRect(rect(), gradient);
    if (!m_rectImage.isEmpty())
        painter.drawImage(m_rectImage.topLeft(), m_image);
    if (!m_rectText.isEmpty() && !m_strText.isEmpty()) {
        painter.setPen(Qt::white);
        Qt::Alignment align = Qt::AlignVCenter;
        align |= m_textAlignment == ALIGN_LEFT    ? Qt::AlignLeft
                 : m_textAlignment == ALIGN_RIGHT ? Qt::AlignRight
                                                  : Qt::AlignHCenter;
        // The text rectangle is whatever room was left over, so a long text is cut with an
        // ellipsis here instead of running under its neighbours.
        const QString shown =
            QFontMetrics(font()).elidedText(m_strText, Qt::ElideRight, m_rectText.width());
        painter.drawText(m_rectText, int(align), shown);
    }
}
