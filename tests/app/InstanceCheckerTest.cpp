#include "app/CCommandLine.h"
#include "app/CInstanceChecker.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <limits>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testsupport::ProcessEventsUntil;

namespace {

struct InstanceFixture : ::testing::Test
{
    // A short path: socket paths are limited to 107 bytes.
    QTemporaryDir dir{QStringLiteral("/tmp/qlic-XXXXXX")};
    QString folder = dir.path();
    QObject owner;
    QStringList received;

    bool RegisterFirst(CInstanceChecker& first)
    {
        return first.LockStartup() && !first.IsAnotherInstanceRunning()
               && first.RegisterThisInstance(
                   [this](const QString& line, const QString& cwd) { received << line << cwd; }, &owner);
    }

    // Runs the helper as the second copy; returns its exit code.
    int RunSecond(const QStringList& args, const QString& workDir)
    {
        QProcess second;
        second.setWorkingDirectory(workDir);
        second.start(QStringLiteral(QUILLON_INSTANCE_HELPER),
                     QStringList{folder, QStringLiteral("QUILLON.InstanceChecker")} + args);
        if (!second.waitForStarted(10000))
            return -1;
        ProcessEventsUntil([&] { return second.state() == QProcess::NotRunning; });
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }
};

TEST_F(InstanceFixture, SecondProcessHandsOverItsCommandLineAndFolder)
{
    CInstanceChecker first(QStringLiteral("quillon.InstanceChecker"), folder);
    ASSERT_TRUE(RegisterFirst(first));
    // The mapping name is case-folded: another spelling of the program name finds this copy.
    EXPECT_EQ(first.GetMappingName(), QStringLiteral("quillon.instancechecker_cinstancechecker_mmf"));
    QFile::Permissions perms = QFile::permissions(first.SocketPath());
    EXPECT_FALSE(perms & (QFile::ReadOther | QFile::WriteOther));

    ASSERT_EQ(RunSecond({QStringLiteral("rel/a b.vyx"), QStringLiteral("-tCím")}, QDir::tempPath()), 0);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(SplitCommandLine(received[0]), (QStringList{QStringLiteral("rel/a b.vyx"), QStringLiteral("-tCím")}));
    EXPECT_EQ(received[1], QDir(QDir::tempPath()).canonicalPath());

    // Without arguments the empty command line still arrives.
    received.clear();
    ASSERT_EQ(RunSecond({}, folder), 0);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], QString());
}

