// Switching among open forms in the main frame (offscreen): 20 copies of the sample template
// "Minta.vyx" open, each switch activates the next window, which brings its page bar forward in
// the navigation bar, settles the panes for it and paints what changed. Goal: under 15 ms a switch.

#include "app/CMainFrame.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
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
        for (int i = 0; i < 20; ++i)
            if (!frame->FileOpen(QStringLiteral(QUILLON_MINTA_VYX), QStringLiteral("Minta %1").arg(i + 1), 12011)) {
                state.SkipWithError("the sample did not open");
                break;
            }
        const std::vector<CChildFrame*> children = frame->Children();
        QCoreApplication::processEvents();
        std::size_t next = 0;
        for (auto _ : state) {
            if (children.empty())
                break;
            next = (next + 7) % children.size(); // not the neighbour: every switch changes the bar
            frame->MdiArea()->setActiveSubWindow(children[next]);
            // The event loop's turn: posted messages, layouts and the painting of what changed.
            QCoreApplication::processEvents();
        }
        state.counters["forms"] = double(children.size());
    }
    platform::SetAppServices(previous);
}
BENCHMARK(BM_PanesSwitchAmong20Forms)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
