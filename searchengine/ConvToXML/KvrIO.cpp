/*
 * Carries bytes between callers and a core file, XOR-ing them with a key on the way in and out
 * when the stream is in mode 1. KvrFil does the file work and passes data through the virtual
 * ScrambleByte and ScrambleBuffer, so IOEncrFil changes the scrambling by overriding just those
 * two. Both must treat a byte alike, since single-byte and block calls may be mixed on one file.
 * An error kept in m_error is not cleared by later calls, Rewind included.
 */
#include "searchengine/ConvToXML/KvrIO.h"

#include "core/CIOFile.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

// The multiplication repeats the key in all four bytes: 0x5A becomes 0x5A5A5A5A. As the bytes are
// equal, the word XOR gives the same result on any byte order.
KvrIO::KvrIO(unsigned char key) : m_mode(1), m_key(key), m_keyWord(key * 0x01010101u) {}

KvrIO::~KvrIO() = default;

int KvrIO::GetError()
{
    return m_error;
}

unsigned char KvrIO::ScrambleByte(unsigned char byte)
{
    return m_mode == 1 ? static_cast<unsigned char>(byte ^ m_key) : byte;
}

int KvrIO::ScrambleBuffer(void* buffer, std::ptrdiff_t length)
{
    // Checked before the mode, so an empty buffer is an error in mode 0 too.
    if (!buffer || length <= 0) {
        m_error = kErrBadArguments;
        return kErrBadArguments;
    }
    if (m_mode != 1)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::ptrdiff_t i = 0;
    // Whole words through memcpy: the buffer need not be aligned.
    for (; i + 4 <= length; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, bytes + i, 4);
        word ^= m_keyWord;
        std::memcpy(bytes + i, &word, 4);
    }
    // The last one to three bytes go singly: a length of 10 takes two words and then two bytes.
    for (; i < length; ++i)
        bytes[i] ^= m_key;
    return 0;
}

KvrFil::KvrFil(CIOFile* file, std::uint64_t written) : m_file(file), m_written(written) {}

KvrFil::KvrFil(CIOFile* file, std::uint64_t written, unsigned char key)
    : KvrIO(key), m_file(file), m_written(written)
{
}

int KvrFil::ReadByte()
{
    if (!m_file || !m_file->IsOpen()) {
        m_error = kErrNoFile;
        return -1;
    }
    const int c = m_file->GetcA();
    if (c < 0)
        return -1;
    return ScrambleByte(static_cast<unsigned char>(c));
}

int KvrFil::UnreadByte(int byte)
{
    if (!m_file || !m_file->IsOpen()) {
        m_error = kErrNoFile;
        return -1;
    }
    // The file holds scrambled bytes, so the plain byte is scrambled again before it goes back;
    // the next ReadByte then returns the same plain value.
    return m_file->Ungetc(ScrambleByte(static_cast<unsigned char>(byte)));
}

int KvrFil::WriteByte(int byte)
{
    if (!m_file || !m_file->IsOpen()) {
        m_error = kErrNoFile;
        return -1;
    }
    ++m_written;
    return m_file->PutcA(ScrambleByte(static_cast<unsigned char>(byte)));
}

std::size_t KvrFil::Read(void* buffer, std::size_t itemSize, std::size_t count)
{
    // Dividing the maximum by itemSize tests the product without computing it, so the check itself
    // cannot overflow. A zero count is an error here, not an empty read.
    if (!buffer || itemSize == 0 || count == 0 || count > std::numeric_limits<std::size_t>::max() / itemSize) {
        m_error = kErrBadArguments;
        return 0;
    }
    if (!m_file || !m_file->IsOpen()) {
        m_error = kErrNoFile;
        return 0;
    }
    const std::size_t items = m_file->Read(buffer, itemSize, count);
    // Just the items read are unscrambled. With none, the call is skipped, as a zero length would
    // record -2 and make a plain end of file look like an error.
    if (items > 0)
        ScrambleBuffer(buffer, static_cast<std::ptrdiff_t>(items * itemSize));
    return items;
}

