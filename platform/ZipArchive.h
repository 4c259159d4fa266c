#pragma once
// The ZIP layer: reading password-protected archives from memory or a file (over libzip) and
// writing them (deflate through zlib, traditional PKWARE encryption, data descriptors:
// general-purpose flag bits 0 and 3, bit 11 for names outside ASCII). The writer is our own so
// that packed archives come out byte for byte the same from build to build (fixed time stamp,
// derived encryption headers); libzip reads and writes the same cipher and the tests check the
// two against each other.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <vector>
#include <exception>

struct zip;
typedef struct zip zip_t;

// A failure of the ZIP layer (a broken archive, a wrong password, a damaged entry).
class CZipException : public std::exception
{
public:
    explicit CZipException(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A read-only archive over a block of memory the caller keeps alive while it is open.
class CZipArchive
{
public:
    CZipArchive() = default;
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Opens the archive over the block (not copied); false when it is not a readable archive.
    // An archive already open is closed first.
    bool OpenFromMemory(const void* data, std::size_t size);
    // Opens the archive file for reading; false when it is missing or not a readable archive.
    bool OpenFile(const QString& path);
    // The password of every later extraction (bytes as given; empty means none).
    void SetPassword(const QByteArray& password);
    // The index of the entry with exactly that name; -1 when missing or closed.
    int FindFile(const QString& name) const;
    // The indexes, in archive order, of the entries whose file name (the folder part ignored)
    // matches the wildcard pattern ('*' any run, '?' one character), regardless of case.
    std::vector<int> FindMatches(const QString& pattern) const;
    // True when the name (folder part ignored) matches the wildcard pattern, regardless of case.
    static bool WildcardMatch(const QString& pattern, const QString& name);
    // The archive's bytes with one entry renamed, into out (the caller writes them where they
    // belong). False with the reason, out empty.
    static bool RenameEntryInMemory(const QByteArray& archive, int index, const QString& newName,
                                    const QByteArray& password, QByteArray& out, QString& error);
    // The number of entries; 0 when closed.
    int Count() const;
    // The stored name of the entry; empty when out of range or closed.
    QString GetFileName(int index) const;
    // Unzips the entry into out (read in 64 KiB pieces). Throws CZipException for a bad index,
    // a wrong password, a damaged entry or a size that does not match its header; also for an
    // entry larger than limit bytes when limit >= 0 (nothing is read then).
    void ExtractToMemory(int index, QByteArray& out, qint64 limit = -1) const;
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }

private:
    zip_t* m_zip = nullptr;
    QByteArray m_password;
};

// Builds an archive in memory: entries deflated and enciphered with the password (none when
// the password is empty).
class CZipWriter
{
public:
    static constexpr int kLevelDefault = -1; // zlib's default level
    static constexpr int kLevelBest = 9;

    // Level kLevelBest and the fixed time stamp 2025-01-01 12:00 unless changed.
    explicit CZipWriter(QByteArray password);
    // The deflate level of later entries (kLevelDefault, 0 … 9).
    void SetLevel(int level);
    // The time stamp of later entries (local time, two-second steps as the format keeps it).
    void SetTime(const QDateTime& time);
    // Adds one entry under the name as given (UTF-8, flag bit 11 when not ASCII). Throws
    // CZipException when deflating fails or the archive would outgrow the format.
    void Add(const QString& name, const QByteArray& data);
    // Adds the file from disk with the safe options: an empty file unenciphered, a file under
    // 5 bytes stored. Throws CZipException when it cannot be read.
    void AddFile(const QString& name, const QString& diskPath);
    // The whole archive (central directory and end record appended); the writer is then empty.
    QByteArray Finish();

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc;
        quint32 compressed;
        quint32 size;
        quint32 offset;
        quint16 flags;
        quint16 method;
        quint16 dosTime;
        quint16 dosDate;
    };
    void AddEntry(const QString& name, const QByteArray& data, bool encrypt, bool store);
    QByteArray m_password;
    int m_nLevel = kLevelBest;
    quint16 m_nDosTime;
    quint16 m_nDosDate;
    QByteArray m_out;
    std::vector<Entry> m_entries;
};
