/*
 * Compares page and sheet orientation in one test, which both the /Rotate of a copied page and the
 * placing of a drawn picture use, so the two turn alike.
 */
#include "integrations/views/PdfPagePlacement.h"

#include <algorithm>

namespace pdfplacement {

bool TurnsOnSheet(const QSizeF& page, const QSizeF& sheet)
{
    if (sheet.isEmpty() || page.isEmpty() || page.width() == page.height() || sheet.width() == sheet.height())
        return false;
    return (page.width() > page.height()) != (sheet.width() > sheet.height());
}

std::optional<int> RotateOnSheet(const QSizeF& box, int ownRotate, const QSizeF& sheet)
{
    if (ownRotate % 90 != 0)
        return std::nullopt;
    // The remainder keeps its sign in C++: -90 stays -90, then becomes 270.
    const int rotate = ((ownRotate % 360) + 360) % 360;
    // The engine draws the page turned by its own /Rotate: its size as shown.
    const QSizeF shown = rotate % 180 != 0 ? box.transposed() : box;
    if (!TurnsOnSheet(shown, sheet))
        return std::nullopt;
    return (rotate + 90) % 360;
}

SPlacement PlaceOnSheet(const QSizeF& pagePoints, const QRect& target, int deviceDpi, int dpi)
{
    SPlacement placement;
    if (pagePoints.isEmpty() || target.isEmpty() || deviceDpi <= 0)
        return placement;
    placement.turned = TurnsOnSheet(pagePoints, QSizeF(target.size()));
    const QSizeF points = placement.turned ? pagePoints.transposed() : pagePoints;
    QSizeF size = points * deviceDpi / 72.0;
    // This enlarges as well as shrinks: 300 × 400 in a 600 × 1000 target becomes 600 × 800.
    size.scale(QSizeF(target.size()), Qt::KeepAspectRatio);
    placement.place = QRectF(QPointF(target.topLeft()), size);
    // The picture at its own resolution, never finer than the device's.
    const int pictureDpi = std::clamp(dpi, 1, deviceDpi);
    // A very thin page could round to zero pixels, hence the minimum.
    const QSize pixels = (size * pictureDpi / double(deviceDpi)).toSize().expandedTo(QSize(1, 1));
    // The size so far is that of the turned page; the picture is drawn before the turn, so its
    // sides swap back.
    placement.pixels = placement.turned ? pixels.transposed() : pixels;
    return placement;
}

} // namespace pdfplacement
