// The application's document commands in the main frame: their menus and rules, the older
// program's start, the metadata commands' folder question, and the about box's link and icon.

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "pages/FormGlobals.h"
#include "platform/Document.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/TaskDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// Opening and saving report success without touching the disk, so a test can put a window of a
// chosen template into the frame with no form file behind it.
class PlainCmdDoc : public platform::CDocument
{
public:
    bool OnOpenDocument(const QString&) override { return true; }
    bool OnSaveDocument(const QString&) override { return true; }
};

// Chooses one of the folder kind question's buttons.
void ClickKind(CXTaskDialog& box, int id)
{
    // Buttons are looked up by object name, so id 12009 means "Button12009". A failed ASSERT
    // returns from this helper alone; the calling test goes on.
    QPushButton* button = box.findChild<QPushButton*>(QStringLiteral("Button%1").arg(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Gives each test its own profile file and application services. The folder is declared before the
// services because their initializer takes a path inside it.
struct DocCommandsFixture : ::testing::Test
{
    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    void SetUp() override
    {
        // The services that were in place come back as the return value and are kept for TearDown.
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
    }
    void TearDown() override
    {
        // Reset here as well as in SetUp, since a failed ASSERT can end a test while designer mode
        // is on.
        g_bDesignerMode = false;
        // The current services are a member of the fixture and die with it, so the former ones
        // have to be back before that.
        platform::SetAppServices(previous);
    }
    // An action can sit in several widgets, such as a menu and a toolbar; the first one that is a
    // QMenu is returned, or null if there is none.
    static QMenu* MenuOf(QAction* action)
    {
        for (QObject* o : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o))
                return menu;
        return nullptr;
    }
};

} // namespace

TEST_F(DocCommandsFixture, MenusAndRules)
{
    CKvrEditorApp app(services.Profile());
    app.LoadSettings(true);
    {
        // The block destroys this frame before the second one is made below.
        CMainFrame frame(QStringLiteral("Quillon"));
        ASSERT_TRUE(frame.OnCreate());
        for (int id : {32915, 33181, 33162, 33163})
            ASSERT_NE(frame.Action(id), nullptr) << id;
        EXPECT_EQ(MenuOf(frame.Action(33181))->objectName(), "MenuSegítség");
        EXPECT_EQ(MenuOf(frame.Action(33162))->objectName(), "MenuFájl");

        // Metadata follows "Meta adatok"; the older program and the search are on; the copy
        // dialog is off in designer mode.
        EXPECT_FALSE(app.Settings().Flag(CAppSettings::optMetaAdatok));
        EXPECT_FALSE(frame.QueryCommand(33162).enabled);
        // Command 33180 switches the setting on: 33162 was disabled a line earlier and is enabled
        // now, in the same frame.
        frame.OnCmdMsg(33180);
        EXPECT_TRUE(frame.QueryCommand(33162).enabled);
        EXPECT_TRUE(frame.QueryCommand(33163).enabled);
        EXPECT_TRUE(frame.QueryCommand(32915).enabled);
        EXPECT_TRUE(frame.QueryCommand(33181).enabled);
        g_bDesignerMode = true;
        EXPECT_FALSE(frame.QueryCommand(33181).enabled);
        g_bDesignerMode = false;

        // The copy dialog gets RefreshCheck.
        std::vector<bool> flags;
        // The hook stands in for the dialog and records its argument, so comparing the vector
        // checks both that it ran once and what it received.
        app.m_copyFromFenrowDlg = [&](bool refresh) { flags.push_back(refresh); };
        EXPECT_TRUE(frame.OnCmdMsg(33181));
        EXPECT_EQ(flags, std::vector<bool>{app.Settings().Flag(CAppSettings::optRefreshCheck)});
    }
    // "-d": no older program.
    CMainFrame server(QStringLiteral("Quillon"), true);
    ASSERT_TRUE(server.OnCreate());
    EXPECT_FALSE(server.QueryCommand(32915).enabled);
}

// Runs the command twice with different search paths: the first finds no program and must show a
// message, the second must hand the found path to the start hook.
TEST_F(DocCommandsFixture, OldProgramStartsByPathOrIsReported)
{
    CKvrEditorApp app(services.Profile());
    std::vector<std::pair<QString, QStringList>> started;
    // Returning true reports a successful start, while no process is run.
    app.m_startProgram = [&](const QString& program, const QStringList& args, const QString&) {
        started.emplace_back(program, args);
        return true;
    };
    // PATH belongs to the whole process, so its value is kept for the tests that follow.
    const QByteArray savedPath = qgetenv("PATH");
    // Missing: our message, nothing started.
    qputenv("PATH", folder.Path("empty").toLocal8Bit());
    CDialogDriver driver;
    QString shown;
    // The reaction is queued before the command, because the box opens and closes inside
    // OnAppStartOldPrg.
    driver.OnNext([&](CXTaskDialog& box) {
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("MainInstruction")))
            shown = label->text();
        box.done(platform::IDCLOSE);
    });
    app.OnAppStartOldPrg();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(driver.Driven(), 1);
    EXPECT_TRUE(shown.contains("Quillon_old")) << shown.toStdString();

    // On the search path: started by its path with no arguments (nothing reaches a shell).
    const QString program = folder.Write("Quillon_old", "#!/bin/sh\nexit 0\n");
    // A search of PATH passes over a file without execute permission.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", folder.Path(QString()).toLocal8Bit());
    app.OnAppStartOldPrg();
    // Put back before the ASSERT below, which could leave the test early.
    qputenv("PATH", savedPath);
    // Exactly one start in total: the failed first call added none.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, program);
    EXPECT_TRUE(started[0].second.isEmpty());
    EXPECT_EQ(driver.Unexpected(), 0);
}

