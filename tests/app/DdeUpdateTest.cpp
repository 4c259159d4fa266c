// The second start and DDE in the main frame, the version texts, the update search and its
// offer, and the older program's conversion offer.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"

#include "app/CInstanceChecker.h"
#include "core/ThreadHelpers.h"
#include "integrations/http/OnlineUpdate.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/TaskDialogDriver.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::CTempFolder;
using testsupport::ProcessEventsUntil;

namespace {

// Runs the main frame and the application object over a temporary folder and checks DDE commands,
// the hand-over of a second start, version texts, the update offer and the conversion offer. Each
// frame test gets fresh objects from SetUp: commands end in a recording handler, message boxes in
// the headless services, and task dialogs in the driver, whose steps have to be queued before the
// call that opens the dialog. The derived update fixture adds a program folder and a recorder in
// place of the real update check. The parser, socket and version tests need no frame and stand
// alone.
struct FrameFixture : ::testing::Test
{
    // Declared first because the services and the profile take paths inside it; members are
    // destroyed in reverse order, so the folder outlives both.
    CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("services.ini"))};
    platform::IAppServices* previous = nullptr;
    // The application's settings, kept in a file apart from the services' own; tests seed values
    // here and read back what the application wrote.
    platform::CProfileStore profile{folder.Path(QStringLiteral("profile.ini"))};
    std::unique_ptr<CKvrEditorApp> app;
    std::unique_ptr<CMainFrame> frame;
    CDialogDriver driver;
    // Commands that reached the handler, in order, including those it answered with false.
    QStringList handled;

    void SetUp() override
    {
        // The headless services are installed before the application and the frame are built, so
        // both meet them from their constructors on.
        previous = platform::SetAppServices(&services);
        app = std::make_unique<CKvrEditorApp>(profile);
        frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        // A command containing "fails" is recorded but reported as failed, so a test can tell
        // commands that ran from commands that succeeded.
        frame->SetDdeCommandHandler([this](const QString& command) {
            handled << command;
            return !command.contains(QStringLiteral("fails"));
        });
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the frame goes before the application, and both before the
        // previous services return.
        frame.reset();
        app.reset();
        platform::SetAppServices(previous);
        EXPECT_EQ(driver.Unexpected(), 0);
    }
    // A dialog without the label gives an empty text, so the comparison fails instead of a null
    // pointer being followed.
    QString MainInstructionOf(CXTaskDialog& d) const
    {
        auto* label = d.findChild<QLabel*>(QStringLiteral("MainInstruction"));
        return label ? label->text() : QString();
    }
};

} // namespace

// While caching is on, OnDDEExecute answers 0 and only queues; the flush runs the queue and
// switches caching off.
TEST_F(FrameFixture, DdeCommandsOfTheStartRunInArrivalOrderAtTheFlush)
{
    frame->SetDdeCaching(true);
    const QStringList commands = {QStringLiteral("[open(\"/d/a.vyx\")]"), QStringLiteral("[print(\"/d/a.vyx\")]"),
                                  QStringLiteral("[open(\"/d/fails.vyx\")]"), QStringLiteral("[OPEN(\"/d/b.vyx\")]"),
                                  QStringLiteral("[open(\"/d/c.vyx\")]")};
    for (const QString& c : commands)
        EXPECT_EQ(frame->OnDDEExecute(c), 0);
    EXPECT_TRUE(handled.isEmpty());
    // Counted: succeeded and beginning exactly with [open(" (case matters).
    EXPECT_EQ(frame->FlushDdeCmdCache(), 2);
    // All five ran although two counted: print is another verb, the "fails" command returned
    // false, and [OPEN( differs in case, which leaves a.vyx and c.vyx.
    EXPECT_EQ(handled, commands);
    EXPECT_FALSE(frame->IsDdeCaching());
    frame->OnDDEExecute(QStringLiteral("[open(\"/d/late.vyx\")]"));
    EXPECT_EQ(handled.size(), commands.size() + 1); // after the start: at once
}

