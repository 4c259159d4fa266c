// The roads that prepare a user's PDF, driven as the user drives them in the program's frame: the
// PDF view's open ("Mégse" in its progress closes the tab) and the designer's new template from a
// PDF (Tervezői eszközök, Új, the file, OK): its pages drawn behind a progress window with
// "Mégse", a file whose pictures would pass their budget refused with its page count, and pages
// the file could not show named to the user.

#include "app/CMainFrame.h"
#include "app/MainFrameWord.h"
#include "controls/VyxCtrlEdit.h"
#include "core/PdfTexts.h"
#include "document/PageBackgrounds.h"
#include "integrations/views/CPdfPasswordDlg.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorView.h"
#include "pages/PageBackground.h"
#include "pages/PageBackgroundSources.h"
#include "platform/HeadlessAppServices.h"
#include "tests/app/FormFileWriters.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/integrations/views/PdfFrameFixture.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"
#include "widgets/CNewCtrlTypeDlg.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace pdftestfiles;

namespace {

// pages pages of the size given in points, all drawing one shared content stream (a black square
// unless told).
QByteArray ManyPages(int pages, int width = 200, int height = 200, const QByteArray& content = kSquare)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}, content};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(i + 4) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " " +
                          QByteArray::number(height) + "] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return MakePdf(objects);
}

// Presses "Mégse" in the progress window of the name once it is on the screen; shown tells whether
// it came, pressed (when given) is set once the press is done.
class CMegseOnProgress
{
public:
    CMegseOnProgress(const QString& name, bool& shown, std::atomic<bool>* pressed = nullptr)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, name, &shown, pressed] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(top);
                if (!dialog || !dialog->isVisible() || dialog->objectName() != name)
                    continue;
                // Input reaches a window once it is on the screen.
                if (!dialog->windowHandle() || !dialog->windowHandle()->isExposed() || !dialog->isActiveWindow())
                    return;
                shown = true;
                m_timer.stop();
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
                if (pressed)
                    *pressed = true;
                return;
            }
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

using PdfOpenRoadTest = CFrameFixture;

// "Mégse" while a long file is prepared for the view: the open ends and its tab goes, nothing said.
TEST_F(PdfOpenRoadTest, MegseWhileAPdfOpensClosesItsTab)
{
    const QString path = folder.Write(u"hosszu.pdf"_s, ManyPages(100000));
    bool progressShown = false;
    CMegseOnProgress megse(u"PdfOpenProgress"_s, progressShown);
    {
        CHangGuard guard("the cancelled open in the frame", kRowLimit);
        frame->FileOpen(path, QString(), 12011);
    }
    EXPECT_TRUE(progressShown);
    // The tab goes from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->MdiArea()->subWindowList().isEmpty(); }, 5000));
    EXPECT_EQ(frame->ActiveChild(), nullptr);
    EXPECT_TRUE(services.MessageBoxes().empty());
}

