/*
 * Exercises the numbering of named messages and their delivery through Qt's event queue, both to a
 * chosen object and to handlers subscribed by message number. A name is first turned into a
 * number, which is then posted with two integer parameters, possibly from a worker thread; nothing
 * arrives until the main thread processes its events. The name registry and the
 * CMainThreadMessages instance are shared by the whole test program. Tests therefore use message
 * names of their own when subscribing, and take their handlers off before the captured local
 * variables go away.
 */
#include "platform/NamedMessages.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// The dispatcher is used first from a worker thread, before any test runs, so that every test
// checks that it still delivers on the main thread.
class CFirstUseFromWorker : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Joining makes sure the instance exists before SetUp returns. The worker has ended by
        // then, so an instance still tied to that thread would have no event loop to deliver its
        // messages.
        std::thread([] { CMainThreadMessages::Instance(); }).join();
    }
};
// googletest takes ownership of the environment and runs its SetUp before the first test, so the
// object is not deleted here. The variable exists to make the registration happen during static
// initialisation.
[[maybe_unused]] ::testing::Environment* const g_firstUse = ::testing::AddGlobalTestEnvironment(new CFirstUseFromWorker);

// Delivers every event already posted.
void Drain()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Collects the named-message events it receives.
class CReceiver : public QObject
{
public:
    // Keeps the thread on which the event arrived, which may differ from the one that posted it.
    struct Received { int message; std::uintptr_t wParam; std::intptr_t lParam; QThread* thread; };
    std::vector<Received> received;

protected:
    bool event(QEvent* e) override
    {
        // The type number is what makes the static_cast below valid. Other events go on to
        // QObject, which needs them for its own work.
        if (e->type() != CNamedMessageEvent::EventType())
            return QObject::event(e);
        const auto* named = static_cast<const CNamedMessageEvent*>(e);
        received.push_back({named->Message(), named->WParam(), named->LParam(), QThread::currentThread()});
        return true;
    }
};

// Captures the warnings logged while it lives.
class CWarningCatcher
{
public:
    // The list is emptied at the start and not at the end, so warnings can still be read after the
    // catcher is gone, until the next one is made. While it lives, messages of other levels are
    // dropped, not passed to the previous handler.
    CWarningCatcher() { s_warnings.clear(); m_previous = qInstallMessageHandler(&Handler); }
    ~CWarningCatcher() { qInstallMessageHandler(m_previous); }
    // Static because Qt takes a plain function as message handler, with no pointer to an object.
    static QStringList s_warnings;

private:
    static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            s_warnings.append(text);
    }
    QtMessageHandler m_previous = nullptr;
};
QStringList CWarningCatcher::s_warnings;

} // namespace

TEST(NamedMessages, RegistrationGivesStableDistinctNumbers)
{
    const int sendCommandLine = RegisterNamedMessage(QStringLiteral("RM_SENDCOMMANDLINE"));
    const int endEdit = RegisterNamedMessage(QStringLiteral("RM_ENDEDIT"));
    // Differs from the first name in case alone and must get its own number: names are
    // case-sensitive.
    const int lower = RegisterNamedMessage(QStringLiteral("rm_sendcommandline"));
    // The range 0xC000 to 0xFFFF is the one Windows uses for registered window messages.
    EXPECT_GE(sendCommandLine, 0xC000);
    EXPECT_LE(sendCommandLine, 0xFFFF);
    EXPECT_GE(endEdit, 0xC000);
    EXPECT_NE(sendCommandLine, endEdit);
    EXPECT_NE(sendCommandLine, lower);
    EXPECT_EQ(RegisterNamedMessage(QStringLiteral("RM_SENDCOMMANDLINE")), sendCommandLine);

    EXPECT_EQ(NamedMessageName(sendCommandLine), QStringLiteral("RM_SENDCOMMANDLINE"));
    EXPECT_EQ(NamedMessageName(lower), QStringLiteral("rm_sendcommandline"));
    // 0xBFFF lies just below the range. 0xFFFF is its last number and must still be free when this
    // runs, so the check relies on the test program registering far fewer names than the range
    // holds.
    EXPECT_TRUE(NamedMessageName(0xBFFF).isEmpty());
    EXPECT_TRUE(NamedMessageName(0xFFFF).isEmpty());
    EXPECT_TRUE(NamedMessageName(-1).isEmpty());

    // An empty name gets 0, which lies outside the range and so can't be mistaken for a message.
    EXPECT_EQ(RegisterNamedMessage(QString()), 0);
}