// The listening server goes with the checker that made it, though its owner stays: the object
// that registered the copy goes with its checker, and no hand-over may reach it afterwards.
TEST_F(InstanceFixture, TheServerStopsWithItsChecker)
{
    {
        CInstanceChecker first(QStringLiteral("quillon.InstanceChecker"), folder);
        ASSERT_TRUE(RegisterFirst(first));
        ASSERT_NE(first.Server(), nullptr);
    }
    EXPECT_TRUE(owner.findChildren<CInstanceServer*>().isEmpty());
    CInstanceChecker second(QStringLiteral("quillon.InstanceChecker"), folder);
    ASSERT_TRUE(second.LockStartup());
    EXPECT_FALSE(second.IsAnotherInstanceRunning());
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(InstanceFixture, DeadCopysSocketIsRemovedUnderTheLock)
{
    CInstanceChecker checker(QStringLiteral("quillon.InstanceChecker"), folder);
    // A socket file nobody listens on, as a killed copy leaves it.
    const QByteArray path = QFile::encodeName(checker.SocketPath());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(QFile::exists(checker.SocketPath()));

    // Without the lock nothing is removed.
    EXPECT_FALSE(checker.IsAnotherInstanceRunning());
    EXPECT_TRUE(QFile::exists(checker.SocketPath()));
    ASSERT_TRUE(RegisterFirst(checker));
    EXPECT_EQ(RunSecond({QStringLiteral("x.vyx")}, folder), 0);
}

TEST_F(InstanceFixture, SilentReceiverAndBadMessages)
{
    CInstanceChecker checker(QStringLiteral("quillon.InstanceChecker"), folder);
    {
        // A listener that never answers: the hand-over fails after its time-out.
        QLocalServer silent;
        ASSERT_TRUE(silent.listen(checker.SocketPath()));
        QString why;
        EXPECT_FALSE(checker.HandOverToRunningInstance(QStringLiteral("a.vyx"), 300, &why));
        EXPECT_EQ(why, QStringLiteral("no acknowledgement"));
    }
    EXPECT_EQ(RunSecond({QStringLiteral("a.vyx")}, folder), 2); // nobody runs now

    ASSERT_TRUE(RegisterFirst(checker));
    // Oversized, truncated and foreign messages are dropped without reaching the receiver.
    const QByteArray messages[] = {
        QByteArray("QLIC") + QByteArray::fromHex("00003000") + QByteArray(64, 'x'),
        QByteArray("QLIC") + QByteArray::fromHex("0a000000") + QByteArray("R\0M\0", 4),
        QByteArray("HELLO WORLD"),
        QByteArray("QLIC") + QByteArray::fromHex("04000000") + QByteArray("x\0y\0", 4),
    };
    for (const QByteArray& message : messages) {
        QLocalSocket client;
        client.connectToServer(checker.SocketPath());
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write(message);
        client.flush();
        if (message.startsWith("QLIC\x0a"))
            client.disconnectFromServer();
        ProcessEventsUntil([&] {
            return client.state() == QLocalSocket::UnconnectedState || checker.Server()->Received() > 0;
        });
    }
    EXPECT_EQ(checker.Server()->Received(), 0);
    EXPECT_TRUE(received.isEmpty());
    // The server still serves a proper hand-over afterwards.
    EXPECT_EQ(RunSecond({QStringLiteral("ok.vyx")}, folder), 0);
    EXPECT_EQ(received.value(0), QStringLiteral("ok.vyx"));
}

// Lock files a start may find: left by a killed copy, garbage, unreadable, or held by a live
// copy of another machine. None may keep a start waiting past its wait. Run as an ordinary user:
// root reads the unreadable file all the same.
TEST_F(InstanceFixture, LeftOverLockFilesNeverHoldAStart)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    struct LockCase
    {
        const char* what;
        QByteArray content;
        QFile::Permissions permissions;
        bool taken;
    };
    const QByteArray deadPid = QByteArray::number(std::numeric_limits<int>::max() - 1);
    const LockCase cases[] = {
        {"killed copy", deadPid + "\nquillon\n" + QSysInfo::machineHostName().toUtf8() + "\n",
         QFile::ReadOwner | QFile::WriteOwner, true},
        {"garbage", QByteArray("\xff\xfe not a lock \x01", 15), QFile::ReadOwner | QFile::WriteOwner, true},
        {"empty", QByteArray(), QFile::ReadOwner | QFile::WriteOwner, true},
        {"unreadable", QByteArray::number(getpid()) + "\nquillon\n", QFile::Permissions(), true},
        {"live copy elsewhere", QByteArray::number(getpid()) + "\nquillon\nanother-host\n",
         QFile::ReadOwner | QFile::WriteOwner, false},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInstanceChecker checker(QStringLiteral("quillon.InstanceChecker"), folder);
        QFile::remove(checker.LockPath());
        {
            QFile file(checker.LockPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        QFile::setPermissions(checker.LockPath(), c.permissions);
        EXPECT_EQ(checker.LockStartup(300), c.taken);
        EXPECT_EQ(checker.HoldsStartupLock(), c.taken);
        // Once released, the next start takes the lock at once.
        checker.ReleaseStartupLock();
        if (c.taken) {
            CInstanceChecker next(QStringLiteral("quillon.InstanceChecker"), folder);
            EXPECT_TRUE(next.LockStartup(0));
        }
        QFile::setPermissions(checker.LockPath(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(checker.LockPath());
    }
}

// A copy whose exit has begun takes a hand-over's connection but never answers, and closes it
// as it ends (another process: this test program again). The start is told so, not a silent
// copy's "no acknowledgement" (which ends the start with "A program már fut, de nem válaszol"),
// waits for that copy's end, and then finds no copy running: it goes on as a copy of its own.
TEST_F(InstanceFixture, ACopyEndingUnansweredIsToldApartFromASilentOne)
{
    CInstanceChecker checker(QStringLiteral("quillon.InstanceChecker"), folder);
    ASSERT_TRUE(checker.LockStartup());
    QProcess ending;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_TEST_ENDING_SOCKET"), checker.SocketPath());
    const QString ready = folder + QStringLiteral("/listens");
    env.insert(QStringLiteral("QUILLON_TEST_ENDING_READY"), ready);
    ending.setProcessEnvironment(env);
    ending.setProcessChannelMode(QProcess::ForwardedChannels);
    ending.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=EndingCopy.DISABLED_TakesAHandOverAndEndsUnanswered"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(ending.waitForStarted(10000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFile::exists(ready) || ending.state() == QProcess::NotRunning; }));
    QString why;
    EXPECT_FALSE(checker.HandOverToRunningInstance(QStringLiteral("a.vyx"), 30000, &why));
    EXPECT_EQ(why, QString::fromUtf16(CInstanceChecker::kCopyEnded));
    EXPECT_TRUE(checker.WaitForPeerEnd(30000));
    EXPECT_FALSE(checker.IsAnotherInstanceRunning());
    ending.waitForFinished(10000);
}

// Run only by the test above, in a process of its own: a copy's socket that takes one hand-over,
// reads it, and ends without an answer.
TEST(EndingCopy, DISABLED_TakesAHandOverAndEndsUnanswered)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(qEnvironmentVariable("QUILLON_TEST_ENDING_SOCKET")));
    QFile ready(qEnvironmentVariable("QUILLON_TEST_ENDING_READY"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly)); // the socket answers from now on
    ready.close();
    ASSERT_TRUE(server.waitForNewConnection(30000));
    QLocalSocket* socket = server.nextPendingConnection();
    ASSERT_NE(socket, nullptr);
    socket->waitForReadyRead(10000);
    QThread::msleep(200);
}

// A running copy that drops a hand-over's connection unanswered (a message it refuses, a sender it
// took for one that stopped half-way) still runs and still listens: it is no copy in its exit.
// The start is not told "ended" for it, so it does not wait for a copy that is not ending before
// it says "A program már fut, de nem válaszol".
TEST_F(InstanceFixture, ALiveCopyThatDropsTheConnectionIsNotTakenForAnEndingOne)
{
    CInstanceChecker checker(QStringLiteral("quillon.InstanceChecker"), folder);
    ASSERT_TRUE(checker.LockStartup());
    QProcess dropping;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_TEST_ENDING_SOCKET"), checker.SocketPath());
    const QString ready = folder + QStringLiteral("/listens");
    env.insert(QStringLiteral("QUILLON_TEST_ENDING_READY"), ready);
    dropping.setProcessEnvironment(env);
    dropping.setProcessChannelMode(QProcess::ForwardedChannels);
    dropping.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=DroppingCopy.DISABLED_DropsAHandOverAndListensOn"),
                    QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(dropping.waitForStarted(10000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFile::exists(ready) || dropping.state() == QProcess::NotRunning; }));
    QString why;
    EXPECT_FALSE(checker.HandOverToRunningInstance(QStringLiteral("a.vyx"), 30000, &why));
    EXPECT_NE(why, QString::fromUtf16(CInstanceChecker::kCopyEnded)) << "the copy still runs and listens";
    EXPECT_TRUE(checker.IsAnotherInstanceRunning());
    dropping.kill();
    dropping.waitForFinished(10000);
}

// Run only by the test above, in a process of its own: a copy's socket that takes one hand-over,
// reads it, drops it unanswered and goes on listening.
TEST(DroppingCopy, DISABLED_DropsAHandOverAndListensOn)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(qEnvironmentVariable("QUILLON_TEST_ENDING_SOCKET")));
    QFile ready(qEnvironmentVariable("QUILLON_TEST_ENDING_READY"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    ASSERT_TRUE(server.waitForNewConnection(30000));
    QLocalSocket* socket = server.nextPendingConnection();
    ASSERT_NE(socket, nullptr);
    socket->waitForReadyRead(10000);
    socket->abort();
    // Still running: it takes further connections for a while.
    for (int i = 0; i < 60; ++i)
        if (server.waitForNewConnection(1000))
            delete server.nextPendingConnection();
}

TEST(InstanceChecker, RuntimeFolderIsPrivate)
{
    const QString folder = CInstanceChecker::RuntimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, getuid());
}

} // namespace
