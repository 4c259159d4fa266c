// Template pages and backgrounds from other documents: PDF pages through a reader over Qt PDF,
// metafiles as they are, word documents through a converter; the picture writer drawn back.

#include "PageTestSupport.h"
#include "PageViewTestSupport.h"

#include "EmfFixture.h"
#include "app/MainFrameWord.h"
#include "platform/LibreOfficeRunner.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "tests/integrations/WordTestSupport.h"
#include "widgets/CNewCtrlTypeDlg.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlEdit.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorTreeCtrl.h"
#include "pages/KvrEditorView.h"
#include "widgets/CPropertiesBar.h"
#include "document/FormDocShell.h"
#include "pages/PageBackground.h"
#include "pages/PageBackgroundSources.h"

#include <QApplication>
#include <QCheckBox>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cmath>

using pagetest::CDocFixture;

namespace {

// The reader the program installs works the same way: Qt PDF's document behind the interface.
class CTestPdfPages : public IPdfPages
{
public:
    QPdfDocument document;
    int PageCount() const override { return document.pageCount(); }
    QSizeF PagePointSize(int page) const override { return document.pagePointSize(page); }
    double FirstTextTop(int page) const override
    {
        const QPdfSelection text = const_cast<QPdfDocument&>(document).getAllText(page);
        return text.isValid() && !text.text().trimmed().isEmpty() ? text.boundingRectangle().top() : -1;
    }
    QImage Render(int page, const QSize& pixels) const override
    {
        return const_cast<QPdfDocument&>(document).render(page, pixels);
    }
};

std::unique_ptr<IPdfPages> TestOpenPdf(const QString& path, QString& error)
{
    auto pages = std::make_unique<CTestPdfPages>();
    if (pages->document.load(path) != QPdfDocument::Error::None) {
        error = QStringLiteral("hibás PDF");
        return nullptr;
    }
    return pages;
}

// A page of the test PDF: its size in millimetres, a black square of 10 mm in the top-left
// corner at the offset, and a line of text at textTop millimetres.
struct TestPdfPage
{
    double widthMm;
    double heightMm;
    double textTopMm;
};

void WriteTestPdf(const QString& path, const std::vector<TestPdfPage>& pages)
{
    QPdfWriter writer(path);
    writer.setResolution(720);
    const auto pageSize = [](const TestPdfPage& p) {
        return QPageSize(QSizeF(p.widthMm, p.heightMm), QPageSize::Millimeter, {}, QPageSize::ExactMatch);
    };
    writer.setPageSize(pageSize(pages.front()));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double dotsPerMm = 720 / 25.4;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(pageSize(pages[i]));
            writer.newPage();
        }
        const TestPdfPage& p = pages[i];
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(5 * dotsPerMm));
        painter.setFont(font);
        painter.drawText(QPointF(20 * dotsPerMm, (p.textTopMm + 5) * dotsPerMm), QStringLiteral("Bírósági űrlap"));
        // A black mark just below the text, at the left edge.
        painter.fillRect(QRectF(0, (p.textTopMm + 10) * dotsPerMm, 10 * dotsPerMm, 10 * dotsPerMm), Qt::black);
    }
}

QByteArray TestEmf(int width, int height)
{
    const std::vector<unsigned char> bytes = MakeTestEmf(width, height, 8);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The open dialog answers with the path; the options are accepted unless told otherwise.
class CImportShell : public IFormDocShell
{
public:
    QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString GetOpenFileName(const QString& title, const QString&, const QString& filter) override
    {
        asked << title + u'|' + filter;
        return answer;
    }
    QStringList asked;
    QString answer;
};

int CountDarkIn(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

class BackgroundImportTest : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        g_bDesignerMode = true;
        ASSERT_TRUE(m_dir.isValid());
        m_previousShell = SetFormDocShell(&m_shell);
        PageBackgroundSources::SetPdfRasterizer(&TestOpenPdf);
        PageBackgroundSources::SetWordToPdfConverter({});
        CKvrEditorDoc::SetBackgroundOptionsAsker([this](bool&, bool&, bool&) { return m_optionsAccepted; });
        m_pdf = m_dir.filePath(QStringLiteral("Bírósági űrlap.pdf"));
        WriteTestPdf(m_pdf, {{210, 297, 30}, {297, 210, 20}, {100, 120, 15}});
    }
    void TearDown() override
    {
        // The PDF reader lets parts of a closed document go later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CKvrEditorDoc::SetBackgroundOptionsAsker({});
        PageBackgroundSources::SetPdfRasterizer({});
        PageBackgroundSources::SetWordToPdfConverter({});
        SetFormDocShell(m_previousShell);
        CDocFixture::TearDown();
    }
    // A form with template pages of the count, each with a marked picture of its own.
    void TemplatePages(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* page = TemplatePage(QStringLiteral("P%1").arg(i));
            page->m_nPageNum = i;
            page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, TestEmf(21000, 29700));
            page->m_pBackgrounds->SetMeta(PageBackgrounds::kHeader, TestEmf(21000, 2000));
        }
        m_doc->SetModifiedFlag(false);
    }
    // What a failed import must leave: the pages, their paper and their pictures.
    QStringList Snapshot() const
    {
        QStringList out;
        for (const CDocPageSettings* page : m_doc->m_DesignerPages)
            out << QStringLiteral("%1x%2 t%3 %4 %5")
                       .arg(page->m_fPaperWidth)
                       .arg(page->m_fPaperHeight)
                       .arg(page->m_fTopMargin)
                       .arg(qHash(page->m_pBackgrounds->m_Meta[PageBackgrounds::kPage]))
                       .arg(page->m_pBackgrounds->m_Meta[PageBackgrounds::kHeader].size());
        out << QString::number(m_doc->m_PageBackgrounds.size());
        return out;
    }
    QString Messages() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            out << box.mainInstruction + u'|' + box.content;
        return out.join(u'\n');
    }

    QTemporaryDir m_dir;
    CImportShell m_shell;
    IFormDocShell* m_previousShell = nullptr;
    bool m_optionsAccepted = true;
    QString m_pdf;
};

} // namespace

