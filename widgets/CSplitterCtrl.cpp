/*
 * Divides a widget into a grid of panes separated by bars that the user can drag. Each cell of
 * m_grid keeps two records: "now" is the layout in force, "tracking" the one a drag proposes.
 * RecalcLayout turns stored sizes or shares into rectangles according to the resize mode, and
 * MovePanes hands these to the pane windows. A mouse press copies now into tracking, moves change
 * only tracking and the drag feedback, and EndTracking either commits the proposal or drops it.
 * Bar sizes come from the recalc manager and painting from the draw manager, so both can be
 * replaced. Setters only store values; Update makes them visible.
 */
#include "widgets/CSplitterCtrl.h"

#include "platform/ProfileStore.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

// The drag feedback lies above the panes: a transparent child raised over the whole splitter
// while a bar is dragged, painted by the splitter's drawing object.
class CSplitterCtrlTracker : public QWidget
{
public:
    explicit CSplitterCtrlTracker(CSplitterCtrlBase* owner) : QWidget(owner), m_owner(owner)
    {
        // Mouse events pass through to the splitter below, which must keep receiving the moves of
        // the drag this widget illustrates.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_owner->m_pDraw)
            return;
        QPainter painter(this);
        if (!m_owner->m_rcTrackRow.isEmpty())
            m_owner->m_pDraw->DrawDragRect(painter, true, true, QRect(), m_owner->m_rcTrackRow);
        if (!m_owner->m_rcTrackColumn.isEmpty())
            m_owner->m_pDraw->DrawDragRect(painter, false, true, QRect(), m_owner->m_rcTrackColumn);
    }

private:
    CSplitterCtrlBase* m_owner;
};

namespace {

// Rounds halves up for values from zero upward: 33.33 gives 33 and 33.5 gives 34.
int SplitterRound(double value)
{
    return int(value + 0.5);
}

// The two sizes of a pair of rows or columns made equal: the halves of total, where a half below
// minimum is raised to it at the other's cost (the first half looked at first).
std::pair<int, int> SplitterEqualHalves(int total, int minimum)
{
    // The odd pixel goes to the second half: 101 gives 50 and 51. The two results add up to total
    // in each branch, so the outer edges of the pair stay where they are.
    int a = total / 2;
    int b = total - a;
    if (a < minimum) {
        a = minimum;
        b = total - minimum;
    } else if (b < minimum) {
        b = minimum;
        a = total - minimum;
    }
    return {a, b};
}

// Draws the framework's drag rectangle: the whole rectangle in a halftone pattern.
void SplitterHalftoneRect(QPainter& painter, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    painter.fillRect(rect, QBrush(QColor(0, 0, 0, 150), Qt::Dense4Pattern));
}

} // namespace

// ---- CSplitterCtrlDraw --------------------------------------------------------------------------

void CSplitterCtrlDraw::DrawBegin(QPainter&) {}
// The base drawing steps do nothing, so a draw manager overrides just the ones it needs.
void CSplitterCtrlDraw::DrawSplitter(QPainter&, bool, int, const QRect&) {}
void CSplitterCtrlDraw::DrawDragRect(QPainter&, bool, bool, const QRect&, const QRect&) {}
void CSplitterCtrlDraw::DrawBorder(QPainter&, const QRect&) {}
void CSplitterCtrlDraw::DrawEnd(QPainter&) {}

// ---- CSplitterCtrlBase --------------------------------------------------------------------------

CSplitterCtrlBase::CSplitterCtrlBase(QWidget* parent) : QWidget(parent)
{
    // m_service supplies the bar and border sizes until another manager is set, so m_pRecalc is
    // usable from the start.
    m_pRecalc = &m_service;
    // Without tracking, Qt reports moves only while a button is held, and the cursor could not
    // change over a bar.
    setMouseTracking(true);
    m_pTracker = new CSplitterCtrlTracker(this);
}

CSplitterCtrlBase::~CSplitterCtrlBase()
{
    // The filter sits on the application only during a drag, and the splitter may be destroyed in
    // the middle of one.
    if (IsDragging())
        qApp->removeEventFilter(this);
}

bool CSplitterCtrlBase::Create(QWidget* parent, const QRect& rect, int id)
{
    // Changing the parent hides a widget in Qt; the show() below brings it back.
    if (parent && parentWidget() != parent)
        setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    show();
    return true;
}

// Adds a column on the right. It takes half of the last column's share, so the sum stays 1: one
// column has 1, two have 0.5 and 0.5, three have 0.5, 0.25 and 0.25. With no rows yet only the
// column count grows, and AddRow creates the cells later.
void CSplitterCtrlBase::AddColumn()
{
    for (std::size_t r = 0; r < m_grid.size(); ++r) {
        auto& row = m_grid[r];
        SplitterCell cell;
        cell.now.width = 100;
        // The first column also gives existing rows their first cells, so the row heights and row
        // shares have to be set up here too.
        if (m_nColumns == 0) {
            cell.now.height = 100;
            cell.now.hShare = 1.0;
            if (r == 0) {
                cell.now.vShare = 1.0;
            } else {
                // Each later row takes half of the previous row's share, which keeps the other half.
                SplitterCell& previous = m_grid[r - 1][0];
                cell.now.vShare = previous.now.vShare / 2;
                previous.now.vShare -= cell.now.vShare;
            }
        } else {
            // This reference is used up before push_back, which may move the row's cells in
            // memory.
            SplitterCell& last = row.back();
            cell.now.height = last.now.height;
            cell.now.vShare = last.now.vShare;
            cell.now.hShare = last.now.hShare / 2;
            last.now.hShare -= cell.now.hShare;
        }
        row.push_back(cell);
    }
    // Raised only after the loop, because the loop tests for zero to recognise the first column.
    ++m_nColumns;
}

