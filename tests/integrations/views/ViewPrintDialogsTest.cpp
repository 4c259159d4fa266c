// The print dialogs of the PDF, web and Word windows as a user meets them, with Qt's texts in
// Hungarian as the program's start installs them: every caption has an Alt letter of its own,
// before and after the options part is opened, whether the print comes from Ctrl+P or from
// Fájl > Nyomtatás.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/MainFrameWord.h"
#include "config/CConfig.h"
#include "integrations/views/CWebBrowserView.h"
#include "integrations/word/CMsWordDoc.h"
#include "platform/HeadlessAppServices.h"
#include "platform/LibreOfficeRunner.h"
#include "tests/app/TabGroupsDriver.h"
#include "tests/integrations/WordTestSupport.h"
#include "tests/integrations/views/ViewFiles.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PrintDialogLook.h"
#include "tests/support/TestSupport.h"
#include "widgets/CAppPrinter.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPrintDialog>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace {

// The fixture points the program's globals (services, LibreOffice program, configuration) at
// throwaway ones and puts them back afterwards; the test opens one window at a time in a real main
// frame and prints from it by two roads. For each print a handler is queued before the keys are
// sent; it copies what the dialog shows into a shared record and rejects the dialog, and the
// expectations read that record once the keys have returned. MakeFrame has to run before Open or
// KeyTarget, since m_frame is null until then.
class ViewPrintDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        platform::CLibreOfficeRunner::SetProgramOverride(m_soffice.Program());
        // Read before the lines below overwrite the four settings. The order is the one std::tie
        // uses in TearDown; two strings and two bools swapped among themselves would still compile
        // and restore the wrong values.
        m_saved = std::make_tuple(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
                                  theConfig.m_bWordAvailable);
        QDir().mkpath(m_folder.Path(QStringLiteral("own")));
        QDir().mkpath(m_folder.Path(QStringLiteral("temp")));
        // The trailing slash matters: WriteWordContainer appends the bare file name to this
        // setting, so "own/" and "Berlet.vyx" give a file inside the folder.
        theConfig.m_strUserDocumentsDir = m_folder.Path(QStringLiteral("own/"));
        theConfig.m_strTempDir = m_folder.Path(QStringLiteral("temp/"));
        theConfig.m_bWordAvailable = true;
        theConfig.m_bEmbeddingWord = true;
        AppPrinter::Forget();
        CKvrEditorApp::InstallQtTranslations();
    }
    void TearDown() override
    {
        // The rest of this program sees Qt's texts as they were.
        for (const char* name : {"QtHungarianAdditions", "QtHungarianTexts"})
            if (auto* translator =
                    qApp->findChild<QTranslator*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
        AppPrinter::Forget();
        // A failed assertion ends the test with its window still open, so the children are told
        // here not to ask before the frame goes. The frame itself is null if the test never made
        // one.
        if (m_frame)
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
        m_frame.reset();
        // Deferred deletions wait for an event loop, and none runs here. They are flushed by hand
        // while the services and settings of the test are still in place, because the lines below
        // take those away.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::tie(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
                 theConfig.m_bWordAvailable) = m_saved;
        platform::CLibreOfficeRunner::SetProgramOverride({});
        SetMsWordHost(nullptr);
        platform::SetAppServices(m_previous);
    }
    // The frame as the program's start builds it, with the views and Word.
    void MakeFrame()
    {
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(m_frame->OnCreate());
        m_frame->InstallViews();
        InstallWordDocuments(*m_frame);
        m_frame->resize(1200, 800);
        m_frame->show();
        m_frame->activateWindow();
        // Focus and window shortcuts go by the active window, so keys sent before the activation
        // could miss the frame.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    // Returns the child in front after the open has settled, not what FileOpen gave back. A failed
    // open is only an EXPECT, as ASSERT cannot be used in a function with a return value; the
    // caller checks the pointer for null.
    CChildFrame* Open(const QString& path, const QString& title = {})
    {
        EXPECT_NE(m_frame->FileOpen(path, title, 12011), nullptr) << path.toStdString();
        tabgroups::Settle();
        return m_frame->ActiveChild();
    }
    // The widget a key goes to: the focused one, else the frame.
    QWidget* KeyTarget() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : m_frame.get();
    }

    // Members are built in this order and destroyed in reverse: the services take their profile
    // path from the folder, so the folder must come first.
    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    wordtest::CFakeSoffice m_soffice;
    std::tuple<QString, QString, bool, bool> m_saved;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

