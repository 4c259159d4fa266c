// One tick in the company-data view: the ticked sub-section copied out of the company data and
// filled into a generated 20-page change-registration form (no reset, each control checked);
// the untick that takes it out again runs untimed. Goal: under 100 ms per tick.

#include "bench/FormBench.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDocCbVb.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Builds a form and a matching company-data file from the same constants, then ticks and unticks
// one sub-section. CdFillBenchForm makes the pages through CdFillBenchPage and CdFillBenchHead,
// and CdFillBenchData writes XML whose element names equal the control names. The benchmark saves
// that XML, loads it into the document with FileFromPradixXml and only then enters the loop. The
// names on both sides have to stay in step, or the data has no field to go to.
constexpr int kCdFillBenchPages = 20;
constexpr int kCdFillBenchFields = 30;
constexpr int kCdFillBenchSubsections = 11;
const QString kCdFillBenchHead = QStringLiteral("r13:KépviseletreJogosultak");

CDocPageSettings* CdFillBenchPage(CKvrEditorDoc& doc, const QString& name, int kind, const QString& group)
{
    // The page number is the count of pages so far, so a page has to be appended before the next
    // one is created.
    auto* page = new CDocPageSettings(int(doc.m_DesignerPages.size()), &doc, doc.NewBackgrounds());
    page->m_strPageName = name;
    page->m_nSupplementType = kind;
    page->m_strGroupType = group;
    doc.m_DesignerPages.push_back(page);
    return page;
}

// The repeated head: "rovat", the sub-head with "sorszám" and a name, the NewSubHead box.
void CdFillBenchHead(CKvrEditorDoc& doc, CDocPageSettings* page, const QString& rovat, const QString& number)
{
    BenchMakeControl<CVyxCtrlGroup>(page, 1, kCdFillBenchHead, kTagHead);
    auto* r = BenchMakeControl<CVyxCtrlEdit>(page, 2, QStringLiteral("rovat"), kTagAttributum);
    // Default and value are set alike, so the later ResetToDefault has the same text to go back
    // to. The supplement page passes null strings and starts with both empty.
    r->m_strDefault = rovat;
    r->m_strValue = rovat;
    BenchMakeControl<CVyxCtrlGroup>(page, 3, QStringLiteral("r13:Alrovat"));
    auto* s = BenchMakeControl<CVyxCtrlEdit>(page, 4, QStringLiteral("sorszám"), kTagAttributum);
    s->m_strDefault = number;
    s->m_strValue = number;
    BenchMakeControl<CVyxCtrlEdit>(page, 6, QStringLiteral("nev:Név"));
    auto* box = BenchMakeControl<CVyxCtrlCheck>(page, 5, {});
    // The box ties the head to its supplement: it names the page "Pótlap", which CdFillBenchForm
    // creates, and the head that repeats there.
    box->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
    box->m_strNextPageIds = QStringLiteral("Pótlap");
    box->m_strXmlHeadName = kCdFillBenchHead;
    XMLNode* root = nullptr;
    // The names are the control kind and its id in four digits, so Edit_0004 is the control made
    // with id 4 above. Changing an id means changing it here as well.
    doc.Xml().Parse(QStringLiteral("<Structure><Child Name=\"Group_0001\"><Attribute Name=\"Edit_0002\"/>"
                                   "<Child Name=\"Group_0003\"><Attribute Name=\"Edit_0004\"/>"
                                   "<Child Name=\"Edit_0006\"/></Child><Child Name=\"Check_0005\"/>"
                                   "</Child></Structure>"),
                    root);
    page->m_pStructure = root;
}

