// The PDF print job's hand-over: a printer's queue gets a job only whole (a queue failing on the
// way has the job withdrawn), a full temporary folder leaves the queue and the chosen file as they
// were, a print to a file prints the pages and the drawing the view shows (also once the file was
// replaced on disk), which a second PDF reader (poppler) reads in the printed file, and pages the
// view cannot show are left out with its words.

#include "core/PdfTexts.h"
#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CPdfPrintJob.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/PdfSafeLoad.h"
#include "tests/integrations/views/FakeWebViewHost.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPageRanges>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QProcess>

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using pdftestfiles::Bars;
using pdftestfiles::MakePdf;
using pdftestfiles::OnWhite;
using pdftestfiles::Stream;

// A PDF of the given number of A4 pages, page n with n black bars across its upper half and its
// number written in its lower half ("2. oldal"), so that a picture or the text of a page tells
// which page it is.
QString WriteBarsPdf(const QString& path, int pages, const QString& word = u"oldal"_s)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("Sans"), 40));
        painter.drawText(QRect(0, writer.height() / 2, writer.width(), writer.height() / 2), Qt::AlignCenter,
                         QStringLiteral("%1. %2").arg(i + 1).arg(word));
        for (int bar = 0; bar <= i; ++bar)
            painter.fillRect(QRect(0, writer.height() * (2 * bar + 1) / 40, writer.width(), writer.height() / 40),
                             Qt::black);
    }
    painter.end();
    return path;
}

// The bars of each page of a PDF held in bytes or a file, as the engine draws them.
std::vector<int> BarsOfPages(QPdfDocument& pdf)
{
    std::vector<int> bars;
    for (int i = 0; i < pdf.pageCount(); ++i)
        bars.push_back(Bars(OnWhite(pdf.render(i, QSize(210, 297)))));
    return bars;
}

// A print queue of the test's own: records what it was handed, and fails where it is told to.
class CFakeQueue : public IPdfPrintQueue
{
public:
    bool Begin(const QPrinter&, QString& error) override
    {
        begun = true;
        if (refuseBegin)
            error = u"A nyomtató nem indítható el."_s;
        return !refuseBegin;
    }
    bool Write(const char* data, qint64 size) override
    {
        ++writes;
        if (writes == failAtWrite)
            return false;
        bytes.append(data, qsizetype(size));
        return true;
    }
    bool Finish() override
    {
        finishTried = true;
        finished = !refuseFinish;
        return finished;
    }
    bool Cancel() override
    {
        cancelled = true;
        return true;
    }

    bool refuseBegin = false;
    int failAtWrite = 0;
    bool refuseFinish = false;

    bool begun = false;
    int writes = 0;
    QByteArray bytes;
    bool finishTried = false;
    bool finished = false;
    bool cancelled = false;
};

// A printer laid out as a real one (A4, its margins); its output file is never written when a
// queue takes the job.
void SetUpPrinter(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

class PdfPrintJobTest : public ::testing::Test
{
protected:
    testsupport::CTempFolder folder;
};

// The queue gets the job only once it is whole, in pieces as the progress goes; a queue that fails
// on the way, or refuses the finished job, has it withdrawn (nothing of it prints), and the user
// reads why.
TEST_F(PdfPrintJobTest, AQueueGetsTheWholeJobOrHasItWithdrawn)
{
    const QString source = WriteBarsPdf(folder.Path(u"harom.pdf"_s), 3);
    struct Case
    {
        const char* name;
        bool refuseBegin;
        int failAtWrite;
        bool refuseFinish;
        bool printed;
    };
    const Case cases[] = {
        {"a queue that takes the job", false, 0, false, true},
        {"a queue failing at the second piece", false, 2, false, false},
        {"a queue failing at the last piece", false, 3, false, false},
        {"a queue refusing the finished job", false, 0, true, false},
        {"a queue that takes no job", true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString untouched = folder.Path(u"nem-irt.pdf"_s);
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, untouched);
        auto queue = std::make_shared<CFakeQueue>();
        queue->refuseBegin = c.refuseBegin;
        queue->failAtWrite = c.failAtWrite;
        queue->refuseFinish = c.refuseFinish;
        CPdfPrintJob job(source, QString(), 3, 0);
        job.SetQueue(queue);
        QString error;
        EXPECT_EQ(job.Run(printer, nullptr, error), c.printed) << error.toStdString();
        EXPECT_FALSE(QFile::exists(untouched));
        if (c.printed) {
            EXPECT_TRUE(error.isEmpty());
            EXPECT_TRUE(queue->finished);
            EXPECT_FALSE(queue->cancelled);
            EXPECT_EQ(queue->writes, 3);
            // What the queue got is the whole job: a PDF of the chosen pages' pictures.
            QPdfDocument got;
            ASSERT_EQ(got.load(folder.Write(u"sorba-kerult.pdf"_s, queue->bytes)), QPdfDocument::Error::None);
            EXPECT_EQ(BarsOfPages(got), (std::vector<int>{1, 2, 3}));
            EXPECT_TRUE(got.getAllText(0).text().isEmpty());
            continue;
        }
        EXPECT_FALSE(queue->finished);
        if (c.refuseBegin) {
            EXPECT_EQ(queue->writes, 0);
            EXPECT_EQ(error, u"A nyomtató nem indítható el."_s);
            continue;
        }
        EXPECT_TRUE(queue->cancelled);
        EXPECT_EQ(error, QString::fromUtf16(pdftext::kHandOverFailed));
        // Nothing was handed over after the failure.
        if (c.failAtWrite > 0) {
            EXPECT_EQ(queue->writes, c.failAtWrite);
            EXPECT_FALSE(queue->finishTried);
        }
    }
}

// A temporary folder that fills while the job is made (a write limit on a process of its own,
// which makes the job): the queue is never begun, the chosen file keeps what it held, nothing of
// the job stays behind, and the message names the folder and the cause.
TEST_F(PdfPrintJobTest, AFullTemporaryFolderLeavesTheQueueAndTheFileAsTheyWere)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString source = WriteBarsPdf(folder.Path(u"hat.pdf"_s), 6);
    // The view's copy is made before the folder fills.
    const std::shared_ptr<const CDrawablePdf> drawable = CDrawablePdf::Prepare(source, QString());
    ASSERT_EQ(drawable->Status(), CDrawablePdf::EStatus::Ready);
    const QByteArray before = "%PDF-1.4 a file the user printed before\n";
    const QString chosen = folder.Write(u"valasztott.pdf"_s, before);
    const QString expected =
        QString::fromUtf16(pdftext::kTempFull).arg(QDir::toNativeSeparators(QDir::tempPath()));
    const QStringList jobsBefore = QDir::temp().entryList({u"quillon-print-*"_s}, QDir::Files);

    const auto fill = [&] {
        QStringList problems;
        // Files may not grow past 200 KB: six pages of 300-dpi pictures do.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200 * 1024, 200 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            problems << u"no write limit"_s;
        {
            QPrinter printer(QPrinter::HighResolution);
            SetUpPrinter(printer, folder.Path(u"nyomtato.pdf"_s));
            auto queue = std::make_shared<CFakeQueue>();
            CPdfPrintJob job(source, QString(), 6, 0, drawable);
            job.SetQueue(queue);
            QString error;
            if (job.RenderPages(printer, {0, 1, 2, 3, 4, 5}, CPdfPrintJob::kPrinterDpi, error))
                problems << u"printer: printed"_s;
            if (queue->begun || !queue->bytes.isEmpty())
                problems << u"printer: the queue got %1 bytes"_s.arg(queue->bytes.size());
            if (error != expected)
                problems << u"printer: "_s + error;
        }
        {
            // The pictures' road of a print to a file.
            QPrinter printer(QPrinter::HighResolution);
            SetUpPrinter(printer, chosen);
            CPdfPrintJob job(source, QString(), 6, 0, drawable);
            QString error;
            if (job.RenderPages(printer, {0, 1, 2, 3, 4, 5}, CPdfPrintJob::kPrinterDpi, error))
                problems << u"file: printed"_s;
            if (error != expected)
                problems << u"file: "_s + error;
            if (testsupport::ReadAll(chosen) != before)
                problems << u"file: the chosen file changed"_s;
        }
        if (QDir::temp().entryList({u"quillon-print-*"_s}, QDir::Files) != jobsBefore)
            problems << u"a job file stayed in the temporary folder"_s;
        for (const QString& problem : problems)
            std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        // This process's own home folder goes with it (never the working folder, which an unset
        // home would name).
        if (const QString home = qEnvironmentVariable("QUILLON_HOME"); !home.isEmpty())
            QDir(home).removeRecursively();
        std::fflush(stderr);
        ::_exit(problems.isEmpty() ? 0 : 1);
    };
    EXPECT_EXIT(fill(), ::testing::ExitedWithCode(0), "");
}

