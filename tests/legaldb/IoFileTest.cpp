// The file layer: messages, opens and closes, paths, temporary files, look-up of installed
// names and byte-range locks.
#include "LegalDbTestSupport.h"

#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstdlib>
#include <optional>
#include <set>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using legaldbtest::CInstall;
using legaldbtest::CJournalScope;

namespace {

// Runs the io_ functions on real files in temporary folders and checks return codes, output
// buffers and reported messages. A test that counts messages holds a CJournalScope, which points
// the global journal pointers at a recorder until the scope ends. The path tests also change
// process-wide state, namely environment variables, the application services and the cache of
// resolved names. They therefore put back what they replaced, and reset the cache when files or
// drive mappings change under it.
TEST(LegalDbIoMessages, TextsAreExactAndGoToTheJournalAtLevelTwo)
{
    struct Case { int number; const char* name; const char16_t* text; };
    // The spacing is part of the contract: 100 to 103 have a blank after "@@", the later numbers
    // have none. A null name prints as "(NULL)", and 114 also changes its wording with it. The
    // name bytes E1 and ED are Windows-1250 and must arrive as "á" and "í".
    const Case cases[] = {
        {100, "a\\b.dat", u"Kritikus hiba [100]@@ a\\b.dat file megnyitása sikertelen."},
        {101, nullptr, u"Kritikus hiba [101]@@ (NULL) file lezárása sikertelen."},
        {102, "x", u"Kritikus hiba [102]@@ x file fseek sikertelen."},
        {103, nullptr, u"Kritikus hiba [103]@@ (NULL) file olvasás sikertelen."},
        {104, nullptr, u"Kritikus hiba [104]@@(NULL) file írása sikertelen."},
        {105, nullptr, u"Kritikus hiba [105]@@(NULL) file olvasás sikertelen."},
        {107, "x", u"Kritikus hiba [107]@@x filepozíció megállapít\u00A0sa sikertelen."},
        {107, nullptr, u"Kritikus hiba [107]@@(NULL) filepozíció megállapít\u00A0sa sikertelen."},
        {109, nullptr, u"Kritikus hiba [109]@@(NULL) file olvasás sikertelen."},
        {110, "x", u"Kritikus hiba [110]@@x file írása sikertelen."},
        {114, "\xE1rv\xEDz.dat", u"Kritikus hiba [114]@@árvíz.dat törlése sikertelen."},
        {114, nullptr, u"Kritikus hiba [114]@@(NULL) file törlése sikertelen."},
        {116, "/tmp/x/", u"Kritikus hiba [116]@@Ideiglenes állomány létrehozása sikertelen a /tmp/x/ könyvtárban"},
        {117, nullptr, u"Kritikus hiba [117]@@(NULL) fileméret megállapítása sikertelen."},
        {118, "y", u"Kritikus hiba [118]@@y fileméret megállapítása sikertelen."},
        {200, nullptr, u"Kritikus hiba [200]@@Memóriafoglalás sikertelen."},
        {203, nullptr, u"Kritikus hiba [203]@@(NULL) pointer felszabadítása sikertelen."},
    };
    CJournalScope scope;
    for (const Case& c : cases) {
        // Only the lines are cleared. The recorder's levels keep growing over the loop, which is
        // why the level is read with back() and not by index 0.
        scope.journal.lines.clear();
        io_report(c.number, c.name);
        ASSERT_EQ(scope.journal.lines.size(), 1) << c.number;
        EXPECT_EQ(scope.journal.lines[0], QString::fromUtf16(c.text)) << c.number;
        EXPECT_EQ(scope.journal.levels.back(), 2);
    }
}

TEST(LegalDbIoMessages, WithoutAJournalTheMessageIsDropped)
{
    io_free(nullptr); // message 203, nobody listening
    // The text is kept even when no journal receives it, so a caller can still fetch the last
    // failure.
    EXPECT_EQ(io_last_message(), "Kritikus hiba [203]@@(NULL) pointer felszabadítása sikertelen.");
}

TEST(LegalDbIoFiles, CreatingOpenMakesTheFoldersOtherOpensDoNot)
{
    CInstall dir;
    CJournalScope scope;
    const std::string path = dir.Path("a/b/c.dat");
    // Mode "wb" does not create the missing folders a/b, so the open fails. The quiet variant
    // reports nothing, while io_fopen below reports message 100 for the same failure.
    EXPECT_EQ(io_fopen_quiet(path.c_str(), "wb", 0), nullptr);
    EXPECT_TRUE(scope.journal.lines.isEmpty());
    EXPECT_EQ(io_fopen(path.c_str(), "wb", 0), nullptr);
    ASSERT_EQ(scope.journal.lines.size(), 1);
    EXPECT_TRUE(scope.journal.lines[0].startsWith(u"Kritikus hiba [100]@@ "));

    // Of the modes tried here, "w+b" is the one that creates the parent folders, so the same path
    // now opens.
    io_file* file = io_fopen_quiet(path.c_str(), "w+b", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->read_only, 0);
    EXPECT_STREQ(file->name, path.c_str());
    // The result counts elements, not bytes; with an element size of 1 the two are equal.
    EXPECT_EQ(io_fwrite("abc", 1, 3, file), 3u);
    EXPECT_EQ(io_fclose(file), 0);
    EXPECT_TRUE(dir.Exists("a/b/c.dat"));

    file = io_fopen(path.c_str(), "rb", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->read_only, 1);
    EXPECT_EQ(io_fsize(file), 3);
    EXPECT_EQ(io_fseek(file, 0, SEEK_SET), 0); // the position it already has
    EXPECT_EQ(io_fgetc(file), 'a');
    // The read before moved the position to 1, so this is a real move: offset 2 of "abc" is 'c'.
    EXPECT_EQ(io_fseek(file, 2, SEEK_SET), 0);
    EXPECT_EQ(io_fgetc(file), 'c');
    // A failed seek returns 1, not -1, so callers must compare with 0.
    EXPECT_EQ(io_fseek(file, -10, SEEK_SET), 1);
    EXPECT_TRUE(scope.journal.lines.last().startsWith(u"Kritikus hiba [102]@@ "));
    EXPECT_EQ(io_fclose(file), 0);
}

TEST(LegalDbIoFiles, BadArgumentsFailWithoutTouchingFiles)
{
    CInstall dir;
    CJournalScope scope;
    EXPECT_EQ(io_fopen_quiet("", "rb", 0), nullptr);
    EXPECT_EQ(io_fopen_quiet(nullptr, "rb", 0), nullptr);
    EXPECT_EQ(io_fopen_quiet(dir.Root().c_str(), "rb", 0), nullptr); // a folder is no file
    EXPECT_EQ(io_fclose(nullptr), -1);
    char buffer[8];
    EXPECT_EQ(io_fread(buffer, 1, 8, nullptr), 0u);
    EXPECT_EQ(io_fgets(buffer, 8, nullptr), nullptr);
    // A null handle yields 0 here and not EOF, so the result alone looks like a zero byte; the
    // message tells them apart.
    EXPECT_EQ(io_fgetc(nullptr), 0);
    EXPECT_EQ(io_ftell(nullptr), -1);
    EXPECT_EQ(io_fsize(nullptr), -1);
    EXPECT_EQ(io_filesize(dir.Path("none").c_str()), -1);
    // The seven lines come from the calls with a null handle (close, read, gets, getc, tell, size)
    // and from the size of a missing file. The three quiet opens add none.
    EXPECT_EQ(scope.journal.lines.size(), 7);
    // A path longer than the handle's name would be cut and could name another file.
    const std::string longPath = dir.Root() + std::string(1100, 'x');
    EXPECT_EQ(io_fopen_quiet(longPath.c_str(), "w+b", 0), nullptr);
}

TEST(LegalDbIoFiles, AFailedFlushOrCloseIsReported)
{
    // Linux lets /dev/full be opened, but each write that reaches the device fails for lack of
    // space.
    io_file* file = io_fopen("/dev/full", "wb", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(io_fwrite("abc", 1, 3, file), 3u); // still in the buffer
    // Closing flushes the three buffered bytes, so the write error first shows here. A caller that
    // ignores this result would take the file for complete.
    EXPECT_EQ(io_fclose(file), -1);

    file = io_fopen("/dev/full", "wb", 0);
    ASSERT_NE(file, nullptr);
    const std::string block(10000, 'x');
    // Three elements of 10000 bytes are too much for the usual stdio buffer, so the device is
    // reached during the write and fewer than 3 elements are reported.
    EXPECT_LT(io_fwrite(block.data(), block.size(), 3, file), 3u);
    io_fclose(file);
}

TEST(LegalDbIoFiles, TextModeReadsLinesWithoutCarriageReturns)
{
    CInstall dir;
    const std::string path = dir.Write("t.txt", "one\r\ntwo\n");
    io_file* file = io_fopen(path.c_str(), "rt", 0);
    ASSERT_NE(file, nullptr);
    char line[16];
    ASSERT_NE(io_fgets(line, sizeof line, file), nullptr);
    // The carriage return is dropped but the line feed stays, so a line that ends in one is told
    // from a cut or last line.
    EXPECT_STREQ(line, "one\n");
    ASSERT_NE(io_fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(io_fgets(line, sizeof line, file), nullptr);
    io_fclose(file);
}

TEST(LegalDbIoPaths, RemoveAcceptsFoldersAndMissingFiles)
{
    CInstall dir;
    const std::string path = dir.Write("x.dat", "1");
    // No folder "sub" exists. A name ending in either separator counts as a folder and gives 0, as
    // does the missing file below; only a null name fails.
    EXPECT_EQ(io_remove((dir.Root() + "sub/").c_str()), 0);
    EXPECT_EQ(io_remove((dir.Root() + "sub\\").c_str()), 0);
    EXPECT_EQ(io_remove(dir.Path("missing.dat").c_str()), 0);
    EXPECT_EQ(io_remove(path.c_str()), 0);
    EXPECT_FALSE(dir.Exists("x.dat"));
    EXPECT_EQ(io_remove(nullptr), -1);
}

TEST(LegalDbIoPaths, TemporaryFilesHaveRandomHexNames)
{
    CInstall dir;
    char name[32];
    // The buffer receives the bare file name without the folder, so the checks below join it to
    // the root again.
    ASSERT_EQ(io_tempfile(dir.Root().c_str(), name), 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}\\.\\$\\$\\$$")).match(QString::fromLatin1(name)).hasMatch())
        << name;
    EXPECT_TRUE(dir.Exists(name));
    // The file is created at once and left empty, which reserves the name for the caller.
    EXPECT_EQ(io_filesize(dir.Path(name).c_str()), 0);
    ASSERT_EQ(io_tempfile_ext(dir.Root().c_str(), name, "tmp"), 0);
    EXPECT_EQ(std::strlen(name), 12u);
    // The second number drawn gives the first four digits.
    std::srand(7);
    // The remainder lies between 0 and 65534, so each number fits in four hex digits and the name
    // has eight digits before the dot.
    const int first = std::rand() % 65535;
    const int second = std::rand() % 65535;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.4X%.4X.$$$", second, first);
    // Seeding again replays the same sequence. The comparison holds only while the library draws
    // exactly two numbers from rand() for its first attempt.
    std::srand(7);
    ASSERT_EQ(io_tempfile(dir.Root().c_str(), name), 0);
    EXPECT_STREQ(name, expected);

    CJournalScope scope;
    const std::string missing = dir.Path("no/such/");
    EXPECT_EQ(io_tempfile(missing.c_str(), name), -1);
    // This must stop the test, because last() may not be called on an empty list.
    ASSERT_FALSE(scope.journal.lines.isEmpty());
    EXPECT_EQ(scope.journal.lines.last(),
              QString::fromStdString("Kritikus hiba [116]@@Ideiglenes állomány létrehozása sikertelen a " + missing +
                                     " könyvtárban"));
}

// Sets or unsets environment variables for one test and restores them afterwards.
class CEnvScope
{
public:
    // Each call saves the value found at that moment, so setting a name twice leaves two entries.
    // A null value unsets the variable.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied before the change, since setenv may invalidate the pointer that
        // getenv returned.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvScope()
    {
        // Restoring runs backwards so that the oldest value wins. TMP set to "/tmpdir" and then
        // unset first returns to "/tmpdir" and then to its value before the test.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // An empty optional means the variable was not set, which differs from a variable set to an
    // empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(LegalDbIoPaths, ExpandVariables)
{
    CEnvScope env;
    env.Set("LEGALDB_X", "/data");
    env.Set("TMP", "/tmpdir");
    env.Set("TEMP", "/tempdir");
    env.Set("USERPROFILE", nullptr);
    env.Set("HOME", "/home/u");
    env.Set("LEGALDB_NOSUCH", nullptr);
    struct Case { const char* in; const char* out; };
    // An unset variable falls back to TMP, but USERPROFILE falls back to HOME. A single "$" is
    // left alone, and only the first pair is replaced: "a$LEGALDB_X$b$c" becomes "a", "/data",
    // "b$c".
    const Case cases[] = {
        {"$LEGALDB_X$/x", "/data/x"},
        {"$LEGALDB_NOSUCH$/x", "/tmpdir/x"},
        {"$USERPROFILE$/kuka", "/home/u/kuka"},
        {"a$b", "a$b"},
        {"a$LEGALDB_X$b$c", "a/datab$c"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        char buffer[IO_PATH_CAP];
        std::strcpy(buffer, c.in);
        // Expansion happens in place, so each case needs a fresh copy in a writable buffer.
        EXPECT_STREQ(io_expand_vars(buffer, 1024), c.out) << c.in;
    }
    env.Set("TMP", nullptr);
    char buffer[IO_PATH_CAP] = "$LEGALDB_NOSUCH$";
    // With TMP gone, TEMP is the next fallback.
    EXPECT_STREQ(io_expand_vars(buffer, 1024), "/tempdir");
    env.Set("TEMP", nullptr);
    std::strcpy(buffer, "$LEGALDB_NOSUCH$");
    io_expand_vars(buffer, 1024);
    EXPECT_NE(std::string(buffer), "C:\\");
    // With neither variable set, the fallback must still be an absolute path of this platform, not
    // a drive root.
    EXPECT_EQ(buffer[0], '/');
    // The capacity bounds the result.
    std::strcpy(buffer, "$LEGALDB_X$/abcdef");
    // The capacity includes the terminator: "/data/abcdef" is cut to the seven characters
    // "/data/a".
    EXPECT_STREQ(io_expand_vars(buffer, 8), "/data/a");
}

TEST(LegalDbIoPaths, AddBackslash)
{
    struct Case { const char* in; const char* out; };
    // Trailing blanks are cut, backslashes become slashes, and a slash is added only where none
    // ends the path. The empty path and a bare "C:" stay as they are, since a slash would turn
    // them into a root.
    const Case cases[] = {
        {"", ""}, {"C:", "C:"}, {"C:\\data  ", "C:/data/"}, {"/opt/db", "/opt/db/"}, {"/opt/db/", "/opt/db/"},
        {"a\\b\\", "a/b/"},
    };
    for (const Case& c : cases) {
        // The text may grow by one character, so the buffer must have room for it.
        char buffer[64];
        std::strcpy(buffer, c.in);
        EXPECT_STREQ(io_add_backslash(buffer), c.out) << c.in;
    }
}

TEST(LegalDbIoPaths, SplitPath)
{
    struct Case { const char* path; const char* drive; const char* folder; const char* name; const char* ext; int flags; };
    // The flags add up the parts found: 2 extension, 4 name, 8 folder, 16 drive. The first case
    // has all four, 16 + 8 + 4 + 2 = 30. The extension starts at the last dot, so ".ini" is an
    // extension without a name, and a colon deeper in a path marks no drive.
    const Case cases[] = {
        {"C:\\x\\y.tar.gz", "C:", "\\x\\", "y.tar", ".gz", 30},
        {".ini", "", "", "", ".ini", 2},
        {"/opt/db/05cimmut.mn1", "", "/opt/db/", "05cimmut", ".mn1", 14},
        {"/opt/a:b/c", "", "/opt/a:b/", "c", "", 12},
        {"name", "", "", "name", "", 4},
        {"", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        char drive[3], folder[IO_PATH_CAP], name[257], ext[257];
        EXPECT_EQ(io_splitpath(c.path, drive, folder, name, ext), c.flags) << c.path;
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
}

TEST(LegalDbIoPaths, ExistsNeedsAReadableFile)
{
    CInstall dir;
    dir.Write("f.txt", "x");
    // Success is 0 and absence is -1, so the result must not be used as a boolean.
    EXPECT_EQ(io_exists(dir.Path("f.txt").c_str()), 0);
    EXPECT_EQ(io_exists(dir.Root().c_str()), -1);
    EXPECT_EQ(io_exists("a"), -1);
    EXPECT_EQ(io_exists(":x"), -1);
    EXPECT_EQ(io_exists(dir.Path("none").c_str()), -1);
}

TEST(LegalDbIoPaths, BoundedFormatting)
{
    char buffer[8];
    EXPECT_EQ(io_snprintf(buffer, -1, "%s", "x"), -132);
    EXPECT_EQ(io_snprintf(buffer, 8, "%d", 12), 2);
    EXPECT_STREQ(buffer, "12");
    EXPECT_EQ(buffer[7], '\0');
    // The result is the full length of 10, although only seven characters and the terminator fit.
    // A result not below the capacity means the text was cut.
    EXPECT_EQ(io_snprintf(buffer, 8, "%s", "0123456789"), 10);
    EXPECT_STREQ(buffer, "0123456");
    // A capacity of 0 still returns the needed length, 3.
    EXPECT_EQ(io_snprintf(buffer, 0, "%s", "abc"), 3);
}

TEST(LegalDbIoPaths, InstalledNamesAreFoundWithoutRegardToCase)
{
    CInstall dir;
    dir.Write("DB/Kestrin/05CIMMUT.MN1", "x");
    dir.Write("\xC3\xA1rv\xC3\xADz.txt", "y"); // "árvíz.txt" on disk
    // Names resolved before these files were written must not answer for them.
    io_reset_path_cache();
    EXPECT_EQ(io_exists(dir.Path("db/kestrin/05cimmut.mn1").c_str()), 0);
    // Two conversions meet here: the Windows-1250 bytes become Unicode, and the upper case must
    // match the lower-case UTF-8 name on disk.
    EXPECT_EQ(io_exists(dir.Path("\xC1RV\xCDZ.TXT").c_str()), 0); // Windows-1250 "ÁRVÍZ.TXT"
    std::string native;
    ASSERT_TRUE(io_native_path(dir.Path("db/kestrin/new/x.dat").c_str(), native));
    // The folders that exist take their spelling from the disk; "new/x.dat" does not exist and
    // keeps the caller's.
    EXPECT_EQ(native, dir.Path("DB/Kestrin/new/x.dat"));
    // A creating open under a folder of another case lands in that folder.
    io_file* file = io_fopen(dir.Path("db\\KESTRIN\\sub\\z.dat").c_str(), "w+b", 0);
    ASSERT_NE(file, nullptr);
    io_fclose(file);
    EXPECT_TRUE(dir.Exists("DB/Kestrin/sub/z.dat"));
}

TEST(LegalDbIoPaths, DrivesResolveThroughTheProfileOnly)
{
    CInstall dir;
    dir.Write("medium/database.ini", "x");
    platform::CHeadlessAppServices services(QString::fromStdString(dir.Path("profile.ini")));
    // The services object lives on this stack frame, so the previous pointer is kept and must be
    // set again before the frame ends.
    platform::IAppServices* previous = platform::SetAppServices(&services);
    // The key is the drive letter and the value the folder that stands for its root.
    services.Profile().WriteProfileString(QStringLiteral("LegalDb\\Drives"), QStringLiteral("E"),
                                          QString::fromStdString(dir.Path("medium")));
    io_reset_path_cache();
    EXPECT_EQ(io_exists("E:\\database.ini"), 0);
    EXPECT_EQ(io_exists("e:/DATABASE.INI"), 0);
    EXPECT_EQ(io_exists("F:\\database.ini"), -1); // unmapped: missing, never the working folder
    std::string native;
    EXPECT_FALSE(io_native_path("F:x", native));
    // A creating open of a drive-relative name makes no folder named after the drive.
    io_file* file = io_fopen_quiet("E:new.dat", "w+b", 0);
    ASSERT_NE(file, nullptr);
    io_fclose(file);
    // A name without a separator after the colon resolves against the mapped folder itself.
    EXPECT_TRUE(dir.Exists("medium/new.dat"));
    EXPECT_EQ(io_fopen_quiet("F:new.dat", "w+b", 0), nullptr);
    // These relative names are looked up in the working folder, where a drive letter mistaken for
    // a folder name would appear.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("F")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("E")));
    platform::SetAppServices(previous);
    // Paths resolved through this mapping must not outlive it.
    io_reset_path_cache();
}

TEST(LegalDbIoPaths, DotDotStaysInsideTheMappedFolder)
{
    CInstall dir;
    dir.Write("medium/database.ini", "x");
    // This file really exists beside the mapped folder, so the -1 results below come from the
    // refusal and not from a missing file.
    dir.Write("outside/secret.txt", "secret");
    platform::CHeadlessAppServices services(QString::fromStdString(dir.Path("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    services.Profile().WriteProfileString(QStringLiteral("LegalDb\\Drives"), QStringLiteral("Q"),
                                          QString::fromStdString(dir.Path("medium")));
    io_reset_path_cache();
    legaldbtest::CJournalScope scope;
    struct Case
    {
        const char* path;
        int exists;
    };
    // ".." is resolved on the text: "sub" does not exist, yet "sub\.." leads back to the root.
    // What counts is the depth: "a\b\..\.." goes 1, 2, 1, 0 and is accepted, while "a\..\.." goes
    // 1, 0, -1 and is refused.
    for (const Case& c : {Case{"Q:\\sub\\..\\database.ini", 0}, Case{"Q:\\.\\a\\b\\..\\..\\DATABASE.INI", 0},
                          Case{"Q:\\..\\outside\\secret.txt", -1}, Case{"Q:\\a\\..\\..\\outside\\secret.txt", -1},
                          Case{"Q:..\\outside\\secret.txt", -1}}) {
        EXPECT_EQ(io_exists(c.path), c.exists) << c.path;
        io_file* file = io_fopen_quiet(c.path, "rb", 0);
        EXPECT_EQ(file != nullptr, c.exists == 0) << c.path;
        if (file)
            io_fclose(file);
    }
    // A refused path is reported as the caller wrote it, even though the open was quiet.
    EXPECT_TRUE(scope.journal.lines.filter(QStringLiteral("Q:\\..\\outside")).size() > 0)
        << scope.journal.lines.join(u'\n').toStdString();
    platform::SetAppServices(previous);
    io_reset_path_cache();
}

TEST(LegalDbIoLocks, OpenFileDescriptionLocksConflictInsideTheProcess)
{
    CInstall dir;
    const std::string path = dir.Write("tuske.lck", "abc");
    const int first = open(path.c_str(), O_RDWR);
    // A second open() gives a second file description. These locks belong to the description and
    // not to the process, so the two can conflict here.
    const int second = open(path.c_str(), O_RDWR);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // A position other than 0 is needed to show that locking at offset 0 puts it back.
    ASSERT_EQ(lseek(first, 2, SEEK_SET), 2);
    EXPECT_EQ(io_lock_range(first, 0, 1), 0);
    EXPECT_EQ(lseek(first, 0, SEEK_CUR), 2); // position restored
    EXPECT_EQ(io_lock_range(first, 0, 1), 0);  // the same description may lock again
    EXPECT_EQ(io_lock_range(second, 0, 1), -1);
    // Byte 1 does not overlap the locked byte 0, so both descriptions hold a lock.
    EXPECT_EQ(io_lock_range(second, 1, 1), 0);
    // Closing another descriptor of the file keeps the lock (unlike classic record locks).
    const int third = open(path.c_str(), O_RDONLY);
    close(third);
    EXPECT_EQ(io_lock_range(second, 0, 1), -1);
    close(first);
    // Closing the only descriptor of the first description released its lock, so byte 0 is free.
    EXPECT_EQ(io_lock_range(second, 0, 1), 0);
    close(second);
    EXPECT_EQ(io_lock_range(-1, 0, 1), -1);
}

TEST(LegalDbIoFiles, FindWalksAFolderByMask)
{
    CInstall dir;
    dir.Write("a.ini", "");
    dir.Write("B.INI", "");
    dir.Write("c.txt", "");
    io_find_record record;
    char name[IO_PATH_CAP];
    // The order of a folder walk is not fixed, so the names are compared as a set.
    std::set<std::string> names;
    // Both calls return 0 while a name was found and write the bare name without its folder. The
    // mask ignores case, so "*.ini" also finds "B.INI".
    for (int r = io_findfirst(dir.Path("*.ini").c_str(), name, &record); r == 0; r = io_findnext(name, &record))
        names.insert(name);
    io_findclose(&record);
    EXPECT_EQ(names, (std::set<std::string>{"a.ini", "B.INI"}));
    EXPECT_EQ(io_findfirst(dir.Path("none/*").c_str(), name, &record), -1);
}

} // namespace
