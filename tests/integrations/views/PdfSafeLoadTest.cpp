// What the program loads of a user's PDF: hand-made damaged files through the view's open, the
// program's frame and the designer's background import, each ending in time with its notice or its
// pages; a filled form with a note and a square drawn by the view and for a printer.

#include "app/CMainFrame.h"
#include "app/MainFrameWord.h"
#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CPdfPrintJob.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/PdfSafeLoad.h"
#include "pages/FormGlobals.h"
#include "pages/PageBackgroundSources.h"
#include "platform/HeadlessAppServices.h"
#include "tests/integrations/views/FakeWebViewHost.h"
#include "tests/integrations/views/PdfFrameFixture.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

using namespace pdftestfiles;

// The file under another protection than the standard one.
QByteArray UnknownProtection(const QByteArray& plain, const testsupport::CTempFolder& folder)
{
    const QString source = folder.Write(u"vedendo.pdf"_s, plain);
    const QString target = folder.Path(u"vedett.pdf"_s);
    QPDF pdf;
    pdf.processFile(QFile::encodeName(source).constData());
    const QByteArray targetName = QFile::encodeName(target);
    QPDFWriter writer(pdf, targetName.constData());
    writer.setR6EncryptionParameters("titok", "tulajdonos", true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
    QByteArray bytes = testsupport::ReadAll(target);
    const qsizetype at = bytes.indexOf("/Standard");
    bytes.replace(at, 9, "/Ismeretl");
    return bytes;
}

enum class EOutcome
{
    Pages,     // shown
    Notice,    // the view's notice
    Protected, // the notice of an unknown protection
    Refused    // not opened: the reason said, the tab closed
};

struct SDamagedRow
{
    const char* name;
    QByteArray bytes;
    EOutcome outcome;
    int pages = 0;
    // The reason said for a refused file.
    const char16_t* reason = nullptr;
};

class PdfSafeLoadTest : public ::testing::Test
{
protected:
    PdfSafeLoadTest() : host(folder.Path(QString()) + u'/') {}

    std::vector<SDamagedRow> DamagedRows()
    {
        std::vector<QByteArray> twoPages = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>", Page(2, 4), kSquare,
                                            Page(2, 4)};
        const QByteArray good = MakePdf(twoPages);
        std::vector<QByteArray> twoLoop = OnePage("5 0 R", 2);
        twoLoop.push_back("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 3 0 R] /Count 1 >>");
        return {
            {"a /Pages node among its own kids", MakePdf(OnePage("2 0 R 3 0 R", 2)), EOutcome::Refused, 0,
             CDrawablePdf::kLoopReason},
            {"two /Pages nodes holding each other", MakePdf(twoLoop), EOutcome::Refused, 0, CDrawablePdf::kLoopReason},
            {"a 20000-level /Pages chain", DeepChain(20000), EOutcome::Refused, 0, CDrawablePdf::kTooDeepReason},
            {"kids that are not dictionaries", MakePdf(OnePage("7 (lap) /Page 99 0 R", 4)), EOutcome::Notice},
            {"a wrong startxref", MakePdf(twoPages, EXref::WrongStartxref), EOutcome::Pages, 2},
            {"a wrong startxref and a cross-reference stream", MakePdf(twoPages, EXref::StreamAndWrongStartxref),
             EOutcome::Pages, 2},
            {"a file cut before its end", good.left(good.indexOf("startxref")), EOutcome::Pages, 2},
            {"a file cut in its middle", good.left(good.indexOf("4 0 obj")), EOutcome::Notice},
            {"zero pages", MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
             EOutcome::Notice},
            {"an unknown protection", UnknownProtection(good, folder), EOutcome::Protected},
        };
    }

    testsupport::CTempFolder folder;
    viewstest::FakeWebViewHost host;
};

