#pragma once

// The Rijndael block cipher: keys of 16, 24 or 32 bytes, blocks of 16 (AES), 24 or 32 bytes,
// in ECB, CBC and whole-block CFB mode. The chain register carries over from one call to the
// next, so a message may be processed in several calls. Keys and chain blocks come from the
// caller; nothing is padded. Errors are thrown as KvrException with the message text.

#include <cstddef>
#include <cstdint>

class CRijndael
{
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };

    CRijndael();
    virtual ~CRijndael();

    // Sets key and chain block (blockSize bytes; null means all zero) and expands the round keys.
    // Throws "Empty key", "Incorrect key length" or "Incorrect block length".
    void SetKey(const unsigned char* key, const unsigned char* chain, int keyLength = 16, int blockSize = 16);

    // One block of the configured size; in and out may be the same. Throws "Object not
    // Initialized" before SetKey.
    void EncryptBlock(const unsigned char* in, unsigned char* out);
    void DecryptBlock(const unsigned char* in, unsigned char* out);

    // count / block size blocks in the mode (any mode other than CBC and CFB is ECB); in and out
    // may be the same buffer. Throws "Object not Initialized" before SetKey and "Data not
    // multiple of Block Size" for a count of 0 or not a multiple of the block size.
    void Encrypt(const unsigned char* in, unsigned char* out, std::size_t count, int mode = ECB);
    // As Encrypt; returns the number of blocks.
    std::size_t Decrypt(const unsigned char* in, unsigned char* out, std::size_t count, int mode = ECB);

    // True when the processor has AES instructions; 16-byte blocks then use them.
    static bool HardwareAesAvailable();
    // Allows or forbids the AES instructions (tests and benchmarks compare both paths);
    // returns the previous setting. Applies to keys set afterwards.
    static bool SetHardwareAesAllowed(bool allowed);

private:
    void CheckReady() const;
    void EncryptGeneral(const std::uint8_t* in, std::uint8_t* out) const;
    void DecryptGeneral(const std::uint8_t* in, std::uint8_t* out) const;
    void Encrypt16(const std::uint8_t* in, std::uint8_t* out) const;
    void Decrypt16(const std::uint8_t* in, std::uint8_t* out) const;
    void EncryptOne(const std::uint8_t* in, std::uint8_t* out) const;
    void DecryptOne(const std::uint8_t* in, std::uint8_t* out) const;

    bool m_initialised = false;
    std::uint32_t m_encKeys[15 * 8]{};  // round r starts at r * (block size / 4)
    std::uint32_t m_decKeys[15 * 8]{};
    int m_keyLength = 16;
    int m_blockSize = 16;
    int m_rounds = 10;
    std::uint8_t m_chain[32]{};
    bool m_hardware = false;  // the AES instructions are used for this key
    alignas(16) std::uint8_t m_hwEnc[15 * 16]{};
    alignas(16) std::uint8_t m_hwDec[15 * 16]{};
};
