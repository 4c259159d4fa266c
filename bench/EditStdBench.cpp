// The standard-edit family on the shipped postal-code list (35): the keystrokes "1", "10", "105"
#include <QCoreApplication>
// in a postal-code field and "B", "Bu", "Bud" in a settlement field (query, list refill, size,
// place), and opening / closing a 10-line "Multiline" chain of 1,000 characters. Offscreen.

#include "bench/BenchShippedConfig.h"
#include "bench/FormBench.h"
#include "config/CConfig.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlEditStd.h"
#include "controls/VyxRect.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A page with an address chain (postal code, settlement, district) or a line chain.
struct EditStdBenchPage
{
    // The lookup configuration is a static setting of CVyxCtrlEditStd, shared by all such fields,
    // so it is set before a field can be added or clicked.
    EditStdBenchPage()
    {
        g_bDesignerMode = false;
        CVyxCtrlEditStd::SetLookupConfig(&BenchShippedConfig());
        page = window.AddA4Page(doc);
        window.widget->show();
    }
    // Clears the shared lookup again. Two of these pages alive at once would disturb each other:
    // the first one destroyed takes the configuration from the other.
    ~EditStdBenchPage() { CVyxCtrlEditStd::SetLookupConfig(nullptr); }

    // T must be constructible from window, page, id and a final 0. Rows go down by 650: row 2 has
    // top 26700 and bottom 26200. The right edge is fixed at 19000, so a larger left makes the
    // field narrower.
    template <typename T>
    T* Add(std::uint16_t id, int subType, int row, int left = 1000)
    {
        auto* f = new T(&window, page, id, 0);
        f->m_rcPos = CVyxRect{left, 28000 - row * 650, 19000, 27500 - row * 650};
        f->m_bReadOnly = false;
        f->m_eSubType = subType;
        page->AddControl(f);
        return f;
    }
    void Link(const std::vector<CVyxCtrlEdit*>& chain)
    {
        // Comparing i + 1 with the size keeps an empty chain harmless; size() - 1 would wrap round
        // to a huge unsigned number. A chain of one field gets no links.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            chain[i]->m_idConnectedNext = CKvrNode::ControlId(chain[i + 1]->GetId(), page->m_nPageId);
            chain[i + 1]->m_idConnectedPrev = CKvrNode::ControlId(chain[i]->GetId(), page->m_nPageId);
        }
    }
    // Replaces the whole text and then reports the change, so a keystroke is given as everything
    // typed so far: "1", "10", "105". The field must be open, because m_pEditor is used without a
    // check.
    static void Type(CVyxCtrlEdit* f, const QString& text)
    {
        f->m_pEditor->SetText(text);
        f->OnEditChanged();
    }

    CBenchPageWindow window;
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
};

// Three keystrokes an iteration (divide by 3 for one).
void BM_PostalCodeKeystrokes(benchmark::State& state)
{
    EditStdBenchPage p;
    auto* zip = p.Add<CVyxCtrlEditStdZipCode>(1, kEditZipCode, 0);
    auto* city = p.Add<CVyxCtrlEditStdCity>(2, kEditCity, 1);
    auto* district = p.Add<CVyxCtrlEditStd>(3, kEditDistrict, 2);
    zip->m_strXmlName = QStringLiteral("Irsz");
    city->m_strXmlName = QStringLiteral("Helyiseg");
    district->m_strXmlName = QStringLiteral("Kerulet");
    p.Link({zip, city, district});
    // Opened once, outside the timing, and left open for the whole run, as Type needs the editor
    // in each iteration.
    zip->OnClicked();
    for (auto _ : state) {
        for (const char* typed : {"1", "10", "105"})
            EditStdBenchPage::Type(zip, QString::fromLatin1(typed));
        // Without a list the keystrokes would have measured next to nothing, so the run is marked
        // as failed instead of giving a flattering time.
        if (!zip->List())
            state.SkipWithError("no list: is list 35 loaded?");
        // Emptying the field is not one of the three keystrokes, so it happens while the clock
        // stands; the next iteration again starts from an empty field.
        state.PauseTiming();
        EditStdBenchPage::Type(zip, QString());
        state.ResumeTiming();
    }
    zip->EndEdit();
}
BENCHMARK(BM_PostalCodeKeystrokes)->Unit(benchmark::kMillisecond);