// What a test sees of the pages the program's PDF reader draws: how many drawings were asked for
// and how many ended, how many readers live; hold keeps each drawing waiting until released (at
// most holdMs), refuse makes each one fail. Shared with the readers, which may outlive a test's
// wait for them.
struct CDrawWatch
{
    std::atomic<int> drawn{0};
    std::atomic<int> finished{0};
    std::atomic<int> readers{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> released{false};
    std::atomic<bool> refuse{false};
    std::atomic<int> holdMs{20000};
};

// The program's reader of a PDF's pages, watched.
class CWatchedPages final : public IPdfPages
{
public:
    CWatchedPages(std::unique_ptr<IPdfPages> pages, std::shared_ptr<CDrawWatch> watch)
        : m_pages(std::move(pages)), m_watch(std::move(watch))
    {
        ++m_watch->readers;
    }
    ~CWatchedPages() override { --m_watch->readers; }
    int PageCount() const override { return m_pages->PageCount(); }
    QSizeF PagePointSize(int page) const override { return m_pages->PagePointSize(page); }
    double FirstTextTop(int page) const override { return m_pages->FirstTextTop(page); }
    QString Remark() const override { return m_pages->Remark(); }
    QString PagesNotShownRemark() const override { return m_pages->PagesNotShownRemark(); }
    std::vector<int> UnreadablePages() const override { return m_pages->UnreadablePages(); }
    QImage Render(int page, const QSize& pixels) const override
    {
        ++m_watch->drawn;
        if (m_watch->refuse)
            return {};
        const QDeadlineTimer limit(m_watch->holdMs.load());
        while (m_watch->hold && !m_watch->released && !limit.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QImage image = m_pages->Render(page, pixels);
        ++m_watch->finished;
        return image;
    }

private:
    std::unique_ptr<IPdfPages> m_pages;
    std::shared_ptr<CDrawWatch> m_watch;
};

// A protected copy of the plain PDF at plain, opened by the password.
QString Protect(const QString& plain, const QString& path, const char* password)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(plain).constData());
    const QByteArray target = QFile::encodeName(path);
    QPDFWriter writer(pdf, target.constData());
    writer.setR6EncryptionParameters(password, "tulajdonos", true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
    return path;
}

// The password questions answered in turn: the password typed and OK, or Mégse for a null one;
// wrongShown gets, for each question, whether it said the last password was wrong.
void AnswerPasswords(std::vector<const char*> answers, std::vector<bool>& wrongShown)
{
    if (answers.empty())
        return;
    testsupport::AnswerNextModal<CPdfPasswordDlg>([answers, &wrongShown](CPdfPasswordDlg& dialog) {
        wrongShown.push_back(dialog.findChild<QLabel*>(u"PdfPasswordWrong"_s) != nullptr);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        AnswerPasswords(std::vector<const char*>(answers.begin() + 1, answers.end()), wrongShown);
        if (!answers.front()) {
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        QTest::keyClicks(dialog.findChild<QLineEdit*>(u"PdfPassword"_s), QString::fromUtf8(answers.front()));
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
}

// The program's frame as "-d" starts it, in the designer, with the page backgrounds' sources the
// program installs (their PDF pages watched).
class DesignerPdfBackgroundTest : public CFormRoadFixture
{
protected:
    void SetUp() override
    {
        CFormRoadFixture::SetUp();
        InstallPageBackgroundSources();
        PageBackgroundSources::SetPdfRasterizer(
            [real = PageBackgroundSources::GetPdfRasterizer(), watch = m_watch](
                const QString& path, QString& error) -> std::unique_ptr<IPdfPages> {
                std::unique_ptr<IPdfPages> pages = real(path, error);
                if (!pages)
                    return nullptr;
                return std::make_unique<CWatchedPages>(std::move(pages), watch);
            });
        MakeFrame(true);
        SwitchDesigner(*m_frame);
    }
    void TearDown() override
    {
        InstallPageBackgroundSources();
        CFormRoadFixture::TearDown();
    }
    // The command of the menu (Szerkesztés, Háttér dokumentum lecserélése, ...) with the file chosen
    // and OK in the pictures' options.
    void ChangeBackgroundFrom(int command, const QString& path)
    {
        testsupport::TypeIntoFileDialogs({path});
        testsupport::AnswerNextModal<CPicturesFromDocDlg>([](CPicturesFromDocDlg& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(u"1"_s), Qt::LeftButton);
        });
        m_frame->UpdateCommandUI();
        QAction* action = m_frame->Action(command);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QCoreApplication::processEvents();
    }
    // A template page's paper and picture, to see whether it changed.
    static QString PageState(const CDocPageSettings& page)
    {
        return u"%1x%2 %3"_s.arg(page.m_fPaperWidth)
            .arg(page.m_fPaperHeight)
            .arg(page.m_pBackgrounds ? qHash(page.m_pBackgrounds->m_Meta[PageBackgrounds::kPage]) : 0);
    }
    QStringList PageStates() const
    {
        QStringList out;
        for (const CDocPageSettings* page : Template()->m_DesignerPages)
            out << PageState(*page);
        return out;
    }
    // Új, the file chosen in the open dialog, OK in the pictures' options: true when a new
    // template's window came.
    bool NewTemplateFrom(const QString& path)
    {
        const int before = int(m_frame->MdiArea()->subWindowList().size());
        testsupport::TypeIntoFileDialogs({path});
        testsupport::AnswerNextModal<CPicturesFromDocDlg>([](CPicturesFromDocDlg& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(u"1"_s), Qt::LeftButton);
        });
        QAction* fileNew = m_frame->Action(CMainFrame::kCmdFileNew);
        EXPECT_NE(fileNew, nullptr);
        m_frame->UpdateCommandUI();
        EXPECT_TRUE(fileNew && fileNew->isEnabled());
        if (fileNew)
            fileNew->trigger();
        QCoreApplication::processEvents();
        return int(m_frame->MdiArea()->subWindowList().size()) > before;
    }
    CKvrEditorDoc* Template() const
    {
        CKvrEditorView* view = m_frame->ActiveFormView();
        return view ? view->GetDocument() : nullptr;
    }
    QStringList Messages() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            out << box.mainInstruction + u'|' + box.content;
        return out;
    }
    std::shared_ptr<CDrawWatch> m_watch = std::make_shared<CDrawWatch>();
};

// A file whose 2nd page cannot be read: the template has the two pages that show, and the user is
// told which page is missing and that the pages followed on in order.
TEST_F(DesignerPdfBackgroundTest, APageTheFileCannotShowIsNamed)
{
    const QString path = m_folder.Write(
        u"harom-oldal.pdf"_s, MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 99 0 R 5 0 R] /Count 3 >>", Page(2, 4), kSquare,
                                       Page(2, 4)}));
    CHangGuard guard("the background import of a file with an unreadable page", kRowLimit);
    ASSERT_TRUE(NewTemplateFrom(path)) << Messages().join(u'\n').toStdString();
    ASSERT_NE(Template(), nullptr);
    EXPECT_EQ(Template()->m_DesignerPages.size(), 2u);
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf16(pdftext::kBackgroundIncomplete)));
    EXPECT_TRUE(messages[0].contains(u"A PDF fájl 2. oldala nem olvasható"_s)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QString::fromUtf16(pdftext::kBackgroundPagesInOrder)));
}

