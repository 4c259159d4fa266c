/*
 * Exercises the stdio-based file classes on real files in a temporary folder: opening and closing,
 * the errors thrown on a closed object, block transfer, lines, and 16-bit text. Most tests write
 * bytes, then read them back through the same class or compare them with the raw file contents.
 * Catch turns a thrown text into a value that can be compared, and CRecordingFile sits between the
 * block transfer and the C library to log its calls. The count of open streams is shared by the
 * whole process, so tests compare it with a value taken at their start.
 */
#include "core/CIOFile.h"
#include "core/CIOTextFile.h"
#include "core/ThrownText.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <vector>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using testsupport::CTempFolder;
using testsupport::Hex;
using testsupport::ReadAll;

namespace {

// Runs the action and returns the text it threw, with its width; fails when nothing is thrown.
struct CThrown
{
    QString text;
    bool narrow = false;
    bool thrown = false;
};

// When the action throws nothing, the result keeps its defaults: empty text and thrown false. The
// caller has to check one of them. Only CThrownText is caught here; other exceptions go on to the
// test framework.
CThrown Catch(const std::function<void()>& action)
{
    CThrown result;
    try {
        action();
    } catch (const CThrownText& e) {
        result = {e.Text(), e.IsNarrow(), true};
    }
    return result;
}

} // namespace

TEST(CIOFileOpen, RefusesSecondOpenAndEmptyName)
{
    CTempFolder dir;
    const QString a = dir.Write("a.txt", "a");
    const QString b = dir.Write("b.txt", "b");

    CIOFile file;
    ASSERT_EQ(file.Open(a, "rb"), 0);
    CThrown t = Catch([&] { file.Open(b, "rb"); });
    EXPECT_TRUE(t.thrown);
    EXPECT_EQ(t.text, "CIOFile:file already opened");
    EXPECT_FALSE(t.narrow);
    t = Catch([&] { file.OpenA(QFile::encodeName(b), "rb"); });
    EXPECT_EQ(t.text, "CIOFile:file already opened");
    EXPECT_TRUE(t.narrow);
    // Both refusals must come before the object's state is touched, so it still names the first
    // file.
    EXPECT_EQ(file.FileName(), a); // the refused name is not stored

    CIOFile closed;
    t = Catch([&] { closed.Open("", "rb"); });
    EXPECT_EQ(t.text, "CIOFile:bad or missing filename");
    EXPECT_FALSE(t.narrow);
    t = Catch([&] { closed.OpenA("", "rb"); });
    EXPECT_EQ(t.text, "CIOFile:bad or missing filename");
    EXPECT_TRUE(t.narrow);
}

TEST(CIOFileOpen, MissingFileIsMinusOneAndStaysClosed)
{
    CTempFolder dir;
    CIOFile file;
    // Taken before the failing opens, so that an open which counts first and fails afterwards
    // would show up as a difference.
    const int before = CIOFileBase::OpenStreamCount();
    EXPECT_EQ(file.Open(dir.Path("missing.txt"), "rb"), -1);
    EXPECT_EQ(file.OpenA(QFile::encodeName(dir.Path("missing.txt")), "rt"), -1);
    // Mode "wb" would create a missing file but not its missing folders, so this open fails as
    // well.
    EXPECT_EQ(file.Open(dir.Path("no/such/folder/x.txt"), "wb"), -1);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Stream(), nullptr);
    EXPECT_EQ(CIOFileBase::OpenStreamCount(), before);
    // A failed open leaves the object usable for the next one.
    EXPECT_EQ(file.Open(dir.Write("x.txt", "x"), "rb"), 0);
}