std::unique_ptr<CKvrEditorDocCbVb> CdFillBenchForm()
{
    auto doc = std::make_unique<CKvrEditorDocCbVb>();
    doc->m_eFormDocType = kFormChangeRegistration;
    doc->m_strVersion = QStringLiteral("4.5.0");
    doc->m_strBusinessType = QStringLiteral("09");
    BenchMakeControl<CVyxCtrlEdit>(CdFillBenchPage(*doc, QStringLiteral("Adatlap"), 0, QStringLiteral("vk:Adatlap")),
                                   1, QStringLiteral("nev:Név"));
    CdFillBenchHead(*doc, CdFillBenchPage(*doc, QStringLiteral("Főlap"), 0, QStringLiteral("vk:ÁltalánosAdatok")),
                    QStringLiteral("13"), QStringLiteral("1"));
    // Kind 1 sets this page apart from the others, which have kind 0; it carries the same head
    // with no number of its own.
    CdFillBenchHead(*doc, CdFillBenchPage(*doc, QStringLiteral("Pótlap"), 1, {}), {}, {});
    // Pages 2 to 19 give 18 pages of 30 fields, 540 in all, which is the bulk of the form's
    // controls.
    for (int p = 2; p < kCdFillBenchPages; ++p) {
        CDocPageSettings* page = CdFillBenchPage(*doc, QStringLiteral("Oldal %1").arg(p), 0,
                                                 QStringLiteral("vk:ÁltalánosAdatok"));
        for (int f = 0; f < kCdFillBenchFields; ++f)
            BenchMakeControl<CVyxCtrlEdit>(page, 10 + f, QStringLiteral("m:Mező%1_%2").arg(p).arg(f));
    }
    // Runs last, when all designer pages and their controls exist.
    doc->ResetToDefault(nullptr);
    return doc;
}

// A company-data file: the data sheet, the repeated section with its numbered sub-sections, and
// the other fields of the form as one-sub-section sections each.
QByteArray CdFillBenchData()
{
    QString general = QStringLiteral("<%1 rovat=\"13\">").arg(kCdFillBenchHead);
    for (int i = 1; i <= kCdFillBenchSubsections; ++i)
        general += QStringLiteral("<r13:Alrovat sorszám=\"%1\"><nev:Név>Képviselő %1</nev:Név></r13:Alrovat>").arg(i);
    general += QStringLiteral("</%1>").arg(kCdFillBenchHead);
    // The same bounds as in the form, so each field gets one element: page 2, field 0 becomes
    // m:Mező2_0 with the text "érték 2/0".
    for (int p = 2; p < kCdFillBenchPages; ++p)
        for (int f = 0; f < kCdFillBenchFields; ++f)
            general += QStringLiteral("<m:Mező%1_%2>érték %1/%2</m:Mező%1_%2>").arg(p).arg(f);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ny:Nyomtatvány><vk:VáltozásbejegyzésiKérelem "
                          "Cégforma=\"09\"><vk:Adatlap><cgjsz:Cégjegyzékszám>0109000001</cgjsz:Cégjegyzékszám>"
                          "<nev:Név>Minta Kft.</nev:Név></vk:Adatlap><vk:ÁltalánosAdatok>%1</vk:ÁltalánosAdatok>"
                          "</vk:VáltozásbejegyzésiKérelem></ny:Nyomtatvány>\n")
        .arg(general)
        .toUtf8();
}

void BM_CompanyDataTick(benchmark::State& state)
{
    g_bDesignerMode = false;
    QTemporaryDir dir;
    // A static setting shared by all documents; it is cleared again after the loop, before the
    // temporary directory goes away.
    CKvrEditorDoc::SetXmlImportTempFolder(dir.path());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("0109000001_sorbel.xml"));
    {
        // The inner block closes the file, and so writes out its buffer, before the document reads
        // it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(CdFillBenchData()) < 0) {
            state.SkipWithError("the company-data file could not be written");
            return;
        }
    }
    std::unique_ptr<CKvrEditorDocCbVb> doc = CdFillBenchForm();
    doc->m_nCompanyDataState = 1;
    doc->SetModifiedFlag(false);
    if (!doc->FileFromPradixXml(path)) {
        state.SkipWithError("the company-data file was not read");
        return;
    }
    // The head name, a dot and the sub-section number; 5 lies within the 11 generated ones.
    const QString box = kCdFillBenchHead + QStringLiteral(".5");
    for (auto _ : state) {
        doc->OnHtmlClicked(box, true);
        state.PauseTiming();
        // Takes the sub-section out again, so that each timed tick starts from a form without it.
        doc->OnHtmlClicked(box, false);
        state.ResumeTiming();
    }
    // Read after the loop, so it shows the page count left after the last untick.
    state.counters["pages"] = double(doc->m_DocumentPages.size());
    CKvrEditorDoc::SetXmlImportTempFolder({});
}
BENCHMARK(BM_CompanyDataTick)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
