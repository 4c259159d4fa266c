// Form documents: ticking a head box that inserts five supplement pages (a chain of Continue
// boxes) and unticking it, and the reset of a generated 60-page change-registration form, both
// headless with the page-bar model. Goals: each under 50 ms.

#include "bench/FormBench.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Counts the pages of the reset document: the first page and "Oldal 2" to "Oldal 60". The
// supplement is a 61st designer page and is not among them.
constexpr int kFormDocsBenchPages = 60;
constexpr int kFormDocsBenchFields = 40;
const QString kFormDocsBenchHead = QStringLiteral("r13:KépviseletreJogosultak");

// A template page: a head with its "rovat" and sub-head "sorszám", fields below the head, and a
// head box (NewSubHead on the first page, Continue on the supplement).
CDocPageSettings* FormDocsBenchPage(CKvrEditorDoc& doc, const QString& name, int kind, int boxType,
                                    const QString& next)
{
    // The page number is the list size before push_back, so it equals the page's index in
    // m_DesignerPages.
    auto* page = new CDocPageSettings(int(doc.m_DesignerPages.size()), &doc, doc.NewBackgrounds());
    page->m_strPageName = name;
    page->m_nSupplementType = kind;
    page->m_strGroupType = QStringLiteral("vk:ÁltalánosAdatok");
    doc.m_DesignerPages.push_back(page);
    BenchMakeControl<CVyxCtrlGroup>(page, 1, kFormDocsBenchHead, kTagHead);
    BenchMakeControl<CVyxCtrlEdit>(page, 2, QStringLiteral("rovat"))->m_strDefault = QStringLiteral("13");
    BenchMakeControl<CVyxCtrlGroup>(page, 3, QStringLiteral("Alrovat"));
    BenchMakeControl<CVyxCtrlEdit>(page, 4, QStringLiteral("sorszám"))->m_strValue = QStringLiteral("1");
    // The box has no XML name of its own; m_strXmlHeadName ties it to the head group, which
    // carries the same name.
    auto* box = BenchMakeControl<CVyxCtrlCheck>(page, 5, {});
    box->m_eHeadType = boxType;
    box->m_strNextPageIds = next;
    box->m_strXmlHeadName = kFormDocsBenchHead;
    // The structure refers to controls by type and four-digit id, so these names must follow the
    // ids given above: field f = 0 is Edit_0010 and f = 39 is Edit_0049.
    QString structure = QStringLiteral("<Structure><Child Name=\"Group_0001\"><Attribute Name=\"Edit_0002\"/>"
                                       "<Child Name=\"Group_0003\"><Attribute Name=\"Edit_0004\"/>");
    for (int f = 0; f < kFormDocsBenchFields; ++f) {
        BenchMakeControl<CVyxCtrlEdit>(page, 10 + f, QStringLiteral("Mező%1").arg(f));
        structure += QStringLiteral("<Child Name=\"Edit_%1\"/>").arg(10 + f, 4, 10, QLatin1Char('0'));
    }
    // The first closing tag ends Group_0003, so the box becomes a child of the head and not of the
    // sub-head that holds the fields.
    structure += QStringLiteral("</Child><Child Name=\"Check_0005\"/></Child></Structure>");
    XMLNode* root = nullptr;
    doc.Xml().Parse(structure, root);
    page->m_pStructure = root;
    return page;
}

std::unique_ptr<CKvrEditorDoc> FormDocsBenchDocument()
{
    g_bDesignerMode = false;
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_eFormDocType = kFormChangeRegistration;
    doc->m_strVersion = QStringLiteral("4.5.0");
    doc->m_strXmlVersion = QStringLiteral("20240101");
    // The five names joined by "|" ask for the same supplement five times; they must match the
    // name of the page made next.
    FormDocsBenchPage(*doc, QStringLiteral("Főlap"), 0, CVyxCtrlCheck::kHeadNewSubHead,
                      QStringLiteral("Pótlap|Pótlap|Pótlap|Pótlap|Pótlap"));
    FormDocsBenchPage(*doc, QStringLiteral("Pótlap"), 1, CVyxCtrlCheck::kHeadContinue, {});
    for (int p = 2; p < kFormDocsBenchPages + 1; ++p)
        FormDocsBenchPage(*doc, QStringLiteral("Oldal %1").arg(p), 0, CVyxCtrlCheck::kHeadNormal, {});
    // Only designer pages exist up to here; the reset builds the document pages that the
    // benchmarks work on.
    doc->ResetToDefault(nullptr);
    return doc;
}

void BM_FormDocsTickFiveSupplements(benchmark::State& state)
{
    auto doc = FormDocsBenchDocument();
    for (auto _ : state) {
        // The box is looked up afresh in each pass because the reset below comes between passes,
        // so no pointer is carried across it.
        auto* box = static_cast<CVyxCtrlCheck*>(doc->m_DocumentPages[0]->FindControlByID(5));
        box->SetState(true, true);
        // Only the lookup and the tick are timed. The count (60 + 5 = 65 pages), the untick and
        // the reset that restores the starting state run with the clock stopped.
        state.PauseTiming();
        if (doc->m_DocumentPages.size() != size_t(kFormDocsBenchPages + 5))
            state.SkipWithError("five pages were not inserted");
        box->SetState(false, true);
        doc->ResetToDefault(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormDocsTickFiveSupplements)->Unit(benchmark::kMillisecond);

void BM_FormDocsReset60Pages(benchmark::State& state)
{
    auto doc = FormDocsBenchDocument();
    for (auto _ : state)
        doc->ResetToDefault();
    if (doc->PageBar()->GetButtonCount() != kFormDocsBenchPages)
        state.SkipWithError("page bar incomplete");
}
BENCHMARK(BM_FormDocsReset60Pages)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so this source cannot be linked into one program with another that does the same,
// such as FullTextBench.cpp.
BENCHMARK_MAIN();
