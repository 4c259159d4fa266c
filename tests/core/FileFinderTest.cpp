/*
 * Builds small file trees in temporary folders and checks which paths CFileFinder collects from
 * them, and in what order. A search takes its base folder, mask, flags and ranges from an options
 * object, appends to the finder's list and returns the size of that list, so tests that need a
 * clean result use a new finder. Relative strips the temporary root from the results, which lets
 * them be compared with literal lists. The last test checks the Hungarian sort order of
 * CSortedStringArray.
 */
#include "core/KestrinFileSystem/CFileFinder.h"

#include "platform/CodePages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using testsupport::CTempFolder;

namespace {

// Makes missing parent folders first. The file is closed on return, so its content is on disk
// before a search starts.
QString MakeFinderFile(const CTempFolder& dir, const QString& rel, const QByteArray& content = "x")
{
    const QString path = dir.Path(rel);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

// Keeps the finder's order, so a comparison with a list checks the order of the walk as well.
QStringList Relative(const CFileFinder& finder, const CTempFolder& dir)
{
    QStringList out;
    // The root is cut off by length, so it must end in a slash; otherwise the results would keep a
    // leading one.
    QString root = dir.Path(QString());
    if (!root.endsWith(u'/'))
        root += u'/';
    for (const QString& p : finder.FoundPaths())
        out << p.mid(root.size());
    return out;
}

// Leaves the mask, the flags and the ranges at their defaults; tests narrow the search afterwards.
CFileFinderOptions AllUnder(const CTempFolder& dir, bool subfolders)
{
    CFileFinderOptions options;
    options.m_sBaseFolder = dir.Path(QString());
    options.m_bSubfolders = subfolders;
    return options;
}

} // namespace

TEST(CFileFinder, SearchesSubfoldersFirstAndKeepsEarlierResults)
{
    CTempFolder dir;
    MakeFinderFile(dir, "b.txt");
    MakeFinderFile(dir, "a/a1.txt");
    MakeFinderFile(dir, "a/deep/d.txt");
    MakeFinderFile(dir, "c/c1.doc");

    CFileFinder finder;
    // Four files and three folders. The walk goes down to a/deep, then lists a, then c, and the
    // base folder last, so a folder's own name appears after its contents.
    EXPECT_EQ(finder.Search(AllUnder(dir, true)), 7);
    // The deepest files first; folders are listed with a trailing separator by the folder above.
    EXPECT_EQ(Relative(finder, dir),
              (QStringList{"a/deep/d.txt", "a/a1.txt", "a/deep/", "c/c1.doc", "a/", "b.txt", "c/"}));
    EXPECT_EQ(*finder.GetFoundPath(0), dir.Path("a/deep/d.txt"));
    EXPECT_EQ(finder.GetFoundPath(7), nullptr);
    EXPECT_EQ(finder.GetFoundPath(-1), nullptr);

    // A second search appends; the mask applies to files in every folder, not to the walk.
    CFileFinderOptions docs = AllUnder(dir, true);
    docs.m_sFileMask = "*.DOC";
    // 8 is the whole list, the 7 earlier entries and one new: the mask ignores case, and no folder
    // name matches it.
    EXPECT_EQ(finder.Search(docs), 8);
    EXPECT_EQ(Relative(finder, dir).last(), "c/c1.doc");

    // Without subfolders only the base folder's own entries.
    CFileFinder flat;
    EXPECT_EQ(flat.Search(AllUnder(dir, false)), 3);
    EXPECT_EQ(flat.GetSearchingFolder(), dir.Path(QString()) + "/");

    CFileFinder missing;
    CFileFinderOptions none;
    none.m_sBaseFolder = dir.Path("no-such-folder");
    none.m_bSubfolders = true;
    // A missing base folder is no error, only an empty result.
    EXPECT_EQ(missing.Search(none), 0);
}

TEST(CFileFinder, AttributesFromPosixFacts)
{
    CTempFolder dir;
    const QString plain = MakeFinderFile(dir, "plain.txt");
    const QString hidden = MakeFinderFile(dir, ".hidden");
    const QString locked = MakeFinderFile(dir, "locked.txt");
    ::chmod(QFile::encodeName(locked).constData(), 0444);
    QDir().mkpath(dir.Path("sub"));
    QDir().mkpath(dir.Path(".cache"));
    const QString link = dir.Path("link");
    ASSERT_EQ(::symlink(QFile::encodeName(plain).constData(), QFile::encodeName(link).constData()), 0);

    // The rows show how the bits arise: 0x01 from a missing write permission, 0x02 from a leading
    // dot, 0x10 for a folder, 0x20 and 0x80 together for a file. A link gets 0x400 alone, whatever
    // it points to, and a missing path gets 0.
    struct Case
    {
        QString path;
        std::uint32_t attributes;
    } cases[] = {
        {plain, 0x20 | 0x80},
        {hidden, 0x02 | 0x20 | 0x80},
        {locked, 0x01 | 0x20 | 0x80},
        {dir.Path("sub"), 0x10},
        {dir.Path("sub") + "/", 0x10},
        {dir.Path(".cache"), 0x02 | 0x10},
        {link, 0x400},
        {dir.Path("missing"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileFinder::FileAttributes(c.path), c.attributes) << c.path.toStdString();

    // SearchFolder's mask 0x9a7 takes files and hidden or read-only folders, not plain folders
    // and not links.
    CFileFinder finder;
    // A plain folder is 0x10, which shares no bit with 0x9a7, and neither does a link's 0x400. The
    // folder .cache is 0x12 and gets in through 0x02.
    finder.SearchFolder(dir.Path(QString()), "*.*", false);
    EXPECT_EQ(Relative(finder, dir), (QStringList{".cache/", ".hidden", "locked.txt", "plain.txt"}));
    ::chmod(QFile::encodeName(locked).constData(), 0644);
}

TEST(CFileFinder, FollowsNoSymbolicLinkAndWalksDeepTrees)
{
    CTempFolder dir;
    MakeFinderFile(dir, "top/file.txt");
    // A link back to the root would loop for ever if it were followed.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.Path(QString())).constData(),
                        QFile::encodeName(dir.Path("top/loop")).constData()), 0);
    // 300 nested folders: the walk's depth is not the call stack's.
    QString deep = "top";
    for (int i = 0; i < 300; ++i)
        deep += "/d";
    // About 600 characters of nested names, well below the 4096 bytes Linux allows in a path, so
    // the file can still be opened by its full name.
    MakeFinderFile(dir, deep + "/end.txt");

    CFileFinderOptions options = AllUnder(dir, true);
    options.m_sFileMask = "*.txt";
    CFileFinder finder;
    // If the link were followed, top/file.txt would turn up again below top/loop.
    EXPECT_EQ(finder.Search(options), 2);
    EXPECT_EQ(Relative(finder, dir), (QStringList{deep + "/end.txt", "top/file.txt"}));
}

TEST(CFileFinder, TextSearchFindsTextAcrossBlockBorders)
{
    CTempFolder dir;
    CFileFinder finder;
    // The first block holds 128 - L bytes after the L leading blanks; a text split over two
    // blocks must still be found, and a long text makes the blocks larger.
    // Bytes are Windows-1250 characters: an accented capital matches its small letter.
    const QByteArray word = platform::WideToCp1250(u"SZERZŐDÉS");
    // For the eight letters of kulcsszo the first block takes 120 bytes of the file, so 120 x's
    // fill it and the word starts right at the border. The text of 151 characters is longer than
    // 128. Zero bytes are skipped, so "ab", a zero and "cd" match "abcd"; that row passes its
    // length because the literal would otherwise end at the zero.
    struct Case
    {
        const char* label;
        QByteArray content;
        QString text;
        bool found;
    } cases[] = {
        {"start", "alma korte", "ALMA", true},
        {"case", "ALMA korte", "kORTE", true},
        {"across first border", QByteArray(120, 'x') + "kulcsszo" + QByteArray(300, 'y'), "kulcsszo", true},
        {"across later border", QByteArray(500, 'x') + "kulcsszo" + QByteArray(40, 'y'), "kulcsszo", true},
        {"at the very end", QByteArray(2000, 'x') + "veg", "veg", true},
        {"zero bytes ignored", QByteArray("ab\0cd", 5), "abcd", true},
        {"long text", QByteArray(400, 'q') + QByteArray(150, 'z') + "!", QString(150, 'Z') + "!", true},
        {"absent", QByteArray(1000, 'x'), "y", false},
        {"empty text", "abc", "", false},
        {"empty file", "", "a", false},
        {"accented", "egy " + word + " van", "szerződés", true},
    };
    for (const Case& c : cases) {
        const QString path = dir.Write("t.bin", c.content);
        EXPECT_EQ(finder.FindTextInFile(path, c.text), c.found) << c.label;
    }
    // A file that cannot be opened counts as not holding the text.
    EXPECT_FALSE(finder.FindTextInFile(dir.Path("missing.bin"), "a"));

    // Through Search: the text flag takes only the files holding it.
    dir.Write("one.txt", "nincs benne");
    dir.Write("two.txt", "itt VAN");
    CFileFinderOptions options = AllUnder(dir, false);
    // This mask matters: t.bin still has the content of the last row, which contains "van" too.
    options.m_sFileMask = "*.txt";
    options.m_dwOptionsFlags = CFileFinderOptions::FIND_TEXT;
    options.m_sFindText = "van";
    CFileFinder search;
    search.Search(options);
    EXPECT_EQ(Relative(search, dir), QStringList{"two.txt"});
}

TEST(CFileFinder, SizeAndTimeRangesAreInclusive)
{
    CTempFolder dir;
    const QString small = MakeFinderFile(dir, "small", QByteArray(10, 'a'));
    const QString big = MakeFinderFile(dir, "big", QByteArray(100, 'a'));
    const std::int64_t old = 1000000000; // 2001
    // Access and modification time are both set to old, so one moment serves the rows for either;
    // big keeps the time at which it was made.
    utimbuf times{old, old};
    ::utime(QFile::encodeName(small).constData(), &times);
    (void)big;

    // The flags decide which range counts, and the others stay 0 unread. Limits equal to the sizes
    // 10 and 100 still take both files. In the last row big fails on size and small on time, so
    // nothing is left: the conditions must all hold.
    struct Case
    {
        const char* label;
        std::uint32_t flags;
        std::uint64_t minSize, maxSize;
        std::int64_t from, to;
        QStringList expected;
    } cases[] = {
        {"size exact bounds", CFileFinderOptions::FIND_SIZE, 10, 100, 0, 0, {"big", "small"}},
        {"size upper", CFileFinderOptions::FIND_SIZE, 11, 100, 0, 0, {"big"}},
        {"modified exact", CFileFinderOptions::FIND_DATEMODIFIED, 0, 0, old, old, {"small"}},
        {"modified recent", CFileFinderOptions::FIND_DATEMODIFIED, 0, 0, old + 1, QDateTime::currentSecsSinceEpoch() + 10, {"big"}},
        {"accessed", CFileFinderOptions::FIND_DATEACCESSED, 0, 0, 0, old, {"small"}},
        {"size and modified", CFileFinderOptions::FIND_SIZE | CFileFinderOptions::FIND_DATEMODIFIED, 0, 50, old + 1,
         QDateTime::currentSecsSinceEpoch() + 10, {}},
    };
    for (const Case& c : cases) {
        CFileFinderOptions options = AllUnder(dir, false);
        options.m_dwOptionsFlags = c.flags;
        options.m_nMinSize = c.minSize;
        options.m_nMaxSize = c.maxSize;
        // Both pairs get the same range; the row's flag picks the one that is tested.
        options.m_tMinModified = options.m_tMinAccessed = c.from;
        options.m_tMaxModified = options.m_tMaxAccessed = c.to;
        CFileFinder finder;
        finder.Search(options);
        EXPECT_EQ(Relative(finder, dir), c.expected) << c.label;
    }

    // Reset keeps the text and restores the rest.
    CFileFinderOptions options;
    options.m_sFindText = "keep";
    options.m_sFileMask = "*.x";
    options.m_dwOptionsFlags = 0x3f;
    options.Reset();
    EXPECT_EQ(options.m_sFindText, "keep");
    EXPECT_EQ(options.m_sFileMask, "*.*");
    EXPECT_EQ(options.m_dwOptionsFlags, 0u);
    EXPECT_EQ(options.m_tMinCreated, options.m_tMaxCreated);
}

TEST(CFileFinder, CallbackStopsAndSkips)
{
    CTempFolder dir;
    MakeFinderFile(dir, "a.txt");
    MakeFinderFile(dir, "b.txt");
    MakeFinderFile(dir, "c.txt");
    // A stopAt of 0 is never reached, because calls is already 1 at the first comparison.
    struct Counter
    {
        int calls = 0;
        int stopAt = 0;
        int skipCode = -1;
    };
    auto callback = [](CFileFinder*, int code, void* user) -> int {
        auto* c = static_cast<Counter*>(user);
        if (code == c->skipCode)
            return 1;
        // calls goes up only for FF_FOUND, since the left side of the && is tested first.
        return code == CFileFinder::FF_FOUND && ++c->calls == c->stopAt ? 1 : 0;
    };
    Counter stop{0, 2, -1};
    CFileFinder finder;
    finder.SetCallback(callback, &stop);
    // The file at which the callback asked to stop is kept, hence 2 and not 1.
    EXPECT_EQ(finder.Search(AllUnder(dir, false)), 2);

    Counter skip{0, 0, CFileFinder::FF_FOLDER};
    CFileFinder skipping;
    skipping.SetCallback(callback, &skip);
    // A 1 returned for FF_FOLDER skips that folder's entries, so not even the base folder's files
    // are listed.
    EXPECT_EQ(skipping.Search(AllUnder(dir, false)), 0);
}

TEST(CSortedStringArray, SortsInHungarianOrderIgnoringCase)
{
    // In Hungarian cs is a letter after c, so Cukor precedes csiga, though u follows s. Á and ó
    // sort with a and o, while ö is a letter of its own after o, which puts ózon before Öröm.
    CSortedStringArray names{"zsák", "Cukor", "csiga", "Öröm", "orr", "ózon", "alma", "Álom", "b-vitamin", "Bab"};
    names.Sort();
    // The hyphen is an ordinary symbol: before the letters.
    EXPECT_EQ(names, (QStringList{"alma", "Álom", "b-vitamin", "Bab", "Cukor", "csiga", "orr", "ózon", "Öröm", "zsák"}));

    CSortedStringArray cased{"abc", "ABC", "Abc"};
    cased.Sort();
    // The three words compare as equal, so their order is left open and only their letters are
    // checked.
    for (const QString& s : cased)
        EXPECT_EQ(s.toLower(), "abc");

    CSortedStringArray empty;
    empty.Sort();
    EXPECT_TRUE(empty.isEmpty());
}