std::size_t KvrFil::Write(const void* buffer, std::size_t itemSize, std::size_t count)
{
    // The margin of 4 keeps the rounding below from overflowing and the length within ptrdiff_t.
    constexpr std::size_t kMaxBytes = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) - 4;
    if (!buffer || itemSize == 0 || count == 0 || count > kMaxBytes / itemSize) {
        m_error = kErrBadArguments;
        return 0;
    }
    if (!m_file || !m_file->IsOpen()) {
        m_error = kErrNoFile;
        return 0;
    }
    const std::size_t bytes = itemSize * count;
    // The copy is scrambled, never the caller's buffer.
    const std::size_t rounded = (bytes + 3) & ~std::size_t(3);
    // The size is rounded up to whole words, so 10 bytes get a copy of 12. The two spare bytes are
    // zeroed but neither scrambled nor written.
    unsigned char* copy = new (std::nothrow) unsigned char[rounded];
    if (!copy) {
        m_error = kErrNoMemory;
        return 0;
    }
    std::memcpy(copy, buffer, bytes);
    std::memset(copy + bytes, 0, rounded - bytes);
    ScrambleBuffer(copy, static_cast<std::ptrdiff_t>(bytes));
    const std::size_t items = m_file->Write(copy, itemSize, count);
    delete[] copy;
    m_written += bytes;
    return items;
}

int KvrFil::Rewind()
{
    if (!m_file || !m_file->IsOpen()) {
        m_error = kErrNoFile;
        return -1;
    }
    m_scrambleState = 0;
    return m_file->Seek(0, SEEK_SET);
}

int KvrFil::GetError()
{
    // The stream's own error hides the file's state for as long as it is set.
    if (m_error != kErrNone)
        return m_error;
    if (!m_file || !m_file->IsOpen())
        return kErrNoFile;
    return m_file->Error();
}

int KvrFil::AtEnd()
{
    // Reports the end without a file, so a loop that reads until the end stops.
    if (!m_file || !m_file->IsOpen()) {
        m_error = kErrNoFile;
        return 1;
    }
    return m_file->Eof();
}

bool WriteInt32LE(CIOFileBase& file, std::int32_t value)
{
    // Shifting an unsigned copy fixes the order on any machine: 0x01020304 is written as 04 03 02
    // 01, and -2 as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                    static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    return file.IsOpen() && file.WriteBytes(bytes, 4) == 4;
}

namespace ConvToXML2 {

IOEncrFil::IOEncrFil(CIOFile* file, std::uint64_t written, unsigned char key, unsigned char exempt,
                     unsigned char mask)
    : KvrFil(file, written, key), m_exempt(exempt), m_mask(mask)
{
}

// The test is on the XOR result. With key and mask 0x5A and exempt byte 0x0A, the partner is 0x50:
// 0x0A turns into 0x50, matches, and is turned back to 0x0A; 0x50 likewise stays 0x50. An ordinary
// 0x41 becomes 0x1B.
unsigned char IOEncrFil::ScrambleByte(unsigned char byte)
{
    const unsigned char r = KvrFil::ScrambleByte(byte);
    if (m_exempt != 0 && (r == m_exempt || r == static_cast<unsigned char>(m_exempt ^ m_mask)))
        return static_cast<unsigned char>(r ^ m_mask);
    return r;
}

int IOEncrFil::ScrambleBuffer(void* buffer, std::ptrdiff_t length)
{
    const int result = KvrFil::ScrambleBuffer(buffer, length);
    // A buffer the base refused (null, or no length) is not walked.
    if (result != 0 || m_exempt == 0)
        return result;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const auto partner = static_cast<unsigned char>(m_exempt ^ m_mask);
    // Applies the rule of ScrambleByte to the whole buffer after the base has XOR-ed it, so block
    // and single-byte access agree.
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        if (bytes[i] == m_exempt || bytes[i] == partner)
            bytes[i] ^= m_mask;
    }
    return result;
}

} // namespace ConvToXML2
