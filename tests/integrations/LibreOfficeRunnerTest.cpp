// The LibreOffice runner against a fake "soffice": its argument vector, private profile with
// macros off, results moved into place, failures that leave the target alone, time-out and
// cancel killing the whole process group.
#include "platform/LibreOfficeRunner.h"

#include "WordTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <csignal>

using platform::CLibreOfficeRunner;
using wordtest::CFakeSoffice;

namespace {

// Fixture for the runner tests. GoogleTest builds a new object for each test, so every test starts
// with its own fake soffice and its own temporary folder, and modes, recorded runs and leftover
// files do not carry over from one test to the next.
class LibreOfficeRunnerTest : public ::testing::Test
{
protected:
    CFakeSoffice soffice;
    QTemporaryDir work;
    // Writes a small document into the temporary folder and returns its path. The default name
    // holds a space and accented letters, so a path that gets split or wrongly encoded on its way
    // to the program would show. The file is closed when the function returns, before any
    // converter opens it.
    QString Source(const QString& name = QStringLiteral("Szerződés 1.docx"))
    {
        const QString path = work.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(CFakeSoffice::MakeDocx({}));
        return path;
    }
};

// Whether a process is gone (a zombie waiting for its parent counts as gone).
bool ProcessGone(qint64 pid)
{
    // Linux keeps this entry as long as the process exists, so a failed open means that it is
    // gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or brackets, so the search
    // runs from the end. In "123 (a) b) Z 1" the last bracket is the one after b, and two
    // characters further on stands the state, Z.
    const qsizetype close = text.lastIndexOf(')');
    // Without a bracket there was nothing to read, as when the process ends between the open and
    // the read; that counts as gone too.
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

} // namespace

TEST_F(LibreOfficeRunnerTest, ConvertsWithArgumentVectorAndPrivateProfileWithoutMacros)
{
    const QString source = Source();
    // The test does not create this folder, so it exists afterwards only if the conversion made
    // it.
    const QString out = work.filePath(QStringLiteral("out"));
    CLibreOfficeRunner runner(soffice.Program());
    const auto result = runner.Convert(source, QStringLiteral("pdf"), out);
    ASSERT_TRUE(result.Ok()) << result.error.toStdString();
    EXPECT_EQ(result.path, QDir(out).filePath(QStringLiteral("Szerződés 1.pdf")));
    // Compares the bytes with the fake's own PDF, so an empty or truncated result under the right
    // name would still fail.
    EXPECT_EQ(testsupport::ReadAll(result.path), soffice.Read(QStringLiteral("fixed.pdf")));

    const auto runs = soffice.Runs();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(runs.size(), 1u);
    const QStringList& argv = runs.front();
    ASSERT_FALSE(argv.isEmpty());
    EXPECT_TRUE(argv.front().startsWith(QStringLiteral("-env:UserInstallation=file:///")));
    EXPECT_TRUE(argv.contains(QStringLiteral("--headless")));
    // If the option were missing, indexOf would give -1 and at(0) would return the profile
    // argument, so the comparison fails instead of reading out of range.
    EXPECT_EQ(argv.at(argv.indexOf(QStringLiteral("--convert-to")) + 1), QStringLiteral("pdf"));
    // The source is one argument, absolute (never read as an option), and last.
    EXPECT_EQ(argv.back(), QFileInfo(source).absoluteFilePath());
    for (const QString& arg : argv)
        EXPECT_FALSE(arg.contains(QStringLiteral("macro:"), Qt::CaseInsensitive)) << arg.toStdString();

    // Read through the fake, because the profile folder itself no longer exists once Convert has
    // returned.
    const QByteArray xcu = soffice.Read(QStringLiteral("profile.xcu"));
    EXPECT_TRUE(xcu.contains("<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value>"));
    EXPECT_TRUE(xcu.contains("<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value>"));
    // The private profile and the staging folder are gone afterwards.
    const QString profile = QUrl(argv.front().mid(QStringLiteral("-env:UserInstallation=").size())).toLocalFile();
    EXPECT_FALSE(QFileInfo::exists(profile));
    // Lists hidden entries too, so a leftover dot-folder beside the result would fail the
    // comparison.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Szerződés 1.pdf")});
}

TEST_F(LibreOfficeRunnerTest, TargetNameReplacesAnExistingFileOnlyOnSuccess)
{
    const QString source = Source(QStringLiteral("a.docx"));
    const QString target = work.filePath(QStringLiteral("TempTxt.txt"));
    {
        QFile old(target);
        old.open(QIODevice::WriteOnly);
        old.write("old");
    }
    CLibreOfficeRunner runner(soffice.Program());
    // The failing run comes first, while the target still holds "old"; the second run with the
    // same arguments then shows that the target can be replaced at all.
    soffice.SetMode("fail");
    EXPECT_FALSE(runner.Convert(source, QStringLiteral("txt:Text"), work.path(), QStringLiteral("TempTxt.txt")).Ok());
    EXPECT_EQ(testsupport::ReadAll(target), QByteArray("old"));
    soffice.SetMode("");
    const auto result = runner.Convert(source, QStringLiteral("txt:Text"), work.path(), QStringLiteral("TempTxt.txt"));
    ASSERT_TRUE(result.Ok()) << result.error.toStdString();
    EXPECT_EQ(result.path, target);
    EXPECT_EQ(testsupport::ReadAll(target), QByteArray("plain text"));
}

TEST_F(LibreOfficeRunnerTest, FailuresGiveTheirTexts)
{
    const QString source = Source(QStringLiteral("a.docx"));
    struct Case
    {
        // Behaviour the fake is switched to before this row runs.
        const char* mode;
        QString program;
        QString source;
        QString targetName;
        // UTF-8 fragment of the message rather than the whole of it, so the wording around it may
        // change.
        const char* expected;
    } cases[] = {
        {"fail", soffice.Program(), source, {}, "kilépési kód: 3"},
        {"nothing", soffice.Program(), source, {}, "nem hozott létre fájlt"},
        {"", work.filePath(QStringLiteral("no-soffice")), source, {}, "nem található"},
        {"", soffice.Program(), work.filePath(QStringLiteral("missing.docx")), {}, "forrásfájl nem található"},
        {"", soffice.Program(), source, QStringLiteral("../escape.pdf"), "Érvénytelen célfájlnév"},
    };
    // A new runner for each row, as the program path is given to its constructor. The expected
    // fragment is printed on failure to tell which row broke.
    for (const Case& c : cases) {
        soffice.SetMode(c.mode);
        const auto result = CLibreOfficeRunner(c.program).Convert(c.source, QStringLiteral("pdf"),
                                                                 work.filePath(QStringLiteral("out")), c.targetName);
        EXPECT_FALSE(result.Ok()) << c.expected;
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.expected))) << result.error.toStdString();
    }
    // "../escape.pdf" seen from the "out" folder is "escape.pdf" in the folder above, so that is
    // where a file would have landed.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("escape.pdf"))));
}

