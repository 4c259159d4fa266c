#include "core/Folders.h"

#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/Trace.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray NativeFolderPath(const QString& path)
{
    return QFile::encodeName(path);
}

bool IsDirectory(const QString& path)
{
    struct stat st {};
    return ::stat(NativeFolderPath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The system's reason for a failure, in Hungarian for the errors a user meets with folders
// and files; the C library's text otherwise.
QString SystemErrorText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM: return QStringLiteral("Hozzáférés megtagadva.");
    case ENOENT: return QStringLiteral("A rendszer nem találja a megadott elérési utat.");
    case ENOTDIR: return QStringLiteral("Az elérési út egyik tagja nem könyvtár.");
    case EEXIST: return QStringLiteral("Már létezik ilyen nevű fájl.");
    case ENOSPC: return QStringLiteral("Nincs elég szabad hely a lemezen.");
    case EROFS: return QStringLiteral("A lemez csak olvasható.");
    case ENAMETOOLONG: return QStringLiteral("A fájlnév vagy az elérési út túl hosszú.");
    case ELOOP: return QStringLiteral("Túl sok szimbolikus hivatkozás az elérési úton.");
    case EIO: return QStringLiteral("I/O-eszközhiba.");
    default: return QString::fromLocal8Bit(std::strerror(code));
    }
}

void ShowError(const QString& text)
{
    platform::ShowMessageBox(text, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
}

// The absolute form of a path with "..", "." and symbolic links resolved. The longest
// existing prefix is resolved by the file system; the rest, which does not exist, lexically.
QString CanonicalPath(const QString& rawPath)
{
    QString path = rawPath;
    SlashToBackslashW(path);
    if (!QDir::isAbsolutePath(path))
        path = QDir::current().absoluteFilePath(path);
    QString head = path;
    QStringList tail;
    for (;;) {
        const QFileInfo info(head);
        if (info.exists()) {
            head = info.canonicalFilePath();
            break;
        }
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash <= 0) {
            tail.prepend(head.mid(slash + 1));
            head = QStringLiteral("/");
            break;
        }
        tail.prepend(head.mid(slash + 1));
        head.truncate(slash);
    }
    return QDir::cleanPath(tail.isEmpty() ? head : head + u'/' + tail.join(u'/'));
}

