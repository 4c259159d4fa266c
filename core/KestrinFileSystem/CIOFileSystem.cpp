#include "core/KestrinFileSystem/CIOFileSystem.h"

#include "core/Folders.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/KvrException.h"
#include "core/Trace.h"
#include "platform/CodePages.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QRandomGenerator>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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

namespace {

std::function<void(const QString&, const QString&)>& CopyTreeHook()
{
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

// A descriptor closed with its owner.
struct CTreeFd
{
    int fd = -1;
    CTreeFd() = default;
    explicit CTreeFd(int f) : fd(f) {}
    CTreeFd(const CTreeFd&) = delete;
    CTreeFd& operator=(const CTreeFd&) = delete;
    CTreeFd(CTreeFd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    CTreeFd& operator=(CTreeFd&& o) noexcept
    {
        std::swap(fd, o.fd);
        return *this;
    }
    ~CTreeFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A folder of the walk as it was met: its path (for opening it again later and for traces)
// and the device and inode it had then.
struct CTreeFolder
{
    QString path;
    dev_t dev = 0;
    ino_t ino = 0;
};

constexpr int kTreeDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens the folder again by its path, never through a link at its end, and only when it is
// still the folder met before (a link or another folder swapped in on the way fails).
CTreeFd OpenTreeFolder(const CTreeFolder& folder)
{
    QString p = folder.path;
    if (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    CTreeFd fd(::open(Native(p).constData(), kTreeDirFlags));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || st.st_dev != folder.dev || st.st_ino != folder.ino)
        return {};
    return fd;
}

// The device and inode of the subfolder name of the folder at parent, opened without
// following a link; false when it cannot be opened so.
bool TreeFolderIds(int parent, const QByteArray& name, CTreeFolder& out)
{
    CTreeFd fd(::openat(parent, name.constData(), kTreeDirFlags));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0)
        return false;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    return true;
}

// Whether name in the folder at dir is a symbolic link now.
bool TreeIsLinkAt(int dir, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

bool TreeWriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

// The new file gets a name of its own, created exclusively, so nothing that already stands in
// the folder is opened; the rename replaces whatever stands at the name (a link too) and follows
// nothing, and a reader sees either the old file or the complete new one.
int ReplaceFileAt(int dir, const QByteArray& name, const std::function<qint64(char*, qint64)>& read, int permissions)
{
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 32 && fd < 0; ++attempt) {
        temporary = '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::openat(dir, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int failure = 0;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = read(buffer, sizeof buffer);
        if (n < 0) {
            failure = EIO;
            break;
        }
        if (n == 0)
            break;
        if (!TreeWriteAll(fd, buffer, ssize_t(n))) {
            failure = errno ? errno : EIO;
            break;
        }
    }
    if (failure == 0 && permissions >= 0 && ::fchmod(fd, mode_t(permissions & 07777)) != 0)
        failure = errno;
    // On disk before the rename, so a crash leaves the old file or the whole new one.
    if (failure == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::renameat(dir, temporary.constData(), dir, name.constData()) != 0)
        failure = errno;
    if (failure != 0)
        ::unlinkat(dir, temporary.constData(), 0);
    return failure;
}

bool ReplaceFileByRename(const QString& target, QIODevice& source, int permissions, QString& error)
{
    CTargetFile file;
    return file.Open(target, error, CTargetFile::kKeepLink) &&
           file.Write([&source](char* buffer, qint64 size) { return source.read(buffer, size); }, error,
                      permissions);
}

void SetCopyTreeHook(std::function<void(const QString& source, const QString& target)> hook)
{
    CopyTreeHook() = std::move(hook);
}

namespace {

std::function<void(int, const QByteArray&)>& RemoveTreeHook()
{
    static std::function<void(int, const QByteArray&)> hook;
    return hook;
}

} // namespace

void SetRemoveTreeHook(std::function<void(int dir, const QByteArray& name)> hook)
{
    RemoveTreeHook() = std::move(hook);
}

// The walk holds the source and target folders by descriptor: every entry is looked at, opened
// and written relative to its folder's descriptor without following a link, so a link put in
// place after a check (by whoever else can write to a shared folder) is neither read through
// nor written through. Subfolders are opened again when their turn comes, and only when they
// are still the folders met before.
int CIOFileSystem::CopyTree(const QString& sourcePattern, const QString& targetFolder, bool recurse,
                            bool skipNumbered, int* skippedLinks)
{
    if (skippedLinks)
        *skippedLinks = 0;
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

    // The roots are the caller's own choice: opened as named, but below the common documents
    // folder no component may be a link.
    const auto openRoot = [](const QString& path) { return CTreeFd(OpenFolderByRule(path)); };

    // An explicit work list keeps deep trees off the call stack; at most one pair of folders
    // is open at a time.
    struct Job { CTreeFolder source; CTreeFolder target; bool skipNumbered; bool root; };
    std::vector<Job> jobs{{{folder}, {target}, skipNumbered, true}};
    while (!jobs.empty()) {
        const Job job = std::move(jobs.back());
        jobs.pop_back();
        CTreeFd src = job.root ? openRoot(job.source.path) : OpenTreeFolder(job.source);
        if (src.fd < 0) {
            if (job.root)
                return 0; // a missing source
            skipLink(job.source.path);
            continue;
        }
        CTreeFd dst;
        if (!job.root) {
            dst = OpenTreeFolder(job.target);
            if (dst.fd < 0) {
                skipLink(job.target.path);
                continue;
            }
        }
        const int listFd = ::dup(src.fd);
        DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return -1;
        }
        const std::unique_ptr<DIR, int (*)(DIR*)> listing(dir, ::closedir);
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray nativeName(entry->d_name);
            if (nativeName == "." || nativeName == "..")
                continue;
            const QString name = QFile::decodeName(nativeName);
            if (!MatchFileMask(name, mask))
                continue;
            const QString full = job.source.path + name;
            const QString to = job.target.path + name;
            if (dst.fd < 0) {
                dst = openRoot(job.target.path);
                if (dst.fd < 0)
                    return -1;
            }
            struct stat st {};
            if (::fstatat(src.fd, nativeName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return -1;
            if (S_ISLNK(st.st_mode)) {
                skipLink(full);
                continue;
            }
            struct stat there {};
            if (::fstatat(dst.fd, nativeName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode)) {
                skipLink(to);
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                if (!recurse)
                    continue;
                if (job.skipNumbered && (name == u"1" || name == u"2" || name == u"3" || name == u"4"))
                    continue;
                if (::mkdirat(dst.fd, nativeName.constData(), 0777) != 0 && errno != EEXIST)
                    return -1;
                if (CopyTreeHook())
                    CopyTreeHook()(full, to);
                Job next{{full + u'/'}, {to + u'/'}, false, false};
                if (!TreeFolderIds(src.fd, nativeName, next.source)) {
                    if (!TreeIsLinkAt(src.fd, nativeName))
                        return -1;
                    skipLink(full);
                    continue;
                }
                if (!TreeFolderIds(dst.fd, nativeName, next.target)) {
                    if (!TreeIsLinkAt(dst.fd, nativeName))
                        return -1;
                    skipLink(to);
                    continue;
                }
                jobs.push_back(std::move(next));
                continue;
            }
            if (CopyTreeHook())
                CopyTreeHook()(full, to);
            CTreeFd in(::openat(src.fd, nativeName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (in.fd < 0 && TreeIsLinkAt(src.fd, nativeName)) {
                skipLink(full);
                continue;
            }
            struct stat opened {};
            if (in.fd < 0 || ::fstat(in.fd, &opened) != 0)
                return -1;
            if (!S_ISREG(opened.st_mode)) {
                // A pipe, socket or device holds no document: left out.
                TracePrint(u"CopyTree: not a regular file, skipped: %s", full);
                continue;
            }
            // Made writable, with the source's other permission bits.
            const int source = in.fd;
            const auto read = [source](char* buffer, qint64 size) -> qint64 {
                for (;;) {
                    const ssize_t n = ::read(source, buffer, size_t(size));
                    if (n >= 0 || errno != EINTR)
                        return n;
                }
            };
            if (ReplaceFileAt(dst.fd, nativeName, read, int((opened.st_mode & 0777) | S_IWUSR)) != 0)
                return -1;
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
// Removing a tree by descriptors

namespace {

// Names of the entries of the folder open at dir ("." and ".." left out); false when it cannot
// be listed.
bool ListFolderAt(int dir, std::vector<QByteArray>& names)
{
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(list, ::closedir);
    errno = 0;
    while (const dirent* entry = ::readdir(list)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return errno == 0;
}

} // namespace

// A bind mount of the same disk has the same device number, so the device alone does not tell a
// folder mounted inside.
std::uint64_t MountIdOf(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return 0;
    return sx.stx_mnt_id;
}

// The walk keeps one folder open at a time: it goes down by openat without following a link and
// up by "..", checking at each step that the folder reached is the one met before, so a folder
// swapped for a link or moved away meanwhile stops the walk instead of leading it elsewhere. The
// ancestors are kept as a list (device, inode, remaining subfolders), not as open descriptors, so
// depth costs no descriptors; no recursion.
int EmptyFolderAt(int folder, const std::function<bool()>& goOn)
{
    struct stat rootSt {};
    if (::fstat(folder, &rootSt) != 0)
        return errno;
    if (!S_ISDIR(rootSt.st_mode))
        return ENOTDIR;
    const std::uint64_t rootMount = MountIdOf(folder);
    struct Frame
    {
        QByteArray name; // its name in the folder above (empty for the root)
        dev_t dev;
        ino_t ino;
        std::vector<QByteArray> subfolders;
    };
    std::vector<Frame> stack;
    CTreeFd current; // the open folder of the top frame below the root; the root is folder itself
    const auto at = [&] { return stack.size() == 1 ? folder : current.fd; };
    // Lists the top frame's folder: everything but a folder is unlinked at once, the subfolders
    // (on the root's device only) are kept for the walk.
    const auto enter = [&]() -> int {
        std::vector<QByteArray> names;
        if (!ListFolderAt(at(), names))
            return errno ? errno : EIO;
        for (const QByteArray& name : names) {
            if (goOn && !goOn())
                return ECANCELED;
            struct stat st {};
            if (::fstatat(at(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;
                return errno;
            }
            if (S_ISDIR(st.st_mode)) {
                if (st.st_dev != rootSt.st_dev)
                    return EXDEV; // a folder mounted inside is never emptied
                stack.back().subfolders.push_back(name);
                continue;
            }
            if (::unlinkat(at(), name.constData(), 0) != 0 && errno != ENOENT)
                return errno;
        }
        return 0;
    };
    stack.push_back({{}, rootSt.st_dev, rootSt.st_ino, {}});
    if (const int failure = enter())
        return failure;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.subfolders.empty()) {
            if (goOn && !goOn())
                return ECANCELED;
            const QByteArray name = top.subfolders.back();
            top.subfolders.pop_back();
            struct stat st {};
            if (RemoveTreeHook())
                RemoveTreeHook()(at(), name);
            CTreeFd next(::openat(at(), name.constData(), kTreeDirFlags));
            if (next.fd < 0) {
                if (errno == ENOENT)
                    continue;
                // A link or file put in the folder's place since the listing fails to open here
                // (ELOOP or ENOTDIR) and is unlinked as it stands, never followed.
                if ((errno == ELOOP || errno == ENOTDIR) &&
                    (::unlinkat(at(), name.constData(), 0) == 0 || errno == ENOENT))
                    continue;
                return errno;
            }
            if (::fstat(next.fd, &st) != 0)
                return errno;
            if (st.st_dev != rootSt.st_dev || MountIdOf(next.fd) != rootMount)
                return EXDEV; // a folder mounted inside, a bind mount of the same disk too
            stack.push_back({name, st.st_dev, st.st_ino, {}});
            current = std::move(next);
            if (const int failure = enter())
                return failure;
            continue;
        }
        if (stack.size() == 1)
            return 0; // the root is empty now; it stays
        // Done with this folder: up to its parent, which must be the folder met before, and the
        // emptied folder removed there.
        const QByteArray name = top.name;
        const Frame& parent = stack[stack.size() - 2];
        CTreeFd up;
        if (stack.size() > 2) {
            up = CTreeFd(::openat(current.fd, "..", kTreeDirFlags));
            struct stat st {};
            if (up.fd < 0 || ::fstat(up.fd, &st) != 0)
                return errno ? errno : EIO;
            if (st.st_dev != parent.dev || st.st_ino != parent.ino)
                return ESTALE;
        }
        stack.pop_back();
        current = std::move(up);
        if (::unlinkat(at(), name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            return errno;
    }
    return 0;
}

int RemoveTreeAt(int parent, const QByteArray& name, const std::function<bool()>& goOn)
{
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
    CTreeFd folder(::openat(parent, name.constData(), kTreeDirFlags));
    struct stat opened {};
    if (folder.fd < 0 || ::fstat(folder.fd, &opened) != 0)
        return errno ? errno : EIO;
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return ESTALE;
    if (const int failure = EmptyFolderAt(folder.fd, goOn))
        return failure;
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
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
