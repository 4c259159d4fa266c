// The ordinary user's road of the permission tests: the child really runs without root, in a
// home of its own, and finds what the root side prepared; a child that kept root fails.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The variable by which the helper's child knows itself (it names the prepared folder).
constexpr char kChildVariable[] = "QUILLON_TEST_ORDINARY_USER_FIXTURE";

TEST(RunAsOrdinaryUser, ChildRunsWithoutRootAndFindsThePreparedFolder)
{
    if (testsupport::RunAsOrdinaryUser([](const QString& folder) {
            QFile file(folder + QStringLiteral("/gyoker.txt"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("root");
            file.close();
            ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        }))
        return;
    EXPECT_NE(::geteuid(), 0u);
    EXPECT_NE(::getuid(), 0u);
    const QString fixture = testsupport::OrdinaryUserFixture();
    if (fixture.isEmpty())
        return; // an ordinary user running the suite itself: nothing was prepared
    // The child: user and group 65534 without root's supplementary groups.
    EXPECT_EQ(::getuid(), 65534u);
    EXPECT_EQ(::getegid(), 65534u);
    EXPECT_EQ(::getgroups(0, nullptr), 0);
    // Root's file can be read, not written; the home is the child's own.
    QFile prepared(fixture + QStringLiteral("/gyoker.txt"));
    ASSERT_TRUE(prepared.open(QIODevice::ReadOnly));
    EXPECT_EQ(prepared.readAll(), QByteArray("root"));
    prepared.close();
    EXPECT_FALSE(QFile(prepared.fileName()).open(QIODevice::WriteOnly | QIODevice::Append));
    QFile own(QDir::homePath() + QStringLiteral("/sajat.txt"));
    EXPECT_TRUE(own.open(QIODevice::WriteOnly));
    EXPECT_EQ(QFileInfo(QDir::homePath()).ownerId(), ::getuid());
}

// A child whose privileges were not dropped: the helper fails the test instead of passing it
// as root (or starting yet another child).
TEST(RunAsOrdinaryUser, AChildStillRunningAsRootFails)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    qputenv(kChildVariable, QDir::tempPath().toLocal8Bit());
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(testsupport::RunAsOrdinaryUser()), "runs as root");
    qunsetenv(kChildVariable);
}

} // namespace