TEST_F(ViewPrintDialogs, EveryCaptionHasAnAltLetterOfItsOwn)
{
    MakeFrame();
    const struct
    {
        const char* front;
        // Called when the loop reaches the row, so a window's file is written and opened only
        // after the previous window was closed.
        std::function<CChildFrame*()> open;
    } windows[] = {
        {"a PDF", [&] { return Open(viewstest::WritePdf(m_folder, QStringLiteral("Irat.pdf"))); }},
        {"a web page",
         [&] {
             CChildFrame* child =
                 Open(m_folder.Write(QStringLiteral("lap.html"), "<html><body>lap</body></html>"), QStringLiteral("Lap"));
             auto* web = child ? qobject_cast<CWebBrowserView*>(child->ViewWidget()) : nullptr;
             // Loading goes on after Open has returned, so events are pumped until the view is
             // done. A null view fails the expectation without being dereferenced.
             EXPECT_TRUE(web && testsupport::ProcessEventsUntil([&] { return !web->IsLoading(); }));
             return child;
         }},
        {"a Word document", [&] { return Open(viewstest::WriteWordContainer(QStringLiteral("Berlet.vyx"))); }},
    };
    const struct
    {
        const char* how;
        std::function<void(QWidget*)> print;
    } roads[] = {
        {"Ctrl+P", [](QWidget* target) { QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier); }},
        {"Fájl > Nyomtatás by its letters",
         [](QWidget* target) {
             // Alt+F goes to the focused widget, but the letter N must go to the popup that opens,
             // and without Alt, as an open menu takes its letters alone.
             QTest::sendKeyEvent(QTest::Click, target, Qt::Key_F, QStringLiteral("f"), Qt::AltModifier);
             QCoreApplication::processEvents();
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             // This leaves the lambda only; the test then stops at the check of look->shown, as no
             // dialog has come.
             ASSERT_NE(menu, nullptr) << "Alt+F opens the Fájl menu";
             QTest::sendKeyEvent(QTest::Click, menu, Qt::Key_N, QStringLiteral("n"), Qt::NoModifier);
         }},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.front);
        CChildFrame* child = window.open();
        ASSERT_NE(child, nullptr);
        for (const auto& road : roads) {
            SCOPED_TRACE(road.how);
            // The frame is active again once a dialog is gone (the window manager's part here).
            m_frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
            child->ViewWidget()->setFocus();
            QCoreApplication::processEvents();
            // Held by pointer and captured by value, so the handler still has a living record to
            // write to even if it runs after this round of the loop has ended. A new one for each
            // road keeps the first road's result from passing for the second's.
            auto look = std::make_shared<testsupport::CPrintDialogLook>();
            // Queued before the keys: a modal dialog may hold up the key call until it is closed,
            // and then nothing after road.print could answer it.
            testsupport::AnswerNextModal<QPrintDialog>([look](QPrintDialog& dialog) {
                *look = testsupport::ReadPrintDialog(dialog);
                dialog.reject();
            });
            road.print(KeyTarget());
            QCoreApplication::processEvents();
            ASSERT_TRUE(look->shown) << "the print dialog opens";
            EXPECT_EQ(look->closedProblems, QString()) << look->closedProblems.toStdString();
            EXPECT_EQ(look->openProblems, QString()) << look->openProblems.toStdString();
        }
        child->SetCloseWithoutAsking(true);
        child->close();
        tabgroups::Settle();
    }
}