// A file whose pages' pictures would pass their budget (300 A4 pages at the pictures' resolution
// take more than 1 GB even in grey) is refused before any is drawn, its page count named; no
// window comes.
TEST_F(DesignerPdfBackgroundTest, AFileTooLargeForItsPicturesIsRefusedWithItsPageCount)
{
    const QString path = m_folder.Write(u"sok-oldal.pdf"_s, ManyPages(300, 595, 842));
    CHangGuard guard("the background import of a file too large for its pictures", kRowLimit);
    EXPECT_FALSE(NewTemplateFrom(path));
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf16(pdftext::kBackgroundTooManyPages).arg(300)))
        << messages[0].toStdString();
}

// "Mégse" while the pages' pictures are drawn (80 A4 pages: within the budget even in colour): no
// template, nothing said, and it ends at once.
TEST_F(DesignerPdfBackgroundTest, MegseWhileThePicturesAreDrawnMakesNoTemplate)
{
    const QString path = m_folder.Write(u"hatter.pdf"_s, ManyPages(80, 595, 842));
    bool progressShown = false;
    CMegseOnProgress megse(u"PdfBackgroundProgress"_s, progressShown);
    CHangGuard guard("the cancelled background import", kRowLimit);
    EXPECT_FALSE(NewTemplateFrom(path));
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Template(), nullptr);
}

// "Mégse" while the last (here the only) page of the new background is drawn (Háttér cseréje,
// Összes oldal): the template keeps its two pages, their backgrounds and its unmodified state.
TEST_F(DesignerPdfBackgroundTest, MegseDuringTheLastPageOfAChangeLeavesTheTemplate)
{
    ASSERT_TRUE(NewTemplateFrom(m_folder.Write(u"ket-oldal.pdf"_s, ManyPages(2))));
    ASSERT_NE(Template(), nullptr);
    ASSERT_EQ(Template()->m_DesignerPages.size(), 2u);
    Template()->SetModifiedFlag(false);
    const QStringList before = PageStates();
    // The page's drawing lasts until Mégse is pressed.
    m_watch->drawn = 0;
    m_watch->hold = true;
    bool progressShown = false;
    CMegseOnProgress megse(u"PdfBackgroundProgress"_s, progressShown, &m_watch->released);
    CHangGuard guard("Mégse during the last page of a change of background", kRowLimit);
    ChangeBackgroundFrom(CKvrEditorDoc::kCmdEditChangeBkgnd, m_folder.Write(u"egy-oldal.pdf"_s, ManyPages(1, 595, 842)));
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(m_watch->drawn, 1);
    EXPECT_EQ(PageStates(), before);
    EXPECT_FALSE(Template()->IsModified());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// Colour pages keep three bytes a pixel: 150 colour A4 pages (under 1 GB counted at one byte a
// pixel, well over it at three) are refused with the page count before any page is drawn.
TEST_F(DesignerPdfBackgroundTest, AColourFileTooLargeForItsPicturesIsRefusedBeforeDrawing)
{
    const QString path = m_folder.Write(u"szines.pdf"_s, ManyPages(150, 595, 842, Stream({}, "1 0 0 rg 0 0 595 842 re f")));
    // A page drawn all the same ends the import at once with another message.
    m_watch->refuse = true;
    CHangGuard guard("the colour file over the budget", kRowLimit);
    EXPECT_FALSE(NewTemplateFrom(path));
    EXPECT_EQ(m_watch->drawn, 0);
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf16(pdftext::kBackgroundTooManyPages).arg(150)))
        << messages[0].toStdString();
}

