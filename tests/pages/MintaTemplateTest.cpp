// The sample template "Minta.vyx" (written at build time) opened and shown in a form view at
// 100 % and 200 % and in print preview. The pictures are written beside the test program
// ("minta_*.png") for a look by eye.

#include "tests/pages/PageTestSupport.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlPicture.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/FormPrintPreview.h"
#include "pages/KvrEditorView.h"
#include "widgets/CPrintInfoEx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QPrintPreviewWidget>
#include <QPdfDocument>
#include <QPrinter>

#include <cstdlib>

namespace {

class MintaTemplate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bDesignerMode = false;
        g_dZoom = 1.0;
        m_previous = platform::SetAppServices(&m_services);
    }
    void TearDown() override
    {
        m_frame.reset();
        m_doc.reset();
        platform::SetAppServices(m_previous);
        g_dZoom = 1.0;
    }
    static QString Shot(const QString& name)
    {
        return testsupport::ShotPath(name);
    }
    // The open document in a form view, maximized in a main window of 1000 × 900, laid out.
    CKvrEditorView* ShowInFrame()
    {
        m_frame = std::make_unique<QMainWindow>();
        auto* area = new QMdiArea(m_frame.get());
        m_frame->setCentralWidget(area);
        m_frame->resize(1000, 900);
        m_frame->show();
        CKvrEditorView* view = CKvrEditorView::CreateInMdi(area, m_doc.get());
        area->activeSubWindow()->showMaximized();
        QCoreApplication::processEvents();
        view->LayoutPage(true);
        QCoreApplication::processEvents();
        return view;
    }
    // The view's document printed to a PDF file of the name beside the test program; its path.
    static QString PrintToPdf(CKvrEditorView* view, const QString& name)
    {
        CPrintInfoEx print(view);
        view->PreparePrintInfo(print);
        print.Printer().setOutputFormat(QPrinter::PdfFormat);
        const QString path = Shot(name);
        print.Printer().setOutputFileName(path);
        EXPECT_TRUE(view->PrintDocument(print));
        return path;
    }
    // Share of pixels that are not white in the image.
    static double Ink(const QImage& image)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        qint64 ink = 0;
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                ink += rgb.pixel(x, y) != qRgb(255, 255, 255);
        return double(ink) / std::max<qint64>(1, qint64(rgb.width()) * rgb.height());
    }

    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CKvrEditorDoc> m_doc;
    std::unique_ptr<QMainWindow> m_frame;
};

