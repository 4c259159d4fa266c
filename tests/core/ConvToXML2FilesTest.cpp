/*
 * Checks a line-based text file whose encoding comes from a marker in the path, from SetEncoding
 * or from a byte-order mark, plus a plain binary file. Most tests write bytes or text to a
 * temporary folder, open it through TextFile and compare the joined lines or the raw bytes.
 * Encoding and options are set before Open, and combinations that cannot be handled show up as
 * exceptions on the first read or write, not on opening. Two options change the stored form:
 * escapes for characters the code page lacks, and a byte scramble.
 */
#include "core/ConvToXML2Files.h"

#include "core/HungarianChars.h"
#include "platform/CodePages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using ConvToXML2::PremiumException;
using ConvToXML2::TextFile;
using testsupport::CTempFolder;
using testsupport::Hex;
using testsupport::ReadAll;

namespace {

// Every line the file gives (capacity characters per call), joined.
QString ReadAllLines(TextFile& f, int capacity = 256)
{
    // ReadLine leaves the line end in the text and continues an overlong line in the next call, so
    // plain joining restores the content whatever the capacity.
    QString all;
    QString line;
    while (f.ReadLine(line, capacity))
        all += line;
    return all;
}

// The message of the exception the call throws; empty when it throws none.
QString ThrownMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const PremiumException& e) {
        // The message is held as Windows-1250 bytes and must be widened before it can be compared
        // with the Hungarian texts.
        return platform::Cp1250ToWide(e.what());
    }
    return QString();
}

// A marker is a dollar sign, a name in any letter case and a colon, and it is cut out wherever it
// stands in the path. The last one decides: "$cwi:$utf8:a" gives 3, while "$utf8:$xyz:a" gives 0
// because an unknown name resets the code, though it is cut out too. Without a colon, as in "a$b",
// nothing is changed.
TEST(ConvToXML2TextFile, ParseEncodingMarker)
{
    struct Case {
        const char* name;
        int code;
        const char* cleaned;
    };
    const Case cases[] = {
        {"$utf8:/tmp/a.txt", 3, "/tmp/a.txt"},
        {"$UTF16LE:/tmp/a.txt", 4, "/tmp/a.txt"},
        {"$utf16:a", 4, "a"},
        {"$Ansi:a", 2, "a"},
        {"$cwi:/x/y", 7, "/x/y"},
        {"/tmp/a.txt", 0, "/tmp/a.txt"},
        {"$xyz:/tmp/a.txt", 0, "/tmp/a.txt"},
        {"$cwi:$utf8:a", 3, "a"},
        {"$utf8:$xyz:a", 0, "a"},
        {"/dir/$cwi:name", 7, "/dir/name"},
        {"a$b", 0, "a$b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString cleaned;
        EXPECT_EQ(ConvToXML2::ParseEncodingMarker(QString::fromUtf8(c.name), cleaned), c.code);
        EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned));
    }
}

TEST(ConvToXML2TextFile, ReserveBufferInSteps)
{
    TextFile f;
    // The capacity is the next multiple of 32768 strictly above the size, so 32767 fits in one
    // step but 32768 takes two. The order of the rows matters, as they share one object: the final
    // 10 shows that a smaller request keeps the larger buffer.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 32768}, {1, 32768}, {32767, 32768}, {32768, 65536}, {100000, 131072}, {10, 131072},
    };
    for (const auto& [size, capacity] : cases) {
        f.ReserveBuffer(size);
        EXPECT_EQ(f.BufferCapacity(), capacity) << size;
    }
    EXPECT_EQ(ThrownMessage([&] { f.ReserveBuffer(0x7FFFFFFF); }), u"Kevés a memória!");
    // After the refused request the earlier buffer of 131072 is gone as well, so the object is
    // left with none.
    EXPECT_EQ(f.BufferCapacity(), 0);
}