// Adds a row at the bottom, the counterpart of AddColumn, so rows and columns may be added in
// either order. The new row takes half the share of the row above and copies its column widths and
// shares. The very first row instead splits the width among the columns by repeated halving.
void CSplitterCtrlBase::AddRow()
{
    std::vector<SplitterCell> row(static_cast<std::size_t>(m_nColumns));
    for (int c = 0; c < m_nColumns; ++c) {
        SplitterCell& cell = row[std::size_t(c)];
        cell.now.height = 100;
        if (m_grid.empty()) {
            cell.now.width = 100;
            cell.now.vShare = 1.0;
            if (c == 0) {
                cell.now.hShare = 1.0;
            } else {
                SplitterCell& previous = row[std::size_t(c - 1)];
                cell.now.hShare = previous.now.hShare / 2;
                previous.now.hShare -= cell.now.hShare;
            }
        } else {
            SplitterCell& above = m_grid.back()[std::size_t(c)];
            cell.now.width = above.now.width;
            cell.now.hShare = above.now.hShare;
            cell.now.vShare = above.now.vShare / 2;
            above.now.vShare -= cell.now.vShare;
        }
    }
    m_grid.push_back(std::move(row));
}

// The remaining rows keep their stored heights and shares. They move into the freed space only at
// the next RecalcLayout.
void CSplitterCtrlBase::DeleteRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_grid.erase(m_grid.begin() + row);
}

// The pointer leads into the grid itself, so do not keep it across AddColumn or DeleteRow, which
// can move or remove cells.
SplitterCell* CSplitterCtrlBase::GetPane(int row, int column)
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= m_nColumns)
        return nullptr;
    return &m_grid[std::size_t(row)][std::size_t(column)];
}

// Searches row by row and returns the first match; a null argument therefore finds the first cell
// that has no window.
SplitterCell* CSplitterCtrlBase::FindPane(const QWidget* window)
{
    for (auto& row : m_grid)
        for (SplitterCell& cell : row)
            if (cell.window == window)
                return &cell;
    return nullptr;
}

void CSplitterCtrlBase::SetPaneWindow(int row, int column, QWidget* window)
{
    SplitterCell* cell = GetPane(row, column);
    if (!cell)
        return;
    if (window && window->parentWidget() != this) {
        // setParent hides the window, so its own hidden flag is read beforehand and put back
        // afterwards.
        const bool visible = !window->isHidden();
        window->setParent(this);
        window->setVisible(visible);
    }
    cell->window = window;
    // A newly added child lies on top of its siblings; the drag feedback has to come back above
    // it.
    m_pTracker->raise();
}

QWidget* CSplitterCtrlBase::GetPaneWindow(int row, int column) const
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= m_nColumns)
        return nullptr;
    return m_grid[std::size_t(row)][std::size_t(column)].window;
}

// Stores a wanted height and leaves the share alone. Modes 0 and 1 lay out from this value, except
// that the last row takes what is left; mode 2 works from shares and overwrites it.
void CSplitterCtrlBase::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= GetRowCount())
        return;
    for (SplitterCell& cell : m_grid[std::size_t(row)])
        cell.now.height = std::max(height, m_nMinRowHeight);
}

// Gives one row its percentage and splits the remainder among the others in proportion to their
// current heights. With heights 100, 100 and 200 and row 0 set to 40 percent, the others get 0.6 *
// 100 / 300 = 0.2 and 0.6 * 200 / 300 = 0.4. Heights and total come from the last layout, so one
// should have run before. Only shares change here, which matters for mode 2.
void CSplitterCtrlBase::SetRowPercent(int row, float percent)
{
    if (row < 0 || row >= GetRowCount() || m_nColumns < 1)
        return;
    const float f = percent / 100.0f;
    const int own = m_grid[std::size_t(row)][0].now.height;
    const float rest = float(m_nTotalHeight - own);
    const int others = GetRowCount() - 1;
    for (int r = 0; r < GetRowCount(); ++r) {
        float share = f;
        if (r != row && m_nTotalHeight > 0) {
            // A row that fills the whole height leaves nothing to divide by: the others split the
            // rest evenly instead of taking an infinite share.
            share = rest > 0 ? (1.0f - f) * float(m_grid[std::size_t(r)][0].now.height) / rest
                             : (1.0f - f) / float(std::max(1, others));
        }
        for (SplitterCell& cell : m_grid[std::size_t(r)])
            cell.now.vShare = share;
    }
}

// Takes one whole number per row, and they must add up to exactly 100; otherwise nothing changes.
// Unlike SetRowPercent it sets both share and height, so the result holds in all resize modes.
void CSplitterCtrlBase::SetRowsPercent(const QList<int>& percents)
{
    if (percents.size() != GetRowCount() || m_grid.empty())
        return;
    long long sum = 0;
    for (int p : percents)
        sum += p;
    if (sum != 100)
        return;
    int used = 0;
    for (int r = 0; r < GetRowCount(); ++r) {
        const bool last = r == GetRowCount() - 1;
        // The last row takes the remainder so that rounding loses no pixel: a total of 101 split
        // 33, 33, 34 gives heights 33, 33 and 35.
        const int height = last ? m_nTotalHeight - used : SplitterRound(m_nTotalHeight * percents[r] / 100.0);
        used += height;
        for (SplitterCell& cell : m_grid[std::size_t(r)]) {
            cell.now.vShare = percents[r] / 100.0;
            cell.now.height = height;
        }
    }
}

