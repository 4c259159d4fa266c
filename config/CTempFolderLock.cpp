#include "config/CTempFolderLock.h"

#include "core/Trace.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often the watcher looks at the lock: a start that waits for its hold, or a lock file
// deleted from under the running copies, is seen within this time.
constexpr auto kKeeperPeriod = std::chrono::milliseconds(100);

// One byte of the file locked as an open-file-description lock: each open of the file is a
// holder of its own (two copies, or two configuration objects of one process, conflict), and a
// change from exclusive to shared is one atomic step.
bool TempLockSet(int fd, short type)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Whether another open file description holds a lock on the descriptor's first byte (this one's
// own lock never counts). True when it cannot be told.
bool TempLockHeldByOthers(int fd)
{
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return true;
    return probe.l_type != F_UNLCK;
}

bool SameFile(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat present {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &present) == 0 && held.st_dev == present.st_dev
           && held.st_ino == present.st_ino;
}

} // namespace

CTempFolderLock::~CTempFolderLock()
{
    Release();
}

void CTempFolderLock::Release()
{
    StopKeeper();
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor of the open file releases its lock
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_fd = -1;
    m_dirFd = -1;
    m_pending = false;
    m_folder.clear();
    m_path.clear();
}

QString CTempFolderLock::Folder() const
{
    std::lock_guard lock(m_mutex);
    return m_folder;
}

bool CTempFolderLock::Holds() const
{
    std::lock_guard lock(m_mutex);
    return m_fd >= 0 && !m_pending;
}

bool CTempFolderLock::IsFolderFile(int fd) const
{
    // A lock on a deleted file, or on one another file has replaced, keeps no later start out:
    // that start makes and locks the present file.
    struct stat held {};
    struct stat present {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(m_path.constData(), &present) == 0
           && S_ISREG(present.st_mode) && held.st_dev == present.st_dev && held.st_ino == present.st_ino;
}

int CTempFolderLock::OpenFile() const
{
    const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool CTempFolderLock::HoldFolder()
{
    // A folder deleted and made again under the same name is another folder: the present one is held.
    const QByteArray path = QFile::encodeName(m_folder);
    if (m_dirFd >= 0) {
        if (SameFile(m_dirFd, path))
            return true;
        ::close(m_dirFd);
        m_dirFd = -1;
    }
    // A folder opened for reading takes a shared lock only: nobody ever holds it exclusively, so
    // that a start counts at once, whatever another copy is doing.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!TempLockSet(fd, F_RDLCK)) {
        ::close(fd);
        return false;
    }
    m_dirFd = fd;
    return true;
}

bool CTempFolderLock::OthersOnFolder() const
{
    return m_dirFd < 0 || TempLockHeldByOthers(m_dirFd);
}

CTempFolderLock::Hold CTempFolderLock::Take(const QString& folder, int waitMs)
{
    const QString clean = QDir::cleanPath(folder);
    if (Folder() != clean)
        Release();
    // The hold is judged afresh: the watcher rests meanwhile.
    StopKeeper();
    std::unique_lock lock(m_mutex);
    m_folder = clean;
    m_path = QFile::encodeName(clean + u'/' + QString::fromUtf16(kFileName));
    m_pending = false;
    auto giveUp = [&](const char16_t* text) {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_dirFd >= 0)
            ::close(m_dirFd);
        m_fd = -1;
        m_dirFd = -1;
        m_folder.clear();
        m_path.clear();
        TracePrint(text, clean);
        return Hold::None;
    };

    // This copy counts on the folder before it looks at the others: a start coming after it,
    // whatever this one is waiting for, finds it there.
    if (!HoldFolder())
        TracePrint(u"Temp folder not locked itself, never taken as alone: %s", clean);

    // An exclusive lock counts only on the folder's present lock file: one deleted (or replaced)
    // meanwhile is opened afresh, a few times at most where it keeps being replaced.
    for (int attempt = 0;; ++attempt) {
        if (m_fd >= 0 && !IsFolderFile(m_fd)) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd < 0) {
            m_fd = OpenFile();
            if (m_fd < 0)
                return giveUp(u"Temp folder lock not made: %s");
        }
        if (!TempLockSet(m_fd, F_WRLCK)) {
            if (errno != EAGAIN && errno != EACCES)
                return giveUp(u"Temp folder lock not supported here: %s");
            break;
        }
        if (IsFolderFile(m_fd)) {
            if (!OthersOnFolder())
                return Hold::Alone;
            // Another copy is on the folder although the file was free: its lock file was deleted
            // from under it, or it still waits for its hold. Shared beside it, in one step.
            TempLockSet(m_fd, F_RDLCK);
            lock.unlock();
            StartKeeper();
            return Hold::Shared;
        }
        // Held alone, but no longer the folder's file: a shared hold on it tells nobody anything.
        TempLockSet(m_fd, F_UNLCK);
        if (attempt == 3)
            return giveUp(u"Temp folder lock file keeps being replaced: %s");
    }

    // Another copy holds the lock: shared at once, unless that copy is emptying the folder right
    // now (its hold is exclusive for that short while).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    for (;;) {
        if (TempLockSet(m_fd, F_RDLCK)) {
            lock.unlock();
            StartKeeper();
            return Hold::Shared;
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lock.lock();
    }
    // The copy emptying the folder takes longer (a large folder, a slow disk): this copy goes on
    // without emptying anything and the watcher takes the shared lock once that copy shares it or
    // ends. Running on without a hold would let a later start empty the folder under this copy.
    TracePrint(u"Temp folder lock still held by an emptying copy, taken later: %s", clean);
    m_pending = true;
    lock.unlock();
    StartKeeper();
    return Hold::Later;
}

