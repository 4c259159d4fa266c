// The form pages: building the filing XML of one marked head and of the whole node tree of a
// generated 40-page, 6000-control document, and repainting a 200-field page over a 500-record
// metafile background at 100 % and 200 % (the first paint, which converts the metafile and
// renders the cache, reported apart), and the same page with 200 check boxes beside the fields
// (Standard, Text and Virtual, half of them checked).

#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/pages/EmfFixture.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 40 pages with 3 heads of 50 fields make 6,000 fields, and the 120 heads come on top of them.
constexpr int kBenchPages = 40;
constexpr int kBenchHeadsPerPage = 3;
constexpr int kBenchFieldsPerHead = 50;

// Pages of three heads with fifty filled, required fields each (the fields' own element then
// comes from the node rule, as a leaf type's would).
std::unique_ptr<CKvrEditorDoc> MakeBenchDocument()
{
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_eFormDocType = 0;
    doc->m_strVersion = QStringLiteral("2.9");
    doc->m_strXmlName = QStringLiteral("Kérelem");
    for (int p = 0; p < kBenchPages; ++p) {
        auto* page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
        page->m_nPageId = std::uint16_t(p + 1);
        page->m_bTemplate = false;
        page->m_fPaperHeight = 29700;
        // A page is entered twice: in the document's page list and, as a child, in the node tree
        // that BuildXML is started on. The same holds for the heads below, which are both controls
        // of the page and its child nodes.
        doc->AddDocumentPage(page);
        doc->AddChild(page);
        // Control ids start again at 1000 on each page. The first head takes 1000 and its fields
        // 1001 to 1050, the next head takes 1051, so an id identifies a control only together with
        // its page.
        std::uint16_t id = 1000;
        for (int h = 0; h < kBenchHeadsPerPage; ++h) {
            auto* head = new CVyxCtrlGroup(nullptr, page, id++, -1);
            head->m_eSubType = CVyxCtrlGroup::kControlBlock;
            // Numbered through the whole document, so no two heads share an element name: head 1
            // of page index 2 is Rovat7. The field names, in contrast, repeat under every head.
            head->m_strXmlName = QStringLiteral("Rovat%1").arg(p * kBenchHeadsPerPage + h);
            head->m_eXmlTagType = kTagHead;
            page->AddControl(head);
            page->AddChild(head);
            for (int f = 0; f < kBenchFieldsPerHead; ++f) {
                auto* edit = new CVyxCtrlEdit(nullptr, page, id++, -1);
                edit->m_strXmlName = QStringLiteral("Mező%1").arg(f);
                edit->m_strValue = QStringLiteral("érték");
                edit->m_eXmlTagRequired = kRequired;
                // The field is a control of the page but a child of its head, so in the node tree
                // it lies one level below the head, not beside it.
                page->AddControl(edit);
                head->AddChild(edit);
            }
        }
    }
    return doc;
}

void BM_MarkedHeadBuild(benchmark::State& state)
{
    auto doc = MakeBenchDocument();
    // The second head of a page in the middle of the document. The cast holds because
    // MakeBenchDocument gives pages nothing but CVyxCtrlGroup children.
    auto* head = static_cast<CVyxCtrl*>(doc->GetDocumentPage(kBenchPages / 2)->m_Children[1]);
    for (auto _ : state) {
        // The path is marked anew before each build, so an iteration doesn't depend on marks being
        // left over from the previous one.
        head->MarkPath();
        XMLNode* element = doc->BuildXML(doc->Xml(), doc.get(), false);
        benchmark::DoNotOptimize(element);
        // The built element is removed again, otherwise the document's XML would grow with the
        // number of iterations. The removal counts in the measured time.
        doc->Xml().DeleteNode(element);
    }
}
BENCHMARK(BM_MarkedHeadBuild)->Unit(benchmark::kMicrosecond);

void BM_FullBuild(benchmark::State& state)
{
    auto doc = MakeBenchDocument();
    for (auto _ : state) {
        // With true as the last argument no MarkPath call precedes the build, unlike in the
        // benchmark of the single head.
        XMLNode* element = doc->BuildXML(doc->Xml(), doc.get(), true);
        benchmark::DoNotOptimize(element);
        doc->Xml().DeleteNode(element);
    }
}
BENCHMARK(BM_FullBuild)->Unit(benchmark::kMillisecond);

// One page of 200 fields in a grid over a 500-record background.
struct BenchPaintPage
{
    // The page keeps a pointer to this member, so the document must live as long as the fixture's
    // page is in use.
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;