// Gives the columns the same share and the last one the rounding rest: 100 pixels over three
// columns become 33, 33 and 34. The widths use the total of the last layout.
void CSplitterCtrlBase::SetColumnsEqual()
{
    if (m_nColumns < 1)
        return;
    int used = 0;
    for (int c = 0; c < m_nColumns; ++c) {
        const bool last = c == m_nColumns - 1;
        const int width = last ? m_nTotalWidth - used : SplitterRound(double(m_nTotalWidth) / m_nColumns);
        used += width;
        for (auto& row : m_grid) {
            row[std::size_t(c)].now.hShare = 1.0 / m_nColumns;
            row[std::size_t(c)].now.width = width;
        }
    }
}

void CSplitterCtrlBase::ShowBorder(bool show)
{
    // ClientRect shrinks by the border only when it is next asked, so the panes move at the
    // following Update.
    m_bBorder = show;
}

void CSplitterCtrlBase::SetDrawManager(CSplitterCtrlDraw* draw)
{
    m_pDraw = draw;
}

void CSplitterCtrlBase::SetRecalcManager(ISplitterCtrlRecalc* recalc)
{
    // Null brings back the built-in sizes, which keeps m_pRecalc valid for the three size queries
    // below.
    m_pRecalc = recalc ? recalc : &m_service;
}

// Call this after changing sizes, shares, managers or the border, since those setters neither move
// panes nor repaint.
void CSplitterCtrlBase::Update()
{
    RecalcLayout();
    update();
}

int CSplitterCtrlBase::VertBarWidth() const
{
    // The manager receives m_service as its base, so it can add to the default size instead of
    // replacing it.
    return m_pRecalc->GetVertBarWidth(m_service);
}

int CSplitterCtrlBase::HorzBarHeight() const
{
    return m_pRecalc->GetHorzBarHeight(m_service);
}

int CSplitterCtrlBase::BorderWidth() const
{
    return m_pRecalc->GetBorderWidth(m_service);
}

QRect CSplitterCtrlBase::ClientRect() const
{
    QRect r = rect();
    if (m_bBorder) {
        const int b = BorderWidth();
        r.adjust(b, b, -b, -b);
    }
    return r;
}