// A page (from 1) of a PDF file as poppler draws it at 72 dpi (a pixel a point).
QImage PopplerPicture(const QString& pdf, const QString& prefix, int page = 1)
{
    QProcess pdftoppm;
    pdftoppm.start(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page),
                                   u"-singlefile"_s, u"-png"_s, pdf, prefix});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) did not draw " << pdf.toStdString();
        return QImage();
    }
    return QImage(prefix + u".png"_s).convertToFormat(QImage::Format_RGB32);
}

// What poppler (the second reader) reads in a PDF file: its text, page by page (form feeds
// between pages), and the size of its first page in points.
QString PopplerText(const QString& pdf)
{
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) did not read " << pdf.toStdString();
        return QString();
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

struct SPopplerInfo
{
    int pages = 0;
    QString pageSize;
};

SPopplerInfo PopplerInfo(const QString& pdf)
{
    QProcess pdfinfo;
    pdfinfo.start(u"pdfinfo"_s, {pdf});
    SPopplerInfo info;
    if (!pdfinfo.waitForFinished(60000) || pdfinfo.exitCode() != 0) {
        ADD_FAILURE() << "pdfinfo (poppler-utils) did not read " << pdf.toStdString();
        return info;
    }
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"Pages:"))
            info.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(u"Page size:"))
            info.pageSize = line.mid(10).trimmed().section(u" pts"_s, 0, 0);
    }
    return info;
}

// The view of a file, shown as the user opens it.
struct SOpenView
{
    explicit SOpenView(const QString& path) : view(&doc, nullptr)
    {
        opened = doc.OnOpenDocument(path);
        view.resize(500, 600);
        view.show();
        shown = opened && view.OnInitialUpdate();
    }
    CAdobeReaderDoc doc;
    CAdobeReaderView view;
    bool opened = false;
    bool shown = false;
};

// A print to a file prints what the view shows, also when the file was replaced on disk since it
// was opened (here by a one-page document of other text): put in its place, or written over in
// place (the same file on disk, as a copy over it leaves it).
TEST_F(PdfPrintJobTest, APrintToAFilePrintsWhatTheViewShows)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written over in place" : "another file put in its place");
        const QString path = WriteBarsPdf(folder.Path(u"irat%1.pdf"_s.arg(int(inPlace))), 3);
        SOpenView open(path);
        ASSERT_TRUE(open.shown);
        const QString other = WriteBarsPdf(folder.Path(u"masik.pdf"_s), 1, u"másik irat"_s);
        if (inPlace) {
            QFile target(path);
            ASSERT_TRUE(target.open(QIODevice::ReadWrite | QIODevice::Truncate));
            target.write(testsupport::ReadAll(other));
        } else {
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(other, path));
        }

        QPrinter printer(QPrinter::HighResolution);
        const QString printed = folder.Path(u"nyomtatott%1.pdf"_s.arg(int(inPlace)));
        SetUpPrinter(printer, printed);
        ASSERT_TRUE(open.view.PrintTo(&printer));
        QPdfDocument check;
        ASSERT_EQ(check.load(printed), QPdfDocument::Error::None);
        ASSERT_EQ(check.pageCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(check.getAllText(i).text().simplified(), u"%1. oldal"_s.arg(i + 1));
        EXPECT_EQ(PopplerText(printed).simplified(), u"1. oldal 2. oldal 3. oldal"_s);
    }
}

