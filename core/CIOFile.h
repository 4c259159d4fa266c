#pragma once

// The program's own files: one C stream with its name and mode (CIOFileBase), the character,
// line and formatted operations on it (CIOFile), and the process-wide count of open streams.
//
// "Wide" operations read and write UTF-16LE units, two bytes each, on the byte stream; the C
// library's wide streams and the process locale are never used. Every operation except the
// opens and Close throws CThrownText("CIOFile:unopened file") on a closed object.

#include "platform/Format.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct stat;

class CIOFileBase
{
public:
    // Closed, with an empty name and mode.
    CIOFileBase();
    // Closes the stream.
    virtual ~CIOFileBase();
    CIOFileBase(const CIOFileBase&) = delete;
    CIOFileBase& operator=(const CIOFileBase&) = delete;

    // Opens the named file with the mode ("rb", "wb", "rt", "ab", "w+b"). '\' in the name
    // becomes '/'. "stdin", "stdout" and "stderr" attach the standard stream. Returns 0, or -1
    // when the file cannot be opened (the object stays closed). Throws "CIOFile:file already
    // opened" on an open object (except for the standard names) and "CIOFile:bad or missing
    // filename" for an empty name.
    int Open(const QString& name, const QString& mode);
    // The same with an 8-bit name, used as it is; the texts are thrown as 8-bit texts.
    int OpenA(const QByteArray& name, const QByteArray& mode);
    // Open and OpenA with a fully buffered stream of bufferSize bytes (when above 0).
    int OpenBuffered(const QString& name, const QString& mode, int bufferSize);
    int OpenBufferedA(const QByteArray& name, const QByteArray& mode, int bufferSize);
    // Opens again with the stored name and mode; results and throws as Open.
    int Reopen();
    // Closes a named file (the result of fclose); flushes stdout and stderr (the result of
    // fflush) and leaves stdin alone, keeping a standard stream attached. 0 on a closed object.
    int Close();

    // fflush, ftell, fseek, feof and ferror on the stream.
    int Flush();
    std::int64_t Tell();
    int Seek(std::int64_t offset, int origin);
    int Eof();
    int Error();
    // fstat of the stream's descriptor into out; 0 or -1.
    int Stat(struct stat& out);
    // Length of the file in bytes (the position is kept); -1 when it cannot be found.
    std::int64_t GetLength();

    // Block transfer: the number of whole items moved. Blocks of kBlockPiece bytes or more
    // move in pieces of at most kBlockPiece bytes.
    std::size_t Read(void* buffer, std::size_t itemSize, std::size_t count);
    std::size_t ReadBytes(void* buffer, std::size_t n);
    std::size_t Write(const void* buffer, std::size_t itemSize, std::size_t count);
    std::size_t WriteBytes(const void* buffer, std::size_t n);

    // The name last opened or given (with '/'), the mode (at most 31 characters), the stream
    // (null when closed; owned by this object unless it is a standard stream).
    const QString& FileName() const { return m_fileName; }
    const QString& Mode() const { return m_mode; }
    FILE* Stream() const { return m_stream; }
    bool IsOpen() const { return m_open; }

    // Named files open at the moment in the whole process (standard streams never count).
    static int OpenStreamCount();

    static constexpr std::size_t kBlockPiece = 20'000'000;
    static constexpr int kMaxModeLength = 31;

protected:
    // Stores the name and mode; a standard name attaches its stream. An empty name or mode
    // leaves the object closed and unnamed. A named file is not opened here.
    CIOFileBase(const QString& name, const QString& mode);

    // The open stream, after writing any held-back output; throws "CIOFile:unopened file"
    // (as 8-bit text when narrow) on a closed object.
    FILE* Use(bool narrow)
    {
        if (!m_open)
            ThrowUnopened(narrow);
        if (m_heldOutput)
            WriteHeldOutput();
        return m_stream;
    }
    [[noreturn]] static void ThrowUnopened(bool narrow);

    // The single C library calls of the block transfer (fread and fwrite).
    virtual std::size_t RawRead(void* buffer, std::size_t itemSize, std::size_t count);
    virtual std::size_t RawWrite(const void* buffer, std::size_t itemSize, std::size_t count);

    // Output a derived class holds back (the first half of a surrogate pair); written by
    // WriteHeldOutput before any other use of the stream and on Close.
    virtual void WriteHeldOutput() { m_heldOutput = false; }
    bool m_heldOutput = false;
    // A unit decoded ahead (the second half of a surrogate pair), returned by the next read;
    // dropped when the position changes.
    bool m_hasHeldInput = false;
    char16_t m_heldInput = 0;

private:
    int OpenImpl(const QString& wideName, const QByteArray* narrowName, const QString& mode,
                 int bufferSize, bool narrow);
    void StoreName(const QString& wideName, const QByteArray* narrowName);
    void Attach(FILE* stream);

    QString m_fileName;
    QString m_mode;
    QByteArray m_osName;       // the name as passed to fopen
    QByteArray m_streamBuffer; // the buffer of a buffered open; freed after fclose
    FILE* m_stream = nullptr;
    bool m_open = false;
};

