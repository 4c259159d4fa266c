// The indexer's text buffer, scrambling streams and compressor.

#include "searchengine/ConvToXML/KestrinZip.h"
#include "searchengine/ConvToXML/KvrIO.h"
#include "searchengine/ConvToXML/MemoryStorage.h"

#include "core/CIOFile.h"
#include "tests/support/TestSupport.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using ConvToXML2::MemoryStorage;
using testsupport::CTempFolder;

namespace {

// A stream over memory: reads from a byte vector, writes into another, and can refuse writes
// after a number of bytes.
class MemoryStream : public KvrIO
{
public:
    // The default limit SIZE_MAX stands for no limit. Source and destination are separate strings,
    // so writing never changes what is read.
    explicit MemoryStream(std::string in = {}, std::size_t writeLimit = SIZE_MAX)
        : m_in(std::move(in)), m_limit(writeLimit)
    {
    }
    // The cast keeps the byte 0xFF at 255; as a signed char it would look like the -1 of the end.
    int ReadByte() override { return m_pos < m_in.size() ? static_cast<unsigned char>(m_in[m_pos++]) : -1; }
    // Only steps back: the next read gives the original byte, whatever `b` is. At the start there
    // is nothing to step over, hence -1.
    int UnreadByte(int b) override { return m_pos > 0 ? (--m_pos, b) : -1; }
    int WriteByte(int b) override
    {
        if (m_out.size() >= m_limit)
            return -1;
        m_out.push_back(static_cast<char>(b));
        return b;
    }
    // Counts whole items, as fread does, but leaves a partial one unread: with 10 bytes left,
    // three items of 4 give 2 items and move on by 8 bytes. `size` must not be 0, and `m_pos`
    // never passes the end, so the subtraction cannot wrap.
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override
    {
        const std::size_t n = std::min(size * count, m_in.size() - m_pos) / size;
        std::memcpy(buffer, m_in.data() + m_pos, n * size);
        m_pos += n * size;
        return n;
    }
    // Writes as many whole items as fit below the limit and reports their number: 150 single bytes
    // into a limit of 100 give 100. The inner min keeps the subtraction from wrapping.
    std::size_t Write(const void* buffer, std::size_t size, std::size_t count) override
    {
        const std::size_t room = m_limit - std::min(m_limit, m_out.size());
        const std::size_t n = std::min(size * count, room) / size;
        m_out.append(static_cast<const char*>(buffer), n * size);
        return n;
    }
    // For a source this is the length it claims to have. A non-zero `m_declared` overrides the
    // real size, which lets a test pretend that the source is longer than it is.
    std::uint64_t BytesWritten() const override { return m_declared ? m_declared : m_in.size(); }
    int Rewind() override { return m_pos = 0, 0; }
    int AtEnd() override { return m_pos >= m_in.size(); }

    std::string m_in;
    std::string m_out;
    std::size_t m_pos = 0;
    std::size_t m_limit;
    std::uint64_t m_declared = 0; // a length other than the real one, for method 0
};

// Seed 42 with mt19937 gives the same word order on each platform. The final resize may cut a
// UTF-8 character in half, which does no harm because the tests compare bytes.
std::string LegalText(std::size_t size)
{
    static const char* const words[] = {"a", "törvény", "hatálybalépés", "bíróság", "§", "(1)", "bekezdés",
                                        "szerint", "Kft.", "cégjegyzék", "alapján", "\r\n"};
    std::mt19937 rng(42);
    std::string s;
    while (s.size() < size) {
        s += words[rng() % 12];
        s += ' ';
    }
    s.resize(size);
    return s;
}

// A negative `windowBits` means raw deflate data without a zlib header; -14 allows back-references
// of up to 16 KiB. The loop ends at the first result other than Z_OK, so a truncated stream stops
// with Z_BUF_ERROR and fails the check below instead of looping for ever.
std::string InflateRaw(const std::string& packed, int windowBits)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, windowBits), Z_OK);
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    EXPECT_EQ(rc, Z_STREAM_END);
    return out;
}