// A PDF string of the text in UTF-16 (as a form's value with letters beyond Latin-1 is written).
QByteArray Utf16String(const QString& text)
{
    QByteArray hex = "<FEFF";
    for (QChar ch : text)
        hex += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + ">";
}

// Files whose print to a file went wrong: a page taking its size and font from the page tree; a
// page qpdf takes for null (its /Rotate past any integer) that the engine draws; a form whose
// amount its maker drew formatted, whose check box's drawing is stale (its value says on) and
// whose name has ő and Ű with no drawing at all (the form asks no reader to draw its fields).
// Printed from the view, poppler reads in the printed file what the view shows.
TEST_F(PdfPrintJobTest, APrintToAFileHoldsThePagesAndDrawingTheViewShows)
{
    const QByteArray helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    const QByteArray inherited = MakePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] /Resources << /Font << /F1 4 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        helvetica,
        Stream({}, "BT /F1 24 Tf 20 300 Td (OROKOLT) Tj ET"),
    });
    const auto textPage = [](int parent, int contents, const QByteArray& extra = {}) {
        return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /MediaBox [0 0 300 400] " + extra +
               " /Resources << /Font << /F1 9 0 R >> >> /Contents " + QByteArray::number(contents) + " 0 R >>";
    };
    const auto words = [](const QByteArray& text) { return Stream({}, "BT /F1 24 Tf 20 300 Td (" + text + ") Tj ET"); };
    const QByteArray nullPage = MakePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        textPage(2, 6),
        textPage(2, 7, "/Rotate 99999999999999999999999"),
        textPage(2, 8),
        words("ELSO"),
        words("MASODIK"),
        words("HARMADIK"),
        helvetica,
    });
    const QByteArray form = MakePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 7 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (osszeg) /V (1234.5) /DA (/Helv 18 Tf 0 g) /F 4 /P 3 0 R "
        "/Rect [10 240 290 270] /AA << /F << /S /JavaScript /JS (AFNumber_Format\(2, 3, 0, 0, \" Ft\", false\);) >> >> "
        "/AP << /N 8 0 R >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (jelolt) /V /Yes /AS /Off /F 4 /P 3 0 R "
        "/Rect [10 150 50 190] /AP << /N << /Yes 9 0 R /Off 10 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nev) /V " + Utf16String(u"Kőbányai Űr"_s) +
            " /DA (/Helv 18 Tf 0 g) /F 4 /P 3 0 R /Rect [10 60 290 90] >>",
        helvetica,
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 280 30] /Resources << /Font << /Helv 7 0 R >> >>",
               "/Tx BMC q BT 0 g /Helv 18 Tf 4 8 Td (1 234,50 Ft) Tj ET Q EMC"),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 g 0 0 40 40 re f"),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", ""),
    });
    struct Case
    {
        const char* name;
        QByteArray content;
        int pages;
        QString pageSize;       // as poppler gives it
        QStringList texts;      // poppler's text holds each
        QStringList notTexts;   // and none of these
        bool checkBoxOn = false;
    };
    const Case cases[] = {
        {"örökölt méret és betű", inherited, 1, u"300 x 400"_s, {u"OROKOLT"_s}, {}},
        // qpdf cannot copy that page: the pages' pictures, on the printer's paper.
        {"a qpdf-nek null oldal", nullPage, 3, u"595 x 842"_s, {}, {}},
        {"űrlap", form, 1, u"300 x 300"_s, {u"1 234,50 Ft"_s, u"Kőbányai Űr"_s}, {u"1234.5"_s}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        SOpenView open(folder.Write(u"forras%1.pdf"_s.arg(n), c.content));
        ASSERT_TRUE(open.shown);
        ASSERT_EQ(open.view.PdfDocument()->pageCount(), c.pages);
        ASSERT_TRUE(open.view.Remark().isEmpty()) << open.view.Remark().toStdString();
        const QString printed = folder.Path(u"nyomtatva%1.pdf"_s.arg(n));
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, printed);
        ASSERT_TRUE(open.view.PrintTo(&printer));
        const SPopplerInfo info = PopplerInfo(printed);
        EXPECT_EQ(info.pages, c.pages);
        EXPECT_EQ(info.pageSize, c.pageSize);
        const QString text = PopplerText(printed);
        for (const QString& expected : c.texts)
            EXPECT_TRUE(text.contains(expected)) << text.toStdString();
        for (const QString& wrong : c.notTexts)
            EXPECT_FALSE(text.contains(wrong)) << text.toStdString();
        // Every page shows ink where the view shows it (the null page's words too).
        for (int page = 0; page < c.pages; ++page) {
            const QImage picture = PopplerPicture(printed, folder.Path(u"lap%1-%2"_s.arg(n).arg(page)), page + 1);
            EXPECT_GT(pdftestfiles::DarkPixels(picture), 20) << "page " << page + 1;
            if (c.checkBoxOn) {
                // The check box at 10–50 × 150–190 points (from the foot) as its value says.
                EXPECT_LT(qGray(picture.pixel(30, 300 - 170)), 64);
            }
        }
        // No reader is asked to draw the fields anew where the source did not ask it.
        QPDF check;
        check.processFile(QFile::encodeName(printed).constData());
        QPDFObjectHandle acroForm = check.getRoot().getKey("/AcroForm");
        EXPECT_FALSE(acroForm.isDictionary() && acroForm.getKey("/NeedAppearances").isBool() &&
                     acroForm.getKey("/NeedAppearances").getBoolValue());
    }
}

