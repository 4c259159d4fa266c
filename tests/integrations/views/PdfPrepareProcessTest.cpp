// The qpdf stage of preparing a PDF in its own process (quillon-pdfprepare): on files whose reading
// qpdf cannot stop from inside (a 20 KB file holding 10 million integers in an object stream, a
// large file with a wrong startxref that qpdf rebuilds), Mégse ends the preparation at once, the
// time limit refuses the file as too slow, the memory budget (the stage's and the engine's load's)
// refuses it with its own words, and in every case the process is gone and nothing half written
// stays; it also ends with the program that started it. A stage program that cannot start leaves
// the file to the engine's road, named; a copy that cannot fit is refused before any of it.

#include "integrations/views/PdfPrepareStage.h"
#include "integrations/views/PdfSafeLoad.h"
#include "tests/integrations/views/PdfHostileFiles.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <set>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using namespace pdftestfiles;

// The processes of the helper programs (the preparation's, and the engine's load when engine is
// true) that this test program started.
std::set<pid_t> StageProcesses(bool engine = false)
{
    std::set<pid_t> found;
    const QString own = QString::number(::getpid());
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        const QByteArray stat = testsupport::ReadAll(u"/proc/%1/stat"_s.arg(entry));
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        // The kernel keeps a program's first 15 characters.
        const QByteArray name = open < 0 || close < 0 ? QByteArray() : stat.mid(open + 1, close - open - 1);
        if (name != "quillon-pdfprep" && !(engine && name == "quillon-pdfprob"))
            continue;
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1] == own.toLatin1())
            found.insert(pid);
    }
    return found;
}

