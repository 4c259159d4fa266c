/*
 * Watches folder trees through inotify on one worker thread and reports changes by the id of the
 * listed folder. StartWatching gives the worker its own copy of the list and an eventfd; Run sets
 * the watches, then sleeps in poll until events arrive or StopWatching writes to the eventfd.
 * Changing the list therefore means stopping the worker and starting a new one. m_folders,
 * m_worker and m_stopFd have no lock, so the methods that change them must not run at the same
 * time; m_watched is shared with the worker under m_watchedMutex.
 */
#include "platform/CFileChangeEvent.h"

#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

namespace platform {

namespace {

// IN_ONLYDIR makes the kernel refuse a path that is not a folder, so a listed plain file counts as
// unwatchable.
constexpr std::uint32_t kFileChangeWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
                                     | IN_MOVE_SELF | IN_ONLYDIR;
// A bound on the folders of one tree, so that a huge tree cannot exhaust the process.
constexpr int kMaxWatchesPerWorker = 65536;

// Gives equal folders equal text for the comparison in AddFolder: "/data//" becomes "/data", while
// "/" stays because of the size test.
QString WatchNormalPath(const QString& path)
{
    QString p = ToSlashes(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Lives on the worker's stack, so it needs no lock. inotify returns the same descriptor for a
// folder added twice, so with "/a" and "/a/b" both listed, the watch of "/a/b" carries entries 0
// and 1.
struct FileChangeWatchState
{
    int fd = -1;
    std::map<int, std::vector<int>> entriesOfWatch; // watch descriptor -> list entries
    std::map<int, QString> folderOfWatch;
    int count = 0;
};

// Adds watches for the folder and every folder below it (explicit stack, symbolic links not
// followed). False when the folder itself cannot be watched.
bool FileChangeAddTree(FileChangeWatchState& state, const QString& root, int entry)
{
    std::vector<QString> stack{root};
    bool rootOk = false;
    bool first = true;
    while (!stack.empty() && state.count < kMaxWatchesPerWorker) {
        const QString dir = stack.back();
        stack.pop_back();
        const int wd = inotify_add_watch(state.fd, QFile::encodeName(dir).constData(), kFileChangeWatchMask | IN_DONT_FOLLOW);
        // Only the first folder taken from the stack, the root, decides the result; a subfolder
        // that has vanished or is unreadable is just skipped.
        if (first) {
            rootOk = wd >= 0;
            first = false;
        }
        if (wd < 0)
            continue;
        ++state.count;
        auto& entries = state.entriesOfWatch[wd];
        if (std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(entry);
        // Overwrites the path when a known folder turns up under a new name, so paths built from
        // it later stay right.
        state.folderOfWatch[wd] = dir;
        // Listed after the watch is set: a subfolder created in between either appears here or
        // arrives as an event in Run.
        const QStringList subs = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
        for (const QString& sub : subs)
            stack.push_back(dir + QLatin1Char('/') + sub);
    }
    return rootOk;
}

} // namespace

CFileChangeEvent::CFileChangeEvent(Notify notify)
    : m_notify(std::move(notify))
{
    if (!m_notify) {
        // Runs on the worker thread, so it only posts; the message is registered once, at the
        // first change.
        m_notify = [](int id) {
            static const int message = RegisterNamedMessage(QStringLiteral("RM_REFRESHTREE"));
            if (IAppServices* services = AppServices())
                services->PostToMainThread(message, static_cast<std::uintptr_t>(id), 0);
        };
    }
}

CFileChangeEvent::~CFileChangeEvent()
{
    // Destroying a joinable std::thread ends the process, and Run still uses the members until it
    // is joined.
    StopWatching();
}

void CFileChangeEvent::AddFolder(const QString& path, int id)
{
    const QString p = WatchNormalPath(path);
    // A path listed again keeps its first id; the new one is dropped.
    for (const auto& entry : m_folders)
        if (entry.first == p)
            return;
    const bool wasRunning = IsWatching();
    StopWatching();
    m_folders.emplace_back(p, id);
    if (wasRunning)
        StartWatching();
}

void CFileChangeEvent::StartWatching()
{
    if (IsWatching())
        return;
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0)
        return;
    m_worker = std::thread(&CFileChangeEvent::Run, this, m_stopFd, m_folders);
}

void CFileChangeEvent::StopWatching()
{
    if (!IsWatching())
        return;
    const std::uint64_t one = 1;
    // Nobody reads the eventfd, so it stays readable and the worker sees the stop even if it is
    // busy notifying now.
    [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof one);
    // Join comes before close, or the worker could poll a closed or reused descriptor. The notify
    // function must not get here, since a thread cannot join itself.
    m_worker.join();
    close(m_stopFd);
    m_stopFd = -1;
    std::lock_guard lock(m_watchedMutex);
    m_watched.clear();
}

void CFileChangeEvent::ClearFolders()
{
    StopWatching();
    m_folders.clear();
}

std::vector<QString> CFileChangeEvent::WatchedFolders() const
{
    std::lock_guard lock(m_watchedMutex);
    return m_watched;
}

void CFileChangeEvent::Run(int stopFd, std::vector<std::pair<QString, int>> folders)
{
    FileChangeWatchState state;
    state.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The thread stays joinable after this return, so StopWatching still cleans up the eventfd.
    if (state.fd < 0)
        return;
    {
        std::vector<QString> watched;
        for (int i = 0; i < static_cast<int>(folders.size()); ++i)
            if (FileChangeAddTree(state, folders[i].first, i))
                watched.push_back(folders[i].first);
        std::lock_guard lock(m_watchedMutex);
        m_watched = std::move(watched);
    }
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        pollfd fds[2] = {{state.fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        // Collects entries, not events: ten files created in one burst under entry 0 give one
        // call.
        std::set<int> fired;
        for (;;) {
            const ssize_t length = read(state.fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + offset);
                // ev->len includes the padding of the name. The offset moves on here, before any
                // continue below.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                // The kernel has dropped events and names no watch, so every entry is reported as
                // changed.
                if (ev->mask & IN_Q_OVERFLOW) {
                    for (int i = 0; i < static_cast<int>(folders.size()); ++i)
                        fired.insert(i);
                    continue;
                }
                auto it = state.entriesOfWatch.find(ev->wd);
                if (it == state.entriesOfWatch.end())
                    continue;
                // A copy, because FileChangeAddTree may change the map's lists while the loop
                // below runs.
                const std::vector<int> entries = it->second;
                // The kernel has removed this watch, for instance after its folder was deleted, so
                // its descriptor is forgotten.
                if (ev->mask & IN_IGNORED) {
                    state.entriesOfWatch.erase(ev->wd);
                    state.folderOfWatch.erase(ev->wd);
                    --state.count;
                    continue;
                }
                // Watches are not recursive, so a folder created or moved in gets its own, along
                // with everything already below it.
                if ((ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && ev->len > 0) {
                    const QString sub = state.folderOfWatch[ev->wd] + QLatin1Char('/') + QFile::decodeName(ev->name);
                    for (int entry : entries)
                        FileChangeAddTree(state, sub, entry);
                }
                if (ev->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF))
                    fired.insert(entries.begin(), entries.end());
            }
        }
        for (int entry : fired)
            m_notify(folders[entry].second);
    }
    close(state.fd);
}

} // namespace platform
