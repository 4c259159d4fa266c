/*
 * Reads ZIP archives through libzip and writes new ones byte by byte with zlib and its own cipher.
 * On the reading side one libzip handle is shared by lookup, listing and extraction; opening
 * replaces it, closing clears it, and the password is kept apart so that it can be set before or
 * after opening. On the writing side entries are appended to one growing buffer while their sizes,
 * checksums and offsets are collected. Finish then turns that list into the central directory, so
 * it has to come after the last entry.
 */
#include "platform/ZipArchive.h"

#include <zip.h>
#include <zlib.h>

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// DOS time and date stored for every entry: 2025-01-01 12:00:00. A fixed stamp keeps packed
// archives identical from build to build; midday in winter converts to and from local time
// without a daylight-saving jump (the reader checks the header's last byte against it).
constexpr quint16 kZipFixedDosTime = 12u << 11;
// Packed as years since 1980, month and day: 45, 1 and 1 give 0x5A21.
constexpr quint16 kZipFixedDosDate = ((2025u - 1980u) << 9) | (1u << 5) | 1u;

// The table is built on the first call and shared afterwards; initialising a function-local static
// is thread-safe in C++. The returned reference stays valid, so a cipher may keep a bare pointer
// into it.
const std::array<quint32, 256>& CrcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            // Eight shifts, one per bit, with the polynomial folded in whenever a set bit drops
            // out. For n = 128 only the eighth shift drops a set bit, so the entry is the
            // polynomial itself.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The three keys of the traditional PKWARE cipher.
class CTradCipher
{
public:
    // Feeding the password through Update turns the fixed start values into the keys of this
    // password. The keys then move with every byte enciphered, so one object serves one entry,
    // from its first byte to its last.
    explicit CTradCipher(const QByteArray& password) : m_table(CrcTable().data())
    {
        for (char c : password)
            Update(static_cast<quint8>(c));
    }
    // The stream byte is taken before the keys move, and they move on the plain byte, not on the
    // enciphered one. A reader recovers the plain byte first and can then make the same step; any
    // other order would put the two out of step.
    quint8 Encrypt(quint8 plain)
    {
        const quint8 cipher = plain ^ Stream();
        Update(plain);
        return cipher;
    }

private:
    // A bare table step without the inversion before and after that zlib's crc32 applies, so that
    // function cannot replace it here.
    quint32 Crc(quint32 crc, quint8 b) const { return m_table[(crc ^ b) & 0xFF] ^ (crc >> 8); }
    quint8 Stream() const
    {
        // Held in 32 bits on purpose: t is at most 65535, and 65535 * 65534 still fits an unsigned
        // 32-bit value.
        const quint32 t = (m_k2 | 2u) & 0xFFFFu;
        return static_cast<quint8>((t * (t ^ 1u)) >> 8);
    }
    // The order matters: the second key takes the low byte of the new first key, and the third
    // takes the top byte of the new second key. The arithmetic relies on unsigned wrap-around.
    void Update(quint8 c)
    {
        m_k0 = Crc(m_k0, c);
        m_k1 = (m_k1 + (m_k0 & 0xFFu)) * 134775813u + 1u;
        m_k2 = Crc(m_k2, static_cast<quint8>(m_k1 >> 24));
    }
    const quint32* m_table;
    quint32 m_k0 = 0x12345678u, m_k1 = 0x23456789u, m_k2 = 0x34567890u;
};

// Low byte first, whatever the byte order of the machine; bits above the sixteenth are dropped.
// 0x1234 is written as 34 12.
void Put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Compresses in a single call, which works because the buffer is sized from deflateBound. The
// negative window size asks for raw deflate data without zlib's header and trailer, as ZIP entries
// hold it.
QByteArray Deflate(const QByteArray& data, int level)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CZipException(QStringLiteral("ZIP: deflateInit failed"));
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 16, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const auto produced = zs.total_out;
    // Ended before the result is tested, so that the throw below does not leak the stream's state.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw CZipException(QStringLiteral("ZIP: deflate failed"));
    out.truncate(qsizetype(produced));
    return out;
}

