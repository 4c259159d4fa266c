#pragma once

// A toolbar edit box whose edit is a browse edit: the button (a widget action) makes one
// CMFCToolBarEditCtrlX per toolbar it is placed on and keeps the "hot" state the edits report
// (mouse over or focus). No toolbar of the program places one yet; toolbar states are not saved.

#include "widgets/CMFCEditBrowseCtrlX.h"

#include <QPointer>
#include <QWidgetAction>

class QMenu;
class CMFCToolBarEditBoxButtonX;

class CMFCToolBarEditCtrlX : public CMFCEditBrowseCtrlX
{
    Q_OBJECT
public:
    // The button is the owner whose hot state the edit drives; it outlives the edit or is null.
    explicit CMFCToolBarEditCtrlX(CMFCToolBarEditBoxButtonX* button, QWidget* parent = nullptr);

    CMFCToolBarEditBoxButtonX* GetOwnerButton() const { return m_button; }
    // A mouse-leave report is awaited (the mouse entered and has not left).
    bool IsTracking() const { return m_bTracking; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Tab, Esc and the Ctrl editing keys; true when the key was used.
    bool HandleToolBarKey(QKeyEvent* event);

    QPointer<CMFCToolBarEditBoxButtonX> m_button;
    bool m_bTracking = false;
};

class CMFCToolBarEditBoxButtonX : public QWidgetAction
{
    Q_OBJECT
public:
    // The command id is the action's data and the edits' object name; the width (pixels) is
    // that of the edit a toolbar makes.
    explicit CMFCToolBarEditBoxButtonX(int commandId = 0, int width = 150, QObject* parent = nullptr);

    int GetCommandId() const { return m_nID; }
    int GetWidth() const { return m_nWidth; }
    // Makes the edit of one toolbar with the given geometry (an empty rectangle leaves the size
    // to the toolbar). Owned by the parent.
    virtual CMFCToolBarEditCtrlX* CreateEdit(QWidget* parent, const QRect& rect);

    // The hot state: an edit has the mouse or the focus.
    void SetHotEdit(bool hot);
    bool IsHotEdit() const { return m_bHotEdit; }

    // The context menu of the edits (not owned); null gives the edit's own menu.
    void SetContextMenu(QMenu* menu) { m_contextMenu = menu; }
    QMenu* GetContextMenu() const { return m_contextMenu; }

signals:
    void hotEditChanged(bool hot);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    int m_nID = 0;
    int m_nWidth = 150;
    bool m_bHotEdit = false;
    QPointer<QMenu> m_contextMenu;
};
