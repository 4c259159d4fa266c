// The page window: a zoom change from 100 % to 200 % and back (resize, layout and the one
// repaint) on the sample template's busiest page and on a generated page of 200 fields over a
// 500-record metafile, and forty pages printed to PDF.

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "pages/IStructureTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/HeadlessAppServices.h"
#include "tests/pages/EmfFixture.h"
#include "widgets/CPrintInfoEx.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A document page of 200 text fields and 20 statics over a 500-record background.
std::unique_ptr<CKvrEditorDoc> PageWndBenchGenerated(int pages)
{
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_strVersion = QStringLiteral("4.5.0");
    // Built once and copied into every page. The size is the paper less 1000 on each side: 21000 -
    // 2000 by 29700 - 2000.
    const std::vector<unsigned char> emf = MakeTestEmf(19000, 27700, 500);
    for (int p = 0; p < pages; ++p) {
        auto* page = new CDocPageSettings(p, doc.get(), doc->NewBackgrounds());
        page->m_nPageId = std::uint16_t(p + 1);
        page->m_bTemplate = false;
        page->m_fPaperWidth = 21000;
        page->m_fPaperHeight = 29700;
        // Every fifth page gets orientation 2, which makes 8 of the 40 printed pages. A one-page
        // document has orientation 1.
        page->m_nOrientation = p % 5 == 4 ? 2 : 1;
        page->m_fLeftMargin = 1000;
        page->m_fTopMargin = 1000;
        page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage,
                                      QByteArray(reinterpret_cast<const char*>(emf.data()), qsizetype(emf.size())));
        doc->AddDocumentPage(page);
        // Four columns by 55 rows. Every eleventh control is a static, from 0 to 209, which gives
        // 20 statics and 200 fields. The last row's top is 28000 - 54 * 480 = 2080.
        for (int i = 0; i < 220; ++i) {
            const int column = i % 4;
            const int row = i / 4;
            const int left = 1000 + column * 4800;
            const int top = 28000 - row * 480;
            CVyxCtrl* control = nullptr;
            if (i % 11 == 0) {
                auto* text = new CVyxCtrlStatic(nullptr, page, std::uint16_t(1000 + i), -1);
                text->m_strText = QStringLiteral("Felirat %1").arg(i);
                control = text;
            } else {
                auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i), -1);
                edit->m_strValue = QStringLiteral("Érték %1").arg(i);
                control = edit;
            }
            // The number alone repeats from page to page; the page id makes the control's id
            // unique in the document.
            control->m_ControlId = CKvrNode::ControlId(std::uint16_t(1000 + i), page->m_nPageId);
            control->m_rcPos = CVyxRect{left, top, left + 4500, top - 420};
            page->AddControl(control);
        }
    }
    return doc;
}

// The path is set at build time through a macro. A null result means the sample could not be
// opened, which PageWndBenchZoom reports as a skipped benchmark.
std::unique_ptr<CKvrEditorDoc> PageWndBenchSample()
{
    auto doc = std::make_unique<CKvrEditorDoc>();
    if (!doc->OpenDocument(QStringLiteral(QUILLON_MINTA_VYX), false))
        return nullptr;
    return doc;
}

// Doesn't take over the document: the caller keeps it alive until the view, a local here, is
// destroyed.
void PageWndBenchZoom(benchmark::State& state, CKvrEditorDoc* doc)
{
    if (!doc) {
        state.SkipWithError("no document");
        return;
    }
    g_dZoom = 1.0;
    CKvrEditorView view(doc);
    view.resize(1200, 900);
    view.show();
    view.OnInitialUpdate();
    // Handles the events queued by showing the view, so that the first layout and paint don't fall
    // into the measured loop.
    QCoreApplication::processEvents();
    // The first render at each zoom (metafile converted, caches filled) is not measured.
    for (double zoom : {2.0, 1.0}) {
        // SetEnlarge takes no factor, so the global must be set before the call. The order 2.0,
        // 1.0 leaves the view at 1.0, and the first measured pass is therefore a real change to
        // 2.0.
        g_dZoom = zoom;
        view.PageWindow()->SetEnlarge(false);
    }
    for (auto _ : state) {
        // One pass is a single change, alternately up and down, so the reported time is an average
        // of both directions. The exact comparison works because nothing but the literals 1.0 and
        // 2.0 is assigned here.
        g_dZoom = g_dZoom == 1.0 ? 2.0 : 1.0;
        view.PageWindow()->SetEnlarge(false);
    }
    g_dZoom = 1.0;
}

