#pragma once

// A rectangle with the platform's RECT meaning: four edges, right and bottom exclusive. Control
// positions use it in logical units (HIMETRIC, y growing upward, so top > bottom) and window
// rectangles in device pixels (top < bottom). Nothing here normalises on its own.

class QRect;

struct CVyxRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // True when the area is empty (width or height not positive), as the platform's IsRectEmpty.
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // PtInRect: left and top inclusive, right and bottom exclusive.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Swaps left/right and top/bottom where needed.
    CVyxRect Normalized() const;
    // The union of two rectangles (an empty one is ignored).
    CVyxRect United(const CVyxRect& other) const;
    // Qt rectangle of the same area (x, y, width, height) of a normalised rectangle.
    QRect ToQRect() const;
    static CVyxRect FromQRect(const QRect& r);

    friend bool operator==(const CVyxRect&, const CVyxRect&) = default;
};

// The geometry of a control as pure functions of (rectangle, page height, zoom, dpi). Logical
// rectangles are HIMETRIC from the page's bottom-left corner; window rectangles are device pixels
// from the top-left corner of the page window. Roundings are half away from zero.
namespace vyxgeom {

// v rounded half away from zero to an int.
int RoundHalfAway(double v);

// a × b ÷ c rounded half away from zero (the platform's MulDiv); 0 for a divisor of 0.
int MulDiv(int a, int b, int c);

// The window rectangle of a logical rectangle: edges t = round(H − top), b = round(H − bottom);
// left' = round(left × zoom), top' = round(t × zoom), right' = left' + round(width × zoom),
// bottom' = top' + round((b − t) × zoom); then HIMETRIC → device at the dpi.
CVyxRect WindowRect(const CVyxRect& logical, double pageHeight, double zoom, int dpiX, int dpiY);

// The device rectangle used for painting: each edge rounded after scaling ((H − y) × zoom for the
// vertical ones), converted to device units and normalised.
CVyxRect LogicalToDevice(const CVyxRect& logical, double pageHeight, double zoom, int dpiX, int dpiY);

// The logical rectangle of a window rectangle: device → HIMETRIC, then left = trunc(l / zoom),
// top = trunc(H − t / zoom) and so on; truncation, no rounding. A zoom of 0 gives the empty rectangle.
CVyxRect WindowToLogical(const CVyxRect& window, double pageHeight, double zoom, int dpiX, int dpiY);

// The logical rectangle moved by the edge differences (new − old) of two window rectangles:
// each difference is converted device → HIMETRIC and divided by the zoom with truncation; the
// vertical ones are subtracted (y grows upward in logical units).
CVyxRect MoveByWindowDelta(const CVyxRect& logical, const CVyxRect& oldWindow, const CVyxRect& newWindow,
                           double zoom, int dpiX, int dpiY);

// The side of a head's state icon: round(32 × zoom), halved while the control's device height is
// below it but never under 16; not halved on company-request forms.
int StateIconSize(int controlHeight, double zoom, bool companyRequest);

// The square of the required mark of side d for a control's device rectangle at the PicturePos
// place (1 LeftOf, 2 RightOf, 3 LeftIn, 4 CenterIn, 5 RightIn); false for None or another value.
bool RequiredMarkRect(const CVyxRect& control, int picturePos, int d, CVyxRect& mark);

// The tab-number box (cx × cy) in the TabnumPos corner of the control's device rectangle; another
// value gives `keep`.
CVyxRect TabNumberRect(const CVyxRect& control, int tabnumPos, int cx, int cy, const CVyxRect& keep);

} // namespace vyxgeom
