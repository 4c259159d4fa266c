#include "core/KestrinFileSystem/CIOFileSystem.h"

#include "core/KvrException.h"
#include "core/Trace.h"
#include "platform/CodePages.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool IsDriveAt0(QStringView path)
{
    return path.size() >= 2 && path.at(1) == u':' && path.at(0).unicode() < 128 && path.at(0).isLetter();
}

int StatMode(const QString& path, bool follow = true)
{
    if (path.isEmpty())
        return -1;
    struct stat st {};
    const QByteArray native = Native(path);
    const int r = follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (r != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0xFFFF);
}

bool IsFolderMode(int mode)
{
    return mode != -1 && (mode & S_IFMT) == S_IFDIR;
}

bool IsLinkMode(int mode)
{
    return mode != -1 && (mode & S_IFMT) == S_IFLNK;
}

} // namespace

void SlashToBackslashW(QString& path)
{
    path.replace(u'\\', u'/');
}

void SlashToBackslashA(QByteArray& path)
{
    path.replace('\\', '/');
}

int GetFileModeW(const QString& path)
{
    QString p = path;
    SlashToBackslashW(p);
    return StatMode(p);
}

int DeleteFileNarrow(const QByteArray& path)
{
    return CIOFileSystem::RemoveFile(platform::Cp1250ToWide(path));
}

// Case-insensitive wildcard match without recursion: on a mismatch after a '*', the star
// takes one more character and the match resumes (the classic two-pointer walk).
bool MatchFileMask(QStringView name, QStringView mask)
{
    if (mask.isEmpty() || mask == u"*" || mask == u"*.*")
        return true;
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask.at(m) != u'*' &&
            (mask.at(m) == u'?' || mask.at(m).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask.at(m) == u'*') {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == u'*')
        ++m;
    return m == mask.size();
}

// ---------------------------------------------------------------------------------------------
// CIOFileSystem

int CIOFileSystem::GetFileModeW(const QString& path)
{
    QString p = path;
    SlashToBackslashW(p);
    if (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return StatMode(p);
}

int CIOFileSystem::GetFileModeA(const QByteArray& path)
{
    return GetFileModeW(platform::Cp1250ToWide(path));
}

bool CIOFileSystem::FileExistsA(const QByteArray& path)
{
    return GetFileModeA(path) != -1;
}

int CIOFileSystem::ChmodW(const QString& path, int mode)
{
    QString p = path;
    SlashToBackslashW(p);
    struct stat st {};
    const QByteArray native = Native(p);
    if (::stat(native.constData(), &st) != 0)
        return -1;
    mode_t bits = st.st_mode & 07777;
    if (mode & 0x80)
        bits |= S_IWUSR;
    else
        bits &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    return ::chmod(native.constData(), bits) == 0 ? 0 : -1;
}

int CIOFileSystem::Chmod(const QByteArray& path, int mode)
{
    return ChmodW(platform::Cp1250ToWide(path), mode);
}

int CIOFileSystem::SplitPathW(const QString& path, QString* folder, QString* name)
{
    QString p = path;
    SlashToBackslashW(p);
    const qsizetype slash = p.lastIndexOf(u'/');
    int result = 0;
    QString f, n;
    if (slash >= 0) {
        f = p.left(slash + 1);
        n = p.mid(slash + 1);
        result |= SPLIT_FOLDER;
    } else {
        n = p;
    }
    if (folder)
        *folder = f;
    if (name) {
        *name = n;
        if (!n.isEmpty())
            result |= SPLIT_NAME;
    }
    return result;
}

int CIOFileSystem::SplitPathPartsW(const QString& path, QString* drive, QString* folder, QString* name,
                                   QString* extension)
{
    QString p = path;
    SlashToBackslashW(p);
    int result = 0;
    QString d, f, n, e;
    QStringView rest(p);
    if (IsDriveAt0(rest)) {
        d = rest.left(2).toString();
        rest = rest.mid(2);
        result |= SPLIT_DRIVE;
    }
    const qsizetype slash = rest.lastIndexOf(u'/');
    if (slash >= 0) {
        f = rest.left(slash + 1).toString();
        rest = rest.mid(slash + 1);
        result |= SPLIT_FOLDER;
    }
    const qsizetype dot = rest.lastIndexOf(u'.');
    if (dot >= 0) {
        e = rest.mid(dot).toString();
        n = rest.left(dot).toString();
        result |= SPLIT_EXTENSION;
    } else {
        n = rest.toString();
    }
    if (!n.isEmpty())
        result |= SPLIT_NAME;
    if (drive)
        *drive = d;
    if (folder)
        *folder = f;
    if (name)
        *name = n;
    if (extension)
        *extension = e;
    return result;
}

int CIOFileSystem::SplitPathPartsA(const QByteArray& path, QByteArray* drive, QByteArray* folder, QByteArray* name,
                                   QByteArray* extension)
{
    QString d, f, n, e;
    const int result = SplitPathPartsW(platform::Cp1250ToWide(path), &d, &f, &n, &e);
    if (drive)
        *drive = platform::WideToCp1250(d);
    if (folder)
        *folder = platform::WideToCp1250(f);
    if (name)
        *name = platform::WideToCp1250(n);
    if (extension)
        *extension = platform::WideToCp1250(e);
    return result;
}

int CIOFileSystem::RemoveFile(const QString& path)
{
    QString p = path;
    SlashToBackslashW(p);
    if (p.isEmpty())
        return -1;
    return ::unlink(Native(p).constData()) == 0 ? 0 : -1;
}

int CIOFileSystem::CopyFileTo(const QString& source, const QString& target)
{
    QString s = source, t = target;
    SlashToBackslashW(s);
    SlashToBackslashW(t);
    QFile in(s);
    if (s.isEmpty() || t.isEmpty() || !in.open(QIODevice::ReadOnly))
        return -1;
    // The target is replaced only by a complete copy: a failed copy leaves it as it was.
    QSaveFile out(t);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return -1;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return -1;
        }
    }
    if (!out.commit())
        return -1;
    QFile::setPermissions(t, in.permissions());
    return 0;
}