// Lays out columns, then rows, with the same code, and finally moves the windows. Mode 0 honours
// the stored sizes as far as they fit, mode 1 keeps them even when they do not fit, and mode 2
// distributes the space by share. In each mode the last pane takes what is left and no pane falls
// below the minimum, so in a very small window panes may reach past the client area. An empty grid
// or another mode number leaves everything as it is.
void CSplitterCtrlBase::RecalcLayout()
{
    if (m_grid.empty() || m_nColumns < 1)
        return;
    if (m_nResizeMode < 0 || m_nResizeMode > 2)
        return;
    const QRect client = ClientRect();
    const int vb = VertBarWidth();
    const int hb = HorzBarHeight();

    // One axis at a time; "first" is the column of row 0 (or the row's first cell).
    struct SplitterAxis
    {
        int count;
        int origin;   // left (top) of the client area
        int end;      // right (bottom), exclusive
        // Thickness of the gap between two neighbouring panes.
        int bar;
        int minimum;
        // size and share return references, so the layout code can also write results back into
        // the grid.
        std::function<int&(int)> size;
        std::function<double&(int)> share;
        std::function<void(int, int, int)> place; // index, start, extent
    };
    auto layoutAxis = [this](const SplitterAxis& axis, int& total) {
        const int n = axis.count;
        const int room = axis.end - axis.origin;
        // The room that is left for panes once the n - 1 bars are taken off. A client area too
        // small for all the minimums still counts as n minimums.
        if (m_nResizeMode == 0 || m_nResizeMode == 2)
            total = std::max(room - (n - 1) * axis.bar, axis.minimum * n);
        if (m_nResizeMode == 0) {
            int x = axis.origin;
            for (int i = 0; i < n; ++i) {
                const int after = n - 1 - i;
                // Holds back a minimum and a bar for each later pane. With 300 pixels, three
                // panes, minimum 20 and bar 4, the first may take 300 - 2 * 24 = 252; a stored
                // size of 280 is cut to that, and the other two get 20 each.
                const int avail = std::max(0, axis.end - (axis.minimum + axis.bar) * after - x);
                int w = (i != n - 1 && axis.size(i) <= avail) ? axis.size(i) : avail;
                w = std::max(w, axis.minimum);
                // Only the rectangle and the share are written. The stored size stays, so a pane
                // squeezed by a small window gets its old size back when the window grows.
                axis.place(i, x, w);
                axis.share(i) = total > 0 ? double(w) / total : 0.0;
                x += w + axis.bar;
            }
        } else if (m_nResizeMode == 1) {
            // The last pane's stored size is left out of the sum, because it is replaced by the
            // remaining room or the minimum.
            int sum = 0;
            for (int i = 0; i < n - 1; ++i)
                sum += axis.size(i);
            total = sum + std::max(axis.minimum, room - (n - 1) * axis.bar - sum);
            int x = axis.origin;
            for (int i = 0; i < n; ++i) {
                int w = i == n - 1 ? axis.end - x : axis.size(i);
                w = std::max(w, axis.minimum);
                axis.place(i, x, w);
                axis.share(i) = total > 0 ? double(w) / total : 0.0;
                x += w + axis.bar;
            }
        } else {
            // Mode 2 needs two passes. The first adds up how far panes lie above the minimum
            // (surplus) and below it (deficit); the second raises the small ones and takes the
            // deficit from the larger ones in proportion to their surplus.
            long long surplus = 0;
            long long deficit = 0;
            int x = axis.origin;
            for (int i = 0; i < n; ++i) {
                const int w = i == n - 1 ? axis.end - x : SplitterRound(total * axis.share(i));
                if (w > axis.minimum)
                    surplus += w - axis.minimum;
                else
                    deficit += axis.minimum - w;
                x += w + axis.bar;
            }
            x = axis.origin;
            for (int i = 0; i < n; ++i) {
                int w = i == n - 1 ? axis.end - x : SplitterRound(total * axis.share(i));
                // Example with room 204, bar 2, minimum 30 and shares 0.1, 0.5, 0.4: total is 200
                // and the raw sizes are 20, 100 and 80. The deficit is 10 and the surplus 70 + 50
                // = 120. The first pane rises to 30, the second gives up 70 / 120 * 10, rounded to
                // 6, and gets 94, and the last fills the remaining 76.
                if (i != n - 1 && w > axis.minimum && surplus > 0)
                    w -= SplitterRound(double(w - axis.minimum) / double(surplus) * double(deficit));
                w = std::max(w, axis.minimum);
                axis.place(i, x, w);
                // Here the size follows the share, the reverse of modes 0 and 1. The share is left
                // unchanged, so repeated resizing does not let the proportions drift.
                axis.size(i) = w;
                x += w + axis.bar;
            }
        }
    };

    // The end is computed as left plus width because QRect::right() lies one pixel short of it.
    SplitterAxis columns{m_nColumns, client.left(), client.left() + client.width(), vb, m_nMinColumnWidth,
                         [this](int c) -> int& { return m_grid[0][std::size_t(c)].now.width; },
                         [this](int c) -> double& { return m_grid[0][std::size_t(c)].now.hShare; },
                         [this](int c, int start, int extent) {
                             for (auto& row : m_grid) {
                                 QRect& r = row[std::size_t(c)].now.rect;
                                 // setLeft keeps the right edge and so changes the width; setWidth
                                 // has to follow it.
                                 r.setLeft(start);
                                 r.setWidth(extent);
                             }
                         }};
    // The total is kept in the member, where SetColumnsEqual later reads it.
    layoutAxis(columns, m_nTotalWidth);
    // Width and share of a column are the same in every row.
    for (std::size_t r = 1; r < m_grid.size(); ++r)
        for (int c = 0; c < m_nColumns; ++c) {
            m_grid[r][std::size_t(c)].now.width = m_grid[0][std::size_t(c)].now.width;
            m_grid[r][std::size_t(c)].now.hShare = m_grid[0][std::size_t(c)].now.hShare;
        }

    SplitterAxis rows{GetRowCount(), client.top(), client.top() + client.height(), hb, m_nMinRowHeight,
                      [this](int r) -> int& { return m_grid[std::size_t(r)][0].now.height; },
                      [this](int r) -> double& { return m_grid[std::size_t(r)][0].now.vShare; },
                      [this](int r, int start, int extent) {
                          for (SplitterCell& cell : m_grid[std::size_t(r)]) {
                              cell.now.rect.setTop(start);
                              cell.now.rect.setHeight(extent);
                          }
                      }};
    layoutAxis(rows, m_nTotalHeight);
    for (auto& row : m_grid)
        for (SplitterCell& cell : row) {
            // The axis code wrote only the first cell of each row, so its height and share are
            // copied to the rest.
            cell.now.height = row[0].now.height;
            cell.now.vShare = row[0].now.vShare;
        }
    MovePanes(false);
}

// Puts the pane windows at their current rectangles. With tracking set it first replaces the whole
// current record of each cell, so tracking must have been filled from now for all cells
// beforehand, not only for the two that moved.
void CSplitterCtrlBase::MovePanes(bool tracking)
{
    for (auto& row : m_grid)
        for (SplitterCell& cell : row) {
            if (tracking)
                cell.now = cell.tracking;
            // Windows already in place are skipped, which spares them a needless geometry call.
            if (cell.window && cell.window->geometry() != cell.now.rect)
                cell.window->setGeometry(cell.now.rect);
        }
}

// Finds the bar under a point, or -1 for each direction without one. Row 0 and column 0 are
// enough, since positions are shared by the whole grid. With panes starting at 0 and 104 and the
// first 100 wide, x = 101 is past the first pane but before the second, so the bar is 0. A point
// before the first pane gives -1 by the same subtraction, and where two bars cross both results
// are set.
void CSplitterCtrlBase::HitTestBars(const QPoint& point, int& rowBar, int& columnBar) const
{
    rowBar = -1;
    columnBar = -1;
    if (m_grid.empty() || m_nColumns < 1)
        return;
    for (int c = 0; c < m_nColumns; ++c) {
        const QRect& r = m_grid[0][std::size_t(c)].now.rect;
        if (r.left() > point.x()) {
            columnBar = c - 1;
            break;
        }
        if (point.x() < r.left() + r.width())
            break; // inside a pane
    }
    for (int row = 0; row < GetRowCount(); ++row) {
        const QRect& r = m_grid[std::size_t(row)][0].now.rect;
        if (r.top() > point.y()) {
            rowBar = row - 1;
            break;
        }
        if (point.y() < r.top() + r.height())
            break;
    }
}