void BM_ZoomSample(benchmark::State& state)
{
    auto doc = PageWndBenchSample();
    PageWndBenchZoom(state, doc.get());
}
BENCHMARK(BM_ZoomSample)->Unit(benchmark::kMillisecond);

void BM_ZoomGenerated(benchmark::State& state)
{
    auto doc = PageWndBenchGenerated(1);
    PageWndBenchZoom(state, doc.get());
}
BENCHMARK(BM_ZoomGenerated)->Unit(benchmark::kMillisecond);

void BM_Print40ToPdf(benchmark::State& state)
{
    auto doc = PageWndBenchGenerated(40);
    CKvrEditorView view(doc.get());
    view.OnInitialUpdate();
    QTemporaryDir dir;
    for (auto _ : state) {
        // A new print info for each pass. The PDF format and file name are set after
        // PreparePrintInfo and before PrintDocument, so nothing the preparation does to the
        // printer can replace them. All passes write to the same file.
        CPrintInfoEx info(&view);
        view.PreparePrintInfo(info);
        info.Printer().setOutputFormat(QPrinter::PdfFormat);
        info.Printer().setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        view.PrintDocument(info);
    }
}
BENCHMARK(BM_Print40ToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// A designer page of count text fields in a 10-column grid, shown in a view.
struct PageWndBenchDesigner
{
    explicit PageWndBenchDesigner(int count)
    {
        // Set before the document, page and controls are created, so that all of them are built in
        // designer mode.
        g_bDesignerMode = true;
        doc = std::make_unique<CKvrEditorDoc>();
        auto* page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
        page->m_nPageId = 1;
        page->m_fPaperWidth = 21000;
        page->m_fPaperHeight = 29700;
        doc->AddDesignerPage(page, nullptr);
        for (int i = 0; i < count; ++i) {
            auto* field = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i), i);
            // The offsets put the fields slightly out of line and give them different widths, so
            // that aligning and spacing have something to move. Field 5 starts at 500 + 10000 +
            // 185 = 10685 and is 1500 + 265 = 1765 wide.
            const int left = 500 + (i % 10) * 2000 + (i * 37) % 300;
            const int top = 29000 - (i / 10) * 900;
            field->m_rcPos = CVyxRect{left, top, left + 1500 + (i * 53) % 300, top - 420};
            page->AddControl(field);
            controls.push_back(field);
        }
        view = std::make_unique<CKvrEditorView>(doc.get());
        view->resize(1200, 900);
        view->show();
        view->OnInitialUpdate();
        QCoreApplication::processEvents();
    }
    ~PageWndBenchDesigner()
    {
        // The view holds a pointer to the document, so it goes first. Both are released here, not
        // left to the members' own destruction, so that they are gone before designer mode is
        // switched off.
        view.reset();
        doc.reset();
        g_bDesignerMode = false;
    }
    std::unique_ptr<CKvrEditorDoc> doc;
    std::unique_ptr<CKvrEditorView> view;
    // Plain pointers to controls handed over to the page; they are used just while doc exists.
    std::vector<CVyxCtrl*> controls;
};

