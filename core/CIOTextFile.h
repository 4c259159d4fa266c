#pragma once

// A text file in one of the program's encodings: converts between UTF-16 text and the bytes of
// the file, detects and writes byte-order marks.

#include "core/CIOFile.h"

#include <cstdint>

// The encoding of a text file. Other values (the indexer's own codes) behave as None.
enum TextEncoding : std::int32_t {
    TextEncodingNone = 0,      // bytes and UTF-16LE units as they are
    TextEncodingAnsi = 2,      // Windows-1250
    TextEncodingUtf8 = 3,
    TextEncodingUtf16LE = 4,
    TextEncodingUtf32LE = 5,
    TextEncodingBigEndian = 6, // a big-endian byte-order mark was seen; behaves as None
};

class CIOTextFile : public CIOFile
{
public:
    // Closed, with an empty name and mode.
    explicit CIOTextFile(TextEncoding encoding = TextEncodingNone);
    // Stores the name ('\' becomes '/') and the mode; "stdin", "stdout" and "stderr" attach
    // the standard stream. A named file is not opened here; an empty name or mode leaves the
    // object closed and unnamed.
    CIOTextFile(const QString& name, const QString& mode, TextEncoding encoding);
    // Writes any held-back output and closes.
    ~CIOTextFile() override;

    // The operations of CIOFile in the file's encoding. Line reads keep the LF and read at most
    // n-1 characters (UTF-16 units; a surrogate pair whose second half has no room leaves it
    // for the next read); false when the file ends before the first character.
    bool GetsA(QByteArray& out, int n) override;
    bool GetsW(QString& out, int n) override;
    int PutsA(QByteArrayView text) override;
    int PutsW(QStringView text) override;
    // kEof / kWeof at the end of the data.
    int GetcA() override;
    int GetcW() override;
    int PutChar(char16_t c) override;
    int VPrintfA(QByteArrayView format, platform::FormatArgs args) override;
    int VPrintfW(QStringView format, platform::FormatArgs args) override;

    // Block reads of n characters (units for the wide ones, bytes or characters for ReadA);
    // the count read before the end of the data.
    virtual int Read(QString& out, int n);
    virtual int ReadA(QByteArray& out, int n);
    virtual int ReadW(QString& out, int n);
    // Block writes of the first n characters (n = -1: the whole text); the count written.
    virtual int Write(QStringView text, int n = -1);
    virtual int WriteA(QByteArrayView text, int n = -1);
    virtual int WriteW(QStringView text, int n = -1);
    // GetsW and PutsW under other names.
    virtual bool GetString(QString& out, int n);
    // A line of 4-byte little-endian units; as GetsW.
    virtual bool GetsUtf32(QString& out, int n);
    virtual int PutString(QStringView text);
    // Writes the text as 4-byte little-endian units (a surrogate pair as one unit); 0 or kWeof.
    virtual int PutsUtf32(QStringView text);

    using CIOFileBase::Read;
    using CIOFileBase::Write;

    void SetEncoding(TextEncoding code) { m_encoding = code; }
    TextEncoding Encoding() const { return m_encoding; }
    // Reads the byte-order mark at the current position, stores and returns the encoding:
    // EF BB BF → UTF-8, FF FE 00 00 → UTF-32LE and FF FE → UTF-16LE (positioned after the
    // mark), FE FF or 00 00 FE FF → BigEndian and anything else → Ansi (position restored).
    // Line, block and character reads at the start of a file in a named Unicode encoding skip
    // its mark.
    TextEncoding DetectEncoding();
    // Writes the byte-order mark of UTF-8, UTF-16LE or UTF-32LE and returns 0; -1 (and nothing
    // written) for any other encoding.
    int WriteBOM();
    // Writes one UTF-16 unit as UTF-8 (a surrogate pair, unit by unit, as one sequence); the
    // unit, or kWeof.
    int PutUtf8Char(char16_t unit);

protected:
    void WriteHeldOutput() override;

private:
    struct Codec;

    TextEncoding m_encoding;
    // A high surrogate waiting for its low half, and the form it is to be written in.
    enum class HeldForm : unsigned char { Utf8, Utf32, Ansi };
    char16_t m_heldUnit = 0;
    HeldForm m_heldForm = HeldForm::Utf8;
};