TEST(NamedMessages, SameNameFromSeveralThreadsRegistersOnce)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 200;
    // Sized before the threads start, and each thread writes to its own map, so no lock is needed.
    std::vector<std::map<int, int>> numbers(kThreads); // per thread: name index -> number
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable t is captured by value, because it changes while the threads are
        // running.
        threads.emplace_back([&, t] {
            std::vector<int> order(kNames);
            for (int i = 0; i < kNames; ++i)
                order[i] = i;
            // Seeding with the thread number gives the threads different orders that are the same
            // on every run. A name is thus new to one thread while another is already looking it
            // up.
            std::shuffle(order.begin(), order.end(), std::mt19937(t));
            // Holds the threads back until all are created, so that their registrations overlap.
            while (!go)
                std::this_thread::yield();
            for (int i : order)
                numbers[t][i] = RegisterNamedMessage(QStringLiteral("RM_CONCURRENT_%1").arg(i));
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();

    std::vector<int> distinct;
    for (int i = 0; i < kNames; ++i) {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(numbers[t][i], numbers[0][i]) << "name " << i;
        EXPECT_EQ(NamedMessageName(numbers[0][i]), QStringLiteral("RM_CONCURRENT_%1").arg(i));
        distinct.push_back(numbers[0][i]);
    }
    std::sort(distinct.begin(), distinct.end());
    // After sorting, equal numbers would stand side by side and std::unique would return an
    // earlier position than the end. Reaching the end means 200 names got 200 different numbers.
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
}

TEST(NamedMessages, PostToObjectDeliversTheEventWithItsParameters)
{
    const int message = RegisterNamedMessage(QStringLiteral("RM_REFRESHTREE"));
    CReceiver receiver;
    EXPECT_FALSE(PostNamedMessage(nullptr, message));
    EXPECT_TRUE(PostNamedMessage(&receiver, message, 12, -34));
    std::thread worker([&receiver, message] {
        // The extreme values show that both parameters travel at full pointer width, without being
        // cut to int or losing the sign.
        PostNamedMessage(&receiver, message, UINTPTR_MAX, INTPTR_MIN);
    });
    // The worker has posted by the time join returns, so the empty list checked next shows
    // queueing and not a late thread.
    worker.join();
    EXPECT_TRUE(receiver.received.empty()); // queued, not sent

    EXPECT_TRUE(testsupport::ProcessEventsUntil([&receiver] { return receiver.received.size() >= 2; }));
    // Stops the test on a wrong count, because the lines below index both entries. Entry 0 is the
    // main thread's post, which was made before the worker started.
    ASSERT_EQ(receiver.received.size(), 2u);
    EXPECT_EQ(receiver.received[0].message, message);
    EXPECT_EQ(receiver.received[0].wParam, 12u);
    EXPECT_EQ(receiver.received[0].lParam, -34);
    EXPECT_EQ(receiver.received[1].wParam, UINTPTR_MAX);
    EXPECT_EQ(receiver.received[1].lParam, INTPTR_MIN);
    EXPECT_EQ(receiver.received[1].thread, QCoreApplication::instance()->thread());
    // The event type must be the same on each call, since receivers compare against it.
    EXPECT_EQ(CNamedMessageEvent::EventType(), CNamedMessageEvent::EventType());
    EXPECT_GE(static_cast<int>(CNamedMessageEvent::EventType()), static_cast<int>(QEvent::User));
}

TEST(MainThreadMessages, WorkerPostsArriveOnceOnTheMainThreadInPostingOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    CMainThreadMessages& queue = CMainThreadMessages::Instance();
    QThread* const mainThread = QCoreApplication::instance()->thread();
    EXPECT_EQ(queue.thread(), mainThread);

    const int message = RegisterNamedMessage(QStringLiteral("RM_SETSTATUSTEXT_TEST"));
    const int other = RegisterNamedMessage(QStringLiteral("RM_OTHER_TEST"));
    // One list per posting thread, picked by wParam. The lists and counters have no lock, which
    // relies on the handler running on the main thread, as offMainThread checks.
    std::vector<std::vector<std::intptr_t>> arrived(kThreads);
    int total = 0;
    bool offMainThread = false;
    int otherCalls = 0;
    const int cookie = queue.Subscribe(message, [&](std::uintptr_t thread, std::intptr_t number) {
        offMainThread = offMainThread || QThread::currentThread() != mainThread;
        if (thread < arrived.size())
            arrived[thread].push_back(number);
        ++total;
    });
    // Subscribed to a message that is not posted here, to show that handlers get no other
    // message's posts.
    const int otherCookie = queue.Subscribe(other, [&otherCalls](std::uintptr_t, std::intptr_t) { ++otherCalls; });

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, message] {
            for (int i = 0; i < kPerThread; ++i)
                CMainThreadMessages::Instance().Post(message, static_cast<std::uintptr_t>(t), i);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // The main thread was blocked in join until now, so all 4 × 1000 posts are waiting in the
    // queue.
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&total] { return total >= kThreads * kPerThread; }));
    // Waiting stops at 4000 deliveries; draining afterwards lets a message delivered twice push
    // the total above that.
    Drain();
    // The queue outlives this test and the handlers hold references to its local variables, so
    // they must be removed before it returns.
    queue.Unsubscribe(cookie);
    queue.Unsubscribe(otherCookie);

    EXPECT_EQ(total, kThreads * kPerThread);
    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(otherCalls, 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(arrived[t].size(), static_cast<std::size_t>(kPerThread)) << "thread " << t;
        // Order is promised for the posts of one thread, not between threads, so each list is
        // checked by itself.
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(arrived[t][i], i) << "thread " << t;
    }
}

