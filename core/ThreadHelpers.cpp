#include "core/ThreadHelpers.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

// The wait's access to the state of the objects (under the lock).
struct CWaitAccess
{
    static bool Ready(const CWaitable* w) { return w->IsReady(); }
    static void Consume(CWaitable* w) { w->Consume(); }
    static void Finish(CThread& t, std::uint32_t code) { t.Finish(code); }
};

namespace {

// One lock and one condition for every waitable object: a wait on all must see the states of
// all its objects at one moment and take their signals together, which per-object locks cannot
// give without an ordering scheme. The program waits on few objects, so waking every waiter on
// each change costs nothing that matters.
std::mutex& WaitLock()
{
    static std::mutex lock;
    return lock;
}

std::condition_variable& WaitCondition()
{
    static std::condition_variable condition;
    return condition;
}

// Thrown by ExitCurrentThread and caught by the thread's own entry, so that the thread's stack
// unwinds normally.
struct CThreadExit
{
};

thread_local bool t_startedByHelper = false;

// Every object ready at once (all) or the lowest ready index (any); -1 when the wait goes on.
int CheckReady(std::size_t count, CWaitable* const* handles, bool waitAll)
{
    const auto ready = CWaitAccess::Ready;
    const auto consume = CWaitAccess::Consume;
    if (waitAll) {
        for (std::size_t i = 0; i < count; ++i)
            if (!ready(handles[i]))
                return -1;
        for (std::size_t i = 0; i < count; ++i)
            consume(handles[i]);
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (ready(handles[i])) {
            consume(handles[i]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// ---- CWaitable, CEvent, CThread

void CWaitable::NotifyAll()
{
    WaitCondition().notify_all();
}

CEvent::CEvent(bool manualReset, bool initialState) : m_manual(manualReset), m_signalled(initialState) {}

void CEvent::Set()
{
    {
        std::lock_guard guard(WaitLock());
        m_signalled = true;
    }
    NotifyAll();
}

void CEvent::Reset()
{
    std::lock_guard guard(WaitLock());
    m_signalled = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard guard(WaitLock());
    return m_signalled;
}

bool CEvent::IsReady() const
{
    return m_signalled;
}

void CEvent::Consume()
{
    if (!m_manual)
        m_signalled = false;
}

std::uint32_t CThread::ExitCode() const
{
    std::lock_guard guard(WaitLock());
    return m_exitCode;
}

bool CThread::HasEnded() const
{
    std::lock_guard guard(WaitLock());
    return m_ended;
}

bool CThread::IsReady() const
{
    return m_ended;
}

void CThread::Finish(std::uint32_t code)
{
    {
        std::lock_guard guard(WaitLock());
        m_exitCode = code;
        m_ended = true;
    }
    NotifyAll();
}

// ---- threads

int StartThread(std::shared_ptr<CThread>& place, std::size_t /*stackSize*/, ThreadFunction function, void* argument)
{
    place.reset();
    if (!function)
        return 1;
    auto thread = std::make_shared<CThread>();
    try {
        // The running thread keeps its own reference, so closing every handle neither stops it
        // nor frees the object it signals at its end. The thread is detached: like a closed
        // handle of the system, nobody has to join it.
        std::thread([thread, function, argument]() {
            t_startedByHelper = true;
            std::uint32_t code = 1;
            try {
                code = function(argument);
            } catch (const CThreadExit&) {
                code = 0;
            } catch (...) {
                code = 1;
            }
            CWaitAccess::Finish(*thread, code);
        }).detach();
    } catch (const std::system_error&) {
        return 1;
    }
    place = std::move(thread);
    return 0;
}

int CloseThreadHandle(std::shared_ptr<CThread>& place)
{
    if (!place)
        return 1;
    place.reset();
    return 0;
}

void ExitCurrentThread()
{
    if (t_startedByHelper)
        throw CThreadExit{};
    pthread_exit(nullptr);
}

// ---- waits

int WaitForManyObjects(std::size_t count, CWaitable* const* handles, bool waitAll, std::uint32_t timeoutMs)
{
    if (count == 0 || !handles)
        return kWaitFailed;
    for (std::size_t i = 0; i < count; ++i)
        if (!handles[i])
            return kWaitFailed;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    std::unique_lock lock(WaitLock());
    for (;;) {
        const int result = CheckReady(count, handles, waitAll);
        if (result >= 0)
            return result;
        if (timeoutMs == 0)
            return kWaitTimeout;
        if (timeoutMs == kWaitInfinite) {
            WaitCondition().wait(lock);
        } else if (WaitCondition().wait_until(lock, deadline) == std::cv_status::timeout) {
            const int last = CheckReady(count, handles, waitAll);
            return last >= 0 ? last : kWaitTimeout;
        }
    }
}

int WaitForManyObjectsTimed(std::size_t count, CWaitable* const* handles, bool waitAll, std::uint32_t timeoutMs)
{
    return WaitForManyObjects(count, handles, waitAll, timeoutMs);
}
