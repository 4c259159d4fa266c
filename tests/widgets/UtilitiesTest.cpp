/*
 * Checks the observable results of the path, paint-lock, version, print-info and page-order
 * helpers against fixed inputs. The path and print-sequence tests run tables of cases through one
 * loop, while the others walk a single object through a chosen order of calls. In those walks
 * later checks depend on earlier calls, so reordering statements changes what is proved. Paths are
 * compared as strings, and only the file-time test writes a file of its own.
 */
#include "widgets/CModuleVersion.h"
#include "widgets/CPaintLockSet.h"
#include "widgets/CPath.h"
#include "widgets/CPrintInfoEx.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrintDialog>
#include <QWidget>
#include <gtest/gtest.h>

TEST(CPath, SplitsDriveFoldersTitleAndExtension)
{
    // `folder` goes to the constructor and decides whether the last segment is a directory or a
    // file title; `parts` lists the folders that index 0 upwards must return.
    struct Case { const char* text; bool folder; const char* drive; const char* dir; const char* title;
                  const char* ext; bool relative; std::vector<const char*> parts; };
    // Only the last dot starts the extension, so report.final.docx gives the title report.final
    // and docx. For the \\server\share form the drive stays empty, and server and share count as
    // folders 0 and 1.
    const Case cases[] = {
        {"C:\\Work\\Docs\\report.final.docx", false, "C:", "/Work/Docs/", "report.final", "docx", false,
         {"Work", "Docs"}},
        {"/home/anna/iratok/kerelem.xml", false, "", "/home/anna/iratok/", "kerelem", "xml", false,
         {"home", "anna", "iratok"}},
        {"\\\\server\\share\\a.txt", false, "", "//server/share/", "a", "txt", false, {"server", "share"}},
        {"Work\\report.docx", false, "", "Work/", "report", "docx", true, {"Work"}},
        {"/home/anna/iratok", true, "", "/home/anna/iratok/", "", "", false, {"home", "anna", "iratok"}},
        {"iratok", true, "", "iratok/", "", "", true, {"iratok"}},
        {"noext", false, "", "", "noext", "", false, {}},
    };
    for (const Case& c : cases) {
        const CPath p(QString::fromUtf8(c.text), c.folder);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(p.GetDrive(), QString::fromUtf8(c.drive));
        // Index -1 asks for the whole directory part, with forward slashes and a closing slash.
        EXPECT_EQ(p.GetDirPart(-1), QString::fromUtf8(c.dir));
        EXPECT_EQ(p.GetFileTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(p.GetExt(), QString::fromUtf8(c.ext));
        EXPECT_EQ(p.IsRelative(), c.relative);
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(p.GetDirPart(int(i)), QString::fromUtf8(c.parts[i]));
        // One past the last folder must give an empty string. QString() equals both null and empty
        // strings, so either passes.
        EXPECT_EQ(p.GetDirPart(int(c.parts.size())), QString());
    }
    const CPath report(QStringLiteral("C:\\Work\\Docs\\report.final.docx"));
    EXPECT_EQ(report.GetPath(), QStringLiteral("C:/Work/Docs/report.final.docx"));
    EXPECT_EQ(report.GetExtension(), QStringLiteral(".docx"));
    // A path that is itself relative has no position below the base folder, so the result is
    // empty.
    EXPECT_EQ(CPath(QStringLiteral("Work\\report.docx")).GetRelativePathFrom(QStringLiteral("/tmp")), QString());
    EXPECT_EQ(CPath(QStringLiteral("/srv/a/b/c.txt")).GetRelativePathFrom(QStringLiteral("/srv/a")),
              QStringLiteral("b/c.txt"));
}

TEST(CPath, ParsesArgumentsBehindAQuotedPath)
{
    // The third argument turns on argument parsing. The closing quote ends the path, so the blank
    // in "conv tool" does not start an argument.
    const CPath p(QStringLiteral("\"/opt/quillon/bin/conv tool\" -out \"my file.txt\""), false, true);
    EXPECT_EQ(p.GetPath(), QStringLiteral("/opt/quillon/bin/conv tool"));
    // A switch and the value after it form one argument: -out and "my file.txt" count as 1, not 2.
    ASSERT_EQ(p.GetArgumentCount(), 1);
    EXPECT_EQ(p.GetArgument(0, true), QStringLiteral("out"));
    EXPECT_EQ(p.GetArgument(0, false), QStringLiteral("my file.txt"));
    EXPECT_EQ(p.GetArgument(-1), QStringLiteral("-out \"my file.txt\""));
    // With true the arguments are appended, but the quotes around the path itself do not come
    // back.
    EXPECT_EQ(p.GetPath(true), QStringLiteral("/opt/quillon/bin/conv tool -out \"my file.txt\""));
    EXPECT_EQ(p.GetArgument(5), QString());

    struct Case { const char* args; std::vector<std::pair<const char*, const char*>> expected; };
    // A switch followed by another switch gets an empty value, and a bare word gets an empty name.
    const Case cases[] = {
        {"/a /b 1", {{"a", ""}, {"b", "1"}}},
        {"-x  -y \"két szó\" szabad", {{"x", ""}, {"y", "két szó"}, {"", "szabad"}}},
        {"-in /tmp/be.xml -out", {{"in", "/tmp/be.xml"}, {"out", ""}}}, // a Linux path is a value
        {"-q \"nincs vége", {{"q", ""}}},                                 // no closing quote: parsing ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CPath q(QStringLiteral("prog ") + QString::fromUtf8(c.args), false, true);
        // The count is asserted because the loop below indexes by the expected size; a mismatch
        // ends the whole test.
        ASSERT_EQ(q.GetArgumentCount(), int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(q.GetArgument(int(i), true), QString::fromUtf8(c.expected[i].first));
            EXPECT_EQ(q.GetArgument(int(i), false), QString::fromUtf8(c.expected[i].second));
        }
    }
}

TEST(CPath, ArgumentSeparatorAndString)
{
    CPath::CArgument a;
    // SetName takes the leading dash as the separator; a name without one, as in `b`, leaves the
    // separator at '/'.
    a.SetName(QStringLiteral("-out"));
    a.m_strArgValue = QStringLiteral("a b");
    EXPECT_EQ(a.GetString(), QStringLiteral("-out \"a b\""));
    CPath::CArgument b;
    b.SetName(QStringLiteral("x"));
    EXPECT_EQ(b.m_cSeparator, QLatin1Char('/'));
    EXPECT_EQ(WithTrailingSeparator(QString()), QString());
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("/a")), QStringLiteral("/a/"));
    // Either kind of slash at the end already counts as a separator, so nothing is added even
    // though true selects '/'.
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("a\\"), true), QStringLiteral("a\\"));
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("a"), false), QStringLiteral("a\\"));
}

