/*
 * Lets a view reach its enclosing MDI child frame through the parent chain, to filter its context
 * menu or set the preview flag, and reduces window state changes to activation signals.
 */
#include "widgets/CBaseFrame.h"

#include <QAction>
#include <QMenu>

CBaseFrame::CBaseFrame(QWidget* parent) : QMdiSubWindow(parent)
{
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CBaseFrame::OnWindowStateChanged);
}

CBaseFrame::~CBaseFrame()
{
    // The base's destructor still changes the window state: no signal of ours may run then.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
}

void CBaseFrame::OnShowPopupMenu(QMenu* menu)
{
    if (!menu)
        return;
    // The list is a copy, so removing actions from the menu does not disturb the loop.
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions)
        if (action->data().toInt() == 33143 || action->objectName() == QStringLiteral("33143")) {
            menu->removeAction(action);
            // removeAction only detaches: an action the menu owns is deleted here, one owned
            // elsewhere stays alive.
            if (action->parent() == menu)
                delete action;
        }
}

CBaseFrame* CBaseFrame::FrameOf(const QWidget* widget)
{
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CBaseFrame*>(w))
            return frame;
    return nullptr;
}

void CBaseFrame::PreparePopupMenu(const QWidget* view, QMenu* menu)
{
    if (CBaseFrame* frame = FrameOf(view))
        frame->OnShowPopupMenu(menu);
}

void CBaseFrame::SetPrintPreviewOf(const QWidget* view, bool on)
{
    if (CBaseFrame* frame = FrameOf(view))
        frame->m_bInPrintPreview = on;
}

void CBaseFrame::OnWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState)
{
    // Maximising an already active frame gives true for both flags, so nothing is emitted; only a
    // flip of the active bit is passed on.
    const bool was = oldState.testFlag(Qt::WindowActive);
    const bool is = newState.testFlag(Qt::WindowActive);
    if (was != is)
        emit frameActivated(is);
}
