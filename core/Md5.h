#pragma once

// The MD5 message digest (RFC 1321).

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

class MD5Context
{
public:
    using Digest = std::array<std::uint8_t, 16>;

    MD5Context() { Init(0); }

    // Clears the bit count and sets the initial state; every variant gives the RFC 1321 values.
    void Init(int variant = 0);
    // Feeds count bytes (data may be null only when count is 0).
    void Update(const void* data, std::size_t count);
    void Update(QByteArrayView bytes) { Update(bytes.data(), static_cast<std::size_t>(bytes.size())); }
    // Pads, appends the bit count and returns the digest (also kept in the context). Init
    // before feeding another message.
    const Digest& Final();
    // Final, then the digest as 32 lower-case hex digits and a terminator into buffer
    // (at least 33 units).
    void FinalHexW(char16_t* buffer);
    // Final, then the digest as 32 lower-case hex digits.
    QString FinalHex();

    // The digest of bytes as 32 lower-case hex digits.
    static QString HexDigest(QByteArrayView bytes);

private:
    std::uint32_t m_count[2]{};  // bits fed so far: low, high
    std::uint32_t m_state[4]{};
    std::uint8_t m_buffer[64]{};
    Digest m_digest{};
};
