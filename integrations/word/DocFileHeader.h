#pragma once

// The header of a Word 97-2003 document (".doc", an OLE compound file): the "read-only
// recommended" flag of the File Information Block at the start of its "WordDocument" stream, the
// binary twin of a ".docx" package's w:writeProtection w:recommended.

#include <QByteArray>
#include <QString>

// Reads the flag. False with the reason when the bytes are no compound file with a Word 97-2003
// "WordDocument" stream.
bool ReadDocReadOnlyRecommended(const QByteArray& bytes, bool& recommended, QString& error);
bool ReadDocReadOnlyRecommended(const QString& path, bool& recommended, QString& error);

// Sets the flag in the file: rewritten through a temporary file and renamed into place; on
// failure (false, reason set) the file is unchanged.
bool WriteDocReadOnlyRecommended(const QString& path, QString& error);
