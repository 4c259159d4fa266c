// The PDF view offscreen: documents written with QPdfWriter, broken and protected files, printing
// through the print command (a PDF file, a page range, the pictures a printer gets, the progress
// with "Mégse"), Home/End, the recent-file entry and the frame's caption.

#include "app/CMainFrame.h"
#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CPdfPasswordDlg.h"
#include "integrations/views/CPdfPrintJob.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/PdfSafeLoad.h"
#include "core/PdfTexts.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "tests/integrations/views/FakeWebViewHost.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "widgets/CAppPrinter.h"
#include "widgets/CBaseFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QGraphicsView>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using viewstest::FakeWebViewHost;

namespace {

using pdftestfiles::Bars;

// A PDF of the given number of pages: each with its number written on it ("2. oldal") in its lower
// half, and in its upper half as many black bars as its number, so that a picture of a page
// tells which page it is.
QString WritePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("Sans"), 40));
        painter.drawText(QRect(0, writer.height() / 2, writer.width(), writer.height() / 2), Qt::AlignCenter,
                         QStringLiteral("%1. oldal").arg(i + 1));
        for (int bar = 0; bar <= i % 9; ++bar)
            painter.fillRect(QRect(0, writer.height() * (2 * bar + 1) / 40, writer.width(), writer.height() / 40),
                             Qt::black);
    }
    painter.end();
    return path;
}

// The page drawn on white (the engine leaves the ground transparent).
QImage RenderOnWhite(QPdfDocument& pdf, int page, QSize size = QSize(300, 424))
{
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, pdf.render(page, size));
    return flat;
}

// A protected copy of a PDF: revision 6 (AES-256, the password in UTF-8) or 4 (AES-128; its
// password in UTF-8, or in Latin-1 bytes as older writers store it).
QString Protect(const QString& plain, const QString& path, const QString& password, int revision, bool latin1 = false)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(plain).constData());
    const QByteArray target = QFile::encodeName(path);
    QPDFWriter writer(pdf, target.constData());
    const QByteArray user = latin1 ? password.toLatin1() : password.toUtf8();
    if (revision == 6)
        writer.setR6EncryptionParameters(user.constData(), "tulajdonos", true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
    else
        writer.setR4EncryptionParametersInsecure(user.constData(), "tulajdonos", true, true, true, true, true, true,
                                                 qpdf_r3p_full, true, true);
    writer.write();
    return path;
}

// A PDF of the given objects (numbered from 1, the first the catalog) with a true cross-reference.
QByteArray HandMadePdf(const std::vector<QByteArray>& objects)
{
    QByteArray out("%PDF-1.4\n");
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A copy of a PDF whose cross-reference is a stream (objects in object streams) and whose
// startxref points to a wrong place: the PDF engine finds its pages again, libqpdf does not
// ("unable to find trailer dictionary", or with a leftover trailer without /Root after it,
// "unable to find /Root dictionary").
QByteArray WrongStartxref(const QString& plain, bool leftoverTrailer)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(plain).constData());
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    QByteArray bytes(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    const qsizetype keyword = bytes.lastIndexOf("startxref");
    const qsizetype from = bytes.indexOf('\n', keyword) + 1;
    bytes.replace(from, bytes.indexOf('\n', from) - from, "123");
    if (leftoverTrailer)
        bytes += "\ntrailer\n<< /Size 1 >>\n%%EOF\n";
    return bytes;
}

using testsupport::AnswerNextModal;