// Follows the two metadata commands through the cases with no document, a web page and a contract
// template. Hooks replace the dialogs and record the folder kind, and the driver answers the
// questions in the order they are queued.
TEST_F(DocCommandsFixture, MetadataCommandsAskTheFolderKind)
{
    CKvrEditorApp app(services.Profile());
    app.LoadSettings(true);
    CMainFrame frame(QStringLiteral("Quillon"));
    ASSERT_TRUE(frame.OnCreate());
    std::vector<int> fileDialogs, searches;
    int sheets = 0;
    app.m_metaFileDialog = [&](int kind) { fileDialogs.push_back(kind); };
    app.m_metaFindDialog = [&](int kind) { searches.push_back(kind); };
    // True reports that the data changed, which is what makes the command mark the document
    // modified.
    app.m_editMetaData = [&](platform::CDocument*) {
        ++sheets;
        return true;
    };
    CDialogDriver driver;
    // Without a document: the question; closing it ends the command.
    driver.OnNext([](CXTaskDialog& box) { box.done(platform::IDCANCEL); });
    app.OnFileMetaData();
    driver.OnNext([](CXTaskDialog& box) { ClickKind(box, 12009); });
    app.OnFileMetaData();
    // A web page is no form: the question again.
    frame.AddDocumentWindow(CMainFrame::kTplWeb, std::make_unique<PlainCmdDoc>(), QStringLiteral("lap"));
    driver.OnNext([](CXTaskDialog& box) { ClickKind(box, 12010); });
    app.OnFileMetaData();
    // Three calls but two entries, since the cancelled question opened no file dialog.
    EXPECT_EQ(fileDialogs, (std::vector<int>{12009, 12010}));
    // A contract template: its own sheet, and a change marks it modified.
    CChildFrame* child
        = frame.AddDocumentWindow(CMainFrame::kTplSzerzodesminta, std::make_unique<PlainCmdDoc>(), QStringLiteral("kft"));
    // No answer is queued for this call, because the contract template must lead to its sheet
    // without a question.
    app.OnFileMetaData();
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(child->Document()->IsModified());
    EXPECT_EQ(fileDialogs.size(), 2u);

    driver.OnNext([](CXTaskDialog& box) { ClickKind(box, 12010); });
    app.OnFileMetaSearch();
    driver.OnNext([](CXTaskDialog& box) { box.done(platform::IDCANCEL); });
    app.OnFileMetaSearch();
    // The braces make a vector with the single element 12010, not one of 12010 elements.
    EXPECT_EQ(searches, std::vector<int>{12010});
    EXPECT_EQ(driver.Unexpected(), 0);
    // Three questions from the metadata command (cancel, 12009, 12010) and two from the search
    // (12010, cancel); the contract template added none.
    EXPECT_EQ(driver.Driven(), 5);
}

