// Commands with nothing to act on in front of a PDF or a web page: the four items of Nézet >
// Oldalnavigáció are greyed (the views have no pages to turn), and so is the window list's Mentés
// while only such windows are chosen in it; a form chosen beside them enables it.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/CWindowsDlg.h"
#include "config/CConfig.h"
#include "document/KvrEditorDoc.h"
#include "integrations/views/CWebBrowserView.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "tests/app/TabGroupsDriver.h"
#include "tests/integrations/views/ViewFiles.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>

namespace {

// Fixture that runs each test in a shown, active main frame with its own settings file and
// document folders under a temporary folder. The tests open files through the helpers and read
// command state through Enabled; TearDown puts the global services and configuration back for the
// tests that follow.
class IdleCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The call returns the services in force until now; they are kept so that TearDown can
        // reinstate them.
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        // Saved before the overwrite below. The order of the fields must match the std::tie in
        // TearDown, since both are strings and a swap would compile.
        m_saved = std::make_tuple(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir);
        QDir().mkpath(m_folder.Path(QStringLiteral("own")));
        QDir().mkpath(m_folder.Path(QStringLiteral("temp")));
        theConfig.m_strUserDocumentsDir = m_folder.Path(QStringLiteral("own/"));
        theConfig.m_strTempDir = m_folder.Path(QStringLiteral("temp/"));
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        // A fatal failure here skips the test body, but TearDown still runs, so the frame must
        // already exist for its loop over the children.
        ASSERT_TRUE(m_frame->OnCreate());
        m_frame->InstallViews();
        m_frame->SetFormDocFactory(&CKvrEditorApp::MakeFormDocument);
        m_frame->resize(1400, 900);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    void TearDown() override
    {
        // Marked before the frame is destroyed, so that no child stops the teardown with a
        // question.
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame.reset();
        // Objects left to deleteLater are destroyed here, while this test's configuration and
        // services are still in place.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::tie(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir) = m_saved;
        platform::SetAppServices(m_previous);
    }
    CChildFrame* Open(const QString& path, const QString& title = {})
    {
        // A fatal assertion can't be used in a function that returns a value, so a failed open is
        // recorded and the callers check the pointer.
        EXPECT_NE(m_frame->FileOpen(path, title, 12011), nullptr) << path.toStdString();
        tabgroups::Settle();
        return m_frame->ActiveChild();
    }
    CChildFrame* OpenPdf() { return Open(viewstest::WritePdf(m_folder, QStringLiteral("Irat.pdf"))); }
    CChildFrame* OpenWeb()
    {
        CChildFrame* child =
            Open(m_folder.Write(QStringLiteral("lap.html"), "<html><body>lap</body></html>"), QStringLiteral("Lap"));
        // The page loads asynchronously, so the wait keeps the checks from running on a
        // half-loaded view. A null child or another kind of view fails without being dereferenced.
        auto* web = child ? qobject_cast<CWebBrowserView*>(child->ViewWidget()) : nullptr;
        EXPECT_TRUE(web && testsupport::ProcessEventsUntil([&] { return !web->IsLoading(); }));
        return child;
    }
    CChildFrame* OpenForm()
    {
        return Open(viewstest::CopyInto(m_folder, QStringLiteral(QUILLON_MINTA_VYX), QStringLiteral("Urlap.vyx")));
    }
    // The state is refreshed first, so the answer fits the window now in front. An id without an
    // action returns false but also records a failure, so it can't pass as greyed.
    bool Enabled(int id)
    {
        m_frame->UpdateCommandUI();
        QAction* action = m_frame->Action(id);
        EXPECT_NE(action, nullptr) << id;
        return action && action->isEnabled();
    }

    // The order of declaration matters: the services take their path from the folder, and members
    // are destroyed in reverse, so the folder goes last.
    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    std::tuple<QString, QString> m_saved;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

// With a PDF or a web page in front, Első, Előző, Következő and Utolsó oldal are greyed.
TEST_F(IdleCommands, PageNavigationIsGreyedInFrontOfAPdfAndAWebPage)
{
    const struct
    {
        const char* front;
        // Held as a function so that each document is opened in its own turn, after the previous
        // row's window was closed.
        std::function<CChildFrame*()> open;
    } rows[] = {
        {"a PDF", [&] { return OpenPdf(); }},
        {"a web page", [&] { return OpenWeb(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.front);
        CChildFrame* child = row.open();
        ASSERT_NE(child, nullptr);
        child->ViewWidget()->setFocus();
        for (int id = 33185; id <= 33188; ++id)
            EXPECT_FALSE(Enabled(id)) << id;
        child->SetCloseWithoutAsking(true);
        child->close();
        tabgroups::Settle();
    }
}

// Ablakok > Ablakok…: a PDF or a web page chosen alone leaves Mentés greyed (nothing of theirs is
// saved); a form chosen beside them enables it.
TEST_F(IdleCommands, WindowListSaveIsGreyedForAPdfOrAWebPageChosen)
{
    // All three windows stay open through every row, because the rows hold their pointers.
    CChildFrame* pdf = OpenPdf();
    CChildFrame* web = OpenWeb();
    CChildFrame* form = OpenForm();
    ASSERT_TRUE(pdf && web && form);
    const struct
    {
        const char* chosen;
        std::set<CChildFrame*> windows;
        bool save;
    } rows[] = {
        {"the PDF", {pdf}, false},
        {"the web page", {web}, false},
        {"the PDF and the web page", {pdf, web}, false},
        {"the form", {form}, true},
        {"the PDF and the form", {pdf, form}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chosen);
        // A new dialog for each row, so no selection carries over from the row before.
        CWindowsDlg dialog(m_frame.get());
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("WindowsList"));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("Save"));
        ASSERT_TRUE(list && save);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        list->clearSelection();
        // Chosen as the user does: a click on the first, Ctrl+click on the others.
        bool first = true;
        for (int i = 0; i < list->count(); ++i) {
            // The item carries its window as a void pointer; the cast back is valid only while the
            // dialog stores a CChildFrame pointer there.
            auto* child = static_cast<CChildFrame*>(list->item(i)->data(Qt::UserRole).value<void*>());
            if (!row.windows.count(child))
                continue;
            const QRect at = list->visualItemRect(list->item(i));
            // The clicks follow the list's order, not the set's. With the PDF and the form chosen,
            // the first one met gets a plain click and the other Ctrl+click; a second plain click
            // would leave one selected instead of two. The rectangle is in viewport coordinates,
            // hence the viewport as target.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              at.center());
            first = false;
        }
        // Proves the clicks chose as many windows as the row names before the button's state is
        // judged.
        ASSERT_EQ(list->selectedItems().size(), qsizetype(row.windows.size()));
        EXPECT_EQ(save->isEnabled(), row.save);
    }
}
