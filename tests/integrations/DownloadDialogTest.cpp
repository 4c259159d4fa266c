// The installer download dialog, offscreen, against a scripted HTTP server on 127.0.0.1.

#include "integrations/http/OnlineUpdate.h"
#include "integrations/online/CDownloadDlg.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;

namespace {

// Records what would be handed to the desktop.
class DownloadTestServices : public platform::CHeadlessAppServices
{
public:
    using CHeadlessAppServices::CHeadlessAppServices;
    // Stands in for the desktop: the target goes into a list and the answer is true, as if a
    // program had started, so a test can check what would have been shown without a window
    // opening.
    bool OpenWithDesktop(const QString& pathOrUrl) override
    {
        opened.push_back(pathOrUrl);
        return true;
    }
    std::vector<QString> opened;
};

// Each test gets its own folder, profile and services. The remembered "Setup" value is written up
// front because the tests tell success from failure by whether it is still there afterwards.
class DownloadDialogTest : public ::testing::Test
{
protected:
    DownloadDialogTest() : services(folder.Path(QStringLiteral("profile.ini")))
    {
        // The services are installed process-wide, so the former pointer is kept and must be put
        // back.
        previous = platform::SetAppServices(&services);
        services.Profile().WriteProfileString(QStringLiteral("LocalSettings3\\OnlineUpdate"), QStringLiteral("Setup"),
                                              QStringLiteral("setup_quillon_120.exe"));
    }
    // The destructor's body runs before the members are destroyed, so the process-wide pointer no
    // longer refers to services when that object goes.
    ~DownloadDialogTest() override { platform::SetAppServices(previous); }

    // Runs the dialog to its end; its result, or -1 when it did not end.
    int RunDialog(CDownloadDlg& dialog)
    {
        // QDialog uses 0 for Rejected and 1 for Accepted, so -1 can only mean that the dialog has
        // not finished.
        int result = -1;
        // Connected before open(), so that even an early end of the dialog is caught.
        QObject::connect(&dialog, &QDialog::finished, [&result](int r) { result = r; });
        dialog.open();
        // open() returns at once; the download's reports and the end of the dialog are handled
        // while events are processed here.
        testsupport::ProcessEventsUntil([&] { return result != -1; });
        return result;
    }
    bool SetupRemembered()
    {
        return services.Profile().HasValue(QStringLiteral("LocalSettings3\\OnlineUpdate"), QStringLiteral("Setup"));
    }

    // Must stay above services: members are built in the order of declaration, and services takes
    // its profile path from this folder.
    testsupport::CTempFolder folder;
    DownloadTestServices services;
    platform::IAppServices* previous = nullptr;
};

// Finds a control by its object name, which is its number as text. EXPECT is used because ASSERT
// cannot stand in a function that returns a value; a missing control therefore still comes back as
// null to the caller.
template <typename T>
T* DownloadChild(QWidget& dialog, const char* id)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(id));
    EXPECT_TRUE(widget) << id;
    return widget;
}

} // namespace

TEST_F(DownloadDialogTest, DownloadedInstallerIsShownNotRun)
{
    // 300 * 1024 bytes are exactly 300 KiB, the number the progress bar's maximum is compared with
    // at the end.
    const QByteArray installer(300 * 1024, 'M');
    FakeHttpServer server([&](const FakeHttpRequest&) { return FakeHttpReply::Make(200, installer); });
    const QString updates = folder.Path(QStringLiteral("Updates"));
    QDir().mkpath(updates);
    // An older installer that must be gone after the download, next to an unrelated file that must
    // stay.
    folder.Write(QStringLiteral("Updates/setup_quillon_119.exe"), "old");
    folder.Write(QStringLiteral("Updates/notes.txt"), "keep");

    OnlineUpdateHelper helper;
    // The last part of the URL becomes the file name, both on the label and in the Updates folder
    // below the given base folder.
    CDownloadDlg dialog(&helper, QStringLiteral("http://127.0.0.1:%1/upd/setup_quillon_121.exe").arg(server.Port()),
                        nullptr, folder.Path(QString()));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Frissítés letöltése"));
    EXPECT_EQ(DownloadChild<QLabel>(dialog, "11158")->text(), QStringLiteral("setup_quillon_121.exe"));
    EXPECT_EQ(DownloadChild<QPushButton>(dialog, "2")->text(), QStringLiteral("Megszakít"));
    // The dialog ends with Rejected after a successful download too, so the result does not tell
    // success from failure; the files, the message boxes and the remembered value do.
    EXPECT_EQ(RunDialog(dialog), int(QDialog::Rejected));

    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("Updates/setup_quillon_119.exe"))));
    EXPECT_TRUE(QFileInfo::exists(folder.Path(QStringLiteral("Updates/notes.txt"))));
    EXPECT_EQ(testsupport::ReadAll(folder.Path(QStringLiteral("Updates/setup_quillon_121.exe"))), installer);
    ASSERT_EQ(services.opened.size(), 1u);
    // What was opened is the folder, not the installer. Canonical paths are compared so that a
    // symbolic link or a trailing slash in the temporary path makes no difference.
    EXPECT_EQ(QFileInfo(services.opened[0]).canonicalFilePath(), QFileInfo(updates).canonicalFilePath());
    // A finished download drops the remembered value; the failing cases below keep it.
    EXPECT_FALSE(SetupRemembered());
    EXPECT_TRUE(services.MessageBoxes().empty());
    EXPECT_EQ(DownloadChild<QLabel>(dialog, "11168")->text(), QStringLiteral("Kész: 100%"));
    EXPECT_EQ(DownloadChild<QProgressBar>(dialog, "11169")->maximum(), 300);
}

