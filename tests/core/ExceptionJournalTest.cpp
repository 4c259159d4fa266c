/*
 * Drives the exception type, the file journal and the profiler with inputs the tests control: a
 * temporary folder, a clock they set and counters they move by hand. A journal test writes a
 * configuration, has Init read it, sends lines through the journal and compares the raw bytes of
 * the day's log file. The journal does not make its log folder, and one failed append switches it
 * off, so tests that expect output make the folder before the first write. Log bytes are
 * Windows-1250, hence the hex escapes in the expected texts.
 */
#include "core/CProfiler.h"
#include "core/KvrException.h"
#include "core/KvrJournal.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <sys/stat.h>

using testsupport::CTempFolder;
using testsupport::ReadAll;

namespace {

// A journal whose configuration file lives in a fresh folder and whose clock the test sets.
struct JournalFixture
{
    // Declared before the journal, so it is destroyed after it: the folder object outlives the
    // journal that writes into it.
    CTempFolder dir;
    KvrFileJournal journal;
    // The log name kvr20261212.log and the stamp "20261212 102030" in the expected texts come from
    // this moment, unless a test assigns another.
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30));

    // The clock reads now through this at each call, so assigning f.now is enough to move time. A
    // copied fixture would still read the original's now.
    JournalFixture() { journal.SetClock([this] { return now; }); }

    // May be called again on the same fixture: it rewrites the same file and runs Init anew, which
    // also revives a journal that had switched itself off.
    void Open(const QByteArray& config)
    {
        journal.Init(dir.Write("journal.cfg", config));
    }
    // Only names the logs folder; making it is left to the test, as FailedAppendDisablesForGood
    // needs it absent.
    QByteArray Config(const QByteArray& extra) const
    {
        return "JOURNALPATH=" + QFile::encodeName(dir.Path("logs")) + "\n" + extra;
    }
    // A day without a log file has to read as empty, which the test of the failed append relies
    // on.
    QByteArray Day(const char* name) const { return ReadAll(dir.Path(QStringLiteral("logs/") + name)); }
};

} // namespace

TEST(KvrException, LimitsDefaultsAndCopy)
{
    const std::string longText(300, 'x');
    const KvrException e(longText.c_str());
    EXPECT_EQ(std::string(e.what()), std::string(255, 'x'));
    EXPECT_STREQ(e.GetFile(), "unknown");
    EXPECT_STREQ(e.GetLine(), "undefined");
    EXPECT_EQ(e.GetId(), -1);

    const KvrException w(QStringLiteral("hiba ő"), QStringLiteral("fájl.cpp"), 42);
    EXPECT_EQ(QByteArray(w.what()), QByteArray("hiba \xF5"));  // Windows-1250 as "%S" makes it
    EXPECT_EQ(QByteArray(w.GetFile()), QByteArray("f\xE1jl.cpp"));
    EXPECT_STREQ(w.GetLine(), "42");

    // Thrown as a derived type and copied into the base: what it reports survives.
    try {
        throw ConvToXML2::PremiumException("indexer", "idx.cpp", 7);
    } catch (const KvrException& caught) {
        // The catch by reference still sees the derived object; this copy slices it down to the
        // base, so text, file and line must be held by the base part.
        const KvrException copy(caught);
        EXPECT_STREQ(copy.what(), "indexer");
        EXPECT_STREQ(copy.GetFile(), "idx.cpp");
        EXPECT_STREQ(copy.GetLine(), "7");
    }
}

