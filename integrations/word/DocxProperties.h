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