// Kiválasztott oldal from a file whose 2nd page cannot be read: a template page takes the file's
// page of its own number (the 3rd the file's 3rd), and the unreadable one is named, the page kept.
TEST_F(DesignerPdfBackgroundTest, AChosenPageIsTheFilesPageOfThatNumber)
{
    ASSERT_TRUE(NewTemplateFrom(m_folder.Write(u"harom-oldal.pdf"_s, ManyPages(3))));
    ASSERT_NE(Template(), nullptr);
    ASSERT_EQ(Template()->m_DesignerPages.size(), 3u);
    const QString holed = m_folder.Write(
        u"lyukas.pdf"_s, MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R 99 0 R 5 0 R] /Count 3 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>", kSquare,
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 500] /Contents 4 0 R >>"}));
    const struct
    {
        int page;          // the template's page shown, from 0
        float width;       // its paper's width afterwards (hundredths of a millimetre), 0: unchanged
        QString message;   // what the user is told
    } rows[] = {
        {2, 500 * 2540.0f / 72, {}},
        {1, 0, QString::fromUtf16(pdftext::kBackgroundPageUnreadable).arg(2) + u'|'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page);
        m_services.ClearMessageBoxes();
        Template()->SetModifiedFlag(false);
        const QStringList before = PageStates();
        auto* navigator = dynamic_cast<IFormPageNavigator*>(Template()->GetFirstPageWindow());
        ASSERT_NE(navigator, nullptr);
        navigator->ShowPage(row.page);
        ASSERT_EQ(navigator->CurrentPageIndex(), row.page);
        CHangGuard guard("a chosen page from a file with an unreadable page", kRowLimit);
        ChangeBackgroundFrom(32879, holed);
        const CDocPageSettings& page = *Template()->m_DesignerPages[size_t(row.page)];
        if (row.width > 0) {
            EXPECT_NEAR(page.m_fPaperWidth, row.width, 1);
            EXPECT_TRUE(Template()->IsModified());
        } else {
            EXPECT_EQ(PageStates(), before);
            EXPECT_FALSE(Template()->IsModified());
        }
        EXPECT_EQ(Messages(), row.message.isEmpty() ? QStringList() : QStringList{row.message});
    }
}

