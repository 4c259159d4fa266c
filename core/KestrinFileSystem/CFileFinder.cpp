#include "core/KestrinFileSystem/CFileFinder.h"

#include "core/GeneralHelpers.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "platform/CodePages.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// What the finder needs of one entry, read without following a symbolic link.
struct FinderEntryInfo
{
    bool exists = false;
    bool link = false;
    bool folder = false;
    bool regular = false;
    bool writable = false;
    std::uint64_t size = 0;
    std::int64_t created = 0;
    std::int64_t modified = 0;
    std::int64_t accessed = 0;
};

FinderEntryInfo ReadFinderEntryInfo(const QString& path)
{
    FinderEntryInfo info;
    QString plain = path;
    while (plain.size() > 1 && plain.endsWith(u'/'))
        plain.chop(1);
    const QByteArray native = QFile::encodeName(plain);
    struct statx sx {};
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return info;
    info.exists = true;
    info.link = S_ISLNK(sx.stx_mode);
    info.folder = S_ISDIR(sx.stx_mode);
    info.regular = S_ISREG(sx.stx_mode);
    info.writable = (sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    info.size = sx.stx_size;
    info.modified = sx.stx_mtime.tv_sec;
    info.accessed = sx.stx_atime.tv_sec;
    // Without a birth time the file system's change time stands in for the creation time.
    info.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    return info;
}

std::uint32_t FinderAttributesOf(const FinderEntryInfo& info, const QString& name)
{
    if (!info.exists)
        return 0;
    std::uint32_t attributes = 0;
    if (name.startsWith(u'.'))
        attributes |= CFileFinderOptions::ATTR_HIDDEN;
    if (info.link)
        return attributes | CFileFinderOptions::ATTR_REPARSE_POINT;
    if (!info.writable)
        attributes |= CFileFinderOptions::ATTR_READONLY;
    if (info.folder)
        attributes |= CFileFinderOptions::ATTR_DIRECTORY;
    else if (info.regular)
        attributes |= CFileFinderOptions::ATTR_ARCHIVE | CFileFinderOptions::ATTR_NORMAL;
    return attributes;
}

// One folder's entries other than "." and "..", in the order of their names (UTF-16 units), so
// that a search lists the same tree the same way every time.
std::vector<CFileFinder::ListedEntry> ListFinderFolder(const QString& folder)
{
    std::vector<CFileFinder::ListedEntry> entries;
    CIOFindFile walker;
    walker.InitW(folder, QStringLiteral("*.*"));
    QString full, name;
    int isFolder = 0;
    while (walker.NextW(&full, &name, &isFolder) == 0) {
        if (name == u"." || name == u"..")
            continue;
        entries.push_back({name, isFolder != 0, walker.LastIsLink(), walker.LastLinkMode()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const CFileFinder::ListedEntry& a, const CFileFinder::ListedEntry& b) { return a.name < b.name; });
    return entries;
}

// The facts the attribute filter needs, from the mode the walk read: no second look at the file.
FinderEntryInfo FinderInfoFromMode(int mode)
{
    FinderEntryInfo info;
    if (mode == -1)
        return info;
    info.exists = true;
    info.link = S_ISLNK(mode);
    info.folder = S_ISDIR(mode);
    info.regular = S_ISREG(mode);
    info.writable = (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return info;
}

bool InFinderRange(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return low <= value && value <= high;
}

} // namespace

void CFileFinderOptions::Reset()
{
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    m_sBaseFolder.clear();
    m_sFileMask = QStringLiteral("*.*");
    m_bSubfolders = false;
    m_dwOptionsFlags = 0;
    m_nMinSize = 0;
    m_nMaxSize = 0;
    m_tMinCreated = m_tMaxCreated = now;
    m_tMinModified = m_tMaxModified = now;
    m_tMinAccessed = m_tMaxAccessed = now;
    m_dwFileAttributes = 0;
}

std::uint32_t CFileFinder::FileAttributes(const QString& path)
{
    QString plain = path;
    while (plain.size() > 1 && plain.endsWith(u'/'))
        plain.chop(1);
    return FinderAttributesOf(ReadFinderEntryInfo(plain), plain.mid(plain.lastIndexOf(u'/') + 1));
}

int CFileFinder::Search(const CFileFinderOptions& options)
{
    // Each folder is a frame: its subfolders are searched one after the other before its own
    // files. The stack replaces the recursion of a nested search, so a deep tree costs memory,
    // not call depth; only the folder being listed is open at a time.
    struct Frame
    {
        QString folder;
        std::vector<CFileFinder::ListedEntry> entries; // listed once for the subfolders and the files
        std::vector<QString> subfolders;
        std::size_t next = 0;
    };
    auto makeFrame = [&](const QString& base) {
        Frame frame;
        frame.folder = base;
        CIOFileSystem::AddBackslashW(frame.folder);
        m_bStopSearch = false;
        frame.entries = ListFinderFolder(frame.folder);
        if (options.m_bSubfolders) {
            for (const CFileFinder::ListedEntry& entry : frame.entries) {
                // A symbolic link is never followed: a link to a parent folder would loop.
                if (entry.folder && !entry.link)
                    frame.subfolders.push_back(frame.folder + entry.name);
            }
        }
        return frame;
    };

    std::vector<Frame> stack;
    stack.push_back(makeFrame(options.m_sBaseFolder));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.subfolders.size() && !m_bStopSearch) {
            QString sub = top.subfolders[top.next++];
            stack.push_back(makeFrame(sub));
            continue;
        }
        const QString folder = top.folder;
        const std::vector<CFileFinder::ListedEntry> entries = std::move(top.entries);
        stack.pop_back();
        SearchFiles(options, folder, entries);
    }
    return GetFileCount();
}

