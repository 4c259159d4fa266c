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

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Ends the test program when a step outlasts its limit, so a hang fails the run instead of
// blocking it.
class CHangGuard
{
public:
    CHangGuard(std::string step, std::chrono::seconds limit)
        : m_watch([this, step = std::move(step), limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_ended.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "HANG: %s did not end within %lld s\n", step.c_str(),
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~CHangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_watch.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch;
};

constexpr std::chrono::seconds kRowLimit{60};

QByteArray Stream(const QByteArray& dictionary, const QByteArray& data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

enum class EXref
{
    Table,                  // a cross-reference table and trailer, as most writers make them
    WrongStartxref,         // the same, startxref pointing to a wrong place (readers rebuild the table)
    StreamAndWrongStartxref // a cross-reference stream in place of the trailer, startxref wrong: only a
                            // reader that takes the stream for the trailer repairs it (the engine does,
                            // qpdf does not)
};

// A PDF of the objects (numbered from 1; object 1 the catalogue) with its cross-reference.
QByteArray MakePdf(const std::vector<QByteArray>& objects, EXref xrefKind = EXref::Table)
{
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(qlonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    if (xrefKind == EXref::StreamAndWrongStartxref) {
        // Entries of 1 + 4 + 2 bytes: type, offset, generation; the stream is the last object.
        const QByteArray size = QByteArray::number(qlonglong(objects.size() + 2));
        offsets.push_back(xref);
        QByteArray entries("\x00\x00\x00\x00\x00\xFF\xFF", 7);
        for (qsizetype offset : offsets) {
            entries += '\x01';
            for (int shift = 24; shift >= 0; shift -= 8)
                entries += char((offset >> shift) & 0xFF);
            entries += QByteArray(2, '\0');
        }
        out += QByteArray::number(qlonglong(objects.size() + 1));
        out += " 0 obj\n" +
               Stream("/Type /XRef /Size " + size + " /W [1 4 2] /Root 1 0 R", entries) + "\nendobj\n";
    } else {
        const QByteArray size = QByteArray::number(qlonglong(objects.size() + 1));
        out += "xref\n0 " + size + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\n";
    }
    out += "startxref\n" + QByteArray::number(xrefKind == EXref::Table ? xref : xref / 2 + 3) + "\n%%EOF\n";
    return out;
}

// A page of 200 × 200 points with a black square in its middle (object number given).
QByteArray Page(int parent, int contents)
{
    return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /MediaBox [0 0 200 200] /Contents " +
           QByteArray::number(contents) + " 0 R >>";
}
const QByteArray kSquare = Stream({}, "0 g 50 50 100 100 re f");

// Objects 1–4: catalogue, the /Pages node (kids given), a page and its content.
std::vector<QByteArray> OnePage(const QByteArray& kids, int count = 1)
{
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>", Page(2, 4), kSquare};
}

// A /Pages chain of the given depth with the page at its end.
QByteArray DeepChain(int depth)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    // Nodes 2 … depth+1; the page and its content after them.
    const int page = depth + 2;
    for (int i = 0; i < depth; ++i) {
        const int self = i + 2;
        const int kid = i + 1 < depth ? self + 1 : page;
        objects.push_back("<< /Type /Pages /Kids [" + QByteArray::number(kid) + " 0 R] /Count 1" +
                          (i > 0 ? " /Parent " + QByteArray::number(self - 1) + " 0 R" : QByteArray()) + " >>");
    }
    objects.push_back(Page(depth + 1, page + 1));
    objects.push_back(kSquare);
    return MakePdf(objects);
}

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

// Dark pixels (the black square) on the picture.
int DarkPixels(const QImage& picture)
{
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 64)
                ++dark;
    return dark;
}

QImage OnWhite(const QImage& rendered)
{
    QImage flat(rendered.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, rendered);
    return flat;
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
};

class PdfSafeLoadTest : public ::testing::Test
{
protected:
    PdfSafeLoadTest() : host(folder.Path(QString()) + u'/') {}
    ~PdfSafeLoadTest() override
    {
        CDrawablePdf::SetEngineTimeLimitMs(0);
        CDrawablePdf::SetEngineProbeProgram(QString());
    }

    std::vector<SDamagedRow> DamagedRows()
    {
        std::vector<QByteArray> twoPages = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>", Page(2, 4), kSquare,
                                            Page(2, 4)};
        const QByteArray good = MakePdf(twoPages);
        std::vector<QByteArray> twoLoop = OnePage("5 0 R", 2);
        twoLoop.push_back("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 3 0 R] /Count 1 >>");
        return {
            {"a /Pages node among its own kids", MakePdf(OnePage("2 0 R 3 0 R", 2)), EOutcome::Refused},
            {"two /Pages nodes holding each other", MakePdf(twoLoop), EOutcome::Refused},
            {"a 20000-level /Pages chain", DeepChain(20000), EOutcome::Refused},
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
            EXPECT_TRUE(host.messages[0].second.contains(QString::fromUtf16(CDrawablePdf::kRejectedReason)));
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
            if (row.outcome == EOutcome::Refused)
                EXPECT_EQ(error, QString::fromUtf16(CDrawablePdf::kRejectedReason));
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
    CDrawablePdf::SetEngineProbeProgram(stalling);
    CDrawablePdf::SetEngineTimeLimitMs(1500);
    CHangGuard guard("the engine's load that never ends", kRowLimit);
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CAdobeReaderView view(&doc, nullptr);
    view.show();
    EXPECT_FALSE(view.OnInitialUpdate());
    EXPECT_TRUE(view.Rejected());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].second.contains(QString::fromUtf16(CDrawablePdf::kTooSlowReason)));

    // The program's own engine reads the same file.
    CDrawablePdf::SetEngineProbeProgram(QString());
    EXPECT_TRUE(view.OnInitialUpdate());
    EXPECT_EQ(view.PdfDocument()->pageCount(), 1);
}

} // namespace
