#pragma once

// The mark of a running copy on its temporary folder: every running copy of the program holds a
// shared lock on one file of the folder for as long as it runs, "-d" copies too (they never
// register for hand-overs, so the single-instance socket cannot tell of them). A start that gets
// the lock exclusively knows that no other copy uses the folder and may empty it; it then keeps
// the lock shared like every other copy.

#include <QString>

class CTempFolderLock
{
public:
    // What Take found.
    enum class Hold {
        None,      // the lock file could not be made or locked: nothing is known of other copies
        Alone,     // held exclusively: no other copy uses the folder (Share() once it is emptied)
        Shared,    // held shared: another copy uses the folder
    };

    // The lock file's name in the folder; the folder's emptying leaves it.
    static constexpr char16_t kFileName[] = u".quillon-running.lock";

    CTempFolderLock() = default;
    // Releases the lock.
    ~CTempFolderLock();
    CTempFolderLock(const CTempFolderLock&) = delete;
    CTempFolderLock& operator=(const CTempFolderLock&) = delete;

    // Takes the lock of the folder (its file made when missing, never through a link). Held
    // already for the same folder: the hold is judged again on the same file. Another folder:
    // the old lock is released first. A copy that is emptying the folder at this moment is
    // waited for at most waitMs; after that the lock is held shared or not at all.
    Hold Take(const QString& folder, int waitMs = 5000);
    // Turns an exclusive hold into a shared one in one step (no other start can come between).
    void Share();
    // Releases the lock (nothing when none is held).
    void Release();
    // The folder whose lock is held; empty when none.
    const QString& Folder() const { return m_folder; }

private:
    int m_fd = -1;
    QString m_folder;
};
