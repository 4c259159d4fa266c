/*
 * Checks waits on one or many waitable objects and the life of a started thread, with events as
 * the signals. Most tests build a vector of owned events, borrow raw pointers from it for the wait
 * call, and compare the result with an index, kWaitTimeout or kWaitFailed. A successful wait on
 * any gives the index of the object that ended it, a successful wait on all gives 0. Threads go
 * through the same wait call, and their exit codes are read only after such a wait has succeeded.
 */
#include "core/ThreadHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The pointers are borrowed, so the events must outlive the returned vector. Order is kept, so a
// wait's result also indexes the events.
std::vector<CWaitable*> Pointers(std::vector<std::unique_ptr<CEvent>>& events)
{
    std::vector<CWaitable*> out;
    for (auto& e : events)
        out.push_back(e.get());
    return out;
}

std::vector<std::unique_ptr<CEvent>> MakeEvents(int n, bool manual = false)
{
    std::vector<std::unique_ptr<CEvent>> out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::make_unique<CEvent>(manual));
    return out;
}

struct SetLater
{
    CEvent* event;
    CEvent* go; // waited for before setting, so the waiter is already waiting or about to
};

// Its return value 7 becomes the thread's exit code. The argument is only borrowed, so it and both
// events must live until the thread is done with them.
unsigned SetAfterGo(void* argument)
{
    auto* s = static_cast<SetLater*>(argument);
    CWaitable* go = s->go;
    WaitForManyObjects(1, &go, false, kWaitInfinite);
    s->event->Set();
    return 7;
}

TEST(ThreadHelpers, SingleObjectResults)
{
    CEvent autoReset;
    CWaitable* h = &autoReset;
    EXPECT_EQ(WaitForManyObjects(1, &h, false, 0), kWaitTimeout);
    EXPECT_EQ(WaitForManyObjects(1, &h, true, 20), kWaitTimeout);
    autoReset.Set();
    EXPECT_EQ(WaitForManyObjects(1, &h, false, 1000), 0);
    EXPECT_EQ(WaitForManyObjects(1, &h, false, 0), kWaitTimeout); // the wait took the signal

    CEvent manual(true, true);
    CWaitable* m = &manual;
    EXPECT_EQ(WaitForManyObjects(1, &m, false, 0), 0);
    EXPECT_EQ(WaitForManyObjects(1, &m, true, 0), 0);
    manual.Reset();
    EXPECT_EQ(WaitForManyObjects(1, &m, false, 0), kWaitTimeout);

    CWaitable* none = nullptr;
    EXPECT_EQ(WaitForManyObjects(0, &h, false, 0), kWaitFailed);
    EXPECT_EQ(WaitForManyObjects(1, nullptr, false, 0), kWaitFailed);
    EXPECT_EQ(WaitForManyObjects(1, &none, false, 0), kWaitFailed);
    // The event is unsignalled by now, so without the null entry this zero-length wait would give
    // kWaitTimeout; one null is enough to fail the whole call.
    CWaitable* mixed[] = {&autoReset, nullptr};
    EXPECT_EQ(WaitForManyObjects(2, mixed, false, 0), kWaitFailed);
}

TEST(ThreadHelpers, WaitOnAnyGivesTheLowestSignalledIndex)
{
    for (const int count : {65, 130, 901, 2000}) {
        SCOPED_TRACE(count);
        auto events = MakeEvents(count);
        auto handles = Pointers(events);
        EXPECT_EQ(WaitForManyObjects(handles.size(), handles.data(), false, 0), kWaitTimeout);
        events[count - 1]->Set();
        EXPECT_EQ(WaitForManyObjects(handles.size(), handles.data(), false, 0), count - 1);
        // Two events are now signalled; with 65 events these are 64 and 32, and the wait must give
        // 32.
        events[count - 1]->Set();
        events[count / 2]->Set();
        EXPECT_EQ(WaitForManyObjects(handles.size(), handles.data(), false, 50), count / 2);
        // Only the handle that ended the wait lost its signal.
        EXPECT_TRUE(events[count - 1]->IsSet());
        EXPECT_FALSE(events[count / 2]->IsSet());
    }
}