// Pages the view names as unreadable are left out of a print to a file and of a printer's
// pictures, with the view's own words; the other pages print. Here the engine reads four pages of
// which it cannot draw the last (a page object that is missing), and qpdf takes the second for
// null: the view shows the engine's reading with the fourth page named.
TEST_F(PdfPrintJobTest, PagesTheViewCannotShowAreLeftOutWithItsWords)
{
    const QByteArray helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    const auto textPage = [](int contents, const QByteArray& extra = {}) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] " + extra +
               " /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(contents) + " 0 R >>";
    };
    const auto words = [](const QByteArray& text) { return Stream({}, "BT /F1 24 Tf 20 300 Td (" + text + ") Tj ET"); };
    const QString path = folder.Write(u"hianyos.pdf"_s,
                                      MakePdf({
                                          "<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R 20 0 R] /Count 4 >>",
                                          helvetica,
                                          textPage(7),
                                          textPage(8, "/Rotate 99999999999999999999999"),
                                          textPage(9),
                                          words("ELSO"),
                                          words("MASODIK"),
                                          words("HARMADIK"),
                                      }));
    viewstest::FakeWebViewHost host(folder.Path(QString()) + u'/');
    SOpenView open(path);
    ASSERT_TRUE(open.shown);
    const QString remark = CDrawablePdf::PagesUnreadableText({4});
    ASSERT_EQ(open.view.Remark(), remark);
    ASSERT_EQ(open.view.PdfDocument()->pageCount(), 4);

    // To a file, from the view: the other pages, and the view's words after.
    const QString printed = folder.Path(u"nyomtatva.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, printed);
    ASSERT_TRUE(open.view.PrintTo(&printer));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].second, remark);
    EXPECT_EQ(PopplerInfo(printed).pages, 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_GT(pdftestfiles::DarkPixels(PopplerPicture(printed, folder.Path(u"lap%1"_s.arg(page)), page)), 20)
            << "page " << page;
    // Only pages the view shows chosen: nothing is left out, and nothing is said.
    {
        QPrinter printer(QPrinter::HighResolution);
        const QString firstTwo = folder.Path(u"elso-ketto.pdf"_s);
        SetUpPrinter(printer, firstTwo);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setPageRanges(QPageRanges::fromString(u"1-2"_s));
        ASSERT_TRUE(open.view.PrintTo(&printer));
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(PopplerInfo(firstTwo).pages, 2);
    }
    // The preview leaves the page out too, and its title says so in the view's words.
    {
        const pdftestfiles::CHangGuard guard("the preview of a file with an unreadable page", pdftestfiles::kRowLimit);
        QString title;
        int previewPages = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            auto* widget = preview ? preview->findChild<QPrintPreviewWidget*>() : nullptr;
            if (!widget || widget->pageCount() == 0)
                return;
            title = preview->windowTitle();
            previewPages = widget->pageCount();
            preview->reject();
        });
        watch.start(20);
        EXPECT_TRUE(open.view.OnCommand(57609));
        EXPECT_EQ(previewPages, 3);
        EXPECT_EQ(title, remark);
    }
    // To a printer: its pictures, through a queue.
    {
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, folder.Path(u"nem-irt.pdf"_s));
        auto queue = std::make_shared<CFakeQueue>();
        CPdfPrintJob job(path, QString(), 4, 0);
        job.SetQueue(queue);
        QString error;
        ASSERT_TRUE(job.Run(printer, nullptr, error)) << error.toStdString();
        EXPECT_EQ(job.Note(), remark);
        QPdfDocument got;
        ASSERT_EQ(got.load(folder.Write(u"sorba-kerult.pdf"_s, queue->bytes)), QPdfDocument::Error::None);
        EXPECT_EQ(got.pageCount(), 3);
    }
    // The same road with only shown pages chosen: no note.
    {
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, folder.Path(u"nem-irt.pdf"_s));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setPageRanges(QPageRanges::fromString(u"1,3"_s));
        auto queue = std::make_shared<CFakeQueue>();
        CPdfPrintJob job(path, QString(), 4, 0);
        job.SetQueue(queue);
        QString error;
        ASSERT_TRUE(job.Run(printer, nullptr, error)) << error.toStdString();
        EXPECT_TRUE(job.Note().isEmpty()) << job.Note().toStdString();
    }
}