// The output size is not known beforehand, so the buffer is a generous guess; the fixed million
// covers short packed data from long runs such as 100000 times x. `size` goes in as the capacity
// and comes back as the real length.
std::string Bunzip(const std::string& packed)
{
    std::string out(packed.size() * 20 + 1000000, '\0');
    unsigned int size = static_cast<unsigned int>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffDecompress(out.data(), &size, const_cast<char*>(packed.data()),
                                         static_cast<unsigned int>(packed.size()), 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

} // namespace

TEST(MemoryStorageTest, ReserveRoundsUpAndPutsNewChunksInFront)
{
    // The result is the next multiple of 65536 strictly above `n`, so an exact multiple moves one
    // step further: 200000 / 65536 is 3, and 4 * 65536 = 262144.
    for (auto [n, r] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {0, 65536}, {1, 65536}, {65535, 65536}, {65536, 131072}, {200000, 262144}})
        EXPECT_EQ(MemoryStorage::RoundedSize(n), r) << n;

    MemoryStorage m;
    EXPECT_EQ(m.ChunkCount(), 0);
    m.reserve(0);
    ASSERT_EQ(m.ChunkCount(), 1);
    EXPECT_EQ(m.ChunkAt(0)->capacity, 65536);
    const char16_t* first = m.Append(u"alma", 4);
    // Four characters are in use, so 65536 more do not fit the first chunk. The new one gets the
    // rounded size 131072 and index 0, which moves the older chunk to index 1.
    m.reserve(65536);
    ASSERT_EQ(m.ChunkCount(), 2);
    EXPECT_EQ(m.ChunkAt(0)->capacity, 131072);
    EXPECT_EQ(m.CurrentChunk(), m.ChunkAt(0));
    // The earlier text stays where it was written.
    EXPECT_EQ(std::u16string(first, 4), u"alma");
    EXPECT_EQ(m.ChunkAt(1)->buffer.get(), first);

    // A chunk with room is reused, searched from the front.
    m.reserve(10);
    EXPECT_EQ(m.ChunkCount(), 2);
    EXPECT_EQ(m.CurrentChunk(), m.ChunkAt(0));

    // One emptied chunk is left but none is current, so reserve has to come before the next
    // Append.
    m.Clear();
    EXPECT_EQ(m.ChunkCount(), 1);
    EXPECT_EQ(m.ChunkAt(0)->used, 0);
    EXPECT_EQ(m.CurrentChunk(), nullptr);
    EXPECT_EQ(m.Position(), nullptr);
    // The only, empty chunk is reused with a fresh buffer of the new size.
    m.reserve(70000);
    EXPECT_EQ(m.ChunkCount(), 1);
    EXPECT_EQ(m.ChunkAt(0)->capacity, 131072);
    EXPECT_TRUE(m.Reset());
    EXPECT_EQ(m.ChunkCount(), 1);
}

TEST(MemoryStorageTest, CursorOperationsStayInsideTheWrittenText)
{
    MemoryStorage m;
    EXPECT_FALSE(m.FindChar(u'a'));
    EXPECT_FALSE(m.SetPosition(nullptr));
    m.reserve(0);
    // Stale text after the written end must never be found.
    const char16_t* text = m.Append(u"ab~cd\nx~", 8);
    m.Clear();
    m.reserve(0);
    const char16_t* again = m.Append(u"ab", 2);
    // Both pointers must be equal, or the stale characters would not lie behind the new text and
    // the searches below would prove nothing.
    ASSERT_EQ(text, again);
    // Appending sets no position, and a failed search leaves it unset.
    EXPECT_EQ(m.PositionIndex(), -1);
    EXPECT_FALSE(m.FindChar(u'~'));
    EXPECT_EQ(m.PositionIndex(), -1);

    // The text is now ab~cd, line feed, x~, with `~` at 2 and 7 and the line feed at 5. A search
    // without a position begins at the start.
    m.Append(u"~cd\nx~", 6);
    EXPECT_TRUE(m.FindChar(u'~'));
    EXPECT_EQ(m.Position(), again + 2);
    EXPECT_TRUE(m.FindChar(u'~')); // the character at the position itself counts
    EXPECT_EQ(m.Position(), again + 2);
    EXPECT_TRUE(m.Advance(1));
    // From index 3 the line feed at 5 comes before the `~` at 7. The search fails and the position
    // stays; looking for the line feed itself does succeed.
    EXPECT_FALSE(m.FindChar(u'~')); // the line ends first
    EXPECT_EQ(m.Position(), again + 3);
    EXPECT_TRUE(m.FindChar(u'\n'));

    EXPECT_TRUE(m.SetPosition(again));
    EXPECT_TRUE(m.MatchAt(u"b~c", 1, 3));
    EXPECT_FALSE(m.MatchAt(u"b~x", 1, 3));
    // Offset 6 plus 3 characters is 9, one more than the 8 written.
    EXPECT_FALSE(m.MatchAt(u"x~", 6, 3)); // would read past the written text
    EXPECT_TRUE(m.MatchAt(u"x~", 6, 2));
    EXPECT_EQ(m.CharAt(7), u'~');
    EXPECT_EQ(m.CharAt(8), 0);
    // A position is bounded by the capacity of the chunk, not by the written text: index 65535 is
    // the last one allowed.
    EXPECT_TRUE(m.SetPosition(again + 65535));
    EXPECT_FALSE(m.SetPosition(again + 65536));
    m.SetUserValue(7);
    EXPECT_EQ(m.GetUserValue(), 7);
}