TEST(KvrException, ReportWritesTheErrorLineOrTheCatalogText)
{
    JournalFixture f;
    QDir().mkpath(f.dir.Path("logs"));
    // Report fills %1 with the file and %2 with the line: id 77 thrown at reader.cpp, 12 becomes
    // "Hiba itt: reader.cpp sor 12".
    const QString catalog = f.dir.Write("msg.h", "#define MSG_BAD 77 //Hiba itt: %1 sor %2\n");
    f.journal.Init(f.dir.Write("journal.cfg", f.Config("JOURNALLEVEL=1\n")), catalog);

    // No id, so the line takes the general form "EXCEPTION: text caused by file:line!". The next
    // one has an id found in the catalog, whose text replaces that form.
    KvrException("bad input").Report(f.journal);
    KvrException(77, "reader.cpp", 12).Report(f.journal);
    const QByteArray text = f.Day("kvr20261212.log");
    EXPECT_TRUE(text.contains("ERROR: EXCEPTION: bad input caused by unknown:undefined!")) << text.constData();
    EXPECT_TRUE(text.contains("ERROR: Hiba itt: reader.cpp sor 12")) << text.constData();
}

TEST(KvrFileJournal, OpenReadsTheConfiguration)
{
    struct Case { QByteArray config; QString base; QString ext; int level; };
    // The level in use is one above the number in the file, held within 1 to 5: 2 gives 3, 7 gives
    // 5, and x counts as 0 and gives 1. Keys match in either case and a CR at the line's end is
    // dropped. From the file name the folder is cut off, the base ends at the first dot, the
    // extension starts after the last one and keeps 15 characters; an empty part falls back to kvr
    // or log.
    const Case cases[] = {
        {"", "kvr", "log", 1},
        {"JOURNALLEVEL=7\n", "kvr", "log", 5},
        {"JOURNALLEVEL=x\n", "kvr", "log", 1},
        {"journallevel=2\r\n", "kvr", "log", 3},
        {"JOURNALFILE=C:\\logs\\napi.txt\n", "napi", "txt", 1},
        {"JOURNALFILE=a.b.c\n", "a", "c", 1},
        {"JOURNALFILE=.txt\n", "kvr", "txt", 1},
        {"JOURNALFILE=napi\n", "napi", "log", 1},
        {"JOURNALFILE=x.abcdefghijklmnopqrst\n", "x", "abcdefghijklmno", 1},
    };
    for (const Case& c : cases) {
        // A new fixture for each row, so no setting of the row before can hide a missing default.
        JournalFixture f;
        f.Open(c.config);
        SCOPED_TRACE(c.config.constData());
        EXPECT_TRUE(f.journal.IsEnabled());
        EXPECT_EQ(f.journal.GetBaseName(), c.base);
        EXPECT_EQ(f.journal.GetExtension(), c.ext);
        EXPECT_EQ(f.journal.GetLevel(), c.level);
        if (!c.config.contains("PATH")) {
            EXPECT_EQ(f.journal.GetFolder(), QDir::currentPath() + u'/');
        }
    }

    KvrFileJournal missing;
    // Unlike an empty configuration, which enables the journal with its defaults, one that cannot
    // be opened leaves it disabled.
    missing.Init(QStringLiteral("/nonexistent/journal.cfg"));
    EXPECT_FALSE(missing.IsEnabled());
}

TEST(KvrFileJournal, FolderExpandsEnvironmentReferences)
{
    JournalFixture f;
    qputenv("QUILLON_JTEST", "/var/jt");
    // Both %NAME% and $NAME$ are expanded, backslashes turn into slashes and a closing slash is
    // added.
    f.Open("JOURNALPATH=%QUILLON_JTEST%\\sub\n");
    EXPECT_EQ(f.journal.GetFolder(), QStringLiteral("/var/jt/sub/"));
    f.Open("JOURNALPATH=$QUILLON_JTEST$/x\n");
    EXPECT_EQ(f.journal.GetFolder(), QStringLiteral("/var/jt/x/"));
    qunsetenv("QUILLON_JTEST");
    // The variable is gone by now: an unknown reference stays in the path as it was written.
    f.Open("JOURNALPATH=%QUILLON_JTEST%\n");
    EXPECT_EQ(f.journal.GetFolder(), QStringLiteral("%QUILLON_JTEST%/"));

    // A value that refers to itself stops after a bounded number of passes.
    qputenv("QUILLON_JSELF", "a%QUILLON_JSELF%");
    // Each pass turns the reference into "a" plus the same reference, so there is always one left
    // to expand; without a limit on the passes Init would not return.
    f.Open("JOURNALPATH=%QUILLON_JSELF%\n");
    EXPECT_TRUE(f.journal.IsEnabled());
    EXPECT_LT(f.journal.GetFolder().size(), 2000);
    qunsetenv("QUILLON_JSELF");
}

