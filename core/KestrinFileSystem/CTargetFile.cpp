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

// The root of the common folder the clean path lies at or below; empty when none.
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

bool IsLinkAt(int dir, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

int OpenFolderClean(const QString& clean, bool* linkRefused)
{
    if (linkRefused)
        *linkRefused = false;
    const QString root = CommonRootOf(clean);
    if (root.isEmpty())
        return ::open(NativePath(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The common folder itself by its path (an administrator's link at or above it is followed),
    // each component below it without following a link.
    int fd = ::open(NativePath(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const QStringList parts = clean.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QByteArray name = NativePath(part);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int failure = errno;
            if (linkRefused)
                *linkRefused = IsLinkAt(fd, name);
            ::close(fd);
            errno = failure;
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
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
    return OpenFolderClean(CleanAbsolute(folder.isEmpty() ? QStringLiteral(".") : folder), linkRefused);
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
    bool linkRefused = false;
    const int dir = OpenFolderClean(folder, &linkRefused);
    if (dir < 0) {
        const int failure = errno;
        if (linkRefused) {
            TracePrint(u"Write refused: a link below the common documents folder: %s", clean);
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
        // through; the user's own link elsewhere leads to its target, resolved once.
        if (!mayResolve || there.st_uid != ::geteuid() || !CommonRootOf(clean).isEmpty()) {
            TracePrint(u"Write refused: the target is a symbolic link: %s", clean);
            error = LinkRefusedMessage();
            return false;
        }
        const QFileInfo link(clean);
        QString resolved = link.canonicalFilePath();
        if (resolved.isEmpty())
            resolved = link.symLinkTarget();
        if (resolved.isEmpty()) {
            error = LinkRefusedMessage();
            return false;
        }
        return OpenResolved(resolved, links, false, error);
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

bool CTargetFile::Write(const QByteArray& bytes, QString& error, int permissions)
{
    qint64 offset = 0;
    return Write(
        [&bytes, &offset](char* buffer, qint64 size) -> qint64 {
            const qint64 n = std::min<qint64>(size, bytes.size() - offset);
            std::memcpy(buffer, bytes.constData() + offset, size_t(n));
            offset += n;
            return n;
        },
        error, permissions);
}

bool CTargetFile::Write(const std::function<qint64(char*, qint64)>& read, QString& error, int permissions)
{
    error.clear();
    if (m_dir < 0) {
        error = FormatSystemError(QString(), EBADF, false);
        return false;
    }
    // The folder's path must still lead to the folder kept since the check: a folder renamed
    // away and a link put in its place fail here.
    bool linkRefused = false;
    const int again = OpenFolderClean(m_folder, &linkRefused);
    struct stat st {};
    const bool same = again >= 0 && ::fstat(again, &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino;
    const int failure = errno;
    if (again >= 0)
        ::close(again);
    if (!same) {
        if (again >= 0 || linkRefused || failure == ELOOP || failure == ENOTDIR) {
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
        // A file the user may not write stays as it is, as an in-place write would.
        if (S_ISREG(there.st_mode) && ::faccessat(m_dir, m_name.constData(), W_OK, AT_EACCESS) != 0) {
            error = FormatSystemError(QString(), errno, false);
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

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString& error, int permissions)
{
    CTargetFile target;
    CAcceptedTarget& accepted = AcceptedTarget();
    if (accepted.file.IsOpen() && accepted.file.RequestedPath() == CleanAbsolute(path) &&
        std::chrono::steady_clock::now() - accepted.when < kAcceptedTargetLife)
        target = std::move(accepted.file);
    else if (!target.Open(path, error))
        return false;
    return target.Write(bytes, error, permissions);
}