QStringList Components(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

bool MakeDir(const QString& rawPath, bool showMessage)
{
    CTraceScope trace(u"MakeDir", u"Params: %s", rawPath);
    QString path = rawPath;
    SlashToBackslashW(path);
    int error = 0;
    if (path.isEmpty()) {
        error = ENOENT;
    } else if (!IsDirectory(path)) {
        // Create each missing level in turn and keep the reason of the first failure.
        const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
        const QStringList parts = Components(absolute);
        QString prefix;
        for (const QString& part : parts) {
            prefix += u'/' + part;
            if (IsDirectory(prefix))
                continue;
            if (::mkdir(NativeFolderPath(prefix).constData(), 0777) != 0 && errno != EEXIST) {
                error = errno;
                break;
            }
        }
        // A file standing where the folder should be is a failure, not "already exists".
        if (!error && !IsDirectory(path))
            error = EEXIST;
    }
    if (!error)
        return true;
    if (showMessage)
        ShowError(platform::FormatW(u"A(z) \"%s\" könyvtár létrehozása nem sikerült!", rawPath) + u'\n' +
                  SystemErrorText(error));
    return false;
}

QString FormatSystemError(const QString& prefix, int errorCode, bool show)
{
    QString text = SystemErrorText(errorCode);
    if (!prefix.isEmpty())
        text = prefix + QStringLiteral("\r\n") + text;
    if (show) {
        if (platform::IAppServices* services = platform::AppServices()) {
            platform::TaskDialogParams params;
            params.title = QStringLiteral("Error");
            params.content = text;
            params.commonButtons = platform::TDCBF_OK_BUTTON;
            params.icon = platform::TD_INFORMATION_ICON;
            services->TaskDialog(params);
        }
    }
    return text;
}

namespace {

std::function<void(const QString&)>& FolderProbeHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

int& FolderProbeWriteError()
{
    static int error = 0;
    return error;
}

// Writes the whole buffer to the descriptor: 0, or the errno of the failure.
int WriteAllTo(int fd, const QByteArray& bytes)
{
    if (FolderProbeWriteError() != 0)
        return FolderProbeWriteError();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// Closes the descriptor: 0, or the errno of a failed close (a delayed write error).
int CloseProbe(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace

void SetFolderProbeHook(std::function<void(const QString& probePath)> hook)
{
    FolderProbeHook() = std::move(hook);
}

void SetFolderProbeWriteError(int error)
{
    FolderProbeWriteError() = error;
}

// The probe never opens anything that already stands at a name: it is created new (another
// name when "test.prb" is taken) and never through a link, and the append reopens it only as
// the same file (same device and inode). Whoever else can write to the folder (a shared one)
// could otherwise plant a link there and have the probe overwrite the link's target. Everything
// goes through the folder's descriptor, so the probe lands in the folder the caller opened even
// when its path is changed meanwhile. Once made, the probe is removed on every path out, as
// long as its name still holds it (what another put there stays).
int ProbeFolderAt(int folder, const QString& shownFolder)
{
    static const QByteArray probe = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (folder < 0)
        return EBADF;
    QString prefix = shownFolder;
    CIOFileSystem::AddBackslashW(prefix);
    QByteArray name;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        name = attempt == 0 ? QByteArray("test.prb")
                            : QStringLiteral("test-%1.prb")
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                  .toLatin1();
        fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    struct stat created {};
    if (::fstat(fd, &created) != 0) {
        const int failure = errno;
        ::close(fd);
        ::unlinkat(folder, name.constData(), 0);
        return failure;
    }
    // Removes the probe while its name still holds the file made; the failure passed on.
    const auto removeProbe = [&](int failure) {
        struct stat there {};
        if (::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == created.st_dev &&
            there.st_ino == created.st_ino) {
            if (::unlinkat(folder, name.constData(), 0) != 0 && failure == 0)
                failure = errno;
        } else if (failure == 0) {
            failure = EEXIST;
        }
        return failure;
    };
    int failure = WriteAllTo(fd, probe);
    const int closed = CloseProbe(fd);
    if (failure == 0)
        failure = closed;
    if (failure != 0)
        return removeProbe(failure);
    if (FolderProbeHook())
        FolderProbeHook()(prefix + QString::fromLatin1(name));
    fd = ::openat(folder, name.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return removeProbe(errno);
    struct stat again {};
    if (::fstat(fd, &again) != 0 || !S_ISREG(again.st_mode) || again.st_dev != created.st_dev ||
        again.st_ino != created.st_ino) {
        ::close(fd);
        TracePrint(u"IsFolderWritable: the probe file was replaced: %s", prefix + QString::fromLatin1(name));
        return removeProbe(EEXIST);
    }
    failure = WriteAllTo(fd, probe);
    const int closedAgain = CloseProbe(fd);
    if (failure == 0)
        failure = closedAgain;
    return removeProbe(failure);
}

bool IsFolderWritable(const QString& folder)
{
    const int fd = ::open(NativeFolderPath(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int failure = ProbeFolderAt(fd, folder);
    ::close(fd);
    return failure == 0;
}

bool IsDiskFullError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

int DeleteFolderContents(const QString& rawPattern, bool recursive)
{
    QString pattern = rawPattern;
    SlashToBackslashW(pattern);
    QString folder, mask;
    CIOFileSystem::SplitPathW(pattern, &folder, &mask);
    const bool descend = recursive && pattern.contains(u'/');

    // Explicit stack: a frame deletes its matching files when it is entered, then empties its
    // subfolders one by one, and removes them all once they are empty.
    struct Frame { QString folder; QStringList subfolders; qsizetype next = 0; };
    std::vector<Frame> stack;
    auto enter = [&](const QString& dir) -> bool {
        Frame frame;
        frame.folder = dir;
        QStringList files;
        {
            CIOFindFile finder;
            finder.InitW(dir, mask);
            QString full, name;
            int isFolder = 0;
            while (finder.NextW(&full, &name, &isFolder) == 0)
                if (!isFolder)
                    files.append(full);
        }
        for (const QString& file : files)
            if (CIOFileSystem::RemoveFile(file) != 0)
                return false;
        if (descend) {
            CIOFindFile finder;
            finder.InitW(dir, QStringLiteral("*"));
            QString full, name;
            int isFolder = 0;
            while (finder.NextW(&full, &name, &isFolder) == 0) {
                if (!isFolder || name == u"." || name == u"..")
                    continue;
                // A link to a folder is removed as a link; what it points to stays.
                if (finder.LastIsLink()) {
                    if (CIOFileSystem::RemoveFile(full) != 0)
                        return false;
                    continue;
                }
                frame.subfolders.append(full);
            }
        }
        stack.push_back(std::move(frame));
        return true;
    };
    if (!enter(folder))
        return -1;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.subfolders.size()) {
            const QString sub = top.subfolders.at(top.next++) + u'/';
            if (!enter(sub))
                return -1;
            continue;
        }
        for (const QString& sub : top.subfolders)
            if (CIOFileSystem::RemoveDir(sub) != 0)
                return -1;
        stack.pop_back();
    }
    return 0;
}

bool IsPathInFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // The folder the path names is judged: the path itself when it is a folder, else the folder
    // above its last component. That component stays as it is: a link at a file's name is the
    // name in this folder (the writer refuses it there), not a file wherever the link points.
    QString p = path;
    SlashToBackslashW(p);
    if (!QDir::isAbsolutePath(p))
        p = QDir::current().absoluteFilePath(p);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    const QString last = p.mid(slash + 1);
    if (last != u"." && last != u".." && !IsDirectory(p))
        p = slash <= 0 ? QStringLiteral("/") : p.left(slash);
    const QStringList pathParts = Components(CanonicalPath(p));
    const QStringList folderParts = Components(CanonicalPath(folder));
    if (folderParts.size() > pathParts.size())
        return false;
    // Exactly: on Linux a folder differently cased is another folder, possibly another user's.
    for (qsizetype i = 0; i < folderParts.size(); ++i)
        if (pathParts.at(i) != folderParts.at(i))
            return false;
    return true;
}

bool IsSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a), second(b);
    if (QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath()))
        return true;
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

void CleanPathComponents(QString& path)
{
    SlashToBackslashW(path);
    QString root;
    QStringView rest(path);
    if (rest.startsWith(u"//")) {
        // Server and share stay as they are.
        qsizetype end = rest.indexOf(u'/', 2);
        if (end >= 0)
            end = rest.indexOf(u'/', end + 1);
        root = (end < 0 ? rest : rest.left(end)).toString();
        rest = end < 0 ? QStringView() : rest.mid(end);
    } else if (rest.size() >= 2 && rest.at(1) == u':' && rest.at(0).unicode() < 128 && rest.at(0).isLetter()) {
        root = rest.left(2).toString();
        rest = rest.mid(2);
    }
    if (rest.startsWith(u'/'))
        root += u'/';
    QStringList clean;
    for (QStringView part : rest.split(u'/', Qt::SkipEmptyParts)) {
        QString name;
        for (QChar c : part) {
            const char16_t u = c.unicode();
            if (u < 32 || u == 127 || QStringView(u"\\/:*?\"<>|").contains(c))
                continue;
            name.append(c);
        }
        // "." and ".." would climb out of the path once it is used; they go like empty ones.
        if (name.isEmpty() || name == u"." || name == u"..")
            continue;
        clean.append(name);
    }
    path = root + clean.join(u'/');
}

QString CleanFileName(const QString& text, const QString& fallback)
{
    QString name;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127 || QStringView(u"\\/:*?\"<>|").contains(c))
            continue;
        name.append(c);
    }
    name = name.trimmed();
    if (name.isEmpty() || name == u"." || name == u"..")
        return fallback;
    return name;
}

