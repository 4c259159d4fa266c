/*
 * Converts between UTF-16 and two single-byte code pages, Windows-1250 and ISO 8859-2, by table
 * lookup. Decoding indexes a 128-entry upper half; encoding indexes a 64 KiB reverse table that
 * BuildReverse derives from that same half, so both directions follow one source. The helpers take
 * the table as a parameter, and the public functions only choose the page. All tables are
 * constant, so calls from several threads need no lock.
 */
#include "platform/CodePages.h"

#include <array>
#include <cstdint>

namespace platform {

namespace {

// Upper halves (0x80..0xFF) of the two code pages; the lower halves are ASCII in both.
// Windows-1250 leaves 81 83 88 90 98 undefined: they carry the C1 control of the same value.
constexpr char16_t kCp1250High[128] = {
    // 0x80
    u'\u20AC', u'\u0081', u'\u201A', u'\u0083', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u0088', u'\u2030', u'\u0160', u'\u2039', u'\u015A', u'\u0164', u'\u017D', u'\u0179',
    // 0x90
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0161', u'\u203A', u'\u015B', u'\u0165', u'\u017E', u'\u017A',
    // 0xA0
    u'\u00A0', u'\u02C7', u'\u02D8', u'\u0141', u'\u00A4', u'\u0104', u'\u00A6', u'\u00A7',
    u'\u00A8', u'\u00A9', u'\u015E', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u017B',
    // 0xB0
    u'\u00B0', u'\u00B1', u'\u02DB', u'\u0142', u'\u00B4', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u00B8', u'\u0105', u'\u015F', u'\u00BB', u'\u013D', u'\u02DD', u'\u013E', u'\u017C',
    // 0xC0
    u'\u0154', u'\u00C1', u'\u00C2', u'\u0102', u'\u00C4', u'\u0139', u'\u0106', u'\u00C7',
    u'\u010C', u'\u00C9', u'\u0118', u'\u00CB', u'\u011A', u'\u00CD', u'\u00CE', u'\u010E',
    // 0xD0
    u'\u0110', u'\u0143', u'\u0147', u'\u00D3', u'\u00D4', u'\u0150', u'\u00D6', u'\u00D7',
    u'\u0158', u'\u016E', u'\u00DA', u'\u0170', u'\u00DC', u'\u00DD', u'\u0162', u'\u00DF',
    // 0xE0
    u'\u0155', u'\u00E1', u'\u00E2', u'\u0103', u'\u00E4', u'\u013A', u'\u0107', u'\u00E7',
    u'\u010D', u'\u00E9', u'\u0119', u'\u00EB', u'\u011B', u'\u00ED', u'\u00EE', u'\u010F',
    // 0xF0
    u'\u0111', u'\u0144', u'\u0148', u'\u00F3', u'\u00F4', u'\u0151', u'\u00F6', u'\u00F7',
    u'\u0159', u'\u016F', u'\u00FA', u'\u0171', u'\u00FC', u'\u00FD', u'\u0163', u'\u02D9',
};

// Entry i belongs to byte 0x80 + i, so the order must not change. Each unit may stand here only
// once: of two equal ones BuildReverse would keep the later byte, and the earlier byte would no
// longer survive a round trip.
constexpr char16_t kIso88592High[128] = {
    // 0x80..0x9F: the C1 controls
    u'\u0080', u'\u0081', u'\u0082', u'\u0083', u'\u0084', u'\u0085', u'\u0086', u'\u0087',
    u'\u0088', u'\u0089', u'\u008A', u'\u008B', u'\u008C', u'\u008D', u'\u008E', u'\u008F',
    u'\u0090', u'\u0091', u'\u0092', u'\u0093', u'\u0094', u'\u0095', u'\u0096', u'\u0097',
    u'\u0098', u'\u0099', u'\u009A', u'\u009B', u'\u009C', u'\u009D', u'\u009E', u'\u009F',
    // 0xA0
    u'\u00A0', u'\u0104', u'\u02D8', u'\u0141', u'\u00A4', u'\u013D', u'\u015A', u'\u00A7',
    u'\u00A8', u'\u0160', u'\u015E', u'\u0164', u'\u0179', u'\u00AD', u'\u017D', u'\u017B',
    // 0xB0
    u'\u00B0', u'\u0105', u'\u02DB', u'\u0142', u'\u00B4', u'\u013E', u'\u015B', u'\u02C7',
    u'\u00B8', u'\u0161', u'\u015F', u'\u0165', u'\u017A', u'\u02DD', u'\u017E', u'\u017C',
    // 0xC0
    u'\u0154', u'\u00C1', u'\u00C2', u'\u0102', u'\u00C4', u'\u0139', u'\u0106', u'\u00C7',
    u'\u010C', u'\u00C9', u'\u0118', u'\u00CB', u'\u011A', u'\u00CD', u'\u00CE', u'\u010E',
    // 0xD0
    u'\u0110', u'\u0143', u'\u0147', u'\u00D3', u'\u00D4', u'\u0150', u'\u00D6', u'\u00D7',
    u'\u0158', u'\u016E', u'\u00DA', u'\u0170', u'\u00DC', u'\u00DD', u'\u0162', u'\u00DF',
    // 0xE0
    u'\u0155', u'\u00E1', u'\u00E2', u'\u0103', u'\u00E4', u'\u013A', u'\u0107', u'\u00E7',
    u'\u010D', u'\u00E9', u'\u0119', u'\u00EB', u'\u011B', u'\u00ED', u'\u00EE', u'\u010F',
    // 0xF0
    u'\u0111', u'\u0144', u'\u0148', u'\u00F3', u'\u00F4', u'\u0151', u'\u00F6', u'\u00F7',
    u'\u0159', u'\u016F', u'\u00FA', u'\u0171', u'\u00FC', u'\u00FD', u'\u0163', u'\u02D9',
};

// Reverse lookup: one byte per UTF-16 unit. 0 marks "no byte" for every unit but U+0000.
// Built at compile time, so there is no run-time initialisation to race on.
using ReverseTable = std::array<std::uint8_t, 0x10000>;

// The table starts as all zeros, the mark for "no byte", and 256 places are then filled. For
// example kCp1250High[0] is U+20AC, so table[0x20AC] becomes 0x80.
constexpr ReverseTable BuildReverse(const char16_t (&high)[128])
{
    ReverseTable table{};
    for (int b = 0; b < 0x80; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
    for (int i = 0; i < 128; ++i)
        table[high[i]] = static_cast<std::uint8_t>(0x80 + i);
    return table;
}

// constinit turns a table that cannot be computed by the compiler into a build error instead of a
// silent start-up cost.
constinit const ReverseTable kCp1250Reverse = BuildReverse(kCp1250High);
constinit const ReverseTable kIso88592Reverse = BuildReverse(kIso88592High);

// The index stays within 0..127: byte 0x80 reads high[0] and byte 0xFF reads high[127].
char16_t ToUnit(const char16_t (&high)[128], unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : high[byte - 0x80];
}

int FromUnit(const ReverseTable& table, char16_t unit)
{
    // U+0000 is answered first, since its correct byte 0 looks the same as the mark for "no byte".
    if (unit == 0)
        return 0;
    // Needs no range check: a char16_t ends at 0xFFFF and the table has 0x10000 entries.
    const std::uint8_t byte = table[unit];
    return byte == 0 ? -1 : byte;
}

QString ToWide(const char16_t (&high)[128], QByteArrayView bytes)
{
    // Each byte gives exactly one unit, so the length is known and the loop overwrites all of the
    // uninitialised text.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = ToUnit(high, static_cast<unsigned char>(bytes[i]));
    return out;
}

QByteArray FromWide(const ReverseTable& table, QStringView text, char replacement)
{
    QByteArray out;
    // An upper bound: a unit gives at most one byte, and a surrogate pair gives one for two units.
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        // A surrogate pair is one character: one replacement byte for both units.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // With '?' as replacement, "a", a surrogate pair and "b" are four units and give the
            // three bytes "a?b". A lone surrogate falls through to FromUnit, has no byte and is
            // replaced on its own.
            out.append(replacement);
            ++i;
            continue;
        }
        const int byte = FromUnit(table, unit);
        out.append(byte < 0 ? replacement : static_cast<char>(byte));
    }
    return out;
}

} // namespace