    // withOptions adds 300 radio options (chains of three, a quarter ticked) and 50 groups;
    // withChecks adds 200 check boxes beside the fields (Standard, Text, Virtual).
    explicit BenchPaintPage(bool withOptions = false, bool withChecks = false)
    {
        page = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        page->m_bTemplate = false;
        page->m_nPageId = 1;
        doc.AddDocumentPage(page);
        // 500 records over the full paper size. The QByteArray below copies the bytes, so the
        // vector may go out of scope when the constructor ends.
        const std::vector<unsigned char> emf = MakeTestEmf(21000, 29700, 500);
        page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage,
                                      QByteArray(reinterpret_cast<const char*>(emf.data()), qsizetype(emf.size())));
        // Five columns by forty rows, with y growing upwards. The last row has its top at 28000 -
        // 39 * 650 = 2650 and the last column ends at 1000 + 4 * 3800 + 3500 = 19700, so the grid
        // stays within the 21000 by 29700 paper.
        for (int i = 0; i < 200; ++i) {
            auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i), i);
            const int left = 1000 + (i % 5) * 3800;
            const int top = 28000 - (i / 5) * 650;
            edit->m_rcPos = CVyxRect{left, top, left + 3500, top - 500};
            edit->m_strValue = QStringLiteral("Kitöltött mező %1").arg(i);
            page->AddControl(edit);
        }
        for (int i = 0; withChecks && i < 200; ++i) {
            auto* box = new CVyxCtrlCheck(nullptr, page, std::uint16_t(2000 + i), 200 + i);
            // Same grid as the fields, shifted by 3550: a field is 3500 wide, so its box starts 50
            // to the right of it.
            const int left = 1000 + (i % 5) * 3800 + 3550;
            const int top = 28000 - (i / 5) * 650;
            box->m_rcPos = CVyxRect{left, top, left + 400, top - 400};
            // Remainder 0 gives a Standard box, 1 a Text box and 2 a Standard box with the virtual
            // flag. Checking goes by the parity of i, so each of the three kinds appears both
            // checked and unchecked: boxes 0 and 3 are both Standard, but just the first is
            // checked.
            box->m_eSubType = i % 3 == 1 ? CVyxCtrlCheck::kCheckText : CVyxCtrlCheck::kCheckStandard;
            box->m_bVirtual = i % 3 == 2;
            box->m_strCaption = QStringLiteral("nem|igen");
            box->m_bChecked = i % 2 == 0;
            page->AddControl(box);
        }
        // Pages without options end here and skip LinkContinuations, as none of their controls has
        // had its m_idNext set.
        if (!withOptions)
            return;
        for (int i = 0; i < 300; ++i) {
            auto* radio = new CVyxCtrlRadio(nullptr, page, std::uint16_t(3000 + i), 200 + i);
            // Twenty columns by fifteen rows, laid over the lower part of the field grid: tops run
            // from 15000 down to 15000 - 14 * 600 = 6600.
            const int left = 500 + (i % 20) * 1000;
            const int top = 15000 - (i / 20) * 600;
            radio->m_rcPos = CVyxRect{left, top, left + 400, top - 400};
            radio->m_eKind = i % 3;
            radio->m_strCaption = QStringLiteral("nem|igen");
            radio->m_bChecked = i % 4 == 0;
            // Links the options in threes: 3000 points to 3001, 3001 to 3002, and 3002 ends the
            // chain. The second argument is the page id and must equal the m_nPageId set above.
            if (i % 3 != 2)
                radio->m_idNext = CKvrNode::ControlId(std::uint16_t(3001 + i), 1);
            page->AddControl(radio);
        }
        for (int i = 0; i < 50; ++i) {
            auto* group = new CVyxCtrlGroup(nullptr, page, std::uint16_t(4000 + i), -1);
            const int left = 500 + (i % 5) * 4000;
            const int top = 28000 - (i / 5) * 2500;
            group->m_rcPos = CVyxRect{left, top, left + 3800, top - 2300};
            group->m_eSubType = i % 2 == 0 ? CVyxCtrlGroup::kInfoBlock : CVyxCtrlGroup::kControlBlock;
            page->AddControl(group);
        }
        // Runs after the last control is added, because an option's m_idNext names a control that
        // is created one step later in the loop.
        page->LinkContinuations();
    }
};

// DrawBackground gets no zoom argument; the factor is put into the global g_dZoom, and the image
// is scaled to match: 800 by 1130 at 1.0, 1600 by 2260 at 2.0. A new image is allocated and filled
// with white on each call, which adds to the measured time. The global keeps the new value
// afterwards, so the callers set it back to 1.0.
void Paint(CDocPageSettings* page, double zoom)
{
    g_dZoom = zoom;
    QImage image(int(800 * zoom), int(1130 * zoom), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    page->DrawBackground(painter, false, nullptr);
}

void BM_Repaint(benchmark::State& state)
{
    BenchPaintPage fixture;
    const double zoom = double(state.range(0)) / 100.0;
    Paint(fixture.page, zoom); // the first paint fills the cache
    for (auto _ : state)
        Paint(fixture.page, zoom);
    // The zoom is shared by the whole process, so it is restored for the benchmarks that run after
    // this one.
    g_dZoom = 1.0;
}
BENCHMARK(BM_Repaint)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RepaintWithChecks(benchmark::State& state)
{
    BenchPaintPage fixture(false, true);
    const double zoom = double(state.range(0)) / 100.0;
    // Unmeasured first paint, so that the loop times repaints from the filled cache.
    Paint(fixture.page, zoom);
    for (auto _ : state)
        Paint(fixture.page, zoom);
    g_dZoom = 1.0;
}
BENCHMARK(BM_RepaintWithChecks)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_FirstPaint(benchmark::State& state)
{
    BenchPaintPage fixture;
    const double zoom = double(state.range(0)) / 100.0;
    for (auto _ : state) {
        // Dropping the caches inside the loop makes each pass a first paint again. The drop itself
        // is timed with it.
        fixture.page->m_pBackgrounds->DropCaches();
        Paint(fixture.page, zoom);
    }
    g_dZoom = 1.0;
}
// The same page with 300 radio options and 50 groups on it.
void BM_RepaintWithOptions(benchmark::State& state)
{
    BenchPaintPage fixture(true);
    const double zoom = double(state.range(0)) / 100.0;
    Paint(fixture.page, zoom);
    for (auto _ : state)
        Paint(fixture.page, zoom);
    g_dZoom = 1.0;
}
BENCHMARK(BM_RepaintWithOptions)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FirstPaint)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