// The password questions answered in turn as a user answers them: the password typed, then OK
// (Mégse for a null answer). wrongShown gets, for each question, whether it said that the last
// password was wrong.
void AnswerPasswords(std::vector<const char*> answers, std::vector<bool>* wrongShown = nullptr)
{
    if (answers.empty())
        return;
    AnswerNextModal<CPdfPasswordDlg>([answers, wrongShown](CPdfPasswordDlg& dialog) {
        if (wrongShown)
            wrongShown->push_back(dialog.findChild<QLabel*>(QStringLiteral("PdfPasswordWrong")) != nullptr);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        const char* password = answers.front();
        // The next question is answered when it comes.
        AnswerPasswords(std::vector<const char*>(answers.begin() + 1, answers.end()), wrongShown);
        if (!password) {
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("PdfPassword"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // Typed key by key, accented letters as the Hungarian keyboard gives them.
        for (QChar ch : QString::fromUtf8(password)) {
            QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
}

class PdfViewTest : public ::testing::Test
{
protected:
    PdfViewTest() : host(folder.Path(QString()) + u'/')
    {
        platform::CDocument::SetRecentFileSink([this](const QString& path) { recent.push_back(path); });
    }
    ~PdfViewTest() override
    {
        platform::CDocument::SetRecentFileSink({});
    }

    testsupport::CTempFolder folder;
    FakeWebViewHost host;
    std::vector<QString> recent;
};

TEST_F(PdfViewTest, ShowsAndPrintsEveryPage)
{
    const QString path = WritePdf(folder.Path(QStringLiteral("irat.pdf")), 2);
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(recent, std::vector<QString>{path});
    CAdobeReaderView view(&doc, nullptr);
    view.resize(600, 800);
    view.show();
    ASSERT_TRUE(view.OnInitialUpdate());
    EXPECT_FALSE(view.ShowsNotice());
    EXPECT_EQ(view.PdfDocument()->pageCount(), 2);
    EXPECT_FALSE(view.grab().toImage().isNull());

    bool enabled = false;
    ASSERT_TRUE(view.UpdateCommand(57607, enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(view.UpdateCommand(57603, enabled));
    EXPECT_FALSE(enabled);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = folder.Path(QStringLiteral("nyomtatott.pdf"));
    printer.setOutputFileName(printed);
    ASSERT_TRUE(view.PrintTo(&printer));
    QPdfDocument check;
    ASSERT_EQ(check.load(printed), QPdfDocument::Error::None);
    ASSERT_EQ(check.pageCount(), 2);
    // The printed pages carry the drawing and the text.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Bars(RenderOnWhite(check, i)), i + 1);
        EXPECT_EQ(check.getAllText(i).text().simplified(), QStringLiteral("%1. oldal").arg(i + 1));
    }
}

// What a printer gets: the chosen pages as pictures of at most 300 dpi, scaled into the printable
// area, page by page (a PDF printer of 1200 dpi stands in for the printer here).
TEST_F(PdfViewTest, APrinterGetsPicturesOfTheChosenPages)
{
    const QString source = WritePdf(folder.Path(QStringLiteral("kepek.pdf")), 4);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = folder.Path(QStringLiteral("kepek-nyomtatva.pdf"));
    printer.setOutputFileName(printed);
    printer.setColorMode(QPrinter::GrayScale);
    CPdfPrintJob job(source, QString(), 4, 0);
    QString error;
    ASSERT_TRUE(job.RenderPages(printer, {3, 1, -1}, CPdfPrintJob::kPrinterDpi, error)) << error.toStdString();
    QPdfDocument check;
    ASSERT_EQ(check.load(printed), QPdfDocument::Error::None);
    ASSERT_EQ(check.pageCount(), 3);
    EXPECT_EQ(Bars(RenderOnWhite(check, 0)), 4);
    EXPECT_EQ(Bars(RenderOnWhite(check, 1)), 2);
    EXPECT_EQ(Bars(RenderOnWhite(check, 2)), 0);
    // Pictures, no text; two grey A4 pictures of 300 dpi, not of 1200 (about 140 MB raw).
    EXPECT_TRUE(check.getAllText(0).text().isEmpty());
    EXPECT_LT(QFileInfo(printed).size(), 4 * 1024 * 1024);

    // A source that is gone: the reason, and no printing.
    CPdfPrintJob gone(folder.Path(QStringLiteral("nincs.pdf")), QString(), 4, 0);
    EXPECT_FALSE(gone.RenderPages(printer, {0}, CPdfPrintJob::kPrinterDpi, error));
    EXPECT_TRUE(error.contains(QStringLiteral("nincs.pdf")));
}

// The pages a print chooses from the printer's settings: the range, the current page, copies
// where the printer makes none; nothing outside the document.
TEST_F(PdfViewTest, ThePrintersChoiceNamesThePages)
{
    struct Case
    {
        const char* name;
        QPrinter::PrintRange range;
        int from, to, copies;
        bool collate;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {"minden oldal", QPrinter::AllPages, 0, 0, 1, true, {0, 1, 2, 3, 4}},
        {"2-3", QPrinter::PageRange, 2, 3, 1, true, {1, 2}},
        {"4-9, a vége kívül", QPrinter::PageRange, 4, 9, 1, true, {3, 4}},
        {"7-9, mind kívül", QPrinter::PageRange, 7, 9, 1, true, {}},
        {"jelenlegi oldal", QPrinter::CurrentPage, 0, 0, 1, true, {2}},
        {"2-3 két példányban, leválogatva", QPrinter::PageRange, 2, 3, 2, true, {1, 2, 1, 2}},
        {"2-3 két példányban, oldalanként", QPrinter::PageRange, 2, 3, 2, false, {1, 1, 2, 2}},
    };
    const CPdfPrintJob job(QStringLiteral("x.pdf"), QString(), 5, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.Path(QStringLiteral("y.pdf")));
        printer.setFromTo(c.from, c.to);
        printer.setPrintRange(c.range);
        printer.setCopyCount(c.copies);
        printer.setCollateCopies(c.collate);
        EXPECT_EQ(job.ChosenPages(printer), c.pages);
    }
}

// Mégse during a print to a printer: every picture is made before the printer is begun, so a
// cancel leaves it nothing (a PDF printer stands in for it: its file is what reached it, and ending
// a painter on it submits whatever it got); once the finished job is being handed over, a cancel
// comes too late and the job goes out whole.
TEST_F(PdfViewTest, MegseLeavesThePrinterNothingAndAFinishedJobGoesOutWhole)
{
    const QString source = WritePdf(folder.Path(QStringLiteral("hatoldal.pdf")), 6);
    struct Case
    {
        const char* name;
        int cancelAt; // the progress (pages of the job) at which Mégse comes; 0: never
        bool printed;
    };
    const Case cases[] = {
        {"Mégse az első oldal után", 1, false},
        {"Mégse félúton", 3, false},
        {"Mégse az utolsó kép után, átadás előtt", 6, false},
        {"Mégse az átadás közben", 8, true},
        {"végig", 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString printed = folder.Path(QStringLiteral("nyomtato%1.pdf").arg(++n));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        bool cancelTook = false;
        CPdfPrintJob* running = nullptr;
        CPdfPrintJob job(source, QString(), 6, 0, {}, {[&](int done) {
                             if (done == c.cancelAt)
                                 cancelTook = running->Cancel();
                         }});
        running = &job;
        QString error;
        EXPECT_EQ(job.RenderPages(printer, {0, 1, 2, 3, 4, 5}, 100, error), c.printed);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(job.Cancelled(), !c.printed);
        if (!c.printed) {
            EXPECT_TRUE(cancelTook);
            EXPECT_FALSE(QFile::exists(printed));
            continue;
        }
        EXPECT_FALSE(cancelTook);
        QPdfDocument check;
        ASSERT_EQ(check.load(printed), QPdfDocument::Error::None);
        ASSERT_EQ(check.pageCount(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Bars(RenderOnWhite(check, i)), i + 1) << i;
    }
}

// The copy's failures read in Hungarian, with no text of the library in them; where the source
// is unreadable to the copy only, its pictures still print.
TEST_F(PdfViewTest, TheCopysFailuresSayWhyInHungarian)
{
    const QString plain = WritePdf(folder.Path(QStringLiteral("tiz.pdf")), 10);
    struct Case
    {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"rossz-startxref.pdf", WrongStartxref(plain, false)},
        {"gyoker-nelkul.pdf", WrongStartxref(plain, true)},
        {"kids-null.pdf", HandMadePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids null /Count 1 >>"})},
        {"csonka.pdf", testsupport::ReadAll(plain).left(200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Write(QString::fromLatin1(c.name), c.content);
        CPdfPrintJob job(path, QString(), 10, 0);
        QByteArray pdf;
        QString error;
        bool unreadable = false;
        EXPECT_FALSE(job.CopyPages({0}, pdf, error, &unreadable));
        EXPECT_TRUE(unreadable);
        EXPECT_EQ(error, QStringLiteral("A PDF fájl nem olvasható: %1").arg(path));
    }
}

TEST_F(PdfViewTest, BrokenFilesShowTheNotice)
{
    const QString full = WritePdf(folder.Path(QStringLiteral("teljes.pdf")), 1);
    QByteArray bytes = testsupport::ReadAll(full);
    struct Case
    {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"ures.pdf", QByteArray()},
        {"csonka.pdf", bytes.left(bytes.size() / 3)},
        {"nem.pdf", QByteArray("ez nem PDF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Write(QString::fromLatin1(c.name), c.content);
        CAdobeReaderDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CAdobeReaderView view(&doc, nullptr);
        view.show();
        EXPECT_FALSE(view.OnInitialUpdate());
        EXPECT_TRUE(view.ShowsNotice());
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("PdfNotice"))->text(),
                  QStringLiteral("A PDF fájl nem jeleníthető meg."));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.Path(QStringLiteral("x.pdf")));
        EXPECT_FALSE(view.PrintTo(&printer));
    }

    // A file that cannot be read is no document: the load error is shown.
    CAdobeReaderDoc missing;
    EXPECT_FALSE(missing.OnOpenDocument(folder.Path(QStringLiteral("nincs.pdf"))));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].first.contains(QStringLiteral("nincs.pdf")));
}

// A file protected by a way of encryption the engine does not know says so.
TEST_F(PdfViewTest, AnUnknownProtectionIsNamed)
{
    const QString plain = WritePdf(folder.Path(QStringLiteral("sima.pdf")), 1);
    QByteArray bytes = testsupport::ReadAll(Protect(plain, folder.Path(QStringLiteral("v.pdf")), u"titok"_s, 6));
    const qsizetype at = bytes.indexOf("/Standard");
    ASSERT_GE(at, 0);
    bytes.replace(at, 9, "/Ismeretl");
    const QString path = folder.Write(QStringLiteral("ismeretlen.pdf"), bytes);
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CAdobeReaderView view(&doc, nullptr);
    view.show();
    EXPECT_FALSE(view.OnInitialUpdate());
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("PdfNotice"))->text(),
              QString::fromUtf16(CAdobeReaderView::kProtectedUnsupported));
}

TEST_F(PdfViewTest, FrameShowsIconAndFullTitle)
{
    const QString path = WritePdf(folder.Path(QStringLiteral("a.pdf")), 1);
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetTitle(QStringLiteral("Egy nagyon hosszú nevű irat.pdf"));
    QMdiArea area;
    area.resize(800, 600);
    auto* frame = new CBaseFrame;
    auto* view = new CAdobeReaderView(&doc, frame);
    frame->setWidget(view);
    area.addSubWindow(frame);
    frame->setWindowTitle(doc.GetTitle());
    area.show();
    frame->showMaximized();
    area.setActiveSubWindow(frame);
    view->OnInitialUpdate();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !host.captions.empty(); }));
    EXPECT_EQ(host.captions.back(), QStringLiteral("Egy nagyon hosszú nevű irat"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Egy nagyon hosszú ne..."));
    EXPECT_GE(host.buttonRemovals, 1);
    EXPECT_FALSE(frame->windowIcon().isNull());
    delete frame;
    EXPECT_EQ(host.captions.back(), QString());
}

// The print preview made again (a new orientation, a page setup) while its window is drawn again
// and again: the pages it shows stay whole until the new ones replace them (the preview drops its
// pages when a painter begins on its printer, which the window may be drawing meanwhile).
TEST_F(PdfViewTest, MakingThePreviewAgainLeavesTheShownPagesAlone)
{
    const pdftestfiles::CHangGuard guard("the preview made again", pdftestfiles::kRowLimit);
    const QString path = WritePdf(folder.Path(QStringLiteral("elonezet.pdf")), 6);
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CAdobeReaderView view(&doc, nullptr);
    view.show();
    ASSERT_TRUE(view.OnInitialUpdate());

    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    int makings = 0;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &view, [&](QPrinter* p) {
        ++makings;
        EXPECT_TRUE(view.PrintTo(p));
    });
    preview.resize(500, 700);
    preview.show();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return makings == 1 && preview.pageCount() == 6; }));
    auto* pages = preview.findChild<QGraphicsView*>();
    ASSERT_NE(pages, nullptr);

    // Each page of the next making takes 40 ms; the preview's window is drawn every 10 ms.
    view.SetPrintOptions({[](int) { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }});
    int drawn = 0;
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, &preview, [&] {
        pages->viewport()->repaint();
        ++drawn;
    });
    redraw.start(10);
    preview.setOrientation(QPageLayout::Landscape);
    preview.updatePreview();
    redraw.stop();
    EXPECT_EQ(makings, 3);
    EXPECT_GT(drawn, 5);
    EXPECT_EQ(preview.pageCount(), 6);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_FALSE(pages->viewport()->grab().toImage().isNull());
}