TEST(CPath, FileTimesOfAnExistingFile)
{
    testsupport::CTempFolder folder;
    const QString file = folder.Write(QStringLiteral("a.txt"), "x");
    CPath p(file);
    QDateTime t;
    EXPECT_TRUE(p.GetFileTime(t, 2));
    EXPECT_TRUE(t.isValid());
    EXPECT_TRUE(p.LocationExists());
    CPath missing(folder.Path(QStringLiteral("nincs.txt")));
    // `t` still holds the valid time from the first file, so the next check proves that a failed
    // call resets it.
    EXPECT_FALSE(missing.GetFileTime(t, 2));
    EXPECT_FALSE(t.isValid());
}

TEST(CPaintLockSet, LocksEachWindowOnceAndForgetsTheOwner)
{
    // Declared outside the inner block so that both widgets outlive the lock set.
    QWidget owner, child;
    {
        CPaintLockSet locks(&owner);
        EXPECT_TRUE(locks.IsLocked(&owner));
        locks.Lock(&child);
        // Locks are not counted: after two calls a single Unlock must release the window.
        locks.Lock(&child);
        EXPECT_TRUE(locks.IsLocked(&child));
        locks.Unlock(&child, false);
        EXPECT_FALSE(locks.IsLocked(&child));
        locks.Unlock(nullptr, true); // the owner, forgotten afterwards
        EXPECT_FALSE(locks.IsLocked(&owner));
        locks.Lock(nullptr); // no owner any more: nothing
        EXPECT_FALSE(locks.IsLocked(&owner));
        locks.Lock(&child);
        locks.UnlockAll();
        EXPECT_FALSE(locks.IsLocked(&child));
        EXPECT_FALSE(locks.IsLocked(nullptr));
    }
}

