#pragma once
// Small operations on paths, folders and files (CIOFileSystem), a directory walker
// (CIOFindFile) and bounded formatting. '/' is the separator; every path operation first turns
// each '\' of a stored path into '/'. A stored drive ("C:") is recognised only as a letter and
// a colon at the start of a path, since ':' is an ordinary file-name character here.

#include "platform/Format.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <dirent.h>
#include <functional>

// Every operation is independent of the instance; all members are static. Results are 0 for
// success and -1 for failure unless stated.
class CIOFileSystem
{
public:
    // Bits of the split results.
    enum SplitBits { SPLIT_DRIVE = 1, SPLIT_FOLDER = 2, SPLIT_NAME = 4, SPLIT_EXTENSION = 8 };

    // The stat mode (0x4000 folder, 0x8000 file, permission bits) or -1 when the path does not
    // exist. A trailing '/' is removed first, so a folder written with one is found.
    static int GetFileModeW(const QString& path);
    // The same for an 8-bit (Windows-1250) path.
    static int GetFileModeA(const QByteArray& path);
    static bool FileExistsA(const QByteArray& path);
    static bool FileExistsW(const QString& path) { return GetFileModeW(path) != -1; }
    // mode 0x80 makes the file writable by its owner; without it every write bit is cleared.
    static int ChmodW(const QString& path, int mode);
    static int Chmod(const QByteArray& path, int mode);
    // folder = everything up to and including the last '/'; name = the rest. Bit 2 when a
    // folder was found, bit 4 when a name was asked for and is not empty.
    static int SplitPathW(const QString& path, QString* folder, QString* name);
    // Drive ("C:" of a stored path, bit 1), folder (bit 2), name (bit 4), extension with its dot
    // (bit 8). Every output may be null.
    static int SplitPathPartsW(const QString& path, QString* drive, QString* folder, QString* name,
                               QString* extension);
    static int SplitPathPartsA(const QByteArray& path, QByteArray* drive, QByteArray* folder, QByteArray* name,
                               QByteArray* extension);
    static int RemoveFile(const QString& path);
    // Copies the file through a temporary file beside the target, replacing the target only
    // when the copy is complete. The copy gets the source's permissions.
    static int CopyFileTo(const QString& source, const QString& target);
    // Removes the folder when the path is a folder (-1 when that fails); 0 otherwise.
    static int RemoveDir(const QString& path);
    // Makes the path end in '/': empty stays empty, trailing blanks go, a bare drive stays.
    static QString& AddBackslashW(QString& path);
    static QByteArray& AddBackslashA(QByteArray& path);
    // Moves a file; a missing source is success and does nothing. The target is replaced.
    static int MoveFileTo(const QString& source, const QString& target);
    // Creates every missing folder of the path; server and share of a "//server/share" path
    // are never created.
    static int CreateDirTree(const QString& path);
    static int CreateDirTreeA(const QByteArray& path);
    // Copies the files matching the pattern's mask into the target folder and, with recurse,
    // its subfolders (skipNumbered skips the top-level folders "1".."4"). A missing source is
    // success. Symbolic links are skipped, in the source and at the target, never followed nor
    // written through, also when one is put in place during the copy; each is traced and
    // counted into skippedLinks (when given). Each file is written as a temporary file renamed
    // onto its name; what is neither file, folder nor link (a pipe, a socket) is left out.
    static int CopyTree(const QString& sourcePattern, const QString& targetFolder, bool recurse, bool skipNumbered,
                        int* skippedLinks = nullptr);
    // Deletes the matching files and, with recurse, the subfolders with all they hold; the
    // pattern's own folder stays. Symbolic links are removed, never followed.
    static int DeleteTree(const QString& pattern, bool recurse);
};

