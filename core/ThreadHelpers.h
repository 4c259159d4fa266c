#pragma once

// Threads and waits over any number of waitable objects (events and threads), with the wait
// results of the system's waits: the index of the signalled object for a wait on any, 0 for a
// completed wait on all, kWaitTimeout (258) when the time ran out, kWaitFailed (-1) for a
// failure. Built on std::thread and one process-wide condition variable; there is no limit on
// the number of objects in one wait.

#include <cstddef>
#include <cstdint>
#include <memory>

// Result codes and the infinite time-out of the waits.
constexpr int kWaitTimeout = 258;
constexpr int kWaitFailed = -1;
constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;

// An object a thread can wait for. The state is guarded by one process-wide lock; a change of
// state wakes every waiter, which then checks its own objects.
class CWaitable
{
public:
    CWaitable() = default;
    virtual ~CWaitable() = default;
    CWaitable(const CWaitable&) = delete;
    CWaitable& operator=(const CWaitable&) = delete;

protected:
    friend struct CWaitAccess;
    // True when a wait on this object would end now (called under the lock).
    virtual bool IsReady() const = 0;
    // Takes the signal the wait ended on (an auto-reset event resets; called under the lock).
    virtual void Consume() {}
    // Wakes every waiter after a change of state made under the lock.
    static void NotifyAll();
};

// An event, reset manually or by the wait that it ends (auto-reset).
class CEvent : public CWaitable
{
public:
    explicit CEvent(bool manualReset = false, bool initialState = false);
    // Signals the event; an auto-reset event wakes one wait, a manual-reset one every wait.
    void Set();
    void Reset();
    // The state without changing it.
    bool IsSet() const;

protected:
    bool IsReady() const override;
    void Consume() override;

private:
    bool m_manual;
    bool m_signalled;
};

// A thread started by StartThread: signalled from the moment its function has returned (or it
// ended with ExitCurrentThread). Closing the last handle does not stop or wait for the thread.
class CThread : public CWaitable
{
public:
    // The exit code: the function's result, 0 after ExitCurrentThread, 1 after an exception
    // left the function; kStillActive (259) while the thread runs.
    std::uint32_t ExitCode() const;
    bool HasEnded() const;
    static constexpr std::uint32_t kStillActive = 259;

protected:
    bool IsReady() const override;

private:
    friend struct CWaitAccess;
    void Finish(std::uint32_t code);
    bool m_ended = false;
    std::uint32_t m_exitCode = kStillActive;
};

using ThreadFunction = unsigned (*)(void* argument);

// Starts a running thread with the function and argument; stores its handle and returns 0, or
// returns 1 with place cleared when the thread cannot be created. The stack size is left to
// the system (the argument is accepted for callers and not used).
int StartThread(std::shared_ptr<CThread>& place, std::size_t stackSize, ThreadFunction function, void* argument);
// Releases the handle in place: 0 and place cleared, or 1 (place unchanged) for an empty place.
int CloseThreadHandle(std::shared_ptr<CThread>& place);
// Ends the calling thread with exit code 0, unwinding its stack (destructors run). On a thread
// that StartThread did not start, ends it through pthread_exit.
[[noreturn]] void ExitCurrentThread();

// Waits for any one (waitAll false) or all (true) of the count objects, up to timeoutMs
// milliseconds (0 polls, kWaitInfinite waits without end). Any: the lowest index of a signalled
// object, whose signal is taken; all: 0 once every object is signalled at the same moment, all
// signals taken together. kWaitTimeout when the time ran out; kWaitFailed for no objects or a
// null entry. The objects belong to the caller and must outlive the wait.
int WaitForManyObjects(std::size_t count, CWaitable* const* handles, bool waitAll, std::uint32_t timeoutMs);
// The same wait under its second name (the wait for many objects with a time-out).
int WaitForManyObjectsTimed(std::size_t count, CWaitable* const* handles, bool waitAll, std::uint32_t timeoutMs);
