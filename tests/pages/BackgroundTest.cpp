// Page backgrounds: the metafile checks, drawing offscreen with the cache, header placement.

#include "PageTestSupport.h"

#include "EmfFixture.h"
#include "pages/PageBackground.h"
#include "tests/support/FormsTestHost.h"

#include <QImage>
#include <QPainter>

#include <cstring>

using pagetest::CDocFixture;

namespace {

// Width and height go into the metafile's frame, in hundredths of a millimetre, so the defaults
// give a page of 210 by 297 mm.
QByteArray BackgroundEmf(int width = 21000, int height = 29700, int rectangles = 20)
{
    const std::vector<unsigned char> bytes = MakeTestEmf(width, height, rectangles);
    // This QByteArray constructor copies the bytes, so the result stays valid after the local
    // vector is gone.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Overwrites four bytes in the machine's byte order with no bounds check, so offset + 4 must not
// exceed the array's size. The non-const data() detaches a shared array first, so other copies
// keep their bytes.
void PutU32(QByteArray& bytes, int offset, std::uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }

// Counts pixels in the darker half of the grey scale. A white canvas gives 0, so a positive count
// means that something was painted.
int CountDark(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

} // namespace

TEST(EmfHeaderTest, MalformedMetafilesAreRefused)
{
    // The undamaged metafile must pass first, otherwise the refusals below would prove nothing
    // about the damage.
    const QByteArray good = BackgroundEmf();
    QSize frame;
    ASSERT_TRUE(CheckEmfHeader(good, &frame));
    EXPECT_EQ(frame, QSize(21000, 29700));

    struct Case
    {
        // Each case spoils one thing in a fresh copy of the good metafile, so a refusal can be
        // traced to it. The name shows up in the failure message.
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"too short", [](QByteArray& b) { b.truncate(40); }},
        {"truncated", [](QByteArray& b) { b.chop(4); }},
        {"signature", [](QByteArray& b) { PutU32(b, 40, 0x12345678); }},
        {"header type", [](QByteArray& b) { PutU32(b, 0, 2); }},
        {"header size beyond the buffer", [](QByteArray& b) { PutU32(b, 4, 0x7FFFFFF0); }},
        {"stated length beyond the buffer", [](QByteArray& b) { PutU32(b, 48, std::uint32_t(b.size() + 4)); }},
        {"description outside the header", [](QByteArray& b) { PutU32(b, 60, 1000); }},
        {"record size beyond the end",
         [](QByteArray& b) {
             // The first record after the header starts at the header's own size, and its size
             // field lies four bytes into it. Reading that size from the buffer keeps the offset
             // right if the fixture's header grows.
             std::uint32_t headerSize = 0;
             std::memcpy(&headerSize, b.constData() + 4, 4);
             PutU32(b, int(headerSize) + 4, 0x10000000);
         }},
        {"record size zero",
         [](QByteArray& b) {
             // A record size of zero needs its own case: it stays within the buffer, yet a walk
             // stepping by it would never advance.
             std::uint32_t headerSize = 0;
             std::memcpy(&headerSize, b.constData() + 4, 4);
             PutU32(b, int(headerSize) + 4, 0);
         }},
        {"empty frame", [](QByteArray& b) { PutU32(b, 32, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy shares its data with the good array until the damage detaches it, so the next
        // case starts from intact bytes.
        QByteArray bad = good;
        c.damage(bad);
        EXPECT_FALSE(CheckEmfHeader(bad));
        EXPECT_TRUE(EmfFrameSize(bad).isEmpty());
    }
}

class BackgroundDrawTest : public CDocFixture
{
protected:
    // Paints only the background onto white. The canvas size does not follow the zoom, so a test
    // that changes g_dZoom passes a matching size.
    QImage Paint(CDocPageSettings* page, QSize size = {900, 1200})
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        page->DrawBackground(painter, false, nullptr);
        return image;
    }
};

TEST_F(BackgroundDrawTest, BackgroundIsDrawnOnceAndCachedPerZoom)
{
    auto* page = NewPage(1);
    page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, BackgroundEmf());
    const QImage first = Paint(page);
    EXPECT_GT(CountDark(first), 0);
    ASSERT_NE(page->m_pBackgrounds->m_Cache[PageBackgrounds::kPage], nullptr);
    // Kept only to compare identity: equal pixels alone could also come from drawing the metafile
    // anew, while the same pointer shows that the cached drawing was kept.
    const CCachedDrawing* cached = page->m_pBackgrounds->m_Cache[PageBackgrounds::kPage].get();
    EXPECT_EQ(Paint(page), first);
    EXPECT_EQ(page->m_pBackgrounds->m_Cache[PageBackgrounds::kPage].get(), cached);

    // Zoom and canvas double together, 900 by 1200 to 1800 by 2400, so the same part of the page
    // stays in view and its lines cover more pixels.
    g_dZoom = 2.0;
    const QImage zoomed = Paint(page, {1800, 2400});
    EXPECT_GT(CountDark(zoomed), CountDark(first));
    // A new metafile drops the cached drawing.
    page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, BackgroundEmf());
    EXPECT_EQ(page->m_pBackgrounds->m_Cache[PageBackgrounds::kPage], nullptr);
}

// The suite runs in the users' locale, where the C library writes "607,5": each slot's filled
// rectangle must still be drawn (the converter's numbers are written with a point).
TEST_F(BackgroundDrawTest, AFilledRectangleIsDrawnInEverySlot)
{
    // Red 0x20 and blue 0x80 differ, so swapped colour channels would fail the comparison below.
    constexpr unsigned kColour = 0x204080;
    for (int slot : {int(PageBackgrounds::kPage), int(PageBackgrounds::kHeader), int(PageBackgrounds::kFooter)}) {
        SCOPED_TRACE(slot);
        auto* page = NewPage(std::uint16_t(slot + 1));
        page->m_fLeftMargin = 1000;
        page->m_fTopMargin = 1000;
        page->m_fHeaderVertPos = 300;
        // A rectangle 2000 high starting at 26000 ends at 28000, about 1058 pixels at 96 dpi,
        // which fits the 1200-pixel canvas.
        page->m_fFooterVertPos = 26000;
        const std::vector<unsigned char> emf = MakeFilledEmf(15000, 2000, kColour);
        page->m_pBackgrounds->SetMeta(slot, QByteArray(reinterpret_cast<const char*>(emf.data()), qsizetype(emf.size())));
        const QImage image = Paint(page);
        // The zoom is given by hand here, so the rectangle matches the painted one only while
        // g_dZoom is 1.0.
        const QRect rect = page->BackgroundRect(slot, 1.0, image.logicalDpiX(), image.logicalDpiY());
        // An empty rectangle would let the count below compare zero with zero and pass.
        ASSERT_FALSE(rect.isEmpty());
        // Well inside the rectangle, away from its anti-aliased edges.
        const QRect inner = rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4, -rect.height() / 4);
        int filled = 0;
        // QRect's right() and bottom() are the last pixels inside, hence the inclusive bounds. The
        // mask drops alpha before the colour is compared.
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                filled += (image.pixel(x, y) & 0xFFFFFF) == kColour;
        EXPECT_EQ(filled, inner.width() * inner.height()) << "slot " << slot << " in " << rect.x() << "," << rect.y();
    }
}

