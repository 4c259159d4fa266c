// The one sweep of the shared temporary folder: the run's working folders and the PDF copies'
// folders of ended programs go in one pass, each kind judged by its own lock; nothing else goes.
#include "core/RunFolderSweep.h"

#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::CTempFolder;
using testsupport::ReadAll;

namespace {

constexpr char kUserText[] = "a felhasználó levele";

bool Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets the folder's change time an hour back (after everything in it is made).
bool MakeOld(const QString& path)
{
    const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Descriptors of the locks the rows hold (as running programs), and a bind mount, undone at the end.
struct SHeld
{
    std::vector<int> fds;
    QByteArray mounted;
    ~SHeld()
    {
        for (int fd : fds)
            ::close(fd);
        if (!mounted.isEmpty())
            ::umount2(mounted.constData(), MNT_DETACH);
    }
};

} // namespace

// One temporary folder holding both kinds under every state a program leaves them in; one sweep
// of the program's kinds. A running program's lock is its kind's own (an open-file-description
// lock for a working folder, an flock for a PDF folder): a sweep that tried the other kind would
// find it free. A folder without its lock file keeps a file for the user when it is a working
// folder, and is an ended program's when it is an old PDF folder.
TEST(RunFolderSweep, OnePassTakesEachKindByItsOwnLock)
{
    CTempFolder folder;
    const QString temp = folder.Path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    SHeld held;
    const auto holdLock = [&](const QString& lockFile, runfolders::ELock kind) {
        const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        held.fds.push_back(fd);
        if (kind == runfolders::ELock::Flock)
            return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    };
    enum class EState { Ended, Running, NoLockOld, NoLockNew, MountedOver };
    const struct
    {
        const char* what;
        const runfolders::SKind& kind;
        EState state;
        bool goes;
    } rows[] = {
        {"an ended run's working folder", runfolders::kWorkFolders, EState::Ended, true},
        // Held as the program holds it: an open-file-description lock.
        {"a running program's working folder", runfolders::kWorkFolders, EState::Running, false},
        {"an old working folder without its lock file (a kept file)", runfolders::kWorkFolders, EState::NoLockOld, false},
        {"an ended program's PDF folder", runfolders::kPdfFolders, EState::Ended, true},
        // Held as the program holds it: an flock.
        {"a running program's PDF folder", runfolders::kPdfFolders, EState::Running, false},
        {"an old PDF folder without its lock file", runfolders::kPdfFolders, EState::NoLockOld, true},
        {"a PDF folder being made (no lock file yet)", runfolders::kPdfFolders, EState::NoLockNew, false},
        {"a folder of the user's bind-mounted over an ended run's working folder", runfolders::kWorkFolders,
         EState::MountedOver, false},
    };
    struct SMade
    {
        QString path;
        QString userFile; // a file that must stay, with its content
        bool made;
    };
    std::vector<SMade> made;
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = temp + u'/' + QString::fromLatin1(row.kind.prefix) + QStringLiteral("r%1").arg(++n);
        const QString lockFile = path + u'/' + QString::fromLatin1(row.kind.lockName);
        SMade entry{path, path + QStringLiteral("/munka.vyx"), false};
        if (row.state == EState::MountedOver) {
            if (testsupport::SkipRowWithoutRoot(row.what)) {
                made.push_back(entry);
                continue;
            }
            // The user's folder looks like an ended run's in every other way.
            const QString users = folder.Path(QStringLiteral("sajat%1").arg(n));
            entry.userFile = users + QStringLiteral("/level.txt");
            const bool ok = QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0700) == 0
                            && Put(entry.userFile, kUserText) && Put(users + u'/' + QString::fromLatin1(row.kind.lockName), {})
                            && ::chmod(QFile::encodeName(users).constData(), 0700) == 0;
            EXPECT_TRUE(ok);
            if (::mount(QFile::encodeName(users).constData(), QFile::encodeName(path).constData(), nullptr, MS_BIND,
                        nullptr) != 0) {
                ADD_FAILURE() << "no bind mount here: " << std::strerror(errno);
                made.push_back(entry);
                continue;
            }
            held.mounted = QFile::encodeName(path);
            entry.made = ok;
            made.push_back(entry);
            continue;
        }
        bool ok = QDir().mkpath(path + QStringLiteral("/al")) && Put(entry.userFile, kUserText)
                  && ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
        if (row.state == EState::Ended || row.state == EState::Running)
            ok = ok && Put(lockFile, {});
        if (row.state == EState::Running)
            ok = ok && holdLock(lockFile, &row.kind == &runfolders::kPdfFolders ? runfolders::ELock::Flock
                                                                              : runfolders::ELock::OfdLock);
        if (row.state != EState::NoLockNew)
            ok = ok && MakeOld(path);
        EXPECT_TRUE(ok);
        entry.made = ok;
        made.push_back(entry);
    }

    runfolders::SSweepOptions whole;
    whole.budgetMs = 0;
    const runfolders::SSweepResult result = runfolders::SweepEndedRuns(temp, runfolders::ProgramKinds(), whole);
    EXPECT_TRUE(result.whole);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        if (!made[i].made)
            continue;
        EXPECT_EQ(!QFileInfo::exists(made[i].path), rows[i].goes);
        if (!rows[i].goes) {
            EXPECT_EQ(ReadAll(made[i].userFile), QByteArray(kUserText));
        }
    }
}

// The program's end asks its sweep to stop and waits for it. An ended run's folder that holds a
// large tree is emptied subfolder by subfolder: a stop asked while it is emptied ends the sweep
// there (the rest goes at a later start), so the program's end never waits for the whole tree.
TEST(RunFolderSweep, AStopAskedWhileAnEndedFolderIsEmptiedEndsTheSweepThere)
{
    CTempFolder folder;
    const QString temp = folder.Path(QStringLiteral("tmp"));
    const QString ended = temp + u'/' + QString::fromLatin1(runfolders::kWorkFolders.prefix) + QStringLiteral("nagy01");
    constexpr int kSubfolders = 200;
    bool made = QDir().mkpath(ended) && Put(ended + u'/' + QString::fromLatin1(runfolders::kWorkFolders.lockName), {});
    for (int i = 0; made && i < kSubfolders; ++i)
        made = Put(ended + QStringLiteral("/k%1/lap.xml").arg(i), "x");
    ASSERT_TRUE(made && ::chmod(QFile::encodeName(ended).constData(), 0700) == 0);

    std::atomic<bool> stop{false};
    std::atomic<int> enteredAfterStop{0};
    SetRemoveTreeHook([&](int, const QByteArray&) {
        if (stop)
            ++enteredAfterStop;
        stop = true; // the program's end comes while the first subfolder is emptied
    });
    runfolders::SSweepOptions options;
    options.budgetMs = 0;
    options.stop = [&] { return stop.load(); };
    runfolders::SweepEndedRuns(temp, runfolders::ProgramKinds(), options);
    SetRemoveTreeHook({});
    EXPECT_LE(enteredAfterStop.load(), 1) << "subfolders emptied after the stop was asked";

    // Its lock file went with the folder's first files; the rest still goes at a later start.
    const runfolders::SSweepResult later = runfolders::SweepEndedRuns(temp, runfolders::ProgramKinds());
    EXPECT_EQ(later.removed, 1);
    EXPECT_FALSE(QFileInfo::exists(ended));
}

