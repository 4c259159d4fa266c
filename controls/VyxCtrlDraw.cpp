// The shared painting of the controls: the state icon of section heads, the required mark and the
// designer's tab number, and the font height of the controls' text.

#include "controls/VyxCtrl.h"

#include "controls/IPageWindow.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstddef>

// Paints the marks that controls share and works out the pixel height of their text. The painting
// methods scale the control's rectangle with the device's dpi and the zoom, using zoom 1.0 on
// paper. Icons then go through VyxDrawIconAt, which checks the index and size, to VyxDrawIcon,
// which cuts them from an embedded PNG strip and caches them. For text, FontHeightFor starts from
// GetFontHeight, measures with TextFitsBox and shrinks when needed; MakeFont turns the resulting
// height into a QFont.
extern const unsigned char kFormIconStrip343[];
extern const std::size_t kFormIconStrip343Size;
extern const unsigned char kFormIconStrip344[];
extern const std::size_t kFormIconStrip344Size;

namespace {

void VyxDrawDeviceDpi(const QPainter& painter, int& dpiX, int& dpiY)
{
    // A painter that is not active has no device; 96 dpi is assumed then.
    const QPaintDevice* device = painter.device();
    dpiX = device ? device->logicalDpiX() : 96;
    dpiY = device ? device->logicalDpiY() : 96;
}

// One icon of a strip, its top-left pixel's colour made transparent, scaled to size × size.
// Decoded and scaled once per (strip, image, size) for the whole run (main thread only).
const QImage& VyxDrawIcon(int strip, int image, int size)
{
    static QHash<quint64, QImage> cache;
    static QImage strips[2];
    // The strip takes the top 16 bits, the image the next 16 and the size the low 32, so two
    // different icons or sizes cannot share a key.
    const quint64 key = (quint64(strip) << 48) | (quint64(quint16(image)) << 32) | quint32(size);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();

    const int slot = strip == 343 ? 0 : 1;
    const int cell = strip == 343 ? 32 : 16;
    if (strips[slot].isNull()) {
        const unsigned char* data = slot == 0 ? kFormIconStrip343 : kFormIconStrip344;
        const std::size_t length = slot == 0 ? kFormIconStrip343Size : kFormIconStrip344Size;
        strips[slot] = QImage::fromData(data, int(length), "PNG").convertToFormat(QImage::Format_ARGB32);
    }
    // The icons lie side by side: image 2 of strip 344 starts at x = 32. If the strip could not be
    // decoded the icon is null too, and drawing it paints nothing.
    QImage icon = strips[slot].copy(image * cell, 0, cell, cell).convertToFormat(QImage::Format_ARGB32);
    if (!icon.isNull()) {
        // Alpha is forced to opaque here and in the comparison below, so only the colour decides.
        // Pixels of that colour inside the picture become transparent as well.
        const QRgb transparent = icon.pixel(0, 0) | 0xFF000000u;
        for (int y = 0; y < icon.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
            for (int x = 0; x < icon.width(); ++x) {
                if ((line[x] | 0xFF000000u) == transparent)
                    line[x] = 0x00FFFFFFu;
            }
        }
        // Scaling comes after the colour has been removed. Smooth scaling mixes neighbouring
        // pixels, and the blended edges would no longer match the transparent colour.
        if (size != cell)
            icon = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The reference points into the cache, and a later insert may move its entries, so it is to be
    // used at once, as VyxDrawIconAt does.
    return cache.insert(key, icon).value();
}

void VyxDrawIconAt(QPainter& painter, int strip, int image, int x, int y, int size)
{
    // An index past the last icon would cut outside the strip. The size limit bounds a cached icon
    // to 4096 × 4096 pixels of four bytes, which is 64 MB.
    const int count = strip == 343 ? 5 : 3;
    if (image < 0 || image >= count || size <= 0 || size > 4096)
        return;
    painter.drawImage(QPoint(x, y), VyxDrawIcon(strip, image, size));
}

} // namespace

// The first call fixes the value for the whole run. A call made before the QGuiApplication exists,
// or without a screen, leaves it at 96.
int CVyxCtrl::ScreenDpiY()
{
    static const int dpi = [] {
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        const int value = screen ? qRound(screen->logicalDotsPerInchY()) : 0;
        return value > 0 ? value : 96;
    }();
    return dpi;
}

CVyxRect CVyxCtrl::GetDrawRect(const QPainter& painter, bool printing) const
{
    int dpiX = 0;
    int dpiY = 0;
    VyxDrawDeviceDpi(painter, dpiX, dpiY);
    return LogicalToDevice(dpiX, dpiY, m_rcPos, printing ? 1.0 : m_dZoom);
}

void CVyxCtrl::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    (void)showTabNumbers;
    // Only named section heads outside the designer get an icon; other controls leave here or at
    // the next test with nothing painted.
    if (g_bDesignerMode || m_strXmlName.isEmpty())
        return;
    if (m_eXmlTagType != kTagHead && m_eXmlTagType != kTagSingleHead && m_eXmlTagType != kTagHeadSequence)
        return;
    const bool printing = outputKind != kOutScreen;
    const CVyxRect r = GetDrawRect(painter, printing);
    const CKvrEditorDoc* doc = GetDocument();
    const int c = vyxgeom::StateIconSize(r.Height(), m_dZoom, doc && IsCompanyRequestForm(doc->m_eFormDocType));
    // Counted from the left edge of the painted area, not from the control, and cut to whole
    // pixels: zoom 1.25 gives 62.
    const int x = int(std::trunc(50 * m_dZoom));
    const int image = doc && doc->m_bSuppressIcons ? 0 : m_nStateImage;
    VyxDrawIconAt(painter, 343, image, x, r.top, c);
}