TEST_F(BackgroundImportTest, NewDocumentBuildsATemplatePageForEachPdfPage)
{
    m_shell.answer = m_pdf;
    ASSERT_TRUE(m_doc->OnNewDocument()) << Messages().toStdString();
    EXPECT_EQ(m_shell.asked.value(0),
              QStringLiteral("Megnyitás|Word dokumentum (*.docx)|*.docx|Word 97-2003-as dokumentum (*.doc)|*.doc|"
                             "PDF fájl (*.pdf)|*.pdf|Windows metafájl (*.emf)|*.emf|Minden Fájl (*.*)|*.*||"));
    ASSERT_EQ(m_doc->m_DesignerPages.size(), 3u);
    EXPECT_EQ(m_doc->m_PageBackgrounds.size(), 3u);
    EXPECT_EQ(m_services.StatusTexts(),
              (QStringList{QStringLiteral("Page: 1"), QStringLiteral("Page: 2"), QStringLiteral("Page: 3")}));

    struct Expected
    {
        float width;
        float height;
        int orientation;
        double textTopMm;
    };
    const Expected expected[] = {{21000, 29700, 1, 30}, {29700, 21000, 2, 20}, {10000, 12000, 1, 15}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CDocPageSettings* page = m_doc->m_DesignerPages[size_t(i)];
        EXPECT_EQ(page->m_nPageNum, i);
        EXPECT_TRUE(page->m_bTemplate);
        EXPECT_NEAR(page->m_fPaperWidth, expected[i].width, 20); // whole points
        EXPECT_NEAR(page->m_fPaperHeight, expected[i].height, 20);
        EXPECT_EQ(page->m_nOrientation, expected[i].orientation);
        EXPECT_EQ(page->m_fLeftMargin, 0);
        EXPECT_EQ(page->m_fRightMargin, 0);
        EXPECT_EQ(page->m_fBottomMargin, 0);
        // The picture starts at the first text: the top margin is near the text's top (the
        // font's ascent lies above the line's top) and the picture fills the rest of the page.
        EXPECT_GT(page->m_fTopMargin, expected[i].textTopMm * 100 - 300);
        EXPECT_LE(page->m_fTopMargin, expected[i].textTopMm * 100 + 500);
        EXPECT_EQ(page->m_fHeaderHorPos, 0);
        EXPECT_EQ(page->m_fHeaderVertPos, 0);
        EXPECT_EQ(page->m_fFooterVertPos, page->m_fPaperHeight);
        const QSize frame = EmfFrameSize(page->m_pBackgrounds->m_Meta[PageBackgrounds::kPage]);
        EXPECT_NEAR(frame.width(), page->m_fPaperWidth, 2);
        EXPECT_NEAR(frame.height() + page->m_fTopMargin, page->m_fPaperHeight, 2);
        EXPECT_FALSE(page->m_pBackgrounds->HasMeta(PageBackgrounds::kHeader));
        EXPECT_FALSE(page->m_pBackgrounds->HasMeta(PageBackgrounds::kFooter));
    }
    EXPECT_EQ(m_doc->GetPathName(), m_dir.filePath(QStringLiteral("Bírósági űrlap.vyx")));
    EXPECT_EQ(m_doc->m_strFullTitle, QStringLiteral("Bírósági űrlap"));
    EXPECT_TRUE(m_doc->IsModified());
    ASSERT_FALSE(m_services.Posted().empty());
    EXPECT_EQ(m_services.Posted().back().wParam, std::uintptr_t(0x4000));
}

