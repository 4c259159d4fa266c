/*
 * Spreads rectangles evenly in one direction: a first pass measures the span and the free space in
 * it, a second moves each rectangle after the one before it.
 */
#include "pages/DesignerLayout.h"

#include <algorithm>
#include <cstdint>

bool DesignerEqualSpacing(std::vector<CVyxRect>& rects, bool across, int pageWidth, int pageHeight)
{
    if (rects.size() < 2)
        return false;
    std::int64_t low = across ? pageWidth : pageHeight;
    std::int64_t high = 0;
    std::int64_t sum = 0;
    for (const CVyxRect& r : rects) {
        if (across) {
            low = std::min<std::int64_t>(low, r.left);
            high = std::max<std::int64_t>(high, r.right);
            sum += std::int64_t(r.right) - r.left;
        } else {
            low = std::min<std::int64_t>(low, r.bottom);
            high = std::max<std::int64_t>(high, r.top);
            sum += std::int64_t(r.top) - r.bottom;
        }
    }
    if (sum >= high - low)
        return false;
    std::int64_t space = high - low - sum;
    const auto count = std::int64_t(rects.size());
    for (std::int64_t i = 1; i < count; ++i) {
        // With spans 0-100, 150-250 and 500-600 the free space is 300: the first gap is 300 / 2 =
        // 150, the second 150 / 1, giving 250-350 and 500-600. Dividing what is left each time
        // passes the rounding remainder on, so 301 splits into 150 and 151.
        const std::int64_t gap = space / (count - i);
        space -= gap;
        const CVyxRect& previous = rects[size_t(i - 1)];
        CVyxRect& r = rects[size_t(i)];
        if (across) {
            const std::int64_t shift = std::int64_t(previous.right) + gap - r.left;
            r.left = int(r.left + shift);
            r.right = int(r.right + shift);
        } else {
            const std::int64_t shift = std::int64_t(previous.bottom) - gap - r.top;
            r.top = int(r.top + shift);
            r.bottom = int(r.bottom + shift);
        }
    }
    return true;
}
