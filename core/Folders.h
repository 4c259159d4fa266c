#pragma once
// Free functions on folders and files: creating folder trees with a message on failure, the
// writable test, emptying folders, whether a path lies inside a folder, cleaning the
// components of a path, a file's last-write time, the last-used folders of the open-file
// kinds (kept in the profile, section "OpenFile") and the HIMETRIC unit helpers.

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// The open-file folder kinds (the application's document origins).
enum eDocOrigin : int {
    DOCORIGIN_COMMON = 12009,  // common documents ("Common")
    DOCORIGIN_PRIVATE = 12010, // the user's documents ("Private")
    DOCORIGIN_SYSTEM = 12011,  // the system default ("System"), no root folder
};

// Creates the folder and its missing parents. True when it exists afterwards; otherwise false
// and, when showMessage is set, the message box "A(z) "<path>" könyvtár létrehozása nem
// sikerült!" with the system's reason.
bool MakeDir(const QString& path, bool showMessage = true);
// prefix + "\r\n" + the system's text for the errno code (just the text when prefix is empty);
// with show also shown in a message box titled "Error".
QString FormatSystemError(const QString& prefix, int errorCode, bool show);
// Creates (never through a link, nor over an existing file: another name when "test.prb" is
// taken), writes, appends to and deletes a probe file in the folder; true when every step
// succeeded. The probe is removed on every path.
bool IsFolderWritable(const QString& folder);
// The same probe in the folder open at the descriptor (nothing opened by path; shownFolder only
// names it in the trace and the hook): 0 when every step succeeded, else the errno of the first
// failure (see IsDiskFullError). The probe is removed on every path while its name holds it.
int ProbeFolderAt(int folder, const QString& shownFolder);
// Whether a probe's or a write's errno means the disk (or the user's quota) is full.
bool IsDiskFullError(int error);
// For tests: called with the probe's path between its write and its append (empty: none).
void SetFolderProbeHook(std::function<void(const QString& probePath)> hook);
// For tests: every write of the probe fails with this errno while it is not 0 (a full disk).
void SetFolderProbeWriteError(int error);
// Deletes the files matching the pattern (folder + mask) and, with recursive, empties and
// removes every subfolder; the pattern's folder stays. 0, or -1 at the first failure.
int DeleteFolderContents(const QString& pattern, bool recursive);
// True when the path lies in the folder or is the folder. The path's folder (the path itself
// when it is a folder, else the folder above its last component, which is never resolved) and
// the folder are compared as canonical absolute paths ("..", "." and symbolic links resolved),
// component by component, exactly (case counts).
bool IsPathInFolder(const QString& path, const QString& folder);
// True when both paths name one file: the same absolute path once "." and ".." are cleaned, or
// the same canonical file (a link and its target). False when either is empty.
bool IsSameFile(const QString& a, const QString& b);
// Keeps the root ("/", a stored drive or "//server/share"), removes from each component the
// characters file names cannot hold (\ / : * ? " < > | and controls), drops empty, "." and
// ".." components, and rejoins them with single '/'.
void CleanPathComponents(QString& path);
// One plain file name made of a text (a title): the characters file names cannot hold
// (\ / : * ? " < > | and controls) are dropped, blanks trimmed at both ends; an empty result,
// "." or ".." gives the fallback. The result never names a folder or climbs out of one.
QString CleanFileName(const QString& text, const QString& fallback);
// 0 and the file's last-write time, or a negative HRESULT-style code (0x8007xxxx from errno,
// E_FAIL without one); time is then unchanged.
int GetFileLastWriteTime(const QString& path, QDateTime& time);

// The last-used folder of the kind: the stored folder, or the kind's root when nothing usable
// is stored. False for an unknown kind or an empty result, always true for DOCORIGIN_SYSTEM.
bool GetOpenFileFolder(int kind, QString& folder);
// Stores the folder for the kind in the profile; false for an unknown kind or a failed write.
bool SetOpenFileFolder(int kind, const QString& folder);
// Registers the three kinds (done once on first use of the table).
void InitOpenFileFolderKinds();
// The root folders of the common and private kinds come from the configuration object; it
// installs this provider at start-up. Without one the per-user documents folders serve.
void SetOpenFileRootProvider(std::function<QString(int kind)> provider);

// HIMETRIC (0.01 mm) and device units for a device of dpiX × dpiY dots per inch, rounded to
// the nearest unit; a rectangle is converted by its two corners. A dpi of 0 or less gives 0.
QPoint HimetricToDP(int dpiX, int dpiY, QPoint himetric);
QSize HimetricToDP(int dpiX, int dpiY, QSize himetric);
QPoint DPToHimetric(int dpiX, int dpiY, QPoint device);
QSize DPToHimetric(int dpiX, int dpiY, QSize device);
QRect HimetricToDPRect(int dpiX, int dpiY, const QRect& himetric);
QRect DPToHimetricRect(int dpiX, int dpiY, const QRect& device);
// Always true: the platform is newer than any version the check was written for.
bool IsNewerThanWinXPSP3();