TEST(CModuleVersion, ProgramVersionComesFromTheBuild)
{
    CModuleVersion v;
    EXPECT_EQ(v.GetValue(QStringLiteral("FileVersion")), QString()); // nothing read yet
    ASSERT_TRUE(v.GetModuleVersionInfo());
    EXPECT_EQ(v.Fixed().dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(v.CodePage(), 1250);
    const QString version = v.GetValue(QStringLiteral("FileVersion"));
    EXPECT_EQ(version, CModuleVersion::BuildVersion());
    // Two dots mean three parts. The first sits in the high 16 bits of dwFileVersionMS, so version
    // 3.4.1 would need 3 there.
    EXPECT_EQ(version.count(QLatin1Char('.')), 2);
    EXPECT_EQ(v.Fixed().dwFileVersionMS >> 16, version.section(QLatin1Char('.'), 0, 0).toUInt());
    EXPECT_EQ(v.GetValue(QStringLiteral("NoSuchValue")), QString());
    EXPECT_TRUE(v.GetFileVersionInfo(QCoreApplication::applicationFilePath()));
    // A failed read must also drop the values loaded by the successful call before it, which the
    // next lookup confirms.
    EXPECT_FALSE(v.GetFileVersionInfo(QStringLiteral("/bin/sh")));
    EXPECT_EQ(v.GetValue(QStringLiteral("FileVersion")), QString());
}

TEST(CPrintInfoEx, PageRangeAndDialog)
{
    CPrintInfoEx info;
    EXPECT_EQ(info.GetMinPage(), 1);
    EXPECT_EQ(info.GetMaxPage(), 0xFFFF);
    EXPECT_EQ(info.m_nCurPage, 1);
    EXPECT_TRUE(info.m_bContinuePrinting);
    EXPECT_FALSE(info.m_bPreview);
    EXPECT_TRUE(info.m_pageBuffer.isEmpty());
    // The dialog must take over the page limits held by the info object.
    QPrintDialog& dialog = info.Dialog();
    EXPECT_EQ(dialog.minPage(), 1);
    EXPECT_EQ(dialog.maxPage(), 0xFFFF);
    EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintToFile)) << "the PDF printer stays offered";
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
}

// The page order of print jobs, shared by the form view and the block-document views.
TEST(PrintSequence, RangesCopiesAndDuplexBacks)
{
    using Seq = std::vector<int>;
    const struct
    {
        // First and last page, both inclusive; a larger first page prints backwards. With five
        // pages, {7, 4} is clipped to 5, 4.
        std::vector<std::pair<int, int>> ranges;
        int copies;
        // Without `collate` each page is repeated before the next one. Under duplex,
        // `sheetPerPage` decides the uncollated padding: {1, 3} gives 1, 2, 3 without it and 1, 0,
        // 2, 0, 3, 0 with it.
        bool collate, duplex, sheetPerPage;
        // A 0 stands for a blank side. When no page is in range the sequence is empty, without a
        // lone blank.
        Seq expected;
    } cases[] = {
        {{{2, 3}, {5, 5}}, 1, true, false, false, {2, 3, 5}},
        {{{2, 3}, {5, 5}}, 2, true, false, false, {2, 3, 5, 2, 3, 5}}, // each copy goes round all ranges
        {{{2, 3}, {5, 5}}, 2, false, false, false, {2, 2, 3, 3, 5, 5}},
        {{{3, 1}}, 1, true, false, false, {3, 2, 1}},
        {{{5, 3}}, 1, true, false, true, {5, 4, 3}},
        {{{1, 3}}, 2, true, true, false, {1, 2, 3, 0, 1, 2, 3, 0}}, // blank back after an odd copy
        {{{1, 3}}, 1, true, true, true, {1, 2, 3, 0}},
        {{{1, 2}}, 2, true, true, false, {1, 2, 1, 2}},
        {{{1, 3}}, 1, false, true, false, {1, 2, 3}},
        {{{1, 3}}, 1, false, true, true, {1, 0, 2, 0, 3, 0}}, // each page on a sheet of its own
        {{{0, 2}, {6, 7}}, 1, true, false, false, {1, 2}},    // outside 1 … 5: skipped
        {{{7, 4}}, 1, true, false, false, {5, 4}},
        {{{0, 0}}, 1, true, true, true, {}},
        {{{1, 2000000000}}, 1, true, false, false, {1, 2, 3, 4, 5}},
    };
    // The 5 is the document's page count, against which every range above is clipped.
    for (const auto& c : cases)
        EXPECT_EQ(PrintSequence(c.ranges, 5, c.copies, c.collate, c.duplex, c.sheetPerPage), c.expected);
}