// The bars of each page the preview shows (its pages as its window draws them, small).
std::vector<int> PreviewBars(QPrintPreviewWidget& preview)
{
    std::vector<int> bars;
    auto* view = preview.findChild<QGraphicsView*>();
    if (!view || !view->scene())
        return bars;
    QList<QGraphicsItem*> pages = view->scene()->items();
    std::sort(pages.begin(), pages.end(), [](QGraphicsItem* a, QGraphicsItem* b) {
        return std::pair(a->pos().y(), a->pos().x()) < std::pair(b->pos().y(), b->pos().x());
    });
    for (QGraphicsItem* page : pages) {
        QImage picture(210, 297, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        view->scene()->render(&painter, QRectF(picture.rect()), page->sceneBoundingRect());
        painter.end();
        bars.push_back(Bars(picture));
    }
    return bars;
}

// A page list holding entries that are no page (a number, null, a reference to no object): first,
// in the middle, last, several. The view, a print to a file, a printer's queue and the preview
// (also made again) hold the file's pages once each in their order (page n has n bars), and the
// view's band and each print name the places of the entries that are none.
TEST_F(PdfPrintJobTest, EntriesOfThePageListThatAreNoPageAreNamedAndNoPageShowsTwice)
{
    const auto page = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " + QByteArray::number(contents) + " 0 R >>";
    };
    // n bars across the page's top, its name near its foot.
    const auto content = [](int n, const QByteArray& name) {
        QByteArray ops = "0 g ";
        for (int bar = 0; bar < n; ++bar)
            ops += "0 " + QByteArray::number(400 - 35 - 30 * bar) + " 300 15 re f ";
        return Stream({}, ops + "BT /F1 24 Tf 20 40 Td (" + name + ") Tj ET");
    };
    struct Case
    {
        const char* name;
        QByteArray kids;
        std::vector<int> bars;  // the pages shown and printed, by their bars
        std::vector<int> named; // the places (from 1) named as no page
    };
    const Case cases[] = {
        {"a number first", "42 4 0 R 5 0 R", {1, 2}, {1}},
        {"null first", "null 4 0 R 5 0 R", {1, 2}, {1}},
        {"a reference to no object first", "20 0 R 4 0 R 5 0 R", {1, 2}, {1}},
        {"a number in the middle", "4 0 R 42 5 0 R", {1, 2}, {2}},
        {"null in the middle", "4 0 R null 5 0 R", {1, 2}, {2}},
        {"a reference to no object in the middle", "4 0 R 20 0 R 5 0 R", {1, 2}, {2}},
        {"a number last", "4 0 R 5 0 R 42", {1, 2}, {3}},
        {"null last", "4 0 R 5 0 R null", {1, 2}, {3}},
        {"a reference to no object last", "4 0 R 5 0 R 20 0 R", {1, 2}, {3}},
        {"several", "42 4 0 R null 5 0 R 6 0 R 20 0 R", {1, 2, 3}, {1, 3, 6}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pdftestfiles::CHangGuard guard(c.name, pdftestfiles::kRowLimit);
        ++n;
        const int entries = int(c.bars.size() + c.named.size());
        const QString path = folder.Write(
            u"lista%1.pdf"_s.arg(n),
            MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [" + c.kids + "] /Count " + QByteArray::number(entries) + " >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", page(7), page(8), page(9),
                     content(1, "LAPA"), content(2, "LAPB"), content(3, "LAPC")}));
        QStringList names;
        for (int bars : c.bars)
            names << u"LAP%1"_s.arg(QChar(u'A' + bars - 1));
        const QString remark = CDrawablePdf::PagesUnreadableText(c.named);
        viewstest::FakeWebViewHost host(folder.Path(QString()) + u'/');
        SOpenView open(path);
        EXPECT_TRUE(open.shown);
        if (!open.shown)
            continue;
        EXPECT_EQ(BarsOfPages(*open.view.PdfDocument()), c.bars);
        EXPECT_EQ(open.view.Remark(), remark);

        // To a file: poppler reads the pages in their order; the view's words follow.
        const QString printed = folder.Path(u"nyomtatva%1.pdf"_s.arg(n));
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, printed);
        EXPECT_TRUE(open.view.PrintTo(&printer));
        EXPECT_EQ(PopplerText(printed).simplified(), names.join(u' '));
        EXPECT_EQ(host.messages.size(), 1u);
        if (!host.messages.empty()) {
            EXPECT_EQ(host.messages.back().second, remark);
        }

        // To a printer's queue: the pages' pictures in their order.
        auto queue = std::make_shared<CFakeQueue>();
        CPdfPrintJob::SOptions options;
        options.queue = queue;
        open.view.SetPrintOptions(options);
        QPrinter queued(QPrinter::HighResolution);
        SetUpPrinter(queued, folder.Path(u"nem-irt.pdf"_s));
        EXPECT_TRUE(open.view.PrintTo(&queued));
        QPdfDocument got;
        EXPECT_EQ(got.load(folder.Write(u"sorba%1.pdf"_s.arg(n), queue->bytes)), QPdfDocument::Error::None);
        EXPECT_EQ(BarsOfPages(got), c.bars);
        EXPECT_EQ(host.messages.size(), 2u);
        if (!host.messages.empty()) {
            EXPECT_EQ(host.messages.back().second, remark);
        }
        open.view.SetPrintOptions({});

        // The preview, and the same made again: its pages in their order, its title the view's words.
        std::vector<int> shown;
        std::vector<int> remade;
        QString title;
        bool busy = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            auto* widget = preview ? preview->findChild<QPrintPreviewWidget*>() : nullptr;
            if (busy || !widget || widget->pageCount() == 0)
                return;
            busy = true;
            watch.stop();
            title = preview->windowTitle();
            shown = PreviewBars(*widget);
            widget->updatePreview();
            remade = PreviewBars(*widget);
            preview->reject();
        });
        watch.start(20);
        EXPECT_TRUE(open.view.OnCommand(57609));
        EXPECT_EQ(shown, c.bars);
        EXPECT_EQ(remade, c.bars);
        EXPECT_EQ(title, remark);
    }
}

