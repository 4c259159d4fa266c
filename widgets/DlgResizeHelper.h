#pragma once

// DlgResizeHelper: moves and sizes the child windows of a resizable dialog by per-control
// anchors. Per axis: 1 keeps the size, 2 keeps the near edge (left or top), 4 follows the far
// edge (right or bottom); without a bit the edge scales with the dialog.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

class DlgResizeHelper
{
public:
    enum : int
    {
        kKeepSize = 1,
        kKeepNear = 2,
        kFollowFar = 4,
    };

    // One registered window: its rectangle at registration (dialog coordinates) and anchors.
    struct CtrlSize
    {
        QRect rect;
        QPointer<QWidget> window;
        int hAnchors = 0;
        int vAnchors = 0;
    };

    // Empties the list, stores the dialog's size and registers each child window with no anchors.
    void Init(QWidget* dialog);
    // Registers one more window; null without a dialog or window.
    CtrlSize* Add(QWidget* window);
    // False when the window is not registered.
    bool SetAnchors(QWidget* window, int hAnchors, int vAnchors);
    // Moves every registered window for the dialog's present size.
    void OnSize();

    // One edge pair on one axis: near and far edge at size0, anchors, the new size. A size0 of 0
    // scales by 1.
    static void ResizeEdges(int& nearEdge, int& farEdge, int anchors, int size0, int size);
    // The new rectangle of a window registered at rect for the dialog's size going from size0 to size.
    static QRect ResizeRect(const QRect& rect, int hAnchors, int vAnchors, QSize size0, QSize size);

    const std::vector<CtrlSize>& Controls() const { return m_controls; }

private:
    QPointer<QWidget> m_dialog;
    QSize m_size0;
    std::vector<CtrlSize> m_controls;
};