bool Gone(pid_t pid)
{
    const QByteArray stat = testsupport::ReadAll(u"/proc/%1/stat"_s.arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// A tmpfs of kilobytes mounted on folder while this lives (root only; mounted says whether it is).
struct CSmallFolder
{
    CSmallFolder(const QString& folder, int kilobytes) : target(QFile::encodeName(folder))
    {
        const QByteArray size = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        mounted = ::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, size.constData()) == 0;
    }
    ~CSmallFolder()
    {
        if (mounted)
            ::umount2(target.constData(), MNT_DETACH);
    }
    CSmallFolder(const CSmallFolder&) = delete;
    CSmallFolder& operator=(const CSmallFolder&) = delete;
    QByteArray target;
    bool mounted = false;
};

class PdfPrepareProcessTest : public ::testing::Test
{
protected:
    testsupport::CTempFolder folder;
    // Options that never let the engine's road decide: its program is missing.
    CDrawablePdf::SOptions Options()
    {
        CDrawablePdf::SOptions options;
        options.tempFolder = folder.Path(u"tmp"_s);
        QDir().mkpath(options.tempFolder);
        options.engineProbe = folder.Path(u"nincs/quillon-pdfprobe"_s);
        return options;
    }
    // The files in the temporary folder's private folders (their lock left out), by name.
    QStringList CopiesLeft()
    {
        QStringList found;
        const QDir temp(folder.Path(u"tmp"_s));
        for (const QString& name : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& file : QDir(temp.filePath(name)).entryList(QDir::Files | QDir::NoDotAndDotDot))
                if (file != u".zar"_s)
                    found << file;
        return found;
    }
};

// Mégse while qpdf holds each file: Cancelled shortly after, and the process it ran in is gone.
TEST_F(PdfPrepareProcessTest, MegseEndsTheStageAtOnceAndLeavesNoProcess)
{
    // Mégse once the progress has reached `after` (the integers: the copy's writing, where qpdf
    // reads the array; the large file: its repair, at once).
    struct SRow
    {
        const char* name;
        QByteArray bytes;
        int after;
    };
    const SRow rows[] = {
        {"10 million integers in an object stream", pdfhostilefiles::TenMillionIntegers(), 40},
        {"a large file with a wrong startxref", QByteArray(), 0},
    };
    int n = 0;
    for (const auto& [name, bytes, after] : rows) {
        SCOPED_TRACE(name);
        const CHangGuard guard(name, kRowLimit);
        QString path = folder.Path(u"ellenseges%1.pdf"_s.arg(++n));
        if (bytes.isEmpty())
            ASSERT_TRUE(pdfhostilefiles::WriteLargeWithWrongStartxref(path, 96));
        else
            path = folder.Write(u"ellenseges%1.pdf"_s.arg(n), bytes);
        CDrawablePdf::SOptions options = Options();
        options.prepareMemoryMb = 1 << 20; // only the cancel ends it
        std::set<pid_t> seen;
        QElapsedTimer sinceStart;
        sinceStart.start();
        QElapsedTimer sinceMegse;
        std::atomic<bool> megse = false;
        // Mégse 300 ms after the progress reached its row's point (or at 5 s).
        std::atomic<int> reached = -1;
        options.progress = [&reached](int percent) { reached = std::max(reached.load(), percent); };
        QElapsedTimer sinceReached;
        options.cancelled = [&, after = after] {
            if (megse)
                return true;
            const std::set<pid_t> now = StageProcesses();
            seen.insert(now.begin(), now.end());
            if (reached >= after && !sinceReached.isValid())
                sinceReached.start();
            if ((sinceReached.isValid() && sinceReached.elapsed() > 300) || sinceStart.elapsed() > 5000) {
                megse = true;
                sinceMegse.start();
            }
            return megse.load();
        };
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        ASSERT_TRUE(megse);
        EXPECT_EQ(drawable->Status(), CDrawablePdf::EStatus::Cancelled);
        // Ended at once (a bound far above the tenth of a second it takes; qpdf's reading in the
        // program itself went on for tens of seconds after Mégse).
        EXPECT_LT(sinceMegse.elapsed(), 5000);
        EXPECT_FALSE(seen.empty());
        for (pid_t pid : seen)
            EXPECT_TRUE(Gone(pid)) << pid;
    }
}

// The time limit and the memory budget, each past: the file shown as the engine reads it, the band
// naming the limit, or refused with its reason (the stage's, or the engine's load's where it was
// stopped too); every process gone, and nothing the stopped stage wrote left beside the engine's
// copy. The integers' file holds them in an object the engine never reads; the page's, in the
// page's own dictionary, which the engine reads too. A stand-in stage writes half a copy and waits.
TEST_F(PdfPrepareProcessTest, TheTimeLimitAndTheMemoryBudgetRefuseTheFile)
{
    const QString integers = folder.Write(u"egeszek.pdf"_s, pdfhostilefiles::TenMillionIntegers());
    const QString page = folder.Write(u"oldal.pdf"_s, pdfhostilefiles::PageOfTenMillionIntegers());
    const QString ordinary = folder.Write(u"egy.pdf"_s, MakePdf(OnePage("3 0 R")));
    const QString halfCopy =
        folder.Write(u"felig-ir"_s, "#!/bin/sh\nprintf '%%PDF-1.7 felig' > \"$2\"\nexec sleep 600\n");
    ASSERT_EQ(::chmod(QFile::encodeName(halfCopy).constData(), 0755), 0);
    using EStatus = CDrawablePdf::EStatus;
    struct SRow
    {
        const char* name;
        QString path;
        QString stage; // empty: the program's own
        int timeLimitMs;
        qint64 memoryMb;
        bool engine; // the engine's own load program is there (else: missing)
        EStatus status;
        const char16_t* said; // the reason of a refusal, the band over the pages shown
    };
    const SRow rows[] = {
        {"the time limit", integers, {}, 1000, 1 << 20, false, EStatus::Rejected, CDrawablePdf::kTooSlowReason},
        {"the memory budget", integers, {}, 600000, 120, false, EStatus::Rejected,
         CDrawablePdf::kTooMuchMemoryReason},
        {"the memory budget, the engine's load past it too", page, {}, 600000, 120, true, EStatus::Rejected,
         CDrawablePdf::kTooMuchMemoryReason},
        {"the memory budget, the engine reads the file", integers, {}, 600000, 120, true, EStatus::Ready,
         pdftext::kPreparationTooMuchMemory},
        {"the time limit, the copy half written", ordinary, halfCopy, 1000, 1 << 20, true, EStatus::Ready,
         pdftext::kPreparationTooSlow},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        const CHangGuard guard(row.name, kRowLimit);
        CDrawablePdf::SOptions options = Options();
        options.prepareProgram = row.stage;
        options.prepareTimeLimitMs = row.timeLimitMs;
        options.prepareMemoryMb = row.memoryMb;
        if (row.engine) {
            options.engineProbe.clear();
            options.engineTimeLimitMs = 600000; // only the memory budget ends it
        }
        std::set<pid_t> seen;
        options.cancelled = [&] {
            const std::set<pid_t> now = StageProcesses(true);
            seen.insert(now.begin(), now.end());
            return false;
        };
        const auto drawable = CDrawablePdf::Prepare(row.path, QString(), options);
        EXPECT_EQ(drawable->Status(), row.status);
        EXPECT_EQ(row.status == EStatus::Ready ? drawable->Remark() : drawable->Reason(), QString::fromUtf16(row.said));
        if (row.stage.isEmpty())
            EXPECT_FALSE(seen.empty());
        for (pid_t pid : seen)
            EXPECT_TRUE(Gone(pid)) << pid;
        // While the result lives, its folder holds the engine's copy only.
        EXPECT_EQ(CopiesLeft(), QStringList{u"eredeti.pdf"_s});
    }
}

// A file whose copy cannot fit in the temporary folder is refused at once, the folder named: no
// helper program is started, nothing is written.
TEST_F(PdfPrepareProcessTest, AFileWhoseCopyCannotFitIsRefusedAtOnce)
{
    if (testsupport::SkipRowWithoutRoot("a 2 MB temporary folder"))
        return;
    const QString small = folder.Path(u"kicsi"_s);
    ASSERT_TRUE(QDir().mkpath(small));
    CSmallFolder mount(small, 2 * 1024);
    if (!mount.mounted)
        GTEST_SKIP() << "no tmpfs here";
    const QString qpdfRoad = folder.Path(u"nagy.pdf"_s);
    ASSERT_TRUE(pdfhostilefiles::WriteLargeWithWrongStartxref(qpdfRoad, 3));
    std::vector<QByteArray> objects = OnePage("3 0 R");
    objects[3] = Stream({}, "0 g 50 50 100 100 re f\n%" + QByteArray(3 << 20, 'x'));
    const QString engineRoad = folder.Write(u"csak-motor.pdf"_s, MakePdf(objects, EXref::StreamAndWrongStartxref));
    // Helpers that only say they ran.
    const QString ran = folder.Path(u"futott"_s);
    const QString helper = folder.Write(u"segito"_s, "#!/bin/sh\necho >> \"" + QFile::encodeName(ran) + "\"\nexit 1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(helper).constData(), 0755), 0);
    const std::pair<const char*, QString> rows[] = {{"a file qpdf reads", qpdfRoad},
                                                    {"a file only the engine reads", engineRoad}};
    for (const auto& [name, path] : rows) {
        SCOPED_TRACE(name);
        CDrawablePdf::SOptions options;
        options.tempFolder = small;
        options.prepareProgram = helper;
        options.engineProbe = helper;
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        EXPECT_EQ(drawable->Status(), CDrawablePdf::EStatus::NoTempSpace);
        EXPECT_EQ(drawable->Reason(), QString::fromUtf16(pdftext::kNoTempSpace).arg(small));
        EXPECT_FALSE(QFileInfo::exists(ran));
        EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// The preparation's program ends with the program that started it, and keeps its own time limit.
TEST_F(PdfPrepareProcessTest, TheStageEndsWithItsProgramAndKeepsItsOwnLimit)
{
    const CHangGuard guard("the stage's program", kRowLimit);
    const QString stage = QCoreApplication::applicationDirPath() + u"/quillon-pdfprepare"_s;
    ASSERT_TRUE(QFileInfo(stage).isExecutable());
    const QString path = folder.Write(u"egeszek.pdf"_s, pdfhostilefiles::TenMillionIntegers());
    const QString copy = folder.Path(u"masolat.pdf"_s);
    {
        SCOPED_TRACE("its own limit");
        QProcess alone;
        alone.start(stage, {path, copy, u"300"_s, QString::number(QCoreApplication::applicationPid()), u"0"_s, u"0"_s});
        ASSERT_TRUE(alone.waitForStarted());
        alone.closeWriteChannel();
        const bool ended = alone.waitForFinished(30000);
        EXPECT_TRUE(ended);
        EXPECT_EQ(alone.exitStatus(), QProcess::CrashExit);
        if (!ended)
            alone.kill();
        alone.waitForFinished();
    }
    {
        SCOPED_TRACE("its program killed while it reads");
        const QString pidFile = folder.Path(u"stage.pid"_s);
        // The program: a shell that starts the stage as the program does (its own pid given, the
        // password on its input), then is killed while the stage reads the file.
        QProcess program;
        program.start(u"sh"_s, {u"-c"_s, u"\"$0\" \"$1\" \"$2\" 600000 $$ 0 0 < /dev/null & echo $! > \"$3\"; wait"_s,
                                stage, path, copy, pidFile});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !testsupport::ReadAll(pidFile).trimmed().isEmpty(); }));
        const pid_t pid = pid_t(testsupport::ReadAll(pidFile).trimmed().toInt());
        ASSERT_GT(pid, 0);
        // Reading: past its start (its memory grows with the integers).
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
            const QList<QByteArray> statm = testsupport::ReadAll(u"/proc/%1/statm"_s.arg(pid)).split(' ');
            return statm.size() > 1 && statm[1].toLongLong() * ::sysconf(_SC_PAGESIZE) > (200ll << 20);
        }));
        ::kill(pid_t(program.processId()), SIGKILL);
        program.waitForFinished();
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return Gone(pid); }));
        if (!Gone(pid))
            ::kill(pid, SIGKILL);
    }
}

