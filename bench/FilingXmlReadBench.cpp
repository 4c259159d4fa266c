// Reading a filing XML back into a form, headless: parse the text, prepare the tree for the form
// and fill a generated 20-page change-registration form, where the repeated section makes ten
// new sub-heads by ticking. Goal: under 200 ms per reading.

#include "bench/FormBench.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a change-registration form and a matching XML text in memory, then times parsing the
// text, preparing the tree and filling the form. The page and field constants drive both the form
// builder and the text builder, and the element names are spelled out in both, so a change on one
// side has to be made on the other. One document serves all iterations: each fill after the first
// meets the form as the previous one left it.
constexpr int kXmlReadBenchPages = 20;
constexpr int kXmlReadBenchFields = 30;
constexpr int kXmlReadBenchOccurrences = 11; // the head and ten new sub-heads
const QString kXmlReadBenchHead = QStringLiteral("r13:KépviseletreJogosultak");

CDocPageSettings* XmlReadBenchPage(CKvrEditorDoc& doc, const QString& name, int kind, const QString& group)
{
    // The page number is the list size before the push, so it equals the page's index in
    // m_DesignerPages.
    auto* page = new CDocPageSettings(int(doc.m_DesignerPages.size()), &doc, doc.NewBackgrounds());
    page->m_strPageName = name;
    page->m_nSupplementType = kind;
    page->m_strGroupType = group;
    doc.m_DesignerPages.push_back(page);
    return page;
}

// Parse returns the tree through root, and the page keeps that pointer. The tree must therefore
// not be deleted here, unlike the imported one in the timed loop.
void XmlReadBenchStructure(CKvrEditorDoc& doc, CDocPageSettings* page, const QString& structure)
{
    XMLNode* root = nullptr;
    doc.Xml().Parse(structure, root);
    page->m_pStructure = root;
}

// The repeated head: "rovat", the sub-head with "sorszám" and a name, the NewSubHead box.
void XmlReadBenchHead(CKvrEditorDoc& doc, CDocPageSettings* page, const QString& rovat, const QString& number)
{
    // The structure text below refers to these controls by kind and four-digit id, as in
    // Group_0001 or Edit_0002. A changed id or control type has to be changed there too.
    BenchMakeControl<CVyxCtrlGroup>(page, 1, kXmlReadBenchHead, kTagHead);
    auto* r = BenchMakeControl<CVyxCtrlEdit>(page, 2, QStringLiteral("rovat"), kTagAttributum);
    r->m_strDefault = rovat;
    r->m_strValue = rovat;
    BenchMakeControl<CVyxCtrlGroup>(page, 3, QStringLiteral("r13:Alrovat"));
    auto* s = BenchMakeControl<CVyxCtrlEdit>(page, 4, QStringLiteral("sorszám"), kTagAttributum);
    s->m_strDefault = number;
    s->m_strValue = number;
    BenchMakeControl<CVyxCtrlEdit>(page, 6, QStringLiteral("nev:Név"));
    auto* box = BenchMakeControl<CVyxCtrlCheck>(page, 5, {});
    // The box ties the repetition together: it names the supplement page "Pótlap" and the head to
    // be repeated. Both must match the names given to the page and to the group above.
    box->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
    box->m_strNextPageIds = QStringLiteral("Pótlap");
    box->m_strXmlHeadName = kXmlReadBenchHead;
    XmlReadBenchStructure(doc, page,
                          QStringLiteral("<Structure><Child Name=\"Group_0001\"><Attribute Name=\"Edit_0002\"/>"
                                         "<Child Name=\"Group_0003\"><Attribute Name=\"Edit_0004\"/>"
                                         "<Child Name=\"Edit_0006\"/></Child><Child Name=\"Check_0005\"/>"
                                         "</Child></Structure>"));
}

