/*
 * Keeps the rectangle each window had at registration and works out from it, on every OnSize call,
 * where the window belongs at the dialog's present size. Init comes first, as it fixes the
 * reference size and drops earlier records; SetAnchors then looks records up by window. Starting
 * from the stored rectangle, not the current one, stops rounding from adding up over many resizes.
 */
#include "widgets/DlgResizeHelper.h"

void DlgResizeHelper::ResizeEdges(int& nearEdge, int& farEdge, int anchors, int size0, int size)
{
    // A dialog registered at no size scales by 1 (no division by zero).
    const double factor = size0 != 0 ? double(size) / double(size0) : 1.0;
    const int delta = size - size0;
    const int n = nearEdge;
    const int f = farEdge;
    // With size0 200, size 300 and edges 20 and 60, no bits give 30 and 90, keep-size gives 30 and
    // 70, and keep-size with follow-far gives 120 and 160.
    int newNear = 0;
    if (anchors & kKeepNear)
        newNear = n;
    else if ((anchors & kKeepSize) && (anchors & kFollowFar))
        newNear = n + delta;
    else
        newNear = int(n * factor);
    // Needs newNear: a kept size shifts the far edge by whatever the near edge moved.
    int newFar = 0;
    if (anchors & kFollowFar)
        newFar = f + delta;
    else if (anchors & kKeepSize)
        newFar = f + (newNear - n);
    else
        newFar = int(f * factor);
    nearEdge = newNear;
    farEdge = newFar;
}

QRect DlgResizeHelper::ResizeRect(const QRect& rect, int hAnchors, int vAnchors, QSize size0, QSize size)
{
    // Edges as the far edge one past the last pixel.
    int left = rect.left();
    int right = rect.left() + rect.width();
    int top = rect.top();
    int bottom = rect.top() + rect.height();
    ResizeEdges(left, right, hAnchors, size0.width(), size.width());
    ResizeEdges(top, bottom, vAnchors, size0.height(), size.height());
    return QRect(left, top, right - left, bottom - top);
}

void DlgResizeHelper::Init(QWidget* dialog)
{
    m_controls.clear();
    m_dialog = dialog;
    if (!dialog)
        return;
    m_size0 = dialog->size();
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            Add(child);
}

DlgResizeHelper::CtrlSize* DlgResizeHelper::Add(QWidget* window)
{
    if (!m_dialog || !window)
        return nullptr;
    CtrlSize record;
    record.rect = window->geometry();
    record.window = window;
    m_controls.push_back(record);
    // Valid only until the next Add or Init, which may reallocate or empty the vector.
    return &m_controls.back();
}

bool DlgResizeHelper::SetAnchors(QWidget* window, int hAnchors, int vAnchors)
{
    for (CtrlSize& record : m_controls) {
        if (record.window == window && window) {
            record.hAnchors = hAnchors;
            record.vAnchors = vAnchors;
            return true;
        }
    }
    return false;
}

void DlgResizeHelper::OnSize()
{
    if (!m_dialog)
        return;
    const QSize size = m_dialog->size();
    for (const CtrlSize& record : m_controls)
        if (record.window)
            record.window->setGeometry(ResizeRect(record.rect, record.hAnchors, record.vAnchors, m_size0, size));
}
