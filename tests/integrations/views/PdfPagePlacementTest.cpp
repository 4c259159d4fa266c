// A PDF page's place on a printer's sheet: turned a quarter when its orientation is the other
// one than the sheet's, scaled to fill the printable area keeping its proportions, its picture at
// most the device's resolution; the /Rotate a page copied into a printed file gets for that turn.

#include "integrations/views/PdfPagePlacement.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(PdfPagePlacementTest, APageIsTurnedAndScaledToFillTheSheet)
{
    struct Case
    {
        const char* name;
        QSizeF page; // points
        QRect target;
        int deviceDpi;
        int dpi;
        bool turned;
        QRectF place;
        QSize pixels; // before the turn
    };
    // A target of 1 × 2 inches at 100 dpi.
    const QRect sheet(0, 0, 100, 200);
    const Case cases[] = {
        {"portrait on portrait, half the resolution", {72, 144}, sheet, 100, 50, false, {0, 0, 100, 200}, {50, 100}},
        {"landscape on portrait: turned", {144, 72}, sheet, 100, 50, true, {0, 0, 100, 200}, {100, 50}},
        {"portrait on landscape: turned", {72, 144}, {0, 0, 200, 100}, 100, 100, true, {0, 0, 200, 100}, {100, 200}},
        {"square: never turned, fills the width", {72, 72}, sheet, 100, 100, false, {0, 0, 100, 100}, {100, 100}},
        {"a finer resolution than the device's is the device's", {72, 144}, sheet, 100, 300, false,
         {0, 0, 100, 200}, {100, 200}},
        {"larger than the sheet: scaled down", {720, 1440}, sheet, 100, 100, false, {0, 0, 100, 200}, {100, 200}},
        {"narrower than the sheet: as high as it", {36, 144}, sheet, 100, 100, false, {0, 0, 50, 200}, {50, 200}},
        {"the printable area's corner", {72, 144}, {10, 20, 100, 200}, 100, 100, false, {10, 20, 100, 200},
         {100, 200}},
        {"a page without size: nowhere", {0, 144}, sheet, 100, 100, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pdfplacement::SPlacement placed = pdfplacement::PlaceOnSheet(c.page, c.target, c.deviceDpi, c.dpi);
        EXPECT_EQ(placed.turned, c.turned);
        EXPECT_EQ(placed.place, c.place);
        EXPECT_EQ(placed.pixels, c.pixels);
    }
}

TEST(PdfPagePlacementTest, ACopiedPageGetsTheQuarterItIsTurnedOnTheSheet)
{
    struct Case
    {
        const char* name;
        QSizeF box;
        int ownRotate;
        QSizeF sheet;
        std::optional<int> rotate;
    };
    const QSizeF portrait(595, 842);
    const QSizeF landscape(842, 595);
    const Case cases[] = {
        {"portrait on landscape", {200, 400}, 0, landscape, 90},
        {"portrait on portrait", {200, 400}, 0, portrait, std::nullopt},
        {"landscape on portrait", {400, 200}, 0, portrait, 90},
        {"turned by its own /Rotate to landscape, on landscape", {200, 400}, 90, landscape, std::nullopt},
        {"turned by its own /Rotate to landscape, on portrait", {200, 400}, 90, portrait, 180},
        {"a three-quarter /Rotate comes round to 0", {200, 400}, 270, portrait, 0},
        {"a negative /Rotate", {200, 400}, -90, portrait, 0},
        {"past a whole turn", {200, 400}, 450, portrait, 180},
        {"a /Rotate of no quarter: left as it is", {200, 400}, 45, landscape, std::nullopt},
        {"square", {300, 300}, 0, landscape, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pdfplacement::RotateOnSheet(c.box, c.ownRotate, c.sheet), c.rotate);
    }
}

} // namespace
