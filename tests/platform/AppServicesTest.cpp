/*
 * Checks the temporary file registry, the process-wide services pointer and the headless services,
 * which answer dialogs from a script instead of showing them. Dialog parameters go in, an answer
 * comes back at once, and the parameters stay recorded until they are cleared. Posted messages are
 * recorded right away but reach their subscribers only when the main thread processes events.
 * Inner scopes in the tests decide when a registry or a services object is destroyed, because its
 * destruction is what deletes the registered files.
 */
#include "platform/AppServices.h"

#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <functional>
#include <thread>

using namespace platform;

namespace {

// Looks at the owner's write bit only; group and other permissions play no part in the answer.
bool IsReadOnly(const QString& path)
{
    return !(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
}

// Fills in just the two button fields. All others keep the defaults of TaskDialogParams, so a test
// sets title, icon or check box itself when it needs them.
TaskDialogParams Params(int commonButtons, std::vector<TaskDialogButton> buttons = {})
{
    TaskDialogParams params;
    params.commonButtons = commonButtons;
    params.buttons = std::move(buttons);
    return params;
}

} // namespace

TEST(TempFileRegistry, RegistersOnceClearsReadOnlyAndDeletesAtDestruction)
{
    testsupport::CTempFolder tmp;
    const QString plain = tmp.Write(QStringLiteral("kivonat.xml"), "a");
    const QString readOnly = tmp.Write(QStringLiteral("csak olvasható.pdf"), "b");
    const QString goneEarly = tmp.Write(QStringLiteral("gone.tmp"), "c");
    // Only the path is built here. No file is written, so the registry gets a name that does not
    // exist on disk.
    const QString neverMade = tmp.Path(QStringLiteral("never.tmp"));
    const QString kept = tmp.Write(QStringLiteral("not registered.txt"), "d");
    // The file must be read-only before it is registered, otherwise the later check could not show
    // that Add changed anything.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(IsReadOnly(readOnly));

    {
        // Lives in its own scope so that its destructor has run before the existence checks below.
        CTempFileRegistry registry;
        registry.Add(plain);
        registry.Add(readOnly);
        registry.Add(goneEarly);
        registry.Add(neverMade);
        registry.Add(plain);                                                         // again
        // The extra "/./" makes a different string for the same file. It must not produce a second
        // entry, so comparing the raw text of the paths would not be enough.
        registry.Add(QFileInfo(plain).absolutePath() + QStringLiteral("/./kivonat.xml")); // same file
        registry.Add(QString());

        // The write permission is already back after Add, while the registry is still alive, and
        // not just when the file is deleted.
        EXPECT_FALSE(IsReadOnly(readOnly));
        // Seven calls leave four entries, in the order of first registration: the two repeats of
        // the first file and the empty path add nothing. The path that was never created is listed
        // all the same.
        EXPECT_EQ(registry.Files(), (QStringList{plain, readOnly, goneEarly, neverMade}));
        // With this file gone and another never made, the destructor meets two missing paths and
        // must still delete the remaining files.
        ASSERT_TRUE(QFile::remove(goneEarly));
    }
    EXPECT_FALSE(QFileInfo::exists(plain));
    EXPECT_FALSE(QFileInfo::exists(readOnly));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST(TempFileRegistry, DeleteAllForgetsTheFiles)
{
    testsupport::CTempFolder tmp;
    CTempFileRegistry registry;
    const QString first = tmp.Write(QStringLiteral("first"), "1");
    registry.Add(first);
    registry.DeleteAll();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(registry.Files().isEmpty());

    // A file made again under the same name after DeleteAll is no longer registered.
    tmp.Write(QStringLiteral("first"), "again");
    registry.DeleteAll();
    EXPECT_TRUE(QFileInfo::exists(first));
}

TEST(AppServices, SetAppServicesReturnsThePrevious)
{
    testsupport::CTempFolder tmp;
    CHeadlessAppServices a(tmp.Path(QStringLiteral("a.ini")));
    CHeadlessAppServices b(tmp.Path(QStringLiteral("b.ini")));
    // The pointer is global to the process, so the earlier value is kept and put back at the end.
    // Otherwise later tests would reach a or b after they are destroyed.
    IAppServices* const original = SetAppServices(&a);
    EXPECT_EQ(AppServices(), &a);
    EXPECT_EQ(SetAppServices(&b), &a);
    EXPECT_EQ(AppServices(), &b);
    // Null is accepted like any other value and still hands back the previous pointer.
    EXPECT_EQ(SetAppServices(nullptr), &b);
    EXPECT_EQ(AppServices(), nullptr);
    SetAppServices(original);
}

TEST(HeadlessAppServices, ScriptedAnswersInOrderThenDefaults)
{
    testsupport::CTempFolder tmp;
    CHeadlessAppServices services(tmp.Path(QStringLiteral("p.ini")));
    // Answers are used up first in, first out, one for each dialog: the first call gets Yes, the
    // second gets No with the check box set.
    services.ScriptAnswer({IDYES, false});
    services.ScriptAnswer({IDNO, true});

    TaskDialogParams question = Params(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON);
    question.verificationText = QStringLiteral("Ne kérdezze többet");
    EXPECT_EQ(services.TaskDialog(question).button, IDYES);
    const TaskDialogAnswer second = services.TaskDialog(question);
    EXPECT_EQ(second.button, IDNO);
    EXPECT_TRUE(second.verificationChecked);

    // The script is used up: the first common button, the check box as shown.
    question.commonButtons = TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON;
    // No is now the first choice among No and Cancel, and the check box state passed in comes back
    // unchanged.
    question.verificationChecked = true;
    const TaskDialogAnswer third = services.TaskDialog(question);
    EXPECT_EQ(third.button, IDNO);
    EXPECT_TRUE(third.verificationChecked);
}

TEST(HeadlessAppServices, DefaultAnswerByButtons)
{
    testsupport::CTempFolder tmp;
    CHeadlessAppServices services(tmp.Path(QStringLiteral("p.ini")));
    struct Case { int common; std::vector<TaskDialogButton> buttons; int expected; };
    // The rows fix the precedence, whatever order the flags are written in. Yes beats No, OK and
    // No beat Cancel, Cancel beats Retry, and Retry beats Close. A custom button counts only when
    // there is no common one: with Cancel present the answer is IDCANCEL, with no common buttons
    // it is the first custom id, 1001. With no buttons at all it is IDOK.
    const Case cases[] = {
        {TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON, {}, IDOK},
        {TDCBF_CANCEL_BUTTON | TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, {}, IDYES},
        {TDCBF_CANCEL_BUTTON | TDCBF_NO_BUTTON, {}, IDNO},
        {TDCBF_RETRY_BUTTON | TDCBF_CANCEL_BUTTON, {}, IDCANCEL},
        {TDCBF_CLOSE_BUTTON | TDCBF_RETRY_BUTTON, {}, IDRETRY},
        {TDCBF_CLOSE_BUTTON, {}, IDCLOSE},
        {TDCBF_CANCEL_BUTTON, {{1001, QStringLiteral("Mentés")}}, IDCANCEL},
        {0, {{1001, QStringLiteral("Mentés")}, {1002, QStringLiteral("Elvetés")}}, 1001},
        {0, {}, IDOK},
    };
    for (const Case& c : cases) {
        // Nothing is scripted, so one services object can serve all rows, each getting its default
        // answer.
        const TaskDialogAnswer answer = services.TaskDialog(Params(c.common, c.buttons));
        EXPECT_EQ(answer.button, c.expected) << "common buttons " << c.common;
        EXPECT_FALSE(answer.verificationChecked);
    }
}

TEST(HeadlessAppServices, RecordsMessageBoxesAndPosts)
{
    testsupport::CTempFolder tmp;
    CHeadlessAppServices services(tmp.Path(QStringLiteral("p.ini")));
    TaskDialogParams params = Params(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, {{100, QStringLiteral("Megnyitás")}});
    params.title = QStringLiteral("Quillon");
    params.mainInstruction = QStringLiteral("A dokumentum megváltozott.");
    params.content = QStringLiteral("Menti a változásokat?");
    params.icon = TD_WARNING_ICON;
    params.expandedText = QStringLiteral("Részletek");
    services.TaskDialog(params);
    services.TaskDialog(Params(TDCBF_OK_BUTTON));

    const std::vector<TaskDialogParams> shown = services.MessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, params.title);
    EXPECT_EQ(shown[0].mainInstruction, params.mainInstruction);
    EXPECT_EQ(shown[0].content, params.content);
    EXPECT_EQ(shown[0].icon, TD_WARNING_ICON);
    EXPECT_EQ(shown[0].commonButtons, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON);
    EXPECT_EQ(shown[0].expandedText, params.expandedText);
    // Stops the test before the index below could run past the end.
    ASSERT_EQ(shown[0].buttons.size(), 1u);
    EXPECT_EQ(shown[0].buttons[0].id, 100);
    EXPECT_EQ(shown[0].buttons[0].text, QStringLiteral("Megnyitás"));
    EXPECT_EQ(shown[1].commonButtons, TDCBF_OK_BUTTON);
    services.ClearMessageBoxes();
    EXPECT_TRUE(services.MessageBoxes().empty());

    // Posts are recorded and reach the main thread's handlers.
    const int message = RegisterNamedMessage(QStringLiteral("RM_SETSTATUSTEXT"));
    // Filled by the handler without a lock, which relies on the handler running on this thread
    // while it processes events.
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> delivered;
    const int cookie = CMainThreadMessages::Instance().Subscribe(
        message, [&delivered](std::uintptr_t w, std::intptr_t l) { delivered.emplace_back(w, l); });
    // Posts from a second thread and is joined before the next post, which fixes the order: 7
    // comes first, then 9.
    std::thread worker([&services, message] { services.PostToMainThread(message, 7, -8); });
    worker.join();
    services.PostToMainThread(message, 9, 10);
    // Read before any events are processed, so recording does not depend on delivery.
    const std::vector<CHeadlessAppServices::PostedMessage> posted = services.Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, message);
    EXPECT_EQ(posted[0].wParam, 7u);
    EXPECT_EQ(posted[0].lParam, -8);
    EXPECT_EQ(posted[1].wParam, 9u);
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&delivered] { return delivered.size() >= 2; }));
    // The handler holds a reference to the local vector, so it must be removed before that vector
    // goes out of scope.
    CMainThreadMessages::Instance().Unsubscribe(cookie);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0], (std::pair<std::uintptr_t, std::intptr_t>{7, -8}));
    EXPECT_EQ(delivered[1], (std::pair<std::uintptr_t, std::intptr_t>{9, 10}));
}

TEST(HeadlessAppServices, NamesProfileAndTempFiles)
{
    testsupport::CTempFolder tmp;
    const QString readOnly = tmp.Write(QStringLiteral("kicsomagolt.xml"), "x");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    {
        // The scope ends the services object, and with it the registered temporary file, before
        // the last check on that file.
        CHeadlessAppServices services(tmp.Path(QStringLiteral("profil.ini")));
        EXPECT_EQ(services.DisplayName(), QStringLiteral("Quillon"));
        EXPECT_EQ(services.ProgramName(), QStringLiteral("quillon"));
        EXPECT_EQ(services.Profile().Path(), tmp.Path(QStringLiteral("profil.ini")));
        EXPECT_TRUE(services.Profile().WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Version"), 3));

        services.AddTempFile(readOnly);
        EXPECT_FALSE(IsReadOnly(readOnly));
        EXPECT_EQ(services.TempFiles().Files(), QStringList{readOnly});
    }
    EXPECT_FALSE(QFileInfo::exists(readOnly));

    // Without a path the profile is the program's default store.
    CHeadlessAppServices defaults;
    EXPECT_EQ(defaults.Profile().Path(), CProfileStore::DefaultPath());
}