// Each damaged file through the view's open: in time, its notice or its pages; a file the engine
// would loop on is refused with its reason.
TEST_F(PdfSafeLoadTest, DamagedFilesEndInTimeWithTheirNoticeOrPages)
{
    int n = 0;
    for (const SDamagedRow& row : DamagedRows()) {
        SCOPED_TRACE(row.name);
        const QString path = folder.Write(u"serult%1.pdf"_s.arg(++n), row.bytes);
        host.messages.clear();
        CHangGuard guard(std::string("the view's open of ") + row.name, kRowLimit);
        CAdobeReaderDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CAdobeReaderView view(&doc, nullptr);
        view.resize(400, 500);
        view.show();
        const bool shown = view.OnInitialUpdate();
        EXPECT_EQ(shown, row.outcome == EOutcome::Pages);
        EXPECT_EQ(view.Rejected(), row.outcome == EOutcome::Refused);
        EXPECT_EQ(view.ShowsNotice(), row.outcome != EOutcome::Pages);
        const QString notice = view.findChild<QLabel*>(u"PdfNotice"_s)->text();
        if (row.outcome == EOutcome::Pages) {
            EXPECT_EQ(view.PdfDocument()->pageCount(), row.pages);
            // The pages are drawn, not an empty grey area.
            EXPECT_GT(DarkPixels(OnWhite(view.PdfDocument()->render(0, QSize(200, 200)))), 5000);
        } else if (row.outcome == EOutcome::Protected) {
            EXPECT_EQ(notice, QString::fromUtf16(CAdobeReaderView::kProtectedUnsupported));
        } else {
            EXPECT_EQ(notice, QString::fromUtf16(CAdobeReaderView::kUnreadable));
        }
        if (row.outcome == EOutcome::Refused) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].first, QString::fromUtf16(CDrawablePdf::kRejected));
            EXPECT_TRUE(host.messages[0].second.contains(QString::fromUtf16(row.reason)));
        } else {
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

// The same files as the designer's background import reads them: the pages, or a reason.
TEST_F(PdfSafeLoadTest, TheBackgroundImportReadsDamagedFilesInTime)
{
    InstallPageBackgroundSources();
    const PageBackgroundSources::PdfRasterizer& rasterizer = PageBackgroundSources::GetPdfRasterizer();
    ASSERT_TRUE(rasterizer);
    int n = 0;
    for (const SDamagedRow& row : DamagedRows()) {
        SCOPED_TRACE(row.name);
        const QString path = folder.Write(u"hatter%1.pdf"_s.arg(++n), row.bytes);
        CHangGuard guard(std::string("the background import of ") + row.name, kRowLimit);
        QString error;
        std::unique_ptr<IPdfPages> pages = rasterizer(path, error);
        if (row.outcome == EOutcome::Pages) {
            ASSERT_TRUE(pages) << error.toStdString();
            EXPECT_EQ(pages->PageCount(), row.pages);
            EXPECT_GT(DarkPixels(OnWhite(pages->Render(0, QSize(200, 200)))), 5000);
        } else {
            EXPECT_FALSE(pages);
            EXPECT_FALSE(error.isEmpty());
            if (row.outcome == EOutcome::Refused) {
                EXPECT_EQ(error, QString::fromUtf16(row.reason));
            }
        }
    }
}

// A file only the engine reads: its load runs in a process of its own, which the time limit stops
// when it does not end (a stand-in engine that never answers); the file is refused.
TEST_F(PdfSafeLoadTest, AnEngineLoadThatNeverEndsIsStopped)
{
    const QString path = folder.Write(u"csak-motor.pdf"_s, MakePdf(OnePage("3 0 R"), EXref::StreamAndWrongStartxref));
    const QString stalling = folder.Write(u"elakad.sh"_s, "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(stalling, QFile::ReadOwner | QFile::ExeOwner);
    CDrawablePdf::SOptions options;
    options.engineProbe = stalling;
    options.engineTimeLimitMs = 1500;
    CHangGuard guard("the engine's load that never ends", kRowLimit);
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CAdobeReaderView view(&doc, nullptr);
    view.SetLoadOptions(options);
    view.show();
    EXPECT_FALSE(view.OnInitialUpdate());
    EXPECT_TRUE(view.Rejected());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].second.contains(QString::fromUtf16(CDrawablePdf::kTooSlowReason)));

    // The program's own engine reads the same file.
    view.SetLoadOptions({});
    EXPECT_TRUE(view.OnInitialUpdate());
    EXPECT_EQ(view.PdfDocument()->pageCount(), 1);
}

