#include "integrations/views/PdfFolderSweep.h"

#include "integrations/views/PdfSafeLoad.h"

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
#include <sys/stat.h>
#include <unistd.h>

namespace pdffolders {

const QString kFolderPrefix = QStringLiteral("quillon-pdf-");

namespace {

// The lock file in each private folder, which its program holds while it runs.
constexpr char kLockName[] = ".zar";
// A folder without a lock younger than this is left to its program, which is making it.
constexpr std::time_t kLocklessAgeSeconds = 600;

// Whether st is of a folder this user made for a private copy: a folder of this user, which no
// one else can enter (0700).
bool IsOwnPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// Whether the private folder name in temp (this user's own, st as found) belongs to a program that
// ended, and if so removes it. The folder is opened without following a link and must be the
// one found.
bool RemoveIfEnded(int temp, const char* name, const struct stat& found)
{
    const int dir = ::openat(temp, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return false;
    struct stat st {};
    if (::fstat(dir, &st) != 0 || st.st_dev != found.st_dev || st.st_ino != found.st_ino || !IsOwnPrivateFolder(st)) {
        ::close(dir);
        return false;
    }
    bool ended = false;
    const int lock = ::openat(dir, kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock >= 0) {
        // The lock is free once its program ended, however it ended.
        struct stat lockStat {};
        ended = ::fstat(lock, &lockStat) == 0 && S_ISREG(lockStat.st_mode) && lockStat.st_uid == ::geteuid() &&
                ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    } else if (errno == ENOENT) {
        // A folder without a lock: its program ended before taking one (or came before locks).
        // One just made is left to its program.
        ended = std::time(nullptr) - st.st_mtime > kLocklessAgeSeconds;
    }
    const bool removed = ended && EmptyFolderAt(dir) == 0 && ::unlinkat(temp, name, AT_REMOVEDIR) == 0;
    if (lock >= 0)
        ::close(lock);
    ::close(dir);
    return removed;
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

int LockNewFolder(const QString& folder)
{
    // The lock is taken under another name and only then given its own: another copy's sweep
    // that opens ".zar" always finds it held (between a plain create and the lock, a sweep would
    // take the free lock for an ended program's and remove the new folder).
    const QByteArray name = QFile::encodeName(folder) + '/' + kLockName;
    const QByteArray taking = name + "-uj";
    const int fd = ::open(taking.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::link(taking.constData(), name.constData()) != 0) {
        ::close(fd);
        ::unlink(taking.constData());
        return -1;
    }
    ::unlink(taking.constData());
    return fd;
}

// The folder is read entry by entry (not listed whole first); an entry of another user, a link
// or anything but a folder costs one look at its type and one fstatat that follows no link.
SSweepResult SweepEndedCopies(const QString& folder, const SSweepOptions& options)
{
    SSweepResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.budgetMs);
    const QByteArray tempPath = QFile::encodeName(folder.isEmpty() ? QDir::tempPath() : folder);
    const int temp = ::open(tempPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp < 0)
        return result;
    const int copy = ::fcntl(temp, F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        ::close(temp);
        return result;
    }
    const QByteArray prefix = QFile::encodeName(kFolderPrefix);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, prefix.constData(), std::size_t(prefix.size())) != 0)
            continue;
        if ((options.stop && options.stop()) ||
            (options.budgetMs > 0 && std::chrono::steady_clock::now() > deadline)) {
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
        if (::fstatat(temp, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnPrivateFolder(st)) {
            ++result.leftAlone;
            continue;
        }
        if (RemoveIfEnded(temp, entry->d_name, st))
            ++result.removed;
    }
    ::closedir(listing);
    ::close(temp);
    return result;
}

CFolderSweep::CFolderSweep(const QString& folder, SSweepOptions options)
{
    const QString path = folder.isEmpty() ? QDir::tempPath() : folder;
    std::function<bool()> asked = std::move(options.stop);
    options.stop = [this, asked] { return m_stop.load() || (asked && asked()); };
    m_thread = std::thread([this, path, options] { m_result = SweepEndedCopies(path, options); });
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
            TracePrint(u"PDF folders of ended programs: sweep started in %s", folder);
            SSweepOptions options;
            std::function<void(const SSweepResult&)> ended;
            {
                SProgramHooks& hooks = ProgramHooks();
                const std::lock_guard<std::mutex> lock(hooks.mutex);
                options.entry = hooks.entry;
                ended = hooks.ended;
            }
            options.stop = [this] { return stopping.load(); };
            thread = std::thread([this, folder, options, ended] {
                const SSweepResult result = SweepEndedCopies(folder, options);
                // Stopped at the program's end: no trace any more.
                if (!stopping && (result.removed > 0 || result.leftAlone > 0))
                    TracePrint(u"PDF folders of ended programs removed: %d; not this user's own, left alone: %d%s",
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

} // namespace pdffolders

// The member the tests and callers know: a whole sweep, in the caller's thread.
int CDrawablePdf::RemoveCopiesOfEndedPrograms(const QString& folder)
{
    pdffolders::SSweepOptions options;
    options.budgetMs = 0;
    return pdffolders::SweepEndedCopies(folder, options).removed;
}
