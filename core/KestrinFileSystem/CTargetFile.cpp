#include "core/KestrinFileSystem/CTargetFile.h"

#include "core/Folders.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::function<QString()>& CommonSource()
{
    static std::function<QString()> source;
    return source;
}

std::function<void(const QString&)>& WriteHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// The absolute path cleaned of ".", ".." and doubled or trailing separators (links untouched).
QString CleanAbsolute(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    if (!QDir::isAbsolutePath(p))
        p = QDir::currentPath() + u'/' + p;
    return QDir::cleanPath(p);
}

// The common folder's forms to compare with: as configured and canonical, cleaned.
QStringList CommonRoots()
{
    QStringList roots;
    const QString configured = CommonSource() ? CommonSource()() : QString();
    if (configured.trimmed().isEmpty())
        return roots;
    roots << CleanAbsolute(configured);
    const QString canonical = QFileInfo(configured).canonicalFilePath();
    if (!canonical.isEmpty() && !roots.contains(canonical))
        roots << canonical;
    return roots;
}

// The root of the common folder the clean path lies at or below by its text; empty when none.
QString CommonRootOf(const QString& clean)
{
    for (const QString& root : CommonRoots()) {
        if (root == u"/")
            continue; // a common folder at the root would guard everything: not a real setting
        if (clean == root || clean.startsWith(root + u'/'))
            return root;
    }
    return {};
}