// pages pages, each as wide as 300 points and its number (from 1) and 300 high; the pages in holes
// are listed in the page tree but missing from the file (no reader can show them).
QByteArray PagesWithHoles(int pages, const std::vector<int>& holes)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}, kSquare};
    QByteArray kids;
    for (int page = 1; page <= pages; ++page) {
        if (std::find(holes.begin(), holes.end(), page) != holes.end()) {
            kids += QByteArray::number(9000 + page) + " 0 R ";
            continue;
        }
        kids += QByteArray::number(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(300 + page) +
                          " 300] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return MakePdf(objects);
}

// Kiválasztott oldal from 30-page files with pages that cannot be read, also more of them than the
// file's remark names (it lists 20): the template's page takes the file's page of its own number,
// and an unreadable one is named with the page kept.
TEST_F(DesignerPdfBackgroundTest, AChosenPageIsTheFilesPagePastManyUnreadableOnes)
{
    ASSERT_TRUE(NewTemplateFrom(m_folder.Write(u"harminc-oldal.pdf"_s, ManyPages(30))));
    ASSERT_NE(Template(), nullptr);
    ASSERT_EQ(Template()->m_DesignerPages.size(), 30u);
    std::vector<int> manyHoles = {3};
    for (int page = 5; page <= 25; ++page)
        manyHoles.push_back(page);
    const QString twoHoles = m_folder.Write(u"ket-lyuk.pdf"_s, PagesWithHoles(30, {3, 25}));
    const QString holes = m_folder.Write(u"sok-lyuk.pdf"_s, PagesWithHoles(30, manyHoles));
    const auto widthOf = [](int filePage) { return float(300 + filePage) * 2540.0f / 72; };
    const auto unreadable = [](int filePage) {
        return QString::fromUtf16(pdftext::kBackgroundPageUnreadable).arg(filePage) + u'|';
    };
    const struct
    {
        QString file;
        int page;        // the template's page shown, from 0
        float width;     // its paper's width afterwards (hundredths of a millimetre), 0: unchanged
        QString message; // what the user is told
    } rows[] = {
        {twoHoles, 26, widthOf(27), {}},
        {twoHoles, 24, 0, unreadable(25)},
        {holes, 26, widthOf(27), {}},
        {holes, 29, widthOf(30), {}},
        {holes, 23, 0, unreadable(24)},
        {holes, 1, widthOf(2), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(u"%1 %2"_s.arg(QFileInfo(row.file).fileName()).arg(row.page).toStdString());
        m_services.ClearMessageBoxes();
        Template()->SetModifiedFlag(false);
        const QStringList before = PageStates();
        auto* navigator = dynamic_cast<IFormPageNavigator*>(Template()->GetFirstPageWindow());
        ASSERT_NE(navigator, nullptr);
        navigator->ShowPage(row.page);
        ASSERT_EQ(navigator->CurrentPageIndex(), row.page);
        CHangGuard guard("a chosen page past many unreadable pages", kRowLimit);
        ChangeBackgroundFrom(32879, row.file);
        const CDocPageSettings& page = *Template()->m_DesignerPages[size_t(row.page)];
        if (row.width > 0) {
            EXPECT_NEAR(page.m_fPaperWidth, row.width, 1);
            EXPECT_TRUE(Template()->IsModified());
        } else {
            EXPECT_EQ(PageStates(), before);
            EXPECT_FALSE(Template()->IsModified());
        }
        EXPECT_EQ(Messages(), row.message.isEmpty() ? QStringList() : QStringList{row.message});
    }
}

// "Mégse" while a page is being drawn (the engine cannot stop inside a page) answers at once: the
// command returns while that page is still drawn, the template stays as it was, and the drawing,
// once it ends, is dropped and its reader freed, the template never taking it.
TEST_F(DesignerPdfBackgroundTest, MegseWhileAPageIsDrawnAnswersAtOnce)
{
    ASSERT_TRUE(NewTemplateFrom(m_folder.Write(u"ket-oldal.pdf"_s, ManyPages(2))));
    ASSERT_NE(Template(), nullptr);
    Template()->SetModifiedFlag(false);
    const QStringList before = PageStates();
    m_watch->drawn = 0;
    m_watch->finished = 0;
    m_watch->holdMs = 10000;
    m_watch->hold = true;
    bool progressShown = false;
    {
        CMegseOnProgress megse(u"PdfBackgroundProgress"_s, progressShown);
        CHangGuard guard("Mégse while a page is drawn", kRowLimit);
        ChangeBackgroundFrom(CKvrEditorDoc::kCmdEditChangeBkgnd,
                             m_folder.Write(u"uj-hatter.pdf"_s, ManyPages(2, 595, 842)));
    }
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(m_watch->drawn, 1);
    EXPECT_EQ(m_watch->finished, 0);
    EXPECT_EQ(PageStates(), before);
    EXPECT_FALSE(Template()->IsModified());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    m_watch->released = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_watch->readers == 0; }, 20000));
    EXPECT_EQ(m_watch->finished, 1);
    EXPECT_EQ(m_watch->drawn, 1);
    // Whatever the drawing's end left queued for the window runs before the template is looked at.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(PageStates(), before);
    EXPECT_FALSE(Template()->IsModified());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// The program ends normally (no crash, nothing left unfreed) while a drawing left by "Mégse" still
