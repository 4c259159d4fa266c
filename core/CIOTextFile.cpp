#include "core/CIOTextFile.h"

#include "core/TextConversions.h"
#include "platform/CodePages.h"

#include <QChar>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <type_traits>

namespace {

// Windows-1250 as a local table, so that the byte loop needs no call per byte.
struct CAnsiUnits
{
    CAnsiUnits()
    {
        for (int b = 0; b < 256; ++b)
            units[b] = platform::Cp1250ToUnit(static_cast<unsigned char>(b));
    }
    char16_t units[256];
};

const char16_t* AnsiUnits()
{
    static const CAnsiUnits table;
    return table.units;
}

} // namespace

// The per-encoding machinery. Reading works on a source of UTF-16 units (or, for the 8-bit
// branches, of whole characters); writing feeds units into an encoder that holds a high
// surrogate back until it sees the unit after it.
struct CIOTextFile::Codec
{
    enum Kind { Plain, Ansi, Utf8, Utf16, Utf32 };

    static Kind KindOf(TextEncoding e)
    {
        switch (e) {
        case TextEncodingAnsi:
            return Ansi;
        case TextEncodingUtf8:
            return Utf8;
        case TextEncodingUtf16LE:
            return Utf16;
        case TextEncodingUtf32LE:
            return Utf32;
        default:
            return Plain;
        }
    }

    // The open stream for a text write: held-back output stays held (the write may complete
    // the pair).
    static FILE* Keep(CIOTextFile& t, bool narrow)
    {
        if (!t.IsOpen())
            ThrowUnopened(narrow);
        return t.Stream();
    }

    static void Settle(CIOTextFile& t)
    {
        if (t.m_heldOutput)
            t.WriteHeldOutput();
    }

    // ---- reading

    // A read at the very start of a file in a named Unicode encoding skips that encoding's
    // byte-order mark, so that the first line does not begin with U+FEFF.
    static void SkipMarkAtStart(CIOTextFile& t, FILE* f)
    {
        static const unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
        static const unsigned char kUtf16Mark[] = {0xFF, 0xFE};
        static const unsigned char kUtf32Mark[] = {0xFF, 0xFE, 0x00, 0x00};
        const unsigned char* mark = nullptr;
        std::size_t size = 0;
        switch (t.m_encoding) {
        case TextEncodingUtf8:
            mark = kUtf8Mark;
            size = sizeof kUtf8Mark;
            break;
        case TextEncodingUtf16LE:
            mark = kUtf16Mark;
            size = sizeof kUtf16Mark;
            break;
        case TextEncodingUtf32LE:
            mark = kUtf32Mark;
            size = sizeof kUtf32Mark;
            break;
        default:
            return;
        }
        if (t.m_hasHeldInput || ftello(f) != 0)
            return;
        unsigned char b[4] = {0, 0, 0, 0};
        const std::size_t got = std::fread(b, 1, size, f);
        if (got != size || !std::equal(mark, mark + size, b))
            fseeko(f, 0, SEEK_SET);
    }

    static bool IsAstral(std::uint32_t v) { return v >= 0x10000 && v <= 0x10FFFF; }