// A flush under a modal dialog returns -1 and keeps the queue; a command arriving meanwhile lines
// up behind it, and both run once the dialog has ended.
TEST_F(FrameFixture, AModalDialogHoldsDdeCommandsUntilItEndsInsteadOfDroppingThem)
{
    frame->show();
    frame->SetDdeCaching(true);
    frame->OnDDEExecute(QStringLiteral("[open(\"/d/early.vyx\")]"));
    int flushDuringModal = 0;
    QDialog modal(frame.get());
    // The timer can fire only inside the event loop of exec(), so this code is sure to run while
    // the dialog is open.
    QTimer::singleShot(0, &modal, [&] {
        // The start's flush while a dialog is open, and a command that arrives meanwhile.
        flushDuringModal = frame->FlushDdeCmdCache();
        frame->OnDDEExecute(QStringLiteral("[open(\"/d/during.vyx\")]"));
        EXPECT_TRUE(handled.isEmpty());
        modal.accept();
    });
    modal.exec();
    EXPECT_EQ(flushDuringModal, -1);
    // The held commands need not have run when exec() returns, so events are processed until both
    // have arrived.
    EXPECT_TRUE(ProcessEventsUntil([&] { return handled.size() == 2; }));
    EXPECT_EQ(handled, (QStringList{QStringLiteral("[open(\"/d/early.vyx\")]"), QStringLiteral("[open(\"/d/during.vyx\")]")}));
    // The test never flushes again: the delayed run ends caching and empties the queue by itself.
    EXPECT_FALSE(frame->IsDdeCaching());
    EXPECT_TRUE(frame->DdeCache().isEmpty());
}