// A missing installer, and a busy server answering with its own page (503): the failure is told,
// nothing stands under the installer's name, and a second try asks the server again.
TEST_F(DownloadDialogTest, FailedDownloadSaysSoAndKeepsTheRefusal)
{
    const struct
    {
        const char* name;
        FakeHttpReply reply;
    } rows[] = {
        {"not found", FakeHttpReply::Make(404, "nincs")},
        {"busy server's page", FakeHttpReply::Make(503, "<html><body>503 Service Unavailable</body></html>")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The reply is taken by reference from the row, which outlives the server because both
        // belong to the same pass of the loop.
        FakeHttpServer server([&row](const FakeHttpRequest&) { return row.reply; });
        const QString url = QStringLiteral("http://127.0.0.1:%1/upd/setup_quillon_121.exe").arg(server.Port());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            services.ClearMessageBoxes();
            // The server's list grows over both attempts, so the count before this attempt is
            // needed to see that it sent something itself.
            const std::size_t asked = server.Requests().size();
            OnlineUpdateHelper helper;
            CDownloadDlg dialog(&helper, url, nullptr, folder.Path(QString()));
            EXPECT_EQ(RunDialog(dialog), int(QDialog::Rejected));
            const auto boxes = services.MessageBoxes();
            // ASSERT, since the next lines read boxes[0].
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].mainInstruction, QStringLiteral("Nem sikerült a frissítést letölteni!"));
            EXPECT_EQ(boxes[0].icon, int(platform::TD_ERROR_ICON));
            EXPECT_TRUE(services.opened.empty());
            EXPECT_TRUE(SetupRemembered());
            EXPECT_GT(server.Requests().size(), asked) << "the server was asked";
            // The leading star also matches the name with "tmp_" in front, so neither the
            // installer nor its temporary file may be left.
            EXPECT_EQ(QDir(folder.Path(QStringLiteral("Updates"))).entryList({QStringLiteral("*setup_quillon_121*")}, QDir::Files),
                      QStringList());
        }
    }
}

TEST_F(DownloadDialogTest, ProgressWithoutSizeAndCancelWhileTheThreadReports)
{
    FakeHttpServer server([](const FakeHttpRequest&) {
        // The reply gives no length and comes 1.5 seconds late, so the cancel below falls into a
        // download that is still running.
        FakeHttpReply reply = FakeHttpReply::Make(200, QByteArray(4096, 'M'), {}, false);
        reply.delayMs = 1500;
        return reply;
    });
    OnlineUpdateHelper helper;
    // Declared outside the block so that the progress object can be used after the dialog is
    // destroyed, as a running thread would do.
    std::shared_ptr<CDownloadProgress> progress;
    {
        CDownloadDlg dialog(&helper, QStringLiteral("http://127.0.0.1:%1/upd/setup_quillon_121.exe").arg(server.Port()),
                            nullptr, folder.Path(QString()));
        progress = dialog.Progress();
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&result](int r) { result = r; });
        dialog.open();
        // Waits for the connection, so that the thread is already busy with the request when the
        // button is pressed.
        testsupport::ProcessEventsUntil([&] { return server.Connections() > 0; });

        // A size below 1 KiB or none: the bar only moves, no percentage and no division by zero.
        dialog.SetTotal(500);
        // 400 of 500 bytes are both 0 in whole KiB. A maximum of 0 is how QProgressBar shows a
        // busy bar without a percentage.
        dialog.SetPosition(400);
        EXPECT_EQ(DownloadChild<QProgressBar>(dialog, "11169")->maximum(), 0);
        EXPECT_TRUE(DownloadChild<QLabel>(dialog, "11168")->text().isEmpty());

        // click() runs the handler directly, so the result can be checked without processing
        // events first.
        DownloadChild<QPushButton>(dialog, "2")->click();
        EXPECT_EQ(result, int(QDialog::Rejected));
        EXPECT_TRUE(progress->cancelled);
        // Two separate effects of the cancel: the flag tells the download to stop, and the
        // progress object no longer counts as active.
        EXPECT_FALSE(progress->Active());
    }
    // The thread may still report after the dialog is gone: nothing reaches it.
    progress->ShowText("Letoltes");
    progress->SetTotal(1 << 20);
    progress->SetPosition(1 << 19);
    // The thread must have ended before the files are looked at, or a temporary file could still
    // appear after the check.
    helper.WaitThreads();
    testsupport::ProcessEventsUntil([] { return true; });
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("Updates/tmp_setup_quillon_121.exe"))));
    EXPECT_TRUE(services.opened.empty());
}