// runs: the test below in a process of its own.
TEST_F(DesignerPdfBackgroundTest, TheProgramEndsWhileALeftDrawingRuns)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {u"--gtest_filter=DesignerPdfBackgroundTest.DISABLED_MegseLeavesADrawingRunningAtTheEnd"_s,
                   u"--gtest_also_run_disabled_tests"_s});
    ASSERT_TRUE(program.waitForFinished(120000));
    const QByteArray output = program.readAll();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
}

// Run only by the test above: Mégse during a new template's first page, whose drawing still lasts
// when the test and the program end.
TEST_F(DesignerPdfBackgroundTest, DISABLED_MegseLeavesADrawingRunningAtTheEnd)
{
    m_watch->holdMs = 2000;
    m_watch->hold = true;
    bool progressShown = false;
    CMegseOnProgress megse(u"PdfBackgroundProgress"_s, progressShown);
    CHangGuard guard("Mégse during a new template's first page", kRowLimit);
    EXPECT_FALSE(NewTemplateFrom(m_folder.Write(u"hatter.pdf"_s, ManyPages(2))));
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(m_watch->drawn, 1);
    EXPECT_EQ(m_watch->finished, 0);
}

// Összes oldal from a source shorter than the form takes the form's pages beyond it: when they hold
// controls the user is asked first, naming the form and the pages; "Nem" (the default) and closing
// the question leave the pages, their controls and backgrounds and the unmodified state as they
// were, "Igen" takes them (then the pages the file left out are told as ever). Pages without
// controls go without a question. The status bar names the page being taken.
TEST_F(DesignerPdfBackgroundTest, PagesWithControlsGoOnlyAfterTheUsersYes)
{
    const QString twoPages = m_folder.Write(u"ket-oldal.pdf"_s, ManyPages(2, 595, 842));
    // Three pages, the second of which the file cannot show: two pages are taken.
    const QString holed = m_folder.Write(
        u"lyukas.pdf"_s, MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R 99 0 R 5 0 R] /Count 3 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>", kSquare,
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 500] /Contents 4 0 R >>"}));
    QImage white(40, 40, QImage::Format_RGB32);
    white.fill(Qt::white);
    QFile emfFile(m_folder.Path(u"egy-oldal.emf"_s));
    ASSERT_TRUE(emfFile.open(QIODevice::WriteOnly));
    emfFile.write(MakeImageEmf(white, QSize(21000, 29700)));
    emfFile.close();
    const QString instruction3 = u"A(z) 'harom-oldal' nyomtatvány 3. oldala a rajta lévő mezőkkel együtt törlődik. "
                                 u"Folytatja?"_s;
    const struct
    {
        QString source;
        bool controls;      // the form's 3rd page holds a control
        int answer;         // the question's answer; 0: no question
        size_t pages;       // the template's pages afterwards
        QString question;   // the question's main text
        QString told;       // the start of what the user is told after it (empty: nothing)
    } rows[] = {
        {twoPages, true, platform::IDNO, 3, instruction3, {}},
        {twoPages, true, platform::IDCANCEL, 3, instruction3, {}},
        {twoPages, true, platform::IDYES, 2, instruction3, {}},
        {twoPages, false, 0, 2, {}, {}},
        {holed, true, platform::IDNO, 3, instruction3, {}},
        {holed, true, platform::IDYES, 2, instruction3, QString::fromUtf16(pdftext::kBackgroundIncomplete)},
        {m_folder.Path(u"egy-oldal.emf"_s), true, platform::IDNO, 3,
         u"A(z) 'harom-oldal' nyomtatvány 2. és 3. oldala a rajtuk lévő mezőkkel együtt törlődik. Folytatja?"_s, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QFileInfo(row.source).fileName().toStdString() + " answer " + std::to_string(row.answer));
        ASSERT_TRUE(NewTemplateFrom(m_folder.Write(u"harom-oldal.pdf"_s, ManyPages(3))));
        CKvrEditorDoc* doc = Template();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_DesignerPages.size(), 3u);
        if (row.controls) {
            CDocPageSettings* third = doc->m_DesignerPages[2];
            formfiles::PlaceOnA4(third, new CVyxCtrlEdit(nullptr, third, std::uint16_t(doc->GetNextControlID()), 0),
                                 2000, 5000, 6000, 800);
        }
        doc->SetModifiedFlag(false);
        const QStringList before = PageStates();
        m_services.ClearMessageBoxes();
        if (row.answer)
            m_services.ScriptAnswer({row.answer, false});
        CHangGuard guard("a change of background that takes pages", kRowLimit);
        ChangeBackgroundFrom(CKvrEditorDoc::kCmdEditChangeBkgnd, row.source);
        const auto boxes = m_services.MessageBoxes();
        size_t next = 0;
        if (!row.question.isEmpty()) {
            ASSERT_GE(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].mainInstruction, row.question);
            EXPECT_EQ(boxes[0].defaultButton, platform::IDNO);
            if (row.source == holed)
                EXPECT_TRUE(boxes[0].content.contains(u"A PDF fájl 2. oldala nem olvasható"_s))
                    << boxes[0].content.toStdString();
            next = 1;
        }
        if (row.told.isEmpty()) {
            EXPECT_EQ(boxes.size(), next) << Messages().join(u'\n').toStdString();
        } else {
            ASSERT_EQ(boxes.size(), next + 1);
            EXPECT_TRUE(boxes[next].mainInstruction.startsWith(row.told));
        }
        ASSERT_EQ(doc->m_DesignerPages.size(), row.pages);
        if (row.pages == 3) {
            EXPECT_EQ(PageStates(), before);
            EXPECT_EQ(doc->m_DesignerPages[2]->GetControlCount(), 1);
            EXPECT_FALSE(doc->IsModified());
        } else {
            EXPECT_TRUE(doc->IsModified());
            EXPECT_TRUE(m_services.StatusTexts().contains(u"Page: 2"_s)) << m_services.StatusTexts().join(u'|').toStdString();
        }
    }
}

