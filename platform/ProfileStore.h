#pragma once

// The per-user settings store that stands in for the registry key of the program. Sections
// are named as in the registry, with '\' between subkeys ("LocalSettings3\LawyerDlg"; '/'
// separates subkeys as well); values are strings, integers or binary. Kept in an ini file;
// every write reaches the file at once (through a temporary file and a rename), so a value
// written is read back in the same run and in later runs. Key names are taken literally: a '\'
// or '/' in a key never opens a subsection. A write returns false when the file could not be
// written. Thread-safe.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class QSettings;
class QVariant;

namespace platform {

class CProfileStore
{
public:
    // Store kept in the given ini file (created on first write).
    explicit CProfileStore(const QString& iniPath);
    ~CProfileStore();
    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    // The default store of the program: KnownFolder::Config + "/" + profileName + ".ini".
    static QString DefaultPath(const QString& profileName = QStringLiteral("KvrEditor_v3"));

    QString GetProfileString(const QString& section, const QString& key, const QString& def = {}) const;
    bool WriteProfileString(const QString& section, const QString& key, const QString& value);
    // Integers: a stored text that is not a number yields the default.
    int GetProfileInt(const QString& section, const QString& key, int def) const;
    bool WriteProfileInt(const QString& section, const QString& key, int value);
    // Binary values; false (and out untouched) when missing.
    bool GetProfileBinary(const QString& section, const QString& key, QByteArray& out) const;
    bool WriteProfileBinary(const QString& section, const QString& key, const QByteArray& value);

    // True when the section holds a value under the key (an empty key gives false).
    bool HasValue(const QString& section, const QString& key) const;
    // Removes one value; with an empty key the whole section and its subkeys. True when the
    // file was written (also when there was nothing to remove); false when neither is named.
    bool Remove(const QString& section, const QString& key = {});
    // Removes several values of one section with one write of the file; true when it was written
    // (also when there was nothing to remove).
    bool RemoveValues(const QString& section, const QStringList& keys);

    QString Path() const;

private:
    QSettings& Writable();
    bool Commit();
    // Stores one value and writes the file; false for an empty key or a failed write.
    bool WriteValue(const QString& section, const QString& key, const QVariant& value);

    QString m_path;
    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