QString ZipError(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// The cast is needed because char may be signed; bytes from 0x80 up would then be negative and
// pass for ASCII.
bool IsAsciiName(const QByteArray& name)
{
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The file part of an entry name: after the last '/' or '\'.
QString ZipBaseName(const QString& name)
{
    // A missing separator counts as -1, so the later of the two wins: "a/b\c.txt" gives "c.txt". A
    // name ending in a separator gives an empty file part.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? name : name.mid(slash + 1);
}

} // namespace

CZipArchive::~CZipArchive()
{
    Close();
}

bool CZipArchive::OpenFromMemory(const void* data, std::size_t size)
{
    Close();
    if (!data || size == 0)
        return false;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip that it does not own the block and must not free it.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    // The archive takes over the source only when opening succeeds; after a failure it is still
    // ours to release.
    if (!m_zip)
        zip_source_free(source);
    zip_error_fini(&error);
    if (m_zip && !m_password.isEmpty())
        zip_set_default_password(m_zip, m_password.constData());
    return m_zip != nullptr;
}

bool CZipArchive::OpenFile(const QString& path)
{
    Close();
    if (path.isEmpty())
        return false;
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (m_zip && !m_password.isEmpty())
        zip_set_default_password(m_zip, m_password.constData());
    return m_zip != nullptr;
}

// Only the name loses its folder part, so a pattern containing '/' or '\' as a literal matches
// nothing. '?' stands for one UTF-16 unit. An empty pattern matches only an empty file part.
bool CZipArchive::WildcardMatch(const QString& pattern, const QString& name)
{
    // Iterative matcher with one back-tracking point per '*' (no recursion, linear memory).
    const QString text = ZipBaseName(name).toCaseFolded();
    const QString pat = pattern.toCaseFolded();
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pat.size() && (pat[p] == QLatin1Char('?') || pat[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pat.size() && pat[p] == QLatin1Char('*')) {
            // Remembers the star and lets it take nothing at first.
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            // On a mismatch the last star takes one more character and matching resumes right
            // after it. With "*.xml" and "a.b.xml" the first dot fails at "b"; the star then grows
            // to "a.b" and the rest fits.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Stars left at the end match an empty run, so "a*" accepts "a".
    while (p < pat.size() && pat[p] == QLatin1Char('*'))
        ++p;
    return p == pat.size();
}

std::vector<int> CZipArchive::FindMatches(const QString& pattern) const
{
    std::vector<int> found;
    const int n = Count();
    for (int i = 0; i < n; ++i)
        if (WildcardMatch(pattern, GetFileName(i)))
            found.push_back(i);
    return found;
}

// Lets libzip rewrite the archive into the same source it was opened from, then reads that source
// back. Each way out releases the source reference held here exactly once.
bool CZipArchive::RenameEntryInMemory(const QByteArray& archive, int index, const QString& newName,
                                      const QByteArray& password, QByteArray& out, QString& error)
{
    out.clear();
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &ze);
    zip_t* zip = source ? zip_open_from_source(source, 0, &ze) : nullptr;
    if (!zip) {
        error = ZipError(&ze);
        zip_error_fini(&ze);
        if (source)
            zip_source_free(source);
        return false;
    }
    zip_error_fini(&ze);
    // The source outlives the archive: the renamed archive is read back from it.
    zip_source_keep(source);
    if (!password.isEmpty())
        zip_set_default_password(zip, password.constData());
    // The negative index is ruled out before the unsigned cast. A failed zip_close leaves the
    // archive open, so discarding it is right for all three failures.
    if (index < 0 || zip_file_rename(zip, zip_uint64_t(index), newName.toUtf8().constData(), ZIP_FL_ENC_UTF_8) != 0
        || zip_close(zip) != 0) {
        error = ZipError(zip_get_error(zip));
        zip_discard(zip);
        zip_source_free(source);
        return false;
    }
    bool read = false;
    if (zip_source_open(source) == 0) {
        if (zip_source_seek(source, 0, SEEK_END) == 0) {
            const zip_int64_t size = zip_source_tell(source);
            // An empty result or one above INT32_MAX counts as a failure, and the whole size must
            // arrive in one read.
            if (size > 0 && size <= INT32_MAX && zip_source_seek(source, 0, SEEK_SET) == 0) {
                out.resize(qsizetype(size));
                read = zip_source_read(source, out.data(), zip_uint64_t(size)) == size;
            }
        }
        if (!read)
            error = ZipError(zip_source_error(source));
        zip_source_close(source);
    } else {
        error = ZipError(zip_source_error(source));
    }
    zip_source_free(source);
    if (!read)
        out.clear();
    return read;
}

// Reaches an archive that is already open as well as later ones, since both open methods apply the
// stored password again. A null pointer clears libzip's default password.
void CZipArchive::SetPassword(const QByteArray& password)
{
    m_password = password;
    if (m_zip)
        zip_set_default_password(m_zip, m_password.isEmpty() ? nullptr : m_password.constData());
}

int CZipArchive::FindFile(const QString& name) const
{
    if (!m_zip || name.isEmpty())
        return -1;
    // No case-folding flag is passed, so the spelling must match exactly, folder part included,
    // unlike in FindMatches.
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    return index < 0 || index > INT32_MAX ? -1 : int(index);
}

int CZipArchive::Count() const
{
    if (!m_zip)
        return 0;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    return n < 0 ? 0 : int(std::min<zip_int64_t>(n, INT32_MAX));
}

QString CZipArchive::GetFileName(int index) const
{
    if (!m_zip || index < 0 || index >= Count())
        return {};
    const char* name = zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

// Every throw leaves out empty, and once the entry is open each path closes it.
void CZipArchive::ExtractToMemory(int index, QByteArray& out, qint64 limit) const
{
    out.clear();
    if (!m_zip || index < 0 || index >= Count())
        throw CZipException(QStringLiteral("ZIP: no entry %1").arg(index));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw CZipException(QStringLiteral("ZIP: ") + ZipError(zip_get_error(m_zip)));
    // The stored size only sizes the first allocation; what is read decides the result.
    constexpr zip_uint64_t kPiece = 64 * 1024;
    // Tested before the entry is opened. With a limit of 100, an entry of 100 bytes passes and one
    // of 101 throws; a limit of 0 admits only empty entries.
    if (st.size > zip_uint64_t(INT32_MAX) - kPiece || (limit >= 0 && st.size > zip_uint64_t(limit)))
        throw CZipException(QStringLiteral("ZIP: entry too large"));
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw CZipException(QStringLiteral("ZIP: ") + ZipError(zip_get_error(m_zip)));
    out.reserve(qsizetype(st.size));
    QByteArray piece(qsizetype(kPiece), Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = zip_fread(file, piece.data(), kPiece);
        if (n < 0) {
            // The message is fetched before zip_fclose, because the error belongs to the open
            // entry.
            const QString message = QStringLiteral("ZIP: ") + ZipError(zip_file_get_error(file));
            zip_fclose(file);
            out.clear();
            throw CZipException(message);
        }
        if (n == 0)
            break;
        // Checked before appending, so the output never grows past the declared size.
        if (zip_uint64_t(out.size()) + zip_uint64_t(n) > st.size) {
            zip_fclose(file);
            out.clear();
            throw CZipException(QStringLiteral("ZIP: entry longer than its header says"));
        }
        out.append(piece.constData(), qsizetype(n));
    }
    const int rc = zip_fclose(file);
    // Catches an entry that ends early, as well as an error reported only on closing.
    if (rc != 0 || zip_uint64_t(out.size()) != st.size) {
        out.clear();
        throw CZipException(QStringLiteral("ZIP: damaged entry"));
    }
}

void CZipArchive::Close()
{
    if (m_zip) {
        // Discarding drops the handle without writing anything; the null pointer then makes a
        // second Close harmless.
        zip_discard(m_zip);
        m_zip = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------

CZipWriter::CZipWriter(QByteArray password)
    : m_password(std::move(password)), m_nDosTime(kZipFixedDosTime), m_nDosDate(kZipFixedDosDate)
{
}

void CZipWriter::SetLevel(int level)
{
    m_nLevel = level < 0 ? kLevelDefault : std::min(level, 9);
}

// Packs the stamp into two 16-bit values. 2025-03-04 05:06:07 local time gives date 23140 and time
// 10435, the 7 seconds becoming 6. An invalid date, or a year outside the 1980 to 2107 that seven
// bits can hold, leaves the earlier stamp in force.
void CZipWriter::SetTime(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107)
        return;
    m_nDosDate = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    m_nDosTime = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

// Empty data is still deflated, and enciphered when there is a password, unlike an empty file in
// AddFile.
void CZipWriter::Add(const QString& name, const QByteArray& data)
{
    AddEntry(name, data, !m_password.isEmpty(), false);
}

void CZipWriter::AddFile(const QString& name, const QString& diskPath)
{
    QFile file(diskPath);
    if (!file.open(QIODevice::ReadOnly))
        throw CZipException(QStringLiteral("ZIP: %1: %2").arg(diskPath, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CZipException(QStringLiteral("ZIP: %1: %2").arg(diskPath, file.errorString()));
    // A three-byte file with a password is stored and enciphered, taking 15 bytes with its
    // encryption header.
    AddEntry(name, data, !m_password.isEmpty() && !data.isEmpty(), data.size() < 5);
}

// The limit checks and the compression come before the first byte is appended, so a throw from
// them leaves the earlier entries intact and the writer usable.
void CZipWriter::AddEntry(const QString& name, const QByteArray& data, bool encrypt, bool store)
{
    Entry entry;
    entry.name = name.toUtf8();
    if (entry.name.size() > 0xFFFF || m_entries.size() >= 0xFFFF
        || quint64(m_out.size()) + quint64(data.size()) + 1024 > quint64(UINT32_MAX))
        throw CZipException(QStringLiteral("ZIP: archive too large"));
    entry.crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    entry.size = quint32(data.size());
    entry.offset = quint32(m_out.size());
    entry.method = store ? 0 : 8;
    entry.dosTime = m_nDosTime;
    entry.dosDate = m_nDosDate;
    // An enciphered entry with an ASCII name gets 9; a plain one with a non-ASCII name gets 0x808.
    entry.flags = quint16((encrypt ? 1u : 0u) | 8u | (IsAsciiName(entry.name) ? 0u : 0x800u));
    const QByteArray body = store ? data : Deflate(data, m_nLevel);

    QByteArray payload;
    if (encrypt) {
        // The 12-byte encryption header: filler derived from the entry (no randomness, so that
        // archives are reproducible) and, with data descriptors, the high byte of the time last.
        QByteArray header(12, '\0');
        // Mixing in the entry's position gives equal contents at different places in the archive
        // different filler.
        quint32 seed = entry.crc ^ 0x9E3779B9u ^ quint32(m_entries.size() * 2654435761u);
        for (int i = 0; i < 11; ++i) {
            seed = seed * 1103515245u + 12345u;
            header[i] = char(seed >> 16);
        }
        // Must agree with the time written in the local header below, because readers compare the
        // two to test the password.
        header[11] = char(m_nDosTime >> 8);
        // One cipher runs over header and body in turn; enciphering the header moves the keys on
        // to where the body starts.
        CTradCipher cipher(m_password);
        payload.resize(12 + body.size());
        char* out = payload.data();
        for (char c : header)
            *out++ = char(cipher.Encrypt(quint8(c)));
        for (char c : body)
            *out++ = char(cipher.Encrypt(quint8(c)));
    } else {
        payload = body;
    }
    // Counts the 12 header bytes too, since readers use it to find the end of the enciphered data.
    entry.compressed = quint32(payload.size());

    Put32(m_out, 0x04034B50u);
    Put16(m_out, 20);
    Put16(m_out, entry.flags);
    Put16(m_out, entry.method);
    Put16(m_out, m_nDosTime);
    Put16(m_out, m_nDosDate);
    // Checksum and both sizes stay zero here; the descriptor after the payload carries them, in
    // the same order.
    Put32(m_out, 0);
    Put32(m_out, 0);
    Put32(m_out, 0);
    Put16(m_out, quint32(entry.name.size()));
    Put16(m_out, 0);
    m_out.append(entry.name);
    m_out.append(payload);
    Put32(m_out, 0x08074B50u);
    Put32(m_out, entry.crc);
    Put32(m_out, entry.compressed);
    Put32(m_out, entry.size);
    m_entries.push_back(entry);
}

QByteArray CZipWriter::Finish()
{
    // Taken before the first record is appended, since the end record points back to this place.
    const quint32 directoryStart = quint32(m_out.size());
    for (const Entry& entry : m_entries) {
        Put32(m_out, 0x02014B50u);
        Put16(m_out, 20);
        Put16(m_out, 20);
        Put16(m_out, entry.flags);
        Put16(m_out, entry.method);
        Put16(m_out, entry.dosTime);
        Put16(m_out, entry.dosDate);
        Put32(m_out, entry.crc);
        Put32(m_out, entry.compressed);
        Put32(m_out, entry.size);
        Put16(m_out, quint32(entry.name.size()));
        Put16(m_out, 0);
        Put16(m_out, 0);
        Put16(m_out, 0);
        Put16(m_out, 0);
        Put32(m_out, 0);
        // Leads the reader from the directory record back to the entry's local header.
        Put32(m_out, entry.offset);
        m_out.append(entry.name);
    }
    // Computed before the end record is appended, which must not be counted in.
    const quint32 directorySize = quint32(m_out.size()) - directoryStart;
    Put32(m_out, 0x06054B50u);
    Put16(m_out, 0);
    Put16(m_out, 0);
    Put16(m_out, quint32(m_entries.size()));
    Put16(m_out, quint32(m_entries.size()));
    Put32(m_out, directorySize);
    Put32(m_out, directoryStart);
    Put16(m_out, 0);
    m_entries.clear();
    QByteArray result;
    // The swap empties the buffer without copying it; password, level and time stamp stay for the
    // next archive. With no entries the result is just the 22-byte end record.
    result.swap(m_out);
    return result;
}
