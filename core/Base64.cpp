/*
 * Turns bytes into Base64 text and back. The pointer versions convert group by group and return
 * how much they wrote; the byte-array versions allocate an upper bound, call them and cut the
 * result to that length. Decoding uses a table built at compile time from the same alphabet that
 * encoding reads, so the two directions cannot drift apart.
 */
#include "core/Base64.h"

#include "core/ThrownText.h"

#include <array>

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Character to its 6-bit value; anything outside the alphabet reads as 0, so that unclean input
// gives wrong bytes but never reads or writes out of bounds.
constexpr std::array<unsigned char, 256> MakeDecodeTable()
{
    // Zero-filled, so '=' reads as 0 too and padded groups need no special case when their bits
    // are joined.
    std::array<unsigned char, 256> table{};
    for (unsigned i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
    return table;
}
constexpr std::array<unsigned char, 256> kDecode = MakeDecodeTable();

} // namespace

std::size_t Base64Coder::Encode(const unsigned char* source, char* destination, std::size_t count)
{
    if (!source || !destination)
        throw CThrownText::Wide("Invalid parameter");
    std::size_t out = 0;
    std::size_t i = 0;
    // Written as i + 3 <= count because count - 3 would wrap round for a count below 3.
    for (; i + 3 <= count; i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
        const unsigned v = (unsigned(source[i]) << 16) | (unsigned(source[i + 1]) << 8) | source[i + 2];
        destination[out++] = kBase64Alphabet[(v >> 18) & 63];
        destination[out++] = kBase64Alphabet[(v >> 12) & 63];
        destination[out++] = kBase64Alphabet[(v >> 6) & 63];
        destination[out++] = kBase64Alphabet[v & 63];
    }
    const std::size_t rest = count - i;
    if (rest > 0) {
        // The second byte is touched only when it exists. "M" alone gives 0x4D0000, so 19, 16 and
        // then padding: "TQ==".
        const unsigned v = (unsigned(source[i]) << 16) | (rest == 2 ? unsigned(source[i + 1]) << 8 : 0u);
        destination[out++] = kBase64Alphabet[(v >> 18) & 63];
        destination[out++] = kBase64Alphabet[(v >> 12) & 63];
        destination[out++] = rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        destination[out++] = '=';
    }
    return out;
}

std::size_t Base64Coder::Decode(const char* source, unsigned char* destination, std::size_t count)
{
    if (!source || !destination)
        throw CThrownText::Wide("Invalid parameter");
    if (count % 4 != 0)
        throw CThrownText::Wide("Invalid source, size is not a multiple of 4");
    // The bytes of each group follow those of the previous one, so the result is one
    // contiguous run even when padding turns up in a group that is not the last.
    std::size_t out = 0;
    for (std::size_t i = 0; i < count; i += 4) {
        // Unsigned, because a char of 0x80 or above may be negative and would index before the
        // table.
        const auto* g = reinterpret_cast<const unsigned char*>(source + i);
        const unsigned v = (unsigned(kDecode[g[0]]) << 18) | (unsigned(kDecode[g[1]]) << 12)
                         | (unsigned(kDecode[g[2]]) << 6) | kDecode[g[3]];
        // The padding decides the byte count: "TWFu" gives 3, "TWE=" 2 and "TQ==" 1.
        const int bytes = g[3] != '=' ? 3 : (g[2] == '=' ? 1 : 2);
        destination[out++] = static_cast<unsigned char>(v >> 16);
        if (bytes > 1)
            destination[out++] = static_cast<unsigned char>(v >> 8);
        if (bytes > 2)
            destination[out++] = static_cast<unsigned char>(v);
    }
    return out;
}

QByteArray Base64Coder::Encode(QByteArrayView bytes)
{
    QByteArray out((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    static const unsigned char empty = 0;
    // An empty view may carry a null pointer, which the pointer version rejects; with a count of 0
    // the substitute is never read.
    const auto* src = bytes.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = Encode(src, out.data(), static_cast<std::size_t>(bytes.size()));
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

QByteArray Base64Coder::Decode(QByteArrayView text)
{
    // The extra byte keeps the buffer non-empty for empty text. A length that is not a multiple of
    // 4 throws before anything is written.
    QByteArray out(text.size() / 4 * 3 + 1, Qt::Uninitialized);
    static const char empty = 0;
    const char* src = text.isEmpty() ? &empty : text.data();
    const std::size_t n = Decode(src, reinterpret_cast<unsigned char*>(out.data()), static_cast<std::size_t>(text.size()));
    out.truncate(static_cast<qsizetype>(n));
    return out;
}