TEST(CIOFileOpen, OpenStreamCountFollowsNamedFilesOnly)
{
    CTempFolder dir;
    const int before = CIOFileBase::OpenStreamCount();
    {
        CIOFile file;
        ASSERT_EQ(file.Open(dir.Path("x.bin"), "wb"), 0);
        EXPECT_EQ(CIOFileBase::OpenStreamCount(), before + 1);
        CIOFile other;
        ASSERT_EQ(other.OpenBuffered(dir.Path("y.bin"), "wb", 65536), 0);
        EXPECT_EQ(CIOFileBase::OpenStreamCount(), before + 2);
        EXPECT_EQ(file.Close(), 0);
        // The second Close must not lower the count again; the check below expects exactly one
        // less than with both files open.
        EXPECT_EQ(file.Close(), 0); // closing a closed object does nothing
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(CIOFileBase::OpenStreamCount(), before + 1);
    } // the destructor closes the other one
    EXPECT_EQ(CIOFileBase::OpenStreamCount(), before);

    CIOFile in;
    // The name "stdin" selects the process's own stream instead of a file on disk. Such a stream
    // is never added to the count, so closing it must not subtract one either.
    ASSERT_EQ(in.Open("stdin", "rb"), 0);
    EXPECT_TRUE(in.IsOpen());
    EXPECT_EQ(in.Stream(), stdin);
    EXPECT_EQ(CIOFileBase::OpenStreamCount(), before);
    EXPECT_EQ(in.Close(), 0);
    EXPECT_TRUE(in.IsOpen()); // a standard stream stays attached
    EXPECT_EQ(CIOFileBase::OpenStreamCount(), before);
}

// An open object normally refuses another Open by throwing. A standard stream name is the
// exception: the current file is closed and the object switches to that stream.
TEST(CIOFileOpen, StandardNameOnOpenObjectClosesTheNamedFile)
{
    CTempFolder dir;
    const int before = CIOFileBase::OpenStreamCount();
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Path("x.txt"), "wb"), 0);
    // Short enough to stay in the stream's buffer, so finding it on disk later shows that the
    // switch really closed the file and flushed it.
    file.PutsA("kept");
    EXPECT_NO_THROW(EXPECT_EQ(file.Open("stderr", "wb"), 0));
    EXPECT_EQ(file.Stream(), stderr);
    EXPECT_EQ(file.FileName(), "stderr");
    // The named file was closed, not dropped: its data is on disk and it no longer counts.
    EXPECT_EQ(ReadAll(dir.Path("x.txt")), "kept");
    EXPECT_EQ(CIOFileBase::OpenStreamCount(), before);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_TRUE(file.IsOpen());
}

TEST(CIOFileOpen, NamesModesAndReopen)
{
    CTempFolder dir;
    QDir(dir.Path("")).mkdir("sub");
    // The name mixes '/' from the folder with a '\' before the file name; the stored name has '/'
    // throughout.
    const QString nativeName = dir.Path("sub") + "\\data.txt";
    const QString copy = nativeName;

    CIOFile file;
    ASSERT_EQ(file.Open(nativeName, "wt"), 0);
    EXPECT_EQ(nativeName, copy); // the caller's name is left as it was
    EXPECT_EQ(file.FileName(), dir.Path("sub/data.txt"));
    file.PutsA("line\r\n");
    file.Close();
    EXPECT_EQ(ReadAll(dir.Path("sub/data.txt")), "line\r\n"); // no text-mode translation

    // "t" and a ",ccs=" suffix are accepted and leave a byte stream.
    ASSERT_EQ(file.Open(dir.Path("sub/data.txt"), "rt, ccs=UTF-8"), 0);
    QByteArray line;
    EXPECT_TRUE(file.GetsA(line, 100));
    EXPECT_EQ(line, "line\r\n");
    file.Close();

    // Reopen takes no arguments, so the name and mode of the last Open have to survive Close.
    // Reading starts at the beginning again, hence the 'l' of "line".
    ASSERT_EQ(file.Reopen(), 0);
    EXPECT_EQ(file.FileName(), dir.Path("sub/data.txt"));
    EXPECT_EQ(file.GetcA(), 'l');
    file.Close();

    // The mode is 42 characters long, but only the first 31 are kept. The open still succeeds,
    // because the cut string begins with "rb".
    const QString longMode = QString("rb") + QString(40, u'b');
    ASSERT_EQ(file.Open(dir.Path("sub/data.txt"), longMode), 0);
    EXPECT_EQ(file.Mode(), longMode.left(31));
    file.Close();

    // An 8-bit name is used as it is, with '\' turned into '/'.
    QByteArray narrow = QFile::encodeName(dir.Path("sub")) + "\\data.txt";
    ASSERT_EQ(file.OpenA(narrow, "rb"), 0);
    EXPECT_EQ(file.FileName(), dir.Path("sub/data.txt"));
    // Six bytes are "line" plus CR and LF, which confirms that the 8-bit name reached the same
    // file.
    EXPECT_EQ(file.GetLength(), 6);
}

