/*
 * Checks CRijndael by known answers, round trips and error texts. The parameterised tests run once
 * per implementation path, which the fixture selects through a static switch before each test and
 * puts back afterwards. SetKey comes first in each of them, because it fixes the key and block
 * lengths and loads the chain register that Encrypt and Decrypt then advance. The last test stands
 * outside the fixture and covers calls made without a valid key or with lengths that do not fit.
 */
#include "core/KvrException.h"
#include "core/Rijndael.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using testsupport::Hex;

namespace {

const unsigned char* U(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
// The non-const data() detaches an implicitly shared QByteArray, so writing through this pointer
// leaves other copies of the array unchanged.
unsigned char* U(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

// Returns the text of the KvrException the call throws, or a fixed marker when it throws nothing,
// so both outcomes can be compared as strings. An exception of another type passes through and
// fails the test.
std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const KvrException& e) {
        return e.what();
    }
    return "(no exception)";
}

// Runs every test once on the table path and once on the processor's AES instructions (when
// the machine has them).
class RijndaelPaths : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp here, so the switch is not touched and m_previous keeps
        // its initial value.
        if (GetParam() && !CRijndael::HardwareAesAvailable())
            GTEST_SKIP() << "no AES instructions";
        m_previous = CRijndael::SetHardwareAesAllowed(GetParam());
    }
    // GoogleTest runs TearDown even after a skip in SetUp, in which case this passes the initial
    // true.
    void TearDown() override { CRijndael::SetHardwareAesAllowed(m_previous); }

private:
    bool m_previous = true;
};

const char* kSpKey = "2b7e151628aed2a6abf7158809cf4f3c";
const char* kSpIv = "000102030405060708090a0b0c0d0e0f";
// Four 16-byte blocks; the spaces only separate them for reading, so Hex has to ignore them.
const char* kSpPlain = "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                       "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";

} // namespace

TEST_P(RijndaelPaths, ReproducesTheFips197Examples)
{
    const QByteArray plain = Hex("00112233445566778899aabbccddeeff");
    const std::pair<const char*, const char*> cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& [key, cipher] : cases) {
        SCOPED_TRACE(key);
        const QByteArray k = Hex(key);
        CRijndael aes;
        // A null chain start is enough here, as only the single-block calls follow and they are
        // given no mode.
        aes.SetKey(U(k), nullptr, static_cast<int>(k.size()), 16);
        QByteArray out(16, '\0');
        aes.EncryptBlock(U(plain), U(out));
        EXPECT_EQ(out, Hex(cipher));
        aes.DecryptBlock(U(out), U(out)); // in place
        EXPECT_EQ(out, plain);
    }
}

TEST_P(RijndaelPaths, ReproducesTheModeExamples)
{
    const QByteArray key = Hex(kSpKey), iv = Hex(kSpIv), plain = Hex(kSpPlain);
    const std::pair<int, const char*> cases[] = {
        {CRijndael::ECB, "3ad77bb40d7a3660a89ecaf32466ef97 f5d3d58503b9699de785895a96fdbaaf"
                         "43b1cd7f598ece23881b00e3ed030688 7b0c785e27e8ad3f8223207104725dd4"},
        {CRijndael::CBC, "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
                         "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7"},
        {CRijndael::CFB, "3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b"
                         "26751f67a3cbb140b1808cf187a4f4df c04b05357c5d1c0eeac4c66f9ff7f2e6"},
        {7, "3ad77bb40d7a3660a89ecaf32466ef97 f5d3d58503b9699de785895a96fdbaaf"
            "43b1cd7f598ece23881b00e3ed030688 7b0c785e27e8ad3f8223207104725dd4"}, // other modes are ECB
    };
    for (const auto& [mode, expected] : cases) {
        SCOPED_TRACE(mode);
        CRijndael aes;
        aes.SetKey(U(key), U(iv), 16, 16);
        QByteArray out(plain.size(), '\0');
        // One call over all four blocks, so in CBC and CFB every block after the first depends on
        // the chaining inside the call.
        aes.Encrypt(U(plain), U(out), 64, mode);
        EXPECT_EQ(out, Hex(expected));

        // Decrypting in pieces of 16 and 48 bytes carries the chain register across the calls
        // (48 bytes also covers the four-blocks-at-once path with a remainder).
        aes.SetKey(U(key), U(iv), 16, 16);
        // Decryption works in place on a copy, where each ciphertext block is overwritten although
        // the next one still needs it for chaining.
        QByteArray back = out;
        EXPECT_EQ(aes.Decrypt(U(back), U(back), 16, mode), 1u);
        // The return value counts blocks, not bytes: 48 / 16 = 3.
        EXPECT_EQ(aes.Decrypt(U(back) + 16, U(back) + 16, 48, mode), 3u);
        EXPECT_EQ(back, plain);
    }
}

