#pragma once

// The update check's worker thread as the main window holds it: the check starts it, the
// update offer waits a bounded time for it to end and then joins it.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class COnlineUpdateThread
{
public:
    COnlineUpdateThread() = default;
    // Waits for a running worker (joins it).
    ~COnlineUpdateThread();
    COnlineUpdateThread(const COnlineUpdateThread&) = delete;
    COnlineUpdateThread& operator=(const COnlineUpdateThread&) = delete;

    // Runs the function on a new thread; a worker still held is joined first.
    void Start(std::function<void()> function);
    // True when no worker is held or it ended within the time; it is then joined and forgotten.
    // False while it still runs (it is kept).
    bool WaitEnded(int milliseconds);
    // True while a worker is held (running or ended but not yet joined).
    bool Held() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_endedSignal;
    bool m_ended = true;
};