void CTempFolderLock::Share()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0 || m_pending)
            return;
        if (!TempLockSet(m_fd, F_RDLCK))
            TracePrint(u"Temp folder lock not made shared: %s", m_folder);
    }
    StartKeeper();
}

bool CTempFolderLock::TryAlone()
{
    // The watcher must not trade the exclusive lock for a shared one on a new file meanwhile.
    StopKeeper();
    bool alone = false;
    {
        std::lock_guard lock(m_mutex);
        alone = m_fd >= 0 && !m_pending && IsFolderFile(m_fd) && TempLockSet(m_fd, F_WRLCK);
        if (alone && (!HoldFolder() || OthersOnFolder())) {
            // A copy whose lock file was deleted, or one still waiting for its hold, is there too.
            TempLockSet(m_fd, F_RDLCK);
            alone = false;
        }
    }
    if (!alone && !Folder().isEmpty())
        StartKeeper();
    return alone;
}

void CTempFolderLock::StartKeeper()
{
    std::lock_guard lock(m_mutex);
    if (m_keeper.joinable() || m_fd < 0)
        return;
    m_keeperStop = false;
    m_keeper = std::thread([this] { Keep(); });
}

void CTempFolderLock::StopKeeper()
{
    std::thread keeper;
    {
        std::lock_guard lock(m_mutex);
        m_keeperStop = true;
        keeper.swap(m_keeper);
    }
    m_keeperWake.notify_all();
    if (keeper.joinable())
        keeper.join();
}

void CTempFolderLock::Keep()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_keeperWake.wait_for(lock, kKeeperPeriod, [this] { return m_keeperStop; });
        if (m_keeperStop)
            return;
        HoldFolder();
        if (!m_pending && IsFolderFile(m_fd))
            continue;
        // The file held (or awaited) is gone from the folder: the present one is made and held,
        // the old one given up only once the new one is held.
        int fd = m_fd;
        if (!IsFolderFile(fd))
            fd = OpenFile();
        if (fd < 0)
            continue;
        if (!TempLockSet(fd, F_RDLCK)) {
            if (fd != m_fd)
                ::close(fd);
            continue;
        }
        if (fd != m_fd) {
            ::close(m_fd);
            m_fd = fd;
            TracePrint(u"Temp folder lock file made again: %s", m_folder);
        }
        if (m_pending) {
            m_pending = false;
            TracePrint(u"Temp folder lock taken: %s", m_folder);
        }
    }
}