TEST_F(DocCommandsFixture, AboutBoxHasTheLinkAndTheIcon)
{
    CKvrEditorApp app(services.Profile());
    // Stored after the application object exists and before the box is made, so the box has to
    // pick the link up when it is built.
    services.Profile().WriteProfileString(CAppSettings::Section(), QStringLiteral("AboutLink"),
                                          QStringLiteral("https://example.hu/quillon"));
    std::unique_ptr<QDialog> box = app.MakeAboutBox();
    auto* link = box->findChild<QLabel*>(QStringLiteral("11041"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->text().contains("https://example.hu/quillon"));
    // With this property on, the label itself opens a clicked link.
    EXPECT_TRUE(link->openExternalLinks());
    EXPECT_FALSE(box->windowIcon().isNull());
}

namespace {

// Runs the action once on the next modal window that is no task dialog (the real file and search
// dialogs); one still open after it is closed so that a broken test ends.
class ModalDriver
{
public:
    // The timer keeps firing in the event loop of a modal dialog, which is how the action runs
    // while the opening call is still blocked. The slot captures this, and the connection ends
    // with m_poll.
    explicit ModalDriver(std::function<void(QWidget&)> action) : m_action(std::move(action))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Task dialogs are left to CDialogDriver. A window that is not visible yet is tried
            // again at the next tick.
            if (!modal || qobject_cast<CXTaskDialog*>(modal) || !modal->isVisible() || m_done)
                return;
            // Set before the action runs: its simulated clicks may process events, and another
            // tick would then start the action a second time.
            m_done = true;
            m_action(*modal);
            // A dialog the action has closed is no longer visible and keeps its own result.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
                dialog->done(-99);
        });
        m_poll.start();
    }
    bool Done() const { return m_done; }

private:
    std::function<void(QWidget&)> m_action;
    QTimer m_poll;
    bool m_done = false;
};

} // namespace

// Sets none of the dialog hooks, so the real file and search dialogs open and are operated by
// ModalDriver, while CDialogDriver answers the folder question before each.
TEST_F(DocCommandsFixture, MetadataCommandsOpenTheRealDialogs)
{
    CKvrEditorApp app(services.Profile());
    app.LoadSettings(true);
    CMainFrame frame(QStringLiteral("Quillon"));
    ASSERT_TRUE(frame.OnCreate());
    const QString own = folder.Path(QStringLiteral("sajat/"));
    QDir().mkpath(own);
    folder.Write(QStringLiteral("sajat/kerelem.vyx"), "x");
    folder.Write(QStringLiteral("sajat/level.txt"), "y");
    // The configuration is global; both values are put back at the end of the test.
    const QString savedOwn = theConfig.m_strUserDocumentsDir;
    const QString savedDb = theConfig.m_strCommonDbFile;
    theConfig.m_strUserDocumentsDir = own;
    theConfig.m_strCommonDbFile = folder.Path(QStringLiteral("common.db"));
    CDialogDriver driver;

    // The metadata command without a form: the file dialog in metadata mode at the own root.
    driver.OnNext([](CXTaskDialog& box) { ClickKind(box, 12010); });
    QString title;
    QString shownFolder;
    {
        // Must exist before the command, which does not return until the dialog is closed. The
        // block stops its timer before the search gets a driver of its own.
        ModalDriver files([&](QWidget& window) {
            title = window.windowTitle();
            if (auto* dialog = qobject_cast<QFileDialog*>(&window))
                shownFolder = dialog->directory().absolutePath();
            if (auto* dialog = qobject_cast<QDialog*>(&window))
                dialog->reject();
        });
        app.OnFileMetaData();
        EXPECT_TRUE(files.Done());
    }
    EXPECT_EQ(title, QStringLiteral("Metaadatok"));
    // Compared as QDir, since own ends with a slash and absolutePath() does not.
    EXPECT_EQ(QDir(shownFolder), QDir(own));

    // The search: the user types a name part and starts it; the found file is listed.
    driver.OnNext([](CXTaskDialog& box) { ClickKind(box, 12010); });
    QStringList found;
    QString searchTitle;
    {
        ModalDriver search([&](QWidget& window) {
            searchTitle = window.windowTitle();
            auto* filter = window.findChild<QLineEdit*>(QStringLiteral("11158"));
            auto* start = window.findChild<QPushButton*>(QStringLiteral("11047"));
            auto* list = window.findChild<QListWidget*>(QStringLiteral("11160"));
            auto* close = window.findChild<QPushButton*>(QStringLiteral("2"));
            // A failure leaves just the action; the driver then closes the window, so the command
            // still returns.
            ASSERT_TRUE(filter && start && list && close);
            QTest::keyClicks(filter, QStringLiteral("kere"));
            // The list is read right after this click, so the search has to be finished when the
            // click returns. "kere" matches kerelem.vyx but not level.txt.
            QTest::mouseClick(start, Qt::LeftButton);
            for (int i = 0; i < list->count(); ++i)
                found << list->item(i)->text();
            QTest::mouseClick(close, Qt::LeftButton);
        });
        app.OnFileMetaSearch();
        EXPECT_TRUE(search.Done());
    }
    EXPECT_EQ(searchTitle, QStringLiteral("Keresés metaadatok között"));
    EXPECT_EQ(found, QStringList{QStringLiteral("kerelem.vyx")});
    EXPECT_EQ(driver.Driven(), 2);
    EXPECT_EQ(driver.Unexpected(), 0);
    theConfig.m_strUserDocumentsDir = savedOwn;
    theConfig.m_strCommonDbFile = savedDb;
}
