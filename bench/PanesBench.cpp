// Switching among open forms in the main frame (offscreen): 20 copies of the sample template
// "Minta.vyx" open under distinct names (one file is one window), each switch activates another
// window, which brings its page bar forward in
// the navigation bar, settles the panes for it and paints what changed. Goal: under 15 ms a switch.

#include "app/CMainFrame.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

void BM_PanesSwitchAmong20Forms(benchmark::State& state)
{
    QTemporaryDir dir;
    platform::CHeadlessAppServices services(dir.filePath(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    g_bDesignerMode = false;
    g_dZoom = 1.0;
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        frame->OnCreate();
        frame->resize(1400, 900);
        frame->show();
        for (int i = 0; i < 20; ++i) {
            // A file open already only comes forward: each window gets a copy of its own.
            const QString copy = dir.filePath(QStringLiteral("Minta%1.vyx").arg(i + 1));
            if (!QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), copy)
                || !frame->FileOpen(copy, QStringLiteral("Minta %1").arg(i + 1), 12011)) {
                state.SkipWithError("the sample did not open");
                break;
            }
        }
        const std::vector<CChildFrame*> children = frame->Children();
        if (children.size() != 20)
            state.SkipWithError("not 20 windows");
        QCoreApplication::processEvents();
        std::size_t next = 0;
        for (auto _ : state) {
            if (children.empty())
                break;
            next = (next + 7) % children.size(); // not the neighbour: every switch changes the bar
            frame->ActivateChild(children[next]);
            // The event loop's turn: posted messages, layouts and the painting of what changed.
            QCoreApplication::processEvents();
        }
        state.counters["forms"] = double(children.size());
    }
    platform::SetAppServices(previous);
}
BENCHMARK(BM_PanesSwitchAmong20Forms)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
