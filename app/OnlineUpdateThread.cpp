/*
 * Runs one function at a time on a std::thread and adds the timed wait that std::thread lacks.
 * Start clears m_ended before the thread exists, the worker sets it under m_mutex as its last
 * step, and WaitEnded joins once it sees it.
 */
#include "app/OnlineUpdateThread.h"

#include <chrono>

COnlineUpdateThread::~COnlineUpdateThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void COnlineUpdateThread::Start(std::function<void()> function)
{
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        m_ended = false;
    }
    m_thread = std::thread([this, function = std::move(function)] {
        if (function)
            function();
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_endedSignal.notify_all();
    });
}

bool COnlineUpdateThread::WaitEnded(int milliseconds)
{
    if (!m_thread.joinable())
        return true;
    {
        std::unique_lock lock(m_mutex);
        if (!m_endedSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_ended; }))
            return false;
    }
    m_thread.join();
    return true;
}