void CFileFinder::SearchFiles(const CFileFinderOptions& options, const QString& folder,
                              const std::vector<CFileFinder::ListedEntry>& entries)
{
    m_sSearchingFolder = folder;
    if (Notify(FF_FOLDER) != 0)
        return;
    for (const CFileFinder::ListedEntry& entry : entries) {
        if (m_bStopSearch)
            break;
        if (!MatchFileMask(entry.name, options.m_sFileMask))
            continue;
        const QString path = folder + entry.name;
        const bool accepted = Accept(options, path, entry.name, entry.linkMode);
        if (accepted)
            m_found.push_back(entry.folder && !entry.link ? path + u'/' : path);
        if (Notify(accepted ? FF_FOUND : FF_DISCARDED) != 0)
            m_bStopSearch = true;
    }
}

bool CFileFinder::Accept(const CFileFinderOptions& options, const QString& path, const QString& name, int linkMode)
{
    const std::uint32_t flags = options.m_dwOptionsFlags;
    // Sizes and times need the file's full status; the attribute and text filters do with the
    // mode the walk read.
    const bool needStatus = (flags & (CFileFinderOptions::FIND_SIZE | CFileFinderOptions::FIND_DATEMODIFIED
                                      | CFileFinderOptions::FIND_DATECREATED | CFileFinderOptions::FIND_DATEACCESSED))
        != 0;
    const FinderEntryInfo info = needStatus ? ReadFinderEntryInfo(path) : FinderInfoFromMode(linkMode);
    if ((flags & CFileFinderOptions::FIND_ATTRIBUTES)
        && (FinderAttributesOf(info, name) & options.m_dwFileAttributes) == 0)
        return false;
    if ((flags & CFileFinderOptions::FIND_SIZE) && !(options.m_nMinSize <= info.size && info.size <= options.m_nMaxSize))
        return false;
    if ((flags & CFileFinderOptions::FIND_DATEMODIFIED)
        && !InFinderRange(info.modified, options.m_tMinModified, options.m_tMaxModified))
        return false;
    if ((flags & CFileFinderOptions::FIND_DATECREATED)
        && !InFinderRange(info.created, options.m_tMinCreated, options.m_tMaxCreated))
        return false;
    if ((flags & CFileFinderOptions::FIND_DATEACCESSED)
        && !InFinderRange(info.accessed, options.m_tMinAccessed, options.m_tMaxAccessed))
        return false;
    if (flags & CFileFinderOptions::FIND_TEXT) {
        // Only regular files are read: a link or a device is never opened by a text search.
        if (!info.regular || !FindTextInFile(path, options.m_sFindText))
            return false;
    }
    return true;
}

bool CFileFinder::FindTextInFile(const QString& path, const QString& text)
{
    if (text.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString wanted = text.toUpper();
    const qsizetype length = wanted.size();
    const qsizetype bufferSize = std::max<qsizetype>(128, 2 * length);
    const qsizetype blockSize = bufferSize - length;
    // The last `length` units of each buffer lead the next one, so a text split between two
    // blocks is still found.
    QString overlap(length, u' ');
    QByteArray block(blockSize, '\0');
    int blocks = 0;
    for (;;) {
        const qint64 got = file.read(block.data(), blockSize);
        if (got < 0)
            return false;
        QString buffer = overlap;
        buffer.reserve(length + got);
        for (qint64 i = 0; i < got; ++i) {
            const unsigned char byte = static_cast<unsigned char>(block[i]);
            if (byte != 0)
                buffer.append(QChar(platform::Cp1250ToUnit(byte)));
        }
        buffer = buffer.toUpper();
        if (buffer.contains(wanted))
            return true;
        if (got < blockSize)
            return false;
        overlap = buffer.right(length);
        if (++blocks % 10 == 0 && Notify(FF_FINDTEXT) != 0)
            return false;
    }
}

int CFileFinder::SearchFolder(const QString& folder, const QString& mask, bool subfolders)
{
    CFileFinderOptions options;
    options.m_sBaseFolder = folder;
    options.m_sFileMask = mask;
    options.m_bSubfolders = subfolders;
    options.m_dwOptionsFlags = CFileFinderOptions::FIND_ATTRIBUTES;
    options.m_dwFileAttributes = 0x9a7;
    return Search(options);
}

const QString* CFileFinder::GetFoundPath(int index) const
{
    if (index < 0 || index >= m_found.size())
        return nullptr;
    return &m_found[index];
}

void CSortedStringArray::Sort()
{
    // One sort key per string, then a sort on the keys: the order of CompareHungarian ignoring
    // case without comparing texts again and again.
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(size());
    for (const QString& s : std::as_const(*this))
        keyed.emplace_back(HungarianSortKey(s, true), s);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 0; i < size(); ++i)
        (*this)[i] = std::move(keyed[std::size_t(i)].second);
}
