/*
 * Finds, reads and sets one flag bit inside a binary Word document without interpreting the rest
 * of it. CCompoundFile walks the container from its header through the allocation table and the
 * directory to the first bytes of the "WordDocument" stream, and yields a plain file offset or -1.
 * The two readers and the writer share that offset: the readers test the bit there, and the writer
 * changes it in a copy held in memory before the file is replaced.
 */
#include "integrations/word/DocFileHeader.h"

#include "core/KestrinFileSystem/CTargetFile.h"

#include <QFile>
#include <QtEndian>

#include <vector>

namespace {

// U32 also returns this value for a read outside the file, so a bad offset looks like an unused
// sector and ends a chain.
constexpr quint32 kCfbFree = 0xFFFFFFFFu;
constexpr quint32 kCfbEndOfChain = 0xFFFFFFFEu;
// Sector numbers above this limit are markers such as the two values above, not positions in the
// file.
constexpr quint32 kCfbMaxRegular = 0xFFFFFFFAu;
// The flags word of the File Information Block and its "read-only recommended" bit.
constexpr qsizetype kFibFlagsOffset = 0x0A;
constexpr quint16 kFibReadOnlyRecommended = 0x0400;
// wIdent of a Word 97 and later document.
constexpr quint16 kFibIdent = 0xA5EC;

QString DocBad()
{
    return QStringLiteral("A dokumentum nem Word 97-2003 formátumú (.doc) fájl.");
}

// A compound file read from bytes: sectors, the allocation table and the directory, every
// index checked against the file's size and every chain bounded by the sector count.
class CCompoundFile
{
public:
    // Only a reference is kept, so the bytes must outlive this object.
    explicit CCompoundFile(const QByteArray& bytes) : m_bytes(bytes) {}

    // The byte offset in the file of the flags word of the "WordDocument" stream's FIB; -1 when
    // the file is no compound file with that stream.
    qsizetype FibFlagsOffset()
    {
        static const char magic[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
        // The header takes 512 bytes; with that size assured, the fixed header reads below stay
        // inside the data.
        if (m_bytes.size() < 512 || !m_bytes.startsWith(QByteArray::fromRawData(magic, 8)))
            return -1;
        // Sizes are stored as powers of two: 9 means 512-byte sectors, 12 means 4096, and the mini
        // shift of 6 means 64.
        const quint16 sectorShift = U16(0x1E);
        const quint16 miniShift = U16(0x20);
        if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6)
            return -1;
        m_sectorSize = qsizetype(1) << sectorShift;
        // The header fills the place of one sector, and a partial sector at the end is not
        // counted. A file of 10240 bytes with 512-byte sectors has 19, numbered 0 to 18, and
        // sector 18 ends exactly at byte 10240.
        m_sectorCount = (m_bytes.size() - m_sectorSize) / m_sectorSize;
        if (m_sectorCount <= 0 || !ReadFatSectors())
            return -1;
        // The directory: the "WordDocument" stream and the root (which holds the mini stream).
        const std::vector<quint32> directory = Chain(U32(0x30));
        quint32 rootStart = kCfbEndOfChain;
        quint32 start = kCfbEndOfChain;
        quint64 size = 0;
        bool found = false;
        const qsizetype perSector = m_sectorSize / 128;
        // Directory entries are 128 bytes long and run on along the chain. With 512-byte sectors
        // there are four in each, so entry 5 lies 128 bytes into the chain's second sector.
        for (qsizetype i = 0; i < qsizetype(directory.size()) * perSector; ++i) {
            const qsizetype entry = SectorOffset(directory[size_t(i / perSector)]) + (i % perSector) * 128;
            const quint16 nameBytes = U16(entry + 64);
            const quint8 type = quint8(m_bytes.at(entry + 66));
            // Type 5 is the root entry and type 2 a stream. The root's start sector is where the
            // mini stream begins.
            if (type == 5)
                rootStart = U32(entry + 116);
            if (type != 2 || nameBytes < 2 || nameBytes > 64)
                continue;
            // The stored length is in bytes and includes the terminating null: "WordDocument" has
            // 26, and 26 / 2 - 1 gives its 12 characters.
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(m_bytes.constData() + entry),
                                                    nameBytes / 2 - 1);
            if (name == u"WordDocument") {
                start = U32(entry + 116);
                // The upper half of the size counts only in files with 4096-byte sectors; with
                // 512-byte sectors it is ignored.
                size = quint64(U32(entry + 120)) | (m_sectorSize == 512 ? 0 : quint64(U32(entry + 124)) << 32);
                found = true;
            }
        }
        if (!found || size < 0x20)
            return -1;
        qsizetype offset = -1;
        // The header gives the size from which a stream lies in ordinary sectors; smaller ones lie
        // in the mini stream. The flags word is near the start, so the stream's first sector is
        // enough and its chain need not be followed.
        if (size >= U32(0x38)) {
            if (start > kCfbMaxRegular || qsizetype(start) >= m_sectorCount)
                return -1;
            offset = SectorOffset(start);
        } else {
            // In the mini stream: 64-byte sectors inside the root's chain.
            const std::vector<quint32> mini = Chain(rootStart);
            // For start 10 and 512-byte sectors, at is 640, which is sector 1 of the root's chain,
            // 128 bytes in. A mini sector never straddles two sectors, because both sector sizes
            // are multiples of 64.
            const quint64 at = quint64(start) << miniShift;
            const quint64 index = at / quint64(m_sectorSize);
            if (start > kCfbMaxRegular || index >= mini.size())
                return -1;
            offset = SectorOffset(mini[size_t(index)]) + qsizetype(at % quint64(m_sectorSize));
        }
        // The identifier confirms that the stream really begins with the expected header before an
        // offset is handed out that the writer will change.
        if (offset < 0 || offset + kFibFlagsOffset + 2 > m_bytes.size() || U16(offset) != kFibIdent)
            return -1;
        return offset + kFibFlagsOffset;
    }

private:
    quint16 U16(qsizetype at) const
    {
        // The fallback 0 differs from kFibIdent, so a read past the end cannot pass as a Word
        // header.
        return at >= 0 && at + 2 <= m_bytes.size() ? qFromLittleEndian<quint16>(m_bytes.constData() + at) : 0;
    }
    quint32 U32(qsizetype at) const
    {
        return at >= 0 && at + 4 <= m_bytes.size() ? qFromLittleEndian<quint32>(m_bytes.constData() + at) : kCfbFree;
    }
    // The 1 added skips the header: with 512-byte sectors, sector 3 starts at byte 2048.
    qsizetype SectorOffset(quint32 sector) const { return (qsizetype(sector) + 1) * m_sectorSize; }
    bool ValidSector(quint32 sector) const { return sector <= kCfbMaxRegular && qsizetype(sector) < m_sectorCount; }

