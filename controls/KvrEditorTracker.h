#pragma once

// CKvrEditorTracker: the form designer's selection on one page. Every selected control has an
// item with its window rectangle and tracker style; the tracker draws the items' frames
// (outline, hatched border, resize handles), hit-tests them, moves the whole selection with the
// mouse or the keyboard, resizes one control by a handle and aligns the selection to its
// reference item (the one added to an empty selection). The geometry of a single tracker
// rectangle is a set of pure functions (trackergeom). Main thread only.

#include "controls/VyxRect.h"

#include <QBrush>
#include <QObject>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CVyxCtrl;
class IPageWindow;
class QEventLoop;
class QPainter;
class QWidget;

namespace trackergeom {

// Tracker styles.
enum Style : int
{
    kSolidLine = 1,
    kDottedLine = 2,
    kHatchedBorder = 4,
    kResizeInside = 8,
    kResizeOutside = 16,
    kHatchInside = 32,
};
// The styles of the reference item and of every other item.
constexpr int kReferenceStyle = kDottedLine | kHatchedBorder | kResizeOutside; // 22
constexpr int kItemStyle = kHatchedBorder | kResizeOutside;                    // 20

constexpr int kHandleSize = 4;
constexpr int kMinSize = 8;

// Hit codes: −1 nothing, 0–3 the corners (top-left, top-right, bottom-right, bottom-left),
// 4–7 the sides (top, right, bottom, left), 8 the middle.
enum Hit : int
{
    kHitNothing = -1,
    kHitTopLeft = 0,
    kHitTopRight = 1,
    kHitBottomRight = 2,
    kHitBottomLeft = 3,
    kHitTop = 4,
    kHitRight = 5,
    kHitBottom = 6,
    kHitLeft = 7,
    kHitMiddle = 8,
};

// The rectangle grown by the handles and the hatched border (normalised).
CVyxRect TrueRect(const CVyxRect& rect, int style);
// Bit i set for every handle i drawn: corners always, a side's middle handle only when the side
// is at least three handles long; 0 without a resize style.
unsigned HandleMask(const CVyxRect& rect, int style);
// The handle's square (outside the rectangle for resizeOutside, inside for resizeInside).
CVyxRect HandleRect(const CVyxRect& rect, int style, int handle);
// The hit code of the point: a handle first, then the true rectangle as the middle; −1.
int HitTest(const CVyxRect& rect, int style, QPoint point);
// The rectangle after dragging the handle by the delta: the handle's edges follow; at least the
// minimum size (an inverted rectangle is normalised when allowed, else the edge stops).
CVyxRect TrackHandle(const CVyxRect& start, int handle, QPoint delta, bool allowInvert);
// The cursor shape of a hit code (Qt::CursorShape); −1 for nothing.
int CursorShape(int hitCode);

} // namespace trackergeom

// A selected control as the selection holds it: the control while it lives, null once it is
// deleted (its page deleted or rebuilt under the selection), never a dangling pointer.
class CTrackedControl
{
public:
    CTrackedControl() = default;
    // Holds the control and its life token; null holds nothing.
    CTrackedControl(CVyxCtrl* control);
    // The control; null when none was held or it has been deleted.
    CVyxCtrl* get() const { return m_token.expired() ? nullptr : m_pControl; }
    operator CVyxCtrl*() const { return get(); }
    CVyxCtrl* operator->() const { return get(); }

private:
    CVyxCtrl* m_pControl = nullptr;
    std::weak_ptr<const void> m_token;
};

// One selected control.
struct TrackerItem
{
    CVyxRect rect;                     // window coordinates of the page window
    IPageWindow* pageWindow = nullptr; // not owned
    std::uint16_t controlId = 0;
    CTrackedControl control;           // not owned; null once the control is deleted
    int style = trackergeom::kItemStyle;
    int reference = 0;                 // 1 for the item added to an empty selection
    CVyxRect savedRect;                // start of a move; the position reached while moving
};

// The alignment commands (menu "F&ormátum") with their texts.
enum TrackerCommand : int
{
    kCmdAlignLeft = 32847,
    kCmdAlignRight = 32848,
    kCmdAlignTop = 32849,
    kCmdAlignBottom = 32850,
    kCmdSameWidth = 32851,
    kCmdSameHeight = 32852,
    kCmdSameSize = 32853,
};
struct TrackerCommandText
{
    int command;
    const char16_t* menuText;  // main menu, "submenu > item"
    const char16_t* popupText; // the designer's popup menu
};
const std::vector<TrackerCommandText>& TrackerCommandTexts();
// The accelerator of a Ctrl+arrow key (Qt::Key_Left … Key_Down); 0 for any other key.
int TrackerAcceleratorCommand(int key);
// The designer's arrow keys over a page: the four edge deltas (left, top, right, bottom) in
// pixels; step 10 with Shift, else 1; without Ctrl the selection moves, with Ctrl only the edge
// on the arrow's side moves outward. False for other keys.
bool TrackerArrowDeltas(int key, bool ctrl, bool shift, int& dLeft, int& dTop, int& dRight, int& dBottom);