// The common folder's real folder (its configured path followed, as an administrator may have
// linked it), by device and inode; false when there is none.
struct CFolderId
{
    dev_t dev = 0;
    ino_t ino = 0;
    bool Is(const struct stat& st) const { return st.st_dev == dev && st.st_ino == ino; }
};
bool CommonFolderId(CFolderId& id)
{
    const QString configured = CommonSource() ? CommonSource()() : QString();
    if (configured.trimmed().isEmpty())
        return false;
    struct stat st {}, root {};
    if (::stat(NativePath(CleanAbsolute(configured)).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        (::stat("/", &root) == 0 && root.st_dev == st.st_dev && root.st_ino == st.st_ino))
        return false; // none, or the root itself (it would guard everything: not a real setting)
    id = {st.st_dev, st.st_ino};
    return true;
}

bool IsLinkAt(int dir, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// How a folder was reached by OpenFolderClean.
struct CFolderWalk
{
    bool belowCommon = false; // the folder is the common folder's real folder or lies below it
    bool linkRefused = false; // a link on the way was refused
};

// A link followed on the way may lead through more links; this many are followed at most.
constexpr int kMaxFolderLinks = 40;

// Opens the folder of a clean absolute path one component at a time, never letting the system
// follow a link: a link on the way is looked at and followed by hand only when it lies above the
// common folder's real folder and belongs to the user or to root. Below the common folder
// (whichever name reached it) no link is followed, and another user's link is followed nowhere:
// in both cases the walk stops with linkRefused. The descriptor, or -1 with errno set.
int OpenFolderClean(const QString& folderPath, CFolderWalk* walk)
{
    CFolderWalk state;
    CFolderId common;
    const bool guarded = CommonFolderId(common);
    QString path = folderPath;
    int linksLeft = kMaxFolderLinks;
    const auto finish = [&](int fd) {
        if (walk)
            *walk = state;
        return fd;
    };
    for (;;) {
        state = {};
        int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return finish(-1);
        struct stat st {};
        state.belowCommon = guarded && ::fstat(fd, &st) == 0 && common.Is(st);
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        QString reached; // the path of fd, for a relative link target
        QString restart;
        for (qsizetype i = 0; i < parts.size() && restart.isEmpty(); ++i) {
            const QByteArray name = NativePath(parts.at(i));
            const int next = ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0) {
                ::close(fd);
                fd = next;
                reached += u'/' + parts.at(i);
                if (guarded && !state.belowCommon && ::fstat(fd, &st) == 0 && common.Is(st))
                    state.belowCommon = true;
                continue;
            }
            const int failure = errno;
            struct stat link {};
            if (::fstatat(fd, name.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
                ::close(fd);
                errno = failure;
                return finish(-1);
            }
            if (state.belowCommon || (link.st_uid != ::geteuid() && link.st_uid != 0) || --linksLeft < 0) {
                TracePrint(u"Write refused: a link on the way to %s: %s", folderPath, reached + u'/' + parts.at(i));
                ::close(fd);
                state.linkRefused = true;
                errno = ELOOP;
                return finish(-1);
            }
            QByteArray target(PATH_MAX, '\0');
            const ssize_t size = ::readlinkat(fd, name.constData(), target.data(), size_t(target.size()));
            ::close(fd);
            fd = -1;
            if (size <= 0 || size >= target.size()) {
                errno = size < 0 ? errno : ENAMETOOLONG;
                return finish(-1);
            }
            target.truncate(size);
            // The link's target stands for its name; the walk starts again from the root with
            // the rest of the path after it.
            const QString text = QFile::decodeName(target);
            restart = text.startsWith(u'/') ? text : (reached.isEmpty() ? QStringLiteral("/") : reached) + u'/' + text;
            for (qsizetype rest = i + 1; rest < parts.size(); ++rest)
                restart += u'/' + parts.at(rest);
            restart = CleanAbsolute(restart);
        }
        if (restart.isEmpty()) {
            // The folder itself is opened for reading (a tree copy lists it).
            const int opened = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int failure = errno;
            ::close(fd);
            errno = failure;
            return finish(opened);
        }
        path = restart;
    }
}

} // namespace

QString LinkRefusedMessage()
{
    return QStringLiteral("A cél szimbolikus hivatkozás (link), rajta keresztül a program nem ír.");
}

void SetCommonDocumentsFolderSource(std::function<QString()> source)
{
    CommonSource() = std::move(source);
}

void SetTargetWriteHook(std::function<void(const QString& path)> hook)
{
    WriteHook() = std::move(hook);
}

bool IsBelowCommonDocuments(const QString& path)
{
    return !path.isEmpty() && !CommonRootOf(CleanAbsolute(path)).isEmpty();
}

int OpenFolderByRule(const QString& folder, bool* linkRefused)
{
    CFolderWalk walk;
    const int fd = OpenFolderClean(CleanAbsolute(folder.isEmpty() ? QStringLiteral(".") : folder), &walk);
    if (linkRefused)
        *linkRefused = walk.linkRefused;
    return fd;
}

CTargetFile::~CTargetFile()
{
    Close();
}

CTargetFile::CTargetFile(CTargetFile&& other) noexcept
{
    *this = std::move(other);
}

CTargetFile& CTargetFile::operator=(CTargetFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_dir = std::exchange(other.m_dir, -1);
        m_dev = other.m_dev;
        m_ino = other.m_ino;
        m_path = std::move(other.m_path);
        m_folder = std::move(other.m_folder);
        m_name = std::move(other.m_name);
        m_requested = std::move(other.m_requested);
    }
    return *this;
}

void CTargetFile::Close()
{
    if (m_dir >= 0)
        ::close(m_dir);
    m_dir = -1;
}

bool CTargetFile::Open(const QString& path, QString& error, ELinkAtName links)
{
    const bool opened = OpenResolved(path, links, true, error);
    m_requested = opened ? CleanAbsolute(path) : QString();
    return opened;
}

