/*
 * Checks the application's message boxes from the call to the result: buttons, check box,
 * remembered answers, parent window and trace. A dialog call waits for its answer, so a test first
 * hands the driver a function with OnNext(), which inspects and answers the dialog while the call
 * is waiting. Where no dialog may appear, no function is handed over and the driver's counts show
 * that none came. Answers to be remembered go into a profile in the fixture's temporary folder, so
 * tests do not see each other's.
 */
#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"

#include "core/Trace.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/TaskDialogDriver.h"
#include "widgets/CXTaskDialogControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;
using testsupport::CTempFolder;

namespace {

struct AppFixture : ::testing::Test
{
    // The order of the members matters: the profile needs the folder's path and app needs the
    // profile. They are destroyed in reverse, so the folder goes last.
    CTempFolder folder;
    CProfileStore profile{folder.Path(QStringLiteral("profile.ini"))};
    CKvrEditorApp app{profile};
    CDialogDriver driver;

    void TearDown() override { EXPECT_EQ(driver.Unexpected(), 0); }

    // Static, so that the drivers' functions can call it without capturing the fixture. A button
    // is found by its object name, "Button" and the id: 100 gives "Button100". If it is missing,
    // the assertion leaves only this function, not the test.
    static void Click(CXTaskDialog& d, int id)
    {
        QPushButton* b = d.findChild<QPushButton*>(QStringLiteral("Button%1").arg(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
};

const QString kGuid = QStringLiteral("852613D0-D486-4D47-9CD6-34BC119872C1");

} // namespace

TEST_F(AppFixture, CustomButtonsAreCommandLinksAndEscapeCancels)
{
    const std::vector<TaskDialogButtonDef> buttons{{100, QStringLiteral("Mentés\nA változások megmaradnak")},
                                                   {101, QStringLiteral("Elvetés")}};
    driver.OnNext([](CXTaskDialog& d) {
        EXPECT_NE(qobject_cast<CXTaskDialogCommandLink*>(d.findChild<QPushButton*>(QStringLiteral("Button100"))),
                  nullptr);
        // The last argument of the call, 101, picks the default button, though 100 comes first in
        // the list.
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("Button101"))->isDefault());
        EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
        CDialogDriver::Key(d, Qt::Key_Escape);
    });
    // Neither the common buttons (0) nor the custom ones include a cancel button; Escape gives
    // IDCANCEL all the same.
    EXPECT_EQ(app.TaskDialog(nullptr, app.AppTitle(), QStringLiteral("Menti a változásokat?"), 0,
                             TD_QUESTION_ICON, {}, 0, nullptr, buttons, 101),
              IDCANCEL);
    // A function serves one dialog, so the second call needs its own.
    driver.OnNext([](CXTaskDialog& d) { Click(d, 100); });
    EXPECT_EQ(app.TaskDialog(nullptr, app.AppTitle(), QStringLiteral("Menti a változásokat?"), 0,
                             TD_QUESTION_ICON, {}, 0, nullptr, buttons, 101),
              100);
}

TEST_F(AppFixture, CheckBoxResultIsClearedWithoutCheckBoxAndFailureGivesZero)
{
    // Starts as true, so that the false found afterwards must have been written by the call.
    bool checked = true;
    driver.OnNext([](CXTaskDialog& d) {
        EXPECT_EQ(d.findChild<QCheckBox*>(), nullptr);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Quillon"));
        Click(d, IDOK);
    });
    EXPECT_EQ(app.TaskDialog(nullptr, app.AppTitle(), QStringLiteral("Üzenet"), TDCBF_OK_BUTTON,
                             TD_INFORMATION_ICON, QStringLiteral("Tartalom"), 0, &checked),
              IDOK);
    EXPECT_FALSE(checked);

    // An icon that does not load: nothing is shown, the result is 0 and the check box cleared.
    checked = true;
    // No function waits for a dialog here; one that came up after all would be left to the check
    // in TearDown.
    EXPECT_EQ(app.TaskDialog(nullptr, app.AppTitle(), QStringLiteral("Üzenet"), TDCBF_OK_BUTTON, 12345, {},
                             CKvrEditorApp::kDoNotShowAgainTextId, &checked),
              0);
    EXPECT_FALSE(checked);
}

TEST_F(AppFixture, OwnerIsTheMainFramesMdiArea)
{
    CMainFrame frame(QStringLiteral("Quillon"));
    frame.show();
    app.SetMainWindow(&frame);
    driver.OnNext([&](CXTaskDialog& d) {
        // The call passes no owner (nullptr); the parent is then the registered main window
        // itself.
        EXPECT_EQ(d.parentWidget(), &frame);
        Click(d, IDOK);
    });
    EXPECT_EQ(app.TaskDialog(nullptr, app.AppTitle(), QStringLiteral("Üzenet"), TDCBF_OK_BUTTON, 0), IDOK);
    // The frame dies at the end of this test, before the fixture's app, so app must let go of it
    // first.
    app.SetMainWindow(nullptr);
}

TEST_F(AppFixture, RememberedAnswerSkipsTheDialogNextTime)
{
    driver.OnNext([](CXTaskDialog& d) {
        auto* check = d.findChild<QCheckBox*>(QStringLiteral("VerificationCheckBox"));
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->text(), QStringLiteral("Ne jelenjen meg többet ez az üzenet!"));
        // Ticked before the button is pressed, since the button ends the dialog.
        check->click();
        Click(d, IDNO);
    });
    const QString text = QStringLiteral("A program működéséhez szükséges nyilvántartó bejegyzések hibásak vagy hiányoznak!");
    EXPECT_EQ(app.TaskDialogRememberedAnswer(kGuid, 0, nullptr, app.AppTitle(), text, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON,
                                             TD_WARNING_ICON),
              IDNO);
    // The stored value is the id of the button pressed. The default 0 stands for no value, so IDNO
    // can only come from the profile.
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("LocalSettings3\\MessageBox"), kGuid, 0), IDNO);

    // Next time (also in a later run over the same profile) no dialog appears.
    CProfileStore again(profile.Path());
    // A second store on the same path stands for a later run: the answer has to be found through
    // the file, not in the first store's memory.
    CKvrEditorApp later(again);
    // The lower-case form finds the answer stored under the upper-case one, so the identifier's
    // case does not matter.
    EXPECT_EQ(later.TaskDialogRememberedAnswer(kGuid.toLower(), 0, nullptr, later.AppTitle(), text,
                                               TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, TD_WARNING_ICON),
              IDNO);
    EXPECT_EQ(driver.Driven(), 1);

    // Esc with the box ticked remembers nothing.
    const QString other = QStringLiteral("23FCCDEF-5F07-4630-8B52-BEDEEED9FC01");
    driver.OnNext([](CXTaskDialog& d) {
        d.findChild<QCheckBox*>()->click();
        CDialogDriver::Key(d, Qt::Key_Escape);
    });
    EXPECT_EQ(app.TaskDialogRememberedAnswer(other, 0, nullptr, app.AppTitle(), text, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON,
                                             TD_QUESTION_ICON),
              IDCANCEL);
    // HasValue() tells a missing entry from a stored 0, which GetProfileInt() with default 0 could
    // not.
    EXPECT_FALSE(profile.HasValue(CKvrEditorApp::MessageBoxSection(), other));
}

