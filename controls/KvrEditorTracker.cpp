// The designer's selection tracker.

#include "controls/KvrEditorTracker.h"

#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QBitmap>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

// ---- geometry

namespace trackergeom {

// The rectangle is normalized before it grows, so the border is added outwards even when left and
// right, or top and bottom, are swapped. Styles with neither outside handles nor a hatched border
// return the normalized rectangle unchanged.
CVyxRect TrueRect(const CVyxRect& rect, int style)
{
    CVyxRect r = rect.Normalized();
    const int grow = (style & (kResizeOutside | kHatchedBorder)) ? kHandleSize : 0;
    r.left -= grow;
    r.top -= grow;
    r.right += grow;
    r.bottom += grow;
    return r;
}

// Bit n of the mask stands for the handle with hit code n, the form that HitTest and Draw test
// with 1u << handle. A style without resize handles gives 0.
unsigned HandleMask(const CVyxRect& rect, int style)
{
    if (!(style & (kResizeInside | kResizeOutside)))
        return 0;
    const CVyxRect r = rect.Normalized();
    unsigned mask = 0x0F; // the corners
    // A middle handle appears only when the side has room for three handles in a row, so it cannot
    // overlap the two corner handles. Width decides about top and bottom, height about left and
    // right.
    if (r.Width() >= 3 * kHandleSize)
        mask |= (1u << kHitTop) | (1u << kHitBottom);
    if (r.Height() >= 3 * kHandleSize)
        mask |= (1u << kHitLeft) | (1u << kHitRight);
    return mask;
}

CVyxRect HandleRect(const CVyxRect& rect, int style, int handle)
{
    const CVyxRect r = rect.Normalized();
    const int h = kHandleSize;
    const bool outside = (style & kResizeOutside) != 0;
    // The handle's left or top edge along one axis: before the low edge, at the middle, or
    // after the high edge (inside: within the rectangle).
    const auto place = [h, outside](int low, int high, int where) {
        switch (where) {
        case 0: return outside ? low - h : low;
        // Centres the handle on the side: with h = 6 and a side from 10 to 30 it starts at 10 +
        // (20 - 6) / 2 = 17 and ends at 23.
        case 1: return low + (high - low - h) / 2;
        default: return outside ? high : high - h;
        }
    };
    // Each handle becomes a pair of positions, 0 for the low edge, 1 for the middle and 2 for the
    // high edge, so one helper places it on both axes. A code that is not a handle gets an empty
    // rectangle.
    int wx = 1, wy = 1;
    switch (handle) {
    case kHitTopLeft: wx = 0; wy = 0; break;
    case kHitTopRight: wx = 2; wy = 0; break;
    case kHitBottomRight: wx = 2; wy = 2; break;
    case kHitBottomLeft: wx = 0; wy = 2; break;
    case kHitTop: wx = 1; wy = 0; break;
    case kHitRight: wx = 2; wy = 1; break;
    case kHitBottom: wx = 1; wy = 2; break;
    case kHitLeft: wx = 0; wy = 1; break;
    default: return {};
    }
    const int x = place(r.left, r.right, wx);
    const int y = place(r.top, r.bottom, wy);
    return {x, y, x + h, y + h};
}

int HitTest(const CVyxRect& rect, int style, QPoint point)
{
    const unsigned mask = HandleMask(rect, style);
    // Handles are tested before the body because inside handles lie within the rectangle, where
    // the body test would otherwise always win. Where handles overlap, the lower code is returned.
    for (int handle = 0; handle < 8; ++handle)
        if ((mask & (1u << handle)) && HandleRect(rect, style, handle).Contains(point.x(), point.y()))
            return handle;
    if (TrueRect(rect, style).Contains(point.x(), point.y()))
        return kHitMiddle;
    return kHitNothing;
}

// Computes the rectangle from the start rectangle and the whole offset, not from the previous
// step. A corner moves one edge on each axis and a side handle moves one edge only; a code that is
// no handle returns the start rectangle normalized.
CVyxRect TrackHandle(const CVyxRect& start, int handle, QPoint delta, bool allowInvert)
{
    CVyxRect r = start.Normalized();
    const bool left = handle == kHitTopLeft || handle == kHitBottomLeft || handle == kHitLeft;
    const bool right = handle == kHitTopRight || handle == kHitBottomRight || handle == kHitRight;
    const bool top = handle == kHitTopLeft || handle == kHitTopRight || handle == kHitTop;
    const bool bottom = handle == kHitBottomLeft || handle == kHitBottomRight || handle == kHitBottom;
    // One axis: the moving edge follows the delta and keeps the minimum distance from the fixed
    // edge; it may pass it only when inverting is allowed.
    const auto axis = [allowInvert](int& low, int& high, bool moveLow, bool moveHigh, int d) {
        if (moveLow) {
            int v = low + d;
            // Suppose kMinSize were 8, low 20 and high 100. An offset of 90 gives 110: without
            // inverting it is held at 92, with inverting it stands and the rectangle becomes 100
            // to 110 after normalizing. An offset of 83 gives 103, too close to the fixed edge, so
            // inverting pushes it on to 108.
            if (high - v < kMinSize && !(allowInvert && v - high >= kMinSize))
                v = (allowInvert && v > high) ? high + kMinSize : high - kMinSize;
            low = v;
        } else if (moveHigh) {
            int v = high + d;
            if (v - low < kMinSize && !(allowInvert && low - v >= kMinSize))
                v = (allowInvert && v < low) ? low - kMinSize : low + kMinSize;
            high = v;
        }
    };
    axis(r.left, r.right, left, right, delta.x());
    axis(r.top, r.bottom, top, bottom, delta.y());
    return r.Normalized();
}

// Opposite corners and opposite sides share a cursor. The -1 is not a Qt cursor, so a caller must
// rule out a miss before casting, as SetCursor does.
int CursorShape(int hitCode)
{
    switch (hitCode) {
    case kHitTopLeft:
    case kHitBottomRight: return Qt::SizeFDiagCursor;
    case kHitTopRight:
    case kHitBottomLeft: return Qt::SizeBDiagCursor;
    case kHitTop:
    case kHitBottom: return Qt::SizeVerCursor;
    case kHitLeft:
    case kHitRight: return Qt::SizeHorCursor;
    case kHitMiddle: return Qt::SizeAllCursor;
    default: return -1;
    }
}

} // namespace trackergeom