// Aligning 200 selected controls left and spacing them evenly across and down (goal < 16 ms
// for the three commands).
void BM_AlignAndSpace200(benchmark::State& state)
{
    PageWndBenchDesigner bench(200);
    CKvrEditorPageDlg* window = bench.view->PageWindow();
    // Selected once, outside the measured loop; the three commands work on this selection in every
    // pass.
    for (CVyxCtrl* control : bench.controls)
        window->Tracker().AddControl(window, control);
    for (auto _ : state) {
        window->OnCommand(32847);
        window->OnCommand(32860);
        window->OnCommand(32861);
    }
}
BENCHMARK(BM_AlignAndSpace200)->Unit(benchmark::kMillisecond);

// Filling the structure tree of a 300-control page (goal < 30 ms), into a recording tree.
class PageWndBenchTree : public IStructureTree
{
public:
    HSTRUCTITEM InsertItem(const QString&, HSTRUCTITEM parent, HSTRUCTITEM, CKvrNode* node) override
    {
        m_items.push_back({parent, node});
        // A handle is the item's position in m_items counted from 1, so the size after the
        // insertion is the new handle and 0 stays free for "no item". The node stores it too,
        // which ties it to its entry.
        if (node)
            node->m_hTreeItem = m_items.size();
        return m_items.size();
    }
    HSTRUCTITEM GetChildItem(HSTRUCTITEM item) const override
    {
        // Finds the first inserted item whose parent is the given one, by a linear search; 0 means
        // it has no child.
        for (HSTRUCTITEM i = 1; i <= m_items.size(); ++i)
            if (m_items[i - 1].first == item)
                return i;
        return 0;
    }
    // Reports no sibling for any item, so a walk along siblings ends after the first child.
    HSTRUCTITEM GetNextSiblingItem(HSTRUCTITEM) const override { return 0; }
    HSTRUCTITEM GetParentItem(HSTRUCTITEM item) const override
    {
        // Handle 0 and handles past the end give 0 here, and a null node in GetItemNode, instead
        // of reading outside the list.
        return item && item <= m_items.size() ? m_items[item - 1].first : 0;
    }
    CKvrNode* GetItemNode(HSTRUCTITEM item) const override
    {
        return item && item <= m_items.size() ? m_items[item - 1].second : nullptr;
    }
    // Empties the whole list whichever item is named. Handles given out before are void from then
    // on, and the next insertion starts again at 1.
    void DeleteItem(HSTRUCTITEM) override { m_items.clear(); }
    void SetItemText(HSTRUCTITEM, const QString&) override {}
    void SetItemNode(HSTRUCTITEM, CKvrNode*) override {}
    void SetItemImage(HSTRUCTITEM, int, int) override {}
    int GetItemImage(HSTRUCTITEM) const override { return 0; }
    bool IsItemSelected(HSTRUCTITEM) const override { return false; }
    std::vector<HSTRUCTITEM> GetSelectedItems() const override { return {}; }
    // Parent handle and node of each item; the item with handle h is at index h - 1.
    std::vector<std::pair<HSTRUCTITEM, CKvrNode*>> m_items;
};

void BM_StructureTree300(benchmark::State& state)
{
    PageWndBenchTree tree;
    CDesignerServices services;
    services.tree = &tree;
    // Installed before the designer page is built. The inner block below destroys the view and
    // document while the services and the tree still exist, and the pointer is cleared after that,
    // before both locals go out of scope.
    SetDesignerServices(&services);
    {
        PageWndBenchDesigner bench(300);
        CKvrEditorPageDlg* window = bench.view->PageWindow();
        for (auto _ : state)
            window->LoadNodeStruct();
        // The size of the tree as the last load left it.
        state.counters["items"] = double(tree.m_items.size());
    }
    SetDesignerServices(nullptr);
}
BENCHMARK(BM_StructureTree300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    // A value already set in the environment is kept, so the benchmarks can also run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::CHeadlessAppServices services;
    // Registers a pointer to a local, so it is cleared again before main returns.
    platform::SetAppServices(&services);
    // QApplication has by now taken its own options out of argv, and the benchmark library reads
    // its flags from what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::SetAppServices(nullptr);
    return 0;
}