// Splitting a message over several calls must give the same bytes as one call, which holds only if
// the chain register outlives each call. ECB is left out because it has no chain.
TEST_P(RijndaelPaths, ChainRegisterCarriesOverAndRestartsWithTheKey)
{
    const QByteArray key = Hex(kSpKey), iv = Hex(kSpIv);
    QByteArray data;
    for (int i = 0; i < 16 * 9; ++i)
        data += char(i * 31);
    for (int mode : {CRijndael::CBC, CRijndael::CFB}) {
        SCOPED_TRACE(mode);
        CRijndael whole, pieces;
        whole.SetKey(U(key), U(iv), 16, 16);
        pieces.SetKey(U(key), U(iv), 16, 16);
        QByteArray a(data.size(), '\0'), b(data.size(), '\0');
        whole.Encrypt(U(data), U(a), 32, mode);
        pieces.Encrypt(U(data), U(b), 16, mode);
        pieces.Encrypt(U(data) + 16, U(b) + 16, 16, mode);
        EXPECT_EQ(a.left(32), b.left(32));

        // Continues from the register left by the first 32 bytes; the remaining 112 bytes are
        // seven blocks. Decrypting all nine in one call below then proves that the two encrypting
        // calls formed a single chain.
        whole.Encrypt(U(data) + 32, U(a) + 32, data.size() - 32, mode);
        QByteArray plain = a;
        whole.SetKey(U(key), U(iv), 16, 16); // a new key starts the register afresh
        whole.Decrypt(U(plain), U(plain), static_cast<std::size_t>(plain.size()), mode);
        EXPECT_EQ(plain, data);
    }
}

TEST_P(RijndaelPaths, WiderBlocksRoundTripInEveryMode)
{
    QByteArray key(32, '\0'), iv(32, '\0'), data;
    for (int i = 0; i < 32; ++i) {
        key[i] = char(i);
        iv[i] = char(0xA0 + i);
    }
    // 96 is the least common multiple of 16, 24 and 32, so the 288 bytes divide evenly for each
    // block size: 18, 12 or 9 blocks.
    for (int i = 0; i < 96 * 3; ++i)
        data += char(i * 13 + 1);
    for (int block : {16, 24, 32}) {
        for (int keyLength : {16, 24, 32}) {
            for (int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB}) {
                SCOPED_TRACE(std::to_string(block) + "/" + std::to_string(keyLength) + "/" + std::to_string(mode));
                CRijndael c;
                c.SetKey(U(key), U(iv), keyLength, block);
                QByteArray out(data.size(), '\0');
                c.Encrypt(U(data), U(out), static_cast<std::size_t>(data.size()), mode);
                // Without this, a cipher that merely copied its input would pass the round trip.
                EXPECT_NE(out.left(block), data.left(block));
                // Encrypting has moved the chain register on, so the key is set again to start
                // decryption from the same iv.
                c.SetKey(U(key), U(iv), keyLength, block);
                EXPECT_EQ(c.Decrypt(U(out), U(out), static_cast<std::size_t>(out.size()), mode),
                          static_cast<std::size_t>(data.size() / block));
                EXPECT_EQ(out, data);
            }
        }
    }
}