TEST(KvrFilTest, ScrambledRoundTripLeavesTheCallersBufferAlone)
{
    CTempFolder dir;
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Path("s.bin"), "w+b"), 0);
    // The second argument is the count to start from, so BytesWritten ends at 100 + 23 + 1 = 124.
    KvrFil io(&file, 100, 0x5A);
    // The key byte fills all four bytes of the word, so a word-wide XOR changes each byte as the
    // single-byte one does.
    EXPECT_EQ(io.KeyWord(), 0x5A5A5A5Au);
    const std::string data = "Hello, scrambled world!";
    std::string copy = data;
    EXPECT_EQ(io.Write(copy.data(), 1, copy.size()), copy.size());
    EXPECT_EQ(copy, data);
    // The return value is the scrambled byte, 0x21 ^ 0x5A = 0x7B, and not the one passed in; a
    // caller must not compare it with its argument.
    EXPECT_EQ(io.WriteByte('!'), '!' ^ 0x5A);
    EXPECT_EQ(io.BytesWritten(), 100 + data.size() + 1);
    // ReadAll opens the file a second time and would miss bytes still held in the buffer of
    // `file`.
    file.Flush();
    const QByteArray raw = testsupport::ReadAll(dir.Path("s.bin"));
    ASSERT_EQ(raw.size(), qsizetype(data.size() + 1));
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(raw[qsizetype(i)]), static_cast<unsigned char>(data[i] ^ 0x5A));

    EXPECT_EQ(io.Rewind(), 0);
    EXPECT_EQ(io.ReadByte(), 'H');
    // Putting a byte back scrambles it again, so that the full read that follows gets H in plain
    // form.
    EXPECT_EQ(io.UnreadByte('H'), 'H' ^ 0x5A);
    std::string back(data.size() + 1, '\0');
    EXPECT_EQ(io.Read(back.data(), 1, back.size()), back.size());
    EXPECT_EQ(back, data + "!");
    EXPECT_EQ(io.ReadByte(), -1);
    EXPECT_NE(io.AtEnd(), 0);
    // Reaching the end is not an error: ReadByte gives -1, but the code stays 0.
    EXPECT_EQ(io.GetError(), 0);
}

TEST(KvrFilTest, BadArgumentsAndMissingFileSetTheirCodes)
{
    char b[4] = {};
    {
        KvrFil io(nullptr);
        EXPECT_EQ(io.ReadByte(), -1);
        EXPECT_EQ(io.GetError(), KvrIO::kErrNoFile);
        EXPECT_EQ(io.Rewind(), -1);
        EXPECT_EQ(io.Write(b, 1, 4), 0u);
    }
    CTempFolder dir;
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Path("e.bin"), "w+b"), 0);
    struct Case
    {
        const void* buffer;
        std::size_t size, count;
    };
    // The last case has a byte count that overflows size_t and has to be refused before it is used
    // as a length.
    for (const Case& c : {Case{nullptr, 1, 1}, Case{b, 0, 1}, Case{b, 1, 0}, Case{b, SIZE_MAX / 2, 3}}) {
        // A new stream for each case and direction, so that an error code from before cannot pass
        // for the one expected.
        KvrFil io(&file);
        EXPECT_EQ(io.Write(c.buffer, c.size, c.count), 0u);
        EXPECT_EQ(io.GetError(), KvrIO::kErrBadArguments);
        KvrFil reader(&file);
        EXPECT_EQ(reader.Read(const_cast<void*>(c.buffer), c.size, c.count), 0u);
        EXPECT_EQ(reader.GetError(), KvrIO::kErrBadArguments);
        EXPECT_EQ(io.BytesWritten(), 0u);
    }
    KvrFil io(&file, 0, 1);
    EXPECT_EQ(io.ScrambleBuffer(nullptr, 4), -2);
    EXPECT_EQ(io.ScrambleBuffer(b, 0), -2);
    EXPECT_EQ(io.GetError(), -2);
}