// ---------------------------------------------------------------------------------------------
// The PDF view in the program's frame: the print command, the password question, Home/End.

class PdfInFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        AppPrinter::Forget();
        frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        ASSERT_TRUE(frame->OnCreate());
        frame->InstallViews();
        frame->resize(1000, 800);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        platform::SetAppServices(previous);
        AppPrinter::Forget();
    }
    CAdobeReaderView* ActivePdfView() const
    {
        return frame->ActiveChild() ? qobject_cast<CAdobeReaderView*>(frame->ActiveChild()->ViewWidget()) : nullptr;
    }
    CAdobeReaderView* Open(const QString& path)
    {
        if (!frame->FileOpen(path, QString(), 12011))
            return nullptr;
        return ActivePdfView();
    }
    // Runs Fájl > Nyomtatás as a user of a machine without printers: the dialog's PDF entry, a file
    // name, the pages ("" every page, "2-3" a range, "." the current page), OK. The text of each
    // page of the file written (read with password, empty for none), or "<nincs fájl>".
    QStringList PrintToPdf(const QString& name, const QString& pages = {}, const QString& password = {})
    {
        const QString pdfPath = folder.Path(name);
        AnswerNextModal<QPrintDialog>([this, pdfPath, pages](QPrintDialog& dialog) {
            auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("printAll"));
            auto* range = dialog.findChild<QRadioButton*>(QStringLiteral("printRange"));
            auto* current = dialog.findChild<QRadioButton*>(QStringLiteral("printCurrentPage"));
            auto* from = dialog.findChild<QWidget*>(QStringLiteral("from"));
            auto* to = dialog.findChild<QWidget*>(QStringLiteral("to"));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            if (!printers || !file || !all || !range || !current || !from || !to || !buttons) {
                ADD_FAILURE() << "the print dialog lacks a printer list, file name, page choice or OK";
                dialog.reject();
                return;
            }
            // The pages the dialog offers, as the user meets them.
            dialogPages = {dialog.minPage(), dialog.maxPage(), to->property("minimum").toInt(),
                           to->property("maximum").toInt()};
            printers->setCurrentIndex(printers->count() - 1);
            file->setText(pdfPath);
            all->setChecked(true);
            if (pages == u".") {
                EXPECT_TRUE(current->isEnabled());
                current->setChecked(true);
            } else if (!pages.isEmpty()) {
                EXPECT_TRUE(range->isEnabled());
                range->setChecked(true);
                const QStringList parts = pages.split(u'-');
                from->setProperty("value", parts.value(0).toInt());
                to->setProperty("value", parts.value(1).toInt());
            }
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_TRUE(frame->OnCmdMsg(57607));
        if (!QFile::exists(pdfPath))
            return {QStringLiteral("<nincs fájl>")};
        QPdfDocument pdf;
        pdf.setPassword(password);
        if (pdf.load(pdfPath) != QPdfDocument::Error::None)
            return {QStringLiteral("<hibás fájl>")};
        QStringList texts;
        for (int i = 0; i < pdf.pageCount(); ++i)
            texts << pdf.getAllText(i).text().simplified();
        return texts;
    }
    // The text of a printed file's pages read without a password.
    QStringList PrintedText(const QString& name)
    {
        QPdfDocument pdf;
        if (pdf.load(folder.Path(name)) != QPdfDocument::Error::None)
            return {QStringLiteral("<hibás fájl>")};
        QStringList texts;
        for (int i = 0; i < pdf.pageCount(); ++i)
            texts << pdf.getAllText(i).text().simplified();
        return texts;
    }
    // qpdf's error opening the file with the password's bytes (qpdf_e_success: it opens).
    static qpdf_error_code_e QpdfPasswordError(const QString& path, const QByteArray& password)
    {
        try {
            QPDF pdf;
            pdf.setSuppressWarnings(true);
            pdf.processFile(QFile::encodeName(path).constData(), password.constData());
            return qpdf_e_success;
        } catch (const QPDFExc& e) {
            return e.getErrorCode();
        }
    }
    // What poppler reads in the file given the user password (none when empty), its words on one
    // line; none when it cannot open it.
    static std::optional<QString> PopplerText(const QString& path, const QString& password)
    {
        QProcess pdftotext;
        QStringList arguments{u"-enc"_s, u"UTF-8"_s};
        if (!password.isEmpty())
            arguments << u"-upw"_s << password;
        pdftotext.start(u"pdftotext"_s, arguments << path << u"-"_s);
        if (!pdftotext.waitForFinished(60000) || pdftotext.exitStatus() != QProcess::NormalExit)
            ADD_FAILURE() << "pdftotext (poppler-utils) did not run";
        if (pdftotext.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    }
    // Sends the key to the widget that has the keyboard focus after a click on the pages.
    static void PressOnPages(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }

    testsupport::CTempFolder folder;
    // The last print dialog's lowest and highest page, and the lowest and highest of its "to" box.
    std::vector<int> dialogPages;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

// The print command to a PDF file: the pages chosen in the dialog, written as the source's own
// pages (their text kept), at about the source's size.
TEST_F(PdfInFrameTest, ThePrintCommandWritesTheChosenPagesToAPdfFile)
{
    const QString source = WritePdf(folder.Path(QStringLiteral("tizoldal.pdf")), 10);
    CAdobeReaderView* view = Open(source);
    ASSERT_NE(view, nullptr);
    view->GoToPage(6);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return view->PdfView()->pageNavigator()->currentPage() == 6; }));
    struct Case
    {
        const char* name;
        QString pages;
        QStringList texts;
    };
    const Case cases[] = {
        {"2-3", u"2-3"_s, {u"2. oldal"_s, u"3. oldal"_s}},
        {"9-10", u"9-10"_s, {u"9. oldal"_s, u"10. oldal"_s}},
        {"jelenlegi", u"."_s, {u"7. oldal"_s}},
        {"minden", QString(), {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("nyomtatas%1.pdf").arg(++n);
        QStringList expected = c.texts;
        if (expected.isEmpty())
            for (int i = 1; i <= 10; ++i)
                expected << QStringLiteral("%1. oldal").arg(i);
        EXPECT_EQ(PrintToPdf(name, c.pages), expected);
        // The dialog offers the document's pages: from 1 to their number.
        EXPECT_EQ(dialogPages, (std::vector<int>{1, 10, 1, 10}));
        // The pages themselves, not pictures of them: about the source's size at most.
        EXPECT_LT(QFileInfo(folder.Path(name)).size(), QFileInfo(source).size() + 16 * 1024);
    }
    EXPECT_TRUE(services.MessageBoxes().empty());
}

// A long print shows its progress with "Mégse" while the window keeps working; "Mégse" stops it
// and nothing is written.
TEST_F(PdfInFrameTest, ALongPrintShowsItsProgressAndStopsOnCancel)
{
    CAdobeReaderView* view = Open(WritePdf(folder.Path(QStringLiteral("hosszu.pdf")), 30));
    ASSERT_NE(view, nullptr);
    // Each page takes 100 ms; the window's timer keeps ticking meanwhile.
    std::atomic<int> ticks{0};
    std::atomic<int> ticksAtFirstPage{-1};
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(10);
    view->SetPrintOptions({[&](int done) {
        if (done == 1)
            ticksAtFirstPage = ticks.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }});
    bool progressShown = false;
    int ticksWhileWorking = 0;
    AnswerNextModal<QProgressDialog>([&](QProgressDialog& dialog) {
        progressShown = true;
        EXPECT_EQ(dialog.labelText(), QString::fromUtf16(CPdfPrintJob::kProgressText));
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Mégse"));
        // The user looks at it for a while, then cancels.
        QTimer::singleShot(400, cancel, [&, cancel] {
            ticksWhileWorking = ticks - ticksAtFirstPage;
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
    });
    EXPECT_EQ(PrintToPdf(QStringLiteral("megszakitott.pdf"), u"1-30"_s), QStringList{u"<nincs fájl>"_s});
    EXPECT_TRUE(progressShown);
    // The window's events ran all along (a frozen window would not have ticked at all).
    EXPECT_GE(ticksWhileWorking, 3);
    // A cancel is no failure: no message.
    EXPECT_TRUE(services.MessageBoxes().empty());
    // The window takes the next print at once.
    view->SetPrintOptions({});
    EXPECT_EQ(PrintToPdf(QStringLiteral("utana.pdf"), u"30-30"_s), QStringList{u"30. oldal"_s});
}

// "Mégse" in the print preview's progress shows no preview; a preview made whole shows its pages.
TEST_F(PdfInFrameTest, MegseInThePreviewsProgressShowsNoPreview)
{
    const pdftestfiles::CHangGuard guard("Mégse in the preview's progress", pdftestfiles::kRowLimit);
    CAdobeReaderView* view = Open(WritePdf(folder.Path(QStringLiteral("elonezet.pdf")), 20));
    ASSERT_NE(view, nullptr);
    view->SetPrintOptions({[](int) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }});
    bool progressShown = false;
    AnswerNextModal<QProgressDialog>([&](QProgressDialog& dialog) {
        progressShown = true;
        EXPECT_EQ(dialog.labelText(), QString::fromUtf16(pdftext::kPreparingPreview));
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    // A preview that shows is recorded and closed.
    int previewPages = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        previewPages = widget ? widget->pageCount() : 0;
        preview->reject();
    });
    watch.start(20);
    EXPECT_TRUE(frame->OnCmdMsg(57609));
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(previewPages, -1);
    EXPECT_TRUE(services.MessageBoxes().empty());

    // Not cancelled: the preview shows every page.
    view->SetPrintOptions({});
    EXPECT_TRUE(frame->OnCmdMsg(57609));
    EXPECT_EQ(previewPages, 20);
}

// A protected PDF asks for its password: a wrong one asks again and says so, the right one shows
// the pages, which then print; "Mégse" closes the window.
TEST_F(PdfInFrameTest, AProtectedPdfAsksForItsPassword)
{
    const QString plain = WritePdf(folder.Path(QStringLiteral("nyilt.pdf")), 3);
    struct Case
    {
        const char* name;
        int revision;
        const char* password;
        bool latin1;
    };
    const Case cases[] = {
        {"AES-256, ékezetes jelszó", 6, "árvíztűrő tükörfúrógép", false},
        {"AES-128", 4, "titok", false},
        // The copy for the file tries the password's Latin-1 bytes after its UTF-8 ones.
        {"AES-128, ékezetes jelszó Latin-1 bájtokban", 4, "tükörfúrógép", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A password road that breaks would wait for ever on its dialog.
        const pdftestfiles::CHangGuard guard(c.name, pdftestfiles::kRowLimit);
        const QString path = Protect(plain, folder.Path(QStringLiteral("vedett%1.pdf").arg(++n)),
                                     QString::fromUtf8(c.password), c.revision, c.latin1);
        std::vector<bool> saidWrong;
        AnswerPasswords({"rossz", c.password}, &saidWrong);
        CAdobeReaderView* view = Open(path);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(saidWrong, (std::vector<bool>{false, true}));
        EXPECT_FALSE(view->ShowsNotice());
        ASSERT_EQ(view->PdfDocument()->pageCount(), 3);
        EXPECT_EQ(view->PdfDocument()->getAllText(1).text().simplified(), QStringLiteral("2. oldal"));
        // The printed file asks for the same password, in this program, in qpdf and in poppler.
        const QString printed = QStringLiteral("vedett%1-nyomtatva.pdf").arg(n);
        const QString password = QString::fromUtf8(c.password);
        EXPECT_EQ(PrintToPdf(printed, u"2-3"_s, password), (QStringList{u"2. oldal"_s, u"3. oldal"_s}));
        EXPECT_EQ(PrintedText(printed), (QStringList{u"<hibás fájl>"_s}));
        EXPECT_EQ(QpdfPasswordError(folder.Path(printed), QByteArray()), qpdf_e_password);
        const QByteArray bytes = c.latin1 ? password.toLatin1() : password.toUtf8();
        EXPECT_EQ(QpdfPasswordError(folder.Path(printed), bytes), qpdf_e_success);
        EXPECT_EQ(PopplerText(folder.Path(printed), QString()), std::nullopt);
        // poppler is given the password as typed (its arguments are UTF-8).
        if (!c.latin1)
            EXPECT_EQ(PopplerText(folder.Path(printed), password), u"2. oldal 3. oldal"_s);
    }
    {
        SCOPED_TRACE("a protection whose password is empty");
        const QString open = Protect(plain, folder.Path(QStringLiteral("ures-jelszo.pdf")), QString(), 6);
        ASSERT_NE(Open(open), nullptr);
        EXPECT_EQ(PrintToPdf(u"ures-jelszo-nyomtatva.pdf"_s, u"2-3"_s), (QStringList{u"2. oldal"_s, u"3. oldal"_s}));
        EXPECT_EQ(PopplerText(folder.Path(u"ures-jelszo-nyomtatva.pdf"_s), QString()), u"2. oldal 3. oldal"_s);
    }
    EXPECT_TRUE(services.MessageBoxes().empty());

    // "Mégse": the window goes, the others stay.
    const pdftestfiles::CHangGuard guard("Mégse in the password question", pdftestfiles::kRowLimit);
    const std::size_t before = frame->Children().size();
    const QString refused = Protect(plain, folder.Path(QStringLiteral("megse.pdf")), u"titok"_s, 6);
    std::vector<bool> saidWrong;
    AnswerPasswords({"rossz", nullptr}, &saidWrong);
    frame->FileOpen(refused, QString(), 12011);
    EXPECT_EQ(saidWrong, (std::vector<bool>{false, true}));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->Children().size() == before; }));
    for (CChildFrame* child : frame->Children())
        EXPECT_NE(child->Document()->GetPathName(), refused);
    EXPECT_TRUE(services.MessageBoxes().empty());
}