TEST_F(BackgroundImportTest, AFormFileAtTheDerivedPathIsNotTakenOver)
{
    QFile existing(m_dir.filePath(QStringLiteral("Bírósági űrlap.vyx")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("régi");
    existing.close();
    m_shell.answer = m_pdf;
    ASSERT_TRUE(m_doc->OnNewDocument());
    EXPECT_TRUE(m_doc->GetPathName().isEmpty());
    EXPECT_EQ(m_doc->m_strFullTitle, QStringLiteral("Bírósági űrlap"));
    QFile check(existing.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("régi"));
}

TEST_F(BackgroundImportTest, ReplacingAllPagesAddsOrRemovesTemplatePages)
{
    for (int before : {1, 5}) {
        SCOPED_TRACE(before);
        m_doc = std::make_unique<CKvrEditorDoc>();
        TemplatePages(before);
        m_shell.answer = m_pdf;
        ASSERT_TRUE(m_doc->ChangeBkgnd(-1)) << Messages().toStdString();
        ASSERT_EQ(m_doc->m_DesignerPages.size(), 3u);
        EXPECT_EQ(m_doc->m_PageBackgrounds.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const CDocPageSettings* page = m_doc->m_DesignerPages[i];
            EXPECT_EQ(page->m_nPageNum, int(i));
            EXPECT_FALSE(page->m_pBackgrounds->HasMeta(PageBackgrounds::kHeader));
            // Each page's record is one the document owns.
            EXPECT_TRUE(std::any_of(m_doc->m_PageBackgrounds.begin(), m_doc->m_PageBackgrounds.end(),
                                    [page](const auto& r) { return r.get() == page->m_pBackgrounds; }));
        }
        EXPECT_NEAR(m_doc->m_DesignerPages[1]->m_fPaperWidth, 29700, 20);
        EXPECT_EQ(m_doc->m_DesignerPages[1]->m_nOrientation, 2);
        EXPECT_TRUE(m_doc->IsModified());
    }
}

TEST_F(BackgroundImportTest, ReplacingOnePageLeavesTheOthers)
{
    TemplatePages(4);
    QStringList before = Snapshot();
    m_shell.answer = m_pdf;
    ASSERT_TRUE(m_doc->ChangeBkgnd(1));
    QStringList after = Snapshot();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NEAR(m_doc->m_DesignerPages[1]->m_fPaperWidth, 29700, 20);
    EXPECT_EQ(m_doc->m_DesignerPages.size(), 4u);

    // Page 4 of a three-page source: nothing changes, the user is told.
    m_doc->SetModifiedFlag(false);
    before = Snapshot();
    EXPECT_FALSE(m_doc->ChangeBkgnd(3));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(Messages(), QStringLiteral("A forrásnak nincs 4. oldala; a háttér nem változott.|"));
}

TEST_F(BackgroundImportTest, BadSourcesChangeNothing)
{
    const QString emptyFile = m_dir.filePath(QStringLiteral("üres.pdf"));
    QFile(emptyFile).open(QIODevice::WriteOnly);
    const QString broken = m_dir.filePath(QStringLiteral("hibás.pdf"));
    {
        QFile file(broken);
        file.open(QIODevice::WriteOnly);
        file.write("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer\n%%EOF");
    }
    const QString huge = m_dir.filePath(QStringLiteral("óriás.pdf"));
    WriteTestPdf(huge, {{210, 297, 20}, {210, 5000, 20}});
    const QString badEmf = m_dir.filePath(QStringLiteral("hibás.emf"));
    {
        QByteArray bytes = TestEmf(21000, 29700);
        bytes.chop(8);
        QFile file(badEmf);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    const QString word = m_dir.filePath(QStringLiteral("levél.docx"));
    {
        QFile file(word);
        file.open(QIODevice::WriteOnly);
        file.write("PK\x03\x04 nem igazi");
    }

    struct Case
    {
        QString path;
        QString message;
        bool noReader = false;
    };
    const Case cases[] = {
        {emptyFile, QStringLiteral("Nem lehet a dokumentumot a vágólapra másolni!|")},
        {broken, QStringLiteral("A PDF fájl nem olvasható.|hibás PDF")},
        {huge, QStringLiteral("A forrás 2. oldala túl nagy.|Egy oldal legfeljebb 2 méter széles és magas lehet.")},
        {badEmf, QStringLiteral("Az EMF fájl hibás vagy nem olvasható.|")},
        {word, QStringLiteral("CreateInstance failed.|Word-dokumentumhoz LibreOffice kell; PDF vagy EMF fájl "
                              "választható.")},
        {m_pdf, QStringLiteral("CreateInstance failed.|A PDF fájlok olvasása ebben a telepítésben nem érhető el."),
         true},
    };
    TemplatePages(2);
    const QStringList before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_services.ClearMessageBoxes();
        if (c.noReader)
            PageBackgroundSources::SetPdfRasterizer({});
        m_shell.answer = c.path;
        EXPECT_FALSE(m_doc->ChangeBkgnd(-1));
        EXPECT_EQ(Messages(), c.message);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_FALSE(m_doc->IsModified());
        PageBackgroundSources::SetPdfRasterizer(&TestOpenPdf);
    }
    // A new document from a bad source makes no page.
    auto fresh = std::make_unique<CKvrEditorDoc>();
    m_shell.answer = broken;
    EXPECT_FALSE(fresh->OnNewDocument());
    EXPECT_TRUE(fresh->m_DesignerPages.empty());
}

// The pictures' budget (1 GB) counts the pictures the template keeps besides the new ones: a page's
// new background is refused when the other pages' pictures and it would pass the budget, while the
// replaced page's own pictures, and all of them when every page's background is replaced, go and do
// not count.
TEST_F(BackgroundImportTest, ThePicturesBudgetCountsThePicturesTheTemplateKeeps)
{
    constexpr qsizetype kMb = 1024 * 1024;
    // Large pictures without their memory: one untouched buffer shared by the pages holding it.
    const QByteArray large(511 * kMb, Qt::Uninitialized);
    const QByteArray smaller(500 * kMb, Qt::Uninitialized);
    const QString refused = QStringLiteral("A PDF fájl 3. oldalából nem készíthető háttér.|A sablon megmaradó "
                                           "háttérképeivel (1023 MB) együtt több mint 1024 MB memóriát foglalna.");
    struct Row
    {
        const char* name;
        std::vector<const QByteArray*> pictures; // the three template pages' page pictures
        int page;                                // the page replaced, -1: all
        QString message;                         // empty: taken
    };
    const Row rows[] = {
        {"one page, the others holding 1022 MB", {&large, &large, nullptr}, 2, refused},
        {"one page, the others holding 1000 MB", {&smaller, &smaller, nullptr}, 2, {}},
        {"one page holding 511 MB replaced", {&large, nullptr, &large}, 2, {}},
        {"all pages, holding 1533 MB", {&large, &large, &large}, -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_doc = std::make_unique<CKvrEditorDoc>();
        TemplatePages(3);
        for (size_t i = 0; i < row.pictures.size(); ++i)
            if (row.pictures[i])
                m_doc->m_DesignerPages[i]->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, *row.pictures[i]);
        m_services.ClearMessageBoxes();
        m_shell.answer = m_pdf;
        const bool taken = m_doc->ChangeBkgnd(row.page);
        EXPECT_EQ(taken, row.message.isEmpty());
        EXPECT_EQ(Messages(), row.message);
        EXPECT_EQ(m_doc->IsModified(), taken);
        // Refused, the page keeps its picture (a small one: the large ones are never read).
        if (!taken && row.page >= 0) {
            EXPECT_EQ(m_doc->m_DesignerPages[size_t(row.page)]->m_pBackgrounds->m_Meta[PageBackgrounds::kPage].size(),
                      TestEmf(21000, 29700).size());
        }
    }
    m_doc = std::make_unique<CKvrEditorDoc>();
}

TEST_F(BackgroundImportTest, CancelledChoicesChangeNothing)
{
    TemplatePages(2);
    const QStringList before = Snapshot();
    m_shell.answer.clear();
    EXPECT_FALSE(m_doc->ChangeBkgnd(-1));
    m_shell.answer = m_pdf;
    m_optionsAccepted = false;
    EXPECT_FALSE(m_doc->ChangeBkgnd(-1));
    EXPECT_FALSE(m_doc->OnNewDocument());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(m_services.MessageBoxes().empty());
}

TEST_F(BackgroundImportTest, MetafileSourceIsOnePageAsItIs)
{
    const QByteArray emf = TestEmf(14800, 21000);
    const QString path = m_dir.filePath(QStringLiteral("a5.emf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(emf);
    file.close();
    TemplatePages(2);
    m_shell.answer = path;
    ASSERT_TRUE(m_doc->ChangeBkgnd(-1));
    ASSERT_EQ(m_doc->m_DesignerPages.size(), 1u);
    const CDocPageSettings* page = m_doc->m_DesignerPages[0];
    EXPECT_EQ(page->m_fPaperWidth, 14800);
    EXPECT_EQ(page->m_fPaperHeight, 21000);
    EXPECT_EQ(page->m_fTopMargin, 0);
    EXPECT_EQ(page->m_pBackgrounds->m_Meta[PageBackgrounds::kPage], emf);
}

TEST_F(BackgroundImportTest, WordDocumentsGoThroughTheConverterAndItsFolderIsRemoved)
{
    const QString word = m_dir.filePath(QStringLiteral("beadvány.docx"));
    {
        QFile file(word);
        file.open(QIODevice::WriteOnly);
        file.write("PK\x03\x04");
    }
    QString seenSource;
    QString seenFolder;
    int seenTimeout = 0;
    bool hadCancel = false;
    const QString pdf = m_pdf;
    PageBackgroundSources::SetWordToPdfConverter(
        [&](const QString& source, QString& pdfPath, QString&, const WordConversionControl& control) {
            seenSource = source;
            seenFolder = pdfPath;
            seenTimeout = control.timeoutMs;
            hadCancel = bool(control.cancelled);
            pdfPath = QDir(pdfPath).filePath(QStringLiteral("beadvány.pdf"));
            return QFile::copy(pdf, pdfPath);
        });
    m_shell.answer = word;
    ASSERT_TRUE(m_doc->OnNewDocument()) << Messages().toStdString();
    EXPECT_EQ(m_doc->m_DesignerPages.size(), 3u);
    EXPECT_EQ(seenSource, word);
    EXPECT_EQ(seenTimeout, 120000);
    EXPECT_TRUE(hadCancel) << "a cancel is offered where a window can show the progress";
    EXPECT_FALSE(seenFolder.isEmpty());
    EXPECT_FALSE(QDir(seenFolder).exists());
    EXPECT_EQ(m_doc->GetPathName(), m_dir.filePath(QStringLiteral("beadvány.vyx")));

    // A converter that fails, or names a file outside its folder: nothing is made.
    for (bool outside : {false, true}) {
        PageBackgroundSources::SetWordToPdfConverter(
            [&](const QString&, QString& pdfPath, QString& error, const WordConversionControl&) {
                if (!outside) {
                    error = QStringLiteral("időtúllépés");
                    return false;
                }
                pdfPath = pdf;
                return true;
            });
        m_services.ClearMessageBoxes();
        auto fresh = std::make_unique<CKvrEditorDoc>();
        EXPECT_FALSE(fresh->OnNewDocument());
        EXPECT_TRUE(fresh->m_DesignerPages.empty());
        EXPECT_EQ(Messages(), outside ? QStringLiteral("A Word-dokumentum nem alakítható PDF-fé.|")
                                      : QStringLiteral("A Word-dokumentum nem alakítható PDF-fé.|időtúllépés"));
    }
}

// The sources as the program installs them: its reader over Qt PDF takes the test PDF page by
// page, and refuses a PDF without pages naming the file.
TEST_F(BackgroundImportTest, TheProgramsOwnSourcesReadPdfPagesAndRefuseAnEmptyPdf)
{
    InstallPageBackgroundSources();
    const QString noPages = m_dir.filePath(QStringLiteral("oldal nélkül.pdf"));
    {
        QFile file(noPages);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                   "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    }
    TemplatePages(2);
    const QStringList before = Snapshot();
    m_shell.answer = noPages;
    EXPECT_FALSE(m_doc->ChangeBkgnd(-1));
    EXPECT_EQ(Messages(), QStringLiteral("A PDF fájl nem olvasható.|A PDF fájl nem olvasható: ") + noPages);
    EXPECT_EQ(Snapshot(), before);

    m_services.ClearMessageBoxes();
    m_shell.answer = m_pdf;
    ASSERT_TRUE(m_doc->ChangeBkgnd(-1)) << Messages().toStdString();
    ASSERT_EQ(m_doc->m_DesignerPages.size(), 3u);
    // The second page is landscape: its paper follows the source page.
    EXPECT_GT(m_doc->m_DesignerPages[1]->m_fPaperWidth, m_doc->m_DesignerPages[1]->m_fPaperHeight);
}

namespace {

// An A4 page as the office program draws the header-and-footer document: the body line at
// 50 mm, and where kept the header at 10 mm and the footer at 280 mm, each with a black bar.
void WriteBandsPdf(const QString& path, bool header, bool footer)
{
    QPdfWriter writer(path);
    writer.setResolution(720);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double dotsPerMm = 720 / 25.4;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(6 * dotsPerMm));
    painter.setFont(font);
    const auto line = [&](double topMm, const QString& text) {
        painter.drawText(QPointF(20 * dotsPerMm, (topMm + 6) * dotsPerMm), text);
        painter.fillRect(QRectF(120 * dotsPerMm, topMm * dotsPerMm, 40 * dotsPerMm, 6 * dotsPerMm), Qt::black);
    };
    if (header)
        line(10, QStringLiteral("FEJLÉC"));
    line(50, QStringLiteral("Törzsszöveg"));
    if (footer)
        line(280, QStringLiteral("LÁBLÉC"));
}

// What the imported page shows in its header band (top 35 mm), its footer band (bottom 35 mm)
// and at the body line: the page picture drawn at its top margin, 6 pixels a millimetre,
// pixels darker than light grey counted.
struct CBands
{
    int header = 0;
    int body = 0;
    int footer = 0;
};

CBands ImportedBands(CDocPageSettings* page)
{
    const double pxPerHm = 6.0 / 100.0;
    QImage image(int(page->m_fPaperWidth * pxPerHm), int(page->m_fPaperHeight * pxPerHm),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const int top = int(page->m_fTopMargin * pxPerHm);
        EXPECT_TRUE(DrawEmfSlot(painter, *page->m_pBackgrounds, PageBackgrounds::kPage,
                                QRect(0, top, image.width(), image.height() - top), false));
    }
    const auto count = [&image](int fromMm, int toMm) {
        int dark = 0;
        for (int y = std::max(0, fromMm * 6); y < std::min(image.height(), toMm * 6); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200)
                    ++dark;
        return dark;
    };
    return {count(0, 35), count(48, 62), count(262, 297)};
}

// Answers the open "Pictures from doc" dialog as a user does: the boxes set by a click or, with
// keys, by Tab to the box and Space, then OK (or Enter); records whether the header and footer
// boxes could be used.
class CPicturesUser
{
public:
    bool header = true;
    bool footer = true;
    bool keys = false;
    bool cancel = false;
    bool seen = false;
    bool headerEnabled = false;
    bool footerEnabled = false;

    CPicturesUser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(20);
    }

private:
    void Answer()
    {
        auto* dialog = qobject_cast<CPicturesFromDocDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || seen)
            return;
        seen = true;
        auto* headerBox = dialog->findChild<QCheckBox*>(QStringLiteral("11201"));
        auto* footerBox = dialog->findChild<QCheckBox*>(QStringLiteral("11203"));
        headerEnabled = headerBox->isEnabled();
        footerEnabled = footerBox->isEnabled();
        if (cancel) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
            return;
        }
        for (auto [box, wanted] : {std::pair{headerBox, header}, std::pair{footerBox, footer}}) {
            if (box->isChecked() == wanted)
                continue;
            if (keys) {
                dialog->activateWindow();
                for (int i = 0; i < 8 && dialog->focusWidget() != box && dialog->focusWidget(); ++i)
                    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(dialog->focusWidget(), box) << "Tab reaches the box";
                QTest::keyClick(box, Qt::Key_Space);
            } else {
                QTest::mouseClick(box, Qt::LeftButton);
            }
        }
        if (keys)
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    }
    QTimer m_timer;
};

} // namespace

// A Word document with a header and a footer through the program's own converter (over a fake
// office program that draws what the given document's sections name): a part switched off in
// the dialog is blank on the page, a part kept is drawn.
TEST_F(BackgroundImportTest, TheDialogsHeaderAndFooterDecideWhatAWordPageShows)
{
    wordtest::CFakeSoffice fake;
    fake.SetMode("headers");
    for (bool header : {false, true})
        for (bool footer : {false, true})
            WriteBandsPdf(fake.Path(QStringLiteral("fixed-h%1-f%2.pdf").arg(int(header)).arg(int(footer))), header,
                          footer);
    platform::CLibreOfficeRunner::SetProgramOverride(fake.Program());
    const auto restore = qScopeGuard([] { platform::CLibreOfficeRunner::SetProgramOverride({}); });
    InstallPageBackgroundSources();
    CKvrEditorDoc::SetBackgroundOptionsAsker({});
    const QString word = m_dir.filePath(QStringLiteral("fejléces beadvány.docx"));
    {
        QFile file(word);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wordtest::CFakeSoffice::MakeHeaderFooterDocx());
    }
    const QByteArray original = testsupport::ReadAll(word);
    struct Row
    {
        bool header;
        bool footer;
        bool keys;
        bool replacing;
    };
    const Row rows[] = {{true, true, false, false},
                        {false, true, false, false},
                        {true, false, true, false},
                        {false, false, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "header " << row.header << ", footer " << row.footer
                                        << (row.keys ? ", keys" : ", mouse") << (row.replacing ? ", replacing" : ""));
        auto doc = std::make_unique<CKvrEditorDoc>();
        m_shell.answer = word;
        if (row.replacing) {
            // A form made from the document with both kept, then its page's background replaced.
            CPicturesUser first;
            ASSERT_TRUE(doc->OnNewDocument()) << Messages().toStdString();
        }
        CPicturesUser user;
        user.header = row.header;
        user.footer = row.footer;
        user.keys = row.keys;
        ASSERT_TRUE(row.replacing ? doc->ChangeBkgnd(0) : doc->OnNewDocument()) << Messages().toStdString();
        EXPECT_TRUE(user.seen);
        EXPECT_TRUE(user.headerEnabled && user.footerEnabled);
        ASSERT_EQ(doc->m_DesignerPages.size(), 1u);
        const CBands bands = ImportedBands(doc->m_DesignerPages[0]);
        EXPECT_GT(bands.body, 0);
        EXPECT_EQ(bands.header > 0, row.header) << bands.header;
        EXPECT_EQ(bands.footer > 0, row.footer) << bands.footer;
        EXPECT_EQ(testsupport::ReadAll(word), original) << "the user's document is only read";
    }
}

