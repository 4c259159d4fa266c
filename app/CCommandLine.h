#pragma once

// The command line of the program: the origin codes of documents, splitting and joining a
// command-line text with the shell's quoting rules, the options ("-d", "-i", "-u", "-j", "-t",
// "-w", "-f"), and the download-folder test of a path.

#include "platform/CommandLineWords.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform {
class CProfileStore;
}

// Where a document comes from; travels with every opened document.
enum eDocOrigin : int {
    eDocOriginDde = 12006,        // handed over by the older document program ("-i")
    eDocOriginAutomation = 12007, // opened for the automation host ("-u")
    eDocOriginManager = 12008,    // taken from the document manager in document-server mode
    eDocOriginCommon = 12009,     // the common documents folder (also its folder kind)
    eDocOriginPrivate = 12010,    // the user's own documents folder (also its folder kind)
    eDocOriginSystem = 12011,     // any other file; the default
    eDocOriginDownload = 12012,   // inside a configured download folder, or "-j"
    eDocOriginChild = 12013,      // opened from inside another document
};

// The longest title taken from a file's base name.
inline constexpr int kMaxTitleLength = 256;

// The shell's quoting rules (platform/CommandLineWords.h).
using platform::JoinCommandLine;
using platform::kMaxCommandLineLength;
using platform::SplitCommandLine;

// What one command line says.
struct CCmdParams
{
    QString filePath;            // the last argument that is no option; empty when none
    QString title;               // "-t" text trimmed, else the file's base name (at most 256)
    int origin = eDocOriginSystem;
    bool documentServer = false; // "-d" seen
    bool traceConnect = false;   // "-w" seen
    QString traceHost;           // "-w" host, "127.0.0.1" when none was given
    bool traceFile = false;      // "-f" seen
    QString traceFilePath;       // "-f" path; empty: the trace's default file
};

// Reads the arguments (the program path already left out). Only an argument starting with '-'
// is an option, matched on its first two characters lower-cased; every other argument, an
// absolute path included, is the file path ('\' turned into '/'). The exact words "/register"
// and "/unregister" are the registration switches and neither option nor file. The origin
// options count only when originWanted.
CCmdParams ParseCmdParams(const QStringList& args, bool originWanted);

// True for the registration switches ("/register", "/unregister", "/regserver",
// "/unregserver", each also with "-", compared without regard to case); *unregister tells which.
bool IsRegisterSwitch(const QString& arg, bool* unregister = nullptr);

// The download folders of the per-user ini: section "DownloadDirectories", keys "DownloadDir0",
// "DownloadDir1", … up to the first missing or empty one; '\' turned into '/', no trailing '/'.
QStringList DownloadFolders(const platform::CProfileStore& localIni);
// True when the path lies inside the folder: '\' is turned into '/', and the folder's
// components must equal the path's first components exactly (letter case counts).
bool IsPathInsideFolder(const QString& path, const QString& folder);

// The process-wide document-server flag ("-d"): set once, never cleared.
bool IsDocumentServerMode();
void SetDocumentServerMode();
