#pragma once

// The base of the program's dockable list panes: a dock widget holding one report list ("11065"),
// rows that can be dragged onto other windows, and the pane's placement and sort order kept in
// the user's profile. Derived panes say where their state lives, what a drop would fill and what
// a drop does.
//
// A drag runs as a state machine over a mouse grab: BeginDrag (the list's drag gesture) shows an
// image of the selected rows beside the cursor; DragMove asks GetDropTarget for the window under
// the cursor and shows the "what's this" cursor over a target, the "forbidden" cursor elsewhere;
// Drop lets the derived pane act (OnDrop) and ends the drag.

#include <QDockWidget>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <vector>

class CMFCListCtrlX;
class QIcon;
class QLabel;

class CListPaneDialog : public QDockWidget
{
    Q_OBJECT
public:
    // The list's window id.
    static constexpr int kListId = 11065;

    // An empty pane: the list exists (owned by the pane's body); caption and id come with Create.
    explicit CListPaneDialog(QWidget* parent = nullptr);
    ~CListPaneDialog() override;

    // Sets the caption and the window id (the object name); false when the pane has no list.
    bool Create(const QString& caption, int id);
    int PaneId() const { return m_nPaneId; }
    CMFCListCtrlX* List() const { return m_pList; }

    // ---- profile state
    // The section of the pane's state: "%sPane-%d" (path, index), or "%sPane-%d%x" (path, index,
    // id) when id is not -1; index -1 stands for the pane's own id.
    QString StateKey(const QString& profilePath, int index, int id) const;
    // Writes "SortColumn", "SortAscending", "Placement", "Floating" and "DockArea"; in designer
    // mode writes nothing. True unless a value could not be written.
    virtual bool SaveState(const QString& profilePath = {}, int index = -1, int id = -1);
    // Reads them back: false (nothing changed) when the pane has no state yet. A sort column
    // outside the list's columns reads as 0; an unreadable placement is ignored.
    virtual bool LoadState(const QString& profilePath = {}, int index = -1, int id = -1);
    // The floating rectangle read by LoadState (empty when none), and the docking read with it.
    QRect FloatRect() const { return m_rectFloat; }
    bool LoadedFloating() const { return m_bLoadedFloating; }
    int LoadedDockArea() const { return m_nLoadedDockArea; } // Qt::DockWidgetArea, 0 when none

    // ---- row drag
    // What a drop at the point (the window's own coordinates) of the window would fill; null for
    // nothing. The base knows no targets.
    virtual void* GetDropTarget(QWidget* window, const QPoint& point) = 0;
    // Starts a drag of the selected rows: false when dragging is off or no row is selected.
    bool BeginDrag(const QPoint& globalPos);
    // The drag follows the cursor to the screen point.
    void DragMove(const QPoint& globalPos);
    // Ends the drag and drops at the screen point (OnDrop when a drag ran).
    void Drop(const QPoint& globalPos);
    // Ends a running drag without dropping.
    void CancelDrag();
    bool IsDragging() const { return m_bDragging; }
    bool IsDragEnabled() const { return m_bDragEnabled; }
    // The cursor shown while dragging (the arrow when no drag runs).
    Qt::CursorShape DragCursor() const { return m_dragCursor; }
    // The window the cursor is over while dragging; null when none.
    QWidget* DropWindow() const { return m_pDropWnd.data(); }
    // The drag image's window (shown while dragging); null when none.
    QWidget* DragImageWindow() const;
    // The text of the drag image: each selected row's columns joined by two blanks, the rows by
    // new lines, in list order.
    QString DragText() const;
    // The image of a text: black in the font, 3 pixels from the left, on white (transparent)
    // 2 pixels larger than the text.
    static QPixmap MakeDragImage(const QString& text, const QFont& font);
    // Where the image's top left stands from the cursor.
    static constexpr int kDragOffsetX = 10;
    static constexpr int kDragOffsetY = 14;

    // The severity icons of the check lists (strip 358: 0 blank, 1 ok, 2 warning, 3 error,
    // 4 deleted), 16 × 16, white transparent.
    static const std::vector<QIcon>& SeverityIcons();

protected:
    // The section name after the profile path ("ErrorList", "Teaor").
    virtual QString StateName() const = 0;
    // The profile path of the state: the given one, else "LocalSettings3\".
    virtual QString StatePath(const QString& profilePath) const;
    // True while the form designer is on (no state is saved then).
    virtual bool DesignerMode() const { return false; }
    // The drop of a derived pane; the drag has ended (no mouse grab, no drag image) when it is
    // called, so that a message it shows takes clicks.
    virtual void OnDrop(QWidget* window, const QPoint& point);
    // The drop point taken over to a target window: true, with the point in the target's
    // coordinates, when the window under the cursor is the target or a widget inside it (a text
    // control's viewport); false (point untouched) for a null target and any other window.
    static bool DropPointIn(const QWidget* target, const QWidget* window, const QPoint& point, QPoint& inTarget);
    // Places the body's children; the base puts the list at (1, 1, w − 2, h − 2).
    virtual void LayoutBody(const QSize& size);
    // The widget the list and any buttons stand on.
    QWidget* Body() const { return m_pBody; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    bool m_bDragEnabled = false;

private:
    void EndDrag();
    void SetDragCursor(Qt::CursorShape shape);

    QWidget* m_pBody = nullptr;
    CMFCListCtrlX* m_pList = nullptr;
    int m_nPaneId = -1;
    QRect m_rectFloat;
    bool m_bLoadedFloating = false;
    int m_nLoadedDockArea = 0;
    bool m_bDragging = false;
    QPointer<QWidget> m_pDropWnd;
    int m_nDropIndex = -1;
    QPointer<QLabel> m_pDragImage;
    Qt::CursorShape m_dragCursor = Qt::ArrowCursor;
    bool m_bOverrideCursor = false;
    QPoint m_pressPos;
    bool m_bPressed = false;
};
