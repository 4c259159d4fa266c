#include "platform/ProfileStore.h"

#include "platform/Paths.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace platform {

namespace {

// The settings group of a registry-style section: its subkeys, split at '\' or '/', joined
// with '/'. Empty parts (doubled or trailing separators) are dropped.
QString GroupPath(const QString& section)
{
    QStringList parts;
    QString part;
    for (const QChar ch : section) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('/')) {
            if (!part.isEmpty())
                parts.append(std::exchange(part, QString()));
        } else {
            part += ch;
        }
    }
    if (!part.isEmpty())
        parts.append(part);
    return parts.join(QLatin1Char('/'));
}

// A key name as one settings key: QSettings reads '/' and '\' as group separators, so they
// are written as "%2F" and "%5C" ('%' itself as "%25", which keeps the mapping one-to-one).
QString EscapedKey(const QString& key)
{
    QString result;
    result.reserve(key.size());
    for (const QChar ch : key) {
        if (ch == QLatin1Char('%'))
            result += QLatin1String("%25");
        else if (ch == QLatin1Char('/'))
            result += QLatin1String("%2F");
        else if (ch == QLatin1Char('\\'))
            result += QLatin1String("%5C");
        else
            result += ch;
    }
    return result;
}

// The full settings key of a value; empty when the key is empty.
QString ValuePath(const QString& section, const QString& key)
{
    if (key.isEmpty())
        return {};
    const QString group = GroupPath(section);
    const QString escaped = EscapedKey(key);
    return group.isEmpty() ? escaped : group + QLatin1Char('/') + escaped;
}

// The text of a stored value. A hand-written "a, b" is read by QSettings as a list: it is
// given back as it stood.
QString ValueText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1String(", "));
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts.append(item.toString());
        return parts.join(QLatin1String(", "));
    }
    return value.toString();
}

// Every value below a settings key (its subsections), with their full keys.
std::vector<std::pair<QString, QVariant>> ValuesBelow(QSettings& settings, const QString& path)
{
    std::vector<std::pair<QString, QVariant>> values;
    settings.beginGroup(path);
    const QStringList keys = settings.allKeys();
    settings.endGroup();
    for (const QString& key : keys) {
        const QString full = path + QLatin1Char('/') + key;
        values.emplace_back(full, settings.value(full));
    }
    return values;
}

} // namespace

CProfileStore::CProfileStore(const QString& iniPath)
    : m_path(iniPath)
    , m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

CProfileStore::~CProfileStore() = default;

QString CProfileStore::DefaultPath(const QString& profileName)
{
    return JoinPath(KnownFolderPath(KnownFolder::Config), profileName + QStringLiteral(".ini"));
}

QString CProfileStore::Path() const
{
    return m_path;
}

// QSettings keeps the first error it met for the object's whole life; a fresh object (sharing
// the parsed file) lets each write report its own result, not an earlier one's.
QSettings& CProfileStore::Writable()
{
    if (m_settings->status() != QSettings::NoError)
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    return *m_settings;
}

bool CProfileStore::Commit()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool CProfileStore::WriteValue(const QString& section, const QString& key, const QVariant& value)
{
    const QString path = ValuePath(section, key);
    if (path.isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    Writable().setValue(path, value);
    return Commit();
}

QString CProfileStore::GetProfileString(const QString& section, const QString& key, const QString& def) const
{
    const QString path = ValuePath(section, key);
    if (path.isEmpty())
        return def;
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(path);
    return value.isValid() ? ValueText(value) : def;
}

bool CProfileStore::WriteProfileString(const QString& section, const QString& key, const QString& value)
{
    return WriteValue(section, key, QVariant(value));
}

int CProfileStore::GetProfileInt(const QString& section, const QString& key, int def) const
{
    const QString path = ValuePath(section, key);
    if (path.isEmpty())
        return def;
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(path);
    if (!value.isValid())
        return def;
    bool ok = false;
    const int number = ValueText(value).trimmed().toInt(&ok);
    return ok ? number : def;
}

bool CProfileStore::WriteProfileInt(const QString& section, const QString& key, int value)
{
    return WriteValue(section, key, QVariant(value));
}

bool CProfileStore::GetProfileBinary(const QString& section, const QString& key, QByteArray& out) const
{
    const QString path = ValuePath(section, key);
    if (path.isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(path);
    if (value.typeId() != QMetaType::QByteArray)
        return false;
    out = value.toByteArray();
    return true;
}

bool CProfileStore::WriteProfileBinary(const QString& section, const QString& key, const QByteArray& value)
{
    return WriteValue(section, key, QVariant(value));
}

bool CProfileStore::HasValue(const QString& section, const QString& key) const
{
    const QString path = ValuePath(section, key);
    if (path.isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    return m_settings->contains(path);
}

// QSettings::remove(k) takes the value k and every key below k together, while a registry key
// may hold a value and a subkey of the same name. What is not to be removed is put back.
bool CProfileStore::Remove(const QString& section, const QString& key)
{
    const bool wholeSection = key.isEmpty();
    const QString path = wholeSection ? GroupPath(section) : ValuePath(section, key);
    if (path.isEmpty())
        return false;

    std::lock_guard lock(m_mutex);
    QSettings& settings = Writable();
    std::vector<std::pair<QString, QVariant>> keep;
    if (wholeSection) {
        if (settings.contains(path))
            keep.emplace_back(path, settings.value(path));
    } else {
        if (!settings.contains(path))
            return true;
        keep = ValuesBelow(settings, path);
    }
    if (wholeSection && keep.empty() && ValuesBelow(settings, path).empty())
        return true;

    settings.remove(path);
    for (const auto& [k, v] : keep)
        settings.setValue(k, v);
    return Commit();
}

bool CProfileStore::RemoveValues(const QString& section, const QStringList& keys)
{
    std::lock_guard lock(m_mutex);
    QSettings& settings = Writable();
    bool removed = false;
    for (const QString& key : keys) {
        const QString path = ValuePath(section, key);
        if (path.isEmpty() || !settings.contains(path))
            continue;
        // Values stored below the key (a subsection of the same name) stay.
        const auto keep = ValuesBelow(settings, path);
        settings.remove(path);
        for (const auto& [k, v] : keep)
            settings.setValue(k, v);
        removed = true;
    }
    return removed ? Commit() : true;
}

} // namespace platform
