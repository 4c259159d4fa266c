// The test report and the name tables: showing a 120,000-line filing XML with 10,000 schema
// errors in the report dialog (offscreen), converting 100,000 five-segment element paths into
// labels, and giving 200,000 unprefixed elements their namespace prefixes.

#include "companydata/XmlNameTables.h"
#include "core/XMLTree.h"
#include "validation/gui/CTestReportDlg.h"

#include <QApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// The three header lines, the elements numbered 4 to lines - 1 and the closing tag add up to
// exactly the requested number of lines. The sorszám of an element is therefore also its line
// number in the text.
QString MakeReportBenchXml(int lines)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Quillon -->\r\n<ck:CégbejegyzésiKérelem>\r\n");
    xml.reserve(lines * 48);
    for (int i = 4; i < lines; ++i)
        xml += QStringLiteral("  <r3:Alrovat sorszám=\"%1\"><nev:Név>Kiss Éva</nev:Név></r3:Alrovat>\r\n").arg(i);
    xml += QStringLiteral("</ck:CégbejegyzésiKérelem>");
    return xml;
}

void BM_ReportSetXmlWithErrors(benchmark::State& state)
{
    const QString xml = MakeReportBenchXml(120000);
    CTestReportDlg dialog(nullptr, nullptr);
    dialog.show();
    for (auto _ : state) {
        dialog.SetXml(xml);
        // The reported lines go from 4 in steps of 11 up to 4 + 9999 * 11 = 109993, so all of them
        // fall on element lines of the 120,000-line text.
        for (int i = 0; i < 10000; ++i)
            dialog.error({QStringLiteral("a(z) 'x' érték nem felel meg a mintának"), 4 + i * 11, 17, {}});
        // Handles the events that the calls above have queued, so that work the dialog puts off is
        // counted in the iteration that caused it.
        QApplication::processEvents();
    }
}
// The fixed count of 3 replaces the library's own search for an iteration count, which would
// repeat this slow case more often.
BENCHMARK(BM_ReportSetXmlWithErrors)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two halves apart: the numbered text alone, and 10,000 reports into a shown text.
void BM_ReportSetXmlOnly(benchmark::State& state)
{
    const QString xml = MakeReportBenchXml(120000);
    CTestReportDlg dialog(nullptr, nullptr);
    dialog.show();
    for (auto _ : state) {
        dialog.SetXml(xml);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ReportSetXmlOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportErrorsOnly(benchmark::State& state)
{
    const QString xml = MakeReportBenchXml(120000);
    CTestReportDlg dialog(nullptr, nullptr);
    dialog.show();
    for (auto _ : state) {
        // The text is loaded again for each iteration with the clock stopped. Its pending events
        // are also handled before the clock resumes, otherwise they would be charged to the error
        // reports.
        state.PauseTiming();
        dialog.SetXml(xml);
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i)
            dialog.error({QStringLiteral("a(z) 'x' érték nem felel meg a mintának"), 4 + i * 11, 17, {}});
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ReportErrorsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XmlPathToLabels(benchmark::State& state)
{
    const QStringList segments = {QStringLiteral("ck:CégbejegyzésiKérelem"), QStringLiteral("ck:ÁltalánosAdatok"),
                                  QStringLiteral("r3:CégRövidNeve"), QStringLiteral("r3:Alrovat"),
                                  QStringLiteral("nev:Név"), QStringLiteral("KftTagokAdatai"),
                                  QStringLiteral("ismeretlen:Elem")};
    QStringList paths;
    for (int i = 0; i < 100000; ++i) {
        QStringList five;
        // Steps of 3 through 7 segments never repeat one within a path: i = 0 takes the indices 0,
        // 3, 6, 2, 5. The result depends on i % 7 alone, so the 100,000 paths consist of 7
        // different texts.
        for (int s = 0; s < 5; ++s)
            five << segments[(i + s * 3) % segments.size()];
        paths << five.join(u'/');
    }
    for (auto _ : state) {
        for (const QString& path : paths) {
            // XmlPathToLabels changes its argument, so it gets a copy and the list stays as it was
            // for the next iteration. The copying is part of the measured time.
            QString text = path;
            XmlPathToLabels(text);
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(BM_XmlPathToLabels)->Unit(benchmark::kMillisecond);

void BM_AddXmlNamespacePrefixes(benchmark::State& state)
{
    const QStringList names = {QStringLiteral("KftTagokAdatai"), QStringLiteral("Alrovat"), QStringLiteral("Név"),
                               QStringLiteral("TagoltCím"), QStringLiteral("SzavazatiJogMértéke"),
                               QStringLiteral("Egyéb")};
    for (auto _ : state) {
        // The call under test changes the tree, so each iteration builds a new one outside the
        // measured time.
        state.PauseTiming();
        XMLTree& tree = XMLTree::Shared();
        XMLNode* root = tree.CreateNode(QStringLiteral("CégbejegyzésiKérelem"));
        XMLNode* section = nullptr;
        for (int i = 1; i < 200000; ++i) {
            // True for i = 1 as well, so a section exists before the first child is appended. Each
            // section gets up to 49 children, and with the root the tree has 200,000 nodes.
            if (i % 50 == 1)
                section = root->AppendChild(tree.CreateNode(names[0]));
            else
                section->AppendChild(tree.CreateNode(names[i % names.size()]));
        }
        state.ResumeTiming();
        AddXmlNamespacePrefixes(root, QString());
        state.PauseTiming();
        delete root;
        // The clock must be running again here, because the next iteration begins by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddXmlNamespacePrefixes)->Unit(benchmark::kMillisecond);

} // namespace