TEST(KvrFilTest, ScrambleBufferIsItsOwnInverseAtAnyAlignment)
{
    KvrFil plain(nullptr);
    KvrFil keyed(nullptr, 0, 0xA5);
    unsigned char buf[16];
    for (int i = 0; i < 16; ++i)
        buf[i] = static_cast<unsigned char>(i * 17);
    unsigned char orig[16];
    std::memcpy(orig, buf, 16);
    EXPECT_EQ(plain.ScrambleBuffer(buf + 1, 7), 0);
    EXPECT_EQ(std::memcmp(buf, orig, 16), 0);
    // An unaligned length-7 buffer: one word and three bytes change, nothing around them.
    EXPECT_EQ(keyed.ScrambleBuffer(buf + 1, 7), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buf[i], (i >= 1 && i < 8) ? (orig[i] ^ 0xA5) : orig[i]) << i;
    EXPECT_EQ(keyed.ScrambleBuffer(buf + 1, 7), 0);
    EXPECT_EQ(std::memcmp(buf, orig, 16), 0);
    EXPECT_EQ(keyed.ScrambleByte(0x0F), 0xAA);
    EXPECT_EQ(plain.ScrambleByte(0x0F), 0x0F);
}

// A byte that equals x = 0x41 passes unchanged, and so must x ^ k = 0x7D. If that one were
// scrambled it would turn into 0x41, which reading leaves alone, and the two could no longer be
// told apart. With both exempt, scrambling twice gives the byte back.
TEST(IOEncrFilTest, ExemptBytesPassUnchanged)
{
    const unsigned char k = 0x3C, x = 0x41;
    ConvToXML2::IOEncrFil enc(nullptr, 0, k, x, k);
    KvrFil base(nullptr, 0, k);
    for (int b = 0; b < 256; ++b) {
        const auto u = static_cast<unsigned char>(b);
        const unsigned char expected = (u == x || u == (x ^ k)) ? u : static_cast<unsigned char>(u ^ k);
        EXPECT_EQ(enc.ScrambleByte(u), expected) << b;
        unsigned char one[3] = {u, u, u};
        EXPECT_EQ(enc.ScrambleBuffer(one, 3), 0);
        EXPECT_EQ(one[1], expected);
        EXPECT_EQ(enc.ScrambleByte(enc.ScrambleByte(u)), u);
    }
    // e = 0 behaves as the plain keyed stream.
    ConvToXML2::IOEncrFil off(nullptr, 0, k, 0, k);
    // The range includes byte 0, which becomes 0x3C here: a zero `x` switches the exemption off
    // and does not exempt byte 0.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(off.ScrambleByte(static_cast<unsigned char>(b)), base.ScrambleByte(static_cast<unsigned char>(b)));
    // A refused buffer is not walked: the base result comes back.
    EXPECT_EQ(enc.ScrambleBuffer(nullptr, 5), -2);
    unsigned char z[1] = {x};
    EXPECT_EQ(enc.ScrambleBuffer(z, 0), -2);
    EXPECT_EQ(z[0], x);
}