int CSplitterCtrlBase::HitTestCode(const QPoint& point) const
{
    int rowBar = -1;
    int columnBar = -1;
    HitTestBars(point, rowBar, columnBar);
    // The crossing is tested first, as it also meets both conditions below. mouseMoveEvent picks
    // its cursor by these codes.
    if (rowBar >= 0 && columnBar >= 0)
        return 0xFFF2;
    if (rowBar >= 0)
        return 0xFFF0;
    if (columnBar >= 0)
        return 0xFFF1;
    return 0;
}

// Bar number index lies directly after the pane of that number and spans the client area. An
// invalid index gives an empty rectangle, which DrawTracker treats as nothing to show.
QRect CSplitterCtrlBase::GetBarRect(bool horizontal, int index) const
{
    QRect r = ClientRect();
    if (horizontal) {
        if (index < 0 || index >= GetRowCount() || m_nColumns < 1)
            return {};
        const QRect& cell = m_grid[std::size_t(index)][0].now.rect;
        return QRect(r.left(), cell.top() + cell.height(), r.width(), HorzBarHeight());
    }
    if (index < 0 || index >= m_nColumns || m_grid.empty())
        return {};
    const QRect& cell = m_grid[0][std::size_t(index)].now.rect;
    return QRect(cell.left() + cell.width(), r.top(), VertBarWidth(), r.height());
}

// Proposes new heights for the two rows beside a bar and returns the rectangle where the bar would
// lie. It reads now and writes tracking, so dy must be the whole distance since the press, and
// repeated moves do not add up. Both rows together keep their height and their share.
QRect CSplitterCtrlBase::MoveRowBar(int bar, int dy)
{
    if (bar < 0 || bar + 1 >= GetRowCount())
        return {};
    const SplitterCell& a0 = m_grid[std::size_t(bar)][0];
    const SplitterCell& b0 = m_grid[std::size_t(bar) + 1][0];
    const int total = a0.now.rect.height() + b0.now.rect.height();
    int a = std::max(a0.now.height + dy, m_nMinRowHeight);
    int b = total - a;
    // With heights 100 and 60, minimum 20 and dy = 50, a would be 150 and b 10; they become 140
    // and 20. If the shares were 0.5 and 0.3, they turn into 140 / 160 * 0.8 = 0.7 and 0.1.
    if (b < m_nMinRowHeight) {
        a = total - m_nMinRowHeight;
        b = m_nMinRowHeight;
    }
    const double both = a0.now.vShare + b0.now.vShare;
    const double sA = total > 0 ? double(a) / total * both : 0.0;
    const double sB = std::max(0.0, both - sA);
    for (int c = 0; c < m_nColumns; ++c) {
        SplitterCell& A = m_grid[std::size_t(bar)][std::size_t(c)];
        SplitterCell& B = m_grid[std::size_t(bar) + 1][std::size_t(c)];
        // The lower row's bottom edge is the fixed point; its top is set back from there, so the
        // rows below are not touched.
        const int bBottom = B.now.rect.top() + B.now.rect.height();
        A.tracking.rect.setHeight(a);
        A.tracking.height = a;
        A.tracking.vShare = sA;
        B.tracking.rect.setTop(bBottom - b);
        B.tracking.rect.setHeight(b);
        B.tracking.height = b;
        B.tracking.vShare = sB;
    }
    const SplitterCell& A = m_grid[std::size_t(bar)][0];
    const SplitterCell& B = m_grid[std::size_t(bar) + 1][0];
    const QRect client = ClientRect();
    const int top = A.tracking.rect.top() + A.tracking.rect.height();
    return QRect(client.left(), top, client.width(), B.tracking.rect.top() - top);
}

// The horizontal counterpart of MoveRowBar: dx counts from the press, the right edge of the
// right-hand column stays fixed, and the change goes into tracking in each row.
QRect CSplitterCtrlBase::MoveColumnBar(int bar, int dx)
{
    if (bar < 0 || bar + 1 >= m_nColumns || m_grid.empty())
        return {};
    const SplitterCell& a0 = m_grid[0][std::size_t(bar)];
    const SplitterCell& b0 = m_grid[0][std::size_t(bar) + 1];
    const int total = a0.now.rect.width() + b0.now.rect.width();
    int a = std::max(a0.now.width + dx, m_nMinColumnWidth);
    int b = total - a;
    if (b < m_nMinColumnWidth) {
        a = total - m_nMinColumnWidth;
        b = m_nMinColumnWidth;
    }
    const double both = a0.now.hShare + b0.now.hShare;
    const double sA = total > 0 ? double(a) / total * both : 0.0;
    // Taking the rest keeps the pair's sum; the lower bound catches a tiny negative left by
    // floating-point rounding.
    const double sB = std::max(0.0, both - sA);
    for (auto& row : m_grid) {
        SplitterCell& A = row[std::size_t(bar)];
        SplitterCell& B = row[std::size_t(bar) + 1];
        const int bRight = B.now.rect.left() + B.now.rect.width();
        A.tracking.rect.setWidth(a);
        A.tracking.width = a;
        A.tracking.hShare = sA;
        B.tracking.rect.setLeft(bRight - b);
        B.tracking.rect.setWidth(b);
        B.tracking.width = b;
        B.tracking.hShare = sB;
    }
    const SplitterCell& A = m_grid[0][std::size_t(bar)];
    const SplitterCell& B = m_grid[0][std::size_t(bar) + 1];
    const QRect client = ClientRect();
    const int left = A.tracking.rect.left() + A.tracking.rect.width();
    return QRect(left, client.top(), B.tracking.rect.left() - left, client.height());
}

