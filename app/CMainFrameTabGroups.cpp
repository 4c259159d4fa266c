// The main frame's second tab group: a tabbed area right of the first in a splitter, made when a
// child is placed beside a form or a tab is moved into a new group from the tabs' right-click
// menu, and removed when its last child goes.

#include "app/CMainFrame.h"

#include "app/CMainFrameInternal.h"
#include "platform/Document.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabBar>

#include <algorithm>

namespace {

// The width the second group takes beside a form's group of that width.
int TabGroupsSecondWidth(int formGroupWidth)
{
    return formGroupWidth >= 1360 ? 680 : formGroupWidth / 2;
}

} // namespace

int CMainFrame::TabGroupOf(const CChildFrame* child) const
{
    if (!child)
        return -1;
    if (child->mdiArea() == m_mdi)
        return 0;
    if (m_mdiSecond && child->mdiArea() == m_mdiSecond)
        return 1;
    return -1;
}

QMdiArea* CMainFrame::EnsureSecondTabGroup()
{
    if (m_mdiSecond)
        return m_mdiSecond;
    auto* splitter = qobject_cast<QSplitter*>(m_mdi->parentWidget());
    if (!splitter)
        return nullptr;
    // A new group at the right edge of the first, of the same kind (it may take the first's
    // place when that empties).
    const int width = m_mdi->width();
    QMdiArea* second = MainFrameMakeDocumentsArea(this);
    second->setObjectName(QStringLiteral("MdiArea2"));
    second->setViewMode(QMdiArea::TabbedView);
    second->setTabsClosable(true);
    second->setTabsMovable(true);
    second->setDocumentMode(true);
    second->setTabPosition(QTabWidget::North);
    second->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    splitter->addWidget(second);
    m_mdiSecond = second;
    // The first group takes later growth; the new one its share now.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    const int right = TabGroupsSecondWidth(width);
    splitter->setSizes({std::max(1, width - right - splitter->handleWidth()), right});
    ConnectTabGroup(second);
    InstallTabMenu(second);
    ScheduleFitTabGroups();
    return second;
}

void CMainFrame::ConnectTabGroup(QMdiArea* area)
{
    connect(area, &QMdiArea::subWindowActivated, this,
            [this, area](QMdiSubWindow* window) { OnSubWindowActivated(area, window); });
}

void CMainFrame::OnSubWindowActivated(QMdiArea* area, QMdiSubWindow* window)
{
    // The window now in front of the group (also while a tab moves).
    QPointer<QMdiSubWindow> before;
    if (window) {
        QPointer<QMdiSubWindow>& front = m_groupFront[area];
        before = front;
        front = window;
    }
    // A move between the groups activates windows on its way: the moved one is the active child
    // once it is over.
    if (m_movingTab)
        return;
    if (!window) {
        // The group's window lost the activation with the program's or the frame's, or the
        // group's last window closed. A closed active child: the other group's window follows.
        if (m_activeChild && m_activeChild->mdiArea() == area && !area->subWindowList().contains(m_activeChild)) {
            m_activeChild = nullptr;
            OnActiveChildChanged();
            ScheduleActiveChildRestore();
        }
        // An emptied group goes once the close has finished.
        if (area->subWindowList().isEmpty())
            QMetaObject::invokeMethod(this, &CMainFrame::RemoveEmptyTabGroup, Qt::QueuedConnection);
        return;
    }
    if (before == window) {
        // The group activates its front window again (the program or the frame became active
        // again, the group was shown): no choice of the user's, and the focus it moves neither.
        m_groupsReactivating = true;
        ScheduleActiveChildRestore();
        return;
    }
    // The window in front before closed while another window is the active child: the group
    // shows its next window, which the user did not choose. (A closed active child hands the
    // activation to the next window of its group.)
    if (before && !area->subWindowList().contains(before.data()) && m_activeChild
        && m_activeChild.data() != before.data() && ActiveChild() == m_activeChild.data()) {
        ScheduleActiveChildRestore();
        return;
    }
    if (auto* child = qobject_cast<CChildFrame*>(window))
        m_activeChild = child;
    OnActiveChildChanged();
}