TEST(IOEncrFilTest, ReadsBackThroughAFile)
{
    CTempFolder dir;
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Path("x.bin"), "w+b"), 0);
    ConvToXML2::IOEncrFil io(&file, 0, 0x77, 0x20, 0x77);
    // Holds both exempt bytes: the blank 0x20 and 0x20 ^ 0x77 = 0x57. The literal is split because
    // the c would otherwise be read as part of the hex escape.
    const std::string text = "a b\x57" "c";
    EXPECT_EQ(io.Write(text.data(), 1, text.size()), text.size());
    io.Rewind();
    std::string back(text.size(), '\0');
    EXPECT_EQ(io.Read(back.data(), 1, back.size()), back.size());
    EXPECT_EQ(back, text);
}

TEST(WriteInt32LETest, WritesFourBytesLowFirst)
{
    CTempFolder dir;
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Path("i.bin"), "wb"), 0);
    EXPECT_TRUE(WriteInt32LE(file, 0x01020304));
    // -2 is 0xFFFFFFFE in two's complement, so FE comes first.
    EXPECT_TRUE(WriteInt32LE(file, -2));
    file.Close();
    EXPECT_EQ(testsupport::ReadAll(dir.Path("i.bin")), testsupport::Hex("04 03 02 01 FE FF FF FF"));
    CIOFile closed;
    EXPECT_FALSE(WriteInt32LE(closed, 1));
}

TEST(KestrinZipTest, MethodResults)
{
    struct Case
    {
        int method, level, result;
    };
    // Method 4 has a result of its own, -126, while unknown methods give -1. Methods 1, 2, 3 and 5
    // take levels 1 to 9; method 0 ignores the level, so 0 and 42 both pass. A refused call must
    // not have written anything, not even a header.
    for (const Case& c : {Case{4, 9, -126}, Case{6, 9, -1}, Case{-1, 9, -1}, Case{1, 0, -1}, Case{2, 10, -1},
                          Case{3, 0, -1}, Case{5, 10, -1}, Case{0, 0, 0}, Case{0, 42, 0}}) {
        MemoryStream src("abc"), dst;
        KestrinZip zip;
        EXPECT_EQ(zip.Compress(src, dst, c.method, c.level), c.result) << c.method << " " << c.level;
        if (c.result != 0) {
            EXPECT_TRUE(dst.m_out.empty()) << c.method;
        }
    }
}

TEST(KestrinZipTest, EveryMethodRoundTrips)
{
    // Nothing at all, one long run, and mixed text that is longer than the 16 KiB window.
    const std::string inputs[] = {std::string(), std::string(100000, 'x'), LegalText(300000)};
    for (const std::string& in : inputs) {
        for (int level : {1, 6, 9}) {
            KestrinZip zip; // one object for the bzip2 buffers of several calls
            for (int method : {0, 1, 2, 3, 5}) {
                MemoryStream src(in), dst;
                ASSERT_EQ(zip.Compress(src, dst, method, level), 0) << method;
                std::string out = dst.m_out;
                switch (method) {
                case 0:
                    EXPECT_EQ(out, in);
                    break;
                case 1:
                    ASSERT_GE(out.size(), 4u);
                    // The level is stored as a raw byte, such as 09, while the bzip2 header
                    // further down holds it as the digit '9'.
                    EXPECT_EQ(out.substr(0, 4), std::string("GZi") + char(level));
                    // A 16 KiB window inflater must follow every back-reference.
                    EXPECT_EQ(InflateRaw(out.substr(4), -14), in);
                    break;
                case 2:
                    // The same raw deflate data as method 1, but without the four bytes in front.
                    EXPECT_EQ(InflateRaw(out, -14), in);
                    break;
                // Methods 3 and 5 both produce a bzip2 stream.
                default:
                    EXPECT_EQ(out.substr(0, 4), std::string("BZh") + char('0' + level));
                    EXPECT_EQ(Bunzip(out), in);
                }
            }
        }
    }
}

TEST(KestrinZipTest, HeaderIsScrambledWithTheDestination)
{
    CTempFolder dir;
    CIOFile file;
    ASSERT_EQ(file.Open(dir.Path("h.bin"), "w+b"), 0);
    KvrFil dst(&file, 0, 0xFF);
    MemoryStream src("data data data");
    KestrinZip zip;
    ASSERT_EQ(zip.Compress(src, dst, 1, 9), 0);
    file.Close();
    const QByteArray raw = testsupport::ReadAll(dir.Path("h.bin"));
    // G, Z, i and level 9 are 47 5A 69 09; XOR with FF gives B8 A5 96 F6. The header therefore has
    // to go through the destination stream, not straight to the file.
    EXPECT_EQ(raw.left(4), testsupport::Hex("B8 A5 96 F6"));
}