TEST_F(MintaTemplate, OpensAndShowsEveryPageAtBothZoomsAndInPreview)
{
    m_doc = std::make_unique<CKvrEditorDoc>();
    ASSERT_TRUE(m_doc->OpenDocument(QStringLiteral(QUILLON_MINTA_VYX), false)) << qPrintable(m_doc->m_strLastError);
    ASSERT_EQ(m_doc->GetPageCount(), 3);
    EXPECT_EQ(m_doc->m_eFormDocType, kFormUnknown);
    CDocPageSettings* first = m_doc->GetDocumentPage(0);
    EXPECT_TRUE(m_doc->m_DesignerPages[0]->m_pBackgrounds->HasMeta(PageBackgrounds::kHeader));
    int pictures = 0;
    for (CVyxCtrl* c : first->m_Controls)
        if (auto* p = dynamic_cast<CVyxCtrlPicture*>(c); p && !p->DecodedImage().isNull())
            ++pictures;
    EXPECT_EQ(pictures, 1); // the keyed logo came back from its container entry (on the template page)

    CKvrEditorView* view = ShowInFrame();
    EXPECT_EQ(view->StripText(), QStringLiteral("1. oldal - minta")); // the title of the file name

    const QImage page100 = view->PageWindow()->grab().toImage();
    EXPECT_EQ(page100.size(), QSize(794, 1123));
    EXPECT_GT(Ink(page100), 0.01);
    m_frame->grab().save(Shot(QStringLiteral("minta_100.png")));
    // QUILLON_SHOT_HOLD_MS keeps the window up for a screenshot of the whole screen (Xvfb).
    if (const int hold = qEnvironmentVariableIntValue("QUILLON_SHOT_HOLD_MS"); hold > 0) {
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < hold)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    g_dZoom = 2.0;
    view->PageWindow()->SetEnlarge(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->PageWindow()->size(), QSize(1588, 2246));
    m_frame->grab().save(Shot(QStringLiteral("minta_200.png")));
    view->PageWindow()->grab(QRect(0, 0, 1000, 700)).save(Shot(QStringLiteral("minta_200_page.png")));

    g_dZoom = 1.0;
    view->OnCommand(kCmdNextPage);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->PageWindow()->size(), QSize(1123, 794));
    m_frame->grab().save(Shot(QStringLiteral("minta_landscape.png")));
    view->OnCommand(kCmdLastPage);
    EXPECT_EQ(view->PageWindow()->size(), QSize(794, 1123)); // no size: A4
    // Its controls are laid out on that A4 paper (positions from its bottom edge) and drawn.
    CDocPageSettings* unsized = m_doc->GetDocumentPage(2);
    ASSERT_EQ(unsized->m_fPaperHeight, 0.0f);
    ASSERT_FALSE(unsized->m_Controls.empty());
    const QRect paper(QPoint(0, 0), view->PageWindow()->size());
    for (CVyxCtrl* c : unsized->m_Controls) {
        const CVyxRect r = c->GetRect();
        EXPECT_TRUE(paper.contains(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1))))
            << c->GetId() << " at " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
    const QImage unsizedShot = view->PageWindow()->grab().toImage();
    unsizedShot.save(Shot(QStringLiteral("minta_unsized.png")));
    EXPECT_GT(Ink(unsizedShot), 0.002);

    // The preview draws every page through the same loop.
    CPrintInfoEx info(view);
    info.m_bPreview = true;
    view->PreparePrintInfo(info);
    QPrintPreviewWidget preview(&info.Printer());
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* printer) { view->RenderPreview(printer, info); });
    preview.resize(1000, 800);
    preview.setAllPagesViewMode();
    preview.show();
    preview.updatePreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.pageCount(), 3);
    preview.grab().save(Shot(QStringLiteral("minta_preview.png")));

    // The program's preview puts each page on a sheet of its own orientation: the landscape
    // second page on a landscape sheet, the others on portrait ones, none cut off.
    std::unique_ptr<CFormPrintPreviewDlg> sheets = view->MakePrintPreview(info);
    ASSERT_EQ(sheets->PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QSizeF sheet = sheets->SheetSize(i);
        EXPECT_EQ(sheet.width() > sheet.height(), i == 1);
        EXPECT_NEAR(std::max(sheet.width(), sheet.height()), 297.0, 1.0);
        EXPECT_NEAR(std::min(sheet.width(), sheet.height()), 210.0, 1.0);
    }
    sheets->resize(900, 1000);
    sheets->show();
    QCoreApplication::processEvents();
    const QSize landscape = sheets->PagePreview(1)->size();
    EXPECT_GT(landscape.width(), landscape.height());
    EXPECT_GT(Ink(sheets->PagePreview(1)->grab().toImage()), 0.01);
    sheets->grab().save(Shot(QStringLiteral("minta_preview_sheets.png")));
    sheets.reset();

    // Printed to PDF: the first page as the printer gets it.
    const QString pdfPath = PrintToPdf(view, QStringLiteral("minta.pdf"));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(pdfPath), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 3);
    const QImage printed = pdf.render(0, QSize(794, 1123));
    printed.save(Shot(QStringLiteral("minta_pdf.png")));
    EXPECT_GT(Ink(printed), 0.01);
    // The page without a size prints its content on A4 as well.
    const QImage printedUnsized = pdf.render(2, QSize(794, 1123));
    printedUnsized.save(Shot(QStringLiteral("minta_pdf_unsized.png")));
    EXPECT_GT(Ink(printedUnsized), 0.002);
}

