#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

CTempFolder::CTempFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/quillon-test-XXXXXX"))
{
}

QString CTempFolder::Path(const QString& name) const
{
    return m_dir.filePath(name);
}

QString CTempFolder::Write(const QString& name, const QByteArray& bytes) const
{
    const QString path = Path(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString DataPath(const QString& name)
{
    // QUILLON_TEST_DATA overrides the folder the build knows.
    QString root = QString::fromLocal8Bit(qgetenv("QUILLON_TEST_DATA"));
    if (root.isEmpty())
        root = QStringLiteral(QUILLON_TEST_DATA_DIR);
    return root + QLatin1Char('/') + name;
}

QString ShotPath(const QString& name)
{
    QString folder = qEnvironmentVariable("QUILLON_SHOTS");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    if (!QFileInfo(folder).isWritable())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + name;
}

bool ProcessEventsUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

namespace {

constexpr uid_t kOrdinaryUid = 65534;
constexpr gid_t kOrdinaryGid = 65534;
constexpr char kFixtureVariable[] = "QUILLON_TEST_ORDINARY_USER_FIXTURE";

// A fresh folder under the temporary folder, given to the ordinary user or opened to everyone.
bool MakeFolderFor(QTemporaryDir& folder, bool own)
{
    if (!folder.isValid())
        return false;
    const QByteArray path = QFile::encodeName(folder.path());
    return own ? ::chown(path.constData(), kOrdinaryUid, kOrdinaryGid) == 0 : ::chmod(path.constData(), 0777) == 0;
}

} // namespace

bool RunAsOrdinaryUser(const std::function<void(const QString& folder)>& prepare)
{
    // The child is known by the fixture folder in its environment. A child that kept root
    // would pass without ever taking the ordinary user's road (and start a child of its own).
    if (qEnvironmentVariableIsSet(kFixtureVariable) && (::geteuid() == 0 || ::getuid() == 0)) {
        ADD_FAILURE() << "the child meant for uid " << kOrdinaryUid << " runs as root";
        return true;
    }
    if (::geteuid() != 0)
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) {
        ADD_FAILURE() << "RunAsOrdinaryUser outside a test";
        return true;
    }
    // The child runs this program as the ordinary user: every folder on its path must let
    // others through. A build below a closed folder cannot take this road at all.
    for (QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();;
         folder = QFileInfo(folder).absolutePath()) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !(info.st_mode & S_IXOTH)) {
            [&] { GTEST_SKIP() << "the folder " << folder.toStdString() << " is closed to an ordinary user"; }();
            return true;
        }
        if (folder == QStringLiteral("/"))
            break;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillon-user-XXXXXX"));
    QTemporaryDir fixture(QDir::tempPath() + QStringLiteral("/quillon-fixture-XXXXXX"));
    if (!MakeFolderFor(home, true) || !MakeFolderFor(fixture, false)) {
        ADD_FAILURE() << "the ordinary user's folders cannot be made";
        return true;
    }
    const QString runtime = home.filePath(QStringLiteral("run"));
    if (!QDir().mkpath(runtime) || ::chown(QFile::encodeName(runtime).constData(), kOrdinaryUid, kOrdinaryGid) != 0 ||
        ::chmod(QFile::encodeName(runtime).constData(), 0700) != 0) {
        ADD_FAILURE() << "the ordinary user's runtime folder cannot be made";
        return true;
    }
    if (prepare)
        prepare(fixture.path());
    if (::testing::Test::HasFatalFailure())
        return true;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QUILLON_HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QString::fromLatin1(kFixtureVariable), fixture.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "GTEST_OUTPUT",
                             "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        environment.remove(QString::fromLatin1(name));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=%1.%2")
                            .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(home.path());
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    // Only async-signal-safe calls between fork and exec; a failed drop never runs the test.
    child.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryGid) != 0 || ::setuid(kOrdinaryUid) != 0)
            ::_exit(126);
    });
    child.start();
    if (!child.waitForStarted() || !child.waitForFinished(-1)) {
        ADD_FAILURE() << "the test could not run as an ordinary user: " << child.errorString().toStdString();
        return true;
    }
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the test failed as uid " << kOrdinaryUid << " (its output is above)";
    // The child's files (owned by the ordinary user) go with the folders.
    return true;
}

QString OrdinaryUserFixture()
{
    return ::geteuid() == 0 ? QString() : QString::fromLocal8Bit(qgetenv(kFixtureVariable));
}

bool SkipRowWithoutRoot(const char* row)
{
    if (::geteuid() == 0)
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Not gtest's own "[  SKIPPED ]": CTest would take the whole test, the rows that ran
    // included, for skipped.
    std::printf("[ SKIPPED ROW ] %s.%s: \"%s\" (another owner's files need root to make)\n",
                test ? test->test_suite_name() : "?", test ? test->name() : "?", row);
    std::fflush(stdout);
    return true;
}

} // namespace testsupport