// Makes the two rows beside a bar equally high, at once and without a drag. It uses the same
// tracking records as a drag, so these are filled from now first and then committed by MovePanes.
void CSplitterCtrlBase::EqualizeRows(int bar)
{
    if (bar < 0 || bar + 1 >= GetRowCount())
        return;
    for (auto& row : m_grid)
        for (SplitterCell& cell : row)
            cell.tracking = cell.now;
    // Counts the two rows only; the bar between them keeps its thickness.
    const int total = m_grid[std::size_t(bar)][0].now.rect.height() + m_grid[std::size_t(bar) + 1][0].now.rect.height();
    const auto [a, b] = SplitterEqualHalves(total, m_nMinRowHeight);
    for (int c = 0; c < m_nColumns; ++c) {
        SplitterCell& A = m_grid[std::size_t(bar)][std::size_t(c)];
        SplitterCell& B = m_grid[std::size_t(bar) + 1][std::size_t(c)];
        const int bBottom = B.now.rect.top() + B.now.rect.height();
        const double both = A.now.vShare + B.now.vShare;
        A.tracking.rect.setHeight(a);
        A.tracking.height = a;
        A.tracking.vShare = total > 0 ? double(a) / total * both : 0.0;
        B.tracking.rect.setTop(bBottom - b);
        B.tracking.rect.setHeight(b);
        B.tracking.height = b;
        B.tracking.vShare = std::max(0.0, both - A.tracking.vShare);
    }
    MovePanes(true);
    update();
}

// Works like EqualizeRows for the two columns beside a bar. Heights pass through unchanged,
// because tracking starts as a copy of now.
void CSplitterCtrlBase::EqualizeColumns(int bar)
{
    if (bar < 0 || bar + 1 >= m_nColumns || m_grid.empty())
        return;
    for (auto& row : m_grid)
        for (SplitterCell& cell : row)
            cell.tracking = cell.now;
    const int total = m_grid[0][std::size_t(bar)].now.rect.width() + m_grid[0][std::size_t(bar) + 1].now.rect.width();
    const auto [a, b] = SplitterEqualHalves(total, m_nMinColumnWidth);
    for (auto& row : m_grid) {
        SplitterCell& A = row[std::size_t(bar)];
        SplitterCell& B = row[std::size_t(bar) + 1];
        const int bRight = B.now.rect.left() + B.now.rect.width();
        const double both = A.now.hShare + B.now.hShare;
        A.tracking.rect.setWidth(a);
        A.tracking.width = a;
        A.tracking.hShare = total > 0 ? double(a) / total * both : 0.0;
        B.tracking.rect.setLeft(bRight - b);
        B.tracking.rect.setWidth(b);
        B.tracking.width = b;
        B.tracking.hShare = std::max(0.0, both - A.tracking.hShare);
    }
    MovePanes(true);
    update();
}

// Shows the drag feedback at up to two bar rectangles; two empty ones hide it.
void CSplitterCtrlBase::DrawTracker(const QRect& rowRect, const QRect& columnRect)
{
    m_rcTrackRow = rowRect;
    m_rcTrackColumn = columnRect;
    if (rowRect.isEmpty() && columnRect.isEmpty()) {
        m_pTracker->hide();
        return;
    }
    // The overlay covers the splitter from its origin, so the rectangles need no conversion
    // between the two coordinate systems.
    m_pTracker->setGeometry(rect());
    m_pTracker->raise();
    m_pTracker->show();
    m_pTracker->update();
}

// The common end of a drag, whether finished or cancelled. Cancelling needs no undo, because the
// drag changed only tracking. When no drag is running it returns at once, so the event handlers
// may call it more than once.
void CSplitterCtrlBase::EndTracking(bool cancel)
{
    if (!IsDragging())
        return;
    DrawTracker({}, {});
    if (!cancel)
        MovePanes(true);
    m_bDragRow = false;
    m_bDragColumn = false;
    qApp->removeEventFilter(this);
    unsetCursor();
    update();
}

// The new size is distributed by the rules of the resize mode, starting from the stored sizes or
// shares.
void CSplitterCtrlBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
    update();
}

void CSplitterCtrlBase::paintEvent(QPaintEvent*)
{
    if (!m_pDraw)
        return;
    QPainter painter(this);
    if (m_bBorder)
        m_pDraw->DrawBorder(painter, rect());
    m_pDraw->DrawBegin(painter);
    // n panes have n - 1 bars, so both loops stop before the last pane.
    for (int r = 0; r + 1 < GetRowCount(); ++r)
        m_pDraw->DrawSplitter(painter, true, r, GetBarRect(true, r));
    for (int c = 0; c + 1 < m_nColumns; ++c)
        m_pDraw->DrawSplitter(painter, false, c, GetBarRect(false, c));
    // Comes after the bars, so what a manager draws here lies on top of them.
    m_pDraw->DrawEnd(painter);
}