    // The next 4-byte little-endian unit; -1 when fewer than four bytes are left.
    static std::int64_t ReadUnit32(FILE* f)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const int b = getc_unlocked(f);
            if (b == EOF)
                return -1;
            v |= std::uint32_t(b) << (8 * i);
        }
        return v;
    }

    // A decoded value as UTF-16: an astral code point yields its high half now and its low
    // half on the next read; any other value its low 16 bits.
    static int Split(CIOTextFile& t, std::uint32_t v)
    {
        if (IsAstral(v)) {
            t.m_heldInput = QChar::lowSurrogate(v);
            t.m_hasHeldInput = true;
            return QChar::highSurrogate(v);
        }
        return int(v & 0xFFFF);
    }

    // The next value of the file before it is made UTF-16 (a byte as its Windows-1250 unit, a
    // UTF-8 or UTF-32 value, a UTF-16 unit); -1 at the end of the data.
    template <Kind K>
    static std::int64_t NextValue(FILE* f)
    {
        if constexpr (K == Ansi) {
            const int b = getc_unlocked(f);
            return b == EOF ? -1 : AnsiUnits()[b];
        } else if constexpr (K == Utf8) {
            return ReadUtf8Value(f);
        } else if constexpr (K == Utf32) {
            return ReadUnit32(f);
        } else {
            return ReadUnit16(f);
        }
    }

    // The next UTF-16 unit of the file; -1 at the end of the data.
    template <Kind K>
    static int NextUnit(CIOTextFile& t, FILE* f)
    {
        if (t.m_hasHeldInput) {
            t.m_hasHeldInput = false;
            return t.m_heldInput;
        }
        const std::int64_t v = NextValue<K>(f);
        return v < 0 ? -1 : Split(t, std::uint32_t(v));
    }

    // Up to max units into the run, stopping after LF when lines is set; the count stored. The
    // second half of a pair that finds no room is held for the next read.
    template <Kind K, typename Run>
    static int TakeUnits(CIOTextFile& t, FILE* f, Run& run, int max, bool lines)
    {
        int count = 0;
        if (max > 0 && t.m_hasHeldInput) {
            t.m_hasHeldInput = false;
            run.Put(t.m_heldInput);
            ++count;
        }
        while (count < max) {
            const std::int64_t v = NextValue<K>(f);
            if (v < 0)
                break;
            if constexpr (K == Utf8 || K == Utf32) {
                if (IsAstral(std::uint32_t(v))) {
                    run.Put(QChar::highSurrogate(std::uint32_t(v)));
                    if (++count < max) {
                        run.Put(QChar::lowSurrogate(std::uint32_t(v)));
                        ++count;
                    } else {
                        t.m_heldInput = QChar::lowSurrogate(std::uint32_t(v));
                        t.m_hasHeldInput = true;
                    }
                    continue;
                }
            }
            const char16_t u = char16_t(v & 0xFFFF);
            run.Put(u);
            ++count;
            if (lines && u == '\n')
                break;
        }
        return count;
    }

    // The next whole character (an astral one as its code point), for the 8-bit branches;
    // -1 at the end of the data.
    template <Kind K>
    static std::int64_t NextChar(CIOTextFile& t, FILE* f)
    {
        if (t.m_hasHeldInput) {
            t.m_hasHeldInput = false;
            return t.m_heldInput;
        }
        if constexpr (K == Utf8)
            return ReadUtf8Value(f);
        else if constexpr (K == Utf32)
            return ReadUnit32(f);
        else
            return ReadUnit16(f);
    }

    // The Windows-1250 byte of a character, '?' where the code page has none.
    static char AnsiByte(std::uint32_t c)
    {
        if (IsAstral(c))
            return '?';
        const int b = platform::UnitToCp1250(char16_t(c & 0xFFFF));
        return b < 0 ? '?' : char(b);
    }

    // Collects units and appends them to a string in runs, not one by one.
    template <typename Text, typename Unit>
    struct CRun
    {
        explicit CRun(Text& text) : out(text) {}
        ~CRun() { Flush(); }
        void Put(Unit u)
        {
            buffer[pending++] = u;
            if (pending == kSize)
                Flush();
        }
        void Flush()
        {
            if (pending > 0) {
                if constexpr (std::is_same_v<Text, QString>)
                    out.append(reinterpret_cast<const QChar*>(buffer), pending);
                else
                    out.append(buffer, pending);
            }
            pending = 0;
        }
        static constexpr int kSize = 512;
        Text& out;
        Unit buffer[kSize];
        int pending = 0;
    };

    // Units up to and including LF, at most n-1 of them.
    template <Kind K>
    static bool GetsUnits(CIOTextFile& t, FILE* f, QString& out, int n)
    {
        out.truncate(0); // keeps the caller's buffer
        if (n <= 0)
            return false;
        CRun<QString, char16_t> run(out);
        return TakeUnits<K>(t, f, run, n - 1, true) > 0 || n == 1;
    }

    static bool GetsUnits(CIOTextFile& t, FILE* f, Kind k, QString& out, int n)
    {
        switch (k) {
        case Ansi:
            return GetsUnits<Ansi>(t, f, out, n);
        case Utf8:
            return GetsUnits<Utf8>(t, f, out, n);
        case Utf32:
            return GetsUnits<Utf32>(t, f, out, n);
        default:
            return GetsUnits<Plain>(t, f, out, n);
        }
    }

    // n units, without stopping at line ends; the count read.
    template <Kind K>
    static int ReadUnits(CIOTextFile& t, FILE* f, QString& out, int n)
    {
        out.truncate(0);
        CRun<QString, char16_t> run(out);
        return TakeUnits<K>(t, f, run, n, false);
    }

    static int ReadUnits(CIOTextFile& t, FILE* f, Kind k, QString& out, int n)
    {
        switch (k) {
        case Ansi:
            return ReadUnits<Ansi>(t, f, out, n);
        case Utf8:
            return ReadUnits<Utf8>(t, f, out, n);
        case Utf32:
            return ReadUnits<Utf32>(t, f, out, n);
        default:
            return ReadUnits<Plain>(t, f, out, n);
        }
    }

    // At most max whole characters as Windows-1250 bytes, stopping after LF when lines is set;
    // the count read.
    template <Kind K>
    static int ReadAnsiChars(CIOTextFile& t, FILE* f, QByteArray& out, int max, bool lines)
    {
        out.truncate(0);
        int count = 0;
        CRun<QByteArray, char> run(out);
        while (count < max) {
            const std::int64_t c = NextChar<K>(t, f);
            if (c < 0)
                break;
            run.Put(AnsiByte(std::uint32_t(c)));
            ++count;
            if (lines && c == '\n')
                break;
        }
        return count;
    }

    // ---- writing

    static bool PutBytes(FILE* f, const char* p, int n)
    {
        for (int i = 0; i < n; ++i)
            if (putc_unlocked(static_cast<unsigned char>(p[i]), f) == EOF)
                return false;
        return true;
    }

    static bool PutUnit32(FILE* f, std::uint32_t v)
    {
        const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        return PutBytes(f, bytes, 4);
    }

    static void Hold(CIOTextFile& t, char16_t u, HeldForm form)
    {
        t.m_heldUnit = u;
        t.m_heldForm = form;
        t.m_heldOutput = true;
    }

    // Takes the held high surrogate when u completes a pair in the given form; otherwise
    // writes whatever is held on its own. Returns the pair's code point, or 0.
    static char32_t Pair(CIOTextFile& t, char16_t u, HeldForm form)
    {
        if (!t.m_heldOutput)
            return 0;
        if (t.m_heldForm == form && QChar::isLowSurrogate(u)) {
            t.m_heldOutput = false;
            return QChar::surrogateToUcs4(t.m_heldUnit, u);
        }
        t.WriteHeldOutput();
        return 0;
    }

    // One unit into the UTF-8 encoder; false when a byte could not be written.
    static bool EmitUtf8(CIOTextFile& t, FILE* f, char16_t u)
    {
        char bytes[5];
        if (const char32_t pair = Pair(t, u, HeldForm::Utf8))
            return PutBytes(f, bytes, EncodeUtf8Char(pair, bytes));
        if (QChar::isHighSurrogate(u)) {
            Hold(t, u, HeldForm::Utf8);
            return true;
        }
        return PutBytes(f, bytes, EncodeUtf8Char(u, bytes));
    }

    // One unit into the UTF-32LE encoder; false when a byte could not be written.
    static bool EmitUtf32(CIOTextFile& t, FILE* f, char16_t u)
    {
        if (const char32_t pair = Pair(t, u, HeldForm::Utf32))
            return PutUnit32(f, pair);
        if (QChar::isHighSurrogate(u)) {
            Hold(t, u, HeldForm::Utf32);
            return true;
        }
        return PutUnit32(f, u);
    }

    // One unit into the Windows-1250 writer: a surrogate pair is one '?', as in whole texts.
    static bool EmitAnsi(CIOTextFile& t, FILE* f, char16_t u)
    {
        if (Pair(t, u, HeldForm::Ansi))
            return putc_unlocked('?', f) != EOF;
        if (QChar::isHighSurrogate(u)) {
            Hold(t, u, HeldForm::Ansi);
            return true;
        }
        return putc_unlocked(static_cast<unsigned char>(AnsiByte(u)), f) != EOF;
    }

    // The units through the encoder; the count taken before the first failed write.
    template <typename Emit>
    static int EmitAll(CIOTextFile& t, FILE* f, QStringView text, Emit encode)
    {
        int count = 0;
        for (const QChar c : text) {
            if (!encode(t, f, c.unicode()))
                break;
            ++count;
        }
        return count;
    }

    static int WriteBytes(FILE* f, QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return 0;
        return int(std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), f));
    }
};

