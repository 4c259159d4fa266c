// The PDF view offscreen: documents written with QPdfWriter, broken files, printing through
// QPrinter, the recent-file entry and the frame's caption.

#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "tests/integrations/views/FakeWebViewHost.h"
#include "tests/support/TestSupport.h"
#include "widgets/CBaseFrame.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>

using viewstest::FakeWebViewHost;

namespace {

// A PDF of the given number of pages, each with its number written on it.
QString WritePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("Sans"), 40));
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 2), Qt::AlignCenter,
                         QStringLiteral("%1. oldal").arg(i + 1));
    }
    painter.end();
    return path;
}

class PdfViewTest : public ::testing::Test
{
protected:
    PdfViewTest() : host(folder.Path(QString()) + u'/')
    {
        platform::CDocument::SetRecentFileSink([this](const QString& path) { recent.push_back(path); });
    }
    ~PdfViewTest() override { platform::CDocument::SetRecentFileSink({}); }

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

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = folder.Path(QStringLiteral("nyomtatott.pdf"));
    printer.setOutputFileName(printed);
    ASSERT_TRUE(view.PrintTo(&printer));
    QPdfDocument check;
    ASSERT_EQ(check.load(printed), QPdfDocument::Error::None);
    EXPECT_EQ(check.pageCount(), 2);
    // The printed page carries the drawing: not all white.
    const QImage page = check.render(0, QSize(200, 280));
    bool ink = false;
    for (int y = 0; y < page.height() && !ink; ++y)
        for (int x = 0; x < page.width() && !ink; ++x)
            ink = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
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

} // namespace
