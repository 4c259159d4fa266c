#pragma once

// The private folders a running program keeps in the shared temporary folder, and the one sweep
// that removes those whose program ended: the run's working folder (quillon-work-XXXXXX) and the
// folders of PDF copies (quillon-pdf-XXXXXX). Each holds a lock file its program keeps locked
// while it runs; a folder whose lock is free belongs to a program that ended, however it ended.
//
// The shared temporary folder may hold any number of entries of other users under the same
// names, so the program's sweep runs on a thread of its own (a start never waits for it), reads
// the folder entry by entry, looks at a foreign entry with one fstatat, and stops after a time
// budget, leaving the rest to the next start.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace runfolders {

// How a kind of folder's lock file is locked. The kinds keep the locks their programs have
// always taken: an flock and an open-file-description lock do not see each other, so a sweep
// that tried the other kind would take a running older program's folder for an ended one's.
enum class ELock {
    Flock,   // flock(LOCK_EX)
    OfdLock, // fcntl(F_OFD_SETLK), a write lock on the whole file
};

// One kind of private folder.
struct SKind
{
    const char* prefix;   // the folders' names start with it
    const char* lockName; // the lock file inside
    ELock lock;
    // A folder without its lock file: false, never an ended program's (one being made, or one
    // that keeps a file for the user); true, an ended program's once older than 10 minutes.
    bool locklessEnds;
};

// The run's working folder: a folder without its lock file keeps a file for the user.
extern const SKind kWorkFolders;
// The PDF copies' folders.
extern const SKind kPdfFolders;

// Makes and takes the lock of a folder of kind just made (kept open, not inherited by child
// processes): a file descriptor, or -1. The file is made anew under another name, locked, and
// only then given its own name, so that no sweep ever finds the folder's lock free while its
// program lives; nothing is opened through a link.
int LockNewFolder(const QString& folder, const SKind& kind);

// How long the program's sweep works at most.
inline constexpr int kSweepBudgetMs = 3000;

struct SSweepOptions
{
    // The time the sweep may take (0: no limit).
    int budgetMs = kSweepBudgetMs;
    // Asked before each entry of a kind's name and before each entry inside a folder being
    // emptied (any thread); true ends the sweep there (the budget likewise). A folder left
    // half-emptied goes at a later sweep.
    std::function<bool()> stop;
    // Called with each entry of a kind's name before it is looked at (tests).
    std::function<void(const QByteArray& name)> entry;
};

struct SSweepResult
{
    int removed = 0;   // folders of ended programs removed
    int leftAlone = 0; // entries under the kinds' names that are not this user's private folders
    bool whole = true; // false: stopped (asked to, or out of time) before the last entry
};

// Removes, in one pass over folder (empty: the system's temporary folder), the private folders of
// the kinds whose program ended: only this user's own folders (0700, on the temporary folder's
// own mount, reached without a link) whose lock file is this user's plain file and free (or, for
// a kind that allows it, missing in a folder older than 10 minutes); each emptied through
// descriptors, a link removed as a link and never followed, no mount entered, and removed by its
// name only while the name is still that folder.
SSweepResult SweepEndedRuns(const QString& folder, const std::vector<const SKind*>& kinds,
                            const SSweepOptions& options = {});

// The kinds the program's sweep takes: every kind.
const std::vector<const SKind*>& ProgramKinds();

// The program's sweep of folder (every kind) on a thread of its own, started at construction;
// the destructor asks it to stop and waits for it (it stops at the next entry).
class CFolderSweep
{
public:
    CFolderSweep(const QString& folder, SSweepOptions options);
    ~CFolderSweep();
    CFolderSweep(const CFolderSweep&) = delete;
    CFolderSweep& operator=(const CFolderSweep&) = delete;

    // Waits for the sweep to end and returns what it did.
    SSweepResult Wait();

private:
    std::atomic<bool> m_stop{false};
    SSweepResult m_result;
    std::thread m_thread;
};

// Starts the program's one sweep of the system's temporary folder (the first call; later calls do
// nothing) and returns at once. It ends by itself, or is stopped when the program ends. The
// program's start calls it; so does the first PDF copy of a program that started otherwise.
void StartProgramSweep();

// Tests: what the program's sweep calls on its thread, with each entry it looks at and when it
// ends (also when stopped at the program's end: only calls of the C library there). Set before
// the program's sweep starts.
void SetProgramSweepHooks(std::function<void(const QByteArray& name)> entry,
                          std::function<void(const SSweepResult&)> ended);

} // namespace runfolders