// The return value tells whether the tag was recognised, not whether a file was opened: a missing
// file still gives true.
TEST_F(FrameFixture, HandOverOpensOrReportsTheMissingFileAndOtherTagsAreIgnored)
{
    EXPECT_FALSE(frame->OnCopyData(QStringLiteral("RM_OTHER"), QStringLiteral("a.vyx"), folder.Path(QStringLiteral("."))));
    EXPECT_TRUE(services.MessageBoxes().empty());
    // Empty, garbled and huge command lines never crash; a missing file is named.
    EXPECT_TRUE(frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"), QString(), QString()));
    EXPECT_TRUE(frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"), QStringLiteral("\"\"\" -t"), QString()));
    EXPECT_TRUE(frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"), QString(100000, u'x'), folder.Path(QStringLiteral("."))));
    // The garbled lines may have left boxes of their own; clearing them makes the single box below
    // belong to the missing file.
    services.ClearMessageBoxes();
    // The relative name is resolved against the folder passed as third argument, so the message
    // shows the full path.
    EXPECT_TRUE(frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"), QStringLiteral("nincs.vyx"), folder.Path(QStringLiteral("."))));
    ASSERT_EQ(services.MessageBoxes().size(), 1u);
    EXPECT_EQ(services.MessageBoxes().front().mainInstruction, folder.Path(QStringLiteral("nincs.vyx")) + QStringLiteral(" not found"));
    EXPECT_TRUE(frame->isVisible()); // brought to the front all the same
}

// Spaces around the brackets and inside the parentheses are accepted and the verb comes back in
// lower case, so " [Print( ..." gives "print"; the path keeps its inner spaces. An empty or
// unquoted path, a doubled quote, a missing verb or bracket, and text after the closing bracket
// are refused.
TEST(DdeCommand, OnlyOpenAndPrintOfOneQuotedPathAreUnderstood)
{
    const struct
    {
        const char* command;
        bool ok;
        const char* verb;
        const char* path;
    } rows[] = {
        {"[open(\"/d/a b.vyx\")]", true, "open", "/d/a b.vyx"},
        {" [Print( \"/d/a.vyx\" )] ", true, "print", "/d/a.vyx"},
        {"[open(\"\")]", false, "", ""},
        {"[open(/d/a.vyx)]", false, "", ""},
        {"[open(\"/d/a.vyx\")", false, "", ""},
        {"[open(\"/d/a.vyx\")]x", false, "", ""},
        {"[open(\"a\"\"b\")]", false, "", ""},
        {"", false, "", ""},
        {"[(\"x\")]", false, "", ""},
    };
    for (const auto& row : rows) {
        QString verb, path;
        EXPECT_EQ(CKvrEditorApp::ParseDdeCommand(QString::fromUtf8(row.command), verb, path), row.ok) << row.command;
        // For a refused command nothing is required of the two output strings.
        if (row.ok) {
            EXPECT_EQ(verb, QString::fromUtf8(row.verb));
            EXPECT_EQ(path, QString::fromUtf8(row.path));
        }
    }
}

// The sender needs its own thread: it waits up to 10000 ms for the acknowledgement, while the
// receiving side works in this thread's event loop.
TEST(DdeCommand, TheInstanceSocketAcknowledgesAndDeliversDdeCommands)
{
    CTempFolder folder;
    CInstanceChecker running(QStringLiteral("quillon.InstanceChecker"), folder.Path(QStringLiteral(".")));
    QStringList received;
    QObject owner;
    ASSERT_TRUE(running.LockStartup());
    ASSERT_TRUE(running.RegisterThisInstance([](const QString&, const QString&) {}, &owner,
                                             [&](const QString& command) { received << command; }));
    // -1 means no answer yet, 0 or 1 is the result; atomic because the sender writes it while this
    // thread polls it.
    std::atomic<int> sent{-1};
    std::thread sender([&] {
        CInstanceChecker second(QStringLiteral("quillon.InstanceChecker"), folder.Path(QStringLiteral(".")));
        sent = second.SendDdeExecute(QStringLiteral("[open(\"/d/a.vyx\")]"), 10000) ? 1 : 0;
    });
    // Waits for both the answer and the delivery, so the test relies on no order between them.
    EXPECT_TRUE(ProcessEventsUntil([&] { return sent >= 0 && !received.isEmpty(); }));
    sender.join();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(received, QStringList{QStringLiteral("[open(\"/d/a.vyx\")]")});
}

TEST(AppVersion, ModesOfTheProductVersion)
{
    const struct
    {
        const char* product;
        const char* special;
        const char* modes[3];
    } rows[] = {
        {"1, 2, 3, 4", "7", {"1.2.3", "1.2.3.4", "1.2.3.4.7"}},
        {"1,2,3,4", "", {"1.2.3", "1.2.3.4", "1.2.3.4."}},
        {"1.2.3", "", {"1.2", "1.2.3", "1.2.3."}},
        {"1.2.3.4.7", "", {"1.2.3.4", "1.2.3.4.7", "1.2.3.4.7."}},
        {"", "7", {"", "", ""}},
    };
    for (const auto& row : rows)
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ(CKvrEditorApp::VersionText(QString::fromUtf8(row.product), QString::fromUtf8(row.special), mode),
                      QString::fromUtf8(row.modes[mode]))
                << row.product << " mode " << mode;
    // The program itself: no special build, so mode 2 ends in a dot.
    EXPECT_EQ(CKvrEditorApp::GetVersion(0), QStringLiteral("4.5.0"));
    EXPECT_EQ(CKvrEditorApp::GetVersion(1), QStringLiteral("4.5.0.0"));
    EXPECT_EQ(CKvrEditorApp::GetVersion(2), QStringLiteral("4.5.0.0."));
}

namespace {

// Adds the program folder in which offer files are looked for, and records each offer file a check
// would be started with.
struct UpdateFixture : FrameFixture
{
    QStringList started;
    QString program;

    void SetUp() override
    {
        // Has to come first: it creates the application object that the rest configures.
        FrameFixture::SetUp();
        // The closing slash matters, because expected paths are formed by appending the file name
        // directly.
        program = folder.Path(QStringLiteral("bin/"));
        QDir().mkpath(program);
        app->SetProgramFolder(program);
        // Returning true reports the check as started, which is what later makes CanRefresh false.
        app->m_startOnlineUpdateCheck = [this](const QString& offer, QWidget*, const QString&) {
            started << offer;
            return true;
        };
        app->InstallVersionHandlers();
    }
    // Plays the answer of a finished check: the texts travel through the posted-text store and the
    // helper as an integer. An empty link means nothing newer; the result text is added only when
    // given.
    void Offer(const QString& link, OnlineUpdateHelper* helper = nullptr, const QString& result = {})
    {
        QStringList texts{link};
        if (!result.isEmpty())
            texts << result;
        frame->OnOnlineUpdatePath(platform::PutPostedTexts(texts), reinterpret_cast<std::intptr_t>(helper));
    }
};

} // namespace

// Of several "_version.ini" files the first by name is taken: a_version.ini wins although
// b_VERSION.INI was written earlier. A plain version.ini and x.ini are passed over.
TEST_F(UpdateFixture, TheOfferFileAndTheRulesOfTheUpdateCommand)
{
    EXPECT_TRUE(app->FindUpdateOfferFile().isEmpty());
    EXPECT_FALSE(app->CanRefresh());
    folder.Write(QStringLiteral("bin/x.ini"), "");
    folder.Write(QStringLiteral("bin/b_VERSION.INI"), "");
    folder.Write(QStringLiteral("bin/a_version.ini"), "");
    folder.Write(QStringLiteral("bin/version.ini"), "");
    EXPECT_EQ(app->FindUpdateOfferFile(), program + QStringLiteral("a_version.ini"));
    EXPECT_TRUE(app->CanRefresh());
    app->SetOrigin(12012); // a document of an outside host
    EXPECT_FALSE(app->CanRefresh());
    // Undone so that the last CanRefresh below can be false only because of the started check.
    app->SetOrigin(12011);
    // The automatic search (a worker's call) starts the check on the main thread.
    std::thread worker([this] { app->SearchNewVersion(); });
    // This thread is blocked here, so the check cannot have started on it yet; it starts when
    // events are processed below.
    worker.join();
    EXPECT_TRUE(ProcessEventsUntil([&] { return !started.isEmpty(); }));
    EXPECT_EQ(started, QStringList{program + QStringLiteral("a_version.ini")});
    EXPECT_FALSE(app->CanRefresh()); // a check was started already
}

// The profile keeps the setup's file name, taken from the link without its path and query:
// Setup_4.6.exe. The comparison ignores case, so the stored SETUP_4.6.EXE silences an automatic
// offer, but not one the user asked for. Only the ticked box writes the name; the other rows leave
// the stored value alone.
TEST_F(UpdateFixture, TheOfferByTheStoredRefusalAndWhoAsked)
{
    const QString link = QStringLiteral("https://frissites.example/telepito/Setup_4.6.exe?x=1");
    const QString section = QStringLiteral("LocalSettings3\\OnlineUpdate");
    struct Row
    {
        const char* name;
        bool manual;
        const char* stored;
        bool offered;
        bool tick;
        const char* storedAfter;
    } rows[] = {
        {"automatic, declined for good before", false, "SETUP_4.6.EXE", false, false, "SETUP_4.6.EXE"},
        {"asked by the user, declined before", true, "SETUP_4.6.EXE", true, false, "SETUP_4.6.EXE"},
        {"automatic, declined once", false, "", true, false, ""},
        {"automatic, declined for good now", false, "garbage\\..", true, true, "Setup_4.6.exe"},
    };
    for (const Row& row : rows) {
        // Written for each row, so the value left by the row before has no influence.
        profile.WriteProfileString(section, QStringLiteral("Setup"), QString::fromUtf8(row.stored));
        app->m_manualUpdate = row.manual;
        if (row.offered)
            driver.OnNext([&, row](CXTaskDialog& d) {
                EXPECT_EQ(MainInstructionOf(d), QStringLiteral("A programnak egy újabb verziója\náll rendelkezésre!"));
                EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("Button1"))->isDefault());
                if (row.tick)
                    d.findChild<QCheckBox*>(QStringLiteral("VerificationCheckBox"))->click();
                d.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
            });
        // The driver's count runs over all rows, so only the difference belongs to this one.
        const int before = driver.Driven();
        Offer(link);
        EXPECT_EQ(driver.Driven() - before, row.offered ? 1 : 0) << row.name;
        EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("Setup")), QString::fromUtf8(row.storedAfter)) << row.name;
        // One answer uses up the flag, so a later automatic check is not taken for one the user
        // asked for.
        EXPECT_FALSE(app->m_manualUpdate) << row.name;
    }
}