TEST(MainThreadMessages, ThrowingHandlerIsLoggedAndOthersStillRun)
{
    CMainThreadMessages& queue = CMainThreadMessages::Instance();
    const int message = RegisterNamedMessage(QStringLiteral("RM_THROW_TEST"));
    std::vector<int> calls;
    const int first = queue.Subscribe(message, [&calls](std::uintptr_t, std::intptr_t) {
        calls.push_back(1);
        throw std::runtime_error("hibás adat");
    });
    const int second = queue.Subscribe(message, [&calls](std::uintptr_t, std::intptr_t) {
        calls.push_back(2);
        // An int is not a std::exception, so the delivery code needs a catch for any type to get
        // past this handler.
        throw 42;
    });
    const int third = queue.Subscribe(message, [&calls](std::uintptr_t, std::intptr_t) { calls.push_back(3); });

    {
        CWarningCatcher warnings;
        EXPECT_TRUE(queue.Post(message));
        EXPECT_TRUE(queue.Post(message));
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&calls] { return calls.size() >= 6; }));
        // Two throwing handlers and two posts make four warnings.
        EXPECT_EQ(CWarningCatcher::s_warnings.size(), 4);
        // value(0) gives an empty string when the list is empty, so a missing warning fails the
        // check without an index error.
        EXPECT_TRUE(CWarningCatcher::s_warnings.value(0).contains(QStringLiteral("RM_THROW_TEST")));
        EXPECT_TRUE(CWarningCatcher::s_warnings.value(0).contains(QStringLiteral("hibás adat")));
    }
    queue.Unsubscribe(first);
    queue.Unsubscribe(second);
    queue.Unsubscribe(third);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST(MainThreadMessages, HandlersMayUnsubscribeDuringDelivery)
{
    CMainThreadMessages& queue = CMainThreadMessages::Instance();
    const int message = RegisterNamedMessage(QStringLiteral("RM_UNSUBSCRIBE_TEST"));
    int firstCalls = 0;
    int secondCalls = 0;
    int thirdCalls = 0;
    // Both cookies are declared before the first handler, which captures them by reference. They
    // are read at delivery, when both Subscribe calls have already filled them in.
    int second = 0;
    int first = 0;
    // The first handler removes itself and the second (as a closing dialog would); the second
    // is then not called any more, not even for the message being delivered.
    first = queue.Subscribe(message, [&](std::uintptr_t, std::intptr_t) {
        ++firstCalls;
        queue.Unsubscribe(first);
        queue.Unsubscribe(second);
    });
    second = queue.Subscribe(message, [&](std::uintptr_t, std::intptr_t) { ++secondCalls; });
    const int third = queue.Subscribe(message, [&](std::uintptr_t, std::intptr_t) { ++thirdCalls; });

    queue.Post(message);
    queue.Post(message);
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&thirdCalls] { return thirdCalls >= 2; }));
    Drain();
    queue.Unsubscribe(third);
    queue.Unsubscribe(third); // unknown now: ignored
    // Traced over two posts: the first one runs handlers one and three, as the second was removed
    // in between; the second post finds the third alone. That gives 1, 0 and 2 calls.
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(thirdCalls, 2);
}
