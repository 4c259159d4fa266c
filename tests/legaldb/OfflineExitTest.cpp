// Kilépés with a legal-database file that never answers (a named pipe without a writer stands for
// a share that stopped): the program, started as a process of its own over such an installation,
// ends within seconds, cleanly, and a second start shows its window. The test binary is also that
// program: with QUILLON_TEST_INI_FOLDER set it starts the application as the program's main does
// (the command line stays the program's own).
#include "LegalDbTestSupport.h"

#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "integrations/views/WebEngineSandbox.h"
#include "legaldb/COffline.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// The web engine's own allocator pairs new and delete of different sizes inside Chromium.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace {

// The program's side: starts over the installation, says "WINDOW" once its window shows, and
// once the start-up worker has waited in a file read for half a second says "KILEPES" and
// chooses Fájl > Kilépés. The result is the program's own.
int OfflineExitRunProgram(int argc, char** argv, const QString& iniFolder)
{
    const bool sandboxSwitchedOff = PrepareWebEngineSandbox();
    (void)sandboxSwitchedOff;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    CGuiAppServices services;
    services.Profile().WriteProfileString(QStringLiteral("LegalDb"), QStringLiteral("IniFolder"),
                                          iniFolder);
    CKvrEditorApp app(services);
    int rc = 1;
    if (app.InitInstance()) {
        bool windowTold = false;
        int stuckTurns = 0;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* frame = qobject_cast<CMainFrame*>(app.MainWindow());
            if (!frame)
                return;
            if (!windowTold && frame->isVisible()) {
                windowTold = true;
                std::printf("WINDOW\n");
                std::fflush(stdout);
            }
            stuckTurns = theOffline.InFileRead() ? stuckTurns + 1 : 0;
            if (windowTold && stuckTurns == 5) {
                poll.stop();
                std::printf("KILEPES\n");
                std::fflush(stdout);
                frame->Action(CMainFrame::kCmdAppExit)->trigger();
            }
        });
        poll.start();
        rc = QApplication::exec();
    }
    return app.ExitInstance(rc);
}

// One run of the program over the installation: its output and how it ended. A run that does not
// end within its time is killed.
struct OfflineExitRun
{
    bool started = false;
    bool toldWindow = false;
    bool choseExit = false;
    bool ended = false;
    qint64 msAfterExit = -1;
    int exitCode = -1;
    QByteArray output;
};

OfflineExitRun OfflineExitStart(const QString& home, const std::string& iniFolder)
{
    OfflineExitRun run;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.insert(QStringLiteral("QUILLON_TEST_INI_FOLDER"), QString::fromStdString(iniFolder));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {});
    run.started = process.waitForStarted(10000);
    if (!run.started)
        return run;
    // The start (slow under the sanitizers) until the worker waits in the file.
    QElapsedTimer clock;
    clock.start();
    while (!run.output.contains("KILEPES\n") && process.state() == QProcess::Running && clock.elapsed() < 90000) {
        process.waitForReadyRead(200);
        run.output += process.readAllStandardOutput();
    }
    run.toldWindow = run.output.contains("WINDOW\n");
    run.choseExit = run.output.contains("KILEPES\n");
    if (run.choseExit) {
        clock.restart();
        run.ended = process.waitForFinished(15000);
        run.msAfterExit = clock.elapsed();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
    run.output += process.readAllStandardOutput();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

TEST(OfflineExit, KilepesEndsTheProgramWhileALegalDatabaseFileDoesNotAnswer)
{
    struct Case
    {
        const char* what;
        const char* silentFile;
    } const cases[] = {
        {"centre file", "install/db05/05cent_irat.mn1"},
        {"description file", "install/prog/dvddatabase.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        legaldbtest::CInstall dir;
        legaldbtest::WriteStartInstallation(dir, "install/", "Jogszabalyok",
                                            "1 IRAT 0 BERLET.HTM ~Berleti szerzodes minta\r\n");
        const std::string silent = dir.Path(c.silentFile);
        ASSERT_EQ(::unlink(silent.c_str()), 0);
        ASSERT_EQ(::mkfifo(silent.c_str(), 0600), 0);
        // A short path: the instance socket lies below it.
        QTemporaryDir home(QStringLiteral("/tmp/qoe-XXXXXX"));
        ASSERT_TRUE(home.isValid());

        // Two starts one after the other: each shows its window and ends after Kilépés, the
        // second because the first is gone.
        for (const char* start : {"first start", "second start"}) {
            SCOPED_TRACE(start);
            const OfflineExitRun run = OfflineExitStart(home.path(), dir.Path("install/ini"));
            ASSERT_TRUE(run.started);
            EXPECT_TRUE(run.toldWindow) << run.output.constData();
            ASSERT_TRUE(run.choseExit) << "the worker never waited in the file; output: " << run.output.constData();
            EXPECT_TRUE(run.ended) << "still running " << run.msAfterExit << " ms after Kilépés (killed)";
            EXPECT_EQ(run.exitCode, 0);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const QString ini = qEnvironmentVariable("QUILLON_TEST_INI_FOLDER"); !ini.isEmpty())
        return OfflineExitRunProgram(argc, argv, ini);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
