#pragma once

// What the form controls need of the page window that shows them. The page window implements it;
// tests use a recording host. All calls are made on the main thread.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class CDocPageSettings;
class CKvrEditorDoc;
class CMFCListCtrlX;
class CVyxCtrl;
class QDateTime;
class QRect;
class QSize;
struct CVyxRect;

// The button commands an open text-field editor sends to the page window (986–998).
enum : int
{
    kCmdEditButtonFirst = 986,
    kCmdEditButtonLast = 998,
};

class IPageWindow
{
public:
    virtual ~IPageWindow() = default;

    // The widget that hosts the controls' in-place editors; may be null without a window.
    virtual QWidget* HostWidget() const = 0;
    // The form document shown; null when none.
    virtual CKvrEditorDoc* GetDocument() const = 0;
    // The control of the current page with that id; null when absent or without a current page.
    virtual CVyxCtrl* GetControl(std::uint16_t id) const = 0;
    // The control the page treats as current; null when none.
    virtual CVyxCtrl* GetCurrentControl() const = 0;
    virtual void SetCurrentControl(CVyxCtrl* control) = 0;
    // Closes the open in-place editor, lets the page finish its controls' edits; the page's result.
    virtual bool EndEdit(bool cancel) = 0;
    // Marks the current page modified.
    virtual void SetCurrentPageModified(bool modified) = 0;
    // A negative LOGFONT height mapped through the page's text-size table; positive heights, and
    // every height in designer mode, come back unchanged.
    virtual int ScaleFontHeight(int height, bool applyTextSize) const = 0;
    // The window's logical dots per inch.
    virtual int LogicalDpiX() const = 0;
    virtual int LogicalDpiY() const = 0;
    // Schedules a repaint of a window rectangle (right and bottom exclusive).
    virtual void InvalidateRect(const CVyxRect& rect, bool erase) = 0;
    // A command (the editor buttons 986–998) sent to the page window for the current field.
    virtual void SendCommand(int commandId) = 0;
    // Whether a command the page's buttons send is enabled now (true where the window keeps no rule).
    virtual bool IsCommandEnabled(int commandId) const
    {
        (void)commandId;
        return true;
    }
    // The page window's key handling; the in-place editors forward keys they do not use.
    virtual void OnKeyDown(int key, int repeat, int flags) = 0;
    // Refreshes the designer tracker's rectangles that belong to the control.
    virtual void ChangeRect(CVyxCtrl* control) = 0;
    // The designer's groups toggle: control blocks draw their frames while it is on.
    virtual bool ShowsGroups() const { return false; }
    // The text-size command of the form view (33135–33139); 0 when the window has none.
    virtual int TextSizeCommand() const { return 0; }
    // Takes a stored text-size command (kept inside 33135–33139) and lays the page out again.
    virtual void SetTextSizeCommand(int command) { (void)command; }
    // Gives every open date editor of the page the date, each in its own field's form (a date
    // picked in the calendar). The default walks the page's date fields (controls/VyxCtrlDateEdit.cpp).
    virtual void SetDateInEditors(CDocPageSettings* page, const QDateTime& date);
    // The scroll that brings a screen rectangle into view; false when none is needed.
    virtual bool CalcScrollToShow(const QRect& screenRect, QSize& distance) const;
    // Scrolls the view that holds the page window by the distance (from its current position).
    virtual void ScrollByDistance(const QSize& distance);
    // A mouse release inside an in-place editor, at a point of the host widget: true when the
    // click hit another field of the page and was replayed on the page (the editor then ignores
    // it); false when it belongs to the edited field (or its chain). Windows without the replay
    // answer false.
    virtual bool ForwardEditorClick(const QPoint& point, CVyxCtrl* editing)
    {
        (void)point;
        (void)editing;
        return false;
    }

    // The list of the activity pane of the page window's frame; null when the frame has none.
    // The pane owns it: a field only borrows it while it is edited.
    virtual CMFCListCtrlX* GetTeaorListCtrl() const { return nullptr; }
    // Shows the frame's activity pane when its show-automatically flag is set and the pane is
    // hidden (the frame's own command, which clears the flag); nothing without such a frame.
    virtual void ShowTeaorPaneAutomatically() {}

    // The popup list a field opened on the page window (the postal-code localities); null once
    // that list is destroyed, whoever destroys it.
    QPointer<QWidget> m_pPopupList;
};
