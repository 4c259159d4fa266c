#pragma once

// The files of the full-text indexer: a buffered line reader and text writer for the Hungarian
// 8-bit code pages (ANSI, CWI-2 and its variant), UTF-8, UTF-16LE and UTF-32LE, whose encoding
// can be named in the file name, with an escape form for characters a code page cannot hold
// and an optional one-byte scramble of the contents; and a plain binary file. Errors are thrown
// as ConvToXML2::PremiumException with the Hungarian texts.

#include "core/CIOTextFile.h"
#include "core/KvrException.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

namespace ConvToXML2 {

// Encoding codes of the indexer's text files: the TextEncoding codes and three more.
enum IndexerEncoding : std::int32_t {
    EncodingUnknown = 0,
    EncodingAnsi = 2,
    EncodingUtf8 = 3,
    EncodingUtf16LE = 4,
    EncodingUtf32LE = 5,
    EncodingCwi2 = 7,
    EncodingCwiVariant = 8,
    EncodingCwi2Dashes = 9, // written only
};

// Removes every "$name:" marker from the file name (left to right, while a '$' has a ':' after
// it) into cleaned. The last removed marker gives the code: "ansi:" 2, "cwi:" 7, "utf8:" 3,
// "utf16:" or "utf16le:" 4 (case-insensitive); any other marker, or none, gives 0.
int ParseEncodingMarker(const QString& name, QString& cleaned);

class TextFile : public CIOTextFile
{
public:
    // Option bits.
    static constexpr std::uint32_t kOptionEscapes = 0x1;  // "@#Y<code>~" escapes
    static constexpr std::uint32_t kOptionDrop = 0x2;     // drop what the code page lacks
    static constexpr std::uint32_t kOptionScramble = 0x8; // the contents are scrambled
    // The buffer grows in steps of this many bytes.
    static constexpr std::int64_t kBufferStep = 32768;
    // The largest buffer that opening with the size -1 reserves; a larger file is read in
    // several refills.
    static constexpr std::int64_t kMaxAutoBuffer = 256LL * 1024 * 1024;

    TextFile();
    ~TextFile() override;

    // Opens the file named with optional encoding markers (a marker naming an encoding sets it);
    // reserves the read buffer for bufferSize bytes, or for the file's size when it is -1.
    // False when the file cannot be opened. Throws "Kevés a memória!" when the buffer cannot be
    // had (the file stays open) and the texts of CIOFileBase::Open for misuse.
    bool Open(const QString& name, const QString& mode, std::int64_t bufferSize = -1);
    // Closes the stream; when that succeeded the file size becomes -1. The result of the close.
    int Close();

    // Stores the code; the base encoding becomes the code below 7, else ANSI (bytes unchanged).
    void SetEncoding(int code);
    // The byte-order mark at the current position: a UTF-8, UTF-16LE or big-endian mark
    // replaces the stored code, no mark keeps it. Returns the stored code.
    int DetectEncoding();
    int GetEncoding() const { return m_encoding; }

    void SetOptions(std::uint32_t options) { m_options = options; }
    std::uint32_t Options() const { return m_options; }

    // Makes the buffer capacity the next multiple of 32 KiB above size (0 gives 32 KiB) when
    // that is more than it has; the next read refills it. Throws "Kevés a memória!" and leaves
    // capacity 0 when the memory cannot be had (or the capacity would pass 2 GiB).
    void ReserveBuffer(std::int64_t size);
    std::int64_t BufferCapacity() const { return m_capacity; }
    // The size found by Open; -1 after Close or before Open.
    std::int64_t FileSize() const { return m_fileSize; }

    // Reads one line into buffer (capacity characters, terminator included): for the 8-bit
    // encodings at most capacity-1 characters, the LF kept, CR dropped (a longer line goes on in
    // the next call); UTF-8, UTF-16LE and UTF-32LE through the line read of the base class; a
    // scrambled UTF-8 file in blocks of capacity-1 characters, 0xFFFF marking the end. Returns
    // buffer, or null at the end of the data. Throws PremiumException for a scrambled UTF-16 or
    // UTF-32 file and for an encoding without reader.
    virtual char16_t* ReadLine(char16_t* buffer, int capacity);
    // The same into a string; false (and out empty) at the end of the data.
    bool ReadLine(QString& out, int capacity);

    // Writes the first count characters (count < 0: the whole text; a 0 as the last counted
    // character is not written) in the file's encoding. The 8-bit encodings convert through
    // their tables (ansiFallback: characters the table lacks go through the ANSI code page),
    // with escapes or dropping as the options say, and return the characters consumed; UTF-8
    // with scrambling returns the bytes written; the others the result of WriteW. Throws
    // PremiumException for a scrambled UTF-16 or UTF-32 file and for an encoding without writer.
    qsizetype WriteText(QStringView text, qsizetype count = -1, bool ansiFallback = false);

    // Scrambles [first, last) in place; scrambling twice restores the bytes.
    static void ScrambleBytes(unsigned char* first, unsigned char* last);

private:
    bool Refill(std::size_t keep);
    char16_t* ReadEightBit(char16_t* buffer, int capacity, const unsigned char* table);
    char16_t* ReadScrambledUtf8(char16_t* buffer, int capacity);

    int m_encoding = EncodingUnknown;
    std::uint32_t m_options = 0;
    std::unique_ptr<unsigned char[]> m_buffer;
    unsigned char* m_cursor = nullptr;
    unsigned char* m_valid = nullptr; // end of valid data
    std::int64_t m_capacity = 0;
    std::int64_t m_fileSize = -1;
    bool m_moreData = true; // the last refill filled the whole room (or none has been made)
};

// A plain binary file: the operations of CIOFile.
class BinFile : public CIOFile
{
public:
    BinFile() = default;
};

} // namespace ConvToXML2
