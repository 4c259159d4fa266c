// bench_designer: the designer's property grid filled for one text field of a page of 300 fields
// (goal < 5 ms), one mouse step of a 200-control multi-move (goal < 4 ms), and the control check
// of one head of a 40-page form with the program's checker (goal < 20 ms); the page window's
// SetProperties filling both grids on a 300-field page (goal < 5 ms), a whole-page paste of 200
// controls with the structure tree refilled (goal < 50 ms), and a 10-page PDF made into template
// pages with their pictures (goal < 3 s).

#include "bench/FormBench.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "controls/KvrEditorTracker.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "controls/XmlCheckerAdapter.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "validation/CXmlChecker.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include "document/FormDocShell.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorTreeCtrl.h"
#include "pages/KvrEditorView.h"
#include "pages/PageBackgroundSources.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Each benchmark here switches the global designer mode as it needs, builds its form in memory and
// registers a services object that lives on its own stack where one is needed. That registration
// is taken back before the function returns, because the services and the grids they point to end
// with it. Widgets dropped by a step are deleted with the timer paused, so they neither pile up
// nor count.
void BM_EditFillPropertyGrid300(benchmark::State& state)
{
    g_bDesignerMode = true;
    CBenchPageWindow window(false, false);
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    page->m_fPaperHeight = 29700;
    doc.AddDesignerPage(page, std::make_unique<PageBackgrounds>());
    window.doc = &doc;
    window.page = page;
    std::vector<CVyxCtrlEdit*> fields;
    for (int i = 0; i < 300; ++i) {
        auto* f = new CVyxCtrlEdit(&window, page, std::uint16_t(1000 + i), i);
        // Names run against the order of the controls: the first field is 299, the last 0.
        // Anything that sorts by name therefore does not find the fields already in order.
        f->SetName(QStringLiteral("Mező %1").arg(299 - i));
        // Steps of 80 keep all 300 fields on the page, although they overlap: the last one lies
        // between 4080 and 3680.
        f->m_rcPos = CVyxRect{1000, 28000 - i * 80, 4000, 27600 - i * 80};
        // Numeric and plain text fields alternate; field 150, the one shown in the grid, is
        // numeric.
        f->m_bNumeric = (i % 2) == 0;
        page->AddControl(f);
        fields.push_back(f);
    }
    CMFCPropertyGridCtrlX grid;
    grid.resize(300, 700);
    CDesignerServices services;
    services.grid = &grid;
    SetDesignerServices(&services);
    for (auto _ : state) {
        fields[150]->FillPropertyGrid(nullptr);
        state.PauseTiming();
        // Deletions posted by the fill are carried out now, outside the measurement. Without this
        // the old objects would stay in memory until the end of the run.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    SetDesignerServices(nullptr);
    g_bDesignerMode = false;
}
BENCHMARK(BM_EditFillPropertyGrid300)->Unit(benchmark::kMillisecond);

void BM_MultiMoveStep200(benchmark::State& state)
{
    g_bDesignerMode = true;
    CBenchPageWindow window(false, false);
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    page->m_fPaperHeight = 29700;
    doc.AddDocumentPage(page);
    window.doc = &doc;
    window.page = page;
    CKvrEditorTracker tracker;
    tracker.SetPageWindow(&window);
    for (int i = 0; i < 200; ++i) {
        auto* c = new CVyxCtrlStatic(&window, page, std::uint16_t(1000 + i), i);
        // Ten columns by twenty rows, each control 1,800 wide with a gap of 200. Control 199 is in
        // column 9, row 19: left 18500, top 3300.
        c->m_rcPos = CVyxRect{500 + (i % 10) * 2000, 28000 - (i / 10) * 1300, 2300 + (i % 10) * 2000,
                              27500 - (i / 10) * 1300};
        page->AddControl(c);
        tracker.AddControl(&window, c);
    }
    // One drag covers the whole run; the loop only moves its current point, as a mouse would.
    tracker.BeginMove(QPoint(100, 100));
    int step = 0;
    for (auto _ : state) {
        ++step;
        // The point wanders within 39 pixels to the right and 16 up. Step 1 gives (101, 99), step
        // 40 gives (100, 94). Two successive steps never give the same point, so each call is a
        // real move.
        tracker.MoveTo(QPoint(100 + (step % 40), 100 - (step % 17)));
    }
    // The drag is dropped before the selection is cleared, while the controls it refers to still
    // exist.
    tracker.CancelMove();
    tracker.ClearSelection(true);
    g_bDesignerMode = false;
}
BENCHMARK(BM_MultiMoveStep200)->Unit(benchmark::kMicrosecond);

// Accepts the root element with any children and attributes. processContents="skip" turns off
// validation of their content, so the generated names need no declarations of their own.
constexpr char kDesignerBenchSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Kerelem">
    <xs:complexType>
      <xs:sequence>
        <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
      </xs:sequence>
      <xs:anyAttribute processContents="skip"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

void BM_CheckXmlHeadOf40Pages(benchmark::State& state)
{
    g_bDesignerMode = false;
    QTemporaryDir dir;
    CBenchPageWindow window(false, false);
    CKvrEditorDoc doc;
    doc.m_eFormDocType = kFormCompanyLegality;
    // Must match the element declared in the schema above.
    doc.m_strXmlName = QStringLiteral("Kerelem");
    doc.m_strSchemaPath = dir.filePath(QStringLiteral("kerelem.xsd"));
    QFile schema(doc.m_strSchemaPath);
    schema.open(QIODevice::WriteOnly);
    schema.write(kDesignerBenchSchema);
    // Closing flushes the schema to disk before the checker can read it through the document's
    // path.
    schema.close();
    window.doc = &doc;
    CVyxCtrlEdit* probe = nullptr;
    for (int p = 0; p < 40; ++p) {
        auto* page = new CDocPageSettings(p, &doc, nullptr);
        // Page ids count from 1. Control ids repeat on each page, so a control is told apart only
        // by its id together with the page id.
        page->m_nPageId = std::uint16_t(p + 1);
        page->m_fPaperHeight = 29700;
        doc.AddDocumentPage(page);
        // The page goes into both the document's page list and its node tree; the heads below are
        // likewise added as a control and as a child.
        doc.AddChild(page);
        for (int h = 0; h < 10; ++h) {
            // Heads take 1000, 1010 up to 1090, and their fields the next five ids, so the ranges
            // within a page do not meet.
            const std::uint16_t base = std::uint16_t(1000 + h * 10);
            auto* head = new CVyxCtrlGroup(&window, page, base, 0);
            head->m_strXmlName = QStringLiteral("Rovat%1_%2").arg(p).arg(h);
            head->m_eXmlTagType = kTagHead;
            head->m_eXmlTagRequired = kRequired;
            page->AddControl(head);
            page->AddChild(head);
            for (int f = 1; f <= 5; ++f) {
                auto* field = new CVyxCtrlEdit(&window, page, std::uint16_t(base + f), f);
                field->m_strXmlName = QStringLiteral("Mezo%1").arg(f);
                field->m_strValue = QStringLiteral("Érték %1").arg(f);
                page->AddControl(field);
                // On the page the field is a control like the head, but in the tree it hangs below
                // the head. That nesting makes it part of the head's XML.
                head->AddChild(field);
                // The probe lies in the middle of the form: page id 21, head Rovat20_5, field
                // Mezo3 with id 1053.
                if (p == 20 && h == 5 && f == 3)
                    probe = field;
            }
        }
    }
    // Init comes before the first check and is paired with Terminate after the loop, once the
    // checker is no longer registered.
    theXmlChecker.Init();
    CXmlCheckerControlChecker checker;
    CDesignerServices services;
    services.checker = &checker;
    SetDesignerServices(&services);
    for (auto _ : state)
        benchmark::DoNotOptimize(probe->CheckXml(nullptr));
    SetDesignerServices(nullptr);
    theXmlChecker.Terminate();
}
BENCHMARK(BM_CheckXmlHeadOf40Pages)->Unit(benchmark::kMillisecond);

// A form view over a designer page of count text fields, shown and initialised.
struct DesignerBenchForm
{
    // Declared before the view on purpose of lifetime: members are destroyed in reverse order, so
    // the view goes while its document still exists.
    std::unique_ptr<CKvrEditorDoc> doc = std::make_unique<CKvrEditorDoc>();
    std::unique_ptr<CKvrEditorView> view;
    CDocPageSettings* page = nullptr;
    std::vector<CVyxCtrl*> fields;

    // Fills the page completely before the view is created, so the view's initial update already
    // finds all the fields. The caller must have set the designer mode and registered its services
    // beforehand, as both users do.
    explicit DesignerBenchForm(int count)
    {
        doc->m_eFormDocType = kFormUnknown;
        // The background record is obtained from the document here, which is why AddDesignerPage
        // below receives none.
        page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
        page->m_nPageId = 1;
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        doc->AddDesignerPage(page, nullptr);
        for (int i = 0; i < count; ++i) {
            // No page window exists yet, so the field is created without one.
            auto* f = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i), i);
            f->m_strXmlName = QStringLiteral("Mezo%1").arg(i);
            // Four columns with rows 300 apart. Field 299 is in column 3, row 74: left 16000, top
            // 5800, bottom 5600, still on the paper.
            f->m_rcPos = CVyxRect{1000 + (i % 4) * 5000, 28000 - (i / 4) * 300, 5500 + (i % 4) * 5000,
                                  27800 - (i / 4) * 300};
            page->AddControl(f);
            page->AddChild(f);
            fields.push_back(f);
        }
        view = std::make_unique<CKvrEditorView>(doc.get());
        view->resize(900, 700);
        view->show();
        view->OnInitialUpdate();
        // Delivers the pending show and layout events, so they do not fall into a caller's first
        // measured step.
        QCoreApplication::processEvents();
    }
};

