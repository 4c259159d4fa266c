// Throughput of MD5 and AES-128 (ECB and CBC, both directions) over 1 MiB buffers: ours beside
// OpenSSL's in the same run. Our AES runs twice: on the tables and, where the processor has
// them, on the AES instructions. Google Benchmark reports the rate as bytes_per_second.

#include "core/Md5.h"
#include "core/Rijndael.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

namespace {

// Runs each algorithm over one shared pseudo-random buffer, with our code and OpenSSL's given the
// same input, key and IV. Buffers, keys and contexts that can be reused are set up before the
// timing loop, so the loops measure bulk throughput. The AES functions read their mode, direction
// and, for ours, hardware use from the benchmark arguments registered at the end. This size is a
// multiple of 16, which the unpadded AES runs rely on.
constexpr std::size_t kSize = 1 << 20;

const std::vector<unsigned char>& Data()
{
    // Filled once with a fixed seed, so every benchmark and every run works on the same bytes.
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> d(kSize);
        std::uint32_t x = 12345;
        for (auto& b : d) {
            x = x * 1103515245u + 12345u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            b = static_cast<unsigned char>(x >> 24);
        }
        return d;
    }();
    return data;
}

const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void Md5Ours(benchmark::State& state)
{
    const auto& data = Data();
    for (auto _ : state) {
        // A digest ends with Final, so each iteration starts a new context.
        MD5Context ctx;
        ctx.Update(data.data(), data.size());
        benchmark::DoNotOptimize(ctx.Final());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

void Md5OpenSsl(benchmark::State& state)
{
    const auto& data = Data();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char digest[16];
    unsigned int len = 0;
    for (auto _ : state) {
        // Restarts the digest on the same context, which keeps the allocation outside the loop.
        EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, digest, &len);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

// range(0): mode (0 ECB, 1 CBC); range(1): 0 encrypt, 1 decrypt; range(2): 1 allows the AES
// instructions.
void AesOurs(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const bool decrypt = state.range(1) != 0;
    const bool previous = CRijndael::SetHardwareAesAllowed(state.range(2) != 0);
    if (state.range(2) != 0 && !CRijndael::HardwareAesAvailable()) {
        state.SkipWithError("no AES instructions");
        return;
    }
    const auto& data = Data();
    std::vector<unsigned char> out(kSize);
    CRijndael aes;
    aes.SetKey(kKey, kIv, 16, 16);
    for (auto _ : state) {
        if (decrypt)
            aes.Decrypt(data.data(), out.data(), kSize, mode);
        else
            aes.Encrypt(data.data(), out.data(), kSize, mode);
        benchmark::DoNotOptimize(out.data());
    }
    CRijndael::SetHardwareAesAllowed(previous);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

void AesOpenSsl(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const bool decrypt = state.range(1) != 0;
    const auto& data = Data();
    // One block more than the input, the room OpenSSL asks for in an update call.
    std::vector<unsigned char> out(kSize + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const EVP_CIPHER* cipher = mode == 1 ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    EVP_CipherInit_ex(ctx, cipher, nullptr, kKey, kIv, decrypt ? 0 : 1);
    // The input is 65,536 whole blocks, so no padding is needed. With padding on, decryption would
    // hold back the last block.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int len = 0;
        // The context is not reinitialised, so the key is expanded once and in CBC the chain runs
        // on from one iteration to the next.
        EVP_CipherUpdate(ctx, out.data(), &len, data.data(), static_cast<int>(kSize));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

} // namespace

BENCHMARK(Md5Ours);
BENCHMARK(Md5OpenSsl);
// Eight runs; the order of the sets must match range(0), range(1) and range(2) in AesOurs.
BENCHMARK(AesOurs)->ArgNames({"cbc", "dec", "hw"})->ArgsProduct({{0, 1}, {0, 1}, {0, 1}});
BENCHMARK(AesOpenSsl)->ArgNames({"cbc", "dec"})->ArgsProduct({{0, 1}, {0, 1}});

BENCHMARK_MAIN();
