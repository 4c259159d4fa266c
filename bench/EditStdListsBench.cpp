// The list members of the standard-edit family on the shipped lists, offscreen: a list field on
// list 34 (countries) opened with its whole list and closed; completion keystrokes in it; four
// typed digits of an activity code following the activity pane's list (list 39) and filling the
// name; and the activity pane filled from list 39.

#include "bench/BenchShippedConfig.h"
#include "bench/FormBench.h"
#include "controls/VyxCtrlEditStd.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/TeaorPaneDialog.h"
#include "widgets/CMFCListCtrlX.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// A page window whose frame has an activity pane filled from the shipped list 39.
class ListsBenchWindow : public CBenchPageWindow
{
public:
    CMFCListCtrlX* GetTeaorListCtrl() const override { return pane ? pane->List() : nullptr; }
    CTeaorPaneDialog* pane = nullptr;
};

struct ListsBenchPage
{
    ListsBenchPage()
    {
        g_bDesignerMode = false;
        CVyxCtrlEditStd::SetLookupConfig(&BenchShippedConfig());
        page = window.AddA4Page(doc);
        window.widget->resize(900, 1200);
        window.widget->show();
    }
    ~ListsBenchPage() { CVyxCtrlEditStd::SetLookupConfig(nullptr); }

    template <typename T, typename... Extra>
    T* Add(std::uint16_t id, int subType, int row, Extra... extra)
    {
        auto* f = new T(&window, page, id, 0, extra...);
        f->m_rcPos = CVyxRect{1000, 20000 - row * 650, 9000, 19500 - row * 650};
        f->m_bReadOnly = false;
        f->m_eSubType = subType;
        page->AddControl(f);
        return f;
    }
    static void Type(CVyxCtrlEdit* f, const QString& text)
    {
        f->m_pEditor->SetText(text);
        f->OnEditChanged();
    }

    ListsBenchWindow window;
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
};

void BM_ListFieldOpen34(benchmark::State& state)
{
    ListsBenchPage p;
    auto* f = p.Add<CVyxCtrlEditStdLst>(1, 6, 0, 34);
    for (auto _ : state) {
        f->OnClicked();
        if (!f->List())
            state.SkipWithError("no list: is list 34 loaded?");
        f->EndEdit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ListFieldOpen34)->Unit(benchmark::kMillisecond);

// Three keystrokes an iteration (divide by 3 for one).
void BM_ListFieldCompletionKeystrokes(benchmark::State& state)
{
    ListsBenchPage p;
    auto* f = p.Add<CVyxCtrlEditStdLst>(1, kEditCountryWithBtnLong, 0, 34);
    f->OnClicked();
    for (auto _ : state) {
        for (const char* typed : {"M", "Ma", "Mag"})
            ListsBenchPage::Type(f, QString::fromUtf8(typed));
        state.PauseTiming();
        ListsBenchPage::Type(f, QString());
        state.ResumeTiming();
    }
    f->EndEdit();
}
BENCHMARK(BM_ListFieldCompletionKeystrokes)->Unit(benchmark::kMillisecond);

// Four digits an iteration (divide by 4 for one), the last one filling the name.
void BM_TeaorCodeTyped(benchmark::State& state)
{
    ListsBenchPage p;
    CTeaorPaneDialog pane;
    pane.Fill(&BenchShippedConfig());
    p.window.pane = &pane;
    auto* code = p.Add<CVyxCtrlEditStdTeaorCode>(1, kEditTeaor, 0);
    auto* name = p.Add<CVyxCtrlEditStdTeaorName>(2, kEditTeaorName, 1);
    code->m_idConnectedNext = CKvrNode::ControlId(2, p.page->m_nPageId);
    name->m_idConnectedPrev = CKvrNode::ControlId(1, p.page->m_nPageId);
    const QString last = pane.List()->GetItemText(pane.List()->GetItemCount() - 1, 0);
    code->OnClicked();
    for (auto _ : state) {
        for (int n = 1; n <= last.size(); ++n)
            ListsBenchPage::Type(code, last.left(n));
        state.PauseTiming();
        if (name->GetValue().isEmpty())
            state.SkipWithError("the name was not filled");
        ListsBenchPage::Type(code, QString());
        state.ResumeTiming();
    }
    code->EndEdit();
}
BENCHMARK(BM_TeaorCodeTyped)->Unit(benchmark::kMillisecond);

void BM_TeaorPaneFill39(benchmark::State& state)
{
    CTeaorPaneDialog pane;
    for (auto _ : state) {
        if (!pane.Fill(&BenchShippedConfig()) || pane.List()->GetItemCount() == 0)
            state.SkipWithError("no list 39");
    }
}
BENCHMARK(BM_TeaorPaneFill39)->Unit(benchmark::kMillisecond);

} // namespace