TEST(ConvToXML2TextFile, OpenSizesTheBufferToTheFile)
{
    CTempFolder dir;
    const QString path = dir.Write("big.txt", QByteArray(70000, 'a'));
    TextFile f;
    // A failed Open returns false without throwing, and the same object can then open another
    // file.
    EXPECT_FALSE(f.Open(dir.Path("missing.txt"), "rb"));
    ASSERT_TRUE(f.Open("$ansi:" + path, "rb"));
    EXPECT_EQ(f.GetEncoding(), ConvToXML2::EncodingAnsi);
    EXPECT_EQ(f.FileSize(), 70000);
    // 70000 bytes need three steps of 32768.
    EXPECT_EQ(f.BufferCapacity(), 98304);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.FileSize(), -1);
}

// Bytes go through the table of the chosen code page, so 8E is U+00C4 under one and U+008E under
// another. Line ends come out as a single LF, even where two carriage returns stand before it.
TEST(ConvToXML2TextFile, ReadsEightBitCodePages)
{
    CTempFolder dir;
    struct Case {
        const char* marker;
        int code; // set when no marker names it
        QByteArray bytes;
        const char16_t* text;
    };
    const Case cases[] = {
        {"$cwi:", 0, Hex("93 8E 0D 0A 41"), u"\u0151\u00C4\nA"},
        {"$ansi:", 0, Hex("F5 FB D5 0D 0D 0A E9"), u"\u0151\u0171\u0150\n\u00E9"},
        {"", ConvToXML2::EncodingCwiVariant, Hex("91 8E EB 93"), u"\u00E6\u008E\u0111\u0151"},
        {"", ConvToXML2::EncodingCwi2, Hex("61 00 62"), u"ab"}, // a zero byte ends the call's line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        const QString path = dir.Write("in.txt", c.bytes);
        TextFile f;
        // With no marker in the path, Open leaves the encoding set here in force.
        if (c.code)
            f.SetEncoding(c.code);
        ASSERT_TRUE(f.Open(QString::fromUtf8(c.marker) + path, "rb"));
        EXPECT_EQ(ReadAllLines(f), QString::fromUtf16(c.text));
    }
}

TEST(ConvToXML2TextFile, LongLinesGoOnInTheNextCall)
{
    CTempFolder dir;
    const QString path = dir.Write("long.txt", "abcdefg\nhi");
    TextFile f;
    ASSERT_TRUE(f.Open("$ansi:" + path, "rb"));
    std::vector<QString> lines;
    QString line;
    // A capacity of 4 gives three characters a call, one place being kept for the terminator. The
    // line end counts as a character, and the last line comes through without one.
    while (f.ReadLine(line, 4))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<QString>{"abc", "def", "g\n", "hi"}));
}

// An escape is "@#Y", a decimal code and a tilde: 337 is U+0151. Text that does not fit stays as
// it is, including a code of 0, one that is too large and one without its tilde. In "@@#Y65~" the
// first sign is kept and the second still begins an escape.
TEST(ConvToXML2TextFile, EscapesAreDecodedWhenSwitchedOn)
{
    struct Case {
        const char* bytes;
        const char16_t* withEscapes;
    };
    const Case cases[] = {
        {"a@#Y337~b\n", u"a\u0151b\n"},
        {"@#Yx~", u"@#Yx~"},
        {"@#Y~", u"@#Y~"},
        {"@#Z65~", u"@#Z65~"},
        {"@@#Y65~", u"@A"},
        {"@#Y0065~@#Y66~", u"AB"},
        {"@#Y99999999999~", u"@#Y99999999999~"},
        {"@#Y0~", u"@#Y0~"},
        {"x@#Y65", u"x@#Y65"},
    };
    CTempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString path = dir.Write("esc.txt", c.bytes);
        TextFile on;
        on.SetOptions(TextFile::kOptionEscapes);
        ASSERT_TRUE(on.Open("$ansi:" + path, "rb"));
        EXPECT_EQ(ReadAllLines(on), QString::fromUtf16(c.withEscapes));
        TextFile off;
        ASSERT_TRUE(off.Open("$ansi:" + path, "rb"));
        EXPECT_EQ(ReadAllLines(off), QString::fromLatin1(c.bytes));
    }
}

