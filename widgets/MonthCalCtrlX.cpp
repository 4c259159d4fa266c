/*
 * Turns Qt's calendar widget into a popup that reports to an owner, and translates between points
 * and dates by reading the widget's inner table. Clicks go straight to the owner, while a right
 * click stores its point, builds the menu and runs the chosen command against that stored point.
 * DateAt is the one place that interprets the table; the menu, the commands and PointOfDate build
 * on it.
 */
#include "widgets/MonthCalCtrlX.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QTableView>
#include <QTextCharFormat>

namespace {

const QColor& MonthCalBackground()
{
    static const QColor c(240, 247, 249);
    return c;
}

} // namespace

CMonthCalCtrlX::CMonthCalCtrlX(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QString::number(kCalendarId));
    // Labels from Qt's Hungarian locale data, never the process locale.
    setLocale(QLocale(QLocale::Hungarian, QLocale::Hungary));
    setFirstDayOfWeek(Qt::Monday);
    // Without week numbers column 0 is a day, which the seven-day arithmetic in DateAt relies on.
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, MonthCalBackground());
    pal.setColor(QPalette::Base, MonthCalBackground());
    pal.setColor(QPalette::AlternateBase, MonthCalBackground());
    setPalette(pal);
    setAutoFillBackground(true);
    // No today mark: today is drawn as any other day.
    QTextCharFormat plain;
    setDateTextFormat(QDate::currentDate(), plain);
    if (QTableView* view = View()) {
        // Right clicks reach the calendar itself, in its own coordinates.
        view->setContextMenuPolicy(Qt::NoContextMenu);
        view->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    }
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The calendar has selected the clicked date when this is emitted.
    connect(this, &QCalendarWidget::clicked, this, [this](QDate) {
        // The owner is not owned here and is tested at each click, so it must be detached before
        // it is destroyed.
        if (m_pOwnerCtrl)
            m_pOwnerCtrl->OnCalendarClick(selectedDate());
    });
}

CMonthCalCtrlX::~CMonthCalCtrlX() = default;

QTableView* CMonthCalCtrlX::View() const
{
    // Found by the object name Qt gives its inner table; callers handle null in case there is no
    // such child.
    return findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

QDate CMonthCalCtrlX::DateAt(const QPoint& point) const
{
    QTableView* view = View();
    if (!view)
        return {};
    // The table sits below the navigation bar, so its coordinates differ from the calendar's.
    const QPoint vp = view->viewport()->mapFrom(this, point);
    if (!view->viewport()->rect().contains(vp))
        return {};
    const QModelIndex index = view->indexAt(vp);
    const QAbstractItemModel* model = view->model();
    // Row 0 holds the weekday names.
    if (!index.isValid() || !model || index.row() < 1)
        return {};
    // The first of the shown month sits in the first or second day row.
    int firstRow = -1, firstCol = -1;
    // Scanning from the top meets the shown month's 1 first, because the leading days of the
    // previous month have high numbers.
    for (int r = 1; r <= 2 && firstRow < 0; ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->data(model->index(r, c)).toInt() == 1) {
                firstRow = r;
                firstCol = c;
                break;
            }
    if (firstRow < 0)
        return {};
    const QDate first(yearShown(), monthShown(), 1);
    // If the 1st is at row 1, column 2, the cell at row 3, column 0 gives 2 * 7 - 2 = 12, the
    // 13th. Cells before the 1st give a negative offset and so a date in the previous month.
    const int offset = (index.row() - firstRow) * 7 + (index.column() - firstCol);
    return first.addDays(offset);
}

QPoint CMonthCalCtrlX::PointOfDate(const QDate& date) const
{
    QTableView* view = View();
    if (!view || !view->model())
        return {-1, -1};
    const QAbstractItemModel* model = view->model();
    for (int r = 1; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QRect cell = view->visualRect(model->index(r, c));
            const QPoint centre = view->viewport()->mapTo(this, cell.center());
            // Asking DateAt about each cell's centre keeps both directions in agreement, including
            // days of neighbouring months.
            if (DateAt(centre) == date)
                return centre;
        }
    return {-1, -1};
}

std::unique_ptr<QMenu> CMonthCalCtrlX::BuildContextMenu(const QPoint& point)
{
    // Kept for RunCommand, which looks the date up again from this point.
    m_ptContext = point;
    auto menu = std::make_unique<QMenu>(this);
    QAction* today = menu->addAction(QStringLiteral("&Ugrás a mai napra"));
    today->setData(int(kCmdToday));
    QAction* selected = menu->addAction(QStringLiteral("&Kiválasztott dátum"));
    selected->setData(int(kCmdSelected));
    selected->setEnabled(DateAt(point).isValid());
    return menu;
}

void CMonthCalCtrlX::RunCommand(int commandId)
{
    if (commandId == kCmdToday) {
        setSelectedDate(QDate::currentDate());
        showSelectedDate();
    } else if (commandId == kCmdSelected) {
        // Takes the date under the right click, which need not be the selected one.
        const QDate d = DateAt(m_ptContext);
        if (d.isValid() && m_pOwnerCtrl)
            m_pOwnerCtrl->SetCalendarRememberedDate(d);
    }
}

void CMonthCalCtrlX::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu(event->pos());
    QAction* chosen = menu->exec(event->globalPos());
    if (chosen)
        RunCommand(chosen->data().toInt());
    event->accept();
}

QRect CMonthCalCtrlX::Placement(const QRect& editor, const QSize& size, int clientBottom, Align align)
{
    // Right and bottom as exclusive edges (window rectangles).
    const int edLeft = editor.left();
    const int edRight = editor.left() + editor.width();
    const int edTop = editor.top();
    const int edBottom = editor.top() + editor.height();
    int top = 0;
    // For an editor from 300 to 320 and a height of 180, a client bottom of 504 just fits and
    // gives top 324; at 503 the calendar goes above, from 124 to 304.
    if (clientBottom - edBottom >= size.height() + kGap)
        top = edBottom + kGap;
    else
        top = edTop + kGap - size.height(); // overlaps the editor's top by the gap, as drawn
    int left = 0;
    switch (align) {
    case Align::Left: left = edLeft; break;
    case Align::Right: left = edRight - size.width(); break;
    case Align::Centre: left = (edLeft + edRight) / 2 - (size.width()) / 2; break;
    }
    return QRect(left, top, size.width(), size.height());
}
