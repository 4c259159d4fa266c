/*
 * Wraps one C stream per object and reads or writes bytes, UTF-16LE units, lines and formatted
 * text on it. The open variants all end in OpenImpl, which stores the name and mode, then attaches
 * a standard stream or calls fopen. Later operations fetch the stream through Use, which throws on
 * a closed object and first writes any output a derived class holds back. Line reading is layered
 * on the virtual GetsA and GetsW, so an override of those also changes the longer line functions.
 * Named streams are counted process-wide under a mutex, up after a successful fopen and down after
 * fclose.
 */
#include "core/CIOFile.h"

#include "core/ThrownText.h"

#include <QFile>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>

#include <sys/stat.h>

namespace {

// The open-stream count and its lock. The mutex is constant-initialized, so it exists before
// any static object opens a file and still exists while others close theirs at exit.
std::mutex g_countLock;
int g_openStreams = 0;
std::atomic<bool> g_lockClaimed{false};

// Callers pass +1 and -1 in pairs around the life of a named stream. Standard streams never come
// here, so attaching one leaves the count alone.
void ChangeOpenStreams(int delta)
{
    const std::lock_guard<std::mutex> guard(g_countLock);
    g_openStreams += delta;
}

// The match is exact and case-sensitive, and is made on the name as the caller gave it, before any
// backslash is replaced.
FILE* StandardStream(QStringView name)
{
    if (name == u"stdin")
        return stdin;
    if (name == u"stdout")
        return stdout;
    if (name == u"stderr")
        return stderr;
    return nullptr;
}

FILE* StandardStream(QByteArrayView name)
{
    if (name == "stdin")
        return stdin;
    if (name == "stdout")
        return stdout;
    if (name == "stderr")
        return stderr;
    return nullptr;
}

bool IsStandard(FILE* f)
{
    return f == stdin || f == stdout || f == stderr;
}

// The mode as fopen takes it: the Windows text flag 't' and a ",ccs=" encoding suffix are
// dropped (the streams stay byte streams), and the descriptor is not inherited by children.
QByteArray FopenMode(const QString& mode)
{
    // "rt, ccs=UTF-8" becomes "rt", then "r", then "re". The suffix has to go before the 't' is
    // removed, or letters inside the encoding name would be edited too.
    QByteArray m = mode.toLatin1();
    const qsizetype comma = m.indexOf(',');
    if (comma >= 0)
        m.truncate(comma);
    m.replace("t", "");
    m.replace(" ", "");
    // 'e' is the C library's close-on-exec flag. An empty mode stays empty instead of turning into
    // a lone 'e'.
    if (!m.isEmpty() && !m.contains('e'))
        m.append('e');
    return m;
}

[[noreturn]] void ThrowText(const char* text, bool narrow)
{
    throw CThrownText(QString::fromLatin1(text), narrow);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CIOInit

CIOInit::CIOInit()
    : m_owner(!g_lockClaimed.exchange(true))
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

// The lock is not destroyed here: file objects of other static objects may still close
// after this one is gone.
CIOInit::~CIOInit() = default;

// Built during static initialisation. g_lockClaimed is constant-initialised, so it is ready before
// this constructor runs; the atomic exchange lets exactly one instance see false and become the
// owner.
static CIOInit g_ioInit;

// ---------------------------------------------------------------------------------------------
// CIOFileBase

CIOFileBase::CIOFileBase() = default;

CIOFileBase::CIOFileBase(const QString& name, const QString& mode)
{
    // Both parts are needed: a missing one leaves name and mode empty. With both given, a named
    // file stays closed until Reopen uses the stored values.
    if (name.isEmpty() || mode.isEmpty())
        return;
    StoreName(name, nullptr);
    m_mode = mode.left(kMaxModeLength);
    if (FILE* standard = StandardStream(name))
        Attach(standard);
}

CIOFileBase::~CIOFileBase()
{
    // During base destruction a virtual call reaches only the base WriteHeldOutput, so a derived
    // class that holds output back must call Close in its own destructor.
    Close();
}

void CIOFileBase::ThrowUnopened(bool narrow)
{
    ThrowText("CIOFile:unopened file", narrow);
}

void CIOFileBase::StoreName(const QString& wideName, const QByteArray* narrowName)
{
    // An 8-bit name keeps its exact bytes for fopen and is decoded only for display; a wide name
    // goes the other way. Replacing '\' bytewise suits UTF-8, where that byte never occurs inside
    // a longer sequence.
    if (narrowName) {
        m_osName = *narrowName;
        m_osName.replace('\\', '/');
        m_fileName = QFile::decodeName(m_osName);
    } else {
        m_fileName = wideName;
        m_fileName.replace(u'\\', u'/');
        m_osName = QFile::encodeName(m_fileName);
    }
}

void CIOFileBase::Attach(FILE* stream)
{
    // A named file still open here is closed first: dropping its stream would lose its
    // buffered data and leave it counted for ever.
    if (m_open && !IsStandard(m_stream))
        Close();
    m_stream = stream;
    m_open = true;
    m_hasHeldInput = false;
}

int CIOFileBase::OpenImpl(const QString& wideName, const QByteArray* narrowName, const QString& mode,
                          int bufferSize, bool narrow)
{
    // Looked up first because a standard name is allowed on an open object, where any other name
    // throws. Both throws come before the stored name and mode change.
    FILE* standard = narrowName ? StandardStream(QByteArrayView(*narrowName)) : StandardStream(wideName);
    if (m_open && !standard)
        ThrowText("CIOFile:file already opened", narrow);
    if (narrowName ? narrowName->isEmpty() : wideName.isEmpty())
        ThrowText("CIOFile:bad or missing filename", narrow);

    // Stored before fopen, so after a return of -1 the object is closed but Reopen can try the
    // same name again.
    StoreName(wideName, narrowName);
    m_mode = mode.left(kMaxModeLength);
    if (standard) {
        Attach(standard);
        return 0;
    }

    FILE* f = std::fopen(m_osName.constData(), FopenMode(m_mode).constData());
    if (!f)
        return -1;
    // glibc ignores the size when it allocates the buffer itself, so the buffer is ours.
    m_streamBuffer.clear();
    // setvbuf must come before any other operation on the stream, and the buffer must outlive it;
    // Close therefore clears the buffer only after fclose.
    if (bufferSize > 0) {
        m_streamBuffer.resize(bufferSize);
        std::setvbuf(f, m_streamBuffer.data(), _IOFBF, static_cast<std::size_t>(bufferSize));
    }
    ChangeOpenStreams(+1);
    m_stream = f;
    m_open = true;
    m_hasHeldInput = false;
    m_heldOutput = false;
    return 0;
}

int CIOFileBase::Open(const QString& name, const QString& mode)
{
    return OpenImpl(name, nullptr, mode, 0, false);
}

int CIOFileBase::OpenA(const QByteArray& name, const QByteArray& mode)
{
    return OpenImpl(QString(), &name, QString::fromLatin1(mode), 0, true);
}

int CIOFileBase::OpenBuffered(const QString& name, const QString& mode, int bufferSize)
{
    return OpenImpl(name, nullptr, mode, bufferSize, false);
}

int CIOFileBase::OpenBufferedA(const QByteArray& name, const QByteArray& mode, int bufferSize)
{
    return OpenImpl(QString(), &name, QString::fromLatin1(mode), bufferSize, true);
}

int CIOFileBase::Reopen()
{
    // The bytes last given to fopen, so that an 8-bit name that is not valid UTF-8 reopens too.
    const QString name = m_fileName;
    // A copy is required: OpenImpl takes the name by pointer and StoreName assigns to m_osName
    // while reading it. The buffer size is not remembered, so a reopened file gets the library's
    // default buffering.
    const QByteArray osName = m_osName;
    const int result = OpenImpl(QString(), &osName, m_mode, 0, false);
    // StoreName has just rebuilt m_fileName by decoding the bytes, which need not give back the
    // original text.
    m_fileName = name;
    return result;
}

int CIOFileBase::Close()
{
    if (!m_open)
        return 0;
    // Held output has to reach the stream while it is still open, ahead of the fflush or fclose
    // below.
    if (m_heldOutput)
        WriteHeldOutput();
    m_hasHeldInput = false;
    if (m_stream == stdin)
        return 0;
    if (m_stream == stdout || m_stream == stderr)
        return std::fflush(m_stream);
    const int result = std::fclose(m_stream);
    m_streamBuffer.clear();
    m_stream = nullptr;
    m_open = false;
    // Counted down even when fclose reports an error, since the stream is unusable afterwards
    // either way.
    ChangeOpenStreams(-1);
    return result;
}

int CIOFileBase::Flush()
{
    return std::fflush(Use(false));
}

std::int64_t CIOFileBase::Tell()
{
    return ftello(Use(false));
}

int CIOFileBase::Seek(std::int64_t offset, int origin)
{
    // Use writes held output at the old position before the move; the held input unit belongs to
    // that position too and is dropped.
    FILE* f = Use(false);
    m_hasHeldInput = false;
    return fseeko(f, static_cast<off_t>(offset), origin) == 0 ? 0 : -1;
}

int CIOFileBase::Eof()
{
    return std::feof(Use(false));
}

int CIOFileBase::Error()
{
    return std::ferror(Use(false));
}

int CIOFileBase::Stat(struct stat& out)
{
    FILE* f = Use(false);
    // fstat sees only what has reached the system. Call Flush first if bytes still in the stream's
    // buffer must count; GetLength includes them because seeking flushes.
    return fstat(fileno(f), &out) == 0 ? 0 : -1;
}

std::int64_t CIOFileBase::GetLength()
{
    FILE* f = Use(false);
    const off_t position = ftello(f);
    // A stream that cannot seek, such as a pipe, ends here with -1. The held input unit is kept
    // because the position is restored, but the seek discards bytes pushed back with Ungetc.
    if (position < 0 || fseeko(f, 0, SEEK_END) != 0)
        return -1;
    const off_t length = ftello(f);
    fseeko(f, position, SEEK_SET);
    return length;
}

std::size_t CIOFileBase::RawRead(void* buffer, std::size_t itemSize, std::size_t count)
{
    return std::fread(buffer, itemSize, count, m_stream);
}

std::size_t CIOFileBase::RawWrite(const void* buffer, std::size_t itemSize, std::size_t count)
{
    return std::fwrite(buffer, itemSize, count, m_stream);
}

// Large blocks go in pieces of at most kBlockPiece bytes, piece after piece, until all is
// moved or a piece moves nothing.
namespace {

// Moves total bytes in pieces of at most kBlockPiece bytes until all are moved or a piece
// moves nothing; the bytes moved.
template <typename MovePiece>
std::size_t MoveInPieces(std::size_t total, MovePiece move)
{
    std::size_t moved = 0;
    while (moved < total) {
        // A short piece does not end the loop; only a piece of 0 does, which stops it at end of
        // file or on an error.
        const std::size_t got = move(moved, std::min(total - moved, CIOFileBase::kBlockPiece));
        moved += got;
        if (got == 0)
            break;
    }
    return moved;
}

} // namespace

std::size_t CIOFileBase::Read(void* buffer, std::size_t itemSize, std::size_t count)
{
    Use(false);
    // The division tests whether itemSize * count would overflow, without computing it; such a
    // request moves nothing.
    if (itemSize == 0 || count == 0 || count > std::numeric_limits<std::size_t>::max() / itemSize)
        return 0;
    const std::size_t total = itemSize * count;
    if (total < kBlockPiece)
        return RawRead(buffer, itemSize, count);
    auto* p = static_cast<unsigned char*>(buffer);
    // Pieces are counted in bytes, and the division leaves whole items. With 4-byte items and
    // 45,000,000 bytes wanted, a file of 30,000,002 bytes yields pieces of 20,000,000, 10,000,002
    // and 0, hence 7,500,000 items; the last two bytes are in the buffer but uncounted.
    return MoveInPieces(total, [&](std::size_t at, std::size_t piece) { return RawRead(p + at, 1, piece); })
           / itemSize;
}

std::size_t CIOFileBase::ReadBytes(void* buffer, std::size_t n)
{
    return Read(buffer, 1, n);
}

std::size_t CIOFileBase::Write(const void* buffer, std::size_t itemSize, std::size_t count)
{
    Use(false);
    if (itemSize == 0 || count == 0 || count > std::numeric_limits<std::size_t>::max() / itemSize)
        return 0;
    const std::size_t total = itemSize * count;
    if (total < kBlockPiece)
        return RawWrite(buffer, itemSize, count);
    const auto* p = static_cast<const unsigned char*>(buffer);
    return MoveInPieces(total, [&](std::size_t at, std::size_t piece) { return RawWrite(p + at, 1, piece); })
           / itemSize;
}

std::size_t CIOFileBase::WriteBytes(const void* buffer, std::size_t n)
{
    return Write(buffer, 1, n);
}

int CIOFileBase::OpenStreamCount()
{
    const std::lock_guard<std::mutex> guard(g_countLock);
    return g_openStreams;
}

// ---------------------------------------------------------------------------------------------
// CIOFile: the plain stream operations (bytes, and UTF-16LE units for the wide ones)

std::size_t CIOFile::WriteUnits16(FILE* f, QStringView text)
{
    std::size_t written = 0;
    for (const QChar c : text) {
        // A unit of which only one byte went out is not counted, so callers detect failure by
        // comparing the result with the text's size.
        if (!WriteUnit16(f, c.unicode()))
            break;
        ++written;
    }
    return written;
}

std::int32_t CIOFile::ReadUtf8Tail(FILE* f, int lead)
{
    int length;
    std::uint32_t value;
    // The lead byte gives the length and the top bits of the value. For E2 82 AC the value starts
    // at 2, becomes 0x82 and ends as 0x20AC. ReadUtf8Value handles leads below 0xE0 itself, so
    // from there the length is at least 3.
    if (lead < 0xE0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead < 0xF8) {
        length = 4;
        value = lead & 0x07;
    } else if (lead < 0xFC) {
        length = 5;
        value = lead & 0x03;
    } else {
        length = 6;
        value = lead & 0x01;
    }
    for (int i = 1; i < length; ++i) {
        const int c = getc_unlocked(f);
        if (c == EOF)
            return -1; // a sequence cut off by the end of the file is not a character
        value = (value << 6) | (c & 0x3F);
    }
    // 0xFE and 0xFF give 0 after their five following bytes are consumed. The longest other form
    // holds 31 bits, so no value can be mistaken for the -1 of end of data.
    if (lead >= 0xFE)
        return 0;
    return static_cast<std::int32_t>(value);
}

bool CIOFile::GetsBytes(FILE* f, QByteArray& out, int n)
{
    out.truncate(0); // keeps the caller's buffer
    if (n <= 0)
        return false;
    // Bytes are gathered locally to avoid an append per byte. The unlocked calls take no stream
    // lock, so two threads must not use one file at the same time.
    char buffer[512];
    int pending = 0;
    int count = 0;
    while (count < n - 1) {
        const int c = getc_unlocked(f);
        if (c == EOF)
            break;
        buffer[pending++] = static_cast<char>(c);
        ++count;
        // Emptied as soon as it is full and before the LF test, so the next store always has room.
        if (pending == int(sizeof buffer)) {
            out.append(buffer, pending);
            pending = 0;
        }
        if (c == '\n')
            break;
    }
    out.append(buffer, pending);
    // An n of 1 leaves no room for a character and succeeds with empty output, even at the end of
    // the file, as fgets does.
    return count > 0 || n == 1;
}

bool CIOFile::GetsA(QByteArray& out, int n)
{
    return GetsBytes(Use(true), out, n);
}

bool CIOFile::GetsW(QString& out, int n)
{
    FILE* f = Use(false);
    out.truncate(0);
    if (n <= 0)
        return false;
    int count = 0;
    while (count < n - 1) {
        int u;
        // A unit decoded ahead comes before anything still in the stream, and counts towards n
        // like any other.
        if (m_hasHeldInput) {
            m_hasHeldInput = false;
            u = m_heldInput;
        } else {
            u = ReadUnit16(f);
            if (u < 0)
                break;
        }
        out.append(QChar(char16_t(u)));
        ++count;
        if (u == '\n')
            break;
    }
    return count > 0 || n == 1;
}

int CIOFile::PutsA(QByteArrayView text)
{
    FILE* f = Use(true);
    // Tested after Use, so a closed object throws even for empty text.
    if (text.isEmpty())
        return 0;
    return std::fwrite(text.data(), 1, std::size_t(text.size()), f) == std::size_t(text.size()) ? 0 : kEof;
}

int CIOFile::PutsW(QStringView text)
{
    FILE* f = Use(false);
    return WriteUnits16(f, text) == std::size_t(text.size()) ? 0 : kWeof;
}

int CIOFile::GetcA()
{
    const int c = getc_unlocked(Use(true));
    return c == EOF ? kEof : c;
}

int CIOFile::GetcW()
{
    FILE* f = Use(false);
    if (m_hasHeldInput) {
        m_hasHeldInput = false;
        return m_heldInput;
    }
    const int u = ReadUnit16(f);
    // A unit 0xFFFF in the data looks the same as the end here; Eof tells them apart.
    return u < 0 ? kWeof : u;
}

int CIOFile::PutcA(int c)
{
    const int r = putc_unlocked(c, Use(true));
    // putc returns the byte as an unsigned char, so a c of -1 writes 0xFF and returns 255, not
    // kEof.
    return r == EOF ? kEof : r;
}

int CIOFile::PutcW(char16_t c)
{
    return WriteUnit16(Use(false), c) ? c : kWeof;
}

int CIOFile::PutChar(char16_t c)
{
    return WriteUnit16(Use(false), c) ? c : kWeof;
}

int CIOFile::VPrintfA(QByteArrayView format, platform::FormatArgs args)
{
    FILE* f = Use(false);
    // The whole text is formatted in memory before the first byte is written. A partial write
    // gives -1, although some bytes may already be out.
    const QByteArray text = platform::VFormatA(format, args);
    const std::size_t written = text.isEmpty() ? 0 : std::fwrite(text.constData(), 1, std::size_t(text.size()), f);
    return written == std::size_t(text.size()) ? int(written) : -1;
}

int CIOFile::VPrintfW(QStringView format, platform::FormatArgs args)
{
    FILE* f = Use(false);
    const QString text = platform::VFormatW(format, args);
    return WriteUnits16(f, text) == std::size_t(text.size()) ? int(text.size()) : -1;
}

// ---------------------------------------------------------------------------------------------
// CIOFile: lines

bool CIOFile::GetLineA(QByteArray& out, int size)
{
    if (!GetsA(out, size))
        return false;
    // CR is removed only together with an LF in the same piece. With size 4, "ab\r\n" comes back
    // as "ab\r" and then as an empty line; ReadLineA joins such pieces.
    if (out.endsWith('\n')) {
        out.chop(1);
        if (out.endsWith('\r'))
            out.chop(1);
    }
    return true;
}

bool CIOFile::GetLineW(QString& out, int size)
{
    if (!GetsW(out, size))
        return false;
    if (out.endsWith(u'\n')) {
        out.chop(1);
        if (out.endsWith(u'\r'))
            out.chop(1);
    }
    return true;
}

int CIOFile::PutLineA(QByteArrayView text)
{
    const int result = PutsA(text);
    // PutsA is virtual, so both failure values are tested, although the version here returns only
    // kEof.
    if (result == kEof || result == kWeof)
        return result;
    return PutsA("\r\n");
}

namespace {

constexpr int kLinePiece = 1024;

// Reads pieces of at most kLinePiece-1 characters until one ends with LF. The LF goes, and
// the CR in front of it, also when the CR closed the previous piece. The first piece is read
// straight into the output, which is all there is to do for most lines.
template <typename Text, typename Gets>
int ReadWholeLine(Text& out, Gets gets)
{
    if (!gets(out)) {
        out.truncate(0);
        return -1;
    }
    if (out.endsWith('\n')) {
        out.chop(1);
        if (out.endsWith('\r'))
            out.chop(1);
        return 0;
    }
    Text piece;
    while (gets(piece)) {
        if (piece.endsWith('\n')) {
            piece.chop(1);
            if (piece.endsWith('\r'))
                piece.chop(1);
            else if (piece.isEmpty() && out.endsWith('\r'))
                out.chop(1);
            out.append(piece);
            return 0;
        }
        // An empty piece without LF means no progress, and going on could loop for ever.
        if (piece.isEmpty())
            break;
        out.append(piece);
    }
    // A last line without LF still counts as read; the next call then returns -1.
    return out.isEmpty() ? -1 : 0;
}

template <typename Text>
void TrimLineEnds(Text& text)
{
    qsizetype n = text.size();
    while (n > 0 && (text.at(n - 1) == '\r' || text.at(n - 1) == '\n'))
        --n;
    text.truncate(n);
}

} // namespace

int CIOFile::ReadLineW(QString& out)
{
    return ReadWholeLine(out, [this](QString& piece) { return GetsW(piece, kLinePiece); });
}

int CIOFile::ReadLineA(QByteArray& out)
{
    return ReadWholeLine(out, [this](QByteArray& piece) { return GetsA(piece, kLinePiece); });
}

int CIOFile::ReadLineTrimW(QString& out)
{
    const int result = ReadLineW(out);
    // Catches what ReadLineW leaves: "a\r\r\n" arrives as "a\r" and ends as "a". The result code
    // is taken before trimming, so a line of nothing but CRs still returns 0.
    TrimLineEnds(out);
    return result;
}

int CIOFile::ReadLineTrimA(QByteArray& out)
{
    const int result = ReadLineA(out);
    TrimLineEnds(out);
    return result;
}

int CIOFile::Ungetc(int c)
{
    // C guarantees room for one pushed-back byte only, and a successful Seek discards it.
    return std::ungetc(c, Use(true));
}

char32_t CIOFile::GetUtf8Char()
{
    const std::int32_t value = ReadUtf8Value(Use(false));
    return value < 0 ? char32_t(0xFFFF) : char32_t(value);
}