class CKvrEditorTracker : public QObject
{
public:
    // An empty selection without a page window; the hatch brush and the dotted pen.
    CKvrEditorTracker();
    // ClearSelection (true).
    ~CKvrEditorTracker() override;
    CKvrEditorTracker(const CKvrEditorTracker&) = delete;
    CKvrEditorTracker& operator=(const CKvrEditorTracker&) = delete;

    // The page window the tracker draws on and calls; null: nothing is drawn and SetCursor
    // answers false.
    void SetPageWindow(IPageWindow* window) { m_pPageWnd = window; }
    IPageWindow* PageWindow() const { return m_pPageWnd; }

    // In designer mode the designer's property grid is emptied first; then every item is
    // removed (last first, each control that still lives unselected and its frame invalidated)
    // when asked, and the tracker rectangle is emptied.
    void ClearSelection(bool removeItems);
    // Adds the control with its GetRect; its SetSelected (true) result. False for null.
    bool AddControl(IPageWindow* pageWindow, CVyxCtrl* control);
    // Appends an item; the first into an empty selection is the reference (style 22), the
    // others get style 20. False (nothing added) for a null control.
    bool AddItem(const CVyxRect& rect, IPageWindow* pageWindow, std::uint16_t controlId, CVyxCtrl* control);
    // False when the item / control is not in the selection.
    bool RemoveItem(TrackerItem* item);
    bool RemoveControl(CVyxCtrl* control);
    // The hit code of the first item hit (controls before group controls); that item becomes
    // the current item. −1 when none.
    int HitTest(QPoint point);
    // The same in plain selection order.
    int HitTestHandles(QPoint point);
    // Sets the window's cursor for the first item that answers the hit code; false without a
    // page window or window, or when none answers.
    bool SetCursor(QWidget* window, int hitTestCode);
    // Every item's frame; nothing for output kinds 1 and 2 (printing) or without a page window.
    void Draw(QPainter& painter, int outputKind = 0);

    // A press at the point of the window: a handle resizes that control alone (the selection
    // collapses to it), the middle moves the whole selection. True when something moved or was
    // resized. Runs until the button is released, Escape is pressed or the right button goes
    // down (the mouse is grabbed meanwhile).
    bool Track(QWidget* window, QPoint point, bool allowInvert = false, QWidget* clipWindow = nullptr);
    // The move of the whole selection; false when another widget holds the mouse, nothing moved
    // or the move was cancelled (the items return to their start, the controls are not called).
    bool MultiTrackHandle(QWidget* window, QPoint point, QWidget* clipWindow = nullptr);

    // The state machine of a move, driven by the window's mouse and key events (Track and
    // MultiTrackHandle feed it; a page window may feed it directly).
    void BeginMove(QPoint point);
    // One mouse position; true when any item's position changed.
    bool MoveTo(QPoint point);
    // The button went up at the point: the positions reached go to the controls; true when
    // something moved.
    bool EndMove(QPoint point);
    // Escape or a right press: the items go back to their start; false.
    bool CancelMove();
    bool IsMoving() const { return m_nMode != kIdle; }

    // Hands every item's reached position to its control (designer mode: SetRect, modified,
    // GetRect back).
    void UpdateObjects();
    // Adds the deltas to every item's edges and lets the controls take the rectangles.
    void MoveSelection(int dLeft, int dTop, int dRight, int dBottom);
    // The alignment and same-size commands against the reference item; nothing without one.
    void AlignSelection(int command);
    // Every item's rect from its control; saved rects follow.
    void RefreshFromControls();
    void SaveOriginalRects();

    std::vector<TrackerItem*> m_Items; // owned, in the order of selection
    TrackerItem* m_pCurrent = nullptr; // the last item hit or added; not owned
    CVyxRect m_rect;                   // the framework tracker's rectangle and style
    int m_nStyle = 0;
    bool m_bAllowInvert = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Mode : int
    {
        kIdle = 0,
        kMoving = 1,
        kResizing = 2,
    };
    void Invalidate(const TrackerItem& item, bool erase);
    void MarkModified(IPageWindow* window);
    bool RunGrab(QWidget* window);
    void FinishGrab(bool result);
    QPoint WindowPoint(const QEvent* event) const;

    IPageWindow* m_pPageWnd = nullptr;
    QBrush m_hatchBrush;
    QPen m_dottedPen;
    Mode m_nMode = kIdle;
    QPoint m_lastPoint;
    QPoint m_startPoint;
    int m_nHandle = -1;
    CVyxRect m_resizeStart;
    bool m_bMoved = false;
    bool m_bGrabResult = false;
    QPointer<QWidget> m_pGrabWindow;
    QEventLoop* m_pLoop = nullptr;
};

// Command 33165 "Azonos &XML tulajdonságok": the XML properties of the first selected control
// go to every other selected control; their structure-tree items are refreshed and the page is
// marked modified. Nothing with fewer than two items.
void CopyXmlPropertiesOfSelection(CKvrEditorTracker& tracker);
