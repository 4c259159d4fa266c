#pragma once

// The mark of a running copy on its temporary folder: every running copy of the program holds a
// shared lock on one file of the folder for as long as it runs, "-d" copies too (they never
// register for hand-overs, so the single-instance socket cannot tell of them). A start that gets
// the lock exclusively knows that no other copy uses the folder and may empty it; it then keeps
// the lock shared like every other copy. A copy at its end takes the lock exclusively the same way
// to learn whether it is the last one on the folder.
//
// Besides, every copy holds a shared lock on the folder itself from its start to its end, also
// while it still waits for the file's lock: a copy is "alone" only when no other one holds that
// too. The folder cannot be deleted from under the running copies as the lock file can, and a
// copy waiting for an emptying copy counts from its first moment, so neither a deleted lock file
// nor the moment an emptying copy ends lets a start take the folder for its own.
//
// While the lock is shared, a watcher thread keeps it: a start that could not take it at once
// takes it as soon as the copy emptying the folder has done, and a lock file deleted from under
// the running copies (or the folder put back anew) is made again and held.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class CTempFolderLock
{
public:
    // What Take found.
    enum class Hold {
        None,   // the lock file could not be made or locked: nothing is known of other copies
        Alone,  // held exclusively: no other copy uses the folder (Share() once it is emptied)
        Shared, // held shared: another copy uses the folder
        Later,  // another copy held it exclusively for the whole wait: taken shared once it can be
    };

    // The lock file's name in the folder; the folder's emptying leaves it.
    static constexpr char16_t kFileName[] = u".quillon-running.lock";

    CTempFolderLock() = default;
    // Releases the lock.
    ~CTempFolderLock();
    CTempFolderLock(const CTempFolderLock&) = delete;
    CTempFolderLock& operator=(const CTempFolderLock&) = delete;

    // Takes the lock of the folder (its file made when missing, never through a link). Held
    // already for the same folder: the hold is judged again, on the folder's present lock file.
    // Another folder: the old lock is released first. A copy that is emptying the folder at this
    // moment is waited for at most waitMs; after that the lock is taken later (Hold::Later).
    // Alone is only given for the folder's present lock file, never for a deleted one, and never
    // while another copy holds the folder itself (nor where the folder cannot be locked).
    Hold Take(const QString& folder, int waitMs = 5000);
    // Turns an exclusive hold into a shared one in one step (no other start can come between).
    void Share();
    // Turns the shared hold into an exclusive one when no other copy holds the folder's lock
    // file or the folder; false (the hold unchanged) when one does, when the hold is not taken
    // yet, or when the file held is no longer the folder's. Share() or Release() ends the
    // exclusive hold.
    bool TryAlone();
    // Releases the lock (nothing when none is held).
    void Release();
    // The folder whose lock is held or awaited; empty when none.
    QString Folder() const;
    // True while a lock (shared or exclusive) is held; false when none is, or it is still awaited.
    bool Holds() const;

private:
    // Whether the descriptor's file is the folder's lock file now (not deleted, not replaced).
    bool IsFolderFile(int fd) const;
    // Opens (makes) the folder's lock file; -1 when it cannot be made or is no plain file.
    int OpenFile() const;
    // Holds the folder itself shared (again, when it was put back anew); false when it cannot.
    bool HoldFolder();
    // Whether another holder than this one has the folder locked; true too when this one holds
    // no lock on the folder (nothing is known then).
    bool OthersOnFolder() const;
    void StartKeeper();
    void StopKeeper();
    void Keep();

    mutable std::mutex m_mutex;
    int m_fd = -1;
    int m_dirFd = -1; // the folder, held shared for the whole hold
    bool m_pending = false; // the shared lock is still to be taken
    QString m_folder;
    QByteArray m_path; // the lock file's path

    std::thread m_keeper;
    std::condition_variable m_keeperWake;
    bool m_keeperStop = false;
};
