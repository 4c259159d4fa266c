/*
 * Draws the parts of the task dialog that carry its look: coloured texts, fixed-size icons and
 * command links. The text label gets its colours once, through its palette, while the icon control
 * and the command link paint themselves from their current state. For a command link, the enter
 * and leave events flip a hot flag, which the painting reads together with the pressed and focus
 * states to pick the frame, arrow and text colours. Init has to hand over both fonts before the
 * first paint, because the text is drawn in the stored fonts.
 */
#include "widgets/CXTaskDialogControls.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

const QColor kFace(255, 255, 255);
const QColor kFacePressed(0xF0, 0xF0, 0xF0);
const QColor kPenFocus(0xB2, 0xF0, 0xFF);   // 0xFFF0B2 as 0x00BBGGRR
const QColor kPenHot(0xC6, 0xC6, 0xC6);
const QColor kPenNormal(255, 255, 255);
const QColor kText(0, 51, 153);
const QColor kTextHot(7, 74, 229);

// The seven points form a shaft from x 2 to 8 between y 6 and 10, then a head from (8,2) over the
// tip (14,8) to (8,14). Without a pen the shape gets no outline.
QPixmap DrawArrow(const QColor& fill)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QPointF arrow[] = {{2, 6}, {8, 6}, {8, 2}, {14, 8}, {8, 14}, {8, 10}, {2, 10}};
    p.drawPolygon(arrow, 7);
    return pm;
}

} // namespace

CXTaskDialogStatic::CXTaskDialogStatic(const QColor& text, const QColor& background, QWidget* parent)
    : QLabel(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    // A QLabel leaves its background to the parent by default; the fill makes the Window colour
    // set above visible.
    setAutoFillBackground(true);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setIndent(0);
}

// Only the address is kept, so the icon must outlive this control. An icon replaced at that
// address shows at the next paint.
CXTaskDialogIconStatic::CXTaskDialogIconStatic(const QIcon* icon, bool large, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_large(large)
{
}

void CXTaskDialogIconStatic::paintEvent(QPaintEvent*)
{
    if (!m_icon || m_icon->isNull())
        return;
    const int size = m_large ? 32 : 16;
    QPainter p(this);
    p.drawPixmap(0, 0, m_icon->pixmap(size, size));
}

CXTaskDialogCommandLink::CXTaskDialogCommandLink(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setAttribute(Qt::WA_Hover);
    setFlat(true);
}

void CXTaskDialogCommandLink::Init(const QFont& large, const QFont& normal)
{
    m_large = large;
    m_normal = normal;
    setFont(large);
}

// The repaint also moves the text: its left edge is 10 without a picture and 36 with one.
void CXTaskDialogCommandLink::SetImage(Image image)
{
    m_image = image;
    update();
}

// Holding the button down returns the text to the normal colour even while the pointer is over it.
QColor CXTaskDialogCommandLink::TextColor() const
{
    return (m_hot && !isDown()) ? kTextHot : kText;
}

QIcon CXTaskDialogCommandLink::ArrowIcon(bool hot)
{
    return QIcon(DrawArrow(hot ? QColor(0, 170, 40) : QColor(0, 120, 40)));
}

QIcon CXTaskDialogCommandLink::ShieldIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(8, 1);
    path.lineTo(14, 3);
    path.lineTo(13, 10);
    path.lineTo(8, 15);
    path.lineTo(3, 10);
    path.lineTo(2, 3);
    path.closeSubpath();
    p.setPen(QColor(40, 60, 120));
    p.setBrush(QColor(60, 110, 200));
    p.drawPath(path);
    // Two rectangles over the blue body, upper right and lower left, give the quartered pattern.
    p.fillRect(QRectF(8, 2, 5, 6), QColor(240, 200, 40));
    p.fillRect(QRectF(3.5, 8, 4.5, 5), QColor(240, 200, 40));
    return QIcon(pm);
}

void CXTaskDialogCommandLink::enterEvent(QEnterEvent* event)
{
    if (!m_hot) {
        m_hot = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void CXTaskDialogCommandLink::leaveEvent(QEvent* event)
{
    m_hot = false;
    update();
    QPushButton::leaveEvent(event);
}

// Paints everything itself, without the base class, from back to front: face, frame, pressed fill,
// focus rectangle, picture, text.
void CXTaskDialogCommandLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect rc = rect();
    p.fillRect(rc, kFace);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Hover wins over focus. With neither, the pen is white on the white face, so no frame is
    // seen.
    p.setPen(m_hot ? kPenHot : (hasFocus() ? kPenFocus : kPenNormal));
    // The half-pixel inset puts the one-pixel line on pixel centres: a width of 200 gives a frame
    // from 0.5 to 199.5.
    p.drawRoundedRect(QRectF(rc).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (isDown())
        p.fillRect(rc.adjusted(1, 1, -1, -1), kFacePressed);

    // Keyboard cues: mnemonic underlines and the focus rectangle only when the style shows them.
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const bool showMnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this);
    if (hasFocus() && (opt.state & QStyle::State_KeyboardFocusChange)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rc.adjusted(2, 3, -2, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }

    // Text runs to 10 pixels before the right edge (the exclusive edge, as the layout measured).
    const int right = rc.left() + rc.width() - 10;
    int left = rc.left() + 10;
    if (m_image != Image::None) {
        const QIcon icon = m_image == Image::Shield ? ShieldIcon() : ArrowIcon(m_hot);
        p.drawPixmap(rc.left() + 10, (rc.height() - 16) / 2, icon.pixmap(16, 16));
        // 10 pixels of margin, 16 of picture and 10 of gap.
        left = rc.left() + 36;
    }

    p.setPen(TextColor());
    const int prefix = showMnemonic ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    const QString label = text();
    // Only the first line break separates label and note; later ones stay in the note and break
    // its lines.
    const int nl = label.indexOf(QLatin1Char('\n'));
    if (nl >= 0) {
        p.setFont(m_large);
        const QFontMetrics fmLarge(m_large);
        const int h1 = fmLarge.boundingRect(rc, Qt::TextSingleLine | Qt::TextExpandTabs | prefix, label.left(nl))
                           .height();
        p.drawText(QRect(left, 10, right - left, h1), Qt::TextSingleLine | Qt::TextExpandTabs | prefix,
                   label.left(nl));
        p.setFont(m_normal);
        const QString note = label.mid(nl + 1);
        const QFontMetrics fmNormal(m_normal);
        const int h2 = fmNormal.boundingRect(rc, Qt::TextWordWrap | Qt::TextExpandTabs, note).height();
        // The label starts at 10, so h1 + 15 leaves 5 pixels below it: a label 20 high puts the
        // note at 35. No mnemonic flag is passed here, so an "&" in the note is drawn as it is.
        p.drawText(QRect(left, h1 + 15, right - left, h2), Qt::TextWordWrap | Qt::TextExpandTabs, note);
    } else {
        p.setFont(m_large);
        p.drawText(QRect(left, rc.top(), right - left, rc.height()),
                   Qt::TextSingleLine | Qt::TextExpandTabs | Qt::AlignVCenter | prefix, label);
    }
}
