#include "core/RunFolderSweep.h"

#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/Trace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runfolders {

const SKind kWorkFolders{"quillon-work-", ".quillon-work.lock", ELock::OfdLock, false};
const SKind kPdfFolders{"quillon-pdf-", ".zar", ELock::Flock, true};

namespace {

// A folder without a lock younger than this is left to its program, which is making it.
constexpr std::time_t kLocklessAgeSeconds = 600;

// A descriptor closed with its owner.
struct CFd
{
    int fd;
    explicit CFd(int f) : fd(f) {}
    ~CFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
};

// Takes the kind's lock on the open file without waiting; false when another holds it.
bool TryLock(int fd, ELock kind)
{
    if (kind == ELock::Flock)
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether st is of a folder this user made for a private run folder: a folder of this user,
// which no one else can enter (0700).
bool IsOwnPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// The kind whose names name starts with; none for any other name.
const SKind* KindOf(const char* name, const std::vector<const SKind*>& kinds)
{
    for (const SKind* kind : kinds)
        if (std::strncmp(name, kind->prefix, std::strlen(kind->prefix)) == 0)
            return kind;
    return nullptr;
}

enum class EFolder {
    Removed,
    Kept,    // a running program's, not this user's private folder, or not removable
    Stopped, // the sweep was stopped while the folder was emptied
};

// Whether the private folder name in temp (this user's own, found as st) belongs to a program that
// ended, and if so removes it. The folder is opened without following a link and must be the one
// found, on the temporary folder's own mount. goOn is asked before each entry inside; a folder left
// half-emptied by it keeps a free lock file, so a later sweep takes it again.
EFolder RemoveIfEnded(int temp, std::uint64_t tempMount, const char* name, const struct stat& found, const SKind& kind,
                      const std::function<bool()>& goOn)
{
    const CFd dir(::openat(temp, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0)
        return EFolder::Kept;
    struct stat st {};
    if (::fstat(dir.fd, &st) != 0 || st.st_dev != found.st_dev || st.st_ino != found.st_ino || !IsOwnPrivateFolder(st)
        || MountIdOf(dir.fd) != tempMount)
        return EFolder::Kept;
    bool ended = false;
    const CFd lock(::openat(dir.fd, kind.lockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lock.fd >= 0) {
        // The lock is free once its program ended, however it ended.
        struct stat lockSt {};
        ended = ::fstat(lock.fd, &lockSt) == 0 && S_ISREG(lockSt.st_mode) && lockSt.st_uid == ::geteuid()
                && TryLock(lock.fd, kind.lock);
    } else if (errno == ENOENT && kind.locklessEnds) {
        // A folder without a lock: its program ended before taking one (or came before locks).
        // One just made is left to its program.
        ended = std::time(nullptr) - st.st_mtime > kLocklessAgeSeconds;
    }
    if (!ended)
        return EFolder::Kept;
    // Emptied through its descriptor, never through a link; removed by its name only while the
    // name is still this folder.
    if (const int failure = EmptyFolderAt(dir.fd, goOn)) {
        if (failure == ECANCELED) {
            // Stopped (possibly at the program's end: no trace here). The lock file may already be
            // gone; a free one put back marks the rest as an ended program's for the next sweep.
            const int again = ::openat(dir.fd, kind.lockName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (again >= 0)
                ::close(again);
            return EFolder::Stopped;
        }
        TracePrint(u"Folder of an ended program not emptied (%d): %S", failure, QByteArray(name));
        return EFolder::Kept;
    }
    struct stat now {};
    if (::fstatat(temp, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return EFolder::Kept;
    return ::unlinkat(temp, name, AT_REMOVEDIR) == 0 ? EFolder::Removed : EFolder::Kept;
}

// The program's sweep's hooks (tests).
struct SProgramHooks
{
    std::mutex mutex;
    std::function<void(const QByteArray&)> entry;
    std::function<void(const SSweepResult&)> ended;
};

SProgramHooks& ProgramHooks()
{
    static SProgramHooks hooks;
    return hooks;
}

} // namespace

const std::vector<const SKind*>& ProgramKinds()
{
    static const std::vector<const SKind*> kinds{&kWorkFolders, &kPdfFolders};
    return kinds;
}

int LockNewFolder(const QString& folder, const SKind& kind)
{
    // The lock is taken under another name and only then linked to its own: a sweep that opens
    // the lock file always finds it held (between a plain create and the lock, a sweep would take
    // the free lock for an ended program's and remove the new folder). A link never replaces an
    // entry already there.
    const CFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0)
        return -1;
    const QByteArray taking = QByteArray(kind.lockName) + ".uj";
    const int fd = ::openat(dir.fd, taking.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const bool locked = TryLock(fd, kind.lock) && ::linkat(dir.fd, taking.constData(), dir.fd, kind.lockName, 0) == 0;
    ::unlinkat(dir.fd, taking.constData(), 0);
    if (!locked) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder is read entry by entry (not listed whole first); an entry of another user, a link
// or anything but a folder costs one look at its type and one fstatat that follows no link.
SSweepResult SweepEndedRuns(const QString& folder, const std::vector<const SKind*>& kinds, const SSweepOptions& options)
{
    SSweepResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.budgetMs);
    // Asked between the folder's entries and within each folder emptied, so that neither a stop
    // nor the budget waits for a large tree.
    const std::function<bool()> goOn = [&] {
        return !(options.stop && options.stop())
               && !(options.budgetMs > 0 && std::chrono::steady_clock::now() > deadline);
    };
    const QByteArray tempPath = QFile::encodeName(folder.isEmpty() ? QDir::tempPath() : folder);
    const CFd temp(::open(tempPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (temp.fd < 0)
        return result;
    const std::uint64_t tempMount = MountIdOf(temp.fd);
    const int copy = ::fcntl(temp.fd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        return result;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const SKind* kind = KindOf(entry->d_name, kinds);
        if (!kind)
            continue;
        if (!goOn()) {
            result.whole = false;
            break;
        }
        if (options.entry)
            options.entry(QByteArray(entry->d_name));
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
            ++result.leftAlone;
            continue;
        }
        struct stat st {};
        if (::fstatat(temp.fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnPrivateFolder(st)) {
            ++result.leftAlone;
            continue;
        }
        const EFolder done = RemoveIfEnded(temp.fd, tempMount, entry->d_name, st, *kind, goOn);
        if (done == EFolder::Removed)
            ++result.removed;
        if (done == EFolder::Stopped) {
            result.whole = false;
            break;
        }
    }
    ::closedir(listing);
    return result;
}

CFolderSweep::CFolderSweep(const QString& folder, SSweepOptions options)
{
    const QString path = folder.isEmpty() ? QDir::tempPath() : folder;
    std::function<bool()> asked = std::move(options.stop);
    options.stop = [this, asked] { return m_stop.load() || (asked && asked()); };
    m_thread = std::thread([this, path, options, kinds = ProgramKinds()] { m_result = SweepEndedRuns(path, kinds, options); });
}

CFolderSweep::~CFolderSweep()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

SSweepResult CFolderSweep::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_result;
}

void StartProgramSweep()
{
    // Made on the first call and ended (stopped, waited for) with the program's other statics;
    // the trace it reports to exists before it, so it goes after the sweep.
    struct SProgramSweep
    {
        SProgramSweep()
        {
            const QString folder = QDir::tempPath();
            TracePrint(u"Folders of ended programs: sweep started in %s", folder);
            SSweepOptions options;
            std::function<void(const SSweepResult&)> ended;
            {
                SProgramHooks& hooks = ProgramHooks();
                const std::lock_guard<std::mutex> lock(hooks.mutex);
                options.entry = hooks.entry;
                ended = hooks.ended;
            }
            options.stop = [this] { return stopping.load(); };
            // The thread keeps its own copy of the kinds: it may run while the program's statics go.
            thread = std::thread([this, folder, options, ended, kinds = ProgramKinds()] {
                // Housekeeping: it yields the processor to the start and the window.
                ::setpriority(PRIO_PROCESS, ::gettid(), 10);
                const SSweepResult result = SweepEndedRuns(folder, kinds, options);
                // Stopped at the program's end: no trace any more.
                if (!stopping && (result.removed > 0 || result.leftAlone > 0))
                    TracePrint(u"Folders of ended programs removed: %d; not this user's own, left alone: %d%s",
                               result.removed, result.leftAlone,
                               result.whole ? QString() : QStringLiteral("; out of time, the rest left for the next start"));
                if (ended)
                    ended(result);
            });
        }
        ~SProgramSweep()
        {
            stopping = true;
            thread.join();
        }
        std::atomic<bool> stopping{false};
        std::thread thread;
    };
    static SProgramSweep sweep;
}

void SetProgramSweepHooks(std::function<void(const QByteArray& name)> entry,
                          std::function<void(const SSweepResult&)> ended)
{
    SProgramHooks& hooks = ProgramHooks();
    const std::lock_guard<std::mutex> lock(hooks.mutex);
    hooks.entry = std::move(entry);
    hooks.ended = std::move(ended);
}

} // namespace runfolders