CIOTextFile::CIOTextFile(TextEncoding encoding)
    : m_encoding(encoding)
{
}

CIOTextFile::CIOTextFile(const QString& name, const QString& mode, TextEncoding encoding)
    : CIOFile(name, mode), m_encoding(encoding)
{
}

CIOTextFile::~CIOTextFile()
{
    // Here, not in the base destructor, so that a held high surrogate is still written.
    Close();
}

void CIOTextFile::WriteHeldOutput()
{
    m_heldOutput = false;
    FILE* f = Stream();
    if (!f)
        return;
    // A high surrogate with no low half after it: the unit on its own, as always written.
    switch (m_heldForm) {
    case HeldForm::Utf32:
        Codec::PutUnit32(f, m_heldUnit);
        break;
    case HeldForm::Ansi:
        putc_unlocked('?', f);
        break;
    case HeldForm::Utf8: {
        char bytes[5];
        Codec::PutBytes(f, bytes, EncodeUtf8Char(m_heldUnit, bytes));
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Lines and characters

bool CIOTextFile::GetsA(QByteArray& out, int n)
{
    FILE* f = Use(true);
    Codec::SkipMarkAtStart(*this, f);
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Utf8:
        out.truncate(0);
        if (n <= 0)
            return false;
        return Codec::ReadAnsiChars<Codec::Utf8>(*this, f, out, n - 1, true) > 0 || n == 1;
    case Codec::Utf16:
    case Codec::Utf32: {
        QString wide;
        const bool ok = Codec::GetsUnits(*this, f, Codec::KindOf(m_encoding), wide, n);
        out = WideToAnsi(wide);
        return ok;
    }
    default:
        return GetsBytes(f, out, n);
    }
}

bool CIOTextFile::GetsW(QString& out, int n)
{
    FILE* f = Use(false);
    Codec::SkipMarkAtStart(*this, f);
    const Codec::Kind k = Codec::KindOf(m_encoding);
    if (k == Codec::Utf32)
        return GetsUtf32(out, n);
    return Codec::GetsUnits(*this, f, k, out, n);
}

bool CIOTextFile::GetsUtf32(QString& out, int n)
{
    FILE* f = Use(false);
    Codec::SkipMarkAtStart(*this, f);
    return Codec::GetsUnits<Codec::Utf32>(*this, f, out, n);
}

bool CIOTextFile::GetString(QString& out, int n)
{
    return GetsW(out, n);
}

int CIOTextFile::PutsA(QByteArrayView text)
{
    FILE* f = Codec::Keep(*this, true);
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Utf8:
        for (const char b : text)
            if (!Codec::EmitUtf8(*this, f, platform::Cp1250ToUnit(static_cast<unsigned char>(b))))
                return kWeof;
        return 0;
    case Codec::Utf16:
    case Codec::Utf32:
        return PutsW(AnsiToWide(text));
    default:
        Codec::Settle(*this);
        return Codec::WriteBytes(f, text) == text.size() ? 0 : kEof;
    }
}

int CIOTextFile::PutsW(QStringView text)
{
    FILE* f = Codec::Keep(*this, false);
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Ansi: {
        Codec::Settle(*this);
        const QByteArray bytes = WideToAnsi(text);
        return Codec::WriteBytes(f, bytes) == bytes.size() ? 0 : kEof;
    }
    case Codec::Utf8:
        return Codec::EmitAll(*this, f, text, Codec::EmitUtf8) == text.size() ? 0 : kWeof;
    case Codec::Utf32:
        return PutsUtf32(text);
    default:
        Codec::Settle(*this);
        return WriteUnits16(f, text) == std::size_t(text.size()) ? 0 : kWeof;
    }
}