void CSplitterCtrlBase::mousePressEvent(QMouseEvent* event)
{
    if (IsDragging()) {
        // Another button during a drag cancels it.
        if (event->button() != Qt::LeftButton)
            EndTracking(true);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    int rowBar = -1;
    int columnBar = -1;
    HitTestBars(point, rowBar, columnBar);
    // The two flags are set from the hit test and then decide whether a drag has begun; at a
    // crossing both directions are dragged together.
    m_bDragRow = rowBar >= 0;
    m_bDragColumn = columnBar >= 0;
    if (!IsDragging()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_nDragRowBar = rowBar;
    m_nDragColumnBar = columnBar;
    m_ptDragStart = point;
    // Filling tracking here means that a release without any movement commits the unchanged
    // layout.
    for (auto& row : m_grid)
        for (SplitterCell& cell : row)
            cell.tracking = cell.now;
    // The press gives the splitter the mouse until the release (Qt's implicit grab).
    qApp->installEventFilter(this); // Esc ends the drag wherever the keyboard focus is
    DrawTracker(m_bDragRow ? GetBarRect(true, rowBar) : QRect(), m_bDragColumn ? GetBarRect(false, columnBar) : QRect());
    event->accept();
}

void CSplitterCtrlBase::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (IsDragging()) {
        // The offset is measured from the press point, as MoveRowBar and MoveColumnBar expect.
        const QRect rowRect = m_bDragRow ? MoveRowBar(m_nDragRowBar, point.y() - m_ptDragStart.y()) : QRect();
        const QRect columnRect = m_bDragColumn ? MoveColumnBar(m_nDragColumnBar, point.x() - m_ptDragStart.x()) : QRect();
        DrawTracker(rowRect, columnRect);
        event->accept();
        return;
    }
    // Without a drag the move only adjusts the cursor to the bar, or crossing, underneath.
    switch (HitTestCode(point)) {
    case 0xFFF0: setCursor(Qt::SizeVerCursor); break;
    case 0xFFF1: setCursor(Qt::SizeHorCursor); break;
    case 0xFFF2: setCursor(Qt::SizeAllCursor); break;
    default: unsetCursor(); break;
    }
    QWidget::mouseMoveEvent(event);
}

void CSplitterCtrlBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (IsDragging() && event->button() == Qt::LeftButton) {
        EndTracking(false);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Evens out the panes beside the bar that was double-clicked. At a crossing rows and columns are
// both evened out; the column index found beforehand stays right, since changing heights does not
// move columns.
void CSplitterCtrlBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (IsDragging())
        EndTracking(true);
    int rowBar = -1;
    int columnBar = -1;
    HitTestBars(event->position().toPoint(), rowBar, columnBar);
    if (rowBar >= 0)
        EqualizeRows(rowBar);
    if (columnBar >= 0)
        EqualizeColumns(columnBar);
    event->accept();
}

bool CSplitterCtrlBase::event(QEvent* event)
{
    // A lost capture or a hidden splitter ends a drag without applying it.
    if ((event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide) && IsDragging())
        EndTracking(true);
    return QWidget::event(event);
}

// Sees the application's events during a drag. Esc is consumed, so it cancels the drag and does
// not also act on the focused widget, for example by closing a dialog. Switching to another
// program cancels too, but that event is passed on.
bool CSplitterCtrlBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && IsDragging()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        EndTracking(true);
        return true;
    }
    if (event->type() == QEvent::ApplicationDeactivate && IsDragging())
        EndTracking(true);
    return QWidget::eventFilter(watched, event);
}

// Packs the layout as row count and column count, then a 4-byte size and an 8-byte share for each
// column and each row. Two rows and three columns take 8 + 5 * 12 = 68 bytes. One row and one
// column of cells are enough, as the values repeat across the grid.
QByteArray CSplitterCtrlBase::StateBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Byte order and precision are fixed here and must match ApplyStateBytes.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << qint32(GetRowCount()) << qint32(m_nColumns);
    if (GetRowCount() >= 1 && m_nColumns >= 1) {
        for (int c = 0; c < m_nColumns; ++c)
            out << qint32(m_grid[0][std::size_t(c)].now.width) << m_grid[0][std::size_t(c)].now.hShare;
        for (const auto& row : m_grid)
            out << qint32(row[0].now.height) << row[0].now.vShare;
    }
    return bytes;
}

// Reads what StateBytes wrote. The grid must already have the same numbers of rows and columns,
// otherwise nothing is applied. Sizes and shares are only stored, so Update has to follow.
bool CSplitterCtrlBase::ApplyStateBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    qint32 rows = 0;
    qint32 columns = 0;
    in >> rows >> columns;
    if (in.status() != QDataStream::Ok || rows != GetRowCount() || columns != m_nColumns)
        return false;
    if (rows < 1 || columns < 1)
        return true;
    // Values are applied as they are read: a value cut short keeps what came before its end.
    for (int c = 0; c < columns; ++c) {
        qint32 width = 0;
        double share = 0;
        in >> width >> share;
        if (in.status() != QDataStream::Ok)
            return false;
        for (auto& row : m_grid) {
            row[std::size_t(c)].now.width = width;
            row[std::size_t(c)].now.hShare = share;
        }
    }
    for (auto& row : m_grid) {
        qint32 height = 0;
        double share = 0;
        in >> height >> share;
        if (in.status() != QDataStream::Ok)
            return false;
        for (SplitterCell& cell : row) {
            cell.now.height = height;
            cell.now.vShare = share;
        }
    }
    return true;
}