// The folder keeps 240 characters of its value and of each expansion; a long line stays one
// setting (its tail is no key of its own); the configuration file's name keeps 254 characters.
TEST(KvrFileJournal, LimitsOfTheFolderTheLinesAndTheConfigurationName)
{
    JournalFixture f;
    const QString longFolder = u'/' + QString(300, u'd');
    f.Open("JOURNALPATH=" + longFolder.toUtf8() + "\n");
    EXPECT_EQ(f.journal.GetFolder(), longFolder.left(240) + u'/');

    qputenv("QUILLON_JLONG", QByteArray(300, 'e'));
    f.Open("JOURNALPATH=/x/%QUILLON_JLONG%\n");
    // The limit counts the expanded value: 3 characters of "/x/" and 237 of the variable make 240,
    // and the closing slash comes on top.
    EXPECT_EQ(f.journal.GetFolder(), QStringLiteral("/x/") + QString(237, u'e') + u'/');
    qunsetenv("QUILLON_JLONG");

    // A folder of 300 characters whose 256th begins with a level key: the level stays unset (1).
    const QByteArray padded = "JOURNALPATH=/" + QByteArray(242, 'p') + "JOURNALLEVEL=4/q\n";
    // 12 characters of key, one slash and 242 p's put the level key at index 255. A reader that
    // cut lines into pieces of 255 characters would take the tail for a setting of its own.
    ASSERT_EQ(padded.indexOf("JOURNALLEVEL"), 255);
    f.Open(padded);
    EXPECT_EQ(f.journal.GetLevel(), 1);
    EXPECT_EQ(f.journal.GetFolder(), QString::fromUtf8(padded.mid(12, 240)) + u'/');

    KvrFileJournal named;
    const QString longName = f.dir.Path(QStringLiteral("j")) + QString(300, u'n');
    // No such file exists; the shortened name is kept all the same.
    named.Init(longName);
    EXPECT_EQ(named.ConfigFile(), longName.left(254));
}

TEST(KvrFileJournal, LineLayoutLevelsAndTags)
{
    JournalFixture f;
    QDir().mkpath(f.dir.Path("logs"));
    // 2 in the file means level 3, which lets warnings through and holds info lines back.
    f.Open(f.Config("JOURNALLEVEL=2\nJOURNALFILE=onlineupdate.log\n"));
    f.journal.WriteBanner(QStringLiteral("App"), QStringLiteral("1.0"), QStringLiteral("9"));
    f.journal.WriteBanner(QStringLiteral("App"), QString(), QStringLiteral("9")); // null version: nothing
    // The letter ő has a byte of its own in Windows-1250, while the dash and the curly quotes are
    // written as plain ASCII ones.
    f.journal.Write(QStringLiteral("hiba ő – „x”"), JOURNAL_ERROR);
    f.journal.Printf(u"%s=%d %S", JOURNAL_WARNING, QStringLiteral("a"), 5, "b");
    f.journal.Write(QStringLiteral("too detailed"), JOURNAL_INFO);
    // Above the range of levels a line is dropped; below it, as with -1, it passes the threshold
    // and is tagged OTHER.
    f.journal.Write(QStringLiteral("never"), 6);
    f.journal.Write(QStringLiteral("always"), -1);

    const QByteArray text = f.Day("onlineupdate20261212.log");
    // The line break stands before each record, not after it, so the file starts with CRLF and
    // ends with the last text. That is why other tests can check it with endsWith. The thread id
    // is in hex.
    const QByteArray prefix = "\r\n20261212 102030 " + QByteArray::number(qulonglong(gettid()), 16) + ",";
    const QByteArray expected = prefix + "START: ***** ! JOURNAL STARTED, APP:App VER:1.0 BUILD:9 ! *****" + prefix +
                                "ERROR: hiba \xF5 - \"x\"" + prefix + "WARN_: a=5 b" + prefix + "OTHER: always";
    // Comparing the whole file also proves that the banner with a null version, the info line and
    // the level 6 line left no trace.
    EXPECT_EQ(text, expected);
}

