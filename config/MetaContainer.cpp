/*
 * Swaps or appends one entry of a ZIP container by splicing raw bytes. ReadZipLayout turns the end
 * record and central directory into entry records that know their byte range; ReplaceEntry runs it
 * on the document and again on a one-entry archive packed for the new data. A trial extraction
 * tests the password before anything is built. Local parts then gather in one buffer and their
 * directory records, with corrected offsets, in another; both are joined with a new end record and
 * the old archive comment. The whole archive is held in memory, and the document is written in the
 * last step.
 */
#include "config/MetaContainer.h"

#include "core/KestrinFileSystem/CTargetFile.h"
#include "platform/Format.h"
#include "platform/ZipArchive.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr int kCentralFixed = 46;
constexpr int kEndFixed = 22;

// Assembled byte by byte, since ZIP fields are little-endian and may sit at odd addresses: the
// bytes 50 4B 05 06 give 0x06054b50. The caller must make sure that at + 3 lies inside b.
std::uint32_t ZipU32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t ZipU16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint16_t(p[0] | p[1] << 8);
}

void PutU32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void PutU16(QByteArray& b, qsizetype at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

struct CZipEntryRecord
{
    QByteArray central;  // the whole central-directory record
    QString name;
    std::uint32_t localOffset = 0;
    std::uint32_t compressed = 0;
    // General purpose bits: bit 0 marks an encrypted entry, bit 11 (0x0800) a UTF-8 name.
    std::uint16_t flags = 0;
    qsizetype localEnd = 0; // where the entry's stored bytes (header, data, descriptor) end
};

struct CZipLayout
{
    std::vector<CZipEntryRecord> entries;
    std::uint32_t centralOffset = 0;
    QByteArray comment;
};

// Reads the central directory of a single-disk archive without 64-bit records. False when the
// bytes are not such an archive.
bool ReadZipLayout(const QByteArray& bytes, CZipLayout& layout)
{
    const qsizetype size = bytes.size();
    if (size < kEndFixed)
        return false;
    qsizetype end = -1;
    // A comment of at most 65535 bytes may follow the end record, so the search starts at the last
    // possible place and goes back that far. Demanding that record and comment together end
    // exactly at the file's end filters out a chance signature inside other data.
    const qsizetype lowest = std::max<qsizetype>(0, size - kEndFixed - 0xFFFF);
    for (qsizetype at = size - kEndFixed; at >= lowest; --at) {
        if (ZipU32(bytes, at) == kEndSig && at + kEndFixed + ZipU16(bytes, at + 20) == size) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    const std::uint16_t disk = ZipU16(bytes, end + 4);
    const std::uint16_t centralDisk = ZipU16(bytes, end + 6);
    const std::uint16_t onDisk = ZipU16(bytes, end + 8);
    const std::uint16_t total = ZipU16(bytes, end + 10);
    const std::uint32_t centralSize = ZipU32(bytes, end + 12);
    const std::uint32_t centralOffset = ZipU32(bytes, end + 16);
    // A field of all ones means that the real number sits in a 64-bit record, which is not handled
    // here. Offset and size are widened before they are added.
    if (disk != 0 || centralDisk != 0 || onDisk != total || total == 0xFFFF || centralOffset == 0xFFFFFFFFu
        || qsizetype(centralOffset) + qsizetype(centralSize) > end)
        return false;
    layout.centralOffset = centralOffset;
    layout.comment = bytes.mid(end + kEndFixed);
    layout.entries.clear();
    qsizetype at = centralOffset;
    for (int i = 0; i < total; ++i) {
        if (at + kCentralFixed > end || ZipU32(bytes, at) != kCentralSig)
            return false;
        // A record is 46 fixed bytes plus name, extra field and comment: with lengths 8, 0 and 0
        // the next one starts 54 bytes on.
        const qsizetype length = kCentralFixed + ZipU16(bytes, at + 28) + ZipU16(bytes, at + 30) + ZipU16(bytes, at + 32);
        if (at + length > end)
            return false;
        CZipEntryRecord e;
        e.central = bytes.mid(at, length);
        e.flags = ZipU16(bytes, at + 8);
        e.compressed = ZipU32(bytes, at + 20);
        e.localOffset = ZipU32(bytes, at + 42);
        const QByteArray rawName = bytes.mid(at + kCentralFixed, ZipU16(bytes, at + 28));
        e.name = (e.flags & 0x0800) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        if (e.compressed == 0xFFFFFFFFu || e.localOffset == 0xFFFFFFFFu || e.localOffset + 30ull > centralOffset
            || ZipU32(bytes, e.localOffset) != kLocalSig)
            return false;
        layout.entries.push_back(std::move(e));
        at += length;
    }
    // Each entry's stored bytes run up to the next entry's header (or the central directory),
    // so a data descriptor after the data is carried along.
    std::vector<std::uint32_t> starts;
    for (const CZipEntryRecord& e : layout.entries)
        starts.push_back(e.localOffset);
    std::sort(starts.begin(), starts.end());
    for (CZipEntryRecord& e : layout.entries) {
        // upper_bound finds the first start strictly beyond this one. With starts 0, 120 and 300
        // and the directory at 500, the entry at 120 ends at 300 and the one at 300 ends at 500.
        // Sorting is needed because the directory need not follow file order.
        const auto next = std::upper_bound(starts.begin(), starts.end(), e.localOffset);
        e.localEnd = next == starts.end() ? qsizetype(centralOffset) : qsizetype(*next);
        // The local header has name and extra lengths of its own, and the extra length can differ
        // from the directory's, so the data start is computed from these.
        const qsizetype dataStart = qsizetype(e.localOffset) + 30 + ZipU16(bytes, e.localOffset + 26)
                                    + ZipU16(bytes, e.localOffset + 28);
        if (dataStart + qsizetype(e.compressed) > e.localEnd)
            return false;
    }
    return true;
}

} // namespace

namespace metacontainer {

bool ReplaceEntry(const QString& path, const QString& entryName, const QByteArray& data,
                  const QByteArray& password, QString& error)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        error = platform::FormatW(u"A(z) '%s' fájl nem található.", path);
        return false;
    }
    // A file marked read-only stays as it is, whoever runs the program.
    if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner)) {
        error = platform::FormatW(u"A(z) '%s' fájl írásvédett.", path);
        return false;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        error = platform::FormatW(u"A(z) '%s' fájl nem olvasható: %s", path, in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();

    CZipLayout layout;
    if (!ReadZipLayout(bytes, layout)) {
        error = platform::FormatW(u"A(z) '%s' fájl nem dokumentum, vagy sérült.", path);
        return false;
    }
    // The key must open the container's entries: an entry enciphered with our key beside others
    // that need another one would make the document unreadable.
    int probe = -1;
    // The probe is the encrypted entry about to be replaced if there is one, otherwise the
    // smallest encrypted entry, which costs least to unpack. Without encrypted entries probe stays
    // -1 and there is nothing to test the key on.
    for (int i = 0; i < int(layout.entries.size()); ++i) {
        const CZipEntryRecord& e = layout.entries[std::size_t(i)];
        if (!(e.flags & 1))
            continue;
        if (e.name == entryName) {
            probe = i;
            break;
        }
        if (probe < 0 || e.compressed < layout.entries[std::size_t(probe)].compressed)
            probe = i;
    }
    if (probe >= 0) {
        CZipArchive archive;
        if (!archive.OpenFromMemory(bytes.constData(), std::size_t(bytes.size()))) {
            error = platform::FormatW(u"A(z) '%s' fájl nem dokumentum, vagy sérült.", path);
            return false;
        }
        archive.SetPassword(password);
        try {
            QByteArray ignored;
            archive.ExtractToMemory(archive.FindFile(layout.entries[std::size_t(probe)].name), ignored);
        } catch (const CZipException&) {
            archive.Close();
            error = platform::FormatW(u"A(z) '%s' dokumentum nem nyitható meg: a kulcsa eltér, vagy a fájl sérült.", path);
            return false;
        }
    }

    // The new entry, packed alone, then taken out of its one-entry archive.
    CZipLayout single;
    QByteArray packed;
    try {
        CZipWriter writer(password);
        writer.SetLevel(CZipWriter::kLevelDefault);
        writer.SetTime(QDateTime::currentDateTime());
        writer.Add(entryName, data);
        packed = writer.Finish();
    } catch (const CZipException& e) {
        error = e.Message();
        return false;
    }
    if (!ReadZipLayout(packed, single) || single.entries.size() != 1) {
        error = QStringLiteral("ZIP: the new entry could not be packed");
        return false;
    }
    const CZipEntryRecord& fresh = single.entries.front();
    const QByteArray freshLocal = packed.mid(fresh.localOffset, fresh.localEnd - fresh.localOffset);

    QByteArray out;
    out.reserve(bytes.size() + freshLocal.size());
    QByteArray central;
    int count = 0;
    bool replaced = false;
    // Offset 42 of a directory record holds the position of its local header. That is the size of
    // out before local is appended, so the patch must come first. The record is passed by value,
    // which leaves the parsed layout unchanged.
    auto addRecord = [&](const QByteArray& local, QByteArray record) {
        PutU32(record, 42, std::uint32_t(out.size()));
        out += local;
        central += record;
        ++count;
    };
    for (const CZipEntryRecord& e : layout.entries) {
        if (e.name == entryName) {
            if (!replaced)
                addRecord(freshLocal, fresh.central);
            replaced = true;
            continue;
        }
        addRecord(bytes.mid(e.localOffset, e.localEnd - e.localOffset), e.central);
    }
    if (!replaced)
        addRecord(freshLocal, fresh.central);
    // Sizes and offsets must fit 32 bits, and a count of 0xFFFF is the 64-bit mark that
    // ReadZipLayout refuses, so 65534 entries is the limit. The offsets already narrowed above are
    // covered, because nothing has been written yet.
    if (out.size() + central.size() > 0xFFFFFFFFll || count > 0xFFFE) {
        error = QStringLiteral("ZIP: archive too large");
        return false;
    }
    const std::uint32_t centralOffset = std::uint32_t(out.size());
    out += central;
    // Zero filling leaves both disk numbers at 0, the single-disk form ReadZipLayout expects.
    QByteArray end(kEndFixed, '\0');
    PutU32(end, 0, kEndSig);
    PutU16(end, 8, std::uint16_t(count));
    PutU16(end, 10, std::uint16_t(count));
    PutU32(end, 12, std::uint32_t(central.size()));
    PutU32(end, 16, centralOffset);
    PutU16(end, 20, std::uint16_t(layout.comment.size()));
    out += end;
    out += layout.comment;

    // A temporary file beside the document, renamed over it when complete (never written
    // through a link).
    QString reason;
    if (WriteFileSafely(path, out, reason))
        return true;
    // A refused link brings its own complete message, which is passed on without the wrapper.
    error = reason == LinkRefusedMessage() ? reason : platform::FormatW(u"A(z) '%s' fájl nem írható: %s", path, reason);
    return false;
}

} // namespace metacontainer
