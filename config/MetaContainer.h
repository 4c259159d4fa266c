#pragma once

// Replacing one entry of a document container in place: the other entries' stored bytes are
// copied unchanged (never unpacked or packed again), the new entry is packed with the
// container's key, and the file is replaced through a temporary file.

#include <QByteArray>
#include <QString>

namespace metacontainer {

// Replaces the entry of that name (the first one; further ones are dropped), or appends it.
// The key is checked on an existing entry first. False with a Hungarian reason in error when
// the file is missing, read-only, not a container of ours, opened with another key, or cannot
// be written; the file is then unchanged.
bool ReplaceEntry(const QString& path, const QString& entryName, const QByteArray& data,
                  const QByteArray& password, QString& error);

} // namespace metacontainer