TEST(CIOFile, ClosedObjectThrowsUnopenedWithTheRightWidth)
{
    CIOTextFile file;
    QByteArray bytes;
    QString text;
    char buffer[4];
    struct stat st;
    // Each row pairs a call with the expected width of the thrown text, true for 8-bit. The width
    // does not simply follow the A suffix: PrintfA throws the wide form like PrintfW. The lambdas
    // capture the locals above by reference, so those must outlive the loop.
    const std::vector<std::pair<std::function<void()>, bool>> cases = {
        {[&] { file.GetsA(bytes, 10); }, true},
        {[&] { file.PutsA("x"); }, true},
        {[&] { file.GetcA(); }, true},
        {[&] { file.PutcA('x'); }, true},
        {[&] { file.Ungetc('x'); }, true},
        {[&] { file.PutLineA("x"); }, true},
        {[&] { file.ReadLineA(bytes); }, true},
        {[&] { file.ReadA(bytes, 3); }, true},
        {[&] { file.GetsW(text, 10); }, false},
        {[&] { file.PutsW(u"x"); }, false},
        {[&] { file.GetcW(); }, false},
        {[&] { file.PutcW(u'x'); }, false},
        {[&] { file.PutChar(u'x'); }, false},
        {[&] { file.PrintfA("%d", 1); }, false},
        {[&] { file.PrintfW(u"%d", 1); }, false},
        {[&] { file.ReadLineW(text); }, false},
        {[&] { file.ReadW(text, 3); }, false},
        {[&] { file.WriteW(u"x"); }, false},
        {[&] { file.Read(buffer, 1, 4); }, false},
        {[&] { file.Write(buffer, 1, 4); }, false},
        {[&] { file.Flush(); }, false},
        {[&] { file.Tell(); }, false},
        {[&] { file.Seek(0, SEEK_SET); }, false},
        {[&] { file.Stat(st); }, false},
        {[&] { file.Eof(); }, false},
        {[&] { file.Error(); }, false},
        {[&] { file.GetLength(); }, false},
        {[&] { file.DetectEncoding(); }, false},
        {[&] { file.WriteBOM(); }, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CThrown t = Catch(cases[i].first);
        EXPECT_TRUE(t.thrown) << i;
        EXPECT_EQ(t.text, "CIOFile:unopened file") << i;
        EXPECT_EQ(t.narrow, cases[i].second) << i;
    }
    // Close is the exception among these calls: on an object that was never opened it returns 0
    // and does not throw.
    EXPECT_EQ(file.Close(), 0);
    EXPECT_STREQ(CThrownText("CIOFile:unopened file").what(), "CIOFile:unopened file");
}

TEST(CIOFile, PositionLengthAndStat)
{
    CTempFolder dir;
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Write("x.bin", "0123456789"), "rb"), 0);
    EXPECT_EQ(file.Seek(4, SEEK_SET), 0);
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.Tell(), 4); // the length does not move the position
    EXPECT_EQ(file.GetcA(), '4');
    // The pushed-back character need not be the one just read. It replaces the '4' for the next
    // read only; the file itself, open for reading, is unchanged.
    EXPECT_EQ(file.Ungetc('X'), 'X');
    EXPECT_EQ(file.GetcA(), 'X');
    struct stat st;
    EXPECT_EQ(file.Stat(st), 0);
    EXPECT_EQ(st.st_size, 10);
    EXPECT_EQ(file.Seek(0, SEEK_END), 0);
    // Moving to the end does not set the end-of-file flag. Only a read that finds no more data
    // does, which is why Eof changes after the GetcA below, while Error stays 0.
    EXPECT_EQ(file.Eof(), 0);
    EXPECT_EQ(file.GetcA(), CIOFile::kEof);
    EXPECT_NE(file.Eof(), 0);
    EXPECT_EQ(file.Error(), 0);
}