// The same with the real office program, where it is installed.
TEST_F(BackgroundImportTest, TheRealOfficeProgramLeavesOutTheHeaderAndFooter)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "no soffice on the PATH";
    platform::CLibreOfficeRunner::SetProgramOverride({});
    InstallPageBackgroundSources();
    const QString word = m_dir.filePath(QStringLiteral("valódi fejléc.docx"));
    {
        QFile file(word);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wordtest::CFakeSoffice::MakeHeaderFooterDocx());
    }
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "left out");
        CKvrEditorDoc::SetBackgroundOptionsAsker([kept](bool& header, bool&, bool& footer) {
            header = kept;
            footer = kept;
            return true;
        });
        auto doc = std::make_unique<CKvrEditorDoc>();
        m_shell.answer = word;
        ASSERT_TRUE(doc->OnNewDocument()) << Messages().toStdString();
        ASSERT_EQ(doc->m_DesignerPages.size(), 1u);
        const CBands bands = ImportedBands(doc->m_DesignerPages[0]);
        EXPECT_GT(bands.body, 0);
        EXPECT_EQ(bands.header > 0, kept) << bands.header;
        EXPECT_EQ(bands.footer > 0, kept) << bands.footer;
    }
}

// A PDF or a metafile has no header or footer of its own: the dialog greys both boxes.
TEST_F(BackgroundImportTest, PdfAndMetafileSourcesGreyTheHeaderAndFooterBoxes)
{
    CKvrEditorDoc::SetBackgroundOptionsAsker({});
    const QString emf = m_dir.filePath(QStringLiteral("lap.emf"));
    const QString word = m_dir.filePath(QStringLiteral("lap.docx"));
    {
        QFile file(emf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TestEmf(21000, 29700));
        QFile docx(word);
        ASSERT_TRUE(docx.open(QIODevice::WriteOnly));
        docx.write(wordtest::CFakeSoffice::MakeHeaderFooterDocx());
    }
    for (const auto& [path, enabled] : {std::pair{m_pdf, false}, std::pair{emf, false}, std::pair{word, true}}) {
        SCOPED_TRACE(path.toStdString());
        CPicturesUser user;
        user.cancel = true;
        m_shell.answer = path;
        auto doc = std::make_unique<CKvrEditorDoc>();
        EXPECT_FALSE(doc->OnNewDocument());
        EXPECT_TRUE(user.seen);
        EXPECT_EQ(user.headerEnabled, enabled);
        EXPECT_EQ(user.footerEnabled, enabled);
    }
}

