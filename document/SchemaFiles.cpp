/*
 * Holds one process-wide downloader, reads the two base addresses from the profile and tests
 * addresses and files. The downloader slot is the only state that changes here: the address test
 * works on the text alone, and the content test reads the file just as far as its root element.
 */
#include "document/SchemaFiles.h"

#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

SchemaDownloader& SchemaFilesDownloader()
{
    static SchemaDownloader downloader;
    return downloader;
}

const QString kSchemaFilesSection = QStringLiteral("Schema");
// The same registry base as the checker and the node root use.
const QString kSchemaFilesDefaultBase = QStringLiteral("https://schema.e-cegjegyzek.hu/schema/");

QString SchemaFilesSetting(const QString& key)
{
    platform::IAppServices* services = platform::AppServices();
    // Trimming makes a setting of blanks count as unset, so it falls back to the default like a
    // missing one.
    const QString value =
        services ? services->Profile().GetProfileString(kSchemaFilesSection, key).trimmed() : QString();
    return value.isEmpty() ? kSchemaFilesDefaultBase : value;
}

} // namespace

SchemaDownloader SetSchemaDownloader(SchemaDownloader downloader)
{
    // The old downloader must leave the slot before the new one overwrites it, or there would be
    // nothing to return.
    SchemaDownloader old = std::move(SchemaFilesDownloader());
    SchemaFilesDownloader() = std::move(downloader);
    return old;
}

const SchemaDownloader& GetSchemaDownloader() { return SchemaFilesDownloader(); }

QString SchemaBaseAddress() { return SchemaFilesSetting(QStringLiteral("BaseAddress")); }

QString SchemaOldBaseAddress() { return SchemaFilesSetting(QStringLiteral("OldBaseAddress")); }

bool IsAllowedSchemaAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QStringLiteral("https") || parsed.host().isEmpty()
        || !parsed.userInfo().isEmpty() || parsed.hasQuery() || parsed.hasFragment())
        return false;
    // Escapes that stay encoded bring a percent sign into the path, which the loop below refuses:
    // "/a%20b.xsd" gives false.
    const QString path = parsed.path(QUrl::FullyEncoded);
    if (!path.startsWith(u'/') || !path.endsWith(QStringLiteral(".xsd"), Qt::CaseInsensitive) || path.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        // Explicit ASCII ranges, since QChar's own letter test would also accept accented letters.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'/' || u == u'.' || u == u'_' || u == u'-';
        if (!plain)
            return false;
    }
    return true;
}

bool IsSchemaFileContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The first element decides. name() leaves out the prefix, so "xs:schema" and "schema"
        // both match.
        if (token == QXmlStreamReader::StartElement)
            return reader.name() == QStringLiteral("schema");
        if (token == QXmlStreamReader::Invalid)
            return false;
    }
    return false;
}
