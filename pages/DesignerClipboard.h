#pragma once

// The designer's clipboard: one registered format ("CF_SCREENDESIGNER", MIME
// "application/x-cf-screendesigner") whose data is a small XML text, UTF-16 with a terminating
// zero. The root "KvrEditorClipboard" carries the source's title, page, mode and window in
// designer mode, and a "Datas" element with the controls' values in filling mode. These are
// the pure parts: the text on the clipboard, the source record, the paste offset and the rule
// that brings a pasted control back onto its page.

#include "controls/VyxRect.h"
#include "widgets/ScreenDesignerClipboard.h"

#include <QPoint>
#include <QString>

// The root element of the clipboard text.
inline constexpr char16_t kDesignerClipRoot[] = u"KvrEditorClipboard";

// Modes of a designer copy.
enum DesignerClipMode : int
{
    kDesignerClipCopy = 0,
    kDesignerClipCut = 1,
    kDesignerClipPage = 2,
};

// The clipboard text itself: widgets/ScreenDesignerClipboard.h.

// The "View" value of a page window: its address as upper-case hexadecimal. It is only ever
// compared with this window's own value, never turned back into a pointer.
QString DesignerClipViewText(const void* window);

// Where a designer copy came from, as the paste reads it.
struct DesignerClipSource
{
    QString title;
    int page = 0;
    int mode = 0;
    QString view;
};

// The next paste offset (horizontal, vertical, in hundredths of a millimetre): from the same
// window, (0, 0) for another page or a cut; from another window, (0, 0) for another document
// title; otherwise the current offset grows by 300 right and 300 down (x + 300, y − 300).
QPoint NextDesignerPasteOffset(const DesignerClipSource& source, const QString& ownView, int currentPage,
                               const QString& ownTitle, QPoint current);

// A logical rectangle (top above bottom) shifted by the offset and brought back onto a page of
// the size: past the right edge it moves one page width left, above the page one page height
// down; a left edge below 0 then moves right to 300, a top below 0 (under the page's lower
// edge) moves up to 300. Computed in 64 bits; results outside 32 bits keep the unshifted rectangle.
CVyxRect ShiftPastedRect(const CVyxRect& logical, QPoint offset, int pageWidth, int pageHeight);