TEST_F(AppFixture, ShowFlagSuppressesTheMessageOnceTicked)
{
    const QString guid = QStringLiteral("97C4C5E2-7BF6-4A33-856F-147F0D25444B");
    const QString text = QStringLiteral("Kérjük, ellenőrizze az elkészült dokumentum tartalmát!");
    driver.OnNext([](CXTaskDialog& d) { Click(d, IDOK); });
    EXPECT_EQ(app.TaskDialogShowFlag(guid, nullptr, app.AppTitle(), text, TDCBF_OK_BUTTON, TD_INFORMATION_ICON), IDOK);
    // OK without the tick leaves the message switched on, so the second call shows it again.
    EXPECT_TRUE(app.IsMessageShown(guid));
    driver.OnNext([](CXTaskDialog& d) {
        d.findChild<QCheckBox*>()->click();
        Click(d, IDOK);
    });
    app.TaskDialogShowFlag(guid, nullptr, app.AppTitle(), text, TDCBF_OK_BUTTON, TD_INFORMATION_ICON);
    EXPECT_FALSE(app.IsMessageShown(guid));
    // The third call returns IDOK without a dialog: three calls, but only two dialogs driven.
    EXPECT_EQ(app.TaskDialogShowFlag(guid, nullptr, app.AppTitle(), text, TDCBF_OK_BUTTON, TD_INFORMATION_ICON), IDOK);
    EXPECT_EQ(driver.Driven(), 2);
}

TEST_F(AppFixture, ServicesMessageBoxIsTheTaskDialogAlsoFromAWorkerThread)
{
    CGuiAppServices services;
    TaskDialogParams params;
    params.mainInstruction = QStringLiteral("Kérdés");
    params.commonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
    params.verificationText = QStringLiteral("Jelölő");
    driver.OnNext([](CXTaskDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Quillon"));
        d.findChild<QCheckBox*>()->click();
        Click(d, IDYES);
    });
    TaskDialogAnswer answer;
    // Atomic because the main thread polls it while the worker sets it. It is set after answer is
    // filled, and answer is read only after the join.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = services.TaskDialog(params);
        done = true;
    });
    // The dialog is a widget and needs the main thread, which therefore has to process events
    // while the worker waits. Joining first would leave both threads waiting for each other.
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer.button, IDYES);
    EXPECT_TRUE(answer.verificationChecked);
}

TEST_F(AppFixture, ServicesMessageBoxShowsTheExpandedText)
{
    TaskDialogParams params;
    params.mainInstruction = QStringLiteral("Hiba történt");
    params.expandedText = QStringLiteral("Részletek a hibáról");
    driver.OnNext([](CXTaskDialog& d) {
        auto* info = d.findChild<QLabel*>(QStringLiteral("ExpandedInformation"));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->text(), QStringLiteral("Részletek a hibáról"));
        EXPECT_NE(d.findChild<QPushButton*>(QStringLiteral("ExpandoButton")), nullptr);
        // The test sets no buttons in the parameters; the box has an OK button all the same.
        Click(d, IDOK);
    });
    EXPECT_EQ(app.TaskDialog(params).button, IDOK);
}

TEST_F(AppFixture, MessageBoxOpensItsTraceScope)
{
    CTraceClass trace;
    const QString path = folder.Path(QStringLiteral("trace.log"));
    trace.SetLogFile(path, 1048576);
    driver.OnNext([](CXTaskDialog& d) { Click(d, IDOK); });
    EXPECT_EQ(app.TaskDialog(nullptr, app.AppTitle(), QStringLiteral("Üzenet"), TDCBF_OK_BUTTON, 0), IDOK);
    const QByteArray bytes = testsupport::ReadAll(path);
    // The log holds UTF-16, two bytes to a character, so the length passed is half the byte count:
    // 200 bytes give 100 characters.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.contains(QStringLiteral(">> Entering CKvrEditorApp::TaskDialog"))) << text.toStdString();
    // The leaving line is looked for after the call has returned, so the scope must have closed
    // with it.
    EXPECT_TRUE(text.contains(QStringLiteral("<< Leaving CKvrEditorApp::TaskDialog"))) << text.toStdString();
}