class CIOFile : public CIOFileBase
{
public:
    static constexpr int kEof = -1;      // end of data or failure of the 8-bit operations
    static constexpr int kWeof = 0xFFFF; // the same for the wide operations

    CIOFile() = default;

    // One line of at most n-1 bytes or units, the LF kept; false when the end of the file
    // comes before the first character (out is then empty).
    virtual bool GetsA(QByteArray& out, int n);
    virtual bool GetsW(QString& out, int n);
    // Writes the text; 0, or kEof (8-bit) / kWeof (wide) on failure.
    virtual int PutsA(QByteArrayView text);
    virtual int PutsW(QStringView text);
    // One byte (kEof at the end) or one unit (kWeof at the end).
    virtual int GetcA();
    virtual int GetcW();
    // Writes one byte or unit; the value written, or kEof / kWeof.
    virtual int PutcA(int c);
    virtual int PutcW(char16_t c);
    // Writes one character of text; the value written, or kWeof.
    virtual int PutChar(char16_t c);
    // Formats ("%s" as the format's own width, "%S" the other) and writes; the number of
    // bytes or units written, or -1.
    virtual int VPrintfA(QByteArrayView format, platform::FormatArgs args);
    virtual int VPrintfW(QStringView format, platform::FormatArgs args);

    template <typename... A>
    int PrintfA(QByteArrayView format, const A&... args)
    {
        const platform::CFormatArg list[] = {platform::CFormatArg(args)..., platform::CFormatArg(0)};
        return VPrintfA(format, platform::FormatArgs(list, sizeof...(A)));
    }
    template <typename... A>
    int PrintfW(QStringView format, const A&... args)
    {
        const platform::CFormatArg list[] = {platform::CFormatArg(args)..., platform::CFormatArg(0)};
        return VPrintfW(format, platform::FormatArgs(list, sizeof...(A)));
    }

    // GetsA / GetsW of at most size-1 characters without the final LF (and a CR before it);
    // false at the end of the file.
    bool GetLineA(QByteArray& out, int size);
    bool GetLineW(QString& out, int size);
    // PutsA of the text, then of CR LF unless the first write failed; the last result.
    int PutLineA(QByteArrayView text);
    // A whole line of any length without its LF (and a CR before it); 0 when a line was read,
    // also an empty one, -1 when the file ended before any character.
    int ReadLineW(QString& out);
    int ReadLineA(QByteArray& out);
    // The same, with every trailing CR and LF removed.
    int ReadLineTrimW(QString& out);
    int ReadLineTrimA(QByteArray& out);
    // Pushes a byte back onto the stream; the byte, or kEof.
    int Ungetc(int c);
    // One UTF-8 sequence of 1 to 6 bytes from the stream: its value (a code point above the
    // BMP whole), or 0xFFFF at the end of the file (a sequence cut off by it included).
    char32_t GetUtf8Char();

protected:
    CIOFile(const QString& name, const QString& mode) : CIOFileBase(name, mode) {}

    // The next little-endian UTF-16 unit; -1 when fewer than two bytes are left.
    static int ReadUnit16(FILE* f)
    {
        const int lo = getc_unlocked(f);
        if (lo == EOF)
            return -1;
        const int hi = getc_unlocked(f);
        if (hi == EOF)
            return -1;
        return lo | (hi << 8);
    }
    // Writes one little-endian UTF-16 unit; false on failure.
    static bool WriteUnit16(FILE* f, char16_t u)
    {
        return putc_unlocked(u & 0xFF, f) != EOF && putc_unlocked(u >> 8, f) != EOF;
    }
    // Writes the units little-endian; the number written.
    static std::size_t WriteUnits16(FILE* f, QStringView text);
    // The value of the next UTF-8 sequence; -1 at the end of the data (also inside a sequence).
    static std::int32_t ReadUtf8Value(FILE* f)
    {
        const int lead = getc_unlocked(f);
        if (lead == EOF)
            return -1;
        if (lead < 0x80)
            return lead;
        if (lead < 0xE0) {
            const int c = getc_unlocked(f);
            return c == EOF ? -1 : ((lead & 0x1F) << 6) | (c & 0x3F);
        }
        return ReadUtf8Tail(f, lead);
    }
    // The rest of a sequence whose lead byte (0x80 or above) has been read.
    static std::int32_t ReadUtf8Tail(FILE* f, int lead);
    // Bytes up to and including LF, at most n-1 of them; false at the end before the first.
    static bool GetsBytes(FILE* f, QByteArray& out, int n);
};

// One static object: seeds the C random generator at start-up. The first instance owns the
// lock of the open-stream count.
class CIOInit
{
public:
    CIOInit();
    ~CIOInit();
    CIOInit(const CIOInit&) = delete;
    CIOInit& operator=(const CIOInit&) = delete;
    // True for the first instance ever built.
    bool OwnsLock() const { return m_owner; }

private:
    bool m_owner;
};
