// Two real starts of the program side by side: a "-d" copy, which never registers for hand-overs,
// and a plain start with a file. The plain start must not wait for the "-d" copy's start-up
// lock: it opens its file (seen in the recent-file list of the shared profile) within seconds.
#include "tests/app/ProgramRun.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using testsupport::ProgramRun;

QString SecondStartRecentFile(const QString& home)
{
    QSettings profile(home + QStringLiteral("/config/KvrEditor_v3.ini"), QSettings::IniFormat);
    return profile.value(QStringLiteral("Recent File List/File1")).toString();
}

QString SecondStartProfileVersion(const QString& home)
{
    QSettings profile(home + QStringLiteral("/config/KvrEditor_v3.ini"), QSettings::IniFormat);
    return profile.value(QStringLiteral("LocalSettings3/Version")).toString();
}

TEST(SecondStart, PlainStartWithAFileOpensItWhileADesignerCopyRuns)
{
    // A short path: the instance socket lies below it.
    QTemporaryDir home(QStringLiteral("/tmp/qss-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QString file = home.filePath(QStringLiteral("Elso.vyx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    ProgramRun designer(home.path(), {QStringLiteral("-d")});
    // The "-d" copy is well into its start-up once it has written its profile's version.
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !SecondStartProfileVersion(home.path()).isEmpty() || !designer.Running();
    }));
    ASSERT_TRUE(designer.Running());

    ProgramRun plain(home.path(), {file});
    const bool opened = testsupport::ProcessEventsUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return SecondStartRecentFile(home.path()) == file || !plain.Running();
    });
    EXPECT_TRUE(opened) << "the plain start neither opened its file nor ended";
    EXPECT_EQ(SecondStartRecentFile(home.path()), file);
    EXPECT_TRUE(plain.Running());
    EXPECT_TRUE(designer.Running());
}

} // namespace