// The sample's first page in the users' locale (the suite runs in hu_HU.UTF-8): its metafile
// backgrounds are drawn on screen and in the PDF print — the header band, the shaded title band
// of the page background and the framed white box under a field.
TEST_F(MintaTemplate, BackgroundsAreDrawnOnScreenAndInPrint)
{
    m_doc = std::make_unique<CKvrEditorDoc>();
    ASSERT_TRUE(m_doc->OpenDocument(QStringLiteral(QUILLON_MINTA_VYX), false)) << qPrintable(m_doc->m_strLastError);
    CKvrEditorView* view = ShowInFrame();
    const QImage screen = view->PageWindow()->grab().toImage();
    ASSERT_EQ(screen.size(), QSize(794, 1123));

    const QString pdfPath = PrintToPdf(view, QStringLiteral("minta_backgrounds.pdf"));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(pdfPath), QPdfDocument::Error::None);
    const QImage printed = pdf.render(0, QSize(794, 1123)).convertToFormat(QImage::Format_RGB32);
    screen.save(Shot(QStringLiteral("minta_backgrounds_screen.png")));
    printed.save(Shot(QStringLiteral("minta_backgrounds_pdf.png")));

    // Millimetres on the A4 paper to pixels of the 794 × 1123 pictures.
    auto mm = [](double left, double top, double right, double bottom) {
        constexpr double px = 794.0 / 210.0;
        return QRect(QPoint(int(left * px), int(top * px)), QPoint(int(right * px), int(bottom * px)));
    };
    // Share of the area's pixels within a few steps of the colour.
    auto share = [](const QImage& image, const QRect& r, QRgb colour) {
        int near = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                near += std::abs(qRed(p) - qRed(colour)) <= 6 && std::abs(qGreen(p) - qGreen(colour)) <= 6 &&
                        std::abs(qBlue(p) - qBlue(colour)) <= 6;
            }
        return double(near) / (r.width() * r.height());
    };
    // The frame of a field's box: some row near its top edge is the frame's blue most of the way.
    auto framed = [&](const QImage& image, const QRect& edge) {
        for (int y = edge.top(); y <= edge.bottom(); ++y) {
            int blue = 0;
            for (int x = edge.left(); x <= edge.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                blue += qBlue(p) > qRed(p) + 40 && qBlue(p) < 230;
            }
            if (blue > edge.width() * 8 / 10)
                return true;
        }
        return false;
    };
    const struct
    {
        const char* name;
        const QImage& image;
    } outputs[] = {{"screen", screen}, {"pdf", printed}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        // The header band: 190 × 15 mm from 10 mm left and 5 mm down, dark blue.
        EXPECT_GT(share(output.image, mm(30, 8, 180, 17), qRgb(0x20, 0x40, 0x80)), 0.95);
        // The shaded band at the top of the page background (about 28 to 37 mm), left of the title.
        EXPECT_GT(share(output.image, mm(16, 29.5, 60, 35), qRgb(0xE8, 0xEE, 0xF8)), 0.95);
        // The street field (80 mm, 86 mm, 110 × 6 mm): white inside, its box framed in blue.
        EXPECT_GT(share(output.image, mm(100, 88, 170, 91), qRgb(0xFF, 0xFF, 0xFF)), 0.95);
        EXPECT_TRUE(framed(output.image, mm(90, 84.5, 180, 86.5)));
    }
}

} // namespace

namespace {

// In designer mode the "XML struktúra" tree lists every control of the sample's first page: a form
// type without a filing XML builds no node structure, so each control stands at the root.
TEST_F(MintaTemplate, DesignerStructureTreeListsEveryControlOfThePage)
{
    g_bDesignerMode = true;
    pagetest::CFakeStructureTree tree;
    CDesignerServices designer;
    designer.tree = &tree;
    IDesignerServices* previous = DesignerServices();
    SetDesignerServices(&designer);
    m_doc = std::make_unique<CKvrEditorDoc>();
    ASSERT_TRUE(m_doc->OpenDocument(QStringLiteral(QUILLON_MINTA_VYX), false)) << qPrintable(m_doc->m_strLastError);
    m_frame = std::make_unique<QMainWindow>();
    auto* area = new QMdiArea(m_frame.get());
    m_frame->setCentralWidget(area);
    m_frame->resize(1000, 900);
    m_frame->show();
    CKvrEditorView* view = CKvrEditorView::CreateInMdi(area, m_doc.get());
    QCoreApplication::processEvents();
    CKvrEditorPageDlg* window = view->PageWindow();
    CDocPageSettings* page = window->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->m_Controls.size(), 10u);
    tree.m_items.clear();
    window->LoadNodeStruct();
    std::vector<CKvrNode*> roots;
    for (const auto& item : tree.m_items)
        if (item.parent == 0)
            roots.push_back(item.node);
    ASSERT_EQ(roots.size(), page->m_Controls.size());
    for (size_t i = 0; i < roots.size(); ++i)
        EXPECT_EQ(roots[i], static_cast<CKvrNode*>(page->m_Controls[i])) << i;
    m_frame.reset();
    m_doc.reset();
    SetDesignerServices(previous);
    g_bDesignerMode = false;
}

} // namespace
