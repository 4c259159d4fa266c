/*
 * Works out the three things a designer paste needs: the mark of a window, the next offset and the
 * pasted control's place on its page. NextDesignerPasteOffset tells the page's own window from
 * others by comparing marks made by DesignerClipViewText, and ShiftPastedRect adds an offset to a
 * rectangle. Nothing here keeps state, so the caller holds the current offset from one paste to
 * the next.
 */
#include "pages/DesignerClipboard.h"

#include "pages/KvrEditorPageDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cstdint>
#include <limits>

QString DesignerClipViewText(const void* window)
{
    // Padded to two digits per pointer byte, 16 digits on a 64-bit platform.
    return QStringLiteral("%1").arg(quintptr(window), int(sizeof(void*) * 2), 16, QLatin1Char('0')).toUpper();
}

QPoint NextDesignerPasteOffset(const DesignerClipSource& source, const QString& ownView, int currentPage,
                               const QString& ownTitle, QPoint current)
{
    if (source.view == ownView) {
        if (source.page != currentPage || source.mode == kDesignerClipCut)
            return {0, 0};
    } else if (source.title != ownTitle) {
        return {0, 0};
    }
    // Kept inside int: a paste offset never wraps round.
    const auto clampClipOffset = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return {clampClipOffset(std::int64_t(current.x()) + 300), clampClipOffset(std::int64_t(current.y()) - 300)};
}

CVyxRect ShiftPastedRect(const CVyxRect& logical, QPoint offset, int pageWidth, int pageHeight)
{
    std::int64_t left = std::int64_t(logical.left) + offset.x();
    std::int64_t right = std::int64_t(logical.right) + offset.x();
    std::int64_t top = std::int64_t(logical.top) + offset.y();
    std::int64_t bottom = std::int64_t(logical.bottom) + offset.y();
    // On a page 21000 wide, edges 20200 and 21200 become -800 and 200 here, then 300 and 1300
    // below, so the width of 1000 is kept.
    if (right > pageWidth) {
        left -= pageWidth;
        right -= pageWidth;
    }
    if (left < 0) {
        right += 300 - left;
        left = 300;
    }
    if (bottom > pageHeight) {
        top -= pageHeight;
        bottom -= pageHeight;
    }
    // A control pushed below the page's lower edge comes back with its top 300 above it.
    if (top < 0) {
        bottom += 300 - top;
        top = 300;
    }
    const auto fitsClipInt = [](std::int64_t v) {
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    };
    if (!fitsClipInt(left) || !fitsClipInt(right) || !fitsClipInt(top) || !fitsClipInt(bottom))
        return logical;
    return CVyxRect{int(left), int(top), int(right), int(bottom)};
}