namespace {

// Records the sizes of the single C library calls of the block transfer.
class CRecordingFile : public CIOFile
{
public:
    // Sizes are in bytes, item size times count, whatever item size the caller used.
    std::vector<std::size_t> reads;
    std::vector<std::size_t> writes;
    int failAfter = -1; // calls after which every call moves nothing

protected:
    std::size_t RawRead(void* buffer, std::size_t itemSize, std::size_t count) override
    {
        // Logged before the failure check, so the current call is included in the count. With
        // failAfter 1 the first call goes through and the second, making the size 2, returns 0 but
        // still appears in the log.
        reads.push_back(itemSize * count);
        if (failAfter >= 0 && int(reads.size()) > failAfter)
            return 0;
        return CIOFile::RawRead(buffer, itemSize, count);
    }
    std::size_t RawWrite(const void* buffer, std::size_t itemSize, std::size_t count) override
    {
        writes.push_back(itemSize * count);
        if (failAfter >= 0 && int(writes.size()) > failAfter)
            return 0;
        return CIOFile::RawWrite(buffer, itemSize, count);
    }
};

} // namespace

TEST(CIOFileBlocks, LargeBlocksMoveInPiecesOfTwentyMillionBytes)
{
    CTempFolder dir;
    const std::size_t total = 25'000'000;
    // Left uninitialized because the loop below writes every byte. The pattern depends on the
    // position: bytes 20,000,000 apart differ, so a second piece read into or written from the
    // wrong place would not compare equal.
    QByteArray data(qsizetype(total), Qt::Uninitialized);
    for (std::size_t i = 0; i < total; ++i)
        data[qsizetype(i)] = char(i * 7 + i / 251);

    CRecordingFile out;
    ASSERT_EQ(out.Open(dir.Path("big.bin"), "wb"), 0);
    EXPECT_EQ(out.WriteBytes(data.constData(), total), total);
    // 25,000,000 bytes are split into one full piece and the remaining 5,000,000.
    EXPECT_EQ(out.writes, (std::vector<std::size_t>{20'000'000, 5'000'000}));
    EXPECT_EQ(out.Write("abcd", 2, 2), 2u); // small blocks: one call
    EXPECT_EQ(out.writes.back(), 4u);
    out.Close();

    CRecordingFile in;
    ASSERT_EQ(in.Open(dir.Path("big.bin"), "rb"), 0);
    QByteArray back(qsizetype(total), Qt::Uninitialized);
    // The result is in items, not bytes: 6,250,000 items of four bytes, still moved in pieces
    // measured in bytes.
    EXPECT_EQ(in.Read(back.data(), 4, total / 4), total / 4);
    EXPECT_EQ(in.reads, (std::vector<std::size_t>{20'000'000, 5'000'000}));
    EXPECT_TRUE(back == data);
    char tail[8] = {};
    EXPECT_EQ(in.ReadBytes(tail, sizeof tail), 4u); // only four bytes are left
    EXPECT_EQ(QByteArray(tail, 4), "abcd");
}

TEST(CIOFileBlocks, PieceThatMovesNothingEndsTheTransfer)
{
    CTempFolder dir;
    QByteArray data(45'000'000, 'x');
    CRecordingFile out;
    ASSERT_EQ(out.Open(dir.Path("big.bin"), "wb"), 0);
    // The first piece is really written; from the second on nothing moves.
    out.failAfter = 1;
    // 20,000,000 bytes moved of 45,000,000, counted in whole items of 3 bytes.
    EXPECT_EQ(out.Write(data.constData(), 3, 15'000'000), 20'000'000u / 3);
    // The second entry is the attempt that moved nothing. There is no third, although 25,000,000
    // bytes were still waiting, so the transfer stops instead of retrying. The 20,000,000 bytes
    // make 6,666,666 whole items, and the two bytes left over are not reported.
    EXPECT_EQ(out.writes, (std::vector<std::size_t>{20'000'000, 20'000'000}));
}