TEST(ConvToXML2TextFile, ScrambleIsItsOwnInverse)
{
    // Each byte value sits at its own index, so once[kept] is the scrambled form of that value.
    // Zero, LF and CR must stay fixed for lines to be found in scrambled data.
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = static_cast<unsigned char>(i);
    std::vector<unsigned char> once = all;
    TextFile::ScrambleBytes(once.data(), once.data() + once.size());
    EXPECT_NE(once, all);
    for (const unsigned char kept : {0x00, 0x0A, 0x0D})
        EXPECT_EQ(once[kept], kept);
    std::vector<unsigned char> twice = once;
    TextFile::ScrambleBytes(twice.data(), twice.data() + twice.size());
    EXPECT_EQ(twice, all);
}

// Writes the text with the marker and options, then reads it back the same way.
QString RoundTrip(const CTempFolder& dir, const QString& marker, int code, std::uint32_t options,
                  const QString& text, QByteArray* bytes = nullptr, int capacity = 256, std::int64_t bufferSize = -1)
{
    const QString path = dir.Path("rt.txt");
    {
        // The writer's scope ends before the file is read, so all its bytes are on disk for both
        // ReadAll and the second object.
        TextFile w;
        if (code)
            w.SetEncoding(code);
        w.SetOptions(options);
        EXPECT_TRUE(w.Open(marker + path, "wb"));
        w.WriteText(text);
    }
    if (bytes)
        *bytes = ReadAll(path);
    TextFile r;
    // A code of 0 leaves the choice to the marker. Options must match those used for writing,
    // since the file itself does not record them.
    if (code)
        r.SetEncoding(code);
    r.SetOptions(options);
    EXPECT_TRUE(r.Open(marker + path, "rb", bufferSize));
    return ReadAllLines(r, capacity);
}

TEST(ConvToXML2TextFile, WritesAndReadsBackEveryEncoding)
{
    CTempFolder dir;
    const QString hungarian = QString::fromUtf8("árvíztűrő tükörfúrógép\nÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP\n");
    struct Case {
        const char* marker;
        int code;
        std::uint32_t options;
    };
    const Case cases[] = {
        {"$ansi:", 0, 0},
        {"$ansi:", 0, TextFile::kOptionScramble},
        {"$cwi:", 0, 0},
        {"$cwi:", 0, TextFile::kOptionScramble | TextFile::kOptionEscapes},
        {"$utf8:", 0, 0},
        {"$utf8:", 0, TextFile::kOptionScramble},
        {"$utf16:", 0, 0},
        {"", ConvToXML2::EncodingUtf32LE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marker) + " " + std::to_string(c.code) + " " + std::to_string(c.options));
        QString back = RoundTrip(dir, QString::fromUtf8(c.marker), c.code, c.options, hungarian);
        // Scrambled UTF-8 reads back with one extra unit, FFFF, at the end of the data, so it is
        // checked and cut off before the comparison.
        if (c.options & TextFile::kOptionScramble && QByteArray(c.marker) == "$utf8:") {
            ASSERT_TRUE(back.endsWith(QChar(0xFFFF)));
            back.chop(1);
        }
        EXPECT_EQ(back, hungarian);
    }

    // The tables give the expected bytes: ő in CWI-2 is 93, the dash variant writes a plain dash.
    QByteArray bytes;
    RoundTrip(dir, "$cwi:", 0, 0, QString::fromUtf8("ő–Ő"), &bytes);
    EXPECT_EQ(bytes, Hex("93 C4 A7"));
    {
        TextFile w;
        w.SetEncoding(ConvToXML2::EncodingCwi2Dashes);
        ASSERT_TRUE(w.Open(dir.Path("dash.txt"), "wb"));
        // The count is in characters, and the dash replaced by a plain one still counts.
        EXPECT_EQ(w.WriteText(QString::fromUtf8("ő–Ő")), 3);
    }
    EXPECT_EQ(ReadAll(dir.Path("dash.txt")), Hex("93 2D A7"));

    // Scrambled text keeps its line ends, and its letters are not readable as they were.
    RoundTrip(dir, "$ansi:", 0, TextFile::kOptionScramble, "abc\r\n", &bytes);
    EXPECT_EQ(bytes.right(2), "\r\n");
    EXPECT_FALSE(bytes.contains("abc"));
}