// A file qpdf had to repair is copied for the engine in pieces, asking the cancel between them:
// Mégse once the copy has begun leaves no copy behind.
TEST_F(PdfPrepareProcessTest, MegseDuringTheEnginesCopyLeavesNoCopy)
{
    const CHangGuard guard("the engine's copy", kRowLimit);
    const QString path = folder.Path(u"javitando.pdf"_s);
    ASSERT_TRUE(pdfhostilefiles::WriteLargeWithWrongStartxref(path, 96));
    CDrawablePdf::SOptions options = Options();
    // qpdf's repair is cut short at once: the engine's road follows, with its copy.
    options.prepareTimeLimitMs = 500;
    const QString temp = options.tempFolder;
    const auto copies = [&temp] {
        QStringList found;
        for (const QString& name : QDir(temp).entryList({u"quillon-pdf-*"_s}, QDir::Dirs))
            if (QFileInfo::exists(temp + u'/' + name + u"/eredeti.pdf"_s))
                found << temp + u'/' + name + u"/eredeti.pdf"_s;
        return found;
    };
    bool begun = false;
    options.cancelled = [&] {
        begun = begun || !copies().isEmpty();
        return begun;
    };
    const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
    EXPECT_TRUE(begun);
    EXPECT_EQ(drawable->Status(), CDrawablePdf::EStatus::Cancelled);
    EXPECT_EQ(copies(), QStringList());
}