std::unique_ptr<CKvrEditorDoc> XmlReadBenchForm()
{
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_eFormDocType = kFormChangeRegistration;
    doc->m_strVersion = QStringLiteral("4.5.0");
    // The same "09" stands in the Cégforma attribute of the generated text.
    doc->m_strBusinessType = QStringLiteral("09");
    BenchMakeControl<CVyxCtrlEdit>(XmlReadBenchPage(*doc, QStringLiteral("Adatlap"), 0, QStringLiteral("vk:Adatlap")),
                                   1, QStringLiteral("nev:Név"));
    // The main page carries section 13 and number 1. The supplement page below has the same head
    // with both left empty, so its copies do not start with the main page's numbers.
    XmlReadBenchHead(*doc, XmlReadBenchPage(*doc, QStringLiteral("Főlap"), 0, QStringLiteral("vk:ÁltalánosAdatok")),
                     QStringLiteral("13"), QStringLiteral("1"));
    XmlReadBenchHead(*doc, XmlReadBenchPage(*doc, QStringLiteral("Pótlap"), 1, {}), {}, {});
    // Starting at 2 gives 18 plain pages of 30 fields, 540 in all. The text builder uses the same
    // bounds, so each of these fields finds its element.
    for (int p = 2; p < kXmlReadBenchPages; ++p) {
        CDocPageSettings* page = XmlReadBenchPage(*doc, QStringLiteral("Oldal %1").arg(p), 0,
                                                  QStringLiteral("vk:ÁltalánosAdatok"));
        for (int f = 0; f < kXmlReadBenchFields; ++f)
            BenchMakeControl<CVyxCtrlEdit>(page, 10 + f, QStringLiteral("m:Mező%1_%2").arg(p).arg(f));
    }
    // Comes last, when all the designer pages and their controls are in place.
    doc->ResetToDefault(nullptr);
    return doc;
}

QString XmlReadBenchFile()
{
    QString general;
    general += QStringLiteral("<%1>").arg(kXmlReadBenchHead);
    // All eleven sub-heads sit inside one head element. The first belongs to the main page, which
    // leaves ten to be created.
    for (int i = 0; i < kXmlReadBenchOccurrences; ++i)
        general += QStringLiteral("<r13:Alrovat><nev:Név>Képviselő %1</nev:Név></r13:Alrovat>").arg(i + 1);
    general += QStringLiteral("</%1>").arg(kXmlReadBenchHead);
    // The name and value both come from p and f: page 2, field 0 gives m:Mező2_0 with the value
    // "érték 2/0". arg replaces all places with the same number, so the closing tag agrees with
    // the opening one.
    for (int p = 2; p < kXmlReadBenchPages; ++p)
        for (int f = 0; f < kXmlReadBenchFields; ++f)
            general += QStringLiteral("<m:Mező%1_%2>érték %1/%2</m:Mező%1_%2>").arg(p).arg(f);
    return QStringLiteral("<ny:Nyomtatvány><vk:VáltozásbejegyzésiKérelem Cégforma=\"09\" cégjegyzékszám=\"01-09-000001\">"
                          "<vk:Adatlap><ca:CégAzonosító><nev:Név>Minta Kft.</nev:Név></ca:CégAzonosító></vk:Adatlap>"
                          "<vk:ÁltalánosAdatok>%1</vk:ÁltalánosAdatok></vk:VáltozásbejegyzésiKérelem></ny:Nyomtatvány>")
        .arg(general);
}

void BM_ReadFilingXmlIntoForm(benchmark::State& state)
{
    g_bDesignerMode = false;
    // The form and the text are built before the loop, so just the reading is timed.
    std::unique_ptr<CKvrEditorDoc> doc = XmlReadBenchForm();
    const QString text = XmlReadBenchFile();
    for (auto _ : state) {
        XMLNode* root = nullptr;
        doc->Xml().Parse(text, root);
        // Works on the parsed tree before the fill reads it, so the order of these two calls
        // matters.
        doc->PrepareImportedXml(root, true);
        doc->SetModifiedFlag(false); // the reset inside the fill asks nothing
        doc->FillFromXml(root, 32);
        // The tree belongs to this loop once it is parsed; without this, one whole tree would be
        // left behind per iteration.
        doc->Xml().DeleteNode(root);
    }
    // The page count after the last fill, a check that the supplement pages really were made.
    state.counters["pages"] = double(doc->m_DocumentPages.size());
}
BENCHMARK(BM_ReadFilingXmlIntoForm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