TEST(CIOFileLines, ReadLineSplitsAndStripsLineEnds)
{
    CTempFolder dir;
    // Longer than several 1023-byte pieces, so the line has to be joined from them.
    const QByteArray longLine(5000, 'q');
    // The CR is byte 1023 and the LF arrives with the next piece. Stripping must therefore look at
    // the joined line, or the CR would remain in the result.
    const QByteArray splitCr = QByteArray(1022, 'c') + "\r\n"; // CR ends the first 1023-byte piece
    const QString path = dir.Write("lines.txt", "abc\r\ndef\n\r\n" + longLine + "\n" + splitCr + "x\r\r\nlast");

    CIOFile file;
    ASSERT_EQ(file.Open(path, "rb"), 0);
    QByteArray line;
    EXPECT_EQ(file.ReadLineA(line), 0);
    EXPECT_EQ(line, "abc");
    EXPECT_EQ(file.ReadLineA(line), 0);
    EXPECT_EQ(line, "def");
    EXPECT_EQ(file.ReadLineA(line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(file.ReadLineA(line), 0);
    EXPECT_EQ(line, longLine);
    EXPECT_EQ(file.ReadLineA(line), 0);
    EXPECT_EQ(line, QByteArray(1022, 'c'));
    EXPECT_EQ(file.ReadLineTrimA(line), 0);
    EXPECT_EQ(line, "x");
    EXPECT_EQ(file.ReadLineA(line), 0); // the last line has no LF
    EXPECT_EQ(line, "last");
    // Only the return value tells the end of the file from a blank line: both leave the line
    // empty, but the blank line above returned 0.
    EXPECT_EQ(file.ReadLineA(line), -1);
    EXPECT_EQ(line, "");
}

TEST(CIOFileLines, FixedSizeLinesAndPutLine)
{
    CTempFolder dir;
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Path("x.txt"), "w+b"), 0);
    EXPECT_EQ(file.PutLineA("egy"), 0);
    EXPECT_EQ(file.PutLineA("kettő"), 0);
    // C streams need a seek or flush between writing and reading on the same stream; this one also
    // goes back to the start.
    file.Seek(0, SEEK_SET);
    QByteArray line;
    EXPECT_TRUE(file.GetLineA(line, 100));
    EXPECT_EQ(line, "egy");
    // The size counts a terminator, as with fgets. "kettő" is six bytes in UTF-8, so this call
    // takes "ket" and leaves "tő" for the next one, with no line skipped.
    EXPECT_TRUE(file.GetLineA(line, 4)); // three bytes at most
    EXPECT_EQ(line, "ket");
    EXPECT_TRUE(file.GetLineA(line, 100));
    EXPECT_EQ(line, QByteArray("tő"));
    EXPECT_FALSE(file.GetLineA(line, 100));
    EXPECT_TRUE(line.isEmpty());
}

TEST(CIOFileWide, UnitsAreLittleEndianOnTheByteStream)
{
    CTempFolder dir;
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Path("w.bin"), "w+b"), 0);
    EXPECT_EQ(file.PutsW(u"ő\n"), 0);
    EXPECT_EQ(file.PutcW(u'€'), u'€');
    EXPECT_EQ(file.PutChar(u'a'), u'a');
    // In the wide format %s takes 16-bit text and %S 8-bit text. The result counts units, not
    // bytes: "é=42|x" is 6 and fills 12 bytes.
    EXPECT_EQ(file.PrintfW(u"%s=%d|%S", u"é", 42, "x"), 6);
    EXPECT_EQ(file.PrintfA("%s=%d", "\xF5", 7), 3); // 8-bit text stays as its bytes; odd length
    file.Close();
    // Ten units of two bytes, low byte first (ő is U+0151, so 51 01), followed by the three bytes
    // from PrintfA.
    EXPECT_EQ(ReadAll(dir.Path("w.bin")), Hex("5101 0A00 AC20 6100 E900 3D00 3400 3200 7C00 7800 F53D37"));

    ASSERT_EQ(file.Open(dir.Path("w.bin"), "rb"), 0);
    QString line;
    // Reading stops after the LF and keeps it in the result.
    EXPECT_TRUE(file.GetsW(line, 100));
    EXPECT_EQ(line, u"ő\n"_s);
    // A size of 3 allows two units, leaving one place for the terminator.
    EXPECT_TRUE(file.GetsW(line, 3));
    EXPECT_EQ(line, u"€a"_s);
    EXPECT_EQ(file.GetcW(), u'é');
    EXPECT_TRUE(file.GetsW(line, 100));
    // The bytes F5 3D of the 8-bit text are read as one unit, 0x3DF5. The last byte, 37, has no
    // partner and is left out.
    EXPECT_EQ(line, u"=42|x\u3DF5"_s);
    // The odd byte at the end is the end of the data, not a unit.
    EXPECT_FALSE(file.GetsW(line, 100));
    EXPECT_EQ(file.GetcW(), CIOFile::kWeof);
}

// Ownership goes by order of construction, so this relies on a static instance that exists before
// the tests run.
TEST(CIOInit, OnlyTheFirstInstanceOwnsTheLock)
{
    // The program's own static instance was built first.
    CIOInit later;
    EXPECT_FALSE(later.OwnsLock());
}
