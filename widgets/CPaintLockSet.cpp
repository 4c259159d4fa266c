/*
 * Holds the addresses of windows whose painting is suspended, without owning them.
 */
#include "widgets/CPaintLockSet.h"

CPaintLockSet::CPaintLockSet(QWidget* owner)
    : m_owner(owner)
{
    if (owner)
        m_windows.insert(owner);
}

CPaintLockSet::~CPaintLockSet()
{
    m_windows.erase(m_owner.data());
}

bool CPaintLockSet::IsLocked(const QWidget* window) const
{
    return window && m_windows.count(window) != 0;
}

void CPaintLockSet::Lock(QWidget* window)
{
    if (!window)
        window = m_owner.data();
    if (window)
        m_windows.insert(window);
}

void CPaintLockSet::Unlock(QWidget* window, bool bRedraw)
{
    const bool forOwner = !window || window == m_owner.data();
    if (!window)
        window = m_owner.data();
    // A window that was not locked gets no repaint, and the owner is not forgotten either.
    if (!window || m_windows.erase(window) == 0)
        return;
    // The window has already left the set, so its paint code finds it unlocked.
    if (bRedraw)
        window->repaint();
    if (forOwner)
        m_owner = nullptr;
}

void CPaintLockSet::UnlockAll()
{
    m_windows.clear();
}