// Entries that are no page placed one step aside: behind a reference (to a number, to null), in a
// node below the root, beside a page written inline, in a file that needs repair, under a /Count
// that says more than the list holds. Each road holds the file's pages once each in their order.
TEST_F(PdfPrintJobTest, EntriesThatAreNoPageOneStepAsideShowEachPageOnce)
{
    const auto page = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " + QByteArray::number(contents) + " 0 R >>";
    };
    const auto content = [](int n, const QByteArray& name) {
        QByteArray ops = "0 g ";
        for (int bar = 0; bar < n; ++bar)
            ops += "0 " + QByteArray::number(400 - 35 - 30 * bar) + " 300 15 re f ";
        return Stream({}, ops + "BT /F1 24 Tf 20 40 Td (" + name + ") Tj ET");
    };
    using pdftestfiles::EXref;
    struct Case
    {
        const char* name;
        QByteArray kids;
        int count;                   // the root's /Count
        std::vector<QByteArray> more; // objects 10 on
        EXref xref;
        std::vector<int> bars;  // the pages shown and printed, by their bars
        std::vector<int> named; // the places (from 1) named as no page
        QByteArray update = {};  // the page list of an update whose startxref misses its table
        int updateCount = 0;
    };
    const QByteArray inlineA = page(7);
    const Case cases[] = {
        {"a reference to a number first", "10 0 R 4 0 R 5 0 R", 3, {"42"}, EXref::Table, {1, 2}, {1}},
        {"a reference to null first", "10 0 R 4 0 R 5 0 R", 3, {"null"}, EXref::Table, {1, 2}, {1}},
        {"a reference to a number in the middle", "4 0 R 10 0 R 5 0 R", 3, {"42"}, EXref::Table, {1, 2}, {2}},
        {"a number first in a node below the root", "10 0 R 5 0 R", 3,
         {"<< /Type /Pages /Parent 2 0 R /Kids [42 4 0 R] /Count 2 >>"}, EXref::Table, {1, 2}, {1}},
        {"a reference to a number first in a node below the root", "10 0 R 5 0 R", 3,
         {"<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 4 0 R] /Count 2 >>", "42"}, EXref::Table, {1, 2}, {1}},
        {"a number first, the file repaired", "42 4 0 R 5 0 R", 3, {}, EXref::WrongStartxref, {1, 2}, {1}},
        {"a reference to no object first, the file repaired", "20 0 R 4 0 R 5 0 R", 3, {}, EXref::WrongStartxref,
         {1, 2}, {1}},
        {"a reference to a number first, the file repaired", "10 0 R 4 0 R 5 0 R", 3, {"42"},
         EXref::WrongStartxref, {1, 2}, {1}},
        {"a page written inline first, the file repaired", inlineA + " 5 0 R", 2, {}, EXref::WrongStartxref,
         {1, 2}, {}},
        {"a number then a page written inline", "42 " + inlineA + " 5 0 R", 3, {}, EXref::Table, {1, 2}, {1}},
        {"a reference to a number first, the count says six", "10 0 R 4 0 R 5 0 R", 6, {"42"}, EXref::Table,
         {1, 2}, {1}},
        {"a reference to no object first, the count says six", "20 0 R 4 0 R 5 0 R", 6, {}, EXref::Table,
         {1, 2}, {1}},
        {"a number first, the count says six", "42 4 0 R 5 0 R", 6, {}, EXref::Table, {1, 2}, {1}},
        // qpdf's repair takes the first catalogue, the engine the update's.
        {"a number in the first catalogue's list, an update of two pages", "42 4 0 R", 2, {}, EXref::Table, {1, 2},
         {}, "4 0 R 5 0 R", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pdftestfiles::CHangGuard guard(c.name, pdftestfiles::kRowLimit);
        ++n;
        std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [" + c.kids + "] /Count " +
                                               QByteArray::number(c.count) + " >>",
                                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", page(7), page(8),
                                           page(9), content(1, "LAPA"), content(2, "LAPB"), content(3, "LAPC")};
        objects.insert(objects.end(), c.more.begin(), c.more.end());
        QByteArray bytes = MakePdf(objects, c.xref);
        if (!c.update.isEmpty()) {
            const qsizetype firstXref = bytes.lastIndexOf("xref\n0 ");
            const qsizetype first = bytes.size();
            bytes += "10 0 obj\n<< /Type /Catalog /Pages 11 0 R >>\nendobj\n";
            const qsizetype second = bytes.size();
            bytes += "11 0 obj\n<< /Type /Pages /Kids [" + c.update + "] /Count " +
                     QByteArray::number(c.updateCount) + " >>\nendobj\n";
            const qsizetype xref = bytes.size();
            bytes += "xref\n0 1\n0000000000 65535 f \n10 2\n" + QByteArray::number(first).rightJustified(10, '0') +
                     " 00000 n \n" + QByteArray::number(second).rightJustified(10, '0') +
                     " 00000 n \ntrailer\n<< /Size 12 /Root 10 0 R /Prev " + QByteArray::number(firstXref) +
                     " >>\nstartxref\n" + QByteArray::number(xref + 3) + "\n%%EOF\n";
        }
        const QString path = folder.Write(u"aside%1.pdf"_s.arg(n), bytes);
        QStringList names;
        for (int bars : c.bars)
            names << u"LAP%1"_s.arg(QChar(u'A' + bars - 1));
        const QString remark = c.named.empty() ? QString() : CDrawablePdf::PagesUnreadableText(c.named);
        viewstest::FakeWebViewHost host(folder.Path(QString()) + u'/');
        SOpenView open(path);
        EXPECT_TRUE(open.shown);
        if (!open.shown)
            continue;
        EXPECT_EQ(BarsOfPages(*open.view.PdfDocument()), c.bars);
        EXPECT_EQ(open.view.Remark(), remark);

        const QString printed = folder.Path(u"aside-nyomtatva%1.pdf"_s.arg(n));
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, printed);
        EXPECT_TRUE(open.view.PrintTo(&printer));
        // The pages' own copy (poppler reads their names) or their pictures (a copy qpdf cannot read).
        QPdfDocument printedPdf;
        EXPECT_EQ(printedPdf.load(printed), QPdfDocument::Error::None);
        EXPECT_EQ(BarsOfPages(printedPdf), c.bars);
        const QString text = PopplerText(printed).simplified();
        if (!text.isEmpty()) {
            EXPECT_EQ(text, names.join(u' '));
        }

        auto queue = std::make_shared<CFakeQueue>();
        CPdfPrintJob::SOptions options;
        options.queue = queue;
        open.view.SetPrintOptions(options);
        QPrinter queued(QPrinter::HighResolution);
        SetUpPrinter(queued, folder.Path(u"aside-nem-irt.pdf"_s));
        EXPECT_TRUE(open.view.PrintTo(&queued));
        QPdfDocument got;
        EXPECT_EQ(got.load(folder.Write(u"aside-sorba%1.pdf"_s.arg(n), queue->bytes)), QPdfDocument::Error::None);
        EXPECT_EQ(BarsOfPages(got), c.bars);
        open.view.SetPrintOptions({});

        std::vector<int> shown;
        std::vector<int> remade;
        bool busy = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            auto* widget = preview ? preview->findChild<QPrintPreviewWidget*>() : nullptr;
            if (busy || !widget || widget->pageCount() == 0)
                return;
            busy = true;
            watch.stop();
            shown = PreviewBars(*widget);
            widget->updatePreview();
            remade = PreviewBars(*widget);
            preview->reject();
        });
        watch.start(20);
        EXPECT_TRUE(open.view.OnCommand(57609));
        EXPECT_EQ(shown, c.bars);
        EXPECT_EQ(remade, c.bars);
    }
}