void BM_SetPropertiesBothGrids300(benchmark::State& state)
{
    g_bDesignerMode = true;
    CMFCPropertyGridCtrlX grid;
    CMFCPropertyGridCtrlX xmlGrid;
    CDesignerServices services;
    services.grid = &grid;
    services.xmlGrid = &xmlGrid;
    SetDesignerServices(&services);
    {
        // The inner block destroys the form while the services and grids are still registered and
        // alive.
        DesignerBenchForm form(300);
        CKvrEditorPageDlg* window = form.view->PageWindow();
        // The field is selected in the tracker first, so that the selection and the properties
        // shown refer to the same control.
        window->Tracker().AddControl(window, form.fields[150]);
        for (auto _ : state) {
            window->SetProperties(form.fields[150]);
            state.PauseTiming();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
        // Guards the figure: a run that left the XML grid empty would look fast but mean nothing.
        if (xmlGrid.GetPropertyCount() == 0)
            state.SkipWithError("the XML grid stayed empty");
        // Empties the selection before the form and its controls are destroyed.
        window->Tracker().ClearSelection(true);
    }
    SetDesignerServices(nullptr);
    g_bDesignerMode = false;
}
BENCHMARK(BM_SetPropertiesBothGrids300)->Unit(benchmark::kMillisecond);

void BM_WholePagePaste200(benchmark::State& state)
{
    g_bDesignerMode = true;
    CMFCPropertyGridCtrlX grid;
    CKvrEditorTreeCtrl tree;
    CDesignerServices services;
    services.grid = &grid;
    services.tree = &tree;
    SetDesignerServices(&services);
    {
        DesignerBenchForm form(200);
        CKvrEditorPageDlg* window = form.view->PageWindow();
        // The page is copied once, outside the timing; the loop pastes the same copy again and
        // again.
        window->OnEditCopypage();
        for (auto _ : state) {
            window->OnEditPaste();
            state.PauseTiming();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
        // The count must still be 200 after any number of pastes, so a paste has to replace the
        // page's controls and not add to them; one that added would give 400 after the first
        // round. The tree must show one top-level item for each control.
        if (form.page->GetControlCount() != 200 || tree.topLevelItemCount() != 200)
            state.SkipWithError("the paste or the tree came out wrong");
    }
    SetDesignerServices(nullptr);
    g_bDesignerMode = false;
}
BENCHMARK(BM_WholePagePaste200)->Unit(benchmark::kMillisecond);

class CBenchPdfPages : public IPdfPages
{
public:
    QPdfDocument document;
    int PageCount() const override { return document.pageCount(); }
    QSizeF PagePointSize(int page) const override { return document.pagePointSize(page); }
    double FirstTextTop(int page) const override
    {
        // getAllText is not const in Qt, while the interface method is, hence the cast. A page
        // without text gives -1.
        const QPdfSelection text = const_cast<QPdfDocument&>(document).getAllText(page);
        return text.isValid() ? text.boundingRectangle().top() : -1;
    }
    QImage Render(int page, const QSize& pixels) const override
    {
        return const_cast<QPdfDocument&>(document).render(page, pixels);
    }
};

// Answers the document's file questions without a dialog: the open request gets the prepared path,
// a save request an empty name.
class CBenchOpenShell : public IFormDocShell
{
public:
    QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString GetOpenFileName(const QString&, const QString&, const QString&) override { return path; }
    QString path;
};

void BM_PdfBackgrounds10Pages(benchmark::State& state)
{
    g_bDesignerMode = true;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("urlap.pdf"));
    {
        // Ten A4 pages of boxes and lines of text, as a printed court form.
        QPdfWriter writer(pdf);
        // At 300 dpi an A4 page is about 2480 by 3508 units. The last row starts at 200 + 39 * 80
        // = 3320 and ends at 3390, and the boxes end at x = 2250, so all is on the page.
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int p = 0; p < 10; ++p) {
            // The writer starts with its first page already open; a call for page 0 as well would
            // give eleven pages and fail the check below.
            if (p > 0)
                writer.newPage();
            for (int row = 0; row < 40; ++row) {
                painter.drawRect(150, 200 + row * 80, 2100, 70);
                // The baseline is 50 below the top of a box 70 high, so each line of text stands
                // inside its box. The surrounding block ends the painter and then the writer,
                // which completes the file before it is loaded.
                painter.drawText(170, 250 + row * 80, QStringLiteral("%1. rovat – a kérelmező adatai").arg(row + 1));
            }
        }
    }
    // A file that cannot be loaded gives a null result and an error text; otherwise the caller
    // takes over the opened document.
    PageBackgroundSources::SetPdfRasterizer([](const QString& path, QString& error) -> std::unique_ptr<IPdfPages> {
        auto pages = std::make_unique<CBenchPdfPages>();
        if (pages->document.load(path) != QPdfDocument::Error::None) {
            error = QStringLiteral("hibás PDF");
            return nullptr;
        }
        return pages;
    });
    // Confirms the options without touching the three flags, so the values the caller passes in
    // apply.
    CKvrEditorDoc::SetBackgroundOptionsAsker([](bool&, bool&, bool&) { return true; });
    CBenchOpenShell shell;
    shell.path = pdf;
    // The earlier shell is kept and put back after the loop, since this one is a local object.
    IFormDocShell* previous = SetFormDocShell(&shell);
    for (auto _ : state) {
        CKvrEditorDoc doc;
        // With the shell and the rasterizer in place, a new document runs through the whole path
        // from PDF to pages. The page count is looked at only if that call succeeded.
        if (!doc.OnNewDocument() || doc.m_DesignerPages.size() != 10)
            state.SkipWithError("the PDF gave no ten pages");
        state.PauseTiming();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    SetFormDocShell(previous);
    CKvrEditorDoc::SetBackgroundOptionsAsker({});
    PageBackgroundSources::SetPdfRasterizer({});
    g_bDesignerMode = false;
}
// Fixed at three iterations instead of letting the library choose the number, as a single one may
// take seconds.
BENCHMARK(BM_PdfBackgrounds10Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
