#pragma once

// Where a PDF page goes on a printer's sheet: turned a quarter when its orientation is the other
// one than the sheet's (so it fills the sheet as the user's Álló or Fekvő asks), scaled to fit the
// sheet's printable area keeping its proportions, at the top-left corner. Every print road (the
// preview, a printer's pictures, a print to a file of the pages themselves) places a page so.

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace pdfplacement {

// Whether a page of that size is turned a quarter on a sheet of that size: a landscape page on a
// portrait sheet and the other way round; never a square page, never on a square sheet, never
// when either size is empty.
bool TurnsOnSheet(const QSizeF& page, const QSizeF& sheet);

// The /Rotate a page copied into a printed file gets to be turned on the sheet: box is its crop
// (or media) box's size in points and ownRotate its own /Rotate. None when it is not turned or its
// own turn is no multiple of a quarter (left as it is); else a quarter more, within 0–270.
std::optional<int> RotateOnSheet(const QSizeF& box, int ownRotate, const QSizeF& sheet);

// A page's picture on a sheet.
struct SPlacement
{
    bool turned = false; // turned a quarter clockwise after it is drawn
    QRectF place;        // on the device, in its pixels: inside the target, from its top-left
    QSize pixels;        // the picture drawn of the page as it stands (before the turn), at least 1 × 1
};

// The page of pagePoints on the printable area target of a device of deviceDpi, its picture drawn
// at dpi (at most the device's). An empty place for a page or target without size.
SPlacement PlaceOnSheet(const QSizeF& pagePoints, const QRect& target, int deviceDpi, int dpi);

} // namespace pdfplacement
