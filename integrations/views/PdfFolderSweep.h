#pragma once

// The private folders of PDF copies (quillon-pdf-XXXXXX in the temporary folder, each locked by
// its program while it runs) and their sweep: the folders a program no longer running left are
// removed. The shared temporary folder may hold any number of folders of other users under the
// same names, so the program's sweep runs on a thread of its own (no open waits for it), looks
// at a foreign entry with one fstatat, and stops after a time budget, leaving the rest to the
// next start.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace pdffolders {

// The private folders' names in the temporary folder.
extern const QString kFolderPrefix;

// Makes and takes the lock of a folder just made (kept open, not inherited by child processes): a
// file descriptor, or -1. The file is made anew, never opened through a link.
int LockNewFolder(const QString& folder);

// How long the program's sweep works at most; what it has not reached by then waits for the next
// start.
inline constexpr int kSweepBudgetMs = 3000;

struct SSweepOptions
{
    // The time the sweep may take (0: no limit).
    int budgetMs = kSweepBudgetMs;
    // Asked before each entry (any thread); true ends the sweep there.
    std::function<bool()> stop;
    // Called with each entry of the program's names before it is looked at (tests).
    std::function<void(const QByteArray& name)> entry;
};

struct SSweepResult
{
    int removed = 0;   // folders of ended programs removed
    int leftAlone = 0; // entries under the program's names that are not this user's private folders
    bool whole = true; // false: stopped (asked to, or out of time) before the last entry
};

// Removes the private folders in folder (empty: the system's temporary folder) whose program
// ended: only this user's own folders (0700, reached without a link) whose lock is free, or that
// have no lock and are older than 10 minutes; each emptied through descriptors, a link removed as
// a link and never followed.
SSweepResult SweepEndedCopies(const QString& folder, const SSweepOptions& options = {});

// A sweep on a thread of its own, started at construction; the destructor asks it to stop and
// waits for it (it stops at the next entry).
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
// nothing) and returns at once. It ends by itself, or is stopped when the program ends.
void StartProgramSweep();

// Tests: what the program's sweep calls on its thread, with each entry it looks at and when it
// ends (also when stopped at the program's end: only calls of the C library there). Set before
// the program's first prepared PDF.
void SetProgramSweepHooks(std::function<void(const QByteArray& name)> entry,
                          std::function<void(const SSweepResult&)> ended);

} // namespace pdffolders
