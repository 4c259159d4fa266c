// The data and pointer files: each input deflated through the scrambling reader and appended to
// the data file, its 13-byte entry at n × 13 in the pointer file.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
#include "searchengine/ConvToXML/IndexerDriver.h"
#include "searchengine/ConvToXML/KvrIO.h"

#include "tests/searchengine/CaptureJournal.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace ConvToXML2 {
using testsupport::CTempFolder;

namespace {

// An entry is three little-endian 32-bit numbers and one mark byte, 4 + 4 + 4 + 1 = 13 bytes. The
// zero defaults are also what DatReadEntry returns when the entry isn't in the file.
struct DatEntry
{
    std::int32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t size = 0;
    unsigned char mark = 0;
};

// Entry n covers bytes n × 13 to n × 13 + 12, so entry 3 starts at 39 and needs a file of at least
// 52 bytes. A shorter file gives the zeroed entry instead of a read past the end.
DatEntry DatReadEntry(const QByteArray& pointers, int n)
{
    DatEntry e;
    const qsizetype at = qsizetype(n) * 13;
    if (pointers.size() < at + 13)
        return e;
    const auto* p = reinterpret_cast<const unsigned char*>(pointers.constData() + at);
    // The bytes are joined by hand, so the result depends neither on the host's byte order nor on
    // alignment. Widening each byte to 32 unsigned bits first keeps the shift by 24 out of the
    // sign bit of an int.
    auto le = [p](int i) { return std::uint32_t(p[i]) | std::uint32_t(p[i + 1]) << 8 | std::uint32_t(p[i + 2]) << 16 | std::uint32_t(p[i + 3]) << 24; };
    e.offset = static_cast<std::int32_t>(le(0));
    e.length = le(4);
    e.size = le(8);
    e.mark = p[12];
    return e;
}

// The reader's side: inflate the entry's stream with a 16 KiB window and undo the scrambling.
QByteArray DatUnpack(const QByteArray& data, const DatEntry& e)
{
    QByteArray out(qsizetype(e.size), '\0');
    z_stream z{};
    // Negative window bits mean a raw deflate stream without zlib header or checksum; 14 stands
    // for 2^14 = 16384 bytes. As no checksum guards the data, the end state and the length are
    // checked below.
    if (inflateInit2(&z, -14) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + e.offset));
    z.avail_in = e.length;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = e.size;
    // One call with Z_FINISH is enough because the whole input and the exact output size are
    // known. A stream that is cut short or inflates to more than e.size doesn't end with
    // Z_STREAM_END, and the caller gets an empty array.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != e.size)
        return {};
    // Built without a file, just for its ScrambleByte. The writer scrambles before it deflates, so
    // the scrambling is undone after inflating; running the same function again with the same key
    // bytes restores the text.
    IOEncrFil scramble(nullptr, 0, kDatKeyByte, kDatExemptByte, kDatKeyByte);
    for (char& c : out)
        c = static_cast<char>(scramble.ScrambleByte(static_cast<unsigned char>(c)));
    return out;
}

class DatFileFixture : public ::testing::Test
{
protected:
    DatFileFixture()
    {
        handler.m_pJournal = &journal;
        dataPath = folder.Path(u"law.dat"_qs);
        pointerPath = folder.Path(u"law.ptr"_qs);
    }
    // Kept out of the constructor so that a test can call WriteDat before the files are named. The
    // data file is opened for appending, while the pointer file needs "r+b": in append mode each
    // write would go to the end, and entries could not be placed at n × 13.
    void NameFiles()
    {
        ASSERT_TRUE(handler.SetOutputFile(BoriToIndexXMLHandler::kDataFile, dataPath, u"ab"_qs));
        ASSERT_TRUE(handler.SetOutputFile(BoriToIndexXMLHandler::kPointerFile, pointerPath, u"r+b"_qs));
    }
    // The input is closed before its file is written, because the name depends on n alone: two
    // calls with n = 0 both use in0.txt.
    bool Write(int n, const QByteArray& bytes)
    {
        handler.m_InputFile.Close();
        const QString input = folder.Write(QStringLiteral("in%1.txt").arg(n), bytes);
        return handler.WriteDat(n, input);
    }

    // Members are destroyed in reverse order, so the handler goes before the journal it points to
    // and before the folder that holds its files.
    CTempFolder folder;
    CaptureJournal journal;
    BoriToIndexXMLHandler handler;
    QString dataPath;
    QString pointerPath;
};

} // namespace