// The steps share one driver, so its count is a running total: 1, 2, still 2 after the silent
// answers, then 3.
TEST_F(UpdateFixture, NoNewerVersionOnlyWhenAskedNetworkDefaultAndTheDownload)
{
    // Nothing newer: told only when the user asked.
    Offer(QString());
    // Set again before each answer that should count as asked for, since an answer clears it.
    app->m_manualUpdate = true;
    driver.OnNext([&](CXTaskDialog& d) {
        EXPECT_EQ(MainInstructionOf(d), QStringLiteral("Nincs újabb verzió ehhez a programhoz!"));
        d.findChild<QPushButton*>(QStringLiteral("Button8"))->click();
    });
    Offer(QString());
    EXPECT_EQ(driver.Driven(), 1);
    // From a network file system the network install is the default; button 1 downloads.
    app->m_networkPathProbe = [](const QString&) { return true; };
    QStringList downloads;
    // Records the link and returns as a cancelled download would; the status bar text below is
    // expected all the same.
    app->m_downloadDialog = [&](OnlineUpdateHelper*, const QString& link) {
        downloads << link;
        return int(QDialog::Rejected);
    };
    driver.OnNext([](CXTaskDialog& d) {
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("Button2"))->isDefault());
        d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    Offer(QStringLiteral("https://frissites.example/Setup_5.exe"));
    EXPECT_EQ(downloads, QStringList{QStringLiteral("https://frissites.example/Setup_5.exe")});
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Frissités letöltése elindult!"));
    // A check that has not ended within a second: its answer is dropped.
    OnlineUpdateHelper helper;
    // Static because the thread function is a lambda without captures and could not reach a local
    // variable.
    static std::atomic<bool> release{false};
    // A static keeps its value when the test is repeated in one process, so it is set back here.
    release = false;
    ASSERT_EQ(StartThread(
                  helper.m_threads[0], 0,
                  [](void*) -> unsigned {
                      while (!release)
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      return 0;
                  },
                  nullptr),
              0);
    // With the flag set, an accepted answer would open the "nothing newer" dialog; the count
    // staying at 2 therefore shows that the answer was dropped.
    app->m_manualUpdate = true;
    Offer(QString(), &helper);
    EXPECT_EQ(driver.Driven(), 2);
    // Lets the thread end before the helper is used again; the answers that follow are then no
    // longer dropped for a running check.
    release = true;
    EXPECT_TRUE(helper.WaitThread(0, 5000));
    // A failed check the user asked for says so; an automatic one says nothing.
    app->m_manualUpdate = false;
    Offer(QString(), &helper, QStringLiteral("2"));
    EXPECT_EQ(driver.Driven(), 2);
    app->m_manualUpdate = true;
    driver.OnNext([&](CXTaskDialog& d) {
        EXPECT_EQ(MainInstructionOf(d), QStringLiteral("Nem sikerült ellenőrizni, van-e újabb verzió."));
        d.findChild<QPushButton*>(QStringLiteral("Button8"))->click();
    });
    Offer(QString(), &helper, QStringLiteral("2"));
    EXPECT_EQ(driver.Driven(), 3);
}

