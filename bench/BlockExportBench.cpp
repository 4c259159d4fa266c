// The RTF export of a large contract template: a generated document of 2,000 data blocks (20
// sections of 99 repeated blocks, each block's text a paragraph with five fields, its markers
// hidden and protected and a footnote reference; every other block filled in) rendered without
// markers and written as RTF (BM_SaveRtf), and the marker-keeping render of the tree alone
// (BM_RenderBlockTree).

#include "blockdocs/BlockRender.h"
#include "blockdocs/BlockRtfExport.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/XMLTree.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A block's text with the markers of the template block's ID.
QString ExportBenchHeader(int id)
{
    // The RTF here and in the section headers contains no ampersand or angle bracket, so it goes
    // into the XML without escaping. New text with such characters would have to be escaped first.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\qj\\fs22 ");
    rtf += QStringLiteral("A t\\'e1rsas\\'e1g tagja{\\super 1} ");
    // Field markers carry the block ID and the control index as four hex digits each. For block 40
    // and control 3 the opening marker reads @C00280003[, followed by the four dots that are also
    // the control's Text.
    for (int c = 0; c < 5; ++c)
        rtf += QStringLiteral("{\\v\\protect @C%1%2[}....{\\v\\protect ]C~}, ")
                   .arg(id, 4, 16, QLatin1Char('0'))
                   .arg(c, 4, 16, QLatin1Char('0'));
    rtf += QStringLiteral("a szerz\\'f5d\\'e9s szerint.{\\v\\protect @B%1~}\\par}").arg(id, 4, 16, QLatin1Char('0'));
    return rtf;
}

// Only a filled control gets an EditText element; otherwise the second placeholder is replaced by
// nothing and just the dotted Text remains.
QString ExportBenchControls(bool filled)
{
    QString controls = QStringLiteral("<Controls>");
    for (int c = 0; c < 5; ++c)
        controls += QStringLiteral("<Control ID=\"%1\" Name=\"Mező%1\" Type=\"1\"><Text>....</Text>%2</Control>")
                        .arg(c)
                        .arg(filled ? QStringLiteral("<EditText>Kovács Anna %1</EditText>").arg(c) : QString());
    return controls + QStringLiteral("</Controls>");
}

// Holds the loaded document and the directory for the written file. Both trees are parsed from
// text in memory, so no container file is involved.
struct ExportBenchDocument
{
    ExportBenchDocument()
    {
        QString templ = QStringLiteral("<Template><Block ID=\"0\"><Settings><Header>{\\rtf1\\ansi\\pard\\qc "
                                       "T\\'c1RSAS\\'c1GI SZERZ\\'d5D\\'c9S{\\v\\protect @B0000~}\\par}</Header>"
                                       "</Settings><Controls/><Blocks>");
        QString data = QStringLiteral("<Data><Block ID=\"0\" TemplateID=\"0\"><Controls/><Blocks>");
        int id = 1;
        // Item IDs run on across the sections from 4096 to 6075, clear of the template IDs 0 to 40
        // that the root and section blocks reuse.
        int dataId = 0x1000;
        for (int s = 0; s < 20; ++s) {
            const int sectionId = id++;
            const int itemId = id++;
            // The last call passes two strings at once, which QString substitutes in a single
            // pass, so a percent sign inside the header text could not be taken for the next
            // placeholder.
            templ += QStringLiteral("<Block ID=\"%1\" Type=\"1\"><Settings><Name>Szakasz%1</Name><Header>{\\rtf1\\ansi"
                                    "\\pard\\b %1. szakasz{\\v\\protect @B%2~}\\par}</Header></Settings><Controls/>"
                                    "<Blocks><Block ID=\"%3\" Type=\"2\" EnableCopy=\"1\"><Settings><Name>Tétel</Name>"
                                    "<Header>%4</Header></Settings>%5</Block></Blocks></Block>")
                         .arg(sectionId)
                         .arg(sectionId, 4, 16, QLatin1Char('0'))
                         .arg(itemId)
                         .arg(ExportBenchHeader(itemId), ExportBenchControls(false));
            data += QStringLiteral("<Block ID=\"%1\" TemplateID=\"%1\"><Controls/><Blocks>").arg(sectionId);
            // Even indexes are filled in: 50 of the 99 items in a section, 1,000 of the 1,980 in
            // total.
            for (int i = 0; i < 99; ++i)
                data += QStringLiteral("<Block ID=\"%1\" TemplateID=\"%2\">%3</Block>")
                            .arg(dataId++)
                            .arg(itemId)
                            .arg(ExportBenchControls(i % 2 == 0));
            data += QStringLiteral("</Blocks></Block>");
        }
        templ += QStringLiteral("</Blocks></Block></Template>");
        data += QStringLiteral("</Blocks></Block></Data>");
        XMLNode* templRoot = nullptr;
        XMLNode* dataRoot = nullptr;
        BlockXmlTree().Parse(templ, templRoot);
        BlockXmlTree().Parse(data, dataRoot);
        // Parse hands back raw roots, which these pointers free when the constructor ends. The
        // nodes therefore exist only while the two load calls below run.
        std::unique_ptr<XMLNode> templOwner(templRoot);
        std::unique_ptr<XMLNode> dataOwner(dataRoot);
        // The template goes in before the data, whose blocks refer to their template blocks by
        // TemplateID.
        doc.LoadTemplateFromXML(templRoot);
        doc.LoadDataFromXML(dataRoot);
        // The generated XML carries no paper attributes, so the page geometry is set by hand. It
        // leaves a text area of 21000 - 2 * 2500 = 16000 by 29700 - 2 * 2000 = 25700.
        doc.m_PaperWidth = 21000;
        doc.m_PaperHeight = 29700;
        doc.m_LeftMargin = doc.m_RightMargin = 2500;
        doc.m_TopMargin = doc.m_BottomMargin = 2000;
    }
    CKftSzerzodesmintaDoc doc;
    QTemporaryDir dir;
};

// Builds the document on the first call and returns the same modifiable object afterwards. Both
// benchmarks work on it, so a change one of them made to the document would show up in the other's
// figures.
ExportBenchDocument& ExportDocument()
{
    static ExportBenchDocument document;
    return document;
}

void BM_SaveRtf(benchmark::State& state)
{
    ExportBenchDocument& document = ExportDocument();
    // One path serves all iterations, so later rounds write over the file of the earlier ones.
    const QString target = document.dir.filePath(QStringLiteral("szerzodes.rtf"));
    for (auto _ : state) {
        if (!blockexport::SaveRtf(document.doc, target))
            state.SkipWithError("the RTF was not written");
    }
    state.counters["blocks"] = double(document.doc.m_DataBlocks.size());
}
BENCHMARK(BM_SaveRtf)->Unit(benchmark::kMillisecond);

void BM_RenderBlockTree(benchmark::State& state)
{
    ExportBenchDocument& document = ExportDocument();
    for (auto _ : state) {
        // A new control per iteration makes the render start from an empty text; its construction
        // and destruction are timed too.
        CRichEditCtrlX edit;
        blockrender::RenderBlockTree(&document.doc, document.doc.m_BlockTree.GetRootItem(), &edit);
        benchmark::DoNotOptimize(edit.document()->characterCount());
    }
}
BENCHMARK(BM_RenderBlockTree)->Unit(benchmark::kMillisecond);

} // namespace
