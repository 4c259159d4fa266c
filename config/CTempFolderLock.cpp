#include "config/CTempFolderLock.h"

#include "core/Trace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One byte of the file locked as an open-file-description lock: each open of the file is a
// holder of its own (two copies, or two configuration objects of one process, conflict), and a
// change from exclusive to shared is one atomic step.
bool TempLockSet(int fd, short type, bool wait)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

CTempFolderLock::~CTempFolderLock()
{
    Release();
}

void CTempFolderLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor of the open file releases its lock
    m_fd = -1;
    m_folder.clear();
}

CTempFolderLock::Hold CTempFolderLock::Take(const QString& folder, int waitMs)
{
    const QString clean = QDir::cleanPath(folder);
    if (m_fd >= 0 && clean != m_folder)
        Release();
    if (m_fd < 0) {
        const QByteArray path = QFile::encodeName(clean + u'/' + QString::fromUtf16(kFileName));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            TracePrint(u"Temp folder lock not made: %s", clean);
            return Hold::None;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            TracePrint(u"Temp folder lock is no plain file: %s", clean);
            return Hold::None;
        }
        m_fd = fd;
        m_folder = clean;
    }
    if (TempLockSet(m_fd, F_WRLCK, false))
        return Hold::Alone;
    if (errno != EAGAIN && errno != EACCES) {
        TracePrint(u"Temp folder lock not supported here: %s", clean);
        Release();
        return Hold::None;
    }
    // Another copy holds the lock: shared at once, unless that copy is emptying the folder right
    // now (its hold is exclusive for that short while).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    for (;;) {
        if (TempLockSet(m_fd, F_RDLCK, false))
            return Hold::Shared;
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    TracePrint(u"Temp folder lock not taken: %s", clean);
    Release();
    return Hold::None;
}

void CTempFolderLock::Share()
{
    if (m_fd >= 0 && !TempLockSet(m_fd, F_RDLCK, false))
        TracePrint(u"Temp folder lock not made shared: %s", m_folder);
}
