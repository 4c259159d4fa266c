#pragma once
// The ZIP layer: reading password-protected archives from memory (over libzip) and writing them
// (deflate through zlib, traditional PKWARE encryption, data descriptors: general-purpose flag 9).
// The writer is ours because the libzip of this platform cannot encipher; the reader is checked
// against it by the tests.

#include <QByteArray>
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
    // The password of every later extraction (bytes as given; empty means none).
    void SetPassword(const QByteArray& password);
    // The index of the entry with exactly that name; -1 when missing or closed.
    int FindFile(const QString& name) const;
    // The number of entries; 0 when closed.
    int Count() const;
    // The stored name of the entry; empty when out of range or closed.
    QString GetFileName(int index) const;
    // Unzips the entry into out (read in 64 KiB pieces). Throws CZipException for a bad index,
    // a wrong password, a damaged entry or a size that does not match its header.
    void ExtractToMemory(int index, QByteArray& out) const;
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }

private:
    zip_t* m_zip = nullptr;
    QByteArray m_password;
};

// Builds an archive in memory: every entry deflated and enciphered with the password.
class CZipWriter
{
public:
    explicit CZipWriter(QByteArray password);
    // Adds one entry (names are stored as given, ASCII expected). Throws CZipException when
    // deflating fails.
    void Add(const QString& name, const QByteArray& data);
    // The whole archive (central directory and end record appended); the writer is then empty.
    QByteArray Finish();

private:
    struct Entry { QByteArray name; quint32 crc; quint32 compressed; quint32 size; quint32 offset; };
    QByteArray m_password;
    QByteArray m_out;
    std::vector<Entry> m_entries;
};