int CIOTextFile::PutsUtf32(QStringView text)
{
    FILE* f = Codec::Keep(*this, false);
    return Codec::EmitAll(*this, f, text, Codec::EmitUtf32) == text.size() ? 0 : kWeof;
}

int CIOTextFile::PutString(QStringView text)
{
    return PutsW(text);
}

int CIOTextFile::GetcA()
{
    FILE* f = Use(true);
    Codec::SkipMarkAtStart(*this, f);
    std::int64_t c;
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Utf8:
        c = Codec::NextChar<Codec::Utf8>(*this, f);
        break;
    case Codec::Utf16:
        c = Codec::NextChar<Codec::Utf16>(*this, f);
        break;
    case Codec::Utf32:
        c = Codec::NextChar<Codec::Utf32>(*this, f);
        break;
    default:
        c = getc_unlocked(f);
        return c == EOF ? kEof : int(c);
    }
    return c < 0 ? kEof : static_cast<unsigned char>(Codec::AnsiByte(std::uint32_t(c)));
}

int CIOTextFile::GetcW()
{
    FILE* f = Use(false);
    Codec::SkipMarkAtStart(*this, f);
    int u;
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Ansi:
        u = Codec::NextUnit<Codec::Ansi>(*this, f);
        break;
    case Codec::Utf8:
        u = Codec::NextUnit<Codec::Utf8>(*this, f);
        break;
    case Codec::Utf32:
        u = Codec::NextUnit<Codec::Utf32>(*this, f);
        break;
    default:
        u = Codec::NextUnit<Codec::Plain>(*this, f);
        break;
    }
    return u < 0 ? kWeof : u;
}

