/*
 * Checks, draws and builds enhanced metafiles, and paints a page from its background pictures and
 * its controls. For each background slot DrawBackground gets a device rectangle from
 * BackgroundRect, which takes the frame size from the metafile header, and hands it to
 * DrawEmfSlot. The first drawing of a slot converts the metafile to SVG and keeps the renderer in
 * the record's cache, together with a screen picture that is remade when the size changes. A
 * metafile that fails CheckEmfHeader has neither frame nor drawing, so its slot stays blank while
 * the controls are still drawn. MakeImageEmf works the other way and wraps an image in a metafile
 * with the layout the check asks for.
 */
#include "pages/PageBackground.h"

#include "controls/VyxCtrl.h"
#include "core/Folders.h"
#include "document/PageBackgrounds.h"
#include "pages/ControlAccess.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/NodeTreeRules.h"
#include "platform/NumericLocale.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr std::uint32_t kEmfHeaderType = 1;
constexpr std::uint32_t kEmfEofType = 14;
constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
// The header fields read by the check end at byte 68, so this minimum keeps those reads inside the
// buffer.
constexpr qsizetype kEmfMinHeader = 88;

// The caller must make sure that offset + 4 lies within the bytes. memcpy lets the offset have any
// alignment.
std::uint32_t EmfReadU32(const QByteArray& bytes, qsizetype offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.constData() + offset, 4);
    return value; // little-endian host
}

// The cached drawing of one metafile: its SVG renderer (null when the metafile is bad) and
// the screen picture of the last size drawn.
class CEmfDrawing : public CCachedDrawing
{
public:
    std::unique_ptr<QSvgRenderer> svg;
    QImage image;
};

// The one place that turns a metafile into a drawing; swap it here for another converter.
std::unique_ptr<QSvgRenderer> EmfConvertToSvg(const QByteArray& bytes)
{
    if (!CheckEmfHeader(bytes))
        return nullptr;
    generatorOptions options{};
    // A writable array, because the option takes a plain char pointer; it has to live until the
    // conversion has returned.
    char nameSpace[] = "svg";
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* out = nullptr;
    size_t length = 0;
    // The converter takes a mutable buffer; give it a copy.
    QByteArray copy = bytes;
    int ok = 0;
    {
        // The converter prints its SVG numbers with printf: under a comma-decimal user locale
        // "607,0000" would make the renderer drop every rectangle and ellipse.
        const platform::CNumericCLocale numbers;
        ok = emf2svg(copy.data(), size_t(copy.size()), &out, &length, &options);
    }
    // Ownership is taken before the result is tested, so the buffer is freed on the failure paths
    // too. The QByteArray made below copies the text, so the renderer does not depend on it.
    std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (ok != 1 || !out || length == 0)
        return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>(QByteArray(out, qsizetype(length)));
    if (!renderer->isValid())
        return nullptr;
    return renderer;
}

} // namespace

