// The combo list, the structured-address dialog and the folder tree: opening a combo whose list
// text holds 500 items; opening the address dialog over the shipped lists (31, 34, 35) and one
// postal-code lookup in it; expanding a folder of 2,000 subfolders. Offscreen.

#include "bench/BenchShippedConfig.h"
#include "bench/FormBench.h"
#include "controls/VyxCtrlCombo.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CMFCShellTreeCtrlX.h"
#include "widgets/CTagoltcimPropertyDlg.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times four interface operations on real widgets, with the data prepared before each loop. Where
// an operation has to be undone before the next round, as with the open combo, the shown dialog
// and the expanded folder, that step runs with the timer paused. The postcode benchmark instead
// switches between two values in one open dialog. Both dialog benchmarks share the config from
// BenchShippedConfig, while the combo and tree benchmarks set globals before their widgets are
// used.
void BM_ComboOpen500(benchmark::State& state)
{
    g_bDesignerMode = false;
    CBenchPageWindow window;
    CKvrEditorDoc doc;
    CDocPageSettings* page = window.AddA4Page(doc);
    window.widget->show();
    auto* combo = new CVyxCtrlCombo(&window, page, 1001, 0);
    combo->m_rcPos = CVyxRect{1000, 28000, 8000, 27400};
    QStringList items;
    for (int i = 0; i < 500; ++i)
        items << QStringLiteral("Tétel %1").arg(i);
    // Every item ends with a bar, the last one too: "Tétel 0|Tétel 1|" and so on.
    combo->m_strTextList = items.join(u'|') + u'|';
    combo->m_strValue = QStringLiteral("Tétel 250");
    page->AddControl(combo);
    for (auto _ : state) {
        combo->OnClicked();
        benchmark::DoNotOptimize(combo->InPlaceCombo());
        state.PauseTiming();
        combo->EndEdit();
        // The loop never returns to the event loop, so objects left to deleteLater would pile up
        // from round to round unless they are deleted here.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComboOpen500)->Unit(benchmark::kMillisecond);

void BM_AddressDialogOpen(benchmark::State& state)
{
    CConfig& config = BenchShippedConfig(); // loaded once, outside the timing
    {
        // Opened and destroyed once beforehand, so that costs of the very first showing do not
        // land in the first measured round.
        CTagoltcimPropertyDlg warm(900, 100, nullptr, &config);
        warm.show();
    }
    for (auto _ : state) {
        CTagoltcimPropertyDlg dialog(900, 100, nullptr, &config);
        dialog.show();
        benchmark::DoNotOptimize(dialog.Row(5));
        state.PauseTiming();
        dialog.hide();
        // The dialog is destroyed at the end of the loop body, after the timer resumes, so its
        // destruction counts in the result.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddressDialogOpen)->Unit(benchmark::kMillisecond);

void BM_AddressPostalCodeLookup(benchmark::State& state)
{
    CTagoltcimPropertyDlg dialog(900, 100, nullptr, &BenchShippedConfig());
    dialog.AllowCountryEdit(false);
    dialog.show();
    bool odd = false;
    for (auto _ : state) {
        // Two codes in turn, so that every round is a change the grid reports.
        dialog.Grid()->CommitText(dialog.Row(1), odd ? QStringLiteral("1055") : QStringLiteral("2100"));
        CTagoltcimPropertyDlg::s_nFilledByLookup = -1;
        odd = !odd;
    }
}
BENCHMARK(BM_AddressPostalCodeLookup)->Unit(benchmark::kMillisecond);

void BM_ShellTreeExpand2000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString big = dir.path() + QStringLiteral("/nagy");
    // Zero-padded names, mappa0000 to mappa1999, sort by name in numeric order.
    for (int i = 0; i < 2000; ++i)
        QDir().mkpath(big + QStringLiteral("/mappa%1").arg(i, 4, 10, QLatin1Char('0')));
    theConfig.m_strCommonDocumentsDir = dir.path();
    CMFCShellTreeCtrlX tree;
    tree.m_nRootId = CMFCShellTreeCtrlX::kRootCommon;
    tree.resize(300, 600);
    tree.show();
    // The temporary directory holds only "nagy", so the first child under the root is the folder
    // with the 2,000 entries.
    HTREEITEM folder = tree.GetRootItem()->child(0);
    for (auto _ : state) {
        folder->setExpanded(true);
        benchmark::DoNotOptimize(folder->childCount());
        state.PauseTiming();
        // Collapsed again untimed, so that each round starts from a closed folder.
        folder->setExpanded(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShellTreeExpand2000)->Unit(benchmark::kMillisecond);

} // namespace
