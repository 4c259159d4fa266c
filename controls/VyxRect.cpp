/*
 * Converts integer rectangles between logical page coordinates, whose y grows upwards, and window
 * pixels, whose y grows downwards, and places small marks around a field. The conversions to
 * pixels subtract y from the page height, apply the zoom, round and then go to device units; the
 * way back runs in the opposite order and truncates. Doubles are brought into the int range by
 * shared helpers before they are stored.
 */
#include "controls/VyxRect.h"

#include "core/Folders.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A double cut to the int range (values from files may be far outside it).
int VyxRectClampToInt(double v)
{
    // Converting a double outside the int range is undefined, hence the limits. NaN fails both
    // comparisons below, so it has to be caught first.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

int VyxRectTrunc(double v)
{
    return VyxRectClampToInt(std::trunc(v));
}

} // namespace

CVyxRect CVyxRect::Normalized() const
{
    CVyxRect r = *this;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

CVyxRect CVyxRect::United(const CVyxRect& other) const
{
    // An empty rectangle has no say in the result; otherwise one at 0,0 would stretch the union to
    // the origin.
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return other;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

QRect CVyxRect::ToQRect() const
{
    // Built from width and height because QRect's own right() is one less than left plus width: 10
    // to 30 gives width 20 and right() 29.
    return QRect(left, top, right - left, bottom - top);
}

CVyxRect CVyxRect::FromQRect(const QRect& r)
{
    // Adds the width instead of using right(), so 10 to 30 comes back unchanged.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

namespace vyxgeom {

int RoundHalfAway(double v)
{
    // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
    return VyxRectClampToInt(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The product is taken in 64 bits, as two ints can overflow 32. The sign is moved to the
    // numerator so that half the divisor is added on the correct side: 7 * 1 / 2 gives 4, and -7 *
    // 1 / 2 gives -4.
    long long num = static_cast<long long>(a) * b;
    long long den = c;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return static_cast<int>((num >= 0 ? num + den / 2 : num - den / 2) / den);
}

// Rounds the zoomed size apart from the position and adds it on, so equal sizes stay equal before
// the pixel step wherever they lie. With page height 29700, top 20000, bottom 19000 and zoom 0.5,
// the top becomes 4850 and the bottom 4850 + 500 = 5350.
CVyxRect WindowRect(const CVyxRect& logical, double pageHeight, double zoom, int dpiX, int dpiY)
{
    const int t = RoundHalfAway(pageHeight - logical.top);
    const int b = RoundHalfAway(pageHeight - logical.bottom);
    const double w = double(logical.right) - double(logical.left);
    const double h = double(b) - double(t);
    const int l2 = RoundHalfAway(logical.left * zoom);
    const int t2 = RoundHalfAway(t * zoom);
    const int r2 = VyxRectClampToInt(double(l2) + RoundHalfAway(w * zoom));
    const int b2 = VyxRectClampToInt(double(t2) + RoundHalfAway(h * zoom));
    const QPoint a = HimetricToDP(dpiX, dpiY, QPoint(l2, t2));
    const QPoint c = HimetricToDP(dpiX, dpiY, QPoint(r2, b2));
    return {a.x(), a.y(), c.x(), c.y()};
}

// Rounds each edge by itself, unlike WindowRect, so two rectangles sharing a logical edge also
// share the pixel edge. The result is put in order at the end.
CVyxRect LogicalToDevice(const CVyxRect& logical, double pageHeight, double zoom, int dpiX, int dpiY)
{
    const int l2 = RoundHalfAway(logical.left * zoom);
    const int t2 = RoundHalfAway((pageHeight - logical.top) * zoom);
    const int r2 = RoundHalfAway(logical.right * zoom);
    const int b2 = RoundHalfAway((pageHeight - logical.bottom) * zoom);
    const QPoint a = HimetricToDP(dpiX, dpiY, QPoint(l2, t2));
    const QPoint c = HimetricToDP(dpiX, dpiY, QPoint(r2, b2));
    return CVyxRect{a.x(), a.y(), c.x(), c.y()}.Normalized();
}

CVyxRect WindowToLogical(const CVyxRect& window, double pageHeight, double zoom, int dpiX, int dpiY)
{
    // Written this way round so that a NaN zoom is caught along with zero and negative ones.
    if (!(zoom > 0))
        return {};
    const QPoint a = DPToHimetric(dpiX, dpiY, QPoint(window.left, window.top));
    const QPoint c = DPToHimetric(dpiX, dpiY, QPoint(window.right, window.bottom));
    return {VyxRectTrunc(a.x() / zoom), VyxRectTrunc(pageHeight - a.y() / zoom), VyxRectTrunc(c.x() / zoom),
            VyxRectTrunc(pageHeight - c.y() / zoom)};
}

CVyxRect MoveByWindowDelta(const CVyxRect& logical, const CVyxRect& oldWindow, const CVyxRect& newWindow,
                           double zoom, int dpiX, int dpiY)
{
    if (!(zoom > 0))
        return logical;
    // Converts just the pixel differences, so rounding in the absolute positions does not creep
    // into the logical rectangle. The two corners have their own differences, which covers
    // resizing as well as moving; y is subtracted because the axes run opposite ways.
    const QPoint d1 = DPToHimetric(dpiX, dpiY,
                                   QPoint(newWindow.left - oldWindow.left, newWindow.top - oldWindow.top));
    const QPoint d2 = DPToHimetric(dpiX, dpiY,
                                   QPoint(newWindow.right - oldWindow.right, newWindow.bottom - oldWindow.bottom));
    return {VyxRectClampToInt(logical.left + double(VyxRectTrunc(d1.x() / zoom))),
            VyxRectClampToInt(logical.top - double(VyxRectTrunc(d1.y() / zoom))),
            VyxRectClampToInt(logical.right + double(VyxRectTrunc(d2.x() / zoom))),
            VyxRectClampToInt(logical.bottom - double(VyxRectTrunc(d2.y() / zoom)))};
}

int StateIconSize(int controlHeight, double zoom, bool companyRequest)
{
    int c = RoundHalfAway(32 * zoom);
    if (companyRequest)
        return c;
    // Halves until the icon fits the height, but stops at 16. At zoom 1.5 the size starts at 48: a
    // height of 30 gives 24, and a height of 20 goes through 24 and 12 to 16.
    while (c > 0 && controlHeight < c) {
        c /= 2;
        if (c < 16)
            return 16;
    }
    return c;
}

bool RequiredMarkRect(const CVyxRect& r, int picturePos, int d, CVyxRect& mark)
{
    int x = 0;
    switch (picturePos) {
    case 1: x = r.left - d; break;
    case 2: x = r.right; break;
    case 3: x = r.left; break;
    // Centred, with an odd remainder rounded up: for left 10, right 31 and d 8, (21 - 8 + 1) / 2 =
    // 7 puts the mark at 17.
    case 4: x = r.left + (r.right - r.left - d + 1) / 2; break;
    case 5: x = r.right - d; break;
    // An unknown position leaves mark untouched.
    default: return false;
    }
    mark = {x, r.top, x + d, r.top + d};
    return true;
}

CVyxRect TabNumberRect(const CVyxRect& r, int tabnumPos, int cx, int cy, const CVyxRect& keep)
{
    // Positions 0 to 3 are the corners top left, bottom left, top right and bottom right, measured
    // inwards; any other value hands back keep.
    switch (tabnumPos) {
    case 0: return {r.left, r.top, r.left + cx, r.top + cy};
    case 1: return {r.left, r.bottom - cy, r.left + cx, r.bottom};
    case 2: return {r.right - cx, r.top, r.right, r.top + cy};
    case 3: return {r.right - cx, r.bottom - cy, r.right, r.bottom};
    default: return keep;
    }
}

} // namespace vyxgeom