int CIOTextFile::PutChar(char16_t c)
{
    FILE* f = Codec::Keep(*this, false);
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Ansi:
        return Codec::EmitAnsi(*this, f, c) ? c : kEof;
    case Codec::Utf8:
        return Codec::EmitUtf8(*this, f, c) ? c : kWeof;
    case Codec::Utf32:
        return Codec::EmitUtf32(*this, f, c) ? c : kWeof;
    default:
        Codec::Settle(*this);
        return WriteUnit16(f, c) ? c : kWeof;
    }
}

int CIOTextFile::PutUtf8Char(char16_t unit)
{
    FILE* f = Codec::Keep(*this, true);
    return Codec::EmitUtf8(*this, f, unit) ? unit : kWeof;
}

int CIOTextFile::VPrintfA(QByteArrayView format, platform::FormatArgs args)
{
    FILE* f = Use(false);
    const QByteArray text = platform::VFormatA(format, args);
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Utf8:
    case Codec::Utf16:
    case Codec::Utf32:
        return WriteA(text);
    default:
        return Codec::WriteBytes(f, text) == text.size() ? int(text.size()) : -1;
    }
}

int CIOTextFile::VPrintfW(QStringView format, platform::FormatArgs args)
{
    FILE* f = Codec::Keep(*this, false);
    const QString text = platform::VFormatW(format, args);
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Ansi:
    case Codec::Utf8:
    case Codec::Utf32:
        return WriteW(text);
    default:
        Codec::Settle(*this);
        return WriteUnits16(f, text) == std::size_t(text.size()) ? int(text.size()) : -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Blocks

int CIOTextFile::Read(QString& out, int n)
{
    return ReadW(out, n);
}

int CIOTextFile::ReadW(QString& out, int n)
{
    FILE* f = Use(false);
    Codec::SkipMarkAtStart(*this, f);
    return Codec::ReadUnits(*this, f, Codec::KindOf(m_encoding), out, n);
}

int CIOTextFile::ReadA(QByteArray& out, int n)
{
    FILE* f = Use(true);
    Codec::SkipMarkAtStart(*this, f);
    out.truncate(0);
    if (n <= 0)
        return 0;
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Utf8:
        // Stops at the end of the data: only the characters read are returned.
        return Codec::ReadAnsiChars<Codec::Utf8>(*this, f, out, n, false);
    case Codec::Utf16:
    case Codec::Utf32: {
        QString wide;
        const int count = Codec::ReadUnits(*this, f, Codec::KindOf(m_encoding), wide, n);
        out = WideToAnsi(wide);
        return count;
    }
    default: {
        out.resize(n);
        const std::size_t got = std::fread(out.data(), 1, std::size_t(n), f);
        out.truncate(qsizetype(got));
        return int(got);
    }
    }
}

