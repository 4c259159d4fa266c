#pragma once

// Custom document properties of a ".docx" file ("docProps/custom.xml"): the program keeps its
// document identifier there under "KvrDocID".

#include <QString>

// Reads the text of the named custom property. True when the file is a readable package (value
// empty when it has no such property); false with the reason when it is no ZIP package or its
// property part is not well-formed XML.
bool ReadDocxCustomProperty(const QString& path, const QString& name, QString& value, QString& error);

// Sets the named custom property to a text (added when missing, with the part, its content type
// and its relationship when the package has none). The package is rewritten beside the file and
// renamed into place: on failure (false, reason set) the file is unchanged.
bool WriteDocxCustomProperty(const QString& path, const QString& name, const QString& value, QString& error);

// Whether the package's settings part ("word/settings.xml") recommends opening it read-only
// (w:writeProtection with w:recommended on). False with the reason when it is no readable package.
bool ReadDocxReadOnlyRecommended(const QString& path, bool& recommended, QString& error);

// Makes the settings part recommend opening the document read-only (w:writeProtection
// w:recommended="1"; other protection attributes kept; the part made when the package has none).
// Rewritten beside the file and renamed into place: on failure (false, reason set) the file is
// unchanged.
bool WriteDocxReadOnlyRecommended(const QString& path, QString& error);

// Takes the header references (headers true) and the footer references (footers true) out of
// every section of the package's main part, title-page and even-page ones included, so that its
// pages show no header or footer. The header and footer parts stay, unreferenced, and the rest
// of the package is kept as it is. Meant for a private copy: the package is rewritten beside the
// file and renamed into place; on failure (false, reason set) the file is unchanged.
bool RemoveDocxHeaderFooterReferences(const QString& path, bool headers, bool footers, QString& error);