TEST_F(UpdateFixture, TheConversionOfferIsAskedOnTheMainThreadOnce)
{
    const QString key = QStringLiteral("FenrowConvert");
    // Without "Fenrow.ini" nothing is asked and nothing written.
    EXPECT_FALSE(app->FirstTimeProcess());
    EXPECT_FALSE(profile.HasValue(QStringLiteral("LocalSettings3"), key));
    folder.Write(QStringLiteral("bin/Fenrow.ini"), "");
    // Gives the search after the No an offer file to find; its recorded start is what the test
    // waits for.
    folder.Write(QStringLiteral("bin/q_version.ini"), "");
    // A No: the value is written and the update search follows.
    driver.OnNext([&](CXTaskDialog& d) {
        EXPECT_EQ(MainInstructionOf(d), QStringLiteral("Akarja korábbi dokumentációit az új rendszerbe konvertálni?"));
        d.findChild<QPushButton*>(QStringLiteral("Button7"))->click();
    });
    std::atomic<int> result{-1};
    std::thread worker([&] { result = app->FirstTimeProcess() ? 1 : 0; });
    // FirstTimeProcess returns on the worker without waiting for the user: this thread is blocked
    // in join, so the question appears only when events are processed below.
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !started.isEmpty(); }));
    // The default is 1, so reading 0 proves that the value was written; it is also what stops the
    // second question.
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("LocalSettings3"), key, 1), 0);
    EXPECT_FALSE(app->FirstTimeProcess()); // asked once
    // A Yes opens the copy dialog.
    profile.WriteProfileInt(QStringLiteral("LocalSettings3"), key, 1);
    int dialogs = 0;
    // Counts the openings instead of creating the real copy dialog.
    app->m_copyFromFenrowDialog = [&](bool, QWidget*) { ++dialogs; };
    driver.OnNext([](CXTaskDialog& d) { d.findChild<QPushButton*>(QStringLiteral("Button6"))->click(); });
    // Called on the main thread, so the dialog is over when the call returns and no events have to
    // be processed.
    EXPECT_TRUE(app->AskFirstTimeConversion());
    EXPECT_EQ(dialogs, 1);
}