int CIOFileSystem::RemoveDir(const QString& path)
{
    QString p = path;
    SlashToBackslashW(p);
    if (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    if (!IsFolderMode(StatMode(p, false)))
        return 0;
    return ::rmdir(Native(p).constData()) == 0 ? 0 : -1;
}

QString& CIOFileSystem::AddBackslashW(QString& path)
{
    SlashToBackslashW(path);
    if (path.isEmpty())
        return path;
    while (path.endsWith(u' '))
        path.chop(1);
    const bool bareDrive = path.size() == 2 && IsDriveAt0(path);
    if (!path.endsWith(u'/') && !bareDrive)
        path.append(u'/');
    return path;
}

QByteArray& CIOFileSystem::AddBackslashA(QByteArray& path)
{
    QString w = platform::Cp1250ToWide(path);
    AddBackslashW(w);
    path = platform::WideToCp1250(w);
    return path;
}

int CIOFileSystem::MoveFileTo(const QString& source, const QString& target)
{
    QString s = source, t = target;
    SlashToBackslashW(s);
    SlashToBackslashW(t);
    if (StatMode(s, false) == -1)
        return 0;
    if (s == t)
        return 0;
    // rename replaces the target in one step; the copy is the fallback across file systems.
    if (::rename(Native(s).constData(), Native(t).constData()) == 0)
        return 0;
    if (CopyFileTo(s, t) != 0)
        return -1;
    return RemoveFile(s);
}

int CIOFileSystem::CreateDirTree(const QString& path)
{
    QString p = path;
    AddBackslashW(p);
    QString drive, folder;
    if (SplitPathPartsW(p, &drive, &folder, nullptr, nullptr) == 0)
        return -1;
    if (folder.isEmpty())
        return 0;
    qsizetype start = 1;
    if (folder.startsWith(u"//")) {
        // Network path: the first folder to create is the one after server and share.
        int seen = 0;
        start = folder.size();
        for (qsizetype i = 2; i < folder.size(); ++i) {
            if (folder.at(i) == u'/' && ++seen == 2) {
                start = i + 1;
                break;
            }
        }
    }
    for (qsizetype i = start; i < folder.size(); ++i) {
        if (folder.at(i) != u'/' || folder.at(i - 1) == u'/')
            continue;
        const QString prefix = drive + folder.left(i);
        if (StatMode(prefix) != -1)
            continue;
        if (::mkdir(Native(prefix).constData(), 0777) != 0 && errno != EEXIST)
            return -1;
    }
    return 0;
}

int CIOFileSystem::CreateDirTreeA(const QByteArray& path)
{
    return CreateDirTree(platform::Cp1250ToWide(path));
}

int CIOFileSystem::CopyTree(const QString& sourcePattern, const QString& targetFolder, bool recurse,
                            bool skipNumbered, int* skippedLinks)
{
    if (skippedLinks)
        *skippedLinks = 0;
    // Links are never copied nor written through: one planted in a shared folder would copy a
    // private file into it, or lead the copy to a file outside the target.
    const auto skipLink = [skippedLinks](const QString& path) {
        TracePrint(u"CopyTree: symbolic link skipped: %s", path);
        if (skippedLinks)
            ++*skippedLinks;
    };
    QString pattern = sourcePattern, target = targetFolder;
    SlashToBackslashW(pattern);
    QString folder, mask;
    SplitPathW(pattern, &folder, &mask);
    AddBackslashW(target);

    // An explicit work list keeps deep trees off the call stack.
    struct Job { QString source; QString target; bool skipNumbered; };
    std::vector<Job> jobs{{folder, target, skipNumbered}};
    while (!jobs.empty()) {
        const Job job = std::move(jobs.back());
        jobs.pop_back();
        CIOFindFile finder;
        finder.InitW(job.source, mask);
        QString full, name;
        int isFolder = 0;
        while (finder.NextW(&full, &name, &isFolder) == 0) {
            if (name == u"." || name == u"..")
                continue;
            const QString to = job.target + name;
            if (finder.LastIsLink()) {
                skipLink(full);
                continue;
            }
            if (IsLinkMode(StatMode(to, false))) {
                skipLink(to);
                continue;
            }
            if (!isFolder) {
                if (CopyFileTo(full, to) != 0)
                    return -1;
                ChmodW(to, 0x80);
                continue;
            }
            if (!recurse)
                continue;
            if (job.skipNumbered && (name == u"1" || name == u"2" || name == u"3" || name == u"4"))
                continue;
            if (CreateDirTree(to) != 0)
                return -1;
            jobs.push_back({full + u'/', to + u'/', false});
        }
    }
    return 0;
}

int CIOFileSystem::DeleteTree(const QString& pattern, bool recurse)
{
    QString p = pattern;
    SlashToBackslashW(p);
    QString folder, mask;
    SplitPathW(p, &folder, &mask);

    // Depth-first with an explicit stack: each frame lists its folder first, then descends
    // into its subfolders; when a frame is done its files are deleted and, below the top,
    // the emptied folder is removed.
    struct Frame { QString folder; QStringList subfolders; QStringList files; qsizetype next = 0; };
    std::vector<Frame> stack;
    auto list = [&](const QString& dir) -> Frame {
        Frame f;
        f.folder = dir;
        CIOFindFile finder;
        finder.InitW(dir, mask);
        QString full, name;
        int isFolder = 0;
        while (finder.NextW(&full, &name, &isFolder) == 0) {
            if (name == u"." || name == u"..")
                continue;
            if (isFolder) {
                // A link to a folder is removed as a link; what it points to stays.
                if (recurse && finder.LastIsLink())
                    f.files.append(full);
                else if (recurse)
                    f.subfolders.append(full);
            } else {
                f.files.append(full);
            }
        }
        return f;
    };
    stack.push_back(list(folder));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.subfolders.size()) {
            const QString sub = top.subfolders.at(top.next++) + u'/';
            stack.push_back(list(sub));
            continue;
        }
        for (const QString& file : top.files)
            if (RemoveFile(file) != 0)
                return -1;
        const bool isRoot = stack.size() == 1;
        const QString done = top.folder;
        stack.pop_back();
        if (!isRoot && RemoveDir(done) != 0)
            return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CIOFindFile

CIOFindFile::CIOFindFile() = default;

CIOFindFile::~CIOFindFile()
{
    Close();
}

void CIOFindFile::Close()
{
    if (m_dir) {
        ::closedir(m_dir);
        m_dir = nullptr;
    }
}

void CIOFindFile::InitW(const QString& folder, const QString& mask)
{
    m_initialised = true;
    m_folder = folder;
    CIOFileSystem::AddBackslashW(m_folder);
    m_mask = mask;
    Close();
    m_first = true;
}

void CIOFindFile::InitPathW(const QString& path)
{
    QString folder, mask;
    CIOFileSystem::SplitPathW(path, &folder, &mask);
    InitW(folder, mask);
}

int CIOFindFile::NextW(QString* fullPath, QString* name, int* isFolder)
{
    if (!m_initialised)
        throw KvrException("CIOFindFile::NextW: CIOFile was initialized by InitA", "iofindfile", __LINE__);
    if (m_first) {
        m_first = false;
        Close();
        const QByteArray native = Native(m_folder.isEmpty() ? QStringLiteral(".") : m_folder);
        m_dir = ::opendir(native.constData());
    }
    if (!m_dir)
        return -1;
    while (const dirent* entry = ::readdir(m_dir)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        if (!MatchFileMask(entryName, m_mask))
            continue;
        const QString full = m_folder + entryName;
        const int linkMode = StatMode(full, false);
        m_lastLinkMode = linkMode;
        m_lastIsLink = linkMode != -1 && (linkMode & S_IFMT) == S_IFLNK;
        const int mode = m_lastIsLink ? StatMode(full, true) : linkMode;
        if (fullPath)
            *fullPath = full;
        if (name)
            *name = entryName;
        if (isFolder)
            *isFolder = IsFolderMode(mode) ? 1 : 0;
        return 0;
    }
    Close();
    return -1;
}

int CIOFindFile::NextString(QString& fullPath, QString& name, bool& isFolder)
{
    int folder = 0;
    const int r = NextW(&fullPath, &name, &folder);
    if (r == 0)
        isFolder = folder != 0;
    return r;
}

// ---------------------------------------------------------------------------------------------

int SafeFormatVW(QString& out, int capacity, QStringView format, platform::FormatArgs args)
{
    if (capacity <= 0)
        return -1;
    if (format.isEmpty())
        return 0;
    const QString text = platform::VFormatW(format, args);
    if (text.size() >= capacity)
        return -1;
    out = text;
    return static_cast<int>(text.size());
}
