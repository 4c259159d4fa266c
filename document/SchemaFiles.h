#pragma once

// What the form document needs to fetch the registry's schema files: the downloader (installed
// by the program: DownloadFile of the HTTP client), the two base addresses (settings) and the
// checks an address and a downloaded file must pass.

#include <QString>

#include <functional>

// Downloads the address into the folder under the address's last segment; localPath is set to
// that target path. 0 when the file is there afterwards, 2 on failure (the DownloadFile rule).
using SchemaDownloader = std::function<int(const QString& url, QString& localPath, const QString& folder,
                                           int timeoutSeconds, bool lowerCase)>;

// Installs the downloader (an empty one: every download fails); returns the previous one.
SchemaDownloader SetSchemaDownloader(SchemaDownloader downloader);
const SchemaDownloader& GetSchemaDownloader();

// The registry's schema site, ending in "/schema/": the current address and the one of forms
// older than "2.3.5". Settings "Schema" / "BaseAddress" and "OldBaseAddress" of the program's
// profile, with built-in defaults.
QString SchemaBaseAddress();
QString SchemaOldBaseAddress();

// An address a schema may be fetched from: HTTPS, a host, no user part, query or fragment, and
// a path of letters, digits and "/._-" ending in ".xsd".
bool IsAllowedSchemaAddress(const QString& url);
// A downloaded file that is an XML schema: it parses up to its root, a "schema" element.
bool IsSchemaFileContent(const QString& path);