TEST_F(BackgroundImportTest, EventsFlowWhileTheConverterWorksAndMegseStopsIt)
{
    const QString word = m_dir.filePath(QStringLiteral("lassú.docx"));
    {
        QFile file(word);
        file.open(QIODevice::WriteOnly);
        file.write("PK\x03\x04");
    }
    // A converter as slow as LibreOffice: it polls until it is cancelled (at most 15 s).
    bool cancelledSeen = false;
    PageBackgroundSources::SetWordToPdfConverter(
        [&](const QString&, QString&, QString& error, const WordConversionControl& control) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 15000) {
                if (control.cancelled && control.cancelled()) {
                    cancelledSeen = true;
                    error = QStringLiteral("Az átalakítás megszakítva.");
                    return false;
                }
                QThread::msleep(50);
            }
            return false;
        });
    // A new form from the document, then the backgrounds of a form's pages replaced: Mégse
    // keeps what there was and says nothing.
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing the backgrounds" : "a new form");
        cancelledSeen = false;
        if (replacing)
            TemplatePages(2);
        const QStringList before = Snapshot();
        m_services.ClearMessageBoxes();
        // Meanwhile: a timer of the window fires, and the user presses Mégse on the progress dialog.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        bool dialogShown = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            dialogShown = true;
            // Only for looking at: QUILLON_SHOTS names a folder for the screen with the dialog.
            if (const QString shots = qEnvironmentVariable("QUILLON_SHOTS"); !shots.isEmpty())
                dialog->grab().save(shots + QStringLiteral("/background-import-progress.png"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        });
        user.start(100);
        QElapsedTimer clock;
        clock.start();
        m_shell.answer = word;
        EXPECT_FALSE(replacing ? m_doc->ChangeBkgnd(-1) : m_doc->OnNewDocument());
        EXPECT_GT(ticks, 10) << "the window's events waited for the converter";
        EXPECT_TRUE(dialogShown);
        EXPECT_TRUE(cancelledSeen);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_FALSE(m_doc->IsModified());
        EXPECT_EQ(Messages(), QString());
    }
}