int CIOTextFile::Write(QStringView text, int n)
{
    return WriteW(text, n);
}

int CIOTextFile::WriteW(QStringView text, int n)
{
    FILE* f = Codec::Keep(*this, false);
    if (n >= 0 && n < text.size())
        text = text.first(n);
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Ansi:
        Codec::Settle(*this);
        return Codec::WriteBytes(f, WideToAnsi(text));
    case Codec::Utf8:
        return Codec::EmitAll(*this, f, text, Codec::EmitUtf8);
    case Codec::Utf32:
        return Codec::EmitAll(*this, f, text, Codec::EmitUtf32);
    default:
        Codec::Settle(*this);
        return int(WriteUnits16(f, text));
    }
}

int CIOTextFile::WriteA(QByteArrayView text, int n)
{
    FILE* f = Codec::Keep(*this, true);
    if (n >= 0 && n < text.size())
        text = text.first(n);
    switch (Codec::KindOf(m_encoding)) {
    case Codec::Utf8:
        return Codec::EmitAll(*this, f, AnsiToWide(text), Codec::EmitUtf8);
    case Codec::Utf16:
        Codec::Settle(*this);
        return int(WriteUnits16(f, AnsiToWide(text)));
    case Codec::Utf32:
        return Codec::EmitAll(*this, f, AnsiToWide(text), Codec::EmitUtf32);
    default:
        Codec::Settle(*this);
        return Codec::WriteBytes(f, text);
    }
}

// ---------------------------------------------------------------------------------------------
// Byte-order marks

TextEncoding CIOTextFile::DetectEncoding()
{
    FILE* f = Use(false);
    m_hasHeldInput = false;
    const off_t position = ftello(f);
    unsigned char b[4] = {0, 0, 0, 0};
    const std::size_t got = std::fread(b, 1, sizeof b, f);
    const auto has = [&](std::initializer_list<unsigned char> mark) {
        if (mark.size() > got)
            return false;
        return std::equal(mark.begin(), mark.end(), b);
    };
    off_t after = 0;
    if (has({0xEF, 0xBB, 0xBF})) {
        m_encoding = TextEncodingUtf8;
        after = 3;
    } else if (has({0xFF, 0xFE, 0x00, 0x00})) {
        // The mark the UTF-32LE writer puts out; UTF-16LE text does not begin with U+0000.
        m_encoding = TextEncodingUtf32LE;
        after = 4;
    } else if (has({0xFF, 0xFE})) {
        m_encoding = TextEncodingUtf16LE;
        after = 2;
    } else if (has({0xFE, 0xFF}) || has({0x00, 0x00, 0xFE, 0xFF})) {
        m_encoding = TextEncodingBigEndian;
    } else {
        m_encoding = TextEncodingAnsi;
    }
    if (position >= 0)
        fseeko(f, position + after, SEEK_SET);
    return m_encoding;
}

int CIOTextFile::WriteBOM()
{
    FILE* f = Use(false);
    switch (m_encoding) {
    case TextEncodingUtf8:
        Codec::WriteBytes(f, "\xEF\xBB\xBF");
        return 0;
    case TextEncodingUtf16LE:
        Codec::WriteBytes(f, "\xFF\xFE");
        return 0;
    case TextEncodingUtf32LE:
        Codec::WriteBytes(f, QByteArrayView("\xFF\xFE\0\0", 4));
        return 0;
    default:
        return -1;
    }
}