TEST_F(BackgroundDrawTest, ABadMetafileDrawsNothingAndKeepsItsBytes)
{
    auto* page = NewPage(1);
    QByteArray bad = BackgroundEmf();
    // States twice the real length, which the header check refuses. SetMeta still stores the
    // bytes, and painting must leave them unchanged.
    PutU32(bad, 48, std::uint32_t(bad.size() * 2));
    page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, bad);
    const QImage image = Paint(page);
    EXPECT_EQ(CountDark(image), 0);
    EXPECT_EQ(page->m_pBackgrounds->m_Meta[PageBackgrounds::kPage], bad);
}

TEST_F(BackgroundDrawTest, HeaderPlacementFromMarginsAndFrameSizes)
{
    auto* page = NewPage(1);
    page->m_fLeftMargin = 1000;
    page->m_fTopMargin = 500;
    page->m_fHeaderVertPos = 200;
    page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, BackgroundEmf(19000, 28000, 1));
    page->m_pBackgrounds->SetMeta(PageBackgrounds::kHeader, BackgroundEmf(15000, 1000, 1));
    // 2540 dpi: device units are hundredths of a millimetre.
    EXPECT_EQ(page->BackgroundRect(PageBackgrounds::kPage, 1.0, 2540, 2540), QRect(1000, 500, 19000, 28000));
    // The header is centred on the page background: 1000 + (19000 - 15000) / 2 = 3000. Its top
    // comes from the header position, 200, and not from the top margin.
    EXPECT_EQ(page->BackgroundRect(PageBackgrounds::kHeader, 1.0, 2540, 2540), QRect(3000, 200, 15000, 1000));
    // A header wider than the page background stands at the margin when the sum is negative.
    page->m_fLeftMargin = 100;
    // Centring now gives 100 + (19000 - 21000) / 2 = -900, so the left edge falls back to the
    // margin. With the earlier margin of 1000 the sum would be 0 and not negative.
    page->m_pBackgrounds->SetMeta(PageBackgrounds::kHeader, BackgroundEmf(21000, 1000, 1));
    EXPECT_EQ(page->BackgroundRect(PageBackgrounds::kHeader, 1.0, 2540, 2540).left(), 100);
    EXPECT_EQ(page->BackgroundRect(PageBackgrounds::kHeader, 2.0, 2540, 2540), QRect(200, 400, 42000, 2000));
    // No metafile was set for the footer, so it has no frame size to place.
    EXPECT_TRUE(page->BackgroundRect(PageBackgrounds::kFooter, 1.0, 2540, 2540).isEmpty());
}

TEST_F(BackgroundDrawTest, ControlsAreDrawnOverTheBackground)
{
    testsupport::CFormsTestHost host;
    auto* page = NewPage(1);
    host.page = page;
    page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, BackgroundEmf());
    auto* head = Group(page, 1, QStringLiteral("Rovat"), kTagHead);
    // The top is larger than the bottom because page heights are measured upwards.
    head->m_rcPos = CVyxRect{2000, 27000, 12000, 20000};
    page->SetParentWnd(&host);
    const QImage image = Paint(page);
    image.save(testsupport::ShotPath(QStringLiteral("page_background.png")));
    EXPECT_GT(CountDark(image), 0);
    // The host is local to this test, so the page must let go of it before it is destroyed.
    page->SetParentWnd(nullptr);
}