int GetFileLastWriteTime(const QString& rawPath, QDateTime& time)
{
    QString path = rawPath;
    SlashToBackslashW(path);
    constexpr unsigned kFail = 0x80004005u;
    const int fd = path.isEmpty() ? -1 : ::open(NativeFolderPath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = path.isEmpty() ? ENOENT : errno;
        return static_cast<int>(e ? (0x80070000u | (static_cast<unsigned>(e) & 0xFFFF)) : kFail);
    }
    struct stat st {};
    const int r = ::fstat(fd, &st);
    const int e = errno;
    ::close(fd);
    if (r != 0)
        return static_cast<int>(e ? (0x80070000u | (static_cast<unsigned>(e) & 0xFFFF)) : kFail);
    time = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Last-used folders

namespace {

struct OpenFileTable
{
    std::mutex mutex;
    std::map<int, QString> keys;
    std::function<QString(int)> rootProvider;
};

OpenFileTable& Table()
{
    static OpenFileTable table;
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard lock(table.mutex);
        table.keys[DOCORIGIN_COMMON] = QStringLiteral("Common");
        table.keys[DOCORIGIN_PRIVATE] = QStringLiteral("Private");
        table.keys[DOCORIGIN_SYSTEM] = QStringLiteral("System");
    });
    return table;
}

