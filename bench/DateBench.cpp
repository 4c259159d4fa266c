// Date-field editing: a click on a Year → Month → Day chain opens three filled editors and the
// calendar beside the first one, and the chain is closed again.

#include "bench/FormBench.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlDate.h"
#include "controls/VyxRect.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Builds three date fields on one page, links them in both directions and then opens and closes
// the chain in each iteration. The click goes to the last field while the calendar is expected at
// the first, so the whole chain has to be followed.
void BM_ClickOpensDateChainWithCalendar(benchmark::State& state)
{
    g_bDesignerMode = false;
    CBenchPageWindow window;
    CKvrEditorDoc doc;
    CDocPageSettings* page = window.AddA4Page(doc);
    window.widget->show();
    CVyxCtrlDate* fields[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* f = new CVyxCtrlDate(&window, page, std::uint16_t(1000 + i), i);
        f->m_eSubType = i; // Year, Month, Day
        // Fields are 1,500 wide with gaps of 300: 3000 to 4500, 4800 to 6300, 6600 to 8100.
        f->m_rcPos = CVyxRect{3000 + i * 1800, 20000, 4500 + i * 1800, 19500};
        page->AddControl(f);
        fields[i] = f;
    }
    // Two passes join 0 with 1 and 1 with 2; the outer ends stay unlinked.
    for (int i = 0; i < 2; ++i) {
        fields[i]->m_idConnectedNext = CKvrNode::ControlId(fields[i + 1]->GetId(), page->m_nPageId);
        fields[i + 1]->m_idConnectedPrev = CKvrNode::ControlId(fields[i]->GetId(), page->m_nPageId);
    }
    for (auto _ : state) {
        fields[2]->OnClicked();
        QApplication::processEvents();
        if (!fields[0]->m_pCalendar || !fields[2]->m_pEditor || fields[2]->m_strValue.isEmpty()) {
            state.SkipWithError("the chain did not open filled");
            break;
        }
        fields[0]->EndEdit(true);
        // Emptied so that the next click has to fill the fields again.
        for (CVyxCtrlDate* f : fields)
            f->m_strValue.clear();
        // processEvents does not carry out deferred deletions, so they are flushed here before the
        // next round.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ClickOpensDateChainWithCalendar)->Unit(benchmark::kMillisecond);

} // namespace
