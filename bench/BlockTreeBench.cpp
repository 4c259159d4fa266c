// Block trees of a large contract template: reading and writing the template and data trees of
// 2,000 blocks with 20 fields each, and 1,000 block copies as an import adds them.

#include "blockdocs/BlockTreeDoc.h"
#include "core/XMLTree.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBenchBlocks = 2000;
constexpr int kBenchFields = 20;

QString BenchControls()
{
    QString controls = QStringLiteral("<Controls>");
    for (int f = 0; f < kBenchFields; ++f) {
        // Each arg call fills every occurrence of the lowest marker left, so the first puts f into
        // the ID, the name and the edit text, and the second sets the type. Field 7 becomes ID 7,
        // "Mező7" and type 1; only field 0 has type 2.
        controls += QStringLiteral("<Control ID=\"%1\" Name=\"Mező%1\" Type=\"%2\"><Text>....</Text>"
                                   "<EditText>érték %1 &amp; társa</EditText><Underline>0</Underline>"
                                   "<Collaborated>-1</Collaborated><NextControl>-1</NextControl>"
                                   "<Aux><Prefix/><Postfix>Ft|forint</Postfix></Aux></Control>")
                        .arg(f)
                        .arg(f == 0 ? 2 : 1);
    }
    return controls + QStringLiteral("</Controls>");
}

// Root > 20 sections > 99 repeatable blocks each (2,000 blocks with the root and sections).
struct BenchDocument
{
    BenchDocument()
    {
        const QString controls = BenchControls();
        QString templ = QStringLiteral("<Template><Block ID=\"0\"><Controls/><Blocks>");
        QString data = QStringLiteral("<Data><Block ID=\"0\" TemplateID=\"0\"><Controls/><Blocks>");
        int id = 1;
        for (int s = 0; s < 20; ++s) {
            // Template IDs run in pairs: section s takes 2s + 1 and its item block 2s + 2, so the
            // last pair is 39 and 40. The data section reuses the section number as its own ID.
            const int sectionId = id++;
            const int itemId = id++;
            templ += QStringLiteral("<Block ID=\"%1\" Type=\"1\"><Settings><Name>Szakasz%1</Name></Settings><Controls/><Blocks>"
                                    "<Block ID=\"%2\" Type=\"2\" EnableCopy=\"1\"><Settings><Name>Tétel</Name>"
                                    "<TextOnTree>!Tétel: !%Mező1%|Új tétel</TextOnTree></Settings>%3</Block></Blocks></Block>")
                         .arg(sectionId)
                         .arg(itemId)
                         .arg(controls);
            data += QStringLiteral("<Block ID=\"%1\" TemplateID=\"%1\"><Controls/><Blocks>").arg(sectionId);
            for (int i = 0; i < 99; ++i) {
                // Data items start at 10000, above all template IDs, and each section has 100
                // numbers for its 99 items: section 3 uses 10300 to 10398. The controls text goes
                // in last, so no later arg call scans it for markers.
                data += QStringLiteral("<Block ID=\"%1\" TemplateID=\"%2\">%3</Block>").arg(10000 + s * 100 + i).arg(itemId).arg(controls);
            }
            data += QStringLiteral("</Blocks></Block>");
        }
        templ += QStringLiteral("</Blocks></Block></Template>");
        data += QStringLiteral("</Blocks></Block></Data>");
        BlockXmlTree().Parse(templ, templateRoot);
        BlockXmlTree().Parse(data, dataRoot);
    }
    ~BenchDocument()
    {
        delete templateRoot;
        delete dataRoot;
    }
    XMLNode* templateRoot = nullptr;
    XMLNode* dataRoot = nullptr;
};

// Built on the first call and kept until the program ends. The benchmarks call it before their
// loops, so building and parsing the text is not timed.
const BenchDocument& Document()
{
    static const BenchDocument document;
    return document;
}

void BM_LoadTrees(benchmark::State& state)
{
    const BenchDocument& document = Document();
    for (auto _ : state) {
        CSzerzodesmintaDoc doc;
        // The template goes in first because data blocks name their template block by TemplateID.
        // The document lives for one iteration, so its creation and destruction count in the time.
        doc.LoadTemplateFromXML(document.templateRoot);
        doc.LoadDataFromXML(document.dataRoot);
        benchmark::DoNotOptimize(doc.m_DataBlocks.size());
    }
}
BENCHMARK(BM_LoadTrees)->Unit(benchmark::kMillisecond);

void BM_WriteTrees(benchmark::State& state)
{
    const BenchDocument& document = Document();
    CSzerzodesmintaDoc doc;
    doc.LoadTemplateFromXML(document.templateRoot);
    doc.LoadDataFromXML(document.dataRoot);
    for (auto _ : state) {
        // Both calls return a new tree that the caller owns; freeing the trees at the end of the
        // iteration is part of the measured time.
        std::unique_ptr<XMLNode> templ(doc.GetXMLFromTemplate(nullptr));
        std::unique_ptr<XMLNode> data(doc.GetXMLFromData(nullptr));
        benchmark::DoNotOptimize(data.get());
    }
}
BENCHMARK(BM_WriteTrees)->Unit(benchmark::kMillisecond);

void BM_ThousandAddBlocks(benchmark::State& state)
{
    const BenchDocument& document = Document();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CSzerzodesmintaDoc>();
        doc->LoadTemplateFromXML(document.templateRoot);
        doc->LoadDataFromXML(document.dataRoot);
        // The sources are gathered before the first copy, so the list stays fixed while AddBlock
        // adds to the document. With 1,980 items for 1,000 additions, no source is used twice.
        std::vector<CDataBlock*> sources;
        for (CDataBlock* block : doc->m_DataBlocks) {
            if (block->GetType() == 2)
                sources.push_back(block);
        }
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            doc->AddBlock(sources[std::size_t(i) % sources.size()]);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThousandAddBlocks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