// Entries are written in the order 3, 0, 1, which shows that the place in the pointer file follows
// the number, while the place in the data file follows the order of the calls.
TEST_F(DatFileFixture, EntriesRoundTripInAnyOrder)
{
    NameFiles();
    QByteArray first;
    // Repetitive lines let the stream shrink below a quarter of its size, and each holds a byte
    // above 0x7F and a bare line feed that must survive the round trip.
    for (int i = 0; i < 3000; ++i)
        first += "@1" + QByteArray::number(i) + "~sz\x94veg \x0a\x50 line\r\n";
    const QByteArray second = "m\xA0sik dokumentum\r\n";
    ASSERT_TRUE(Write(3, first));
    {
        const QByteArray pointers = testsupport::ReadAll(pointerPath);
        EXPECT_EQ(pointers.size(), 52) << "entry 3 written first: 39 bytes before it";
    }
    ASSERT_TRUE(Write(0, second));
    ASSERT_TRUE(Write(1, QByteArray()));
    EXPECT_FALSE(handler.m_OutputFiles[0].IsOpen()) << "closed after every call";

    const QByteArray data = testsupport::ReadAll(dataPath);
    const QByteArray pointers = testsupport::ReadAll(pointerPath);
    const DatEntry e3 = DatReadEntry(pointers, 3), e0 = DatReadEntry(pointers, 0), e1 = DatReadEntry(pointers, 1);
    EXPECT_EQ(e3.offset, 0);
    EXPECT_EQ(e0.offset, e3.offset + std::int32_t(e3.length)) << "streams follow each other";
    EXPECT_EQ(e1.offset, e0.offset + std::int32_t(e0.length));
    // The last stream written ends exactly at the end of the file, so there are no gaps or
    // trailing bytes.
    EXPECT_EQ(e1.offset + std::int32_t(e1.length), data.size());
    EXPECT_EQ(e3.mark, 0xFF);
    EXPECT_EQ(e3.size, std::uint32_t(first.size()));
    EXPECT_LT(e3.length, e3.size / 4) << "deflated";
    EXPECT_EQ(DatUnpack(data, e3), first);
    EXPECT_EQ(DatUnpack(data, e0), second);
    EXPECT_EQ(e1.size, 0u);
}

// Each call fails for one reason: no file names, a negative number, then an input that doesn't
// exist. The first two must leave both files empty.
TEST_F(DatFileFixture, MissingNamesFilesAndNumbers)
{
    EXPECT_FALSE(Write(0, "x"));
    EXPECT_TRUE(journal.lines.contains(
        u"2 CConvToXML2::WriteDat: A 'dat' es/vagy 'ptr' fajl nincs megnyitva! A 'dat' es 'ptr' generalas kihagyva."_qs));
    NameFiles();
    EXPECT_FALSE(Write(-1, "x"));
    EXPECT_TRUE(journal.lines.contains(u"3 CConvToXML2::WriteDat: hianyzo fajlsorszam. Dat es ptr generalas kihagyva."_qs));
    EXPECT_TRUE(testsupport::ReadAll(dataPath).isEmpty());
    EXPECT_TRUE(testsupport::ReadAll(pointerPath).isEmpty());
    // WriteDat is called directly here, so the close that Write does has to be done by hand.
    handler.m_InputFile.Close();
    EXPECT_FALSE(handler.WriteDat(0, folder.Path(u"nincs.txt"_qs)));
    EXPECT_TRUE(journal.lines.last().startsWith(u"2 CConvToXML2::WriteDat: Nem lehet megnyitni a "_qs));
}

// With an output file named in slot 2, a first line starting with "@x" makes WriteDat throw before
// anything reaches the data file. The plain input that follows shows that the handler can still be
// used.
TEST_F(DatFileFixture, StopMarkerWithExtraFilesIsAnInvalidArgument)
{
    NameFiles();
    ASSERT_TRUE(handler.SetOutputFile(2, folder.Path(u"extra.txt"_qs), u"ab"_qs));
    EXPECT_THROW(Write(0, "@x stop\r\nmore\r\n"), std::invalid_argument);
    EXPECT_TRUE(testsupport::ReadAll(dataPath).isEmpty());
    EXPECT_TRUE(Write(0, "plain first line\r\n"));

    // Through the handler: reported as an unknown exception, the document given up.
    CIndexerDriver driver(handler);
    driver.operations = kOperationDat | kOperationIndex;
    driver.inputEncoding = EncodingCwi2;
    IndexerJob job;
    job.fileName = folder.Write(u"doc.cwi"_qs, "@x\r\nsz\x94veg\r\n");
    job.docId = u"d"_qs;
    job.docNumber = 1;
    // The plain document has already been written, so the size is compared with this value and not
    // with zero.
    const qsizetype before = testsupport::ReadAll(dataPath).size();
    EXPECT_FALSE(driver.Run(job, 1, 1));
    EXPECT_TRUE(journal.lines.last().startsWith(u"2 Ismeretlen kivetel a '"_qs)) << journal.lines.last().toStdString();
    EXPECT_EQ(testsupport::ReadAll(dataPath).size(), before);
}

// NameFiles isn't called: the driver gets the two paths and names the files itself. The document
// number 2 becomes the entry number, so the entry starts at byte 26.
TEST_F(DatFileFixture, DriverWritesTheEntryAndTheDocumentIsStillRead)
{
    CIndexerDriver driver(handler);
    driver.operations = kOperationDat | kOperationIndex;
    driver.inputEncoding = EncodingUtf8;
    driver.dataFile = dataPath;
    driver.pointerFile = pointerPath;
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + u"\nelső sor\n"_qs.toUtf8();
    IndexerJob job;
    job.fileName = folder.Write(u"doc.txt"_qs, bytes);
    job.docId = u"d"_qs;
    job.docNumber = 2;
    ASSERT_TRUE(driver.Run(job, 1, 1));
    EXPECT_EQ(handler.m_Record.FullText.GetCount(), 2);
    const DatEntry e = DatReadEntry(testsupport::ReadAll(pointerPath), 2);
    EXPECT_EQ(DatUnpack(testsupport::ReadAll(dataPath), e), bytes) << "the whole file, mark included";
}

} // namespace ConvToXML2
