#pragma once
// A recursive file finder driven by an options record (CFileFinderOptions): file mask, size,
// time and attribute ranges and a text the file must contain. Subfolders are searched before a
// folder's own files, so the deepest files come first. The walk keeps its own stack (no
// recursion on folder depth) and never follows a symbolic link into a folder.
//
// File attributes are the Windows bits made from POSIX facts: directory 0x10 for a folder,
// read-only 0x01 when no write bit is set, hidden 0x02 for a name starting with '.', archive
// 0x20 and normal 0x80 for a regular file, reparse point 0x400 for a symbolic link.
//
// Also CSortedStringArray, a string list that sorts itself in the Hungarian order.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CFileFinderOptions
{
public:
    enum FilterFlags : std::uint32_t {
        FIND_SIZE = 0x01,
        FIND_DATEMODIFIED = 0x02,
        FIND_DATECREATED = 0x04,
        FIND_DATEACCESSED = 0x08,
        FIND_ATTRIBUTES = 0x10,
        FIND_TEXT = 0x20,
    };
    enum Attributes : std::uint32_t {
        ATTR_READONLY = 0x01,
        ATTR_HIDDEN = 0x02,
        ATTR_SYSTEM = 0x04,
        ATTR_DIRECTORY = 0x10,
        ATTR_ARCHIVE = 0x20,
        ATTR_NORMAL = 0x80,
        ATTR_TEMPORARY = 0x100,
        ATTR_REPARSE_POINT = 0x400,
        ATTR_COMPRESSED = 0x800,
    };

    CFileFinderOptions() { Reset(); }
    // Every field back to its default except the text: mask "*.*", times now, the rest empty or 0.
    void Reset();

    QString m_sBaseFolder;
    QString m_sFileMask;
    QString m_sFindText;
    bool m_bSubfolders = false;
    std::uint32_t m_dwOptionsFlags = 0;
    std::uint64_t m_nMinSize = 0;
    std::uint64_t m_nMaxSize = 0;
    // Seconds since 1970, inclusive ranges.
    std::int64_t m_tMinCreated = 0;
    std::int64_t m_tMaxCreated = 0;
    std::int64_t m_tMinModified = 0;
    std::int64_t m_tMaxModified = 0;
    std::int64_t m_tMinAccessed = 0;
    std::int64_t m_tMaxAccessed = 0;
    std::uint32_t m_dwFileAttributes = 0;
};

class CFileFinder
{
public:
    // Progress codes given to the callback.
    enum Progress { FF_FOUND = 0, FF_DISCARDED = 1, FF_FOLDER = 2, FF_FINDTEXT = 3 };
    // Returning non-zero stops (code 2: skips that folder's files).
    using Callback = int (*)(CFileFinder* finder, int code, void* userData);

    // One entry of a folder's listing: its name, whether it is a folder (a link counts as what
    // it points to) or a symbolic link, and its mode read without following a link (-1: none).
    struct ListedEntry
    {
        QString name;
        bool folder = false;
        bool link = false;
        int linkMode = -1;
    };

    CFileFinder() = default;
    virtual ~CFileFinder() = default;

    // Searches the base folder (and its subfolders first, when asked); the found paths are
    // appended to those of earlier calls. Returns the number of paths found so far. A folder
    // that cannot be read adds nothing.
    int Search(const CFileFinderOptions& options);
    // Searches with the attribute filter on and the mask 0x9a7 (read-only, hidden, system,
    // archive, normal, temporary, compressed). Returns the count after searching.
    int SearchFolder(const QString& folder, const QString& mask, bool subfolders);

    int GetFileCount() const { return int(m_found.size()); }
    // The i-th found path (a folder ends in '/'); null when out of range.
    const QString* GetFoundPath(int index) const;
    const QStringList& FoundPaths() const { return m_found; }
    // The folder whose files were searched last.
    const QString& GetSearchingFolder() const { return m_sSearchingFolder; }

    void SetCallback(Callback callback, void* userData)
    {
        m_callback = callback;
        m_userData = userData;
    }
    void StopSearch() { m_bStopSearch = true; }

    // The Windows attribute bits of an entry (see the top of this file); 0 when it is missing.
    static std::uint32_t FileAttributes(const QString& path);
    // True when the file holds the text, compared without regard to case over the file's bytes
    // read as Windows-1250 characters, zero bytes left out. An empty text or a file that does not
    // open never matches.
    bool FindTextInFile(const QString& path, const QString& text);

private:
    // Appends the matching entries of one folder (its files, after its subfolders were done),
    // from the folder's listing.
    void SearchFiles(const CFileFinderOptions& options, const QString& folder,
                     const std::vector<ListedEntry>& entries);
    bool Accept(const CFileFinderOptions& options, const QString& path, const QString& name, int linkMode);
    int Notify(int code) { return m_callback ? m_callback(this, code, m_userData) : 0; }

    QStringList m_found;
    bool m_bStopSearch = false;
    Callback m_callback = nullptr;
    void* m_userData = nullptr;
    QString m_sSearchingFolder;
};

// A string list that sorts itself: ascending, letter case ignored, in the Hungarian alphabet
// (accented letters and double letters as the Hungarian locale orders them; hyphens and
// apostrophes are ordinary symbols). Equal strings keep no particular order.
class CSortedStringArray : public QStringList
{
public:
    using QStringList::QStringList;
    CSortedStringArray() = default;
    explicit CSortedStringArray(const QStringList& list) : QStringList(list) {}
    void Sort();
};