// The view's private copy removed from disk while the view is open (a cleaner of the temporary
// folder): a print to a file and the preview still get the pages the view shows.
TEST_F(PdfPrintJobTest, APrivateCopyRemovedFromDiskStillPrints)
{
    const pdftestfiles::CHangGuard guard("a removed private copy printed", pdftestfiles::kRowLimit);
    const QString path = WriteBarsPdf(folder.Path(u"irat.pdf"_s), 3);
    const QString temp = folder.Path(u"ideiglenes"_s);
    ASSERT_TRUE(QDir().mkpath(temp));
    viewstest::FakeWebViewHost host(folder.Path(QString()) + u'/');
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CAdobeReaderView view(&doc, nullptr);
    CDrawablePdf::SOptions options;
    options.tempFolder = temp;
    view.SetLoadOptions(options);
    view.resize(500, 600);
    view.show();
    ASSERT_TRUE(view.OnInitialUpdate());
    ASSERT_TRUE(QDir(temp).removeRecursively());

    const QString printed = folder.Path(u"nyomtatott.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, printed);
    EXPECT_TRUE(view.PrintTo(&printer));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(PopplerText(printed).simplified(), u"1. oldal 2. oldal 3. oldal"_s);

    QPrinter previewPrinter(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&previewPrinter);
    int made = 0;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &view, [&](QPrinter* p) {
        made += view.PrintTo(p) ? 1 : 0;
    });
    preview.show();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return made == 1 && preview.pageCount() == 3; }));
}

enum class EForm
{
    Filled,       // the value drawn in its appearance, as a form filler leaves it
    NoAppearance, // no appearance: the form asks readers to draw its fields (/NeedAppearances)
    Stale         // a tool changed the value and left the old appearance ("1")
};

// A form of one 300 × 300 point page: the text field "cegnev" filled with "UJ ERTEK 999" in a box
// at the page's top.
QByteArray FilledForm(EForm kind)
{
    const QByteArray drawn = kind == EForm::Stale ? "(1)" : "(UJ ERTEK 999)";
    const QByteArray widget = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (cegnev) /V (UJ ERTEK 999) "
                              "/DA (/Helv 24 Tf 0 g) /F 4 /P 3 0 R /Rect [10 230 290 270]" +
                              QByteArray(kind != EForm::NoAppearance ? " /AP << /N 6 0 R >>" : "") + " >>";
    return MakePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 5 0 R >> >>" +
            QByteArray(kind == EForm::NoAppearance ? " /NeedAppearances true" : "") + " >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
        widget,
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 280 40] /Resources << /Font << /Helv 5 0 R >> >>",
               "/Tx BMC q BT 0 g /Helv 24 Tf 4 10 Td " + drawn + " Tj ET Q EMC"),
    });
}

// The ink of the field's box on a 300-pixel picture of the form's page: its dark pixels and the
// width they span (the value's length).
struct SInk
{
    int pixels = 0;
    int width = 0;
};

SInk FieldInk(const QImage& page)
{
    SInk ink;
    const double scale = page.width() / 300.0;
    int left = page.width();
    int right = -1;
    for (int y = int(30 * scale); y < int(70 * scale); ++y)
        for (int x = int(10 * scale); x < int(290 * scale); ++x)
            if (qGray(page.pixel(x, y)) < 110) {
                ++ink.pixels;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ink.width = right >= left ? int((right - left) / scale) : 0;
    return ink;
}


// A filled form printed to a PDF file shows its value when poppler draws the printed file, and the
// filled one in the program's own view of it too: printed from the view and by a job without a
// view (the Word preview's road). The printed file holds the fields as the view draws them: a
// value without an appearance shows, and a stale appearance ("1") shows the value the field holds.
TEST_F(PdfPrintJobTest, AFilledFormPrintedToAFileShowsItsValue)
{
    struct Case
    {
        const char* name;
        EForm form;
        bool fromView;
        bool ownView; // whether the program's own view of the printed file is looked at too
    };
    const Case cases[] = {
        {"kitöltött űrlap a nézetből", EForm::Filled, true, true},
        {"kitöltött űrlap nézet nélkül", EForm::Filled, false, true},
        {"megjelenés nélküli érték a nézetből", EForm::NoAppearance, true, false},
        {"megjelenés nélküli érték nézet nélkül", EForm::NoAppearance, false, false},
        {"elavult megjelenés a nézetből", EForm::Stale, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString path = folder.Write(u"urlap%1.pdf"_s.arg(n), FilledForm(c.form));
        const QString printed = folder.Path(u"urlap%1-nyomtatva.pdf"_s.arg(n));
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, printed);
        QString error;
        if (c.fromView) {
            CAdobeReaderDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(path));
            CAdobeReaderView view(&doc, nullptr);
            view.show();
            ASSERT_TRUE(view.OnInitialUpdate());
            ASSERT_TRUE(view.PrintTo(&printer));
        } else {
            CPdfPrintJob job(path, QString(), 1, 0);
            ASSERT_TRUE(job.Run(printer, nullptr, error)) << error.toStdString();
        }
        // The whole value ("UJ ERTEK 999" spans some 170 points; the stale "1" about 14).
        const SInk poppler = FieldInk(PopplerPicture(printed, folder.Path(u"poppler%1"_s.arg(n))));
        EXPECT_GT(poppler.pixels, 150);
        EXPECT_GT(poppler.width, 150);
        if (c.ownView) {
            QPdfDocument read;
            ASSERT_EQ(CDrawablePdf::Prepare(printed, QString())->Load(read), QPdfDocument::Error::None);
            const SInk own = FieldInk(OnWhite(read.render(0, QSize(300, 300))));
            EXPECT_GT(own.pixels, 150);
            EXPECT_GT(own.width, 150);
        }
    }
}

