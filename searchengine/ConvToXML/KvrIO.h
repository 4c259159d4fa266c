#pragma once
// Byte streams of the indexer: KvrIO, the abstract stream; KvrFil, the stream over an open core
// file that can scramble the bytes it carries with a one-byte key; ConvToXML2::IOEncrFil, a
// KvrFil whose scrambling lets two chosen byte values pass unchanged.

#include <cstddef>
#include <cstdint>

class CIOFile;
class CIOFileBase;

class KvrIO
{
public:
    // Error codes of a stream.
    static constexpr int kErrNone = 0;
    static constexpr int kErrNoMemory = -1;
    static constexpr int kErrBadArguments = -2;
    static constexpr int kErrNoFile = -127;

    // Mode 0 (no scrambling).
    KvrIO() = default;
    // Mode 1: every byte is XOR-ed with key.
    explicit KvrIO(unsigned char key);
    virtual ~KvrIO();
    KvrIO(const KvrIO&) = delete;
    KvrIO& operator=(const KvrIO&) = delete;

    // The next byte unscrambled, or -1 at the end (or without a file).
    virtual int ReadByte() = 0;
    // Scrambles the byte and pushes it back; the byte, or -1.
    virtual int UnreadByte(int byte) = 0;
    // Counts, scrambles and writes the byte; the byte written, or -1.
    virtual int WriteByte(int byte) = 0;
    // Whole items read, unscrambled in place; 0 with error -2 for bad arguments.
    virtual std::size_t Read(void* buffer, std::size_t itemSize, std::size_t count) = 0;
    // Whole items written; the caller's buffer is never changed. 0 with -2 for bad arguments
    // (a null buffer, a zero size or count, a size × count that overflows), -1 without memory.
    virtual std::size_t Write(const void* buffer, std::size_t itemSize, std::size_t count) = 0;
    // The count of bytes written (from the starting value).
    virtual std::uint64_t BytesWritten() const = 0;
    // Seeks to the start and resets the scramble state; 0, or -1 (error -127 without a file).
    virtual int Rewind() = 0;
    // The stream's error code when not 0.
    virtual int GetError();
    // The end-of-file state.
    virtual int AtEnd() = 0;
    // Mode 0: the byte; mode 1: byte XOR key.
    virtual unsigned char ScrambleByte(unsigned char byte);
    // Mode 1 XORs every byte with the key (its own inverse); -2 (and error -2) for a null
    // buffer or a length of 0 or less, else 0.
    virtual int ScrambleBuffer(void* buffer, std::ptrdiff_t length);

    int ScrambleMode() const { return m_mode; }
    unsigned char KeyByte() const { return m_key; }
    std::uint32_t KeyWord() const { return m_keyWord; }

protected:
    int m_error = kErrNone;
    int m_mode = 0;
    unsigned char m_key = 0;
    std::uint32_t m_keyWord = 0;
    int m_scrambleState = 0; // kept by Rewind and UnreadByte; no mode changes a byte's key by it
};

class KvrFil : public KvrIO
{
public:
    // Mode 0 over the file (not owned; null gives error -127 on use); the bytes-written count
    // starts at written.
    explicit KvrFil(CIOFile* file, std::uint64_t written = 0);
    // Mode 1 with the key byte.
    KvrFil(CIOFile* file, std::uint64_t written, unsigned char key);

    int ReadByte() override;
    int UnreadByte(int byte) override;
    int WriteByte(int byte) override;
    std::size_t Read(void* buffer, std::size_t itemSize, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t itemSize, std::size_t count) override;
    std::uint64_t BytesWritten() const override { return m_written; }
    int Rewind() override;
    // The stream's error code when not 0, else the file's error state.
    int GetError() override;
    int AtEnd() override;

    CIOFile* File() const { return m_file; }

private:
    CIOFile* m_file;
    std::uint64_t m_written;
};

// Writes the four bytes of value, least significant first, in one write; true when all four
// were written.
bool WriteInt32LE(CIOFileBase& file, std::int32_t value);

namespace ConvToXML2 {

// The key byte and the exempt byte of the data files' scrambling reader: every writer and reader
// of the data files uses these (the partner mask is the key byte).
constexpr unsigned char kDatKeyByte = 0x5A;
constexpr unsigned char kDatExemptByte = 0x0A;

// A KvrFil in which the bytes e and e XOR m pass the scrambling unchanged (e = 0 switches the
// rule off). With m equal to the key byte both operations stay their own inverse.
class IOEncrFil : public KvrFil
{
public:
    IOEncrFil(CIOFile* file, std::uint64_t written, unsigned char key, unsigned char exempt,
              unsigned char mask);

    unsigned char ScrambleByte(unsigned char byte) override;
    // The base result; the exempt rule runs only over a buffer the base accepted.
    int ScrambleBuffer(void* buffer, std::ptrdiff_t length) override;

    unsigned char Exempt() const { return m_exempt; }
    unsigned char Mask() const { return m_mask; }

private:
    unsigned char m_exempt;
    unsigned char m_mask;
};

} // namespace ConvToXML2
