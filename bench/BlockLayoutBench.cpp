// Pagination of a large contract template (offscreen): 2,000 blocks (a root, 100 headings with
// 19 clauses each, two fields and a footnote reference in every clause) laid out into about 150
// pages; showing a page, changing the zoom, and adding a block on page 2.

#include "blockdocs/Block.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/XMLTree.h"

#include <QPoint>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times paginating, page switching, zooming and adding a block on a generated template held in
// memory. LayoutBenchDocument writes the template XML with the small RTF helpers, loads it into a
// document and fills some fields. Its Open method then creates a page window over that document,
// with LayoutBenchView standing in for the surrounding view. Each benchmark constructs its own
// LayoutBenchDocument, so changes to blocks or zoom do not carry over to another one.
QString LayoutBenchRtf(const QString& body)
{
    return QStringLiteral(R"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 )") + body +
           QStringLiteral("}");
}

// Writes the ID as at least four hex digits in hidden, protected text: block 21 gives @B0015~. The
// highest ID generated here, 2000, is 07d0 and still fits the four digits.
QString LayoutBenchMarker(int id)
{
    return QString::asprintf("{\\v\\protect @B%04x~}", unsigned(id));
}

// Puts six dots between the opening and closing marker, the same text as the control's Text
// element. The control argument must match a Control ID of that block: clause 2 with control 1
// opens with @C00020001[.
QString LayoutBenchField(int block, int control)
{
    return QString::asprintf("{\\v\\protect @C%04x%04x[}......{\\v\\protect ]C~}", unsigned(block),
                             unsigned(control));
}

// Answers with constants and ignores scroll requests, so the layout gets the same zoom, client
// size and scroll position on every run.
class LayoutBenchView : public IBlockPageView
{
public:
    double Zoom() const override { return 1.0; }
    QSize ClientSize() const override { return {1200, 900}; }
    QPoint ScrollPosition() const override { return {}; }
    void ScrollTo(const QPoint&) override {}
    int GetChangedPage() override { return -1; }
    void TreeSelChanged() override {}
};

struct LayoutBenchDocument
{
    LayoutBenchDocument()
    {
        QString xml = QStringLiteral("<Template><Block ID=\"0\" Type=\"0\"><Settings><Name>Gyökér</Name><Header>") +
                      LayoutBenchRtf(LayoutBenchMarker(0)) + QStringLiteral("</Header></Settings><Controls/><Blocks>");
        int id = 1;
        // A heading and its 19 clauses use 20 consecutive IDs: heading 0 has ID 1 and clauses 2 to
        // 20, heading 1 has ID 21. With the root this makes 2,001 blocks, the last with ID 2000.
        for (int s = 0; s < 100; ++s) {
            const int section = id++;
            xml += QString::asprintf("<Block ID=\"%d\" Type=\"1\"><Settings><Name>Fejezet%d</Name><Header>", section,
                                     section) +
                   LayoutBenchRtf(QString::asprintf("\\b %d. fejezet\\b0\\par ", s + 1) + LayoutBenchMarker(section)) +
                   QStringLiteral("</Header></Settings><Controls/><Blocks>");
            for (int c = 0; c < 19; ++c) {
                const int clause = id++;
                // EnableCopy is what BM_BlockLayoutAddBlockOnPage2 looks for when it picks the
                // block to copy; the headings do not have it.
                xml += QString::asprintf("<Block ID=\"%d\" Type=\"2\" EnableCopy=\"1\"><Settings><Name>Pont%d</Name><Header>",
                                         clause, clause) +
                       LayoutBenchRtf(QStringLiteral("A társaság tagja ") + LayoutBenchField(clause, 0) +
                                      QStringLiteral(" vállalja, hogy a törzsbetétjét{\\super 1\\nosupersub} ") +
                                      LayoutBenchField(clause, 1) +
                                      QStringLiteral(" napon belül befizeti a társaság pénzforgalmi számlájára, "
                                                     "és erről a többi tagot írásban értesíti.\\par ") +
                                      LayoutBenchMarker(clause)) +
                       QStringLiteral("</Header><Footer>") +
                       LayoutBenchRtf(QStringLiteral("{\\super 1\\nosupersub} A Ptk. 3:5. §-a szerint.\\par ") +
                                      LayoutBenchMarker(clause)) +
                       QStringLiteral("</Footer></Settings><Controls>"
                                      "<Control ID=\"0\" Name=\"Név\" Type=\"1\"><Text>......</Text></Control>"
                                      "<Control ID=\"1\" Name=\"Nap\" Type=\"1\"><Text>......</Text></Control>"
                                      "</Controls></Block>");
            }
            xml += QStringLiteral("</Blocks></Block>");
        }
        xml += QStringLiteral("</Blocks></Block></Template>");
        XMLNode* root = nullptr;
        BlockXmlTree().Parse(xml, root);
        doc.LoadTemplateFromXML(root);
        delete root;
        // No data XML is loaded here; the loop below fills in the data blocks that the document
        // holds after this call.
        doc.OnDeleteWholeDocument();
        // Visits every third block and writes a name into its first control. Blocks without
        // controls, such as the root and the headings, are skipped by the check, so fewer than a
        // third of the blocks end up filled.
        for (std::size_t i = 0; i < doc.m_DataBlocks.size(); i += 3)
            if (!doc.m_DataBlocks[i]->Controls.isEmpty())
                doc.m_DataBlocks[i]->Controls[0]->EditText = QStringLiteral("Kovács János");
    }

