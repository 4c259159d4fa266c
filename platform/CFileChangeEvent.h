#pragma once

// The folder watcher: a worker thread waits for inotify events of a list of folders, each with
// its whole subtree, and reports every wake-up in which a file or folder was created, deleted or
// renamed there: once per folder entry and wake-up, with the entry's id ("RM_REFRESHTREE" to the
// main thread by default). Changes of contents, times or attributes are not reported. The worker
// is stopped through an eventfd and joined.

#include <QString>

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class CFileChangeEvent
{
public:
    // Called on the worker thread with the id of the folder that changed.
    using Notify = std::function<void(int id)>;

    // Without a notify function each change posts "RM_REFRESHTREE" (wParam the id, lParam 0)
    // through the application services.
    explicit CFileChangeEvent(Notify notify = {});
    // StopWatching.
    virtual ~CFileChangeEvent();
    CFileChangeEvent(const CFileChangeEvent&) = delete;
    CFileChangeEvent& operator=(const CFileChangeEvent&) = delete;

    // Appends the folder ('\' turned into '/', trailing '/' removed, letter case kept) unless
    // exactly that path is listed already; a running worker is restarted with the longer list.
    void AddFolder(const QString& path, int id);
    // Starts the worker when none runs. Folders that cannot be watched now (missing, no
    // access) are left out; they are tried again at the next start.
    void StartWatching();
    // Stops and joins the worker; nothing when none runs. The list stays.
    void StopWatching();
    // Empties the list (stops the worker first).
    void ClearFolders();

    bool IsWatching() const { return m_worker.joinable(); }
    const std::vector<std::pair<QString, int>>& Folders() const { return m_folders; }
    // The folders the running worker watches (set when it started); empty when none runs.
    std::vector<QString> WatchedFolders() const;

private:
    void Run(int stopFd, std::vector<std::pair<QString, int>> folders);

    Notify m_notify;
    std::vector<std::pair<QString, int>> m_folders;
    std::thread m_worker;
    int m_stopFd = -1;
    mutable std::mutex m_watchedMutex;
    std::vector<QString> m_watched;
};

} // namespace platform