bool CheckEmfHeader(const QByteArray& bytes, QSize* frameSize)
{
    const qsizetype total = bytes.size();
    if (total < kEmfMinHeader)
        return false;
    const std::uint32_t type = EmfReadU32(bytes, 0);
    const std::uint32_t headerSize = EmfReadU32(bytes, 4);
    if (type != kEmfHeaderType || EmfReadU32(bytes, 40) != kEmfSignature)
        return false;
    // The upper bound keeps the record walk, which starts at headerSize, from beginning beyond the
    // data.
    if (headerSize < kEmfMinHeader || headerSize > std::uint32_t(total) || headerSize % 4 != 0)
        return false;
    // The stated length may be shorter than the buffer; bytes after it are not looked at.
    const std::uint32_t stated = EmfReadU32(bytes, 48);
    if (stated < headerSize || stated > std::uint32_t(total))
        return false;
    const std::uint32_t descriptionChars = EmfReadU32(bytes, 60);
    const std::uint32_t descriptionOffset = EmfReadU32(bytes, 64);
    // The description has two bytes a character: 10 characters at offset 88 need a header of at
    // least 108 bytes. The sum is made in 64 bits so that large values cannot wrap round and pass.
    if (descriptionChars != 0 &&
        (descriptionOffset < 88 || std::uint64_t(descriptionOffset) + 2ull * descriptionChars > headerSize))
        return false;
    // Every record must lie inside the stated length and the last one must end the file.
    std::uint64_t offset = headerSize;
    // Starting from the header's own type makes a metafile without any further record fail the end
    // test.
    std::uint32_t lastType = type;
    while (offset < stated) {
        // A record needs eight bytes for its type and size before either can be read.
        if (offset + 8 > stated)
            return false;
        const std::uint32_t recordType = EmfReadU32(bytes, qsizetype(offset));
        const std::uint32_t recordSize = EmfReadU32(bytes, qsizetype(offset + 4));
        // The minimum of 8 also guarantees that offset advances, so the loop ends.
        if (recordSize < 8 || recordSize % 4 != 0 || offset + recordSize > stated)
            return false;
        lastType = recordType;
        offset += recordSize;
    }
    if (lastType != kEmfEofType)
        return false;
    // The frame's right and bottom edges serve as its size; its left and top are not read. The
    // unit is 0.01 mm.
    const std::int32_t right = std::int32_t(EmfReadU32(bytes, 32));
    const std::int32_t bottom = std::int32_t(EmfReadU32(bytes, 36));
    if (right <= 0 || bottom <= 0)
        return false;
    // Written only on success, so a caller's size stays untouched when the check fails.
    if (frameSize)
        *frameSize = QSize(right, bottom);
    return true;
}

QSize EmfFrameSize(const QByteArray& bytes)
{
    QSize size;
    // The default QSize counts as empty, which is how BackgroundRect recognises a bad metafile.
    return CheckEmfHeader(bytes, &size) ? size : QSize();
}

bool DrawEmfSlot(QPainter& painter, PageBackgrounds& record, int slot, const QRect& deviceRect, bool printing)
{
    if (!record.HasMeta(slot) || deviceRect.isEmpty())
        return false;
    // An empty cache entry, or one holding another kind of drawing, gives null here and is
    // replaced.
    auto* drawing = dynamic_cast<CEmfDrawing*>(record.m_Cache[slot].get());
    if (!drawing) {
        auto made = std::make_unique<CEmfDrawing>();
        made->svg = EmfConvertToSvg(record.m_Meta[slot]);
        drawing = made.get();
        // The entry is stored even when the conversion failed, so a bad metafile is not converted
        // again at each paint while the entry lasts. The raw pointer stays valid because moving
        // the unique_ptr does not move the object.
        record.m_Cache[slot] = std::move(made);
    }
    if (!drawing->svg)
        return false;
    // Printing renders the vectors straight to the painter, so the output is not tied to a screen
    // picture's resolution.
    if (printing) {
        // Clipped to the frame like the screen's picture: drawing outside it never bleeds.
        painter.save();
        painter.setClipRect(deviceRect, Qt::IntersectClip);
        drawing->svg->render(&painter, QRectF(deviceRect));
        painter.restore();
        return true;
    }
    // Only the size decides: scrolling reuses the picture, while a new zoom renders it again. A
    // fresh entry holds a null image of size 0 x 0, which differs from the non-empty rectangle and
    // so forces the first rendering.
    if (drawing->image.size() != deviceRect.size()) {
        QImage image(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter imagePainter(&image);
        drawing->svg->render(&imagePainter, QRectF(QPointF(0, 0), QSizeF(deviceRect.size())));
        // The painter must finish before its image is moved away.
        imagePainter.end();
        drawing->image = std::move(image);
    }
    painter.drawImage(deviceRect.topLeft(), drawing->image);
    return true;
}

// ---------------------------------------------------------------------------------------------
// the page's drawing

namespace {

// Halves are rounded away from zero: 2.5 gives 3, and -2.5 gives -floor(3.0), which is -3.
int PageBackgroundRound(double value) { return int(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5)); }

bool PageBackgroundIsPrinter(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device && device->devType() == QInternal::Printer;
}

} // namespace

