/*
 * Checks how a text file object turns UTF-16 units and narrow text into the bytes of its encoding
 * and back. Write tests run their calls through WriteWith, which lets the file close before its
 * raw bytes are compared; read tests put known bytes on disk through CReader and take them out by
 * unit, line or block. Much of the work lies in state kept between calls: half of a surrogate pair
 * waiting on either side, the read position, and the byte-order mark at the start. The last tests
 * cover construction from a name and the standard streams.
 */
#include "core/CIOTextFile.h"
#include "platform/CodePages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;
using testsupport::CTempFolder;
using testsupport::Hex;
using testsupport::ReadAll;

namespace {

// Writes a file through a text file object of the encoding and returns its bytes.
QByteArray WriteWith(const CTempFolder& dir, TextEncoding encoding, const std::function<void(CIOTextFile&)>& write)
{
    const QString path = dir.Path("written.txt");
    {
        // The inner scope ends the file's life before ReadAll runs, so buffered bytes and a high
        // surrogate still held are in the file by then. The "high at close" cases depend on this.
        CIOTextFile file(encoding);
        // A fatal ASSERT_EQ would not compile here, because it needs a function that returns void.
        EXPECT_EQ(file.Open(path, "wb"), 0);
        write(file);
    }
    return ReadAll(path);
}

// A text file of the encoding over the bytes, open for reading.
struct CReader
{
    CReader(const QByteArray& bytes, TextEncoding encoding) : file(encoding)
    {
        EXPECT_EQ(file.Open(dir.Write("read.txt", bytes), "rb"), 0);
    }
    // Declared before the file on purpose of order: the constructor body needs the folder ready,
    // and members are destroyed in reverse, so the file goes before the folder it reads from.
    CTempFolder dir;
    CIOTextFile file;
};

// Collects what GetcW gives. The unit stays an int until it has been compared with kWeof, since
// narrowing it first could blur the end value with a real unit. A character beyond U+FFFF adds two
// units.
QString UnitsUntilEnd(CIOTextFile& file)
{
    QString units;
    for (int u = file.GetcW(); u != CIOFile::kWeof; u = file.GetcW())
        units.append(QChar(char16_t(u)));
    return units;
}

// Gives the bytes without a byte-order mark, because the WriteBom flag is not set. Callers that
// need a mark put it in front themselves.
QByteArray Encoded(QStringConverter::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

// Mixes the cases that tend to break: a CR LF line, a surrogate pair just before a line end, a
// line of 5000 units that outgrows the line reader's pieces, and a last line with no line end. It
// is 5032 units long.
const QString kText = u"Árvíztűrő\r\ntükörfúrógép 😀\n"_s + QString(5000, u'ő') + u"\nvége"_s;

struct CEncodingCase
{
    TextEncoding encoding;
    QByteArray bytes; // the file written for kText, byte-order mark included
    QString back;     // what reads back
};

// Pairs each encoding with its expected file. TextEncodingNone stands for UTF-16LE bytes without a
// mark, so its text reads back in full.
std::vector<CEncodingCase> EncodingCases()
{
    // Windows-1250 has no emoji, so the two units of the pair become a single question mark and
    // the text comes back one unit shorter.
    QString ansiBack = kText;
    ansiBack.replace(u"😀"_s, u"?"_s);
    return {
        {TextEncodingAnsi, platform::WideToCp1250(kText), ansiBack},
        {TextEncodingUtf8, Hex("EF BB BF") + Encoded(QStringConverter::Utf8, kText), kText},
        {TextEncodingUtf16LE, Hex("FF FE") + Encoded(QStringConverter::Utf16LE, kText), kText},
        {TextEncodingUtf32LE, Hex("FF FE 00 00") + Encoded(QStringConverter::Utf32LE, kText), kText},
        {TextEncodingNone, Encoded(QStringConverter::Utf16LE, kText), kText},
    };
}

} // namespace

// Three ways of writing must give identical bytes, and those bytes must give the same text by
// line, by unit and by block. The folder is shared by the cases, and opening with "wb" empties the
// previous case's file.
TEST(CIOTextFileEncodings, WriteAndReadBackEveryEncoding)
{
    CTempFolder dir;
    for (const CEncodingCase& c : EncodingCases()) {
        SCOPED_TRACE(int(c.encoding));
        const bool hasBom = c.encoding == TextEncodingUtf8 || c.encoding == TextEncodingUtf16LE
                            || c.encoding == TextEncodingUtf32LE;
        // Whole text, unit by unit, and as a block: the same bytes.
        EXPECT_EQ(WriteWith(dir, c.encoding, [&](CIOTextFile& f) {
                      // WriteBOM returns -1 and adds nothing for encodings without a mark, so the
                      // text then starts at byte 0.
                      EXPECT_EQ(f.WriteBOM(), hasBom ? 0 : -1);
                      EXPECT_EQ(f.PutsW(kText), 0);
                  }),
                  c.bytes);
        EXPECT_EQ(WriteWith(dir, c.encoding, [&](CIOTextFile& f) {
                      f.WriteBOM();
                      // This loop hands over the emoji as two separate calls, so the bytes match
                      // only if the first half waits for the second.
                      for (const QChar u : kText)
                          f.PutChar(u.unicode());
                  }),
                  c.bytes);
        EXPECT_EQ(WriteWith(dir, c.encoding, [&](CIOTextFile& f) {
                      f.WriteBOM();
                      const int written = f.WriteW(kText);
                      // The count follows the characters after conversion for ANSI: the pair turns
                      // into one question mark, giving 5031 instead of 5032. Elsewhere it is the
                      // number of units.
                      EXPECT_EQ(written, c.encoding == TextEncodingAnsi ? kText.size() - 1 : kText.size());
                  }),
                  c.bytes);

        // Each read three ways: the mark detected, the encoding named up front (the reads skip
        // its mark, so no U+FEFF begins the first line), and for ANSI and None only named.
        int way = 0;
        // Captures the pass number by reference, so the same function detects the mark in pass 0
        // and names the encoding in pass 1. Encodings without a mark are named in both passes, as
        // detection would report ANSI for them.
        const auto open = [&](CReader& r) {
            if (hasBom && way == 0)
                EXPECT_EQ(r.file.DetectEncoding(), c.encoding);
            else
                r.file.SetEncoding(c.encoding);
        };
        for (way = 0; way < 2; ++way) {
        {
            CReader r(c.bytes, TextEncodingNone);
            open(r);
            QString line;
            // Splitting gives four pieces, the last one without a line end. ReadLineW must still
            // return 0 for it, and -1 only on the fifth call. The carriage return is taken out of
            // the expected text because the reader drops it with the line end.
            for (const QString& expected : c.back.split(u'\n')) {
                EXPECT_EQ(r.file.ReadLineW(line), 0);
                EXPECT_EQ(line, QString(expected).remove(u'\r'));
            }
            EXPECT_EQ(r.file.ReadLineW(line), -1);
        }
        {
            CReader r(c.bytes, TextEncodingNone);
            open(r);
            EXPECT_EQ(UnitsUntilEnd(r.file), c.back);
        }
        {
            CReader r(c.bytes, TextEncodingNone);
            open(r);
            QString block;
            // The limit lies far above the text, so the result is the number of units found rather
            // than the number asked for.
            EXPECT_EQ(r.file.ReadW(block, 100000), c.back.size());
            EXPECT_EQ(block, c.back);
            EXPECT_EQ(r.file.Read(block, 10), 0);
        }
        }
    }
}

// Detection must set the encoding, step over a mark it can use, and leave the position alone
// otherwise. A big-endian mark is reported but not skipped, and data without a complete mark
// counts as ANSI.
TEST(CIOTextFileEncodings, ByteOrderMarkDetection)
{
    struct Case
    {
        const char* bytes;
        TextEncoding code;
        int position;
    };
    // FF FE begins two different marks. Followed by 00 00 it is UTF-32LE and the position moves to
    // 4; with only one 00 after it, it is UTF-16LE and the position is 2.
    const Case cases[] = {
        {"EF BB BF 41", TextEncodingUtf8, 3},
        {"FF FE 41 00", TextEncodingUtf16LE, 2},
        {"FF FE 00 00", TextEncodingUtf32LE, 4},
        {"FF FE 00 00 41 00 00 00", TextEncodingUtf32LE, 4},
        {"FF FE 00", TextEncodingUtf16LE, 2},
        {"FE FF 00 41", TextEncodingBigEndian, 0},
        {"00 00 FE FF", TextEncodingBigEndian, 0},
        {"41 42", TextEncodingAnsi, 0},
        {"EF BB", TextEncodingAnsi, 0},
        {"FF", TextEncodingAnsi, 0},
        {"", TextEncodingAnsi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Starting from UTF-32LE shows that detection replaces an encoding set earlier, also when
        // it finds no mark.
        CReader r(Hex(c.bytes), TextEncodingUtf32LE);
        EXPECT_EQ(r.file.DetectEncoding(), c.code);
        EXPECT_EQ(r.file.Encoding(), c.code);
        EXPECT_EQ(r.file.Tell(), c.position);
        // Looking for up to four bytes runs past the end of the short and empty files, and that
        // must not leave the end-of-file state set.
        EXPECT_EQ(r.file.Eof(), 0);
    }
    // The mark is looked for at the current position.
    CReader r(Hex("41 EF BB BF 42"), TextEncodingNone);
    r.file.Seek(1, SEEK_SET);
    EXPECT_EQ(r.file.DetectEncoding(), TextEncodingUtf8);
    EXPECT_EQ(r.file.GetcW(), u'B');
}

TEST(CIOTextFileEncodings, CharacterReadsSkipTheMarkOfANamedEncodingAtTheStartOnly)
{
    struct Case
    {
        TextEncoding encoding;
        const char* bytes;
        int seek;     // position of the first read
        int wide;     // first GetcW
        int narrow;   // first GetcA
    };
    // In the second row, 51 01 is U+0151, which GetcW gives as it is and GetcA as its Windows-1250
    // byte F5. In the fourth, U+FEFF has no such byte, so the narrow read gives a question mark.
    const Case cases[] = {
        {TextEncodingUtf8, "EF BB BF C3 81 42", 0, 0xC1, 0xC1},             // "Á" (Windows-1250 C1)
        {TextEncodingUtf16LE, "FF FE 51 01 42 00", 0, 0x151, 0xF5},        // "ő" (F5)
        {TextEncodingUtf32LE, "FF FE 00 00 41 00 00 00", 0, u'A', u'A'},
        {TextEncodingUtf8, "41 EF BB BF 42", 1, 0xFEFF, u'?'},               // not at the start: a character
        {TextEncodingAnsi, "EF BB BF", 0, 0x10F, 0xEF},                      // Windows-1250 has no mark
        {TextEncodingUtf8, "EF BB BF", 0, CIOFile::kWeof, CIOFile::kEof},    // nothing after the mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        {
            CReader r(Hex(c.bytes), c.encoding);
            // Seeking to 0 still counts as the start, so the next read skips the mark.
            r.file.Seek(c.seek, SEEK_SET);
            EXPECT_EQ(r.file.GetcW(), c.wide);
        }
        {
            // A fresh reader is needed, because the wide read has already consumed the mark and
            // the first character.
            CReader r(Hex(c.bytes), c.encoding);
            r.file.Seek(c.seek, SEEK_SET);
            EXPECT_EQ(r.file.GetcA(), c.narrow);
        }
    }
}

TEST(CIOTextFileEncodings, WriteBomOnlyForUnicodeEncodings)
{
    CTempFolder dir;
    // The empty result shows that a refused WriteBOM leaves no partial mark behind, for the
    // big-endian encoding too.
    for (TextEncoding e : {TextEncodingAnsi, TextEncodingNone, TextEncodingBigEndian})
        EXPECT_EQ(WriteWith(dir, e, [](CIOTextFile& f) { EXPECT_EQ(f.WriteBOM(), -1); }), "");
}

// The bytes C5 91 are one character, U+0151, in UTF-8 but two in Windows-1250, so only the
// encoding given to the object decides the result.
TEST(CIOTextFileEncodings, SameBytesAsUtf8AndAsAnsi)
{
    QString line;
    CReader utf8(Hex("C5 91"), TextEncodingUtf8);
    EXPECT_TRUE(utf8.file.GetsW(line, 10));
    EXPECT_EQ(line, u"ő"_s);
    CReader ansi(Hex("C5 91"), TextEncodingAnsi);
    EXPECT_TRUE(ansi.file.GetsW(line, 10));
    EXPECT_EQ(line, u"Ĺ‘"_s);
}

// Narrow text is taken as Windows-1250 and then stored in the file's encoding: byte F5 becomes
// U+0151 and, in UTF-8, C5 91. With TextEncodingNone the narrow calls store their bytes unchanged,
// while PrintfW still writes UTF-16LE units.
TEST(CIOTextFileEncodings, NarrowTextGoesThroughTheAnsiCodePage)
{
    CTempFolder dir;
    struct Case
    {
        TextEncoding encoding;
        const char* bytes;
    };
    // PutsA("ő"), WriteA("é;", 1), PrintfA("%d%s", 5, "ű"), PrintfW("%s|%S", u"ő", "é")
    const Case cases[] = {
        {TextEncodingAnsi, "F5 E9 35FB F57CE9"},
        {TextEncodingNone, "F5 E9 35FB 5101 7C00 E900"},
        {TextEncodingUtf8, "C591 C3A9 35C5B1 C5917CC3A9"},
        {TextEncodingUtf16LE, "5101 E900 35007101 51017C00E900"},
        {TextEncodingUtf32LE, "51010000 E9000000 3500000071010000 510100007C000000E9000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.encoding));
        EXPECT_EQ(WriteWith(dir, c.encoding, [](CIOTextFile& f) {
                      f.PutsA("\xF5");
                      // The count of 1 stops before the semicolon, which therefore appears in none
                      // of the expected bytes.
                      EXPECT_EQ(f.WriteA("\xE9;", 1), 1);
                      f.PrintfA("%d%s", 5, "\xFB");
                      // In this wide format %s takes a wide string and %S a narrow one, the
                      // Microsoft convention and not that of standard C.
                      f.PrintfW(u"%s|%S", u"ő", "\xE9");
                  }),
                  Hex(c.bytes));
    }
}

TEST(CIOTextFileEncodings, NarrowReadsConvertToTheAnsiCodePage)
{
    const QString text = u"őx\n😀é\n"_s;
    struct Case
    {
        TextEncoding encoding;
        QByteArray bytes;
    };
    const Case cases[] = {
        {TextEncodingUtf8, Encoded(QStringConverter::Utf8, text)},
        {TextEncodingUtf16LE, Encoded(QStringConverter::Utf16LE, text)},
        {TextEncodingUtf32LE, Encoded(QStringConverter::Utf32LE, text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.encoding));
        {
            CReader r(c.bytes, c.encoding);
            QByteArray line;
            EXPECT_TRUE(r.file.GetsA(line, 100));
            // GetsA keeps the line end, while ReadLineA below drops it.
            EXPECT_EQ(line, "\xF5x\n");
            EXPECT_EQ(r.file.ReadLineA(line), 0);
            // The emoji takes up one question mark, not one for each half of its pair.
            EXPECT_EQ(line, "?\xE9");
            // The line end that closes the data does not open another, empty line.
            EXPECT_FALSE(r.file.GetsA(line, 100));
        }
        {
            CReader r(c.bytes, c.encoding);
            EXPECT_EQ(r.file.GetcA(), 0xF5);
            QByteArray block;
            // The limit counts converted characters, not bytes of the file: two characters take
            // eight bytes in UTF-32LE.
            EXPECT_EQ(r.file.ReadA(block, 2), 2);
            EXPECT_EQ(block, "x\n");
        }
    }
}

TEST(CIOTextFileUtf8, CharacterWhoseAnsiByteIsFFIsNotTheEnd)
{
    // U+02D9 is byte FF in Windows-1250.
    CReader r(Hex("61 CB99 62 0A 63"), TextEncodingUtf8);
    EXPECT_EQ(r.file.GetcA(), 'a');
    // The byte must come back as 255. A sign-extended char would give -1 instead.
    EXPECT_EQ(r.file.GetcA(), 0xFF);
    QByteArray line;
    EXPECT_TRUE(r.file.GetsA(line, 100));
    EXPECT_EQ(line, "b\n");
    // A block read ends with the data; nothing is padded after it.
    EXPECT_EQ(r.file.ReadA(line, 10), 1);
    EXPECT_EQ(line, "c");
    EXPECT_EQ(r.file.GetcA(), CIOFile::kEof);
}

// A high surrogate is held until the next write, a flush or the close. A low one after it
// completes the pair: D83D DE00 is 10000 + 3D * 400 + 200 = 1F600 in hex, written as F0 9F 98 80.
// Anything else makes the held unit go out first by itself, as ED A0 BD in UTF-8 or 3D D8 00 00 in
// UTF-32LE.
TEST(CIOTextFileAstral, HeldHighSurrogateOnWrite)
{
    CTempFolder dir;
    struct Case
    {
        const char* name;
        TextEncoding encoding;
        std::function<void(CIOTextFile&)> write;
        const char* bytes;
    };
    const Case cases[] = {
        {"pair by PutChar", TextEncodingUtf8, [](CIOTextFile& f) { f.PutChar(0xD83D); f.PutChar(0xDE00); }, "F09F9880"},
        {"pair by PutUtf8Char", TextEncodingUtf8, [](CIOTextFile& f) { f.PutUtf8Char(0xD83D); f.PutUtf8Char(0xDE00); }, "F09F9880"},
        {"pair split over two texts", TextEncodingUtf8, [](CIOTextFile& f) { f.PutsW(u"a\xD83D"); f.PutsW(u"\xDE00" "b"); }, "61F09F988062"},
        {"high then other unit", TextEncodingUtf8, [](CIOTextFile& f) { f.PutChar(0xD83D); f.PutChar(u'a'); }, "EDA0BD61"},
        {"high at close", TextEncodingUtf8, [](CIOTextFile& f) { f.PutChar(0xD83D); }, "EDA0BD"},
        {"high then raw byte", TextEncodingUtf8, [](CIOTextFile& f) { f.PutChar(0xD83D); f.PutcA('!'); }, "EDA0BD21"},
        {"lone low", TextEncodingUtf8, [](CIOTextFile& f) { f.PutsW(u"\xDE00"); }, "EDB880"},
        {"pair by PutChar", TextEncodingUtf32LE, [](CIOTextFile& f) { f.PutChar(0xD83D); f.PutChar(0xDE00); }, "00F60100"},
        {"high at close", TextEncodingUtf32LE, [](CIOTextFile& f) { f.PutChar(0xD83D); }, "3DD80000"},
        {"PutsUtf32", TextEncodingNone, [](CIOTextFile& f) { f.PutsUtf32(u"😀a"); }, "00F60100 61000000"},
        {"pair by PutChar", TextEncodingUtf16LE, [](CIOTextFile& f) { f.PutChar(0xD83D); f.PutChar(0xDE00); }, "3DD800DE"},
        {"pair in ANSI", TextEncodingAnsi, [](CIOTextFile& f) { f.PutsW(u"😀"); }, "3F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoding is traced as well, since several cases share a name.
        SCOPED_TRACE(int(c.encoding));
        EXPECT_EQ(WriteWith(dir, c.encoding, c.write), Hex(c.bytes));
    }

    // A flush writes the held unit too.
    CIOTextFile file(TextEncodingUtf8);
    ASSERT_EQ(file.Open(dir.Path("flushed.txt"), "wb"), 0);
    file.PutChar(0xD83D);
    EXPECT_EQ(file.Flush(), 0);
    // The file is still open here, so the bytes can only have come from the flush.
    EXPECT_EQ(ReadAll(dir.Path("flushed.txt")), Hex("EDA0BD"));
}

// The mirror of the write side: a four-byte character is decoded once but handed out as two units,
// and the low half waits in the object when the caller has room for only the high one.
TEST(CIOTextFileAstral, PairIsSplitAcrossReads)
{
    for (const auto& [encoding, bytes] : {std::pair{TextEncodingUtf8, Hex("61 F09F9880 62")},
                                          std::pair{TextEncodingUtf32LE, Hex("61000000 00F60100 62000000")}}) {
        SCOPED_TRACE(int(encoding));
        {
            CReader r(bytes, encoding);
            EXPECT_EQ(r.file.GetcW(), u'a');
            EXPECT_EQ(r.file.GetcW(), 0xD83D);
            EXPECT_EQ(r.file.GetcW(), 0xDE00);
            EXPECT_EQ(r.file.GetcW(), u'b');
        }
        {
            // A line read with one slot left keeps the low half for the next read.
            CReader r(bytes, encoding);
            QString piece;
            // A limit of 3 yields two units, because GetsW counts a place for the terminator as
            // fgetws does. ReadW below has no such place, so its limit of 2 also yields two.
            EXPECT_TRUE(r.file.GetsW(piece, 3));
            EXPECT_EQ(piece, u"a\xD83D"_s);
            EXPECT_TRUE(r.file.GetsW(piece, 10));
            // The literal is in two parts because b is a hex digit and would otherwise become part
            // of the escape before it.
            EXPECT_EQ(piece, u"\xDE00" "b"_s);
        }
        {
            CReader r(bytes, encoding);
            QString block;
            EXPECT_EQ(r.file.ReadW(block, 2), 2);
            EXPECT_EQ(block, u"a\xD83D"_s);
            EXPECT_EQ(r.file.ReadW(block, 10), 2);
            EXPECT_EQ(block, u"\xDE00" "b"_s);
        }
        {
            // A new position drops the held half.
            CReader r(bytes, encoding);
            r.file.GetcW();
            EXPECT_EQ(r.file.GetcW(), 0xD83D);
            r.file.Seek(0, SEEK_SET);
            // If the held half survived the seek, this read would give DE00 instead of the first
            // character.
            EXPECT_EQ(r.file.GetcW(), u'a');
        }
    }
    // A pair across the 1023-unit pieces of the line reader comes back whole.
    const QString line = QString(1022, u'x') + u"😀y"_s;
    CReader r(Encoded(QStringConverter::Utf8, line + u"\nz"_s), TextEncodingUtf8);
    QString back;
    // With 1022 letters in front, the high half is unit 1023, the last of the first piece, and the
    // low half opens the second.
    EXPECT_EQ(r.file.ReadLineW(back), 0);
    EXPECT_EQ(back, line);
    EXPECT_EQ(r.file.ReadLineW(back), 0);
    EXPECT_EQ(back, u"z"_s);
}

// A sequence cut off by the end of the file is dropped whole and read as the end, by every reading
// method tried here. FC leads six bytes, for example, so with four bytes after it nothing is
// produced.
TEST(CIOTextFileTruncated, CutSequenceAtTheEndEndsTheData)
{
    struct Case
    {
        TextEncoding encoding;
        const char* bytes;
        QString text;
    };
    const Case cases[] = {
        {TextEncodingUtf8, "61 62 C5", u"ab"_s},
        {TextEncodingUtf8, "61 E2 82", u"a"_s},
        {TextEncodingUtf8, "61 F0 9F 98", u"a"_s},
        {TextEncodingUtf8, "61 FC 80 80 80 80", u"a"_s},
        {TextEncodingUtf16LE, "41 00 42", u"A"_s},
        {TextEncodingNone, "41 00 0A 00 42", u"A\n"_s},
        {TextEncodingUtf32LE, "41 00 00 00 42 00", u"A"_s},
        {TextEncodingUtf32LE, "41 00 00 00 42", u"A"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        {
            CReader r(Hex(c.bytes), c.encoding);
            EXPECT_EQ(UnitsUntilEnd(r.file), c.text);
            // Asking again after the end must give the end again, not leftovers of the cut
            // sequence.
            EXPECT_EQ(r.file.GetcW(), CIOFile::kWeof);
        }
        {
            CReader r(Hex(c.bytes), c.encoding);
            QString all;
            EXPECT_EQ(r.file.ReadW(all, 100), c.text.size());
            EXPECT_EQ(all, c.text);
        }
        {
            CReader r(Hex(c.bytes), c.encoding);
            QString line;
            QString lines;
            while (r.file.ReadLineW(line) == 0)
                lines += line + u'|';
            // Each line read adds one bar, so the expected text gets a closing bar only if its
            // last line has no line end. "A\n" gives "A|": the stray byte after the line end makes
            // no further line.
            EXPECT_EQ(lines, QString(c.text).replace(u'\n', u'|') + (c.text.endsWith(u'\n') ? u""_s : u"|"_s));
        }
    }
}

// The lead byte alone sets the length, and the low six bits of each following byte are added
// unchecked. E2 41 41 gives 2 * 1000 + 1 * 40 + 1 = 2041 in hex.
TEST(CIOTextFileUtf8, LenientDecoding)
{
    struct Case
    {
        const char* bytes;
        char32_t value;
        int unit; // what GetcW makes of it
    };
    const Case cases[] = {
        {"E2 41 41", 0x2041, 0x2041},            // continuation bytes are not checked
        {"80 41", 0x01, 0x01},                   // a stray continuation byte leads two bytes
        {"C1 81", 0x41, 0x41},                   // overlong forms are taken by value
        {"F8 88 80 80 80", 0x200000, 0x0000},    // 5 bytes: the low 16 bits
        {"FC 80 80 80 81 80", 0x40, 0x40},       // 6 bytes
        {"FE 80 80 80 80 80", 0, 0},             // 6 bytes led by FE
        {"F4 90 80 80", 0x110000, 0x0000},       // beyond Unicode: the low 16 bits
        {"F0 90 80 80", 0x10000, 0xD800},        // the first code point above the BMP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The added Z shows that exactly the sequence's own bytes were consumed: one too many or
        // too few would change the second read.
        CReader a(Hex(c.bytes) + "Z", TextEncodingUtf8);
        EXPECT_EQ(a.file.GetUtf8Char(), c.value);
        EXPECT_EQ(a.file.GetUtf8Char(), char32_t('Z'));
        // GetUtf8Char marks the end with FFFF, not with kWeof.
        EXPECT_EQ(a.file.GetUtf8Char(), char32_t(0xFFFF));
        CReader b(Hex(c.bytes), TextEncodingUtf8);
        // GetcW delivers units, so 10000 comes out as its high surrogate D800, while values above
        // 10FFFF are cut to 16 bits.
        EXPECT_EQ(b.file.GetcW(), c.unit);
    }
}

// The names "stdin" and "stdout" attach to the process's own streams at once; other names are only
// stored. Attached streams are not counted as open streams, and Close leaves them open for the
// rest of the program.
TEST(CIOTextFile, ConstructorStoresNameAndAttachesStandardStreams)
{
    const int before = CIOFileBase::OpenStreamCount();
    {
        CIOTextFile in(u"stdin"_s, u"rt"_s, TextEncodingUtf8);
        EXPECT_TRUE(in.IsOpen());
        EXPECT_EQ(in.Stream(), stdin);
        EXPECT_EQ(in.Encoding(), TextEncodingUtf8);
        EXPECT_EQ(in.Close(), 0);
        EXPECT_TRUE(in.IsOpen());

        CIOTextFile out(u"stdout"_s, u"wt"_s, TextEncodingAnsi);
        EXPECT_EQ(out.Stream(), stdout);
        EXPECT_EQ(out.Close(), 0); // a flush
        EXPECT_TRUE(out.IsOpen());
        EXPECT_EQ(CIOFileBase::OpenStreamCount(), before);
    }
    // Checked again after both objects are destroyed, since the destructors must not lower a count
    // that was never raised.
    EXPECT_EQ(CIOFileBase::OpenStreamCount(), before);

    CIOTextFile named(u"folder\\file.txt"_s, u"rb"_s, TextEncodingUtf8);
    EXPECT_FALSE(named.IsOpen());
    // Backslashes in a stored name are turned into slashes.
    EXPECT_EQ(named.FileName(), u"folder/file.txt"_s);
    EXPECT_EQ(named.Mode(), u"rb"_s);
    CIOTextFile noMode(u"file.txt"_s, QString(), TextEncodingUtf8);
    // Name and mode are stored together or not at all: when either is empty, the other stays empty
    // too.
    EXPECT_TRUE(noMode.FileName().isEmpty());
    CIOTextFile noName(QString(), u"rb"_s, TextEncodingUtf8);
    EXPECT_TRUE(noName.Mode().isEmpty());
    EXPECT_FALSE(noName.IsOpen());
}

TEST(CIOTextFile, StandardOutputTakesTextInItsEncoding)
{
    // Standard output goes to a file for the length of the test.
    CTempFolder dir;
    // Output buffered so far must leave before the stream is redirected, and the duplicated
    // descriptor keeps the old target for the way back.
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    ASSERT_NE(std::freopen(QFile::encodeName(dir.Path("out.txt")).constData(), "wb", stdout), nullptr);
    {
        CIOTextFile out(u"stdout"_s, u"wt"_s, TextEncodingUtf8);
        out.PutsW(u"ő😀\n");
        out.Close();
    }
    // Remaining bytes must reach the file before dup2 puts the old target back under the same
    // descriptor.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    // Compared only after standard output is restored, so that a failure message reaches the usual
    // place.
    EXPECT_EQ(ReadAll(dir.Path("out.txt")), Hex("C591 F09F9880 0A"));
}
