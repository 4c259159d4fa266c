#pragma once

// CMonthCalCtrlX: the month calendar a date field pops up while it is edited. A click on a date
// reports the selected date to the owner; the context menu jumps to today or stores the date
// under the mouse as the document's remembered date. Labels are Hungarian, weeks start on
// Monday, and the calendar shows no today marks.

#include <QCalendarWidget>
#include <QDate>
#include <QPoint>
#include <QRect>

#include <memory>

class QMenu;
class QTableView;

// What the calendar asks of the field that opened it.
class IMonthCalOwner
{
public:
    virtual ~IMonthCalOwner() = default;
    // A date was clicked (the calendar has selected it).
    virtual void OnCalendarClick(const QDate& date) = 0;
    // The document's remembered calendar date.
    virtual QDate CalendarRememberedDate() const = 0;
    virtual void SetCalendarRememberedDate(const QDate& date) = 0;
};

class CMonthCalCtrlX : public QCalendarWidget
{
    Q_OBJECT
public:
    enum : int
    {
        kCalendarId = 11138,
        kCmdToday = 33155,
        kCmdSelected = 33156,
        kGap = 4, // pixels between the editor and the calendar
    };
    // Horizontal alignment with the editor.
    enum class Align { Left, Centre, Right };

    explicit CMonthCalCtrlX(QWidget* parent = nullptr);
    ~CMonthCalCtrlX() override;

    void SetOwner(IMonthCalOwner* owner) { m_pOwnerCtrl = owner; }
    IMonthCalOwner* Owner() const { return m_pOwnerCtrl; }
    void DetachOwner() { m_pOwnerCtrl = nullptr; }

    // The date of the day cell under a point of the calendar (its own coordinates); invalid
    // outside the day cells.
    QDate DateAt(const QPoint& point) const;
    // The centre of a shown date's cell in calendar coordinates; (−1, −1) when it is not shown.
    QPoint PointOfDate(const QDate& date) const;
    // The context menu for a calendar point (not shown); "&Kiválasztott dátum" is enabled only
    // over a date.
    std::unique_ptr<QMenu> BuildContextMenu(const QPoint& point);
    void RunCommand(int commandId);
    QPoint ContextPoint() const { return m_ptContext; }
    void SetContextPoint(const QPoint& point) { m_ptContext = point; }

    // Where the calendar of a size goes beside an editor in the parent's client area: below with
    // a 4-pixel gap when it fits above the client bottom, otherwise above with its bottom 4
    // pixels below the editor's top; left-aligned, right-aligned or centred on the editor.
    static QRect Placement(const QRect& editor, const QSize& size, int clientBottom, Align align);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTableView* View() const;

    IMonthCalOwner* m_pOwnerCtrl = nullptr;
    QPoint m_ptContext;
};