// The rectangle holding the picture's dark areas, each at least 6 pixels both ways (the preview's
// thin page shadows left out); empty when none.
QRect DarkBounds(const QImage& picture)
{
    const auto dark = [&](int x, int y) { return picture.valid(x, y) && qGray(picture.pixel(x, y)) < 64; };
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (dark(x, y) && dark(x + 5, y) && dark(x, y + 5))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// More pages than the print preview shows: it holds its first pages and its title says so; its
// own Nyomtatás prints every page.
TEST_F(PdfPrintJobTest, ThePreviewShowsItsFirstPagesAndItsPrintEveryPage)
{
    const pdftestfiles::CHangGuard guard("the preview of more pages than it shows", pdftestfiles::kRowLimit);
    const int pages = CAdobeReaderView::kPreviewPageLimit + 3;
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}, pdftestfiles::kSquare};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        objects.push_back(pdftestfiles::Page(2, 3));
        kids += QByteArray::number(i + 4) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    SOpenView open(folder.Write(u"sok-oldal.pdf"_s, MakePdf(objects)));
    ASSERT_TRUE(open.shown);
    ASSERT_EQ(open.view.PdfDocument()->pageCount(), pages);
    const QString printed = folder.Path(u"mind.pdf"_s);
    QString title;
    int previewPages = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* widget = preview ? preview->findChild<QPrintPreviewWidget*>() : nullptr;
        if (!widget || widget->pageCount() == 0)
            return;
        watch.stop();
        title = preview->windowTitle();
        previewPages = widget->pageCount();
        // The preview's Nyomtatás, its printer a PDF file.
        preview->printer()->setOutputFormat(QPrinter::PdfFormat);
        preview->printer()->setOutputFileName(printed);
        widget->print();
        preview->reject();
    });
    watch.start(20);
    EXPECT_TRUE(open.view.OnCommand(57609));
    EXPECT_EQ(previewPages, CAdobeReaderView::kPreviewPageLimit);
    EXPECT_EQ(title, QString::fromUtf16(pdftext::kPreviewFirstPages).arg(CAdobeReaderView::kPreviewPageLimit));
    EXPECT_EQ(PopplerInfo(printed).pages, pages);
}

// Fekvő in the print preview: a portrait page is turned a quarter to fill the landscape sheet, in
// the preview and in the file its Nyomtatás writes alike (its foot on the sheet's left).
TEST_F(PdfPrintJobTest, LandscapeTurnsThePageInThePreviewAndInThePrintAlike)
{
    const pdftestfiles::CHangGuard guard("the preview turned to landscape", pdftestfiles::kRowLimit);
    // A portrait page (200 × 400 points) with a bar along its foot.
    SOpenView open(folder.Write(u"allo.pdf"_s,
                                MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] /Contents 4 0 R >>",
                                         Stream({}, "0 g 0 0 200 40 re f")})));
    ASSERT_TRUE(open.shown);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewWidget preview(&printer);
    int makings = 0;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &open.view, [&](QPrinter* p) {
        ++makings;
        EXPECT_TRUE(open.view.PrintTo(p));
    });
    preview.resize(600, 600);
    preview.show();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return makings == 1 && preview.pageCount() == 1; }));
    preview.setOrientation(QPageLayout::Landscape);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return makings == 2; }));
    preview.fitInView();
    QCoreApplication::processEvents();
    auto* view = preview.findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    const QRect shown = DarkBounds(view->viewport()->grab().toImage());
    ASSERT_FALSE(shown.isEmpty());
    // The bar runs up the sheet.
    EXPECT_GT(shown.height(), 3 * shown.width()) << shown.width() << "x" << shown.height();

    // The preview's Nyomtatás, to a file: the page turned the same way.
    const QString printed = folder.Path(u"fekvo.pdf"_s);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    preview.print();
    const QImage page = PopplerPicture(printed, folder.Path(u"fekvo"_s));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    const QRect inFile = DarkBounds(page);
    EXPECT_GT(inFile.height(), 3 * inFile.width()) << inFile.width() << "x" << inFile.height();
    EXPECT_LT(inFile.right(), page.width() / 2);

    // A printer (a stand-in queue) on the landscape sheet gets the page's picture turned alike.
    auto queue = std::make_shared<CFakeQueue>();
    CPdfPrintJob job(open.doc.GetPathName(), QString(), 1, 0);
    job.SetQueue(queue);
    QString error;
    ASSERT_TRUE(job.Run(printer, nullptr, error)) << error.toStdString();
    const QString queued = folder.Write(u"sorba-fekvo.pdf"_s, queue->bytes);
    const QImage sheet = PopplerPicture(queued, folder.Path(u"sorba-fekvo"_s));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_GT(sheet.width(), sheet.height());
    const QRect onSheet = DarkBounds(sheet);
    EXPECT_GT(onSheet.height(), 3 * onSheet.width()) << onSheet.width() << "x" << onSheet.height();
    EXPECT_LT(onSheet.right(), sheet.width() / 2);
}

} // namespace
