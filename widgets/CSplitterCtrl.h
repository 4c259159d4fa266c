#pragma once

// A grid of panes with draggable bars between rows and between columns. Each pane shows one child
// widget of the owner; the bars can be dragged (a drag rectangle follows the mouse, the panes move
// when the button is released) and double-clicked (the two neighbours become equal). Three layout
// rules decide how the panes follow a size change. Bar sizes come from an exchangeable metrics
// object, painting from an exchangeable drawing object; CSplitterCtrl and CSplitterCtrlCustom1 are
// the two drawing styles of the program.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace platform {
class CProfileStore;
}
class QPainter;

// The bar and border metrics of a splitter. Each operation receives the built-in metrics, so that
// an implementation can start from their values.
class ISplitterCtrlRecalc
{
public:
    virtual ~ISplitterCtrlRecalc() = default;
    // Width of a bar between columns (built-in: 2 × edge + 2 = 6 pixels).
    virtual int GetVertBarWidth(const ISplitterCtrlRecalc& base) const = 0;
    // Height of a bar between rows (built-in: 6 pixels).
    virtual int GetHorzBarHeight(const ISplitterCtrlRecalc& base) const = 0;
    // Width of the border on every side (built-in: the edge, 2 pixels).
    virtual int GetBorderWidth(const ISplitterCtrlRecalc& base) const = 0;
};

// The painting of a splitter; the base implementations draw nothing. Rectangles are in the
// splitter widget's coordinates.
class CSplitterCtrlDraw
{
public:
    virtual ~CSplitterCtrlDraw() = default;
    // Before the bars are painted.
    virtual void DrawBegin(QPainter& painter);
    // One bar; horizontal is true for a bar between rows; index counts the bars of that kind from 0.
    virtual void DrawSplitter(QPainter& painter, bool horizontal, int index, const QRect& rect);
    // The drag feedback of a bar; first is true when there is no previous rectangle; an empty new
    // rectangle only erases.
    virtual void DrawDragRect(QPainter& painter, bool horizontal, bool first, const QRect& previous,
                              const QRect& rect);
    // The border; rect is the whole widget at (0, 0).
    virtual void DrawBorder(QPainter& painter, const QRect& rect);
    // After the bars are painted.
    virtual void DrawEnd(QPainter& painter);
};

// One pane: the widget it shows (not owned), its laid-out rectangle, the size it asks for and its
// shares of the total width and height; the tracking copy holds the same while a bar is dragged.
struct SplitterCell
{
    struct Values
    {
        QRect rect;          // laid-out rectangle in the splitter's coordinates
        int width = 0;       // the width the pane asks for (pixels)
        int height = 0;      // the height the pane asks for (pixels)
        double hShare = 0.0; // part of the total width
        double vShare = 0.0; // part of the total height
    };
    QPointer<QWidget> window;
    Values now;
    Values tracking;
};

class CSplitterCtrlTracker;

class CSplitterCtrlBase : public QWidget
{
    Q_OBJECT
public:
    // Empty grid, rule 0, minimum sizes 0, border on, built-in metrics, no drawing object.
    explicit CSplitterCtrlBase(QWidget* parent = nullptr);
    ~CSplitterCtrlBase() override;

    // Places the splitter in parent at rect with the control id as object name; true when made.
    bool Create(QWidget* parent, const QRect& rect, int id);

    // Appends a column (or row) of empty panes; the new one takes half of the previous one's share.
    void AddColumn();
    void AddRow();
    // Removes the row; the remaining shares are not rebalanced. An index out of range does nothing.
    void DeleteRow(int row);
    int GetRowCount() const { return int(m_grid.size()); }
    int GetColumnCount() const { return m_nColumns; }
    // The cell; null for an index out of range.
    SplitterCell* GetPane(int row, int column);
    // The first cell, row by row, whose window is the given one; null when none.
    SplitterCell* FindPane(const QWidget* window);
    // Puts the window into the cell; it is re-parented to the splitter and keeps its visibility.
    void SetPaneWindow(int row, int column, QWidget* window);
    QWidget* GetPaneWindow(int row, int column) const;

    // The row's height becomes max(height, minimum row height).
    void SetRowHeight(int row, int height);
    // The row's vertical share becomes percent / 100; the others share the rest by their heights.
    void SetRowPercent(int row, float percent);
    // One percentage per row; ignored unless there is one per row and they add up to exactly 100.
    void SetRowsPercent(const QList<int>& percents);
    // Every column gets the same share and width.
    void SetColumnsEqual();
    void SetMinRowHeight(int pixels) { m_nMinRowHeight = pixels; }
    // Layout rule 0 (sizes kept where they fit), 1 (sizes kept, the last pane takes the rest) or 2
    // (proportional); any other value makes the layout do nothing.
    void SetResizeMode(int rule) { m_nResizeMode = rule; }
    int ResizeMode() const { return m_nResizeMode; }
    void ShowBorder(bool show);
    // Null gives plain painting. Not owned.
    void SetDrawManager(CSplitterCtrlDraw* draw);
    // Null selects the built-in metrics. Not owned.
    void SetRecalcManager(ISplitterCtrlRecalc* recalc);
    // Lays the panes out again and repaints.
    void Update();

