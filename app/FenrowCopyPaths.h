#pragma once

// The folder and path helpers of core/Folders.h that the copy dialog of the older document
// program's documents uses, kept apart: core/Folders.h and app/CCommandLine.h both name the
// origin enumeration.

#include <QString>

namespace fenrowcopy {

// Creates the folder with its parents (a message box on failure); true when it exists.
bool MakeFolder(const QString& path);
// True when the path lies in the folder (canonical paths, links resolved).
bool IsInFolder(const QString& path, const QString& folder);
// A tree label as a relative folder path: no characters file names cannot hold, no empty, "."
// or ".." components, no leading '/'.
QString CleanFolderLabel(const QString& label);
// A title as one plain file name; the fallback when nothing usable is left.
QString CleanTitle(const QString& title, const QString& fallback);

} // namespace fenrowcopy