// Only for looking at: QUILLON_SHOTS names a folder for the picture of an imported page in the
// designer beside the properties pane's "XML struktúra" tab with its XML grid.
TEST_F(BackgroundImportTest, ShotOfAnImportedPageWithTheXmlGrid)
{
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "QUILLON_SHOTS not given";
    m_shell.answer = m_pdf;
    ASSERT_TRUE(m_doc->OnNewDocument());
    CDocPageSettings* page = m_doc->m_DesignerPages[0];
    auto* field = new CVyxCtrlEdit(nullptr, page, 1000, 0);
    field->m_strXmlName = QStringLiteral("Cégnév");
    field->m_rcPos = CVyxRect{2000, 25000, 12000, 24400};
    page->AddControl(field);
    page->AddChild(field);

    QWidget host;
    host.resize(1400, 900);
    auto* layout = new QHBoxLayout(&host);
    auto* bar = new CPropertiesBar;
    auto* tree = new CKvrEditorTreeCtrl;
    bar->SetStructureTree(tree);
    CDesignerServices services;
    services.grid = bar->Grid();
    services.xmlGrid = bar->XmlGrid();
    services.tree = tree;
    SetDesignerServices(&services);
    std::unique_ptr<CKvrEditorView> view;
    CKvrEditorPageDlg& window = pagetest::ShowDocumentView(view, *m_doc, 950, 880);
    tree->SetActivePageFinder([&window]() -> CKvrEditorPageDlg* { return &window; });
    layout->addWidget(view.get(), 3);
    layout->addWidget(bar, 1);
    host.show();
    window.LoadNodeStruct();
    window.Tracker().AddControl(&window, field);
    window.SetProperties();
    bar->Tabs()->setCurrentIndex(1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_GT(bar->XmlGrid()->GetPropertyCount(), 0);
    host.grab().save(shots + QStringLiteral("/background-import.png"));
    window.Tracker().ClearSelection(true);
    // The landscape page and the small one.
    for (int index : {1, 2}) {
        window.ChangePage(index, true, false);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        host.grab().save(shots + QStringLiteral("/background-import-%1.png").arg(index + 1));
    }
    SetDesignerServices(nullptr);
    view.reset();
}

TEST(ImageEmfTest, ThePictureIsDrawnBackInPlace)
{
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour);
        // A page of 100 × 200 pixels over 5 × 10 cm with a marked top-left corner.
        QImage image(100, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 20, 30), colour ? QColor(Qt::red) : QColor(Qt::black));
        painter.end();
        const QByteArray emf = MakeImageEmf(image, QSize(5000, 10000));
        QSize frame;
        ASSERT_TRUE(CheckEmfHeader(emf, &frame));
        EXPECT_EQ(frame, QSize(5000, 10000));
        // Grey pages take one byte a pixel, coloured ones three.
        EXPECT_LT(emf.size(), colour ? 100 * 200 * 3 + 400 : 100 * 200 + 1400);
        EXPECT_GT(emf.size(), colour ? 100 * 200 * 3 : 100 * 200);

        PageBackgrounds record;
        record.SetMeta(PageBackgrounds::kPage, emf);
        QImage drawn(200, 400, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        QPainter target(&drawn);
        ASSERT_TRUE(DrawEmfSlot(target, record, PageBackgrounds::kPage, drawn.rect(), false));
        target.end();
        // The mark covers 40 × 60 pixels at the top left, and nothing at the other corners.
        EXPECT_GT(CountDarkIn(drawn, QRect(4, 4, 32, 52)), 32 * 52 * 9 / 10);
        EXPECT_EQ(CountDarkIn(drawn, QRect(48, 70, 150, 320)), 0);
        if (colour) {
            EXPECT_GT(qRed(drawn.pixel(10, 10)), 200);
        }
    }
    EXPECT_TRUE(MakeImageEmf(QImage(), QSize(100, 100)).isEmpty());
    EXPECT_TRUE(MakeImageEmf(QImage(10, 10, QImage::Format_RGB32), QSize(0, 100)).isEmpty());
}
