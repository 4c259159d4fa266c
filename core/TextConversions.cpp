/*
 * Converts text between UTF-16 and Windows-1250, UTF-8 and 4-byte little-endian units. The code
 * page work is left to the platform functions; the rest is bit arithmetic done here. UTF-8 is read
 * through Decode, which both DecodeUtf8Char and Utf8ToWide call, and written through
 * EncodeUtf8Char, which both forms of WideToUtf8 call for each character. The functions share no
 * state, so calls need no order.
 */
#include "core/TextConversions.h"

#include "platform/CodePages.h"

#include <QChar>

#include <cstdint>
#include <cstring>

namespace {

// The bytes EF BF BF decode to this same value. Decode therefore reports the end as -1, and
// Utf8ToWide goes on past a real U+FFFF.
constexpr char32_t kEndOfData = 0xFFFF;

bool IsAstral(std::uint32_t v)
{
    return v >= 0x10000 && v <= 0x10FFFF;
}

// Appends a decoded value as UTF-16: an astral code point as a pair, anything else as its low
// 16 bits.
void AppendValue(QString& out, std::uint32_t v)
{
    if (IsAstral(v)) {
        out.append(QChar(QChar::highSurrogate(v)));
        out.append(QChar(QChar::lowSurrogate(v)));
    } else {
        out.append(QChar(char16_t(v & 0xFFFF)));
    }
}

// Decodes one sequence; -1 at the end of the data or for a sequence cut off by end.
std::int32_t Decode(const char*& cursor, const char* end)
{
    if (cursor >= end)
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(cursor);
    const unsigned char b = p[0];
    const int length = Utf8SequenceLength(b);
    // Length 1 covers ASCII and bytes that cannot lead. The cursor moves on in both cases, so a
    // stray 0x80 gives one zero character and cannot stall a loop.
    if (length == 1) {
        ++cursor;
        return b < 0x80 ? b : 0;
    }
    // The reads of p[1] and beyond rely on this check. Moving the cursor to end makes the next
    // call return -1 as well.
    if (end - cursor < length) {
        cursor = end;
        return -1;
    }
    cursor += length;
    switch (length) {
    case 2:
        return ((b & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        return ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
        break;
    }
    // The longer forms: a 4-byte sequence of a real code point above the BMP is kept whole;
    // anything else keeps the low 16 bits of its last three bytes, as the program always did.
    const std::uint32_t lastThree = ((p[length - 3] & 0x3F) << 12) | ((p[length - 2] & 0x3F) << 6)
                                    | (p[length - 1] & 0x3F);
    if (length == 4) {
        // For length 4, lastThree already holds p[1] shifted by 12, so only the lead's bits are
        // new. F0 9F 98 80 gives 0x1F600; F4 90 80 80 gives 0x110000, which is out of range and
        // falls through to the low 16 bits, 0.
        const std::uint32_t full = ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | lastThree;
        if (IsAstral(full))
            return std::int32_t(full);
    }
    return std::int32_t(lastThree & 0xFFFF);
}

} // namespace

QByteArray WideToAnsi(QStringView text)
{
    return platform::WideToCp1250(text);
}

int WideToAnsi(QStringView text, char* out, int outSize)
{
    const QByteArray bytes = platform::WideToCp1250(text);
    if (outSize <= 0 || !out)
        return int(bytes.size());
    // Nothing is written when the buffer is too small. An empty text returns 0 too.
    if (bytes.size() > outSize)
        return 0;
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    return int(bytes.size());
}

QString AnsiToWide(QByteArrayView bytes)
{
    return platform::Cp1250ToWide(bytes);
}

int AnsiToWide(QByteArrayView bytes, char16_t* out, int outSize)
{
    if (outSize <= 0 || !out)
        return int(bytes.size());
    if (bytes.size() > outSize)
        return 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = platform::Cp1250ToUnit(static_cast<unsigned char>(bytes[i]));
    return int(bytes.size());
}

QByteArray Utf16ToUtf32(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        std::uint32_t v = text[i].unicode();
        // The index moves past the low surrogate here, so a pair yields one unit: D83D DE00
        // becomes 0x1F600, stored as 00 F6 01 00.
        if (QChar::isHighSurrogate(v) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            v = QChar::surrogateToUcs4(char16_t(v), text[++i].unicode());
        const char unit[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), 0};
        out.append(unit, 4);
    }
    return out;
}

QString Utf32ToUtf16(QByteArrayView units)
{
    QString out;
    out.reserve(units.size() / 4);
    const auto* p = reinterpret_cast<const unsigned char*>(units.data());
    for (qsizetype i = 0; i + 4 <= units.size(); i += 4) {
        // The top byte is widened first because shifting a byte of 0x80 or more by 24 would
        // overflow a signed int.
        const std::uint32_t v = p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (std::uint32_t(p[i + 3]) << 24);
        AppendValue(out, v);
    }
    return out;
}

int EncodeUtf8Char(char32_t codePoint, char* out)
{
    // After this mask only astral values reach the 4-byte branch, which keeps the output within 5
    // bytes: 0x110041 is written as 0x41.
    std::uint32_t v = codePoint;
    if (!IsAstral(v))
        v &= 0xFFFF;
    int n = 0;
    if (v < 0x80) {
        out[n++] = char(v);
    } else if (v < 0x800) {
        out[n++] = char(0xC0 | (v >> 6));
        out[n++] = char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out[n++] = char(0xE0 | (v >> 12));
        out[n++] = char(0x80 | ((v >> 6) & 0x3F));
        out[n++] = char(0x80 | (v & 0x3F));
    } else {
        out[n++] = char(0xF0 | (v >> 18));
        out[n++] = char(0x80 | ((v >> 12) & 0x3F));
        out[n++] = char(0x80 | ((v >> 6) & 0x3F));
        out[n++] = char(0x80 | (v & 0x3F));
    }
    out[n] = 0;
    return n;
}

int WideToUtf8(QStringView text, char* out, std::size_t* size)
{
    if (!out && !size)
        return -1;
    // A null size always comes with a non-null out and so an unlimited capacity, which is why the
    // store into *size at the end is not reached with a null pointer.
    const std::size_t capacity = !out ? 0 : size ? *size : SIZE_MAX;
    bool fits = capacity > 0;
    if (fits)
        out[0] = 0;
    std::size_t total = 0;
    char encoded[5];
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        const int length = EncodeUtf8Char(c, encoded);
        // The terminator must still fit after this character.
        if (fits && total + std::size_t(length) < capacity)
            std::memcpy(out + total, encoded, std::size_t(length) + 1);
        else
            fits = false;
        // Counting goes on after the copying stops. With capacity 4, "a" followed by U+20AC leaves
        // "a" and its zero byte in out, and *size becomes 4.
        total += std::size_t(length);
    }
    if (fits)
        return 0;
    *size = total;
    return -1;
}

int WideToUtf8Buffer(QStringView text, char* out, std::size_t* size)
{
    return WideToUtf8(text, out, size);
}

QByteArray WideToUtf8(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 3 / 2 + 4);
    char encoded[5];
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        // The encoder has filled the array before append reads it, whichever argument is evaluated
        // first.
        out.append(encoded, EncodeUtf8Char(c, encoded));
    }
    return out;
}

int Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0xC0 || lead >= 0xFE)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

char32_t DecodeUtf8Char(const char*& cursor, const char* end)
{
    const std::int32_t v = Decode(cursor, end);
    return v < 0 ? kEndOfData : char32_t(v);
}

QString Utf8ToWide(QByteArrayView bytes)
{
    QString out;
    // No sequence yields more UTF-16 units than it has bytes, so this room is enough.
    out.reserve(bytes.size());
    const char* cursor = bytes.data();
    const char* const end = cursor + bytes.size();
    for (;;) {
        const std::int32_t v = Decode(cursor, end);
        if (v < 0)
            break;
        AppendValue(out, std::uint32_t(v));
    }
    return out;
}