TEST(ThreadHelpers, WaitOnAllTakesEverySignalAtOnce)
{
    auto events = MakeEvents(130);
    auto handles = Pointers(events);
    for (int i = 0; i < 129; ++i)
        events[i]->Set();
    EXPECT_EQ(WaitForManyObjects(handles.size(), handles.data(), true, 0), kWaitTimeout);
    EXPECT_EQ(WaitForManyObjectsTimed(handles.size(), handles.data(), true, 30), kWaitTimeout);
    // A wait on all that timed out took nothing.
    for (int i = 0; i < 129; ++i)
        EXPECT_TRUE(events[i]->IsSet());
    events[129]->Set();
    EXPECT_EQ(WaitForManyObjectsTimed(handles.size(), handles.data(), true, 1000), 0);
    for (auto& e : events)
        EXPECT_FALSE(e->IsSet());
}

TEST(ThreadHelpers, WaitsWakeWhenAnotherThreadSignals)
{
    auto events = MakeEvents(300);
    auto handles = Pointers(events);
    // Manual reset keeps the signal standing, so it is not lost if Set runs before the new thread
    // begins to wait.
    CEvent go(true);
    SetLater later{events[250].get(), &go};
    std::shared_ptr<CThread> thread;
    ASSERT_EQ(StartThread(thread, 0, SetAfterGo, &later), 0);
    ASSERT_TRUE(thread);
    go.Set();
    EXPECT_EQ(WaitForManyObjects(handles.size(), handles.data(), false, kWaitInfinite), 250);

    CWaitable* t = thread.get();
    EXPECT_EQ(WaitForManyObjects(1, &t, false, 10000), 0);
    EXPECT_TRUE(thread->HasEnded());
    EXPECT_EQ(thread->ExitCode(), 7u);
    // A thread stays signalled for every later wait.
    EXPECT_EQ(WaitForManyObjects(1, &t, true, 0), 0);

    // Closing empties the pointer, which is why the second call has nothing to close and gives 1.
    EXPECT_EQ(CloseThreadHandle(thread), 0);
    EXPECT_FALSE(thread);
    EXPECT_EQ(CloseThreadHandle(thread), 1);
}

// Neither counter is reset, so the exact values expected later count every run of ExitsEarly in
// the process.
std::atomic<int> g_afterExit{0};
std::atomic<int> g_destroyed{0};

struct CountOnDestroy
{
    ~CountOnDestroy() { ++g_destroyed; }
};

unsigned ExitsEarly(void*)
{
    CountOnDestroy guard;
    ExitCurrentThread();
    ++g_afterExit; // never reached
    return 5;
}

// The exception leaves the thread function uncaught, yet the thread ends with exit code 1 instead
// of the process terminating.
unsigned Throws(void*)
{
    throw 3;
}

TEST(ThreadHelpers, ThreadsEndWithTheirExitCode)
{
    std::shared_ptr<CThread> early;
    std::shared_ptr<CThread> throwing;
    ASSERT_EQ(StartThread(early, 4096, ExitsEarly, nullptr), 0);
    ASSERT_EQ(StartThread(throwing, 0, Throws, nullptr), 0);
    CWaitable* both[] = {early.get(), throwing.get()};
    EXPECT_EQ(WaitForManyObjects(2, both, true, 10000), 0);
    // The code is 0, not the 5 after the early exit.
    EXPECT_EQ(early->ExitCode(), 0u);
    EXPECT_EQ(g_afterExit.load(), 0);
    EXPECT_EQ(g_destroyed.load(), 1); // the stack unwound
    EXPECT_EQ(throwing->ExitCode(), 1u);

    std::shared_ptr<CThread> none;
    EXPECT_EQ(StartThread(none, 0, nullptr, nullptr), 1);
    EXPECT_FALSE(none);
}

} // namespace
