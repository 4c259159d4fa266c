/*
 * One widget action serves an edit on each toolbar. createWidget makes the edit through CreateEdit
 * and gives it the action as its button; the edit reports mouse and focus back through SetHotEdit,
 * and the edits of one action share that single hot flag and the context menu. Keys reach event
 * first, which takes Tab and Esc, then keyPressEvent, which tries the Ctrl editing keys before the
 * base edit gets them.
 */
#include "widgets/CMFCToolBarEditBoxButtonX.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

CMFCToolBarEditCtrlX::CMFCToolBarEditCtrlX(CMFCToolBarEditBoxButtonX* button, QWidget* parent)
    : CMFCEditBrowseCtrlX(parent), m_button(button)
{
}

bool CMFCToolBarEditCtrlX::HandleToolBarKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
        // The next tab stop after this edit, within the toolbar's window.
        for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
                next->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        // The focus chain is a ring, so the walk ends back at this edit when no other stop is
        // found; the key still counts as used and the focus stays.
        return true;
    case Qt::Key_Escape:
        // Back to the main window; the edit keeps its text.
        if (QWidget* top = window())
            top->setFocus(Qt::OtherFocusReason);
        clearFocus();
        return true;
    default:
        break;
    }
    if (!ctrl || !hasFocus())
        return false;
    switch (event->key()) {
    case Qt::Key_C: copy(); return true;
    case Qt::Key_V: HidePrompt(); paste(); return true;
    case Qt::Key_X: cut(); return true;
    case Qt::Key_Z: undo(); return true;
    case Qt::Key_Delete: del(); return true;
    default: return false;
    }
}

bool CMFCToolBarEditCtrlX::event(QEvent* event)
{
    // Tab and Esc reach the edit before the toolbar or the window act on them.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Escape) {
            event->accept();
            // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress instead of
            // firing a shortcut; acting on the KeyPress alone keeps the key from being handled
            // twice.
            if (event->type() == QEvent::KeyPress)
                HandleToolBarKey(key);
            return true;
        }
    }
    return CMFCEditBrowseCtrlX::event(event);
}

void CMFCToolBarEditCtrlX::keyPressEvent(QKeyEvent* event)
{
    if (HandleToolBarKey(event)) {
        event->accept();
        return;
    }
    CMFCEditBrowseCtrlX::keyPressEvent(event);
}

void CMFCToolBarEditCtrlX::focusInEvent(QFocusEvent* event)
{
    CMFCEditBrowseCtrlX::focusInEvent(event);
    if (m_button)
        m_button->SetHotEdit(true);
}

void CMFCToolBarEditCtrlX::focusOutEvent(QFocusEvent* event)
{
    CMFCEditBrowseCtrlX::focusOutEvent(event);
    if (m_button)
        m_button->SetHotEdit(false);
}

void CMFCToolBarEditCtrlX::mouseMoveEvent(QMouseEvent* event)
{
    CMFCEditBrowseCtrlX::mouseMoveEvent(event);
    if (m_button)
        m_button->SetHotEdit(true);
    m_bTracking = true;
}

void CMFCToolBarEditCtrlX::leaveEvent(QEvent* event)
{
    CMFCEditBrowseCtrlX::leaveEvent(event);
    m_bTracking = false;
    // A focused edit stays hot when the mouse leaves; focusOutEvent ends that state later.
    if (m_button && !hasFocus())
        m_button->SetHotEdit(false);
}

void CMFCToolBarEditCtrlX::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = m_button ? m_button->GetContextMenu() : nullptr;
    if (!menu) {
        CMFCEditBrowseCtrlX::contextMenuEvent(event);
        return;
    }
    event->accept();
    menu->popup(event->globalPos());
}

CMFCToolBarEditBoxButtonX::CMFCToolBarEditBoxButtonX(int commandId, int width, QObject* parent)
    : QWidgetAction(parent), m_nID(commandId), m_nWidth(width)
{
    setData(commandId);
}

CMFCToolBarEditCtrlX* CMFCToolBarEditBoxButtonX::CreateEdit(QWidget* parent, const QRect& rect)
{
    auto* edit = new CMFCToolBarEditCtrlX(this, parent);
    edit->setObjectName(QString::number(m_nID));
    if (!rect.isEmpty())
        edit->setGeometry(rect);
    return edit;
}

void CMFCToolBarEditBoxButtonX::SetHotEdit(bool hot)
{
    // Each mouse move reports hot again, so repeats stop here and the signal marks real changes.
    if (m_bHotEdit == hot)
        return;
    m_bHotEdit = hot;
    emit hotEditChanged(hot);
}

QWidget* CMFCToolBarEditBoxButtonX::createWidget(QWidget* parent)
{
    CMFCToolBarEditCtrlX* edit = CreateEdit(parent, QRect());
    // CreateEdit is virtual and may give null; a width of 0 or less leaves the width to the
    // toolbar.
    if (edit && m_nWidth > 0)
        edit->setFixedWidth(m_nWidth);
    return edit;
}