QString KeyOf(int kind)
{
    OpenFileTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.keys.find(kind);
    return it == table.keys.end() ? QString() : it->second;
}

QString RootOf(int kind)
{
    OpenFileTable& table = Table();
    std::function<QString(int)> provider;
    {
        std::lock_guard lock(table.mutex);
        provider = table.rootProvider;
    }
    if (provider)
        return provider(kind);
    if (kind == DOCORIGIN_COMMON)
        return platform::KnownFolderPath(platform::KnownFolder::CommonDocuments);
    return platform::KnownFolderPath(platform::KnownFolder::Documents);
}

} // namespace

void InitOpenFileFolderKinds()
{
    Table();
}

void SetOpenFileRootProvider(std::function<QString(int kind)> provider)
{
    OpenFileTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.rootProvider = std::move(provider);
}

bool GetOpenFileFolder(int kind, QString& folder)
{
    const QString key = KeyOf(kind);
    if (key.isEmpty())
        return false;
    const bool hasRoot = kind == DOCORIGIN_COMMON || kind == DOCORIGIN_PRIVATE;
    const QString root = hasRoot ? RootOf(kind) : QString();
    QString value = root;
    if (platform::IAppServices* services = platform::AppServices())
        value = services->Profile().GetProfileString(QStringLiteral("OpenFile"), key, root);
    value.replace(u'\\', u'/');
    // A root that is not known (empty) holds every folder: the stored one is kept.
    if (hasRoot && (value.isEmpty() || (!root.isEmpty() && !IsPathInFolder(value, root))))
        value = root;
    folder = value;
    return !folder.isEmpty() || kind == DOCORIGIN_SYSTEM;
}

bool SetOpenFileFolder(int kind, const QString& folder)
{
    const QString key = KeyOf(kind);
    platform::IAppServices* services = platform::AppServices();
    if (key.isEmpty() || !services)
        return false;
    return services->Profile().WriteProfileString(QStringLiteral("OpenFile"), key, folder);
}

// ---------------------------------------------------------------------------------------------
// HIMETRIC

namespace {

constexpr int kHimetricPerInch = 2540;

// a × b ÷ c rounded half away from zero, as the platform's MulDiv.
int MulDiv(int a, int b, int c)
{
    if (c <= 0)
        return 0;
    const long long p = static_cast<long long>(a) * b;
    const long long q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(q);
}

} // namespace

QPoint HimetricToDP(int dpiX, int dpiY, QPoint h)
{
    if (dpiX <= 0 || dpiY <= 0)
        return {};
    return {MulDiv(h.x(), dpiX, kHimetricPerInch), MulDiv(h.y(), dpiY, kHimetricPerInch)};
}

QSize HimetricToDP(int dpiX, int dpiY, QSize h)
{
    if (dpiX <= 0 || dpiY <= 0)
        return {};
    return {MulDiv(h.width(), dpiX, kHimetricPerInch), MulDiv(h.height(), dpiY, kHimetricPerInch)};
}

QPoint DPToHimetric(int dpiX, int dpiY, QPoint d)
{
    if (dpiX <= 0 || dpiY <= 0)
        return {};
    return {MulDiv(d.x(), kHimetricPerInch, dpiX), MulDiv(d.y(), kHimetricPerInch, dpiY)};
}

QSize DPToHimetric(int dpiX, int dpiY, QSize d)
{
    if (dpiX <= 0 || dpiY <= 0)
        return {};
    return {MulDiv(d.width(), kHimetricPerInch, dpiX), MulDiv(d.height(), kHimetricPerInch, dpiY)};
}

QRect HimetricToDPRect(int dpiX, int dpiY, const QRect& r)
{
    const QPoint a = HimetricToDP(dpiX, dpiY, QPoint(r.x(), r.y()));
    const QPoint b = HimetricToDP(dpiX, dpiY, QPoint(r.x() + r.width(), r.y() + r.height()));
    return {a, QSize(b.x() - a.x(), b.y() - a.y())};
}

QRect DPToHimetricRect(int dpiX, int dpiY, const QRect& r)
{
    const QPoint a = DPToHimetric(dpiX, dpiY, QPoint(r.x(), r.y()));
    const QPoint b = DPToHimetric(dpiX, dpiY, QPoint(r.x() + r.width(), r.y() + r.height()));
    return {a, QSize(b.x() - a.x(), b.y() - a.y())};
}

bool IsNewerThanWinXPSP3()
{
    return true;
}