    // The sectors of the allocation table: 109 in the header, the rest in the DIFAT chain.
    bool ReadFatSectors()
    {
        const quint32 count = U32(0x2C);
        for (int i = 0; i < 109 && m_fat.size() < count; ++i)
            m_fat.push_back(U32(0x4C + 4 * i));
        quint32 difat = U32(0x44);
        // The last slot of each DIFAT sector links to the next one, which leaves 127 table entries
        // in a 512-byte sector.
        const qsizetype perSector = m_sectorSize / 4 - 1;
        for (qsizetype steps = 0; m_fat.size() < count && ValidSector(difat); ++steps) {
            // A DIFAT chain that loops would otherwise go on until count entries had been
            // gathered, and count comes from the file.
            if (steps > m_sectorCount)
                return false;
            for (qsizetype i = 0; i < perSector && m_fat.size() < count; ++i)
                m_fat.push_back(U32(SectorOffset(difat) + 4 * i));
            difat = U32(SectorOffset(difat) + 4 * perSector);
        }
        if (m_fat.size() != count)
            return false;
        // Next reads table sectors without checking them again, so every one must be valid before
        // a chain is followed.
        for (quint32 sector : m_fat)
            if (!ValidSector(sector))
                return false;
        return true;
    }
    quint32 Next(quint32 sector) const
    {
        // Each table slot is 4 bytes. With 512-byte sectors, the link of sector 300 is slot 44 of
        // the table's third sector, as 300 = 2 * 128 + 44.
        const qsizetype perSector = m_sectorSize / 4;
        const qsizetype which = qsizetype(sector) / perSector;
        if (which >= qsizetype(m_fat.size()))
            return kCfbFree;
        return U32(SectorOffset(m_fat[size_t(which)]) + 4 * (qsizetype(sector) % perSector));
    }
    // The chain from the sector; it stops at a bad link or once it is longer than the file.
    std::vector<quint32> Chain(quint32 sector) const
    {
        // A broken chain is returned as far as it got, with no error; callers work from the length
        // they receive.
        std::vector<quint32> chain;
        while (ValidSector(sector) && qsizetype(chain.size()) <= m_sectorCount) {
            chain.push_back(sector);
            sector = Next(sector);
        }
        return chain;
    }

    const QByteArray& m_bytes;
    qsizetype m_sectorSize = 512;
    qsizetype m_sectorCount = 0;
    std::vector<quint32> m_fat;
};

} // namespace

bool ReadDocReadOnlyRecommended(const QByteArray& bytes, bool& recommended, QString& error)
{
    // The result is false on failure too, so only the return value separates an unset flag from an
    // unreadable document.
    recommended = false;
    const qsizetype at = CCompoundFile(bytes).FibFlagsOffset();
    if (at < 0) {
        error = DocBad();
        return false;
    }
    recommended = (qFromLittleEndian<quint16>(bytes.constData() + at) & kFibReadOnlyRecommended) != 0;
    return true;
}

bool ReadDocReadOnlyRecommended(const QString& path, bool& recommended, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    return ReadDocReadOnlyRecommended(file.readAll(), recommended, error);
}

bool WriteDocReadOnlyRecommended(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    // The file is closed before WriteFileSafely replaces it, so this function holds no open handle
    // on the target.
    file.close();
    const qsizetype at = CCompoundFile(bytes).FibFlagsOffset();
    if (at < 0) {
        error = DocBad();
        return false;
    }
    // Only the one bit is added and the other flags keep their values: 0x1200 becomes 0x1600. The
    // file's length does not change, so no sector or table needs adjusting.
    const quint16 flags = qFromLittleEndian<quint16>(bytes.constData() + at) | kFibReadOnlyRecommended;
    qToLittleEndian<quint16>(flags, bytes.data() + at);
    return WriteFileSafely(path, bytes, error);
}
