#pragma once

// A set of windows whose painting is suspended: windows that use it skip painting while
// IsLocked answers true for them. The owner (when given) starts locked.

#include <QPointer>
#include <QWidget>

#include <set>

class CPaintLockSet
{
public:
    explicit CPaintLockSet(QWidget* owner = nullptr);
    ~CPaintLockSet(); // removes the owner, without redrawing

    bool IsLocked(const QWidget* window) const;
    // Adds the window (null: the owner; nothing when both are null). Each window is held once.
    void Lock(QWidget* window = nullptr);
    // Removes the window (null: the owner, which is then forgotten); redraws it at once when
    // asked. Nothing for a window that is not in the set.
    void Unlock(QWidget* window = nullptr, bool bRedraw = true);
    // Empties the set without redrawing.
    void UnlockAll();

private:
    std::set<const QWidget*> m_windows;
    QPointer<QWidget> m_owner;
};