// A print to a file of a file whose page 2 the view cannot read (its band names it) holds the
// other pages and tells the user so in the view's words; a print of pages that span no such page
// says nothing.
TEST_F(PdfInFrameTest, APrintThatLeavesOutAnUnreadablePageSaysSo)
{
    using pdftestfiles::Page;
    const QString path = folder.Write(
        u"ot-oldal.pdf"_s,
        pdftestfiles::MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R 99 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>", Page(2, 4),
                               pdftestfiles::kSquare, Page(2, 4), Page(2, 4), Page(2, 4)}));
    CAdobeReaderView* view = Open(path);
    ASSERT_NE(view, nullptr);
    const QString words = CDrawablePdf::PagesUnreadableText({2});
    ASSERT_TRUE(view->Remark().contains(words)) << view->Remark().toStdString();
    ASSERT_EQ(view->PdfDocument()->pageCount(), 4);
    struct Case
    {
        const char* name;
        QString pages;
        int printed;
        bool told;
    };
    const Case cases[] = {
        {"minden oldal", QString(), 4, true},
        {"az 1-2. oldal (a fájl 1. és 3. oldala)", u"1-2"_s, 2, true},
        {"a 2-4. oldal (a fájl 3-5. oldala)", u"2-4"_s, 3, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.ClearMessageBoxes();
        const QString name = u"kimaradt%1.pdf"_s.arg(++n);
        EXPECT_EQ(PrintToPdf(name, c.pages).size(), c.printed);
        const auto boxes = services.MessageBoxes();
        if (!c.told) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].mainInstruction, QString::fromUtf16(pdftext::kPrintedWithout));
        EXPECT_EQ(boxes[0].content, words);
    }
}

