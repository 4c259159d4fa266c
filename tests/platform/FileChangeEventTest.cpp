#include "platform/CFileChangeEvent.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using platform::CFileChangeEvent;
using testsupport::CTempFolder;

namespace {

// Collects the ids the watcher reports.
struct WatchRecorder
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> ids;

    CFileChangeEvent::Notify Notify()
    {
        return [this](int id) {
            std::lock_guard lock(mutex);
            ids.push_back(id);
            changed.notify_all();
        };
    }
    // Waits until an id arrives (true) or the time is up.
    bool WaitFor(int id, int ms = 5000)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    }
    std::vector<int> Taken()
    {
        std::lock_guard lock(mutex);
        std::vector<int> out;
        out.swap(ids);
        return out;
    }
};

void WatchTestWriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(bytes);
}

// Waits until the worker reports its watched folders.
bool WatchTestWaitWatching(const CFileChangeEvent& watcher, size_t count)
{
    for (int i = 0; i < 500; ++i) {
        if (watcher.WatchedFolders().size() == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(FileChangeEvent, NameChangesInSubtreesReportTheirFolder)
{
    CTempFolder common;
    CTempFolder own;
    QDir(own.Path(QString())).mkpath(QStringLiteral("a/b"));
    WatchTestWriteFile(own.Path(QStringLiteral("a/b/old.vyx")), "x");
    WatchRecorder recorder;
    CFileChangeEvent watcher(recorder.Notify());
    watcher.AddFolder(common.Path(QString()), 12009);
    watcher.AddFolder(own.Path(QString()) + QStringLiteral("/"), 12010);
    watcher.StartWatching();
    ASSERT_TRUE(WatchTestWaitWatching(watcher, 2));

    // A file created in a subfolder reports the own-documents id only.
    WatchTestWriteFile(own.Path(QStringLiteral("a/b/new.vyx")), "x");
    ASSERT_TRUE(recorder.WaitFor(12010));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int id : recorder.Taken())
        EXPECT_EQ(id, 12010);

    // Contents, no names: nothing.
    WatchTestWriteFile(own.Path(QStringLiteral("a/b/old.vyx")), "more");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(recorder.Taken().empty());

    // A folder made after the start is watched too (its own new file is seen).
    ASSERT_TRUE(QDir(common.Path(QString())).mkdir(QStringLiteral("uj")));
    ASSERT_TRUE(recorder.WaitFor(12009));
    recorder.Taken();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    recorder.Taken();
    WatchTestWriteFile(common.Path(QStringLiteral("uj/x.vyx")), "x");
    EXPECT_TRUE(recorder.WaitFor(12009));

    // A rename and a delete are name changes.
    recorder.Taken();
    ASSERT_TRUE(QFile::rename(own.Path(QStringLiteral("a/b/new.vyx")), own.Path(QStringLiteral("a/b/renamed.vyx"))));
    EXPECT_TRUE(recorder.WaitFor(12010));
    watcher.StopWatching();
    EXPECT_FALSE(watcher.IsWatching());
    watcher.StopWatching(); // a second stop does nothing
}

TEST(FileChangeEvent, ListRulesAndMissingFoldersRetriedAtNextStart)
{
    CTempFolder base;
    const QString present = base.Path(QStringLiteral("Present"));
    const QString later = base.Path(QStringLiteral("Later"));
    ASSERT_TRUE(QDir().mkpath(present));
    WatchRecorder recorder;
    CFileChangeEvent watcher(recorder.Notify());
    watcher.AddFolder(present, 12009);
    watcher.AddFolder(later, 12010);
    // Exactly the same path is not added again; another letter case is another folder here.
    watcher.AddFolder(present + QStringLiteral("/"), 1);
    watcher.AddFolder(base.Path(QStringLiteral("present")), 2);
    ASSERT_EQ(watcher.Folders().size(), 3u);
    EXPECT_EQ(watcher.Folders()[0].first, present);

    // The missing folder does not keep the present one from being watched.
    watcher.StartWatching();
    ASSERT_TRUE(WatchTestWaitWatching(watcher, 1));
    WatchTestWriteFile(present + QStringLiteral("/a.vyx"), "x");
    EXPECT_TRUE(recorder.WaitFor(12009));

    // Made meanwhile, it is watched after the next start.
    ASSERT_TRUE(QDir().mkpath(later));
    watcher.StopWatching();
    watcher.StartWatching();
    ASSERT_TRUE(WatchTestWaitWatching(watcher, 2));
    WatchTestWriteFile(later + QStringLiteral("/b.vyx"), "x");
    EXPECT_TRUE(recorder.WaitFor(12010));

    // Adding while watching restarts the worker with the longer list.
    CTempFolder extra;
    watcher.AddFolder(extra.Path(QString()), 7);
    EXPECT_TRUE(watcher.IsWatching());
    ASSERT_TRUE(WatchTestWaitWatching(watcher, 3));
    WatchTestWriteFile(extra.Path(QStringLiteral("c.vyx")), "x");
    EXPECT_TRUE(recorder.WaitFor(7));
    watcher.ClearFolders();
    EXPECT_FALSE(watcher.IsWatching());
    EXPECT_TRUE(watcher.Folders().empty());
}

} // namespace