bool CTargetFile::OpenResolved(const QString& path, ELinkAtName links, bool mayResolve, QString& error)
{
    Close();
    error.clear();
    const QString clean = CleanAbsolute(path);
    const qsizetype cut = clean.lastIndexOf(u'/');
    const QString folder = cut <= 0 ? QStringLiteral("/") : clean.left(cut);
    const QString name = clean.mid(cut + 1);
    if (name.isEmpty() || path.endsWith(u'/')) {
        error = FormatSystemError(QString(), EISDIR, false);
        return false;
    }
    CFolderWalk walk;
    const int dir = OpenFolderClean(folder, &walk);
    if (dir < 0) {
        const int failure = errno;
        if (walk.linkRefused) {
            TracePrint(u"Write refused: a link on the way: %s", clean);
            error = LinkRefusedMessage();
        } else {
            error = FormatSystemError(QString(), failure, false);
        }
        return false;
    }
    struct stat st {};
    if (::fstat(dir, &st) != 0) {
        error = FormatSystemError(QString(), errno, false);
        ::close(dir);
        return false;
    }
    const QByteArray nativeName = NativePath(name);
    struct stat there {};
    if (links == kResolveOwnLink && ::fstatat(dir, nativeName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(there.st_mode)) {
        ::close(dir);
        // Another user's link, or any link where others may plant one, is never written
        // through; the user's own link elsewhere leads to its target, resolved once (its
        // folder by the same rules).
        if (!mayResolve || there.st_uid != ::geteuid() || walk.belowCommon) {
            TracePrint(u"Write refused: the target is a symbolic link: %s", clean);
            error = LinkRefusedMessage();
            return false;
        }
        const QString target = QFileInfo(clean).symLinkTarget();
        if (target.isEmpty()) {
            error = LinkRefusedMessage();
            return false;
        }
        return OpenResolved(target, links, false, error);
    }
    m_dir = dir;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_path = clean;
    m_folder = folder;
    m_name = nativeName;
    return true;
}

bool CTargetFile::Exists() const
{
    struct stat st {};
    return m_dir >= 0 && ::fstatat(m_dir, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool CTargetFile::IsLink() const
{
    return m_dir >= 0 && IsLinkAt(m_dir, m_name);
}

bool CTargetFile::Write(const QByteArray& bytes, QString& error, int permissions, EReadOnlyTarget readOnly)
{
    qint64 offset = 0;
    return Write(
        [&bytes, &offset](char* buffer, qint64 size) -> qint64 {
            const qint64 n = std::min<qint64>(size, bytes.size() - offset);
            std::memcpy(buffer, bytes.constData() + offset, size_t(n));
            offset += n;
            return n;
        },
        error, permissions, readOnly);
}

bool CTargetFile::Write(const std::function<qint64(char*, qint64)>& read, QString& error, int permissions,
                        EReadOnlyTarget readOnly)
{
    error.clear();
    if (m_dir < 0) {
        error = FormatSystemError(QString(), EBADF, false);
        return false;
    }
    // The folder's path must still lead to the folder kept since the check: a folder renamed
    // away and a link put in its place fail here.
    CFolderWalk walk;
    const int again = OpenFolderClean(m_folder, &walk);
    struct stat st {};
    const bool same = again >= 0 && ::fstat(again, &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino;
    const int failure = errno;
    if (again >= 0)
        ::close(again);
    if (!same) {
        if (again >= 0 || walk.linkRefused || failure == ELOOP || failure == ENOTDIR) {
            TracePrint(u"Write refused: the folder is not the one checked: %s", m_path);
            error = LinkRefusedMessage();
        } else {
            error = FormatSystemError(QString(), failure, false);
        }
        return false;
    }
    struct stat there {};
    int mode = permissions;
    if (::fstatat(m_dir, m_name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(there.st_mode)) {
            TracePrint(u"Write refused: the target became a symbolic link: %s", m_path);
            error = LinkRefusedMessage();
            return false;
        }
        if (S_ISDIR(there.st_mode)) {
            error = FormatSystemError(QString(), EISDIR, false);
            return false;
        }
        // Another user's file the user may not write stays as it is, as an in-place write
        // would. The user's own read-only file is replaced (the caller asked first) and becomes
        // writable for its owner.
        if (S_ISREG(there.st_mode) && there.st_uid != ::geteuid() &&
            ::faccessat(m_dir, m_name.constData(), W_OK, AT_EACCESS) != 0) {
            error = FormatSystemError(QString(), errno, false);
            return false;
        }
        // A write nobody asked the user about leaves every read-only file as it is: one without
        // its owner's write bit (the read-only state, whoever runs the program; root may write
        // anything) or one the user may not write.
        if (readOnly == kRefuseReadOnly && S_ISREG(there.st_mode) &&
            ((there.st_mode & S_IWUSR) == 0 || ::faccessat(m_dir, m_name.constData(), W_OK, AT_EACCESS) != 0)) {
            error = FormatSystemError(QString(), EACCES, false);
            return false;
        }
        if (permissions == kKeepMode)
            mode = S_ISREG(there.st_mode) ? int((there.st_mode & 07777) | S_IWUSR) : kDefaultMode;
    } else if (permissions == kKeepMode) {
        mode = kDefaultMode;
    }
    if (WriteHook())
        WriteHook()(m_path);
    const int result = ReplaceFileAt(m_dir, m_name, read, mode);
    if (result != 0) {
        error = FormatSystemError(QString(), result, false);
        return false;
    }
    return true;
}

int CTargetFile::ProbeFolder() const
{
    return ProbeFolderAt(m_dir, m_folder);
}

namespace {
struct CAcceptedTarget
{
    CTargetFile file;
    std::chrono::steady_clock::time_point when;
};
CAcceptedTarget& AcceptedTarget()
{
    static CAcceptedTarget target;
    return target;
}
// A save follows its dialog at once (a conversion may take a while); a target kept by a save
// that never wrote is not used for a later one.
constexpr std::chrono::minutes kAcceptedTargetLife{5};
} // namespace

void KeepAcceptedTarget(CTargetFile&& target)
{
    AcceptedTarget().file = std::move(target);
    AcceptedTarget().when = std::chrono::steady_clock::now();
}

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString& error, int permissions,
                     CTargetFile::EReadOnlyTarget readOnly)
{
    CTargetFile target;
    CAcceptedTarget& accepted = AcceptedTarget();
    if (accepted.file.IsOpen() && accepted.file.RequestedPath() == CleanAbsolute(path) &&
        std::chrono::steady_clock::now() - accepted.when < kAcceptedTargetLife)
        target = std::move(accepted.file);
    else if (!target.Open(path, error))
        return false;
    return target.Write(bytes, error, permissions, readOnly);
}

EFolderProbe ProbeTargetFolder(const QString& path)
{
    const QString clean = CleanAbsolute(path);
    const auto folderOf = [](const QString& file) {
        const qsizetype cut = file.lastIndexOf(u'/');
        return cut <= 0 ? QStringLiteral("/") : file.left(cut);
    };
    const QString folder = folderOf(clean);
    int failure = 0;
    const CAcceptedTarget& accepted = AcceptedTarget();
    if (accepted.file.IsOpen() && folderOf(accepted.file.RequestedPath()) == folder &&
        std::chrono::steady_clock::now() - accepted.when < kAcceptedTargetLife) {
        failure = accepted.file.ProbeFolder();
    } else {
        CFolderWalk walk;
        const int fd = OpenFolderClean(folder, &walk);
        if (fd < 0)
            return walk.linkRefused ? EFolderProbe::kLinkRefused : EFolderProbe::kNotWritable;
        failure = ProbeFolderAt(fd, folder);
        ::close(fd);
    }
    if (failure == 0)
        return EFolderProbe::kWritable;
    return IsDiskFullError(failure) ? EFolderProbe::kDiskFull : EFolderProbe::kNotWritable;
}

bool CheckSaveTargetFolder(const QString& path, QString& instruction, QString& content)
{
    const EFolderProbe probe = ProbeTargetFolder(path);
    const QString folder = QFileInfo(CleanAbsolute(path)).path();
    instruction.clear();
    content.clear();
    switch (probe) {
    case EFolderProbe::kWritable:
        return true;
    case EFolderProbe::kLinkRefused:
        instruction = LinkRefusedMessage();
        return false;
    case EFolderProbe::kDiskFull:
        // A full disk is no missing permission: the user frees space and saves again.
        instruction = QStringLiteral("Nincs elég szabad hely a lemezen.");
        break;
    case EFolderProbe::kNotWritable:
        instruction = QStringLiteral("A program nem rendelkezik a szükséges jogosítványokkal az adott könyvtárban!");
        break;
    }
    content = QStringLiteral("A(z) \"%1\" könyvtár nem írható!").arg(folder);
    return false;
}