TEST_P(RijndaelPaths, WiderBlocksMatchTheTextbookCipher)
{
    // Known answers of the plain round-by-round cipher for every block and key size: a round trip
    // alone would not notice wrong row shifts of the six- and eight-column blocks.
    QByteArray key(32, '\0'), plain(32, '\0');
    for (int i = 0; i < 32; ++i) {
        key[i] = char(i);
        plain[i] = char(i * 17 + 5);
    }
    // Both sizes are in bytes. A column holds four, so blocks of 16, 24 and 32 bytes have four,
    // six and eight columns.
    struct Case { int block; int keyLength; const char* cipher; };
    const Case cases[] = {
        {16, 16, "28aa00f4c00919f012b4139e3b854f2e"},
        {16, 24, "cfbed2e3e54097ea7f2849b5e8c68329"},
        {16, 32, "491cebd80266564de009071f73afbea5"},
        {24, 16, "caeda996085aeaa9d92b36392aa7dec37faa9418c9b6cf03"},
        {24, 24, "1e2be1f24e6e728aee2619849a6875a36f28c86faae32d03"},
        {24, 32, "e0e9bda5aeedcf7bc582eccea2aa6f2358d838e567e5f399"},
        {32, 16, "c8036fc92fa30da6440e82f8cdf5fb7e9658f057f62af8359f30e6efbd6d1a6c"},
        {32, 24, "0867d65ff20e0ce3df33b9ae6934e79737cc632707b288ff16822bad41c48be7"},
        {32, 32, "c00a78423464b7b9251e44dacb18637c8354ac4fb145094d6c0a63a5034439ed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.block) + "/" + std::to_string(c.keyLength));
        CRijndael cipher;
        cipher.SetKey(U(key), nullptr, c.keyLength, c.block);
        QByteArray out(c.block, '\0');
        // Reads only the first c.block bytes of the 32-byte plain text, hence the left() in the
        // comparison after decryption.
        cipher.EncryptBlock(U(plain), U(out));
        EXPECT_EQ(out, Hex(c.cipher));
        cipher.DecryptBlock(U(out), U(out));
        EXPECT_EQ(out, plain.left(c.block));
    }
}

// The generator turns the flag into a readable suffix, so a failure shows which path it came from.
INSTANTIATE_TEST_SUITE_P(Rijndael, RijndaelPaths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Hardware" : "Tables"; });

// The messages are compared word for word, so rewording one in CRijndael breaks this test.
TEST(Rijndael, WrongUseThrowsItsTexts)
{
    const QByteArray key(32, 'k');
    unsigned char buf[48] = {};
    CRijndael fresh;
    EXPECT_EQ(ErrorOf([&] { fresh.EncryptBlock(buf, buf); }), "Object not Initialized");
    EXPECT_EQ(ErrorOf([&] { fresh.DecryptBlock(buf, buf); }), "Object not Initialized");
    EXPECT_EQ(ErrorOf([&] { fresh.Encrypt(buf, buf, 16, 0); }), "Object not Initialized");
    EXPECT_EQ(ErrorOf([&] { fresh.Decrypt(buf, buf, 16, 1); }), "Object not Initialized");

    // Each call spoils one argument and keeps the others valid, so the text identifies the check
    // that fired.
    EXPECT_EQ(ErrorOf([&] { fresh.SetKey(nullptr, buf, 16, 16); }), "Empty key");
    EXPECT_EQ(ErrorOf([&] { fresh.SetKey(U(key), buf, 20, 16); }), "Incorrect key length");
    EXPECT_EQ(ErrorOf([&] { fresh.SetKey(U(key), buf, 16, 20); }), "Incorrect block length");
    EXPECT_EQ(ErrorOf([&] { fresh.SetKey(U(key), buf, 20, 20); }), "Incorrect key length"); // checked in order
    // The refused SetKey calls must not leave the object half set up: it still counts as
    // uninitialised.
    EXPECT_EQ(ErrorOf([&] { fresh.Encrypt(buf, buf, 16, 0); }), "Object not Initialized");

    CRijndael aes;
    aes.SetKey(U(key), buf, 16, 16);
    EXPECT_EQ(ErrorOf([&] { aes.Encrypt(buf, buf, 17, 0); }), "Data not multiple of Block Size");
    // Zero is a multiple of 16, yet an empty input is refused with the same text.
    EXPECT_EQ(ErrorOf([&] { aes.Decrypt(buf, buf, 0, 1); }), "Data not multiple of Block Size");
    // The length check follows the block size of the latest SetKey: 32 bytes were two blocks of 16
    // but are not a whole number of 24-byte blocks, while 48 bytes are two.
    aes.SetKey(U(key), buf, 16, 24);
    EXPECT_EQ(ErrorOf([&] { aes.Encrypt(buf, buf, 32, 2); }), "Data not multiple of Block Size");
    EXPECT_EQ(ErrorOf([&] { aes.Encrypt(buf, buf, 48, 2); }), "(no exception)");
}