    // Stores the sizes and shares as a binary profile value; false when it cannot be written.
    bool SaveState(platform::CProfileStore& profile, const QString& section, const QString& entry) const;
    // Restores them; false when the value is missing or holds another grid (nothing changes then)
    // or is cut short. The caller calls Update afterwards.
    bool LoadState(const platform::CProfileStore& profile, const QString& section, const QString& entry);
    // The stored value: rows, columns, per column width and share, per row height and share
    // (int32 and float64, little-endian, no padding): 8 + 12 × (columns + rows) bytes.
    QByteArray StateBytes() const;
    bool ApplyStateBytes(const QByteArray& bytes);

    // The client rectangle inside the border.
    QRect ClientRect() const;
    // The bars under a point: row bar and column bar index, -1 for none.
    void HitTestBars(const QPoint& point, int& rowBar, int& columnBar) const;
    // 0xFFF0 row bar, 0xFFF1 column bar, 0xFFF2 both, 0 elsewhere.
    int HitTestCode(const QPoint& point) const;
    // A bar's rectangle (horizontal: the bar below row index).
    QRect GetBarRect(bool horizontal, int index) const;
    int VertBarWidth() const;
    int HorzBarHeight() const;
    int BorderWidth() const;
    // The total width and height shared by the columns and rows at the last layout.
    int TotalWidth() const { return m_nTotalWidth; }
    int TotalHeight() const { return m_nTotalHeight; }
    bool IsDragging() const { return m_bDragRow || m_bDragColumn; }
    // Ends a drag: with cancel every pane stays where it was; without, the dragged sizes apply.
    void EndTracking(bool cancel);

    // The built-in metrics.
    class Service : public ISplitterCtrlRecalc
    {
    public:
        int GetVertBarWidth(const ISplitterCtrlRecalc&) const override { return 2 * kEdge + 2; }
        int GetHorzBarHeight(const ISplitterCtrlRecalc&) const override { return 2 * kEdge + 2; }
        int GetBorderWidth(const ISplitterCtrlRecalc&) const override { return kEdge; }
        static constexpr int kEdge = 2; // the 3-D edge of the platform's controls
    };

protected:
    void RecalcLayout();
    QRect MoveRowBar(int bar, int dy);
    QRect MoveColumnBar(int bar, int dx);
    void EqualizeRows(int bar);
    void EqualizeColumns(int bar);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<std::vector<SplitterCell>> m_grid; // row-major: m_grid[row][column]
    int m_nColumns = 0;
    CSplitterCtrlDraw* m_pDraw = nullptr;
    ISplitterCtrlRecalc* m_pRecalc = nullptr;
    int m_nResizeMode = 0;
    int m_nMinColumnWidth = 0;
    int m_nMinRowHeight = 0;
    bool m_bBorder = true;
    int m_nTotalWidth = 0;
    int m_nTotalHeight = 0;
    bool m_bDragRow = false;
    bool m_bDragColumn = false;
    int m_nDragColumnBar = -1;
    int m_nDragRowBar = -1;
    QPoint m_ptDragStart;
    Service m_service;

private:
    friend class CSplitterCtrlTracker;
    void MovePanes(bool tracking);
    void DrawTracker(const QRect& rowRect, const QRect& columnRect);
    CSplitterCtrlTracker* m_pTracker = nullptr;
    QRect m_rcTrackRow;
    QRect m_rcTrackColumn;
};

// The splitter in the palette's colours with lines around the panes; bars 2 pixels wider than
// the built-in metrics. It is its own metrics and drawing object.
class CSplitterCtrl : public CSplitterCtrlBase, public ISplitterCtrlRecalc, public CSplitterCtrlDraw
{
    Q_OBJECT
public:
    explicit CSplitterCtrl(QWidget* parent = nullptr);

    int GetVertBarWidth(const ISplitterCtrlRecalc& base) const override;
    int GetHorzBarHeight(const ISplitterCtrlRecalc& base) const override;
    int GetBorderWidth(const ISplitterCtrlRecalc& base) const override;
    virtual QColor GetBarColor() const;
    virtual QColor GetLineColor() const;
    virtual QColor GetBorderColor() const;

    void DrawSplitter(QPainter& painter, bool horizontal, int index, const QRect& rect) override;
    void DrawDragRect(QPainter& painter, bool horizontal, bool first, const QRect& previous,
                      const QRect& rect) override;
    void DrawBorder(QPainter& painter, const QRect& rect) override;
    // The lines around the panes on every side that faces a bar.
    void DrawEnd(QPainter& painter) override;
};

// Gradient bars (RGB(245, 245, 245) to RGB(160, 165, 170)) and a green border (RGB(77, 115, 61)),
// no pane lines. It does not register itself: other splitters take it as their drawing object.
class CSplitterCtrlCustom1 : public CSplitterCtrlBase, public CSplitterCtrlDraw
{
    Q_OBJECT
public:
    explicit CSplitterCtrlCustom1(QWidget* parent = nullptr);

    static QColor BarLightColor() { return QColor(245, 245, 245); }
    static QColor BarDarkColor() { return QColor(160, 165, 170); }
    static QColor BorderColor() { return QColor(77, 115, 61); }

    void DrawSplitter(QPainter& painter, bool horizontal, int index, const QRect& rect) override;
    void DrawDragRect(QPainter& painter, bool horizontal, bool first, const QRect& previous,
                      const QRect& rect) override;
    void DrawBorder(QPainter& painter, const QRect& rect) override;
};
