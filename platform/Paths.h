#pragma once

// Paths and the per-user folders. '/' is the separator everywhere; paths read from
// documents, ini files, archives and the command line may carry '\', which is turned into '/'.
//
// Folders (created on first use by EnsureFolder, not by these functions):
//   with QUILLON_HOME set:   every folder below it: data/, common/, documents/, config/, tmp/
//   without it:              AppData      -> $XDG_DATA_HOME/quillon (default ~/.local/share/quillon)
//                            CommonData   -> $XDG_DATA_HOME/quillon/common (shared data of all users of
//                                            this installation; the per-user fallback when no system
//                                            folder is writable)
//                            Documents    -> $XDG_DOCUMENTS_DIR or ~/Documents
//                            CommonDocs   -> the Documents folder
//                            Config       -> $XDG_CONFIG_HOME/quillon (default ~/.config/quillon)
//                            Temp         -> $TMPDIR or /tmp

#include <QString>
#include <QStringView>

namespace platform {

enum class KnownFolder { AppData, CommonData, Documents, CommonDocuments, Config, Temp };

// The folder's absolute path without a trailing '/'. Never empty.
QString KnownFolderPath(KnownFolder folder);

// Every '\' turned into '/'.
QString ToSlashes(QStringView path);

// Joins a folder and a name with exactly one '/' between them; either may be empty.
QString JoinPath(QStringView folder, QStringView name);

// Creates the folder with its parents; true when it exists afterwards.
bool EnsureFolder(const QString& path);

// Folder of the running program (where data shipped beside it lies).
QString ProgramFolder();

} // namespace platform