TEST(KvrFileJournal, LevelIsReReadEverySixteenthQuery)
{
    JournalFixture f;
    const QString cfg = f.dir.Write("journal.cfg", "JOURNALLEVEL=0\n");
    f.journal.Init(cfg);
    EXPECT_EQ(f.journal.GetLevel(), 1);
    f.dir.Write("journal.cfg", "JOURNALLEVEL=4\n");
    // The check above was query 1. Queries 2 to 15 still return 1 and bring calls to 15; query 16
    // reads the new file, returns 5 and ends the loop.
    int calls = 1;
    while (f.journal.GetLevel() == 1)
        ++calls;
    EXPECT_EQ(calls, 15); // the sixteenth query re-reads the file
    EXPECT_EQ(f.journal.GetLevel(), 5);
}

TEST(KvrFileJournal, NewFileWhenTheWholeDateChanges)
{
    JournalFixture f;
    QDir().mkpath(f.dir.Path("logs"));
    f.Open(f.Config("JOURNALLEVEL=4\n"));
    f.now = QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59));
    f.journal.Write(QStringLiteral("before"), JOURNAL_INFO);
    f.now = QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1));
    f.journal.Write(QStringLiteral("after"), JOURNAL_INFO);
    // The same day of the month, a month later.
    f.now = QDateTime(QDate(2027, 1, 13), QTime(8, 0, 0));
    f.journal.Write(QStringLiteral("next month"), JOURNAL_INFO);
    EXPECT_TRUE(f.Day("kvr20261212.log").endsWith("before"));
    EXPECT_TRUE(f.Day("kvr20261213.log").endsWith("after"));
    EXPECT_TRUE(f.Day("kvr20270113.log").endsWith("next month"));
    // Both dates fall on the 13th, so a comparison of the day number alone would have put the
    // January line here.
    EXPECT_FALSE(f.Day("kvr20261213.log").contains("next month"));
}

TEST(KvrFileJournal, FailedAppendDisablesForGood)
{
    JournalFixture f;
    f.Open(f.Config("JOURNALLEVEL=4\n")); // the logs folder does not exist yet
    f.journal.Write(QStringLiteral("lost"), JOURNAL_ERROR);
    EXPECT_FALSE(f.journal.IsEnabled());
    // With the folder now in place, only the remembered failure can keep the next line out.
    QDir().mkpath(f.dir.Path("logs"));
    f.journal.Write(QStringLiteral("still lost"), JOURNAL_ERROR);
    EXPECT_TRUE(f.Day("kvr20261212.log").isEmpty());
    // A new Init opens it again.
    f.Open(f.Config("JOURNALLEVEL=4\n"));
    f.journal.Write(QStringLiteral("back"), JOURNAL_ERROR);
    EXPECT_TRUE(f.Day("kvr20261212.log").endsWith("back"));
}