void CVyxCtrl::DrawRequiredMark(QPainter& painter, int state, bool printing)
{
    if (!IsEditable())
        return;
    // State 1 shows image 2 and state 2 shows image 1; other states have no mark.
    const int image = state == 1 ? 2 : state == 2 ? 1 : -1;
    if (image < 0)
        return;
    const int d = vyxgeom::RoundHalfAway(16 * m_dZoom); // the control's zoom, also when printing
    int dpiX = 0;
    int dpiY = 0;
    VyxDrawDeviceDpi(painter, dpiX, dpiY);
    const CVyxRect r = LogicalToDevice(dpiX, dpiY, m_rcPos, printing ? 1.0 : m_dZoom);
    CVyxRect mark;
    if (!vyxgeom::RequiredMarkRect(r, m_ePicturePos, d, mark))
        return;
    VyxDrawIconAt(painter, 344, image, mark.left, mark.top, d);
}

void CVyxCtrl::DrawTabNumber(QPainter& painter, bool printing)
{
    if (m_nTabIndex < 0)
        return;
    int dpiX = 0;
    int dpiY = 0;
    VyxDrawDeviceDpi(painter, dpiX, dpiY);
    const CVyxRect r = LogicalToDevice(dpiX, dpiY, m_rcPos, printing ? 1.0 : m_dZoom);

    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    // 100/720 of an inch is ten points: 13 pixels at 96 dpi. At least 1 is kept because Qt rejects
    // a pixel size of 0.
    font.setPixelSize(std::max(1, vyxgeom::MulDiv(100, dpiY, 720)));
    const QString text = QString::number(m_nTabIndex + 1);
    const QFontMetrics metrics(font, painter.device());
    // One character more than the number has is measured, which leaves a margin: index 11 shows
    // "12" and reserves the width of "XXX".
    const int cx = metrics.horizontalAdvance(QString(text.size() + 1, u'X'));
    const int cy = metrics.height();
    // The previous rectangle goes in and the new one is kept in the member, so painting changes
    // the control's state.
    m_rcTabNum = vyxgeom::TabNumberRect(r, m_eTabnumPos, cx, cy, m_rcTabNum);
    const QPalette palette = QGuiApplication::palette();
    painter.save();
    painter.fillRect(m_rcTabNum.ToQRect(), palette.color(QPalette::Active, QPalette::Highlight));
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
    painter.drawText(m_rcTabNum.ToQRect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

// The sign of lfHeight is kept, and MakeFont drops it later. On screen the zoomed height is cut
// towards zero, so -13 at 1.25 gives -16. On paper the zoom is ignored and the dpi ratio counts:
// -16 at 600 dpi against a 96 dpi screen gives -100.
int CVyxCtrl::GetFontHeight(const QPainter& painter, bool printing, double zoom, bool applyTextSize) const
{
    const int h = m_pParentWnd ? m_pParentWnd->ScaleFontHeight(m_lf.lfHeight, applyTextSize) : m_lf.lfHeight;
    if (!printing)
        return int(std::trunc(h * zoom));
    int dpiX = 0;
    int dpiY = 0;
    VyxDrawDeviceDpi(painter, dpiX, dpiY);
    // The screen's dpi is read once from the screen itself, never from whichever page window
    // happened to make the first control (there may be none).
    return vyxgeom::MulDiv(h, dpiY, ScreenDpiY());
}

// Without wrapping only the width is tested, so a font taller than the box still counts as
// fitting.
bool CVyxCtrl::TextFitsBox(const QPainter& painter, int height, const QString& text, const QRect& box, bool wrap) const
{
    if (text.isEmpty())
        return true;
    const QFontMetricsF metrics(MakeFont(height), painter.device());
    if (!wrap)
        return metrics.horizontalAdvance(text) <= box.width();
    // A word longer than a line stands out past the box's side: that does not fit either.
    const QRectF need = metrics.boundingRect(QRectF(box), int(Qt::AlignTop | Qt::TextWordWrap), text);
    return need.height() <= box.height() && need.width() <= box.width();
}

int CVyxCtrl::ShrunkFontHeight(const QPainter& painter, int cap, const QString& text, const QRect& box, bool wrap) const
{
    // The largest pixel size that fits, found by halving the range (1 when none does).
    const int sign = cap < 0 ? -1 : 1;
    // From here on high is a size known not to fit, and low one that fits or the untested 1. With
    // a cap of -20 and 13 the largest that fits, the sizes tried are 10, 15, 12, 13 and 14, and
    // the result is -13.
    int low = 1;
    int high = std::max(1, std::abs(cap));
    if (TextFitsBox(painter, sign * high, text, box, wrap))
        return sign * high;
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        if (TextFitsBox(painter, sign * mid, text, box, wrap))
            low = mid;
        else
            high = mid;
    }
    return sign * low;
}

// Tries the height with the page window's text size applied, then the one without it, and searches
// for a smaller one only when both fail. The search is capped by the smaller of the two.
int CVyxCtrl::FontHeightFor(const QPainter& painter, bool printing, double zoom, const QString& text,
                            const QRect& box, bool wrap) const
{
    const int sized = GetFontHeight(painter, printing, zoom);
    if (TextFitsBox(painter, sized, text, box, wrap))
        return sized;
    const int normal = GetFontHeight(painter, printing, zoom, false);
    if (normal != sized && TextFitsBox(painter, normal, text, box, wrap))
        return normal;
    // A text wider than its box even at the normal size (set from outside, or kept from an
    // older save) is drawn smaller, never past the box or the paper.
    return ShrunkFontHeight(painter, std::abs(sized) < std::abs(normal) ? sized : normal, text, box, wrap);
}

int CVyxCtrl::PrintFontHeightFor(const QPainter& painter, const QString& text, const QRect& box, bool wrap) const
{
    return FontHeightFor(painter, true, 1.0, text, box, wrap);
}

QFont CVyxCtrl::MakeFont(int height) const
{
    QFont font(m_lf.FaceName());
    font.setPixelSize(std::max(1, height < 0 ? -height : height));
    // A weight of 0 means unspecified in a LOGFONT and becomes the normal 400. The rest is held
    // within 1 to 1000, the range QFont accepts.
    font.setWeight(QFont::Weight(std::clamp(m_lf.lfWeight == 0 ? 400 : int(m_lf.lfWeight), 1, 1000)));
    font.setItalic(m_lf.lfItalic != 0);
    font.setUnderline(m_lf.lfUnderline != 0);
    font.setStrikeOut(m_lf.lfStrikeOut != 0);
    return font;
}