char16_t Cp1250ToUnit(unsigned char byte)
{
    return ToUnit(kCp1250High, byte);
}

// Returns 0..255, or -1 when the page lacks the unit; 0 comes back only for U+0000.
int UnitToCp1250(char16_t unit)
{
    return FromUnit(kCp1250Reverse, unit);
}

char16_t Iso88592ToUnit(unsigned char byte)
{
    return ToUnit(kIso88592High, byte);
}

// The pages differ in what they hold: U+20AC gives 0x80 in UnitToCp1250 but -1 here.
int UnitToIso88592(char16_t unit)
{
    return FromUnit(kIso88592Reverse, unit);
}

// No byte is rejected, and since the 256 units are all different, WideToCp1250 restores the
// original bytes.
QString Cp1250ToWide(QByteArrayView bytes)
{
    return ToWide(kCp1250High, bytes);
}

// Lossy for units outside the page: the replacement byte cannot be told from the same character in
// the text.
QByteArray WideToCp1250(QStringView text, char replacement)
{
    return FromWide(kCp1250Reverse, text, replacement);
}

QString Iso88592ToWide(QByteArrayView bytes)
{
    return ToWide(kIso88592High, bytes);
}

// Not interchangeable with WideToCp1250 even for shared letters: U+0160 is byte 0xA9 here and 0x8A
// there.
QByteArray WideToIso88592(QStringView text, char replacement)
{
    return FromWide(kIso88592Reverse, text, replacement);
}

} // namespace platform
