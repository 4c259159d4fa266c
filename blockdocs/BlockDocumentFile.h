#pragma once

// The block-document container: the enciphered document XML entry, "Meta.data" and
// "KvrDocID.txt" inside the password-protected archive, and the nonprofit-form probe the main
// frame asks before a document exists.

#include <QByteArray>
#include <QString>

class CZipArchive;

namespace blockfile {

// The largest document XML entry that is read (bytes); a larger one is refused.
inline constexpr qint64 kMaxXmlEntryBytes = qint64(256) * 1024 * 1024;

// The text as UTF-8 with its terminating zero, padded with zeros to a multiple of 16 and
// enciphered (AES-128 ECB) with the 16-byte key.
QByteArray EncipherText(const QString& text, const QByteArray& key);
// The entry's text up to its first zero: deciphered when its length is a non-zero multiple of
// 16, otherwise taken as plain UTF-8.
QString DecipherText(const QByteArray& entry, const QByteArray& key);

// The name a document keeps of its XML entry: the file name only (no folders), lower case,
// and only the part after the last "]".
QString XmlEntryNameOf(const QString& archiveName);
// The file a save of the path writes: ".." folded by cleaning, the file name's extension
// replaced by "vyx" (added when it has none).
QString VyxTargetOf(const QString& path);

} // namespace blockfile

// The nonprofit-form probe: the first "*.xml" entry's "Document" names the type "Nonprofit
// nyomtatvány" (kind 13, form code 23); version: "OrigVersion", else "Version"; the package
// receives "Meta.data" when asked for and present. False for anything else (never throws).
bool GetNonprofitDocType(CZipArchive& archive, int& kind, QByteArray* package, int& formCode, QString& version);