// A filled form as a form filler leaves it, on a page of 300 × 300 points: the text field
// "cegnev" with the value "Proba Kft" and its appearance stream (at the top), a yellow note (lower
// right), a red square (lower left) and a link to the second page.
QByteArray FilledForm()
{
    return MakePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 9 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 7 0 R 8 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 13 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (cegnev) /V (Proba Kft) /DA (/Helv 24 Tf 0 g) /F 4 "
        "/P 3 0 R /Rect [20 230 280 270] /AP << /N 10 0 R >> >>",
        "<< /Type /Annot /Subtype /Text /Contents (Megjegyzes) /F 4 /Rect [240 20 280 60] /AP << /N 11 0 R >> >>",
        "<< /Type /Annot /Subtype /Square /C [1 0 0] /IC [1 0 0] /F 4 /Rect [40 60 140 160] /AP << /N 12 0 R >> >>",
        "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [160 60 220 100] /Dest [4 0 R /Fit] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 260 40] /Resources << /Font << /Helv 9 0 R >> >>",
               "/Tx BMC q BT 0 g /Helv 24 Tf 4 10 Td (Proba Kft) Tj ET Q EMC"),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "1 1 0 rg 0 0 40 40 re f"),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "1 0 0 rg 0 0 100 100 re f"),
        Stream({}, "0 g 100 100 50 50 re f"),
    });
}

// What the first page of the form shows, on a picture of it (the page's square at the top left,
// its side given): the field's value, the note and the square.
struct SFormMarks
{
    int valuePixels = 0;
    bool note = false;
    bool square = false;
};

SFormMarks ReadFormMarks(const QImage& picture, int side)
{
    const double scale = side / 300.0;
    // A point of the page (from its lower left corner) on the picture.
    const auto at = [&](double x, double y) {
        return picture.pixel(int(x * scale), int((300 - y) * scale));
    };
    SFormMarks marks;
    for (int y = int(30 * scale); y < int(70 * scale); ++y)
        for (int x = int(20 * scale); x < int(280 * scale); ++x)
            if (qGray(picture.pixel(x, y)) < 100)
                ++marks.valuePixels;
    const QColor note = at(260, 40);
    marks.note = note.red() > 200 && note.green() > 200 && note.blue() < 80;
    const QColor square = at(90, 110);
    marks.square = square.red() > 200 && square.green() < 80 && square.blue() < 80;
    return marks;
}

// The view's pages from … to (counted from 1) printed to the PDF file at path by a PDF printer;
// false when the print failed.
bool PrintPagesToFile(const CAdobeReaderView& view, const QString& path, int from, int to)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(from, to);
    return view.PrintTo(&printer);
}

// A filled form with a note and a square: the view and a printer show the value and the marks, as
// a PDF reader shows them; the user's file stays as it was.
TEST_F(PdfSafeLoadTest, AFilledFormShowsAndPrintsItsValueAndAnnotations)
{
    const QByteArray bytes = FilledForm();
    const QString path = folder.Write(u"kitoltott.pdf"_s, bytes);
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CAdobeReaderView view(&doc, nullptr);
    view.resize(400, 500);
    view.show();
    ASSERT_TRUE(view.OnInitialUpdate());
    ASSERT_EQ(view.PdfDocument()->pageCount(), 2);
    const SFormMarks shown = ReadFormMarks(OnWhite(view.PdfDocument()->render(0, QSize(300, 300))), 300);
    EXPECT_GT(shown.valuePixels, 200);
    EXPECT_TRUE(shown.note);
    EXPECT_TRUE(shown.square);
    // The view's own picture: the red square is on the screen.
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
        const QImage screen = view.grab().toImage();
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2) {
                const QColor c = screen.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    }));

    // A printer's pictures (a PDF printer of the whole sheet stands in for it): the page fills the
    // sheet's width from its top left corner.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setFullPage(true);
    const QString printed = folder.Path(u"nyomtato.pdf"_s);
    printer.setOutputFileName(printed);
    CPdfPrintJob job(path, QString(), 2, 0);
    QString error;
    ASSERT_TRUE(job.RenderPages(printer, {0}, 150, error)) << error.toStdString();
    QPdfDocument paper;
    ASSERT_EQ(paper.load(printed), QPdfDocument::Error::None);
    const QSizeF sheet = paper.pagePointSize(0);
    const int side = 400;
    const QImage picture =
        OnWhite(paper.render(0, QSize(side, int(side * sheet.height() / sheet.width()))));
    const SFormMarks onPaper = ReadFormMarks(picture, side);
    EXPECT_GT(onPaper.valuePixels, 200);
    EXPECT_TRUE(onPaper.note);
    EXPECT_TRUE(onPaper.square);

    // Printed to a PDF file: the source's page with its field and annotations, which a reader (here
    // the view's own drawing) shows.
    const QString written = folder.Path(u"fajlba.pdf"_s);
    ASSERT_TRUE(PrintPagesToFile(view, written, 1, 1));
    QPdfDocument read;
    ASSERT_EQ(CDrawablePdf::Prepare(written, QString())->Load(read), QPdfDocument::Error::None);
    const SFormMarks inFile = ReadFormMarks(OnWhite(read.render(0, QSize(300, 300))), 300);
    EXPECT_GT(inFile.valuePixels, 200);
    EXPECT_TRUE(inFile.note);
    EXPECT_TRUE(inFile.square);

    // Both pages printed to a file: the link on the first goes to the second as it does in the
    // source (the copy of a page alone would point it nowhere).
    const QString both = folder.Path(u"mindketto.pdf"_s);
    ASSERT_TRUE(PrintPagesToFile(view, both, 1, 2));
    QPDF copy;
    copy.processFile(both.toLocal8Bit().constData());
    std::vector<QPDFObjectHandle> copyPages = copy.getAllPages();
    ASSERT_EQ(copyPages.size(), 2u);
    bool linkFound = false;
    for (QPDFObjectHandle annot : copyPages[0].getKey("/Annots").aitems()) {
        if (!annot.getKey("/Subtype").isNameAndEquals("/Link"))
            continue;
        linkFound = true;
        QPDFObjectHandle dest = annot.getKey("/Dest");
        ASSERT_TRUE(dest.isArray());
        EXPECT_EQ(dest.getArrayItem(0).getObjGen(), copyPages[1].getObjGen());
    }
    EXPECT_TRUE(linkFound);

    // The user's file is only read.
    EXPECT_EQ(testsupport::ReadAll(path), bytes);
}