QRect CDocPageSettings::BackgroundRect(int slot, double scale, double dpiX, double dpiY) const
{
    if (!m_pBackgrounds || !m_pBackgrounds->HasMeta(slot))
        return {};
    const QSize frame = EmfFrameSize(m_pBackgrounds->m_Meta[slot]);
    if (frame.isEmpty())
        return {};
    double left = m_fLeftMargin;
    double top = m_fTopMargin;
    // Header and footer are centred on the page picture. With a left margin of 1000, a page 21000
    // wide and a header 19000 wide, left is 1000 + 1000 = 2000. A header 25000 wide would give
    // -1000, so the plain margin is used instead.
    if (slot != PageBackgrounds::kPage) {
        top = slot == PageBackgrounds::kHeader ? m_fHeaderVertPos : m_fFooterVertPos;
        const QSize page = m_pBackgrounds->HasMeta(PageBackgrounds::kPage)
                               ? EmfFrameSize(m_pBackgrounds->m_Meta[PageBackgrounds::kPage])
                               : QSize();
        const int shifted = int(m_fLeftMargin) + (page.width() - frame.width()) / 2;
        left = shifted < 0 ? m_fLeftMargin : shifted;
    }
    // The edges are rounded, not the width: edges at 10.4 and 20.6 become 10 and 21, a width of
    // 11. Areas sharing an edge thus meet without a gap.
    const int l = PageBackgroundRound(left * scale);
    const int t = PageBackgroundRound(top * scale);
    const int r = PageBackgroundRound((left + frame.width()) * scale);
    const int b = PageBackgroundRound((top + frame.height()) * scale);
    return HimetricToDPRect(int(dpiX), int(dpiY), QRect(QPoint(l, t), QSize(r - l, b - t)));
}

void CDocPageSettings::DrawBackground(QPainter& painter, bool printPreview, IPageWindow* window)
{
    const bool printer = PageBackgroundIsPrinter(painter);
    // On a printer the zoom is ignored, but a preview on another device still follows it.
    const double scale = printer ? 1.0 : g_dZoom;
    const QPaintDevice* device = painter.device();
    const double dpiX = device ? device->logicalDpiX() : 96;
    const double dpiY = device ? device->logicalDpiY() : 96;
    const bool printing = printer || printPreview;

    // The order sets what covers what: header and footer are painted over the page picture. A slot
    // without a usable metafile gets an empty rectangle, which DrawEmfSlot refuses.
    if (m_pBackgrounds)
        for (int slot : {int(PageBackgrounds::kPage), int(PageBackgrounds::kHeader), int(PageBackgrounds::kFooter)})
            DrawEmfSlot(painter, *m_pBackgrounds, slot, BackgroundRect(slot, scale, dpiX, dpiY), printing);

    // The preview flag wins over the device, so a preview painted on a printer still gets 1.
    const int outputKind = printPreview ? 1 : printer ? 2 : 0;
    const bool showTabNumbers = KvrShowTabNumbers(window);
    // Three passes set the stacking: ordinary groups lie at the bottom, the other controls above
    // them, and groups that are control blocks on top.
    for (CVyxCtrl* control : m_Controls)
        if (control->m_nType == kKvrTypeGroup && !KvrIsControlBlock(control))
            control->Draw(painter, showTabNumbers, outputKind);
    for (CVyxCtrl* control : m_Controls)
        if (control->m_nType != kKvrTypeGroup)
            control->Draw(painter, showTabNumbers, outputKind);
    for (CVyxCtrl* control : m_Controls)
        if (control->m_nType == kKvrTypeGroup && KvrIsControlBlock(control))
            control->Draw(painter, showTabNumbers, outputKind);
}

namespace {

void EmfPutU32(QByteArray& bytes, qsizetype offset, std::uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4); // little-endian host
}

