// The block-document file of a large contract template: opening (decipher, parse, both trees)
// and saving (both trees written, serialised, enciphered, packed and renamed into place) of a
// generated template with 2,000 data blocks of 20 fields, and the trees' writing alone.

#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/XMLTree.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times loading, saving and tree writing against one generated container file that the three
// benchmarks share. FileBenchDocument builds the template and data XML as text, enciphers it, zips
// it into a temporary directory and keeps the path. FileDocument creates that object on its first
// call, and the benchmarks fetch it before their timing loops, so generation is not measured.
// Opening builds a new document object per iteration, while the other two loops reuse one loaded
// document. FileBenchControls supplies the same 20 controls to template items and data items
// alike.
QString FileBenchControls()
{
    QString controls = QStringLiteral("<Controls>");
    // Control 0 gets Type 2 and the other nineteen Type 1. The text holds an escaped ampersand, so
    // parsing and serialising have an entity to handle.
    for (int f = 0; f < 20; ++f)
        controls += QStringLiteral("<Control ID=\"%1\" Name=\"Mező%1\" Type=\"%2\"><Text>....</Text>"
                                   "<EditText>érték %1 &amp; társa</EditText><Underline>0</Underline>"
                                   "<Collaborated>-1</Collaborated><NextControl>-1</NextControl>"
                                   "<Aux><Prefix/><Postfix>Ft|forint</Postfix></Aux></Control>")
                        .arg(f)
                        .arg(f == 0 ? 2 : 1);
    return controls + QStringLiteral("</Controls>");
}

// Root > TársaságiSzerződés > 20 sections > 99 repeatable blocks each, in one container file.
struct FileBenchDocument
{
    FileBenchDocument()
    {
        const QString controls = FileBenchControls();
        QString templ = QStringLiteral("<Template><Block ID=\"0\"><Controls/><Blocks><Block ID=\"1\"><Settings>"
                                       "<Name>TársaságiSzerződés</Name></Settings><Controls/><Blocks>");
        QString data = QStringLiteral("<Data><Block ID=\"0\" TemplateID=\"0\"><Controls/><Blocks>"
                                      "<Block ID=\"1\" TemplateID=\"1\"><Controls/><Blocks>");
        int id = 2;
        // Each round takes two template IDs: section 0 gets 2 and 3, section 19 gets 40 and 41.
        // IDs 0 and 1 belong to the two outer blocks.
        for (int s = 0; s < 20; ++s) {
            const int sectionId = id++;
            const int itemId = id++;
            templ += QStringLiteral("<Block ID=\"%1\" Type=\"1\"><Settings><Name>Szakasz%1</Name></Settings><Controls/>"
                                    "<Blocks><Block ID=\"%2\" Type=\"2\" EnableCopy=\"1\"><Settings><Name>Tétel</Name>"
                                    "<TextOnTree>!Tétel: !%Mező1%|Új tétel</TextOnTree></Settings>%3</Block></Blocks></Block>")
                         .arg(sectionId)
                         .arg(itemId)
                         .arg(controls);
            data += QStringLiteral("<Block ID=\"%1\" TemplateID=\"%1\"><Controls/><Blocks>").arg(sectionId);
            // Item IDs start far above the template IDs, so they cannot collide with the section
            // blocks, which reuse their template's ID. Section 1 gets 10100 to 10198, and the
            // highest ID is 10000 + 1900 + 98 = 11998. With the two outer blocks and 20 sections
            // the data tree has 2,002 blocks.
            for (int i = 0; i < 99; ++i)
                data += QStringLiteral("<Block ID=\"%1\" TemplateID=\"%2\">%3</Block>")
                            .arg(10000 + s * 100 + i)
                            .arg(itemId)
                            .arg(controls);
            data += QStringLiteral("</Blocks></Block>");
        }
        templ += QStringLiteral("</Blocks></Block></Blocks></Block></Template>");
        data += QStringLiteral("</Blocks></Block></Blocks></Block></Data>");
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Document Version=\"3.12.21\" "
                                            "BusinessType=\"Kft\">")
                             + templ + data + QStringLiteral("</Document>");
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(QStringLiteral("minta_kft.xml"), blockfile::EncipherText(text, platform::BlockDocumentKey()));
        writer.Add(QStringLiteral("KvrDocID.txt"), "bench");
        path = dir.filePath(QStringLiteral("minta.vyx"));
        // The local QFile closes at the end of the constructor, so the contents are flushed before
        // a benchmark opens the path.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(writer.Finish());
    }
    // Deletes the directory with its files on destruction. The object is a static, so the
    // directory lasts until the program exits.
    QTemporaryDir dir;
    QString path;
};

const FileBenchDocument& FileDocument()
{
    static const FileBenchDocument document;
    return document;
}

void BM_OpenBlockDocument(benchmark::State& state)
{
    const FileBenchDocument& document = FileDocument();
    for (auto _ : state) {
        // Constructed inside the loop, so destroying the loaded document is part of the measured
        // time as well.
        CKftSzerzodesmintaDoc doc;
        if (!doc.LoadVyx(document.path, false))
            state.SkipWithError("the document did not open");
        benchmark::DoNotOptimize(doc.m_DataBlocks.size());
    }
}
BENCHMARK(BM_OpenBlockDocument)->Unit(benchmark::kMillisecond);

void BM_SaveBlockDocument(benchmark::State& state)
{
    const FileBenchDocument& document = FileDocument();
    CKftSzerzodesmintaDoc doc;
    doc.LoadVyx(document.path, false);
    // A name different from the source file's keeps minta.vyx unchanged for the other benchmarks.
    // From the second iteration on, a save replaces the file left by the previous one.
    const QString target = document.dir.filePath(QStringLiteral("mentett.vyx"));
    for (auto _ : state) {
        if (!doc.SaveVyx2(target))
            state.SkipWithError("the document was not saved");
    }
}
BENCHMARK(BM_SaveBlockDocument)->Unit(benchmark::kMillisecond);

void BM_WriteBlockTrees(benchmark::State& state)
{
    const FileBenchDocument& document = FileDocument();
    CKftSzerzodesmintaDoc doc;
    doc.LoadVyx(document.path, false);
    for (auto _ : state) {
        // The returned trees belong to the caller. The unique_ptrs free them at the end of the
        // iteration, so the time covers building and deleting both trees.
        std::unique_ptr<XMLNode> templ(doc.GetXMLFromTemplate(nullptr));
        std::unique_ptr<XMLNode> data(doc.GetXMLFromData(nullptr));
        benchmark::DoNotOptimize(data.get());
    }
    state.counters["blocks"] = double(doc.m_DataBlocks.size());
}
BENCHMARK(BM_WriteBlockTrees)->Unit(benchmark::kMillisecond);

} // namespace