TEST(KestrinZipTest, ShortSourceAndShortWritesFail)
{
    // Method 0 copies the declared length; a source that ends early fails.
    MemoryStream early("abc");
    early.m_declared = 10;
    MemoryStream out;
    KestrinZip zip;
    EXPECT_EQ(zip.Compress(early, out, 0, 0), -1);

    // The text is varied enough that even its packed form goes past 100 bytes, so each method runs
    // into the write limit. The same `zip` object is used again after each failure.
    const std::string text = LegalText(500000);
    for (int method : {0, 1, 2, 3, 5}) {
        MemoryStream src(text), dst({}, 100);
        EXPECT_EQ(zip.Compress(src, dst, method, 9), -1) << method;
    }
}

TEST(KestrinZipTest, WriteCompressedPacksAFileSource)
{
    CTempFolder dir;
    CIOFile in, out;
    ASSERT_EQ(in.Open(dir.Path("in.bin"), "w+b"), 0);
    KvrFil source(&in);
    const std::string text = LegalText(40000);
    source.Write(text.data(), 1, text.size());
    // Writing left the position at the end, so without this the compressor would find nothing to
    // read.
    source.Rewind();
    ASSERT_EQ(out.Open(dir.Path("out.bin"), "wb"), 0);
    EXPECT_TRUE(WriteCompressed(out, source, 2, 9));
    out.Close();
    const QByteArray packed = testsupport::ReadAll(dir.Path("out.bin"));
    EXPECT_EQ(InflateRaw(packed.toStdString(), -14), text);
    KvrFil again(&in);
    EXPECT_FALSE(WriteCompressed(out, again, 2, 9)); // the file is closed now
}

TEST(KestrinZipTest, ScrambledInputIsPackedAsPlainText)
{
    // The data-file writer's path: an input scrambled on disk, read back through the exempt-byte
    // stream and packed; the packed stream holds the plain text.
    CTempFolder dir;
    CIOFile in, out;
    ASSERT_EQ(in.Open(dir.Path("scrambled.bin"), "w+b"), 0);
    // Ends with runs of the two exempt bytes, 0x41 and 0x41 ^ 0x6B = 0x2A, which lie unscrambled
    // on disk. Packing must give them back unchanged, just like the scrambled part before them.
    const std::string text = LegalText(50000) + std::string(1000, '\x41') + std::string(1000, '\x41' ^ 0x6B);
    {
        ConvToXML2::IOEncrFil writer(&in, 0, 0x6B, 0x41, 0x6B);
        ASSERT_EQ(writer.Write(text.data(), 1, text.size()), text.size());
    }
    // `in` stays open for the reader below, so its buffer has to be flushed before the file is
    // read through a second handle.
    in.Flush();
    const QByteArray onDisk = testsupport::ReadAll(dir.Path("scrambled.bin"));
    EXPECT_NE(onDisk.toStdString(), text);
    // This stream writes nothing itself, so the length is handed in as its starting count. Method
    // 0 relies on that number: it copies as many bytes as the source declares.
    ConvToXML2::IOEncrFil reader(&in, text.size(), 0x6B, 0x41, 0x6B);
    ASSERT_EQ(reader.Rewind(), 0);
    ASSERT_EQ(out.Open(dir.Path("packed.bin"), "wb"), 0);
    EXPECT_TRUE(WriteCompressed(out, reader, 2, 9));
    out.Close();
    EXPECT_EQ(InflateRaw(testsupport::ReadAll(dir.Path("packed.bin")).toStdString(), -14), text);

    // Method 0 copies the stream's length in plain text too.
    ConvToXML2::IOEncrFil again(&in, text.size(), 0x6B, 0x41, 0x6B);
    // The reader before it shares the file and left its position at the end.
    again.Rewind();
    ASSERT_EQ(out.Open(dir.Path("stored.bin"), "wb"), 0);
    EXPECT_TRUE(WriteCompressed(out, again, 0, 0));
    out.Close();
    EXPECT_EQ(testsupport::ReadAll(dir.Path("stored.bin")).toStdString(), text);
}