// The program's frame, as the command line, a link or a download open a file (FileOpen).
using PdfSafeLoadFrameTest = CFrameFixture;

// Files the engine would loop on, opened through the frame beside an open PDF: each is refused in
// time with its reason and leaves no window; the open PDF goes on working.
TEST_F(PdfSafeLoadFrameTest, ALoopingFileIsRefusedAndTheOtherTabsWork)
{
    const QString good = folder.Write(u"jo.pdf"_s, MakePdf(OnePage("3 0 R")));
    ASSERT_NE(frame->FileOpen(good, QString(), 12011), nullptr);
    CChildFrame* goodChild = frame->ActiveChild();
    ASSERT_TRUE(goodChild);
    std::vector<QByteArray> twoLoop = OnePage("5 0 R", 2);
    twoLoop.push_back("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 3 0 R] /Count 1 >>");
    const std::tuple<const char*, QByteArray, const char16_t*> files[] = {
        {"onmagat.pdf", MakePdf(OnePage("2 0 R 3 0 R", 2)), CDrawablePdf::kLoopReason},
        {"ketto.pdf", MakePdf(twoLoop), CDrawablePdf::kLoopReason},
        {"melyseg.pdf", DeepChain(20000), CDrawablePdf::kTooDeepReason},
    };
    for (const auto& [name, bytes, reason] : files) {
        SCOPED_TRACE(name);
        const QString path = folder.Write(QString::fromLatin1(name), bytes);
        services.ClearMessageBoxes();
        {
            CHangGuard guard(std::string("the frame's open of ") + name, kRowLimit);
            frame->FileOpen(path, QString(), 12011);
        }
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->Children().size() == 1u; }));
        EXPECT_EQ(frame->Children().front(), goodChild);
        ASSERT_EQ(services.MessageBoxes().size(), 1u);
        EXPECT_EQ(services.MessageBoxes()[0].mainInstruction, QString::fromUtf16(CDrawablePdf::kRejected));
        EXPECT_TRUE(services.MessageBoxes()[0].content.contains(QString::fromUtf16(reason)));
        EXPECT_TRUE(services.MessageBoxes()[0].content.contains(QDir::toNativeSeparators(path)));
    }
    // The PDF open before: in front again, its pages drawn and its commands answering.
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->ActiveChild() == goodChild; }));
    auto* view = qobject_cast<CAdobeReaderView*>(goodChild->ViewWidget());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->PdfDocument()->pageCount(), 1);
    EXPECT_TRUE(frame->QueryCommand(57607).enabled);
}

} // namespace