TEST(KvrFileJournal, CatalogAndPlaceholders)
{
    JournalFixture f;
    const QString catalog = f.dir.Write("msg.h",
                                        "#define MSG_ONE 1 //egy %1 %3\n"
                                        "#define MSG_TWO   2 // kettő\n"
                                        "#define MSG_ONE 1 //felülírt %1 és %3\n"
                                        "#define MSG_ZERO 0 //stops here\n"
                                        "#define MSG_LATE 5 //never loaded\n");
    // A later definition of an id replaces the earlier one, the text after the slashes keeps its
    // leading blank, and id 0 ends the loading, so id 5 is absent.
    f.journal.LoadCatalog(catalog);
    ASSERT_NE(f.journal.GetCatalogText(1), nullptr);
    EXPECT_EQ(*f.journal.GetCatalogText(1), QStringLiteral("felülírt %1 és %3"));
    EXPECT_EQ(*f.journal.GetCatalogText(2), QStringLiteral(" kettő"));
    EXPECT_EQ(f.journal.GetCatalogText(5), nullptr);
    // %3 stays as text even though a third argument is passed.
    EXPECT_EQ(KvrFileJournal::SubstituteArgs(QStringLiteral("x %1 y %3"),
                                             {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
              QStringLiteral("x a y %3"));

    QDir().mkpath(f.dir.Path("logs"));
    // This Init names no catalog, and the texts loaded before it must still be there for
    // PrintfById.
    f.Open(f.Config("JOURNALLEVEL=4\n"));
    f.journal.PrintfById(99, JOURNAL_ERROR, {}); // unknown id: nothing, stays enabled
    f.journal.PrintfById(1, JOURNAL_ERROR, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_TRUE(f.journal.IsEnabled());
    EXPECT_TRUE(f.Day("kvr20261212.log").endsWith("ERROR: fel\xFCl\xEDrt A \xE9s %3"));
}

TEST(CProfiler, ScaleDurationUnits)
{
    // The first argument is in microseconds. Unit 0 gives seconds, 1 milliseconds, 2 microseconds,
    // and 3 a percentage of the second argument; an unknown unit gives 0.
    EXPECT_DOUBLE_EQ(ScaleDuration(1500000, 1500000, 0), 1.5);
    EXPECT_DOUBLE_EQ(ScaleDuration(1500000, 1500000, 1), 1500);
    EXPECT_DOUBLE_EQ(ScaleDuration(1500000, 1500000, 2), 1500000);
    EXPECT_DOUBLE_EQ(ScaleDuration(1500000, 1500000, 3), 100);
    EXPECT_DOUBLE_EQ(ScaleDuration(1500000, 1500000, 7), 0);
    // A percentage of a zero total is 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(ScaleDuration(1500000, 0, 3), 0);
    EXPECT_DOUBLE_EQ(ScaleDuration(-5, 0, 2), 0);
}

TEST(CProfiler, SectionsAndCounterLeap)
{
    // Counter in milliseconds (frequency 1000); both clocks driven by the test.
    std::int64_t counter = 0;
    std::uint32_t ticks = 0;
    // The clock holds references to counter and ticks, so both must outlive the profiler. At
    // frequency 1000 one count is 1000 microseconds.
    CProfiler p(CProfilerClock{[&] { return counter; }, [&] { return ticks; }, 1000});

    // Before Start no section can be opened, and the null result tells the caller so.
    EXPECT_EQ(p.BeginSection(), nullptr);
    EXPECT_EQ(p.GetSection(0), nullptr);

    p.Start();
    counter = ticks = 200;
    ASSERT_NE(p.BeginSection(), nullptr);
    counter = ticks = 500;
    // 500 - 200 = 300 counts, returned as 300000 microseconds.
    EXPECT_EQ(p.EndSection(), 300000u);
    EXPECT_EQ(p.GetSection(0)->accumulated, 300000);
    EXPECT_NE(p.GetSectionTable(0), nullptr);
    EXPECT_EQ(p.GetSectionTable(1), nullptr);

    // The tick count says 1000 ms have passed, the counter leapt to 5000 ms.
    counter = 5000;
    ticks = 1000;
    EXPECT_EQ(p.Stop(), 1000000u);
    counter = 5100;
    ticks = 1100;
    // The 4000 counts of the leap stay deducted: 5100 - 4000 = 1100 ms. Stop may be called
    // repeatedly and still measures from the same Start.
    EXPECT_EQ(p.Stop(), 1100000u);
    EXPECT_DOUBLE_EQ(p.GetTotal(1), 1100);
    EXPECT_DOUBLE_EQ(p.GetTotal(3), 100);

    p.Start(); // discards the sections of the running measurement
    EXPECT_EQ(p.SectionCount(), 0u);
}
