#pragma once

// Private helpers of the validation library shared by its .cpp files. Nothing here includes the
// XML library; the .cpp files that do include it convert its 16-bit strings with these.

#include <QString>

namespace validation_detail {

// The parser's English message in Hungarian, by the library's message templates ({0}…{3});
// a message without a known template comes back unchanged.
QString TranslateParserMessage(const QString& message);

// The Hungarian form of the wrong-target-namespace message (the report dialog filters on it).
inline constexpr char16_t kWrongTargetNamespaceHu[] =
    u"A(z) {0} elemben levő sémának a(z) {1} példány dokumentumban előírttól eltérő cél névtere van.";

// A canonical absolute form of the path (links resolved) when the file exists; empty otherwise.
QString CanonicalExistingFile(const QString& path);
// True when the canonical path lies strictly inside the canonical folder (case-sensitive).
bool IsInsideFolder(const QString& canonicalPath, const QString& folder);

} // namespace validation_detail