bool CSplitterCtrlBase::SaveState(platform::CProfileStore& profile, const QString& section, const QString& entry) const
{
    return profile.WriteProfileBinary(section, entry, StateBytes());
}

bool CSplitterCtrlBase::LoadState(const platform::CProfileStore& profile, const QString& section, const QString& entry)
{
    QByteArray bytes;
    // A missing entry leaves the current layout untouched.
    if (!profile.GetProfileBinary(section, entry, bytes))
        return false;
    return ApplyStateBytes(bytes);
}

// ---- CSplitterCtrl ------------------------------------------------------------------------------

CSplitterCtrl::CSplitterCtrl(QWidget* parent) : CSplitterCtrlBase(parent)
{
    // The object is its own source of bar sizes and its own painter.
    SetRecalcManager(this);
    SetDrawManager(this);
}

int CSplitterCtrl::GetVertBarWidth(const ISplitterCtrlRecalc& base) const
{
    // Asks the base passed in, not itself, which would recurse without end. The added two pixels
    // match the lines of DrawEnd, which take one pixel along each side of the bar.
    return base.GetVertBarWidth(base) + 2;
}

int CSplitterCtrl::GetHorzBarHeight(const ISplitterCtrlRecalc& base) const
{
    return base.GetHorzBarHeight(base) + 2;
}

int CSplitterCtrl::GetBorderWidth(const ISplitterCtrlRecalc& base) const
{
    return base.GetBorderWidth(base);
}

QColor CSplitterCtrl::GetBarColor() const
{
    return palette().color(QPalette::Base);
}

QColor CSplitterCtrl::GetLineColor() const
{
    return palette().color(QPalette::Dark);
}

QColor CSplitterCtrl::GetBorderColor() const
{
    return palette().color(QPalette::Dark);
}

void CSplitterCtrl::DrawSplitter(QPainter& painter, bool, int, const QRect& rect)
{
    painter.fillRect(rect, GetBarColor());
}

void CSplitterCtrl::DrawDragRect(QPainter& painter, bool horizontal, bool, const QRect&, const QRect& rect)
{
    // The rectangle is narrowed by one pixel on each long side of the bar.
    const QRect narrowed = horizontal ? rect.adjusted(0, 1, 0, -1) : rect.adjusted(1, 0, -1, 0);
    SplitterHalftoneRect(painter, narrowed);
}

void CSplitterCtrl::DrawBorder(QPainter& painter, const QRect& rect)
{
    painter.setPen(GetBorderColor());
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline is drawn one pixel wider and higher than its rectangle, so without the
    // reduction its right and bottom edges would fall outside.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// Draws a thin line around each pane, but only on sides that face another pane. The lines lie just
// outside the cell, on the outermost pixels of the bar: a cell at 0 that is 100 wide has its right
// line at x = 100.
void CSplitterCtrl::DrawEnd(QPainter& painter)
{
    painter.save();
    painter.setPen(QPen(GetLineColor(), 1));
    const int rows = GetRowCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m_nColumns; ++c) {
            const QRect& cell = m_grid[std::size_t(r)][std::size_t(c)].now.rect;
            // Left and top one pixel out; right and bottom exclusive, end points excluded.
            const int left = cell.left() - 1;
            const int top = cell.top() - 1;
            const int right = cell.left() + cell.width();
            const int bottom = cell.top() + cell.height();
            if (r > 0)
                painter.drawLine(left, top, right - 1, top);
            if (r < rows - 1)
                painter.drawLine(left, bottom, right - 1, bottom);
            if (c > 0)
                painter.drawLine(left, top, left, bottom - 1);
            // Runs one pixel further than the left line, filling the corner that the bottom line
            // leaves open.
            if (c < m_nColumns - 1)
                painter.drawLine(right, top, right, bottom);
        }
    painter.restore();
}

// ---- CSplitterCtrlCustom1 -----------------------------------------------------------------------

CSplitterCtrlCustom1::CSplitterCtrlCustom1(QWidget* parent) : CSplitterCtrlBase(parent) {}

void CSplitterCtrlCustom1::DrawSplitter(QPainter& painter, bool horizontal, int, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    // A bar between rows runs light to dark from top to bottom, a bar between columns from left to right.
    QLinearGradient gradient(rect.topLeft(), horizontal ? rect.bottomLeft() : rect.topRight());
    gradient.setColorAt(0, BarLightColor());
    gradient.setColorAt(1, BarDarkColor());
    painter.fillRect(rect, gradient);
}

void CSplitterCtrlCustom1::DrawDragRect(QPainter& painter, bool, bool, const QRect&, const QRect& rect)
{
    // Covers the full bar, whereas CSplitterCtrl leaves a pixel free on each long side.
    SplitterHalftoneRect(painter, rect);
}

void CSplitterCtrlCustom1::DrawBorder(QPainter& painter, const QRect& rect)
{
    painter.setPen(BorderColor());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}
