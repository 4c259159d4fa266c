// The roads that prepare a user's PDF, driven as the user drives them in the program's frame: the
// PDF view's open ("Mégse" in its progress closes the tab) and the designer's new template from a
// PDF (Tervezői eszközök, Új, the file, OK): its pages drawn behind a progress window with
// "Mégse", a file whose pictures would pass their budget refused with its page count, and pages
// the file could not show named to the user.

#include "app/CMainFrame.h"
#include "app/MainFrameWord.h"
#include "core/PdfTexts.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorView.h"
#include "platform/HeadlessAppServices.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/integrations/views/PdfFrameFixture.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"
#include "widgets/CNewCtrlTypeDlg.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pdftestfiles;

namespace {

// pages pages of the size given in points, all drawing one shared content stream (a black square).
QByteArray ManyPages(int pages, int width = 200, int height = 200)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}, kSquare};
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
// it came.
class CMegseOnProgress
{
public:
    CMegseOnProgress(const QString& name, bool& shown)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, name, &shown] {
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

// The program's frame as "-d" starts it, in the designer, with the page backgrounds' sources the
// program installs.
class DesignerPdfBackgroundTest : public CFormRoadFixture
{
protected:
    void SetUp() override
    {
        CFormRoadFixture::SetUp();
        InstallPageBackgroundSources();
        MakeFrame(true);
        SwitchDesigner(*m_frame);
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

// "Mégse" while the pages' pictures are drawn: no template, nothing said, and it ends at once.
TEST_F(DesignerPdfBackgroundTest, MegseWhileThePicturesAreDrawnMakesNoTemplate)
{
    const QString path = m_folder.Write(u"hatter.pdf"_s, ManyPages(120, 595, 842));
    bool progressShown = false;
    CMegseOnProgress megse(u"PdfBackgroundProgress"_s, progressShown);
    CHangGuard guard("the cancelled background import", kRowLimit);
    EXPECT_FALSE(NewTemplateFrom(path));
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Template(), nullptr);
}

} // namespace