namespace {

// The brush is built from a QPixmap, so a QGuiApplication has to exist before a tracker is
// constructed.
QBrush TrackerHatchBrush()
{
    // The 8 × 8 rows 0x11 0x22 0x44 0x88 (twice): set bits are drawn black.
    static const unsigned char rows[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    QImage image(8, 8, QImage::Format_MonoLSB);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (rows[y] >> (7 - x)) & 1);
    // A colour texture: both the set and the clear bits are painted (an opaque pattern).
    return QBrush(QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32)));
}

// Passes width and height instead of corners, since the right and bottom of a QRect are inclusive
// while those of CVyxRect are exclusive: left 10 and right 20 give a width of 10.
QRect TrackerQRect(const CVyxRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

const std::vector<TrackerCommandText>& TrackerCommandTexts()
{
    static const std::vector<TrackerCommandText> texts{
        {kCmdAlignLeft, u"&Igazítás > &Balra", u"Igazítás &Balra"},
        {kCmdAlignRight, u"&Igazítás > &Jobbra", u"Igazítás &Jobbra"},
        {kCmdAlignTop, u"&Igazítás > &Felülre", u"Igazítás &Felülre"},
        {kCmdAlignBottom, u"&Igazítás > &Alulra", u"Igazítás &Alulra"},
        {kCmdSameWidth, u"&Azonos méretre állítás > &Szélesség", u"Azonos &Szélesség"},
        {kCmdSameHeight, u"&Azonos méretre állítás > &Magasság", u"Azonos &Magasság"},
        {kCmdSameSize, u"&Azonos méretre állítás > Mind&ketto", u"Azonos mére&t"},
    };
    return texts;
}

// A return of 0 means the key has no alignment command. Modifier keys are not looked at here,
// although TrackerArrowDeltas uses the same arrows, so the caller has to decide which of the two
// applies.
int TrackerAcceleratorCommand(int key)
{
    switch (key) {
    case Qt::Key_Left: return kCmdAlignLeft;
    case Qt::Key_Right: return kCmdAlignRight;
    case Qt::Key_Up: return kCmdAlignTop;
    case Qt::Key_Down: return kCmdAlignBottom;
    default: return 0;
    }
}

// Gives one delta for each edge. Without Ctrl opposite edges move together and the selection
// shifts; with Ctrl only the edge on the arrow's side moves outwards, so it grows.
// Ctrl+Shift+Right gives dRight = 10 and the rest 0. For other keys the deltas are zeroed and the
// result is false.
bool TrackerArrowDeltas(int key, bool ctrl, bool shift, int& dLeft, int& dTop, int& dRight, int& dBottom)
{
    const int step = shift ? 10 : 1;
    dLeft = dTop = dRight = dBottom = 0;
    switch (key) {
    case Qt::Key_Left:
        dLeft = -step;
        dRight = ctrl ? 0 : -step;
        return true;
    case Qt::Key_Right:
        dRight = step;
        dLeft = ctrl ? 0 : step;
        return true;
    case Qt::Key_Up:
        dTop = -step;
        dBottom = ctrl ? 0 : -step;
        return true;
    case Qt::Key_Down:
        dBottom = step;
        dTop = ctrl ? 0 : step;
        return true;
    default: return false;
    }
}

// ---- the tracker

CTrackedControl::CTrackedControl(CVyxCtrl* control)
    : m_pControl(control)
    , m_token(control ? control->LifeToken() : std::weak_ptr<const void>())
{
}

CKvrEditorTracker::CKvrEditorTracker() : m_hatchBrush(TrackerHatchBrush()), m_dottedPen(Qt::black, 0, Qt::DotLine)
{
    ClearSelection(true);
}

// The items are owned by raw pointer and freed here. Controls still selected are deselected on the
// way, and the page window, if one is set, is asked to repaint, so it must outlive a tracker that
// holds items.
CKvrEditorTracker::~CKvrEditorTracker()
{
    ClearSelection(true);
}

void CKvrEditorTracker::Invalidate(const TrackerItem& item, bool erase)
{
    IPageWindow* window = item.pageWindow ? item.pageWindow : m_pPageWnd;
    if (!window)
        return;
    CVyxRect r = trackergeom::TrueRect(item.rect, item.style);
    // One pixel more on each side, because Draw puts the line outline just outside the rectangle
    // and it would otherwise leave traces.
    r.left -= 1;
    r.top -= 1;
    r.right += 1;
    r.bottom += 1;
    window->InvalidateRect(r, erase);
}

void CKvrEditorTracker::MarkModified(IPageWindow* window)
{
    if (IPageWindow* w = window ? window : m_pPageWnd)
        w->SetCurrentPageModified(true);
}

void CKvrEditorTracker::ClearSelection(bool removeItems)
{
    // The property grids are emptied before the check for an empty selection, so a call without
    // any items still clears the pane. The shown control is reset with them so that it does not
    // name a control whose properties are no longer listed.
    if (g_bDesignerMode) {
        if (IDesignerServices* services = DesignerServices()) {
            if (CMFCPropertyGridCtrlX* grid = services->PropertyGrid())
                grid->RemoveAll();
            if (CMFCPropertyGridCtrlX* xmlGrid = services->XmlPropertyGrid())
                xmlGrid->RemoveAll();
            services->SetShownControl(nullptr);
        }
    }
    if (m_Items.empty())
        return;
    // With removeItems false the items stay selected and only the pane and m_rect are cleared.
    if (removeItems) {
        while (!m_Items.empty()) {
            TrackerItem* item = m_Items.back();
            m_rect = item->rect;
            m_nStyle = item->style;
            if (m_pPageWnd)
                Invalidate(*item, true);
            // The item leaves the list before its control is told, so code reached from
            // SetSelected no longer finds it there. It is deleted last because its control is
            // still read from it.
            m_Items.pop_back();
            // A control deleted under the selection (its page went) is only forgotten.
            if (CVyxCtrl* control = item->control)
                control->SetSelected(false);
            delete item;
        }
        m_pCurrent = nullptr;
    }
    m_rect = {};
}

// There is no check for a control that is already selected: it would get a second item, and
// RemoveControl takes away only the first one it finds. The result is the control's own flag after
// SetSelected, not merely that an item was added.
bool CKvrEditorTracker::AddControl(IPageWindow* pageWindow, CVyxCtrl* control)
{
    if (!control)
        return false;
    AddItem(control->GetRect(), pageWindow, control->GetId(), control);
    control->SetSelected(true);
    return control->m_bSelected;
}

bool CKvrEditorTracker::AddItem(const CVyxRect& rect, IPageWindow* pageWindow, std::uint16_t controlId,
                                CVyxCtrl* control)
{
    if (!control)
        return false;
    auto* item = new TrackerItem;
    item->rect = rect;
    item->pageWindow = pageWindow;
    item->controlId = controlId;
    item->control = control;
    control->SetSelected(true);
    // The item added to an empty selection becomes the reference, drawn in its own style and used
    // by AlignSelection as the model for the others. The order of adding therefore matters.
    const bool first = m_Items.empty();
    m_nStyle = first ? trackergeom::kReferenceStyle : trackergeom::kItemStyle;
    item->style = m_nStyle;
    item->reference = first ? 1 : 0;
    m_Items.push_back(item);
    m_pCurrent = item;
    SaveOriginalRects();
    Invalidate(*item, true);
    return true;
}

bool CKvrEditorTracker::RemoveItem(TrackerItem* item)
{
    // The pointer is only compared until it is found in the list, so a null or outdated one is
    // refused without being read.
    const auto it = std::find(m_Items.begin(), m_Items.end(), item);
    if (!item || it == m_Items.end())
        return false;
    Invalidate(*item, true);
    m_Items.erase(it);
    if (CVyxCtrl* control = item->control)
        control->SetSelected(false);
    if (m_pCurrent == item)
        m_pCurrent = nullptr;
    delete item;
    SaveOriginalRects();
    return true;
}

bool CKvrEditorTracker::RemoveControl(CVyxCtrl* control)
{
    for (TrackerItem* item : m_Items)
        if (item->control == control)
            return RemoveItem(item);
    // The loop above returns straight after RemoveItem because erasing invalidates its iterators;
    // only a control without an item gets here.
    return false;
}

// A hit leaves m_pCurrent, m_rect and m_nStyle describing the item found. A miss leaves m_pCurrent
// as it was, while m_rect and m_nStyle keep the last item tested.
int CKvrEditorTracker::HitTest(QPoint point)
{
    // Controls first, group controls last: a control inside a selected group wins.
    for (int pass = 0; pass < 2; ++pass) {
        for (TrackerItem* item : m_Items) {
            const bool group = item->control && item->control->m_nType == kVyxGroup;
            // The first pass takes the items that are not groups, the second the groups. An item
            // whose control is gone counts as not a group and is tested in the first pass.
            if (group != (pass == 1))
                continue;
            m_rect = item->rect;
            m_nStyle = item->style;
            const int code = trackergeom::HitTest(item->rect, item->style, point);
            if (code != trackergeom::kHitNothing) {
                m_pCurrent = item;
                return code;
            }
        }
    }
    return trackergeom::kHitNothing;
}

// Unlike HitTest it goes through the items in the order of selection without putting groups last.
// Despite the name it also returns kHitMiddle, which Track uses to tell moving from resizing.
int CKvrEditorTracker::HitTestHandles(QPoint point)
{
    for (TrackerItem* item : m_Items) {
        m_rect = item->rect;
        m_nStyle = item->style;
        const int code = trackergeom::HitTest(item->rect, item->style, point);
        if (code != trackergeom::kHitNothing) {
            m_pCurrent = item;
            return code;
        }
    }
    return trackergeom::kHitNothing;
}

// A negative hitTestCode accepts any hit; otherwise items hit in another way are passed over. The
// members m_rect and m_nStyle are borrowed during the search and put back, so a cursor update does
// not disturb a running operation.
bool CKvrEditorTracker::SetCursor(QWidget* window, int hitTestCode)
{
    if (!m_pPageWnd || !window)
        return false;
    const CVyxRect saved = m_rect;
    const int savedStyle = m_nStyle;
    bool done = false;
    const QPoint cursor = window->mapFromGlobal(QCursor::pos());
    for (TrackerItem* item : m_Items) {
        m_rect = item->rect;
        m_nStyle = item->style;
        const int code = trackergeom::HitTest(item->rect, item->style, cursor);
        if (code != trackergeom::kHitNothing && (hitTestCode < 0 || code == hitTestCode)) {
            window->setCursor(Qt::CursorShape(trackergeom::CursorShape(code)));
            done = true;
            break;
        }
    }
    m_rect = saved;
    m_nStyle = savedStyle;
    return done;
}

void CKvrEditorTracker::Draw(QPainter& painter, int outputKind)
{
    if (outputKind == 1 || outputKind == 2 || !m_pPageWnd)
        return;
    for (TrackerItem* item : m_Items) {
        m_rect = item->rect;
        m_nStyle = item->style;
        painter.save();
        const CVyxRect r = item->rect.Normalized();
        const int style = item->style;
        if (style & (trackergeom::kDottedLine | trackergeom::kSolidLine)) {
            painter.setPen((style & trackergeom::kDottedLine) ? m_dottedPen : QPen(Qt::black, 0));
            painter.setBrush(Qt::NoBrush);
            // The outline runs around the rectangle, not on it: for left 10 and right 20 the line
            // covers the columns 9 and 20, since drawRect reaches one pixel beyond the given
            // width.
            painter.drawRect(QRect(r.left - 1, r.top - 1, r.Width() + 1, r.Height() + 1));
        }
        if (style & trackergeom::kHatchInside) {
            painter.setPen(Qt::NoPen);
            // Combining by AND lets the white pixels of the hatch keep what is beneath and the
            // black ones cover it, so the control stays visible. The normal mode is restored
            // because the border and the handles must be painted opaque.
            painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            painter.fillRect(QRect(r.left + 1, r.top + 1, r.Width() - 1, r.Height() - 1), m_hatchBrush);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (style & trackergeom::kHatchedBorder) {
            const CVyxRect t = trackergeom::TrueRect(r, style);
            // Four strips fill the border: top and bottom take the full outer width with the
            // corners, left and right only the height between them, so nothing is painted twice.
            painter.fillRect(QRect(t.left, t.top, t.Width(), r.top - t.top), m_hatchBrush);
            painter.fillRect(QRect(t.left, r.bottom, t.Width(), t.bottom - r.bottom), m_hatchBrush);
            painter.fillRect(QRect(t.left, r.top, r.left - t.left, r.Height()), m_hatchBrush);
            painter.fillRect(QRect(r.right, r.top, t.right - r.right, r.Height()), m_hatchBrush);
        }
        if (style & (trackergeom::kResizeInside | trackergeom::kResizeOutside)) {
            const unsigned mask = trackergeom::HandleMask(r, style);
            for (int handle = 0; handle < 8; ++handle)
                if (mask & (1u << handle))
                    painter.fillRect(TrackerQRect(trackergeom::HandleRect(r, style, handle)), Qt::black);
        }
        // The outline of the position reached while the selection is dragged.
        if (m_nMode == kMoving && !(item->savedRect == item->rect)) {
            painter.setPen(m_dottedPen);
            painter.setBrush(Qt::NoBrush);
            const CVyxRect s = item->savedRect.Normalized();
            painter.drawRect(QRect(s.left, s.top, s.Width() - 1, s.Height() - 1));
        }
        painter.restore();
    }
}

// ---- tracking

void CKvrEditorTracker::BeginMove(QPoint point)
{
    // During a move only savedRect follows the mouse; rect and the controls keep the old position
    // until EndMove. This is what lets CancelMove return to the start.
    SaveOriginalRects();
    m_nMode = kMoving;
    m_lastPoint = point;
    m_startPoint = point;
    m_bMoved = false;
}

bool CKvrEditorTracker::MoveTo(QPoint point)
{
    if (m_nMode == kResizing && m_pCurrent) {
        // Resizing works from the start rectangle and the total offset, so steps held back by the
        // minimum size do not add up and the edge meets the mouse again when it returns.
        const CVyxRect r = trackergeom::TrackHandle(m_resizeStart, m_nHandle, point - m_startPoint, m_bAllowInvert);
        const bool changed = !(r == m_rect);
        if (changed) {
            Invalidate(*m_pCurrent, true);
            m_rect = r;
            m_pCurrent->savedRect = r;
            // Set anew at each step, so a handle dragged back to where it started counts as not
            // moved.
            m_bMoved = !(r == m_resizeStart);
            TrackerItem shown = *m_pCurrent;
            shown.rect = r;
            Invalidate(shown, true);
        }
        return changed;
    }
    if (m_nMode != kMoving)
        return false;
    // Moving adds the difference from the last point to each savedRect. From 10,10 to 15,10 and
    // then to 18,10 it adds 5 and then 3.
    const QPoint d = point - m_lastPoint;
    m_lastPoint = point;
    if (d.isNull())
        return false;
    for (TrackerItem* item : m_Items) {
        TrackerItem before = *item;
        before.rect = item->savedRect;
        Invalidate(before, true);
        item->savedRect.left += d.x();
        item->savedRect.right += d.x();
        item->savedRect.top += d.y();
        item->savedRect.bottom += d.y();
        before.rect = item->savedRect;
        Invalidate(before, true);
    }
    m_bMoved = true;
    return true;
}

bool CKvrEditorTracker::EndMove(QPoint point)
{
    if (m_nMode == kIdle)
        return false;
    // The release point is applied first, because the button can go up at a place no move event
    // reported. It has to happen before the mode becomes idle, as MoveTo does nothing in that
    // mode.
    MoveTo(point);
    const Mode mode = m_nMode;
    m_nMode = kIdle;
    if (mode == kResizing) {
        if (!m_pCurrent)
            return false;
        if (m_bMoved)
            m_pCurrent->rect = m_rect;
        // The control takes the rectangle (and may adjust it).
        if (g_bDesignerMode)
            for (TrackerItem* item : m_Items) {
                CVyxCtrl* control = item->control;
                if (!control)
                    continue;
                control->SetRect(item->rect);
                MarkModified(item->pageWindow);
                item->rect = control->GetRect();
            }
        SaveOriginalRects();
        return m_bMoved;
    }
    if (m_bMoved)
        UpdateObjects();
    return m_bMoved;
}

// The result is false by design: the event filter hands it to FinishGrab, so Track reports that
// nothing changed.
bool CKvrEditorTracker::CancelMove()
{
    if (m_nMode == kIdle)
        return false;
    m_nMode = kIdle;
    // Back to the start: nothing reaches the controls.
    for (TrackerItem* item : m_Items) {
        TrackerItem reached = *item;
        reached.rect = item->savedRect;
        Invalidate(reached, true);
        item->savedRect = item->rect;
        Invalidate(*item, true);
    }
    m_bMoved = false;
    return false;
}

// Runs the whole drag and returns when it is over, true if something moved. A hit on the body
// moves the whole selection; a hit on a handle resizes a single control.
bool CKvrEditorTracker::Track(QWidget* window, QPoint point, bool allowInvert, QWidget* clipWindow)
{
    (void)clipWindow;
    if (m_Items.empty())
        return false;
    const int code = HitTestHandles(point);
    if (code == trackergeom::kHitNothing || !m_pCurrent)
        return false;
    if (code == trackergeom::kHitMiddle)
        return MultiTrackHandle(window, point, clipWindow);

    // A handle: the selection collapses to the hit control, which becomes the reference.
    IPageWindow* pageWindow = m_pCurrent->pageWindow ? m_pCurrent->pageWindow : m_pPageWnd;
    // Window and control are fetched before the selection is cleared, because clearing deletes the
    // item m_pCurrent points to. If the page no longer has a control with that id, the selection
    // is dropped and nothing is tracked.
    CVyxCtrl* control = pageWindow ? pageWindow->GetControl(m_pCurrent->controlId) : nullptr;
    if (!control) {
        ClearSelection(true);
        return false;
    }
    ClearSelection(true);
    AddControl(pageWindow, control);
    m_rect = m_pCurrent->rect;
    m_bAllowInvert = allowInvert;
    m_nMode = kResizing;
    m_nHandle = code;
    m_resizeStart = m_rect;
    m_startPoint = point;
    m_lastPoint = point;
    m_bMoved = false;
    // Another widget already holds the mouse, so the resize is given up; the selection has
    // collapsed to the one control by then.
    if (window && QWidget::mouseGrabber()) {
        m_nMode = kIdle;
        return false;
    }
    // Without a window no events are collected and the mode stays kResizing, so the caller can
    // drive the resize through MoveTo and EndMove.
    const bool result = window ? RunGrab(window) : false;
    if (window)
        window->update();
    return result;
}

bool CKvrEditorTracker::MultiTrackHandle(QWidget* window, QPoint point, QWidget* clipWindow)
{
    (void)clipWindow;
    // Tested before BeginMove, so a refused move leaves the mode untouched.
    if (!window || QWidget::mouseGrabber())
        return false;
    BeginMove(point);
    window->update();
    return RunGrab(window);
}

bool CKvrEditorTracker::RunGrab(QWidget* window)
{
    m_pGrabWindow = window;
    m_bGrabResult = false;
    window->grabMouse();
    window->grabKeyboard();
    // The filter sits on the application, so mouse and key events of other widgets are caught
    // during the drag too. The nested loop keeps the caller waiting while events are still
    // delivered.
    qApp->installEventFilter(this);
    QEventLoop loop;
    m_pLoop = &loop;
    if (m_nMode != kIdle)
        loop.exec();
    // The loop is a local object, so the pointer must be cleared before returning; a null m_pLoop
    // also makes the event filter pass everything on.
    m_pLoop = nullptr;
    qApp->removeEventFilter(this);
    if (m_pGrabWindow) {
        m_pGrabWindow->releaseKeyboard();
        m_pGrabWindow->releaseMouse();
        m_pGrabWindow->update();
    }
    m_pGrabWindow = nullptr;
    return m_bGrabResult;
}

void CKvrEditorTracker::FinishGrab(bool result)
{
    m_bGrabResult = result;
    if (m_pLoop)
        m_pLoop->quit();
}

QPoint CKvrEditorTracker::WindowPoint(const QEvent* event) const
{
    // The event must be a mouse event. As it may have been sent to another widget, its own
    // position cannot be used; the global position is mapped into the grabbing window instead.
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (!m_pGrabWindow)
        return mouse->position().toPoint();
    return m_pGrabWindow->mapFromGlobal(mouse->globalPosition()).toPoint();
}

bool CKvrEditorTracker::eventFilter(QObject* watched, QEvent* event)
{
    // An application filter also sees events for objects that are not widgets; those pass through
    // untouched, as does everything when no drag is running.
    if (!m_pLoop || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        MoveTo(WindowPoint(event));
        if (m_pGrabWindow)
            m_pGrabWindow->update();
        return true;
    case QEvent::MouseButtonRelease:
        // Only the left button ends the drag and applies it. Releases of other buttons are
        // swallowed, so no widget reacts to them in the middle of a drag.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            FinishGrab(EndMove(WindowPoint(event)));
            return true;
        }
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Pressing the right button cancels, just as Escape does below; other presses are
        // swallowed.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            FinishGrab(CancelMove());
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            FinishGrab(CancelMove());
        return true; // other keys are ignored while tracking
    default: return QObject::eventFilter(watched, event);
    }
}

// ---- applying positions

void CKvrEditorTracker::UpdateObjects()
{
    // The reached positions become the real ones for the items first. Outside designer mode it
    // ends there, and no control is changed.
    for (TrackerItem* item : m_Items)
        item->rect = item->savedRect;
    if (!g_bDesignerMode)
        return;
    for (TrackerItem* item : m_Items) {
        CVyxCtrl* control = item->control;
        if (!control)
            continue;
        control->SetRect(item->rect);
        MarkModified(item->pageWindow);
        // The control may have adjusted the rectangle, so it is read back; otherwise the frame
        // would be drawn beside the control.
        item->rect = control->GetRect();
        item->savedRect = item->rect;
    }
}

void CKvrEditorTracker::MoveSelection(int dLeft, int dTop, int dRight, int dBottom)
{
    // The deltas apply to single edges, so the same code shifts and resizes: dRight = 10 with the
    // rest 0 widens each control by 10. The old and the new place are both invalidated.
    for (TrackerItem* item : m_Items) {
        CVyxCtrl* control = item->control;
        if (!control)
            continue;
        Invalidate(*item, true);
        item->rect.left += dLeft;
        item->rect.top += dTop;
        item->rect.right += dRight;
        item->rect.bottom += dBottom;
        control->SetRect(item->rect);
        control->SetSelected(false);
        item->rect = control->GetRect();
        Invalidate(*item, true);
        MarkModified(item->pageWindow);
    }
    IPageWindow* window = m_pPageWnd;
    QWidget* widget = window ? window->HostWidget() : nullptr;
    // Without a host widget the client size is unknown, so a rectangle large enough to cover the
    // page is used.
    if (window)
        window->InvalidateRect(widget ? CVyxRect::FromQRect(widget->rect()) : CVyxRect{0, 0, 32767, 32767}, true);
    for (TrackerItem* item : m_Items)
        if (CVyxCtrl* control = item->control)
            control->SetSelected(true);
    SaveOriginalRects();
    // repaint draws at once instead of waiting for the event loop, so each step is visible while a
    // key is held down.
    if (widget)
        widget->repaint();
}

void CKvrEditorTracker::AlignSelection(int command)
{
    const TrackerItem* reference = nullptr;
    for (const TrackerItem* item : m_Items)
        if (item->reference)
            reference = item;
    if (!reference)
        return;
    // A copy, because the loop also passes through the reference item and writes back what its
    // control returns. The other items are still aligned to the original rectangle.
    const CVyxRect R = reference->rect;
    for (TrackerItem* item : m_Items) {
        CVyxCtrl* control = item->control;
        if (!control)
            continue;
        CVyxRect& r = item->rect;
        switch (command) {
        case kCmdAlignLeft: {
            const int w = r.Width();
            r.left = R.left;
            r.right = R.left + w;
            break;
        }
        case kCmdAlignRight: {
            // The width is taken before an edge changes. With R.right = 200 an item from 50 to 90
            // keeps its width of 40 and goes to 160 to 200.
            const int w = r.Width();
            r.right = R.right;
            r.left = R.right - w;
            break;
        }
        case kCmdAlignTop: {
            const int h = r.Height();
            r.top = R.top;
            r.bottom = R.top + h;
            break;
        }
        case kCmdAlignBottom: {
            const int h = r.Height();
            r.bottom = R.bottom;
            r.top = R.bottom - h;
            break;
        }
        // The size commands keep the left and top edges and move only the right or bottom one.
        case kCmdSameWidth: r.right = r.left + (R.right - R.left); break;
        case kCmdSameHeight: r.bottom = r.top + (R.bottom - R.top); break;
        case kCmdSameSize:
            r.right = r.left + (R.right - R.left);
            r.bottom = r.top + (R.bottom - R.top);
            break;
        default: break;
        }
        control->SetRect(r);
        MarkModified(item->pageWindow);
        r = control->GetRect();
    }
    SaveOriginalRects();
}

// Takes over positions that were changed outside the tracker. It requests no repaint; that is left
// to the caller.
void CKvrEditorTracker::RefreshFromControls()
{
    for (TrackerItem* item : m_Items)
        if (CVyxCtrl* control = item->control)
            item->rect = control->GetRect();
    SaveOriginalRects();
}

// Outside a drag savedRect has to equal rect, since Draw shows the dragged outline where they
// differ and a new move starts from savedRect.
void CKvrEditorTracker::SaveOriginalRects()
{
    for (TrackerItem* item : m_Items)
        item->savedRect = item->rect;
}

void CopyXmlPropertiesOfSelection(CKvrEditorTracker& tracker)
{
    if (tracker.m_Items.size() < 2)
        return;
    // The first selected control is the source and the others receive its XML properties, so at
    // least two items are needed. If the source has been deleted, nothing is copied.
    const CVyxCtrl* source = tracker.m_Items.front()->control;
    if (!source)
        return;
    for (size_t i = 1; i < tracker.m_Items.size(); ++i) {
        TrackerItem* item = tracker.m_Items[i];
        CVyxCtrl* control = item->control;
        if (!control)
            continue;
        control->CopyXmlProperties(*source);
        // Refreshed after the copy, so that the tree entry is built from the new properties.
        control->RefreshTreeItem(CVyxCtrl::DesignerTree());
        if (IPageWindow* window = item->pageWindow ? item->pageWindow : tracker.PageWindow())
            window->SetCurrentPageModified(true);
    }
}
