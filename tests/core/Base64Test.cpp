/*
 * Checks the Base64 coder in both of its forms: QByteArray in and out, and raw pointers with a
 * length and a returned count. Results are compared with fixed vectors and with a round trip over
 * binary data. The texts thrown for bad arguments reach the checks as plain strings through
 * ThrownTextOf.
 */
#include "core/Base64.h"
#include "core/ThrownText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// Returns an empty string when the call throws nothing, so a comparison with an expected text then
// fails. Exceptions of another type pass through to the test framework.
QString ThrownTextOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CThrownText& e) {
        EXPECT_FALSE(e.IsNarrow());
        return e.Text();
    }
    return {};
}

} // namespace

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    // The sv suffix keeps the length of the input: the last one is four bytes with a NUL inside,
    // where a plain C string would end after two.
    const std::pair<std::string_view, const char*> cases[] = {
        {""sv, ""}, {"f"sv, "Zg=="}, {"fo"sv, "Zm8="}, {"foo"sv, "Zm9v"}, {"foob"sv, "Zm9vYg=="},
        {"fooba"sv, "Zm9vYmE="}, {"foobar"sv, "Zm9vYmFy"}, {"\xff\xfe\x00?"sv, "//4APw=="},
    };
    for (const auto& [plain, encoded] : cases) {
        SCOPED_TRACE(encoded);
        const QByteArray bytes(plain.data(), static_cast<qsizetype>(plain.size()));
        EXPECT_EQ(Base64Coder::Encode(bytes), QByteArray(encoded));
        EXPECT_EQ(Base64Coder::Decode(QByteArray(encoded)), bytes);
    }
}

TEST(Base64, CountsFollowTheGroups)
{
    const unsigned char one[] = {0x41};
    char out[8] = {};
    EXPECT_EQ(Base64Coder::Encode(one, out, 1), 4u);
    EXPECT_EQ(std::string(out, 4), "QQ==");
    EXPECT_EQ(Base64Coder::Encode(one, out, 0), 0u);

    unsigned char bytes[6] = {};
    EXPECT_EQ(Base64Coder::Decode("Zm9vYg==", bytes, 8), 4u); // second group ends in "=="
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "foob");
    EXPECT_EQ(Base64Coder::Decode("", bytes, 0), 0u);

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // Lengths 0, 37, 74 up to 222; 37 leaves 1 when divided by 3, so the three padding cases take
    // turns.
    for (int n = 0; n <= 256; n += 37)
        EXPECT_EQ(Base64Coder::Decode(Base64Coder::Encode(all.left(n))), all.left(n));
}

TEST(Base64, BadArgumentsThrowTheirTexts)
{
    unsigned char bytes[8];
    char chars[8];
    EXPECT_EQ(ThrownTextOf([&] { Base64Coder::Decode("Zm9vY", bytes, 5); }), "Invalid source, size is not a multiple of 4");
    EXPECT_EQ(ThrownTextOf([&] { Base64Coder::Decode(nullptr, bytes, 4); }), "Invalid parameter");
    EXPECT_EQ(ThrownTextOf([&] { Base64Coder::Decode("AAAA", nullptr, 4); }), "Invalid parameter");
    EXPECT_EQ(ThrownTextOf([&] { Base64Coder::Encode(nullptr, chars, 1); }), "Invalid parameter");
    EXPECT_EQ(ThrownTextOf([&] { Base64Coder::Encode(bytes, nullptr, 1); }), "Invalid parameter");
    // Characters outside the alphabet are not detected, but stay within the buffers.
    EXPECT_EQ(Base64Coder::Decode(QByteArray("\r\n\x80\xff*=*=", 8)).size(), 5);
}