TEST(ConvToXML2TextFile, WriteTextCountsAndEscapes)
{
    CTempFolder dir;
    const QString path = dir.Path("w.txt");
    {
        TextFile w;
        w.SetOptions(TextFile::kOptionEscapes);
        ASSERT_TRUE(w.Open("$ansi:" + path, "wb"));
        const QString text = QStringLiteral("a\u0416b") + QChar(0);
        // The result counts characters of the source, not bytes written: U+0416 counts once
        // although its escape "@#Y1046~" takes eight bytes. The final zero is left out of the file
        // too.
        EXPECT_EQ(w.WriteText(text, text.size()), 3); // the final zero is not counted
        EXPECT_EQ(w.WriteText(u"xyz", 2), 2);
    }
    EXPECT_EQ(ReadAll(path), "a@#Y1046~bxy");
    {
        TextFile w;
        // With both options set, dropping wins: the character missing from the code page
        // disappears and no escape is written.
        w.SetOptions(TextFile::kOptionEscapes | TextFile::kOptionDrop);
        ASSERT_TRUE(w.Open("$ansi:" + path, "wb"));
        w.WriteText(u"a\u0416b");
    }
    EXPECT_EQ(ReadAll(path), "ab");

    // Longer than one conversion piece.
    const QString longText = QString(5000, QChar(0x0151)) + QStringLiteral("\n");
    EXPECT_EQ(RoundTrip(dir, "$cwi:", 0, 0, longText, nullptr, 10000), longText);
}

TEST(ConvToXML2TextFile, ScrambledUtf8ReadsAcrossRefills)
{
    CTempFolder dir;
    // 2- and 4-byte sequences that straddle the 32 KiB refills (the 'x' moves them off the
    // boundaries).
    QString text = QStringLiteral("x");
    // One character in three is an emoji of four bytes and the rest take two, which with the
    // leading x makes 53335 bytes, more than one 32 KiB buffer holds.
    for (int i = 0; i < 20000; ++i)
        text += (i % 3) ? QStringLiteral("\u0151") : QStringLiteral("\U0001F600");
    QByteArray bytes;
    // The requested buffer of 1000 forces refilling, and the capacity of 777 makes the lines break
    // at places unrelated to the buffer's end.
    QString back = RoundTrip(dir, "$utf8:", 0, TextFile::kOptionScramble, text, &bytes, 777, 1000);
    // Scrambling replaces bytes one for one, so the file is as long as the plain UTF-8 text.
    EXPECT_EQ(bytes.size(), WideToUtf8Sequence(text).size());
    ASSERT_TRUE(back.endsWith(QChar(0xFFFF)));
    back.chop(1);
    EXPECT_EQ(back, text);
}

TEST(ConvToXML2TextFile, UnicodeLinesAndByteOrderMarks)
{
    CTempFolder dir;
    // A UTF-8 mark found when no encoding is known; a line of CR LF alone reads as LF.
    const QString utf8 = dir.Write("u8.txt", Hex("EF BB BF C5 91 0D 0A 0D 0A 61"));
    TextFile f;
    ASSERT_TRUE(f.Open(utf8, "rb"));
    QString line;
    ASSERT_TRUE(f.ReadLine(line, 100));
    // The encoding is asked for only after the first ReadLine, because the mark is found during
    // that call.
    EXPECT_EQ(f.GetEncoding(), ConvToXML2::EncodingUtf8);
    EXPECT_EQ(line, u"\u0151\r\n");
    ASSERT_TRUE(f.ReadLine(line, 100));
    EXPECT_EQ(line, u"\n");
    ASSERT_TRUE(f.ReadLine(line, 100));
    EXPECT_EQ(line, u"a");
    EXPECT_FALSE(f.ReadLine(line, 100));

    // A UTF-16LE mark overrides a named encoding.
    const QString utf16 = dir.Write("u16.txt", Hex("FF FE 51 01 0A 00"));
    TextFile g;
    ASSERT_TRUE(g.Open("$cwi:" + utf16, "rb"));
    EXPECT_EQ(g.DetectEncoding(), ConvToXML2::EncodingUtf16LE);
    // The mark itself is not part of the text read after detection.
    EXPECT_EQ(ReadAllLines(g), u"\u0151\n");
}

