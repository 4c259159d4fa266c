#pragma once

// Drives the main frame's tab groups as a user does: the right-click menu of a tab (its shown
// items come back, the one named is chosen with Return), and the frame made active again
// afterwards (the window manager's part offscreen). Shared by the groups' tests of the frame and
// of the web and PDF views.

#include "app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tabgroups {

inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The area's own tab bar (null: none).
inline QTabBar* Tabs(QMdiArea* area)
{
    return area ? area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// A right click on the tab of the child; the menu's shown items (their texts) come back, and the
// item whose text without '&' is pick is chosen (none: the menu is closed).
inline QStringList RightClickTab(QMdiArea* area, CChildFrame* child, const QString& pick)
{
    QTabBar* tabs = Tabs(area);
    EXPECT_NE(tabs, nullptr);
    if (!tabs)
        return {};
    const int index = int(area->subWindowList(QMdiArea::CreationOrder).indexOf(child));
    EXPECT_GE(index, 0);
    const QPoint at = tabs->tabRect(index).center();
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->isVisible()) {
                shown << action->text();
                if (action->text().remove(u'&') == pick)
                    chosen = action;
            }
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    QWidget* window = tabs->window();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
    QApplication::sendEvent(tabs, &event);
    Settle();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    Settle();
    return shown;
}

} // namespace tabgroups