    // Initialises the window before asking for the first page. The window is given pointers to
    // doc, view and host, so it must be destroyed before this object. The benchmarks ensure that
    // by declaring bench ahead of page, since locals are destroyed in reverse order.
    std::unique_ptr<CSzerzodesmintaPageDlg> Open()
    {
        auto page = std::make_unique<CSzerzodesmintaPageDlg>(&doc, &view, &host);
        page->OnInitDialog();
        page->ChangePage(0, true);
        return page;
    }

    CSzerzodesmintaDoc doc;
    LayoutBenchView view;
    QWidget host;
};

void BM_BlockLayoutPaginate(benchmark::State& state)
{
    LayoutBenchDocument bench;
    int pages = 0;
    for (auto _ : state) {
        // The window lives for one iteration, so the time includes its creation, the display of
        // the first page and its destruction.
        auto page = bench.Open();
        pages = page->PageCount();
    }
    state.counters["blocks"] = double(bench.doc.m_DataBlocks.size());
    state.counters["pages"] = pages;
}
BENCHMARK(BM_BlockLayoutPaginate)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BlockLayoutChangePage(benchmark::State& state)
{
    LayoutBenchDocument bench;
    auto page = bench.Open();
    int index = 0;
    for (auto _ : state) {
        // Jumps 37 pages ahead and wraps round, so successive rounds show pages far apart. With
        // 150 pages the indexes would go 37, 74, 111, 148, 35.
        index = (index + 37) % page->PageCount();
        page->ChangePage(index, false);
    }
}
BENCHMARK(BM_BlockLayoutChangePage)->Unit(benchmark::kMillisecond);

void BM_BlockLayoutZoom(benchmark::State& state)
{
    LayoutBenchDocument bench;
    auto page = bench.Open();
    page->ChangePage(10, false);
    bool large = false;
    for (auto _ : state) {
        // Alternates between 1.5 and 1.0, starting with 1.5, so the requested zoom differs from
        // the previous one in each round.
        large = !large;
        page->SetEnlarge(large ? 1.5 : 1.0);
    }
}
BENCHMARK(BM_BlockLayoutZoom)->Unit(benchmark::kMillisecond);

void BM_BlockLayoutAddBlockOnPage2(benchmark::State& state)
{
    LayoutBenchDocument bench;
    auto page = bench.Open();
    // Page indexes count from zero, so index 1 is page 2.
    page->ChangePage(1, false);
    CDataBlock* source = nullptr;
    // There is no break, so the last copyable block on the page becomes the source.
    for (CDataBlock* block : page->PageAt(1)->m_Blocks)
        if (block->Template && block->Template->EnableCopy)
            source = block;
    for (auto _ : state) {
        CDataBlock* added = bench.doc.AddBlock(source);
        page->CommonAddDeleteBlock(true);
        // Only adding the block and the update after it are timed. The removal and the second
        // update run with the clock stopped and bring the document back to its former size, so the
        // next round starts from the same number of blocks.
        state.PauseTiming();
        if (added)
            bench.doc.RemoveDataBlock(added, 0);
        page->CommonAddDeleteBlock(true);
        state.ResumeTiming();
    }
    // Read after the last removal, so it gives the page count without the added block.
    state.counters["pages"] = page->PageCount();
}
BENCHMARK(BM_BlockLayoutAddBlockOnPage2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
