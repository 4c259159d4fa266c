#pragma once

// Keeps the children of a resizable dialog in place: each registered child keeps its distance to
// the edges it is anchored to, stretches between two anchored edges, or stays centred.

#include <QPointer>
#include <QWidget>

#include <vector>

// A rectangle with an exclusive right and bottom edge (the arithmetic of the layout rule).
struct CAnchorRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static CAnchorRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    friend bool operator==(const CAnchorRect&, const CAnchorRect&) = default;
};

class CAnchorLayout
{
public:
    enum : int {
        AnchorTop = 0x001,
        AnchorLeft = 0x002,
        AnchorRight = 0x004,
        AnchorBottom = 0x008,
        SnapTop = 0x100,
        SnapLeft = 0x200,
        SnapRight = 0x400,
        SnapBottom = 0x800,
    };

    CAnchorLayout() = default;
    CAnchorLayout(const CAnchorLayout&) = delete;
    CAnchorLayout& operator=(const CAnchorLayout&) = delete;

    // Sets the dialog and takes its current client rectangle as the last layout; call once the
    // dialog has its first size, before AddControl.
    void SetParent(QWidget* dialog);

    // Registers a child with its flags and its rectangle in the dialog's client coordinates.
    // False (nothing registered) without a dialog, without a child, or when the child is not
    // inside the dialog.
    bool AddControl(QWidget* child, int flags);

    // Lays out every registered child for the dialog's current client rectangle, in registration
    // order; false without a dialog. Children deleted meanwhile are passed over.
    bool Resize(bool repaint = true);

    // The rule for one child: its rectangle `child` laid out with `flags` when the client
    // rectangle changes from `last` to `now`.
    static CAnchorRect LayoutRect(const CAnchorRect& child, int flags, const CAnchorRect& last,
                                  const CAnchorRect& now);

    QWidget* m_pParent = nullptr;
    CAnchorRect m_rcLast;

private:
    struct Entry
    {
        QPointer<QWidget> child;
        int flags = 0;
        CAnchorRect rect;
    };
    std::vector<Entry> m_entries;
};
