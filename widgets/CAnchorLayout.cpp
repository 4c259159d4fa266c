#include "widgets/CAnchorLayout.h"

#include <algorithm>

namespace {

// One axis of the rule: low/high are the child's edges, anchored at the low and/or high side.
void AnchorLayoutAxis(int& low, int& high, bool lowAnchored, bool highAnchored, int lastLow,
                      int lastHigh, int nowLow, int nowHigh)
{
    if (lowAnchored && highAnchored) {
        high += nowHigh - lastHigh; // stretches with the dialog
    } else if (highAnchored) {
        low += nowHigh - lastHigh;
        high += nowHigh - lastHigh;
    } else if (!lowAnchored) {
        // Centred: the two halves are truncated separately, so that growing and shrinking
        // back by an odd amount returns the child to where it was.
        const int shift = (nowHigh - nowLow) / 2 - (lastHigh - lastLow) / 2;
        low += shift;
        high += shift;
    }
}

} // namespace

void CAnchorLayout::SetParent(QWidget* dialog)
{
    m_pParent = dialog;
    m_rcLast = dialog != nullptr ? CAnchorRect::FromQRect(dialog->rect()) : CAnchorRect{};
}

bool CAnchorLayout::AddControl(QWidget* child, int flags)
{
    if (m_pParent == nullptr || child == nullptr || child == m_pParent || !m_pParent->isAncestorOf(child))
        return false;
    const QPoint topLeft = child->mapTo(m_pParent, QPoint(0, 0));
    m_entries.push_back({child, flags, CAnchorRect::FromQRect(QRect(topLeft, child->size()))});
    return true;
}

CAnchorRect CAnchorLayout::LayoutRect(const CAnchorRect& child, int flags, const CAnchorRect& last,
                                      const CAnchorRect& now)
{
    CAnchorRect r = child;
    AnchorLayoutAxis(r.left, r.right, (flags & AnchorLeft) != 0, (flags & AnchorRight) != 0, last.left,
                     last.right, now.left, now.right);
    AnchorLayoutAxis(r.top, r.bottom, (flags & AnchorTop) != 0, (flags & AnchorBottom) != 0, last.top,
                     last.bottom, now.top, now.bottom);
    if (flags & SnapTop)
        r.top = now.top;
    if (flags & SnapLeft)
        r.left = now.left;
    if (flags & SnapRight)
        r.right = now.right;
    if (flags & SnapBottom)
        r.bottom = now.bottom;
    return r;
}

bool CAnchorLayout::Resize(bool repaint)
{
    if (m_pParent == nullptr)
        return false;
    const CAnchorRect now = CAnchorRect::FromQRect(m_pParent->rect());
    for (Entry& e : m_entries) {
        e.rect = LayoutRect(e.rect, e.flags, m_rcLast, now);
        QWidget* child = e.child.data();
        if (child == nullptr)
            continue;
        QRect target = e.rect.ToQRect();
        // Children below an inner widget are placed in their own parent's coordinates.
        if (QWidget* holder = child->parentWidget(); holder != nullptr && holder != m_pParent)
            target.moveTopLeft(holder->mapFrom(m_pParent, target.topLeft()));
        // A rectangle turned inside out by shrinking is shown empty, never negative.
        target.setWidth(std::max(0, target.width()));
        target.setHeight(std::max(0, target.height()));
        child->setGeometry(target);
        if (repaint)
            child->update();
    }
    m_rcLast = now;
    return true;
}