void EmfPutRect(QByteArray& bytes, qsizetype offset, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom)
{
    EmfPutU32(bytes, offset, std::uint32_t(left));
    EmfPutU32(bytes, offset + 4, std::uint32_t(top));
    EmfPutU32(bytes, offset + 8, std::uint32_t(right));
    EmfPutU32(bytes, offset + 12, std::uint32_t(bottom));
}

constexpr std::uint32_t kEmfStretchDiBitsType = 81;
constexpr qsizetype kEmfHeaderBytes = 88;
constexpr qsizetype kEmfStretchFixed = 80;
constexpr qsizetype kEmfBitmapInfoHeader = 40;
constexpr qsizetype kEmfEofBytes = 20;

} // namespace

QByteArray MakeImageEmf(const QImage& source, const QSize& frameHimetric)
{
    if (source.isNull() || frameHimetric.width() <= 0 || frameHimetric.height() <= 0)
        return {};
    // Pages of print forms are mostly black on white: grey keeps them a third of the size.
    const bool grey = source.allGray();
    // The conversion fixes the layout to one or three bytes a pixel, which the size sums and the
    // copying below rely on.
    const QImage image = grey ? source.convertToFormat(QImage::Format_Grayscale8)
                              : source.convertToFormat(QImage::Format_RGB888);
    const qint64 width = image.width();
    const qint64 height = image.height();
    // Rows are padded to four bytes: 5 grey pixels are 40 bits and take 8 bytes, 5 colour pixels
    // are 120 bits and take 16.
    const qint64 stride = ((width * (grey ? 8 : 24) + 31) / 32) * 4;
    const qint64 bitsBytes = stride * height;
    const qsizetype palette = grey ? 256 * 4 : 0;
    const qint64 recordBytes = kEmfStretchFixed + kEmfBitmapInfoHeader + palette + bitsBytes;
    const qint64 total = kEmfHeaderBytes + recordBytes + kEmfEofBytes;
    // The sums are made in 64 bits and tested here, before they are narrowed to the 32-bit fields
    // and used for the allocation.
    if (total > std::numeric_limits<std::int32_t>::max())
        return {};

    // Zero filling matters: fields not set below and the padding at the end of each row rely on
    // it.
    QByteArray bytes(qsizetype(total), '\0');
    // The header: the reference device is the picture's pixels over the frame, so that the
    // record's pixel coordinates cover the whole frame.
    EmfPutU32(bytes, 0, kEmfHeaderType);
    EmfPutU32(bytes, 4, std::uint32_t(kEmfHeaderBytes));
    // The bounds include their last pixel, hence the minus one.
    EmfPutRect(bytes, 8, 0, 0, std::int32_t(width - 1), std::int32_t(height - 1));
    EmfPutRect(bytes, 24, 0, 0, frameHimetric.width(), frameHimetric.height());
    EmfPutU32(bytes, 40, kEmfSignature);
    EmfPutU32(bytes, 44, 0x00010000);
    EmfPutU32(bytes, 48, std::uint32_t(total));
    EmfPutU32(bytes, 52, 3);                 // header, picture, end
    EmfPutU32(bytes, 56, 1);                 // handles (the zero entry), reserved 0
    EmfPutU32(bytes, 72, std::uint32_t(width));
    EmfPutU32(bytes, 76, std::uint32_t(height));
    // Hundredths of a millimetre are rounded to whole ones, 21000 giving 210. A tiny frame still
    // gets 1, so the device size is not zero.
    EmfPutU32(bytes, 80, std::uint32_t(std::max(1, (frameHimetric.width() + 50) / 100)));
    EmfPutU32(bytes, 84, std::uint32_t(std::max(1, (frameHimetric.height() + 50) / 100)));

    // The stretch-DIB record.
    const qsizetype r = kEmfHeaderBytes;
    EmfPutU32(bytes, r, kEmfStretchDiBitsType);
    EmfPutU32(bytes, r + 4, std::uint32_t(recordBytes));
    EmfPutRect(bytes, r + 8, 0, 0, std::int32_t(width - 1), std::int32_t(height - 1));
    EmfPutU32(bytes, r + 40, std::uint32_t(width));   // source width and height; positions 0
    EmfPutU32(bytes, r + 44, std::uint32_t(height));
    EmfPutU32(bytes, r + 48, std::uint32_t(kEmfStretchFixed));
    EmfPutU32(bytes, r + 52, std::uint32_t(kEmfBitmapInfoHeader + palette));
    // Offsets count from the start of the record: the pixels begin at 80 + 40 = 120 in colour and
    // at 1144 in grey, after the 1024 palette bytes.
    EmfPutU32(bytes, r + 56, std::uint32_t(kEmfStretchFixed + kEmfBitmapInfoHeader + palette));
    EmfPutU32(bytes, r + 60, std::uint32_t(bitsBytes));
    EmfPutU32(bytes, r + 64, 0);                      // colours are RGB values
    EmfPutU32(bytes, r + 68, 0x00CC0020);             // a plain copy
    EmfPutU32(bytes, r + 72, std::uint32_t(width));
    EmfPutU32(bytes, r + 76, std::uint32_t(height));
    const qsizetype info = r + kEmfStretchFixed;
    EmfPutU32(bytes, info, std::uint32_t(kEmfBitmapInfoHeader));
    EmfPutU32(bytes, info + 4, std::uint32_t(width));
    EmfPutU32(bytes, info + 8, std::uint32_t(height)); // positive: rows bottom-up
    // Two 16-bit fields in one write: one plane in the low half, the bits per pixel in the high
    // half.
    EmfPutU32(bytes, info + 12, (grey ? 8u : 24u) << 16 | 1u);
    EmfPutU32(bytes, info + 20, std::uint32_t(bitsBytes));
    // Pixels per metre from the frame.
    EmfPutU32(bytes, info + 24, std::uint32_t(width * 100000 / frameHimetric.width()));
    // A metre is 100000 frame units, so 3508 pixels over 29700 give 11811. The product is made in
    // 64 bits.
    EmfPutU32(bytes, info + 28, std::uint32_t(height * 100000 / frameHimetric.height()));
    EmfPutU32(bytes, info + 32, grey ? 256u : 0u);
    // Entry i is the grey of level i, so the image's bytes serve directly as palette indexes.
    if (grey)
        for (std::uint32_t i = 0; i < 256; ++i)
            EmfPutU32(bytes, info + kEmfBitmapInfoHeader + qsizetype(i) * 4, i << 16 | i << 8 | i);
    char* bits = bytes.data() + info + kEmfBitmapInfoHeader + palette;
    for (qint64 y = 0; y < height; ++y) {
        // The bitmap's first row is the image's last, to fit the positive height above.
        const uchar* line = image.constScanLine(int(height - 1 - y));
        char* out = bits + y * stride;
        if (grey) {
            // Copies width bytes and not the stride, so the padding stays zero.
            std::memcpy(out, line, size_t(width));
        } else {
            for (qint64 x = 0; x < width; ++x) { // RGB in the image, BGR in the bitmap
                out[x * 3] = char(line[x * 3 + 2]);
                out[x * 3 + 1] = char(line[x * 3 + 1]);
                out[x * 3 + 2] = char(line[x * 3]);
            }
        }
    }

    // The end record follows the picture directly, and with it the file reaches exactly the total
    // stated in the header. Its last field repeats the record's size.
    const qsizetype e = kEmfHeaderBytes + qsizetype(recordBytes);
    EmfPutU32(bytes, e, kEmfEofType);
    EmfPutU32(bytes, e + 4, std::uint32_t(kEmfEofBytes));
    EmfPutU32(bytes, e + 8, 0);
    EmfPutU32(bytes, e + 12, 16);
    EmfPutU32(bytes, e + 16, std::uint32_t(kEmfEofBytes));
    return bytes;
}