// A preparation program that cannot start never lets qpdf run in the program: an ordinary file goes
// to the engine's road, and the band over its pages names the program.
TEST_F(PdfPrepareProcessTest, AStageProgramThatCannotStartLeavesTheFileToTheEngine)
{
    const QString path = folder.Write(u"egy.pdf"_s, MakePdf(OnePage("3 0 R")));
    const QString notExecutable = folder.Write(u"nem-futtathato"_s, "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(::chmod(QFile::encodeName(notExecutable).constData(), 0644), 0);
    const std::pair<const char*, QString> rows[] = {
        {"missing", folder.Path(u"nincs/quillon-pdfprepare"_s)},
        {"not executable", notExecutable},
    };
    for (const auto& [name, program] : rows) {
        SCOPED_TRACE(name);
        CDrawablePdf::SOptions options = Options();
        options.engineProbe.clear(); // the engine's own load program, beside the tests
        options.prepareProgram = program;
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        EXPECT_EQ(drawable->Status(), CDrawablePdf::EStatus::Ready);
        EXPECT_EQ(drawable->Remark(), QString::fromUtf16(pdftext::kPrepareProgramMissing));
        EXPECT_EQ(QFileInfo(drawable->DrawPath()).fileName(), u"eredeti.pdf"_s);
        EXPECT_EQ(CopiesLeft(), QStringList{u"eredeti.pdf"_s});
        QPdfDocument document;
        EXPECT_EQ(drawable->Load(document), QPdfDocument::Error::None);
        EXPECT_EQ(document.pageCount(), 1);
    }
}

// The helper programs started as they should not be: with SIGALRM blocked or ignored (their own
// time limit still ends them, each here waiting for ever for its password), and with the program
// that started them gone before they look (they end at once, having read and written nothing).
TEST_F(PdfPrepareProcessTest, TheHelpersKeepTheirLimitAndNeverOutliveTheirProgram)
{
    const QString path = folder.Write(u"egy.pdf"_s, MakePdf(OnePage("3 0 R")));
    const QString copy = folder.Path(u"masolat.pdf"_s);
    const QString dir = QCoreApplication::applicationDirPath();
    // The pid of a program that has ended.
    QProcess ended;
    ended.start(u"true"_s, QStringList());
    ASSERT_TRUE(ended.waitForStarted());
    const QString gone = QString::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished());
    const QString own = QString::number(QCoreApplication::applicationPid());
    enum class EStart { AlarmBlocked, AlarmIgnored, ParentGone };
    const struct
    {
        const char* name;
        QString program;
        QStringList arguments; // the parent's pid last but the stage's two budgets
        EStart start;
    } rows[] = {
        {"the stage, SIGALRM blocked", dir + u"/quillon-pdfprepare"_s, {path, copy, u"300"_s, own, u"0"_s, u"0"_s},
         EStart::AlarmBlocked},
        {"the stage, SIGALRM ignored", dir + u"/quillon-pdfprepare"_s, {path, copy, u"300"_s, own, u"0"_s, u"0"_s},
         EStart::AlarmIgnored},
        {"the stage, its program gone", dir + u"/quillon-pdfprepare"_s, {path, copy, u"300"_s, gone, u"0"_s, u"0"_s},
         EStart::ParentGone},
        {"the engine's load, SIGALRM blocked", dir + u"/quillon-pdfprobe"_s, {path, u"300"_s, own},
         EStart::AlarmBlocked},
        {"the engine's load, SIGALRM ignored", dir + u"/quillon-pdfprobe"_s, {path, u"300"_s, own},
         EStart::AlarmIgnored},
        {"the engine's load, its program gone", dir + u"/quillon-pdfprobe"_s, {path, u"300"_s, gone},
         EStart::ParentGone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(copy);
        QProcess helper;
        helper.setProgram(row.program);
        helper.setArguments(row.arguments);
        const EStart start = row.start;
        helper.setChildProcessModifier([start] {
            if (start == EStart::AlarmIgnored) {
                std::signal(SIGALRM, SIG_IGN);
            } else if (start == EStart::AlarmBlocked) {
                sigset_t alarm;
                sigemptyset(&alarm);
                sigaddset(&alarm, SIGALRM);
                ::sigprocmask(SIG_BLOCK, &alarm, nullptr);
            }
        });
        helper.start();
        ASSERT_TRUE(helper.waitForStarted());
        // Its input stays open: a helper past its checks waits for its password.
        const bool finished = helper.waitForFinished(30000);
        EXPECT_TRUE(finished);
        if (!finished) {
            helper.kill();
            helper.waitForFinished();
            continue;
        }
        if (start == EStart::ParentGone) {
            EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(helper.exitCode(), 3);
        } else {
            EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
        }
        EXPECT_EQ(helper.readAllStandardOutput(), QByteArray());
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
}

// The preparation's program writes its copy only as a new file: a name that exists (the file it
// reads, a link to another file or to a name not yet there) is refused and left as it was.
TEST_F(PdfPrepareProcessTest, TheStageWritesOnlyANewFile)
{
    const QString stage = QCoreApplication::applicationDirPath() + u"/quillon-pdfprepare"_s;
    const QByteArray bytes = MakePdf(OnePage("3 0 R"));
    const QString path = folder.Write(u"egy.pdf"_s, bytes);
    const QByteArray other = "mas fajl\n";
    const QString otherPath = folder.Write(u"mas.txt"_s, other);
    const QString toOther = folder.Path(u"link-masra"_s);
    ASSERT_TRUE(QFile::link(otherPath, toOther));
    const QString nowhere = folder.Path(u"nincs-meg"_s);
    const QString toNowhere = folder.Path(u"link-sehova"_s);
    ASSERT_TRUE(QFile::link(nowhere, toNowhere));
    const std::pair<const char*, QString> rows[] = {
        {"the file it reads", path},
        {"a link to another file", toOther},
        {"a link to a name not yet there", toNowhere},
    };
    for (const auto& [name, copy] : rows) {
        SCOPED_TRACE(name);
        QProcess helper;
        helper.start(stage, {path, copy, u"30000"_s, QString::number(QCoreApplication::applicationPid()), u"0"_s,
                             u"0"_s});
        ASSERT_TRUE(helper.waitForStarted());
        helper.closeWriteChannel();
        ASSERT_TRUE(helper.waitForFinished(30000));
        pdfstage::SAnswer answer;
        bool answered = false;
        for (const QByteArray& line : helper.readAllStandardOutput().split('\n'))
            answered = pdfstage::ReadAnswer(line, answer) || answered;
        EXPECT_TRUE(answered);
        EXPECT_EQ(answer.outcome, pdfstage::SAnswer::EOutcome::NoSpace);
        EXPECT_EQ(testsupport::ReadAll(path), bytes);
        EXPECT_EQ(testsupport::ReadAll(otherPath), other);
        EXPECT_FALSE(QFileInfo::exists(nowhere));
    }
}

// A preparation program that ends without an answer (a crash, the kernel ending it) leaves the
// file to the engine, which draws no annotations: the file shows with a word that they may be
// missing. An answer whose copy was never written is never taken as ready.
TEST_F(PdfPrepareProcessTest, AStageWithoutAnAnswerNeverLosesTheMarksUnsaid)
{
    const CHangGuard guard("a stage without an answer", kRowLimit);
    const std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Annot /Subtype /Square /F 4 /P 4 0 R /Rect [20 20 380 280] /AP << /N 5 0 R >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots [3 0 R] >>",
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 360 260]", "0 g 0 0 360 260 re f")};
    const QString path = folder.Write(u"jelolt.pdf"_s, MakePdf(objects));
    const auto script = [&](const QString& name, const QByteArray& body) {
        const QString file = folder.Write(name, "#!/bin/sh\n" + body);
        ::chmod(QFile::encodeName(file).constData(), 0755);
        return file;
    };
    const struct
    {
        const char* name;
        QString program; // empty: the program's own
        bool ready;
        bool remark;
    } rows[] = {
        {"the program's own", QString(), true, false},
        {"a crash", script(u"osszeomlik"_s, "kill -SEGV $$\n"), true, true},
        {"an answer of ready with no copy", script(u"hazudik"_s, "cat >/dev/null\necho 'stage 0 0 1 0 0 0'\n"), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CDrawablePdf::SOptions options = Options();
        options.engineProbe.clear(); // the engine's own load program, beside the tests
        options.prepareProgram = row.program;
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        ASSERT_EQ(drawable->Status() == CDrawablePdf::EStatus::Ready, row.ready) << drawable->Reason().toStdString();
        if (!row.ready)
            continue;
        QPdfDocument document;
        ASSERT_EQ(drawable->Load(document), QPdfDocument::Error::None);
        const bool drawn = DarkPixels(OnWhite(document.render(0, QSize(400, 300)))) > 50000;
        EXPECT_EQ(drawable->Remark().contains(QString::fromUtf16(pdftext::kMarksMayBeMissing)), row.remark)
            << drawable->Remark().toStdString();
        EXPECT_TRUE(drawn || row.remark) << "the mark went without a word";
    }
}

} // namespace
