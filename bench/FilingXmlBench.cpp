// Filing XML: the build and schema check of a generated 20-page company form against a test
// schema (goal under 100 ms), and a same-day DownloadSchema with 20 cached imports (goal under
// 5 ms, no request: no downloader is installed, so a request would fail the run).

#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/SchemaFiles.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "validation/CXmlChecker.h"
#include "validation/SAX2XMLHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void FilingXmlBenchWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// 20 pages of 30 fields each below a request element; checked against a schema that takes any
// content of "Urlap".
void BM_FilingXmlBuildAndCheck(benchmark::State& state)
{
    QTemporaryDir dir;
    FilingXmlBenchWrite(dir.filePath(QStringLiteral("urlap.xsd")),
                        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Urlap\">"
                        "<xs:complexType><xs:sequence><xs:any processContents=\"skip\" minOccurs=\"0\" "
                        "maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType></xs:element></xs:schema>");
    theXmlChecker.Init();
    g_bDesignerMode = false;
    CKvrEditorDoc doc;
    doc.m_eFormDocType = kFormFoundingDeed;
    doc.m_strBusinessType = QStringLiteral("1");
    doc.m_strXmlName = QStringLiteral("Urlap");
    doc.m_strSchemaPath = dir.filePath(QStringLiteral("urlap.xsd"));
    auto* filler = new CKvrNode(QStringLiteral("NyomtatványkitöltőAdatok"));
    doc.AddChild(filler);
    auto* deed = new CKvrNode(QStringLiteral("KftTársaságiSzerződés"));
    doc.AddChild(deed);
    for (int p = 0; p < 20; ++p) {
        auto* page = new CDocPageSettings(p, &doc, doc.NewBackgrounds());
        page->m_nPageId = std::uint16_t(p + 1);
        page->m_bTemplate = false;
        doc.AddDocumentPage(page);
        deed->AddChild(page);
        for (int f = 0; f < 30; ++f) {
            auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + f), -1);
            edit->m_ControlId = CKvrNode::ControlId(std::uint16_t(1000 + f), page->m_nPageId);
            edit->m_strXmlName = QStringLiteral("Mezo%1").arg(f);
            edit->m_strValue = QStringLiteral("Érték %1/%2 kőszál").arg(p).arg(f);
            page->AddControl(edit);
            page->AddChild(edit);
        }
    }
    for (auto _ : state) {
        if (!doc.TestDocument(nullptr))
            state.SkipWithError("the check failed");
        benchmark::DoNotOptimize(theXmlChecker.m_strLastXml.size());
    }
    // The size of the checked XML shows that the whole form was built.
    state.counters["xml_bytes"] = double(theXmlChecker.m_strLastXml.size());
    theXmlChecker.Terminate();
}
BENCHMARK(BM_FilingXmlBuildAndCheck)->Unit(benchmark::kMillisecond);

// A main schema written today that imports 20 schemas, all present.
void BM_FilingSameDaySchema(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString base = QStringLiteral("https://schema.example/schema/");
    XsdImport::SetRegistrySchemaBase(base);
    QByteArray main = "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"";
    for (int i = 0; i < 20; ++i) {
        main += " xmlns:i" + QByteArray::number(i) + "=\"" + base.toUtf8() + "cegnyomtatvany/kozos/i"
            + QByteArray::number(i) + "#\"";
        QDir().mkpath(dir.filePath(QStringLiteral("kozos")));
        FilingXmlBenchWrite(dir.filePath(QStringLiteral("kozos/i%1.xsd").arg(i)),
                            "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"/>");
    }
    FilingXmlBenchWrite(dir.filePath(QStringLiteral("cegnyomtatvany-1.0.xsd")), main + "/>");
    SetSchemaDownloader({});
    theXmlChecker.Init(); // the program's checker keeps the parser library up, as in a run
    CKvrEditorDoc doc;
    doc.m_strSchemaFolder = dir.path();
    for (auto _ : state) {
        doc.DownloadSchema(base + QStringLiteral("cegnyomtatvany/"), QStringLiteral("cegnyomtatvany-1.0"),
                           QStringLiteral("ny"));
        if (doc.m_SchemaImportRecords.size() != 20)
            state.SkipWithError("imports missing");
    }
    theXmlChecker.Terminate();
}
BENCHMARK(BM_FilingSameDaySchema)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
