/*
 * Runs the Rijndael rounds either through lookup tables built at compile time or, for 16-byte
 * blocks on a processor that has them, through the AES instructions. SetKey must come first: it
 * expands the encryption and decryption round keys, stores the chain block and fixes which of the
 * two paths the key will use. Encrypt and Decrypt check the length and then hand the whole run to
 * the instruction path or loop block by block over EncryptOne and DecryptOne. CBC and CFB read and
 * update the one chain register in both directions, so decrypting what an object has just
 * encrypted needs the starting chain set again through SetKey.
 */
#include "core/Rijndael.h"

#include "core/KvrException.h"

#include <array>
#include <atomic>
#include <cstring>
#include <strings.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// On other processors this stays undefined, CpuHasAes becomes a stub returning false, and
// m_hardware can then never be set.
#define QUILLON_HAVE_AESNI 1
#endif

namespace {

// --- Tables, computed at compile time from the field arithmetic ---------------------------

constexpr std::uint8_t XTime(std::uint8_t x)
{
    // Doubling in the AES field: a bit shifted out at the top is folded back as 0x1b. 0x57 becomes
    // 0xae without folding; 0xae shifts to 0x15c, and after the XOR and the cast to one byte gives
    // 0x47.
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Field multiplication by shift and XOR: a is doubled for each bit of b and added to the result
// where the bit is set. Mul(0x57, 3) is 0x57 ^ 0xae = 0xf9.
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

constexpr std::uint8_t Rotl8(std::uint8_t x, int s)
{
    return static_cast<std::uint8_t>((x << s) | (x >> (8 - s)));
}

// te and td merge the byte substitution and the column mixing of a round into one lookup per byte.
// Table k holds the words of table 0 rotated right by k bytes, one table for each row of the
// state.
struct Tables
{
    std::uint8_t sbox[256]{};
    std::uint8_t inv[256]{};
    std::uint32_t te[4][256]{};
    std::uint32_t td[4][256]{};
};

// The zero case is separate because shifting a 32-bit value by 32 is undefined, and MakeTables
// does ask for a rotation by 0.
constexpr std::uint32_t Ror(std::uint32_t x, int s) { return s == 0 ? x : (x >> s) | (x << (32 - s)); }

constexpr Tables MakeTables()
{
    Tables t;
    for (int x = 0; x < 256; ++x) {
        // Multiplicative inverse as x^254 (0 stays 0).
        std::uint8_t inv = 1;
        std::uint8_t base = static_cast<std::uint8_t>(x);
        // Square and multiply over the bits of 254. A nonzero x has x^255 = 1 in this field, so
        // x^254 is its inverse.
        for (int e = 254; e; e >>= 1) {
            if (e & 1)
                inv = Mul(inv, base);
            base = Mul(base, base);
        }
        if (x == 0)
            inv = 0;
        // The affine step of the S-box. x = 0 gives 0x63; x = 1 has inverse 1, so the rotations
        // XOR to 0x1f and the result is 0x7c.
        const std::uint8_t s = static_cast<std::uint8_t>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
        t.sbox[x] = s;
        t.inv[s] = static_cast<std::uint8_t>(x);
    }
    // A second pass, because the first fills t.inv in the order of the S-box values: inv[x] is
    // certain to be there only once all 256 entries are done.
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = t.sbox[x];
        // The substituted byte times the MixColumns factors 2, 1, 1, 3, row 0 in the top byte. For
        // x = 0, s is 0x63 and e is 0xc66363a5; te[1][0] is then 0xa5c66363.
        const std::uint32_t e = (std::uint32_t(Mul(s, 2)) << 24) | (std::uint32_t(s) << 16) | (std::uint32_t(s) << 8) | Mul(s, 3);
        const std::uint8_t i = t.inv[x];
        // The same for decryption, with the inverse substitution and the InvMixColumns factors 14,
        // 9, 13, 11.
        const std::uint32_t d = (std::uint32_t(Mul(i, 14)) << 24) | (std::uint32_t(Mul(i, 9)) << 16)
                              | (std::uint32_t(Mul(i, 13)) << 8) | Mul(i, 11);
        for (int k = 0; k < 4; ++k) {
            t.te[k][x] = Ror(e, 8 * k);
            t.td[k][x] = Ror(d, 8 * k);
        }
    }
    return t;
}

// Being constexpr, the tables are complete before any code runs, so ciphers used by other static
// objects do not depend on initialisation order.
constexpr Tables kT = MakeTables();
constexpr const std::uint32_t* Te0 = kT.te[0];
constexpr const std::uint32_t* Te1 = kT.te[1];
constexpr const std::uint32_t* Te2 = kT.te[2];
constexpr const std::uint32_t* Te3 = kT.te[3];
constexpr const std::uint32_t* Td0 = kT.td[0];
constexpr const std::uint32_t* Td1 = kT.td[1];
constexpr const std::uint32_t* Td2 = kT.td[2];
constexpr const std::uint32_t* Td3 = kT.td[3];
constexpr const std::uint8_t* Sb = kT.sbox;
constexpr const std::uint8_t* Si = kT.inv;

// Assembled byte by byte, so p needs no alignment and the result is the same on any byte order.
// The table code relies on row 0 being the top byte.
inline std::uint32_t LoadBE(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline void StoreBE(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint32_t SubWord(std::uint32_t w)
{
    return (std::uint32_t(Sb[w >> 24]) << 24) | (std::uint32_t(Sb[(w >> 16) & 0xff]) << 16)
         | (std::uint32_t(Sb[(w >> 8) & 0xff]) << 8) | Sb[w & 0xff];
}

// out may be the same buffer as a or b, since byte i is read before it is written. In-place CFB
// depends on this.
inline void Xor(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

// Shared by all objects, but read only in SetKey.
std::atomic<bool> g_hardwareAllowed{true};

[[noreturn]] void Fail(const char* message)
{
    throw KvrException(message);
}

// --- The AES instructions, for 16-byte blocks ----------------------------------------------

#ifdef QUILLON_HAVE_AESNI
#define AESNI_TARGET __attribute__((target("aes,sse2")))

// keys must be aligned to 16 bytes, as _mm_load_si128 requires, and hold rounds + 1 round keys.
// The last round has its own instruction because it leaves out MixColumns.
AESNI_TARGET inline __m128i EncHw(__m128i b, const std::uint8_t* keys, int rounds)
{
    const auto* k = reinterpret_cast<const __m128i*>(keys);
    b = _mm_xor_si128(b, _mm_load_si128(k));
    for (int r = 1; r < rounds; ++r)
        b = _mm_aesenc_si128(b, _mm_load_si128(k + r));
    return _mm_aesenclast_si128(b, _mm_load_si128(k + rounds));
}

// aesdec applies InvMixColumns before it adds the round key, so keys must be the converted,
// reversed schedule from SetKey and not the encryption keys read backwards.
AESNI_TARGET inline __m128i DecHw(__m128i b, const std::uint8_t* keys, int rounds)
{
    const auto* k = reinterpret_cast<const __m128i*>(keys);
    b = _mm_xor_si128(b, _mm_load_si128(k));
    for (int r = 1; r < rounds; ++r)
        b = _mm_aesdec_si128(b, _mm_load_si128(k + r));
    return _mm_aesdeclast_si128(b, _mm_load_si128(k + rounds));
}

// Four independent blocks at once keep the instruction pipeline full.
AESNI_TARGET inline void Enc4Hw(__m128i& a, __m128i& b, __m128i& c, __m128i& d, const std::uint8_t* keys, int rounds)
{
    const auto* k = reinterpret_cast<const __m128i*>(keys);
    __m128i rk = _mm_load_si128(k);
    a = _mm_xor_si128(a, rk); b = _mm_xor_si128(b, rk); c = _mm_xor_si128(c, rk); d = _mm_xor_si128(d, rk);
    for (int r = 1; r < rounds; ++r) {
        rk = _mm_load_si128(k + r);
        a = _mm_aesenc_si128(a, rk); b = _mm_aesenc_si128(b, rk); c = _mm_aesenc_si128(c, rk); d = _mm_aesenc_si128(d, rk);
    }
    rk = _mm_load_si128(k + rounds);
    a = _mm_aesenclast_si128(a, rk); b = _mm_aesenclast_si128(b, rk); c = _mm_aesenclast_si128(c, rk); d = _mm_aesenclast_si128(d, rk);
}

// Takes the same decryption schedule as DecHw; the blocks share nothing but the round key, so the
// result equals four separate calls.
AESNI_TARGET inline void Dec4Hw(__m128i& a, __m128i& b, __m128i& c, __m128i& d, const std::uint8_t* keys, int rounds)
{
    const auto* k = reinterpret_cast<const __m128i*>(keys);
    __m128i rk = _mm_load_si128(k);
    a = _mm_xor_si128(a, rk); b = _mm_xor_si128(b, rk); c = _mm_xor_si128(c, rk); d = _mm_xor_si128(d, rk);
    for (int r = 1; r < rounds; ++r) {
        rk = _mm_load_si128(k + r);
        a = _mm_aesdec_si128(a, rk); b = _mm_aesdec_si128(b, rk); c = _mm_aesdec_si128(c, rk); d = _mm_aesdec_si128(d, rk);
    }
    rk = _mm_load_si128(k + rounds);
    a = _mm_aesdeclast_si128(a, rk); b = _mm_aesdeclast_si128(b, rk); c = _mm_aesdeclast_si128(c, rk); d = _mm_aesdeclast_si128(d, rk);
}

// Data and chain pointers come with no promise of alignment, unlike the round keys, so they go
// through the unaligned forms.
inline __m128i LoadU(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreU(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

AESNI_TARGET void EncryptHw(const std::uint8_t* keys, int rounds, std::uint8_t* chain,
                            const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, int mode)
{
    if (mode == CRijndael::CBC || mode == CRijndael::CFB) {
        // Each block depends on the one before: one at a time.
        __m128i r = LoadU(chain);
        for (std::size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
            // CBC encrypts input XOR r, CFB encrypts r and XORs the input. Either way r ends up as
            // the cipher block just made, which is both the output and the next chain value.
            if (mode == CRijndael::CBC)
                r = EncHw(_mm_xor_si128(LoadU(in), r), keys, rounds);
            else
                r = _mm_xor_si128(EncHw(r, keys, rounds), LoadU(in));
            StoreU(out, r);
        }
        StoreU(chain, r);
        return;
    }
    std::size_t i = 0;
    // ECB: groups of four, then the rest singly; 7 blocks are one group and three single ones. All
    // four are loaded before the first store, so out may be in.
    for (; i + 4 <= blocks; i += 4, in += 64, out += 64) {
        __m128i a = LoadU(in), b = LoadU(in + 16), c = LoadU(in + 32), d = LoadU(in + 48);
        Enc4Hw(a, b, c, d, keys, rounds);
        StoreU(out, a); StoreU(out + 16, b); StoreU(out + 32, c); StoreU(out + 48, d);
    }
    for (; i < blocks; ++i, in += 16, out += 16)
        StoreU(out, EncHw(LoadU(in), keys, rounds));
}

// Needs both schedules: CBC and ECB run the inverse cipher, while CFB decryption runs the forward
// cipher on the chain.
AESNI_TARGET void DecryptHw(const std::uint8_t* encKeys, const std::uint8_t* decKeys, int rounds, std::uint8_t* chain,
                            const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, int mode)
{
    std::size_t i = 0;
    if (mode == CRijndael::CBC || mode == CRijndael::CFB) {
        const bool cbc = mode == CRijndael::CBC;
        __m128i r = LoadU(chain);
        // Every cipher block is known in advance, so four blocks go through the cipher at once.
        for (; i + 4 <= blocks; i += 4, in += 64, out += 64) {
            // The cipher blocks stay in registers because the stores below overwrite them when in
            // and out are the same buffer, and they are still needed for the XOR and as the next
            // chain value.
            const __m128i c0 = LoadU(in), c1 = LoadU(in + 16), c2 = LoadU(in + 32), c3 = LoadU(in + 48);
            __m128i a, b, c, d;
            if (cbc) {
                a = c0; b = c1; c = c2; d = c3;
                Dec4Hw(a, b, c, d, decKeys, rounds);
            } else {
                // CFB encrypts the preceding cipher block to get the key stream, so the inputs lag
                // by one: r for the first block, then c0, c1, c2.
                a = r; b = c0; c = c1; d = c2;
                Enc4Hw(a, b, c, d, encKeys, rounds);
            }
            if (cbc) {
                // In CBC the preceding cipher block is XORed in after the inverse cipher; r stands
                // for the one before this group.
                a = _mm_xor_si128(a, r); b = _mm_xor_si128(b, c0); c = _mm_xor_si128(c, c1); d = _mm_xor_si128(d, c2);
            } else {
                a = _mm_xor_si128(a, c0); b = _mm_xor_si128(b, c1); c = _mm_xor_si128(c, c2); d = _mm_xor_si128(d, c3);
            }
            StoreU(out, a); StoreU(out + 16, b); StoreU(out + 32, c); StoreU(out + 48, d);
            // The last cipher block, not the plain text, carries over to the next group, to the
            // single blocks below and finally to chain.
            r = c3;
        }
        for (; i < blocks; ++i, in += 16, out += 16) {
            const __m128i c0 = LoadU(in);
            const __m128i p = cbc ? _mm_xor_si128(DecHw(c0, decKeys, rounds), r) : _mm_xor_si128(EncHw(r, encKeys, rounds), c0);
            StoreU(out, p);
            r = c0;
        }
        StoreU(chain, r);
        return;
    }
    for (; i + 4 <= blocks; i += 4, in += 64, out += 64) {
        __m128i a = LoadU(in), b = LoadU(in + 16), c = LoadU(in + 32), d = LoadU(in + 48);
        Dec4Hw(a, b, c, d, decKeys, rounds);
        StoreU(out, a); StoreU(out + 16, b); StoreU(out + 32, c); StoreU(out + 48, d);
    }
    for (; i < blocks; ++i, in += 16, out += 16)
        StoreU(out, DecHw(LoadU(in), decKeys, rounds));
}

AESNI_TARGET void EncryptBlockHw(const std::uint8_t* keys, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    StoreU(out, EncHw(LoadU(in), keys, rounds));
}

AESNI_TARGET void DecryptBlockHw(const std::uint8_t* keys, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    StoreU(out, DecHw(LoadU(in), keys, rounds));
}

bool CpuHasAes()
{
    // The processor is asked once, on the first call; later calls return the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    }();
    return has;
}
#else
bool CpuHasAes() { return false; }
#endif

} // namespace

CRijndael::CRijndael() = default;

// explicit_bzero instead of memset, because a compiler may drop a memset on an object whose life
// is ending.
CRijndael::~CRijndael()
{
    // Round keys are secrets of the caller: do not leave them behind in freed memory.
    explicit_bzero(m_encKeys, sizeof m_encKeys);
    explicit_bzero(m_decKeys, sizeof m_decKeys);
    explicit_bzero(m_hwEnc, sizeof m_hwEnc);
    explicit_bzero(m_hwDec, sizeof m_hwDec);
    explicit_bzero(m_chain, sizeof m_chain);
}

bool CRijndael::HardwareAesAvailable()
{
    return CpuHasAes();
}

bool CRijndael::SetHardwareAesAllowed(bool allowed)
{
    // Swapped in one atomic step, so the returned value can be used to restore the setting.
    return g_hardwareAllowed.exchange(allowed);
}

// All arguments are checked before a member changes, so a call that throws leaves an earlier key
// and chain in use. Calling it again replaces key, chain, sizes and path together.
void CRijndael::SetKey(const unsigned char* key, const unsigned char* chain, int keyLength, int blockSize)
{
    if (!key)
        Fail("Empty key");
    if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        Fail("Incorrect key length");
    if (blockSize != 16 && blockSize != 24 && blockSize != 32)
        Fail("Incorrect block length");

    m_initialised = false;
    m_keyLength = keyLength;
    m_blockSize = blockSize;
    const int nk = keyLength / 4;
    const int nb = blockSize / 4;
    // The longer of key and block decides: 16-byte key and block give 10 rounds, a 32-byte key
    // gives 14, and a 16-byte key with a 24-byte block gives 12.
    m_rounds = (nk > nb ? nk : nb) + 6;
    if (chain)
        std::memcpy(m_chain, chain, static_cast<std::size_t>(blockSize));
    else
        std::memset(m_chain, 0, sizeof m_chain);

    // Key schedule: the round keys are consecutive words of one expanded key.
    const int total = nb * (m_rounds + 1);
    // The largest case, 8 columns and 14 rounds, needs 8 * 15 = 120 words, exactly the size of
    // m_encKeys.
    std::uint32_t* w = m_encKeys;
    for (int i = 0; i < nk; ++i)
        w[i] = LoadBE(key + 4 * i);
    // Doubles at each key-length step. A 16-byte key and block use ten values, 0x01 up to 0x80,
    // then 0x1b and 0x36; larger blocks use more, which XTime supplies without a table.
    std::uint8_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // The word is rotated left by one byte, substituted, and the round constant added to
            // its top byte.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (std::uint32_t(rcon) << 24);
            rcon = XTime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Reached only with 32-byte keys (nk = 8), which get an extra substitution halfway
            // through each group of eight words.
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }

    // Decryption keys for the equivalent inverse cipher: the rounds in reverse order, the inner
    // ones passed through InvMixColumns.
    for (int r = 0; r <= m_rounds; ++r) {
        // With 10 rounds and 4 columns, decryption round 0 takes words 40 to 43 and round 10 takes
        // words 0 to 3.
        const std::uint32_t* src = m_encKeys + (m_rounds - r) * nb;
        std::uint32_t* dst = m_decKeys + r * nb;
        for (int j = 0; j < nb; ++j) {
            const std::uint32_t v = src[j];
            // The first and last keys are added outside the mixed rounds and stay as they are. For
            // the others, the td tables already contain the inverse S-box, so looking up Sb first
            // cancels it and leaves InvMixColumns alone.
            if (r == 0 || r == m_rounds)
                dst[j] = v;
            else
                dst[j] = Td0[Sb[v >> 24]] ^ Td1[Sb[(v >> 16) & 0xff]] ^ Td2[Sb[(v >> 8) & 0xff]] ^ Td3[Sb[v & 0xff]];
        }
    }

    // Decided once per key; a later change of the global setting does not touch this object.
    // Blocks of 24 and 32 bytes stay on the tables because the instructions work on 16-byte
    // states.
    m_hardware = blockSize == 16 && CpuHasAes() && g_hardwareAllowed.load();
    if (m_hardware) {
        // The schedule is held as words; StoreBE lays it out in the byte order in which the
        // instructions load it. At most 60 words are written, which fills the 240-byte arrays.
        for (int i = 0; i < 4 * (m_rounds + 1); ++i) {
            StoreBE(m_hwEnc + 4 * i, m_encKeys[i]);
            StoreBE(m_hwDec + 4 * i, m_decKeys[i]);
        }
    }
    // Set last, so CheckReady passes only with complete schedules.
    m_initialised = true;
}

void CRijndael::CheckReady() const
{
    if (!m_initialised)
        Fail("Object not Initialized");
}

// The AES block (four columns), fully unrolled over the table lookups.
void CRijndael::Encrypt16(const std::uint8_t* in, std::uint8_t* out) const
{
    // The whole input is loaded into s0 to s3 before anything is stored, so out may be in.
    const std::uint32_t* rk = m_encKeys;
    std::uint32_t s0 = LoadBE(in) ^ rk[0];
    std::uint32_t s1 = LoadBE(in + 4) ^ rk[1];
    std::uint32_t s2 = LoadBE(in + 8) ^ rk[2];
    std::uint32_t s3 = LoadBE(in + 12) ^ rk[3];
    std::uint32_t t0, t1, t2, t3;
// One round for all columns. Each new column takes row 0 from its own old column and rows 1, 2 and
// 3 from the next ones, which is ShiftRows; the tables do the rest.
#define ENC_ROUND(d0, d1, d2, d3, a0, a1, a2, a3, k)                                                     \
    d0 = Te0[a0 >> 24] ^ Te1[(a1 >> 16) & 0xff] ^ Te2[(a2 >> 8) & 0xff] ^ Te3[a3 & 0xff] ^ (k)[0]; \
    d1 = Te0[a1 >> 24] ^ Te1[(a2 >> 16) & 0xff] ^ Te2[(a3 >> 8) & 0xff] ^ Te3[a0 & 0xff] ^ (k)[1]; \
    d2 = Te0[a2 >> 24] ^ Te1[(a3 >> 16) & 0xff] ^ Te2[(a0 >> 8) & 0xff] ^ Te3[a1 & 0xff] ^ (k)[2]; \
    d3 = Te0[a3 >> 24] ^ Te1[(a0 >> 16) & 0xff] ^ Te2[(a1 >> 8) & 0xff] ^ Te3[a2 & 0xff] ^ (k)[3]
    // Each pass does two rounds, alternating between s and t to avoid copying, and the loop leaves
    // in the middle. With 10 rounds, r = 5 gives five first halves and four second ones: nine
    // table rounds, with rk left on words 40 to 43 for the final one. This needs an even round
    // count, and 10, 12 and 14 are the possible ones.
    int r = m_rounds >> 1;
    for (;;) {
        ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
        rk += 8;
        if (--r == 0)
            break;
        ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk);
    }
#undef ENC_ROUND
    // The final round has no MixColumns, so it uses the plain S-box instead of the te tables.
    auto last = [](std::uint32_t a0, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t k) {
        return ((std::uint32_t(Sb[a0 >> 24]) << 24) | (std::uint32_t(Sb[(a1 >> 16) & 0xff]) << 16)
                | (std::uint32_t(Sb[(a2 >> 8) & 0xff]) << 8) | Sb[a3 & 0xff]) ^ k;
    };
    StoreBE(out, last(t0, t1, t2, t3, rk[0]));
    StoreBE(out + 4, last(t1, t2, t3, t0, rk[1]));
    StoreBE(out + 8, last(t2, t3, t0, t1, rk[2]));
    StoreBE(out + 12, last(t3, t0, t1, t2, rk[3]));
}

void CRijndael::Decrypt16(const std::uint8_t* in, std::uint8_t* out) const
{
    // These keys are already in the order of use, so the loop runs forwards just as in Encrypt16.
    const std::uint32_t* rk = m_decKeys;
    std::uint32_t s0 = LoadBE(in) ^ rk[0];
    std::uint32_t s1 = LoadBE(in + 4) ^ rk[1];
    std::uint32_t s2 = LoadBE(in + 8) ^ rk[2];
    std::uint32_t s3 = LoadBE(in + 12) ^ rk[3];
    std::uint32_t t0, t1, t2, t3;
// Rows shift the other way here: column 0 takes row 1 from column 3, row 2 from column 2 and row 3
// from column 1.
#define DEC_ROUND(d0, d1, d2, d3, a0, a1, a2, a3, k)                                                     \
    d0 = Td0[a0 >> 24] ^ Td1[(a3 >> 16) & 0xff] ^ Td2[(a2 >> 8) & 0xff] ^ Td3[a1 & 0xff] ^ (k)[0]; \
    d1 = Td0[a1 >> 24] ^ Td1[(a0 >> 16) & 0xff] ^ Td2[(a3 >> 8) & 0xff] ^ Td3[a2 & 0xff] ^ (k)[1]; \
    d2 = Td0[a2 >> 24] ^ Td1[(a1 >> 16) & 0xff] ^ Td2[(a0 >> 8) & 0xff] ^ Td3[a3 & 0xff] ^ (k)[2]; \
    d3 = Td0[a3 >> 24] ^ Td1[(a2 >> 16) & 0xff] ^ Td2[(a1 >> 8) & 0xff] ^ Td3[a0 & 0xff] ^ (k)[3]
    int r = m_rounds >> 1;
    for (;;) {
        DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
        rk += 8;
        if (--r == 0)
            break;
        DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk);
    }
#undef DEC_ROUND
    auto last = [](std::uint32_t a0, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t k) {
        return ((std::uint32_t(Si[a0 >> 24]) << 24) | (std::uint32_t(Si[(a1 >> 16) & 0xff]) << 16)
                | (std::uint32_t(Si[(a2 >> 8) & 0xff]) << 8) | Si[a3 & 0xff]) ^ k;
    };
    // The argument order carries the same backward row shift into the final round.
    StoreBE(out, last(t0, t3, t2, t1, rk[0]));
    StoreBE(out + 4, last(t1, t0, t3, t2, rk[1]));
    StoreBE(out + 8, last(t2, t1, t0, t3, rk[2]));
    StoreBE(out + 12, last(t3, t2, t1, t0, rk[3]));
}

// Any block size: the same rounds with the row shifts of the block's width (1, 2, 3 for four
// and six columns; 1, 3, 4 for eight).
void CRijndael::EncryptGeneral(const std::uint8_t* in, std::uint8_t* out) const
{
    const int nb = m_blockSize / 4;
    const int c1 = 1, c2 = nb == 8 ? 3 : 2, c3 = nb == 8 ? 4 : 3;
    // Sized for the widest block, 8 columns. A round reads each old column up to four times, so
    // the new ones are collected in t and copied back only when all are done.
    std::uint32_t s[8], t[8];
    const std::uint32_t* rk = m_encKeys;
    for (int j = 0; j < nb; ++j)
        s[j] = LoadBE(in + 4 * j) ^ rk[j];
    for (int r = 1; r < m_rounds; ++r) {
        rk += nb;
        for (int j = 0; j < nb; ++j)
            t[j] = Te0[s[j] >> 24] ^ Te1[(s[(j + c1) % nb] >> 16) & 0xff] ^ Te2[(s[(j + c2) % nb] >> 8) & 0xff]
                 ^ Te3[s[(j + c3) % nb] & 0xff] ^ rk[j];
        std::memcpy(s, t, sizeof(std::uint32_t) * static_cast<std::size_t>(nb));
    }
    rk += nb;
    for (int j = 0; j < nb; ++j) {
        // Final round without MixColumns. For 8 columns and j = 7, the rows come from columns 7,
        // 0, 2 and 3.
        const std::uint32_t v = (std::uint32_t(Sb[s[j] >> 24]) << 24) | (std::uint32_t(Sb[(s[(j + c1) % nb] >> 16) & 0xff]) << 16)
                              | (std::uint32_t(Sb[(s[(j + c2) % nb] >> 8) & 0xff]) << 8) | Sb[s[(j + c3) % nb] & 0xff];
        StoreBE(out + 4 * j, v ^ rk[j]);
    }
}

void CRijndael::DecryptGeneral(const std::uint8_t* in, std::uint8_t* out) const
{
    const int nb = m_blockSize / 4;
    // Going back by an offset is written as going forward by nb minus it, which keeps the index
    // positive for the remainder. With 6 columns the steps are 5, 4, 3, so column 0 reads columns
    // 5, 4 and 3.
    const int c1 = nb - 1, c2 = nb - (nb == 8 ? 3 : 2), c3 = nb - (nb == 8 ? 4 : 3);
    std::uint32_t s[8], t[8];
    const std::uint32_t* rk = m_decKeys;
    for (int j = 0; j < nb; ++j)
        s[j] = LoadBE(in + 4 * j) ^ rk[j];
    for (int r = 1; r < m_rounds; ++r) {
        rk += nb;
        for (int j = 0; j < nb; ++j)
            t[j] = Td0[s[j] >> 24] ^ Td1[(s[(j + c1) % nb] >> 16) & 0xff] ^ Td2[(s[(j + c2) % nb] >> 8) & 0xff]
                 ^ Td3[s[(j + c3) % nb] & 0xff] ^ rk[j];
        std::memcpy(s, t, sizeof(std::uint32_t) * static_cast<std::size_t>(nb));
    }
    rk += nb;
    for (int j = 0; j < nb; ++j) {
        const std::uint32_t v = (std::uint32_t(Si[s[j] >> 24]) << 24) | (std::uint32_t(Si[(s[(j + c1) % nb] >> 16) & 0xff]) << 16)
                              | (std::uint32_t(Si[(s[(j + c2) % nb] >> 8) & 0xff]) << 8) | Si[s[(j + c3) % nb] & 0xff];
        StoreBE(out + 4 * j, v ^ rk[j]);
    }
}

// Does not check for a key; the public methods call CheckReady before they get here. m_hardware
// implies a 16-byte block, so the instruction path needs no size test.
void CRijndael::EncryptOne(const std::uint8_t* in, std::uint8_t* out) const
{
#ifdef QUILLON_HAVE_AESNI
    if (m_hardware) {
        EncryptBlockHw(m_hwEnc, m_rounds, in, out);
        return;
    }
#endif
    if (m_blockSize == 16)
        Encrypt16(in, out);
    else
        EncryptGeneral(in, out);
}

void CRijndael::DecryptOne(const std::uint8_t* in, std::uint8_t* out) const
{
#ifdef QUILLON_HAVE_AESNI
    if (m_hardware) {
        DecryptBlockHw(m_hwDec, m_rounds, in, out);
        return;
    }
#endif
    if (m_blockSize == 16)
        Decrypt16(in, out);
    else
        DecryptGeneral(in, out);
}

// Neither uses nor changes the chain, so single blocks can be processed in the middle of a chained
// message.
void CRijndael::EncryptBlock(const unsigned char* in, unsigned char* out)
{
    CheckReady();
    EncryptOne(in, out);
}

void CRijndael::DecryptBlock(const unsigned char* in, unsigned char* out)
{
    CheckReady();
    DecryptOne(in, out);
}

void CRijndael::Encrypt(const unsigned char* in, unsigned char* out, std::size_t count, int mode)
{
    CheckReady();
    const std::size_t bs = static_cast<std::size_t>(m_blockSize);
    // Zero is tested separately because 0 % bs is 0 and would pass. The check comes before any
    // output, so a rejected call leaves the chain unchanged.
    if (count == 0 || count % bs != 0)
        Fail("Data not multiple of Block Size");
    if (mode != CBC && mode != CFB)
        mode = ECB;
    const std::size_t blocks = count / bs;
#ifdef QUILLON_HAVE_AESNI
    if (m_hardware) {
        EncryptHw(m_hwEnc, m_rounds, m_chain, in, out, blocks, mode);
        return;
    }
#endif
    const int n = m_blockSize;
    // Large enough for the widest block. Working here keeps the caller's input unmodified when out
    // is a different buffer.
    std::uint8_t buf[32];
    for (std::size_t i = 0; i < blocks; ++i, in += bs, out += bs) {
        switch (mode) {
        case CBC:
            Xor(buf, in, m_chain, n);
            EncryptOne(buf, out);
            std::memcpy(m_chain, out, bs);
            break;
        case CFB:
            EncryptOne(m_chain, buf);
            // out is written from in directly, so the chain is taken from out afterwards: it is
            // the cipher block.
            Xor(out, buf, in, n);
            std::memcpy(m_chain, out, bs);
            break;
        default:
            EncryptOne(in, out);
            break;
        }
    }
}

std::size_t CRijndael::Decrypt(const unsigned char* in, unsigned char* out, std::size_t count, int mode)
{
    CheckReady();
    const std::size_t bs = static_cast<std::size_t>(m_blockSize);
    if (count == 0 || count % bs != 0)
        Fail("Data not multiple of Block Size");
    if (mode != CBC && mode != CFB)
        mode = ECB;
    const std::size_t blocks = count / bs;
#ifdef QUILLON_HAVE_AESNI
    if (m_hardware) {
        DecryptHw(m_hwEnc, m_hwDec, m_rounds, m_chain, in, out, blocks, mode);
        return blocks;
    }
#endif
    const int n = m_blockSize;
    // cipher keeps the input block, since writing out may destroy it and the chain needs it
    // afterwards.
    std::uint8_t buf[32], cipher[32];
    for (std::size_t i = 0; i < blocks; ++i, in += bs, out += bs) {
        switch (mode) {
        case CBC:
            std::memcpy(cipher, in, bs);  // in may be out
            DecryptOne(cipher, buf);
            Xor(out, buf, m_chain, n);
            // Only after the XOR above, which still needs the previous cipher block.
            std::memcpy(m_chain, cipher, bs);
            break;
        case CFB:
            std::memcpy(cipher, in, bs);
            // CFB uses the forward cipher in both directions: encrypting the same chain gives the
            // same key stream, and a second XOR removes it.
            EncryptOne(m_chain, buf);
            Xor(out, buf, cipher, n);
            std::memcpy(m_chain, cipher, bs);
            break;
        default:
            DecryptOne(in, out);
            break;
        }
    }
    return blocks;
}