void CMainFrame::OnFocusChanged(QWidget* now)
{
    // A focus put back (the frame active again, a popup menu closed) or moved by a group's
    // activation of its own is no choice of the user's: the active child keeps it.
    if (m_movingTab || m_groupsReactivating || m_lastFocusReason == Qt::ActiveWindowFocusReason
        || m_lastFocusReason == Qt::PopupFocusReason)
        return;
    for (QWidget* w = now; w; w = w->parentWidget()) {
        auto* child = qobject_cast<CChildFrame*>(w);
        if (!child)
            continue;
        // Only the window in front of its group counts: a window behind another tab may get the
        // focus from a late step of its own, which is no choice of the user's. A group whose
        // window lost the activation with the program's has none active until the click
        // activates it again (after this): its front window counts.
        QMdiArea* area = child->mdiArea();
        const bool inFront = area
            && (area->activeSubWindow() == child
                || (!area->activeSubWindow() && m_groupFront.value(area).data() == child));
        if (m_activeChild.data() != child && area && (area == m_mdi || area == m_mdiSecond) && inFront) {
            m_activeChild = child;
            OnActiveChildChanged();
        }
        return;
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // A group's area changed its size (the splitter laid out, a group made or gone): its
        // windows follow it.
        if ((m_mdi && watched == m_mdi->viewport()) || (m_mdiSecond && watched == m_mdiSecond->viewport()))
            ScheduleFitTabGroups();
        break;
    case QEvent::FocusIn:
        // Seen before the application's focusChanged signal of the same change.
        m_lastFocusReason = static_cast<QFocusEvent*>(event)->reason();
        break;
    case QEvent::MouseButtonPress: {
        // A press on a tab chooses its window, also the one in front of the other group (its
        // group sends no activation for it).
        auto* tabs = qobject_cast<QTabBar*>(watched);
        auto* area = tabs ? qobject_cast<QMdiArea*>(tabs->parentWidget()) : nullptr;
        if (!area || (area != m_mdi && area != m_mdiSecond))
            break;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            break;
        const int index = tabs->tabAt(mouse->position().toPoint());
        const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
        if (index >= 0 && index < windows.size())
            if (auto* child = qobject_cast<CChildFrame*>(windows[index]); child && child != ActiveChild())
                ActivateChild(child);
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ScheduleActiveChildRestore()
{
    // Posted each time: a window activated on the way posts its own caption for later too (the
    // web and PDF views do), and the active child's must come after each of those.
    QMetaObject::invokeMethod(this, &CMainFrame::RestoreActiveChild, Qt::QueuedConnection);
}

void CMainFrame::RestoreActiveChild()
{
    m_groupsReactivating = false;
    CChildFrame* child = ActiveChild();
    if (!child) {
        ShowActiveChildCaption();
        return;
    }
    m_activeChild = child;
    QMdiArea* area = child->mdiArea();
    if (area && area->activeSubWindow() != child) {
        const QScopedValueRollback<bool> moving(m_movingTab, true);
        area->setActiveSubWindow(child);
    }
    // The keyboard focus back into the active child when a group's activation took it into
    // another window (a focus in a pane or bar stays there).
    QWidget* focus = QApplication::focusWidget();
    CBaseFrame* focusFrame = focus ? CBaseFrame::FrameOf(focus) : nullptr;
    if (focusFrame != child && (focusFrame || !focus) && isActiveWindow())
        FocusChild(child);
    UpdateFrameTitles();
    SelectNavigationTabOf(child);
    // Each group's window wrote its caption when it was activated again: the active child's last.
    ShowActiveChildCaption();
}

void CMainFrame::FocusChild(CChildFrame* child)
{
    if (!child)
        return;
    QWidget* target = child->focusWidget();
    if (!target || !child->isAncestorOf(target) || !target->isVisible())
        target = child->widget();
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::FillTabGroup(QMdiArea* area)
{
    if (!area)
        return;
    for (QMdiSubWindow* window : area->subWindowList())
        if (!window->isMaximized())
            window->showMaximized();
    // A group whose active window left shows another of its windows in front.
    if (!area->activeSubWindow()) {
        const auto history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (!history.isEmpty())
            area->setActiveSubWindow(history.last());
    }
}

void CMainFrame::ScheduleFitTabGroups()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(this, &CMainFrame::FitTabGroups, Qt::QueuedConnection);
}

void CMainFrame::FitTabGroups()
{
    m_fitPending = false;
    // Maximising the window in front of a group gives it the keyboard focus: the focus stays
    // where the user has it, and nothing here is a choice of a window.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const QScopedValueRollback<bool> fitting(m_movingTab, true);
    // The area maximises a window to the size it has at that moment, and a splitter that lays the
    // groups out later leaves it short or cut: each window takes its area's size now.
    for (QMdiArea* area : {m_mdi, m_mdiSecond}) {
        if (!area)
            continue;
        const QRect inside = area->viewport()->rect();
        for (QMdiSubWindow* window : area->subWindowList()) {
            if (!window->isMaximized())
                window->showMaximized();
            if (window->geometry() != inside)
                window->setGeometry(inside);
        }
    }
    if (focus && QApplication::focusWidget() != focus.data())
        focus->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::RemoveEmptyTabGroup()
{
    if (!m_mdiSecond)
        return;
    QMdiArea* gone = nullptr;
    if (m_mdiSecond->subWindowList().isEmpty()) {
        gone = m_mdiSecond;
    } else if (m_mdi->subWindowList().isEmpty()) {
        // The second group takes the first's place and role, its windows as they are.
        gone = m_mdi;
        MainFrameTakeBackground(m_mdi, m_mdiSecond);
        m_mdi = m_mdiSecond;
        m_mdi->setObjectName(QStringLiteral("MdiArea"));
        gone->setObjectName(QString());
    } else {
        return;
    }
    m_mdiSecond = nullptr;
    m_groupFront.remove(gone);
    if (m_tabMenuChild && !m_tabMenuChild->mdiArea())
        m_tabMenuChild = nullptr;
    gone->disconnect(this);
    gone->hide();
    // Out of the splitter at once; the widget itself goes once the close has finished.
    gone->setParent(nullptr);
    gone->deleteLater();
    // The group left fills the whole width.
    FillTabGroup(m_mdi);
    ScheduleFitTabGroups();
}

void CMainFrame::MoveToTabGroup(CChildFrame* child, QMdiArea* target)
{
    QMdiArea* source = child ? child->mdiArea() : nullptr;
    if (!source || !target || source == target)
        return;
    {
        const QScopedValueRollback<bool> moving(m_movingTab, true);
        // Straight from one area into the other: a window taken out first becomes a window of
        // its own for a moment, and a web page's drawing surface does not follow it back whole.
        // The source area lets it go as it does a closed one.
        target->addSubWindow(child);
        // Both groups' windows fill their areas; the group left keeps a window in front.
        FillTabGroup(source);
        child->showMaximized();
        FillTabGroup(target);
        target->setActiveSubWindow(child);
        // A contents page in front of the receiving group keeps the first place there.
        if (platform::CDocument* doc = child->Document(); doc && doc->GetTitle() == QStringLiteral("Tartalomjegyzék"))
            MoveTabFirst(child);
    }
    // The moved window is the active child, with the keyboard focus.
    m_activeChild = child;
    if (QWidget* view = child->widget())
        view->setFocus();
    OnActiveChildChanged();
    ScheduleFitTabGroups();
    // The window left in front of the source group was activated on the way and may write its
    // caption later: the moved one's comes after it.
    ScheduleActiveChildRestore();
    if (source == m_mdiSecond)
        RemoveEmptyTabGroup();
}

void CMainFrame::MoveTabFirst(CChildFrame* child)
{
    QMdiArea* area = child ? child->mdiArea() : nullptr;
    if (!area)
        return;
    // The area's own tab bar (a direct child) follows its windows' creation order, and a moved
    // tab moves its window in that order too.
    auto* tabs = area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    const int index = area->subWindowList(QMdiArea::CreationOrder).indexOf(child);
    if (tabs && index > 0 && index < tabs->count())
        tabs->moveTab(index, 0);
}

void CMainFrame::PlaceBesideForm(CChildFrame* child, CChildFrame* form)
{
    if (!child || !form || child == form)
        return;
    const int formGroup = TabGroupOf(form);
    const int childGroup = TabGroupOf(child);
    if (formGroup < 0 || childGroup < 0)
        return;
    if (!EnsureSecondTabGroup())
        return;
    // The child goes to the group the form is not in.
    QMdiArea* target = formGroup == 0 ? m_mdiSecond : m_mdi;
    if (childGroup == (formGroup == 0 ? 1 : 0))
        return;
    MoveToTabGroup(child, target);
    // The form stays the active child of its group.
    if (QMdiArea* formArea = form->mdiArea())
        formArea->setActiveSubWindow(form);
}

// ---------------------------------------------------------------------------------------------
// The tabs' right-click menu

CChildFrame* CMainFrame::TabMenuChild() const
{
    if (m_tabMenuChild && m_tabMenuChild->mdiArea())
        return m_tabMenuChild.data();
    return ActiveChild();
}

bool CMainFrame::CanMoveTab(int command) const
{
    CChildFrame* child = TabMenuChild();
    const int group = TabGroupOf(child);
    if (group < 0)
        return false;
    switch (command) {
    case kCmdTabVertical:
        // A group beside the first, for one of at least two tabs.
        return !m_mdiSecond && m_mdi->subWindowList().size() >= 2;
    case kCmdTabNext:
        // The first group keeps at least one tab.
        return group == 0 && m_mdiSecond && m_mdi->subWindowList().size() >= 2;
    case kCmdTabPrevious:
        return group == 1;
    default:
        // Tabs do not become docking panes, and groups are never stacked.
        return false;
    }
}

void CMainFrame::OnTabCommand(int command)
{
    if (!CanMoveTab(command))
        return;
    CChildFrame* child = TabMenuChild();
    QMdiArea* target = command == kCmdTabPrevious ? m_mdi : EnsureSecondTabGroup();
    MoveToTabGroup(child, target);
    m_tabMenuChild = nullptr;
}

void CMainFrame::InstallTabMenu(QMdiArea* area)
{
    auto* tabs = area ? area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!tabs)
        return;
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs, &QWidget::customContextMenuRequested, this, [this, area, tabs](const QPoint& pos) {
        // The menu works on the tab clicked, which comes forward first.
        const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
        const int index = tabs->tabAt(pos);
        auto* child = qobject_cast<CChildFrame*>(index >= 0 && index < windows.size() ? windows[index]
                                                                                      : area->activeSubWindow());
        if (!child)
            return;
        area->setActiveSubWindow(child);
        m_tabMenuChild = child;
        UpdateCommandUI();
        std::unique_ptr<QMenu> menu(MakeMDITabContextMenu(CanMoveTab(kCmdTabVertical), CanMoveTab(kCmdTabNext),
                                                          CanMoveTab(kCmdTabPrevious), false, false));
        if (menu)
            menu->exec(tabs->mapToGlobal(pos));
    });
}