// Three keystrokes an iteration; "Bud" completes Budapest and hands the edit to the postal code.
void BM_SettlementKeystrokes(benchmark::State& state)
{
    EditStdBenchPage p;
    auto* zip = p.Add<CVyxCtrlEditStdZipCode>(1, kEditZipCode, 0);
    auto* city = p.Add<CVyxCtrlEditStdCity>(2, kEditCity, 1);
    auto* district = p.Add<CVyxCtrlEditStd>(3, kEditDistrict, 2);
    zip->m_strXmlName = QStringLiteral("Irsz");
    city->m_strXmlName = QStringLiteral("Helyiseg");
    district->m_strXmlName = QStringLiteral("Kerulet");
    p.Link({zip, city, district});
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration may have left the edit in either field, so both are ended. The
        // values are cleared after that, so that text stored by ending an edit cannot survive into
        // the next completion.
        zip->EndEdit();
        city->EndEdit();
        zip->m_strValue.clear();
        city->m_strValue.clear();
        district->m_strValue.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        city->OnClicked();
        state.ResumeTiming();
        // The editor is looked up again before each text, since a completion that moves the edit
        // on can leave the settlement field without one.
        for (const char* typed : {"B", "Bu", "Bud"})
            if (city->m_pEditor)
                EditStdBenchPage::Type(city, QString::fromLatin1(typed));
    }
    zip->EndEdit();
    city->EndEdit();
}
BENCHMARK(BM_SettlementKeystrokes)->Unit(benchmark::kMillisecond);

// Ten linked lines with ids 1 to 10: the head starts at 3000, the nine continuations at the
// default 1000. Both multiline benchmarks work through the head alone.
struct EditStdBenchLines
{
    EditStdBenchLines()
    {
        head = p.Add<CVyxCtrlEditStdMulti>(1, kEditMultiline, 0, 3000);
        std::vector<CVyxCtrlEdit*> chain{head};
        for (int i = 1; i < 10; ++i)
            chain.push_back(p.Add<CVyxCtrlEditStdCont>(std::uint16_t(1 + i), kEditTextNextItem, i));
        p.Link(chain);
        // The sentence has 78 characters; two copies give 156, enough to cut 100 for a line. Ten
        // lines make the 1,000 characters.
        const QString words = QStringLiteral("A társaság székhelye a cégjegyzékbe bejegyzett cím, ahol ügyvezetése működik. ");
        for (int i = 0; i < 10; ++i)
            chain[std::size_t(i)]->m_strValue = words.repeated(2).left(100);
    }
    EditStdBenchPage p;
    CVyxCtrlEditStdMulti* head = nullptr;
};

// Times the click alone. Closing and the deferred deletions fall in the pause, so the next click
// again has to open the chain.
void BM_MultilineOpen(benchmark::State& state)
{
    EditStdBenchLines l;
    for (auto _ : state) {
        l.head->OnClicked();
        state.PauseTiming();
        l.head->CloseEditor();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MultilineOpen)->Unit(benchmark::kMillisecond);

// The mirror image of the opening benchmark: the click is paused and EndEdit is timed. Deferred
// deletions are run in the second pause, so their cost is in neither figure.
void BM_MultilineClose(benchmark::State& state)
{
    EditStdBenchLines l;
    for (auto _ : state) {
        state.PauseTiming();
        l.head->OnClicked();
        state.ResumeTiming();
        l.head->EndEdit();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MultilineClose)->Unit(benchmark::kMillisecond);

} // namespace