// Writes what read yields (bytes read into the buffer, 0 at the end, < 0 on failure) into a new
// file created exclusively in the folder open at dir, never through a link (mode 0666 less the
// umask, or permissions when >= 0), and renames it onto name, replacing whatever stands there
// (a link too) without following it. 0, or the errno code of the failure; no temporary file
// stays behind.
int ReplaceFileAt(int dir, const QByteArray& name, const std::function<qint64(char*, qint64)>& read, int permissions);
// Writes what source yields into a new file created beside target under a name of its own
// (exclusively, never through a link; mode 0666 less the umask, or permissions when >= 0, or the
// kept file's with CTargetFile::kKeepMode) and renames it onto target (CTargetFile: the folder
// opened by the common-folder rule, a link at the name refused). False and the reason (in
// Hungarian) in error otherwise; no temporary file stays.
bool ReplaceFileByRename(const QString& target, QIODevice& source, int permissions, QString& error);
// The mount the file open at fd belongs to (statx's mount id); 0 where the kernel does not say.
std::uint64_t MountIdOf(int fd);
// Removes everything inside the folder open at folder (the folder itself stays): files and links
// are unlinked, never followed; subfolders are entered without following a link and emptied and
// removed, one open descriptor at a time whatever the depth; a folder of another device (a mount)
// is not entered. 0, or the errno code of the first failure (what was removed until then stays
// removed). goOn, when given, is asked before each entry (any depth): false stops the removal
// there with ECANCELED, whatever is left staying as it is.
int EmptyFolderAt(int folder, const std::function<bool()>& goOn = {});
// Removes the entry name of the folder open at parent: a file or link is unlinked (a link's
// target stays), a folder is emptied as EmptyFolderAt does (goOn as there) and then removed. A
// missing entry is success; 0 or the errno code of the first failure.
int RemoveTreeAt(int parent, const QByteArray& name, const std::function<bool()>& goOn = {});
// For tests: CopyTree calls it with an entry's source and target paths after the entry's
// checks (and a subfolder's creation), before the entry is opened (empty: none).
void SetCopyTreeHook(std::function<void(const QString& source, const QString& target)> hook);
// For tests: EmptyFolderAt calls it with the folder's descriptor and a subfolder's name after it
// found the name to be a folder, before it opens it (empty: none).
void SetRemoveTreeHook(std::function<void(int dir, const QByteArray& name)> hook);

// The stat mode of the path as it stands (no trailing '/' removed); -1 when missing.
int GetFileModeW(const QString& path);
// Deletes a file named by an 8-bit (Windows-1250) path.
int DeleteFileNarrow(const QByteArray& path);
// Turns every '\' of a stored path into '/', the separator here, in place.
void SlashToBackslashW(QString& path);
void SlashToBackslashA(QByteArray& path);
// Windows-style wildcard match ('*', '?', "*.*" matches every name), ignoring case.
bool MatchFileMask(QStringView name, QStringView mask);

// Walks the entries of one folder that match a mask ("." and ".." included).
class CIOFindFile
{
public:
    CIOFindFile();
    ~CIOFindFile();
    CIOFindFile(const CIOFindFile&) = delete;
    CIOFindFile& operator=(const CIOFindFile&) = delete;

    // Stores the folder (with a trailing '/') and the mask; the next step starts a new search.
    void InitW(const QString& folder, const QString& mask);
    // Splits a folder-and-mask path and calls InitW.
    void InitPathW(const QString& path);
    // 0 with the next entry, -1 when there is none (or the folder cannot be read). isFolder is
    // 1 for a folder (a symbolic link counts as what it points to). Throws KvrException when
    // the walker was never initialised.
    int NextW(QString* fullPath, QString* name, int* isFolder);
    int NextString(QString& fullPath, QString& name, bool& isFolder);
    // True when the last entry returned is a symbolic link.
    bool LastIsLink() const { return m_lastIsLink; }
    // The stat mode of the last entry returned, the link's own for a symbolic link; -1 when it
    // could not be read.
    int LastLinkMode() const { return m_lastLinkMode; }

private:
    void Close();

    DIR* m_dir = nullptr;
    bool m_first = true;
    bool m_initialised = false;
    bool m_lastIsLink = false;
    int m_lastLinkMode = -1;
    QString m_folder;
    QString m_mask;
};

// Bounded formatting ("%s" wide, "%S" 8-bit): -1 when capacity <= 0; 0 and out untouched for
// an empty format; else the number of characters written, or -1 when the text (with its
// terminator) does not fit into capacity characters.
int SafeFormatVW(QString& out, int capacity, QStringView format, platform::FormatArgs args);
template <typename... A>
int SafeFormatW(QString& out, int capacity, QStringView format, const A&... args)
{
    const platform::CFormatArg list[] = {platform::CFormatArg(args)..., platform::CFormatArg(0)};
    return SafeFormatVW(out, capacity, format, platform::FormatArgs(list, sizeof...(A)));
}
