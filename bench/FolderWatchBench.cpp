// A copy into the shown own documents folder while the program runs (offscreen main frame): another
// thread creates 2,000 files there, and the time runs until the program is idle again (the tree
// lists every file and no rebuild waits). Counters: the copy itself, the time from the copy's end
// to idle, the rebuilds of a round, and one rebuild of the 2,000-file tree alone. Goal: idle
// under one second after the copy beyond the rebuild itself. Argument 1 adds a rebuild for every
// message of the watcher, as the frame did before it merged them, for comparison.

#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "pages/FormGlobals.h"
#include "platform/CFileChangeEvent.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCShellTreeCtrlX.h"
#include "widgets/CShellTreeDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace {

constexpr int kFolderWatchFiles = 2000;

// Runs the event loop until the condition holds (false after a minute).
bool FolderWatchUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(std::chrono::minutes(1));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!done())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void BM_FolderWatch2000Creations(benchmark::State& state)
{
    const bool perMessage = state.range(0) == 1;
    QTemporaryDir dir;
    platform::CHeadlessAppServices services(dir.filePath(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    g_bDesignerMode = false;
    const QString own = dir.filePath(QStringLiteral("Saját"));
    QDir().mkpath(own + QStringLiteral("/Mappa"));
    QDir().mkpath(dir.filePath(QStringLiteral("Közös")));
    const QString savedOwn = std::exchange(theConfig.m_strUserDocumentsDir, own);
    const QString savedCommon = std::exchange(theConfig.m_strCommonDocumentsDir, dir.filePath(QStringLiteral("Közös")));
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        frame->OnCreate();
        frame->resize(1400, 900);
        frame->show();
        CMFCShellTreeCtrlX* tree = frame->ShellTreeDlg(348)->Tree();
        int rebuilds = 0;
        QObject::connect(tree, &CMFCShellTreeCtrlX::rebuilt, [&rebuilds] { ++rebuilds; });
        platform::CMainThreadMessages& messages = platform::CMainThreadMessages::Instance();
        int cookie = -1;
        if (perMessage)
            cookie = messages.Subscribe(platform::RegisterNamedMessage(QStringLiteral("RM_REFRESHTREE")),
                                        [&frame](std::uintptr_t kind, std::intptr_t) {
                                            frame->RefreshShellTree(int(kind), true);
                                        });
        const auto listed = [tree] {
            HTREEITEM root = tree->GetRootItem();
            return root ? root->childCount() : 0;
        };
        if (!FolderWatchUntil([&] { return !frame->FolderWatcher()->WatchedFolders().empty(); }))
            state.SkipWithError("the folder is not watched");
        double copyMs = 0;
        double afterCopyMs = 0;
        double totalRebuilds = 0;
        int round = 0;
        for (auto _ : state) {
            rebuilds = 0;
            std::atomic<bool> copied{false};
            std::atomic<qint64> copyNs{0};
            QElapsedTimer clock;
            clock.start();
            std::thread copier([&, round] {
                QElapsedTimer copyClock;
                copyClock.start();
                for (int i = 0; i < kFolderWatchFiles; ++i) {
                    QFile file(own + QStringLiteral("/%1 kérelem %2.vyx").arg(round).arg(i, 4, 10, QChar(u'0')));
                    if (file.open(QIODevice::WriteOnly))
                        file.write("x");
                }
                copyNs = copyClock.nsecsElapsed();
                copied = true;
            });
            const bool idle = FolderWatchUntil(
                [&] { return copied && !frame->IsShellTreeRefreshPending() && listed() == kFolderWatchFiles + 1; });
            const qint64 total = clock.nsecsElapsed();
            copier.join();
            state.SetIterationTime(double(total) / 1e9);
            if (!idle) {
                state.SkipWithError("the tree did not settle");
                break;
            }
            copyMs += double(copyNs) / 1e6;
            afterCopyMs += double(total - copyNs) / 1e6;
            totalRebuilds += rebuilds;
            // Back to the folder alone, the late messages of the round handled.
            for (const QString& name : QDir(own).entryList(QDir::Files))
                QFile::remove(own + u'/' + name);
            FolderWatchUntil([&] { return !frame->IsShellTreeRefreshPending() && listed() == 1; });
            QElapsedTimer quiet;
            quiet.start();
            FolderWatchUntil([&] { return quiet.elapsed() > 300; });
            ++round;
        }
        const double rounds = double(std::max<int64_t>(state.iterations(), 1));
        state.counters["rebuilds"] = totalRebuilds / rounds;
        state.counters["copy_ms"] = copyMs / rounds;
        state.counters["after_copy_ms"] = afterCopyMs / rounds;
        // One rebuild of the tree of 2,000 files alone.
        for (int i = 0; i < kFolderWatchFiles; ++i) {
            QFile file(own + QStringLiteral("/kérelem %1.vyx").arg(i, 4, 10, QChar(u'0')));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
        FolderWatchUntil([&] { return !frame->IsShellTreeRefreshPending() && listed() == kFolderWatchFiles + 1; });
        QElapsedTimer rebuild;
        rebuild.start();
        constexpr int kRebuilds = 5;
        for (int i = 0; i < kRebuilds; ++i)
            tree->Refresh(true);
        state.counters["rebuild_ms"] = double(rebuild.nsecsElapsed()) / 1e6 / kRebuilds;
        if (cookie >= 0)
            messages.Unsubscribe(cookie);
        state.SetLabel(perMessage ? "a rebuild per message" : "merged");
    }
    theConfig.m_strUserDocumentsDir = savedOwn;
    theConfig.m_strCommonDocumentsDir = savedCommon;
    platform::SetAppServices(previous);
}
BENCHMARK(BM_FolderWatch2000Creations)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
