/*
 * Fetches two keys from the profile on each call, one as text turned into Windows-1250 bytes and
 * one as hexadecimal digits decoded to 16 bytes, and falls back to a built-in default when there
 * are no services or no fitting value.
 */
#include "platform/ContainerKey.h"

#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/ProfileStore.h"

#include <QString>

#include <algorithm>
#include <cctype>

namespace platform {

QByteArray ContainerObfuscation()
{
    static const QString kDefaultObfuscation = QStringLiteral("quorbex");
    QString value;
    if (IAppServices* services = AppServices())
        value = services->Profile().GetProfileString(QStringLiteral("LocalSettings3"),
                                                     QStringLiteral("ContainerObfuscation"));
    if (value.isEmpty())
        value = kDefaultObfuscation;
    // The key is used in the ANSI code page, as the documents were made.
    return WideToCp1250(value);
}

QByteArray BlockDocumentKey()
{
    static const QByteArray kDefaultKey = QByteArray::fromHex("5e21c8f04b9a7d3612e8f5a0c47b9d13");
    QString value;
    if (IAppServices* services = AppServices())
        value = services->Profile().GetProfileString(QStringLiteral("LocalSettings3"),
                                                     QStringLiteral("BlockDocumentKey"));
    const QByteArray hex = value.trimmed().toLatin1();
    // Checked before decoding because fromHex skips characters that are not hex digits and would
    // return a shorter key.
    if (hex.size() != 32 || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uchar(c)) != 0; }))
        return kDefaultKey;
    return QByteArray::fromHex(hex);
}

} // namespace platform
