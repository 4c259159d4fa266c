// The main frame's designer menu "Tervezés" and its designer tool bar (157), both made from the
// designer's command table, and the radio group of the text sizes. The commands reach the active
// form's page window through the frame's routing like any other.

#include "app/CMainFrame.h"

#include "pages/DesignerCommands.h"
#include "pages/KvrEditorPageDlg.h"
#include "widgets/CMFCDraggedToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <map>

void CMainFrame::BuildDesignerMenu(QMenuBar* bar, QMenu* before)
{
    auto* menu = new QMenu(QStringLiteral("&Tervezés"), bar);
    menu->setObjectName(QStringLiteral("MenuTervezes"));
    if (before)
        bar->insertMenu(before->menuAction(), menu);
    else
        bar->addMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    std::map<const char16_t*, QMenu*> groups;
    bool controls = true;
    for (const DesignerCommandEntry& entry : DesignerCommandTable()) {
        if (controls && !IsDesignerControlCommand(entry.id)) {
            menu->addSeparator();
            controls = false;
        }
        QMenu* target = menu;
        if (entry.group) {
            auto it = groups.find(entry.group);
            if (it == groups.end()) {
                QMenu* sub = menu->addMenu(QString::fromUtf16(entry.group));
                sub->setObjectName(QStringLiteral("Menu") + QString::fromUtf16(entry.group).remove(u'&').remove(u' '));
                connect(sub, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
                it = groups.emplace(entry.group, sub).first;
            }
            target = it->second;
        }
        QAction* action = MakeAction(entry.id, QString::fromUtf16(entry.text));
        action->setText(QString::fromUtf16(entry.text));
        action->setIcon(DesignerCommandIcon(entry.id));
        action->setToolTip(QString::fromUtf16(entry.toolTip));
        target->addAction(action);
    }
}

void CMainFrame::BuildDesignerToolbar(const QSize& iconSize)
{
    // The designer's bar is the toolbox: its control types are dragged onto the page.
    m_designerBar = new CMFCDraggedToolBar(QStringLiteral("Tervezés"), this);
    addToolBar(m_designerBar);
    m_designerBar->setObjectName(QStringLiteral("DesignerToolbar"));
    m_designerBar->setProperty("resourceId", 157);
    m_designerBar->setIconSize(iconSize);
    m_designerBar->setMovable(false);
    for (int id : DesignerToolbarCommands()) {
        if (id == 0) {
            m_designerBar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        if (!action) {
            // The menu made it unless the table has a command only for the bar.
            for (const DesignerCommandEntry& entry : DesignerCommandTable())
                if (entry.id == id)
                    action = MakeAction(id, QString::fromUtf16(entry.text));
        }
        if (!action)
            continue;
        QIcon icon;
        for (int size : {16, 24, 32})
            icon.addPixmap(DesignerCommandIcon(id, size).pixmap(size));
        action->setIcon(icon);
        m_designerBar->addAction(action);
        if (QWidget* button = m_designerBar->widgetForAction(action))
            button->setObjectName(QStringLiteral("DesignerButton%1").arg(id));
    }
    m_designerBar->hide();
}

void CMainFrame::GroupTextSizeActions()
{
    auto* sizes = new QActionGroup(this);
    sizes->setExclusive(true);
    for (int id = kCmdTextSmallest; id <= kCmdTextLargest; ++id)
        if (QAction* action = Action(id)) {
            action->setCheckable(true);
            sizes->addAction(action);
        }
}