TEST_F(LibreOfficeRunnerTest, TimeOutAndCancelKillTheWholeProcessGroup)
{
    const QString source = Source(QStringLiteral("a.docx"));
    for (const bool cancel : {false, true}) {
        // Files left from the first round would make started() true at once in the second, and the
        // final check would then look at processes that are long dead.
        QFile::remove(soffice.Path(QStringLiteral("pid")));
        QFile::remove(soffice.Path(QStringLiteral("child")));
        soffice.SetMode("hang");
        // The script has written both its pid and its child's (the child's file is written last).
        const auto started = [&] { return soffice.Read(QStringLiteral("child")).trimmed().toLongLong() > 0; };
        CLibreOfficeRunner runner(soffice.Program());
        if (cancel) {
            // Asks for the cancel only once the child exists, so there is a whole group to end and
            // not just the script.
            runner.SetCancelCheck(started);
        } else {
            // The time-out ends the run, but not before the script has started its child.
            runner.SetTimeout(700);
            // Holds the runner inside its own check until the child is there, then returns false,
            // so this round can end only through the time-out.
            runner.SetCancelCheck([&] {
                // Looks every 20 ms and gives up after 60 seconds, so a script that never starts
                // its child cannot block the test for good.
                for (QDeadlineTimer deadline(60000); !started() && !deadline.hasExpired();)
                    QThread::msleep(20);
                return false;
            });
        }
        const auto result = runner.Convert(source, QStringLiteral("pdf"), work.path());
        EXPECT_FALSE(result.Ok());
        EXPECT_TRUE(result.error.contains(cancel ? QStringLiteral("megszakítva") : QStringLiteral("időkorlát")))
            << result.error.toStdString();
        const qint64 script = soffice.Read(QStringLiteral("pid")).trimmed().toLongLong();
        const qint64 child = soffice.Read(QStringLiteral("child")).trimmed().toLongLong();
        // A missing file reads as 0, and /proc/0 does not exist, so ProcessGone would report
        // success without having checked a real process.
        ASSERT_GT(child, 0);
        // The script's own child (another process of the group) went with it.
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return ProcessGone(child) && ProcessGone(script); }));
    }
}

TEST_F(LibreOfficeRunnerTest, ProbeAsksForTheVersion)
{
    CLibreOfficeRunner runner(soffice.Program());
    EXPECT_TRUE(runner.Probe());
    // The latest recorded run is the one Probe has just made.
    EXPECT_TRUE(soffice.Runs().back().contains(QStringLiteral("--version")));
    soffice.SetMode("fail");
    EXPECT_FALSE(runner.Probe());
    // A program that does not exist gives a plain false as well, like one that starts and fails.
    EXPECT_FALSE(CLibreOfficeRunner(work.filePath(QStringLiteral("none"))).Probe());

    // The program named by the override wins over the setting and the PATH.
    CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    EXPECT_EQ(CLibreOfficeRunner::FindProgram(), soffice.Program());
    // The override belongs to the class, not to a runner, so it would outlive this test and steer
    // later ones if it were not cleared.
    CLibreOfficeRunner::SetProgramOverride({});
}