// A file the view shows prints to a file also where the copy cannot read it (a cross-reference
// the engine repairs): the chosen pages as the printer's pictures,
// with no message, also once the file is gone since it opened.
TEST_F(PdfInFrameTest, AFileTheViewShowsPrintsToAFile)
{
    const QString plain = WritePdf(folder.Path(QStringLiteral("tiz.pdf")), 10);
    struct Case
    {
        const char* name;
        QByteArray content;
        int pages;
        QString chosen;
        std::vector<int> bars;
    };
    const Case cases[] = {
        {"rossz-startxref.pdf", WrongStartxref(plain, false), 10, u"2-3"_s, {2, 3}},
        {"gyoker-nelkul.pdf", WrongStartxref(plain, true), 10, u"9-10"_s, {9, 1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAdobeReaderView* view = Open(folder.Write(QString::fromLatin1(c.name), c.content));
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->ShowsNotice());
        ASSERT_EQ(view->PdfDocument()->pageCount(), c.pages);
        const QString name = QStringLiteral("kepekkel%1.pdf").arg(++n);
        // Pictures: pages without text.
        EXPECT_EQ(PrintToPdf(name, c.chosen), QStringList(qsizetype(c.bars.size()), QString()));
        QPdfDocument printed;
        ASSERT_EQ(printed.load(folder.Path(name)), QPdfDocument::Error::None);
        ASSERT_EQ(printed.pageCount(), int(c.bars.size()));
        for (int i = 0; i < printed.pageCount(); ++i)
            EXPECT_EQ(Bars(RenderOnWhite(printed, i)), c.bars[std::size_t(i)]) << i;
    }
    EXPECT_TRUE(services.MessageBoxes().empty());

    // Gone since it opened: the pictures come from the view's own drawable copy, so what the view
    // shows still prints, with no message.
    const QString gone = folder.Write(QStringLiteral("eltunt.pdf"), WrongStartxref(plain, true));
    ASSERT_NE(Open(gone), nullptr);
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(PrintToPdf(QStringLiteral("eltunt-nyomtatva.pdf"), u"2-3"_s), (QStringList{QString(), QString()}));
    EXPECT_TRUE(services.MessageBoxes().empty());
}

// The pictures' progress: Mégse while they are made leaves no file; once the finished job is
// handed over, the dialog says so and its Mégse can no longer be pressed.
TEST_F(PdfInFrameTest, ThePicturesProgressOffersMegseUntilTheHandOver)
{
    const QString plain = WritePdf(folder.Path(QStringLiteral("tiz.pdf")), 10);
    CAdobeReaderView* view = Open(folder.Write(QStringLiteral("kepes.pdf"), WrongStartxref(plain, true)));
    ASSERT_NE(view, nullptr);
    // Each step of the job takes 150 ms: the progress shows while the pictures are still made.
    view->SetPrintOptions({[](int) { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }});

    AnswerNextModal<QProgressDialog>([](QProgressDialog& dialog) {
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    EXPECT_EQ(PrintToPdf(QStringLiteral("megszakitott.pdf"), u"1-8"_s), QStringList{u"<nincs fájl>"_s});

    // Watched until the hand-over, where Mégse is tried.
    bool handOverSeen = false;
    bool cancelEnabledThen = true;
    AnswerNextModal<QProgressDialog>([&](QProgressDialog& dialog) {
        auto* watch = new QTimer(&dialog);
        QObject::connect(watch, &QTimer::timeout, &dialog, [&, watch] {
            if (dialog.labelText() != QString::fromUtf16(CPdfPrintJob::kHandingOverText))
                return;
            watch->stop();
            handOverSeen = true;
            auto* cancel = dialog.findChild<QPushButton*>();
            cancelEnabledThen = cancel && cancel->isEnabled();
            if (cancel)
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        watch->start(20);
    });
    EXPECT_EQ(PrintToPdf(QStringLiteral("atadott.pdf"), u"1-8"_s), QStringList(8, QString()));
    EXPECT_TRUE(handOverSeen);
    EXPECT_FALSE(cancelEnabledThen);
    EXPECT_TRUE(services.MessageBoxes().empty());
}

// Home and End, with or without Ctrl, on the focused pages: the first and the last page.
TEST_F(PdfInFrameTest, HomeAndEndGoToTheFirstAndLastPage)
{
    CAdobeReaderView* view = Open(WritePdf(folder.Path(QStringLiteral("lapozas.pdf")), 6));
    ASSERT_NE(view, nullptr);
    QPdfView* pages = view->PdfView();
    QTest::mouseClick(pages->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return QApplication::focusWidget() == pages; }));
    QScrollBar* vertical = pages->verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 0);
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    const Case cases[] = {
        {"End", Qt::Key_End, Qt::NoModifier, 5},
        {"Home", Qt::Key_Home, Qt::NoModifier, 0},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 5},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressOnPages(c.key, c.modifiers);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return pages->pageNavigator()->currentPage() == c.page; }))
            << pages->pageNavigator()->currentPage();
        // The first page from the start; the last from its top (taller than the window here).
        if (c.page == 0) {
            EXPECT_EQ(vertical->value(), vertical->minimum());
        } else {
            EXPECT_GT(vertical->value(), vertical->minimum());
            EXPECT_LT(vertical->value(), vertical->maximum());
        }
    }
    // End again from the lower part of the last page: back to its top.
    PressOnPages(Qt::Key_End, Qt::NoModifier);
    const int top = vertical->value();
    vertical->setValue(vertical->maximum());
    PressOnPages(Qt::Key_End, Qt::NoModifier);
    EXPECT_EQ(vertical->value(), top);
    EXPECT_EQ(pages->pageNavigator()->currentPage(), 5);
    // Page Down still moves a screen.
    PressOnPages(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_GT(vertical->value(), vertical->minimum());
}

} // namespace