TEST(ConvToXML2TextFile, UnsupportedCombinationsThrow)
{
    CTempFolder dir;
    const QString plain = dir.Write("plain.txt", "abc\n");
    const QString utf16 = dir.Write("u16.txt", Hex("FF FE 41 00"));
    const QString noXorRead = QStringLiteral("Unicode-os fájloknál a XOR dekódolás jelenleg nem támogatott!");
    const QString noXorWrite = QStringLiteral("Unicode-os fájloknál a XOR kódolás jelenleg nem támogatott!");
    const QString unknown = QStringLiteral("Nem támogatott vagy ismeretlen kódolás a fájl olvasásánál.");
    QString line;

    TextFile scrambled16;
    scrambled16.SetOptions(TextFile::kOptionScramble);
    // Opening succeeds even for a combination that cannot be read; the exception comes with the
    // first line and leaves the file open.
    ASSERT_TRUE(scrambled16.Open("$utf16le:" + utf16, "rb"));
    EXPECT_EQ(ThrownMessage([&] { scrambled16.ReadLine(line, 10); }), noXorRead);
    EXPECT_TRUE(scrambled16.IsOpen());

    TextFile noEncoding;
    ASSERT_TRUE(noEncoding.Open(plain, "rb"));
    // The file has no mark and no encoding was named, so reading throws instead of falling back to
    // a code page.
    EXPECT_EQ(ThrownMessage([&] { noEncoding.ReadLine(line, 10); }), unknown);

    TextFile dashes;
    dashes.SetEncoding(ConvToXML2::EncodingCwi2Dashes);
    ASSERT_TRUE(dashes.Open(plain, "rb"));
    // This encoding can be written but not read, although it shares its letters with a readable
    // one.
    EXPECT_EQ(ThrownMessage([&] { dashes.ReadLine(line, 10); }), unknown);

    TextFile w32;
    w32.SetEncoding(ConvToXML2::EncodingUtf32LE);
    w32.SetOptions(TextFile::kOptionScramble);
    ASSERT_TRUE(w32.Open(dir.Path("out.txt"), "wb"));
    EXPECT_EQ(ThrownMessage([&] { w32.WriteText(u"a"); }), noXorWrite);

    TextFile w0;
    ASSERT_TRUE(w0.Open(dir.Path("out0.txt"), "wb"));
    // Writing without an encoding gives the same message as reading does.
    EXPECT_EQ(ThrownMessage([&] { w0.WriteText(u"a"); }), unknown);

    // The indexer's exception is also a KvrException, with the place of the throw.
    try {
        w0.WriteText(u"a");
        // Reached only if the second write does not throw.
        FAIL();
    } catch (const KvrException& e) {
        // Wrapping the values in QByteArray makes the comparison one of contents, not of pointers.
        EXPECT_NE(QByteArray(e.GetFile()), "unknown");
        EXPECT_NE(QByteArray(e.GetLine()), "undefined");
    }
}

TEST(ConvToXML2BinFile, MovesBytesUnchanged)
{
    CTempFolder dir;
    // Zero, LF, CR, FF and 1A are values that text handling might convert, cut at or take for an
    // end, so they show that the bytes pass through untouched.
    const QByteArray bytes = Hex("00 0A 0D FF 1A");
    {
        ConvToXML2::BinFile f;
        // Open returns 0 on success here, unlike TextFile::Open, which returns true.
        ASSERT_EQ(f.Open(dir.Path("b.bin"), "wb"), 0);
        EXPECT_EQ(f.WriteBytes(bytes.constData(), std::size_t(bytes.size())), std::size_t(bytes.size()));
    }
    EXPECT_EQ(ReadAll(dir.Path("b.bin")), bytes);
}

} // namespace