// The pictures' options dialog of a change of background: Esc leaves it open, as every dialog of
// the program, and its close box is Cancel: the form stays as it was and nothing is said.
TEST_F(DesignerPdfBackgroundTest, TheOptionsCloseBoxCancelsAndEscLeavesThemOpen)
{
    ASSERT_TRUE(NewTemplateFrom(m_folder.Write(u"harom-oldal.pdf"_s, ManyPages(3))));
    CKvrEditorDoc* doc = Template();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(false);
    const QStringList before = PageStates();
    m_services.ClearMessageBoxes();
    testsupport::TypeIntoFileDialogs({m_folder.Write(u"egy-oldal.pdf"_s, ManyPages(1))});
    bool openAfterEsc = false;
    testsupport::AnswerNextModal<CPicturesFromDocDlg>([&openAfterEsc](CPicturesFromDocDlg& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        openAfterEsc = dialog.isVisible();
        dialog.close();
    });
    CHangGuard guard("the pictures' options closed by the close box", kRowLimit);
    m_frame->UpdateCommandUI();
    m_frame->Action(CKvrEditorDoc::kCmdEditChangeBkgnd)->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(PageStates(), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// A protected PDF asks for its password as the PDF view does: a wrong one asks again, the right one
// makes the template; Mégse in the question makes none and says nothing.
TEST_F(DesignerPdfBackgroundTest, AProtectedPdfAsksForItsPassword)
{
    const QString path = Protect(m_folder.Write(u"nyilt.pdf"_s, ManyPages(2)), m_folder.Path(u"vedett.pdf"_s), "titok");
    {
        std::vector<bool> wrongShown;
        AnswerPasswords({nullptr}, wrongShown);
        CHangGuard guard("a protected background given up", kRowLimit);
        EXPECT_FALSE(NewTemplateFrom(path));
        EXPECT_EQ(wrongShown, std::vector<bool>{false});
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    }
    std::vector<bool> wrongShown;
    AnswerPasswords({"rossz", "titok"}, wrongShown);
    CHangGuard guard("a protected background opened", kRowLimit);
    ASSERT_TRUE(NewTemplateFrom(path)) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(wrongShown, (std::vector<bool>{false, true}));
    EXPECT_EQ(Template()->m_DesignerPages.size(), 2u);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

} // namespace
