/*
 * Exercises the threading helpers: worker threads that report to an observer and keep what their
 * function throws, futures that hand a result or exception to the collecting thread, calls posted
 * to the message thread, and timer ticks. The tests start background work, hold it at a gate or
 * wait for it, then compare what was recorded. Posted calls and ticks run while a test pumps the
 * message loop, so those tests must themselves run on the message thread. Objects captured by
 * reference are declared before the worker that uses them, so that they outlive it.
 */
#include <VxCommon/Future.h>
#include <VxCommon/Logger.h>
#include <VxCommon/SafeASyncCaller.h>
#include <VxCommon/Thread.h>
#include <VxCommon/Timer.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace
{
bool onMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

/** A gate a worker waits at, opened from the test. */
struct Gate
{
    std::atomic<bool> open { false };
    void wait() const
    {
        // Polls once a millisecond with no time limit, so a test that forgets to open the gate
        // hangs instead of failing.
        while (! open)
            juce::Thread::sleep (1);
    }
};

/** Collects the logger's records while it exists. */
struct LogRecorder
{
    // The logger is given the address of a member, so a recorder must stay where it was built. The
    // destructor body unregisters it while the mutex and the records still exist.
    LogRecorder() { common::Logger::instance().registerObserver (&observer); }
    ~LogRecorder() { common::Logger::instance().unregisterObserver (&observer); }

    bool contains (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (auto& record : records)
            if (record.contains (text))
                return true;
        return false;
    }

    std::mutex mutex;
    std::vector<juce::String> records;
    common::ObserverFunction<common::Logger::Event> observer { [this] (const common::Logger::Event& e)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        records.push_back (e.message);
    } };
};
} // namespace

// --- common::Thread ---------------------------------------------------------------------

TEST (Thread, ObserverSeesStartThenEndOnTheWorker)
{
    std::mutex mutex;
    std::vector<std::pair<int, bool>> seen; // type, on the worker
    // Atomic because the worker writes it and the test thread reads it.
    std::atomic<juce::Thread::ThreadID> workerId { nullptr };

    common::ObserverFunction<common::Thread::Event> observer ([&] (const common::Thread::Event& e)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The flag is true when the callback runs on the very thread the event describes, not on
        // the one that created it.
        seen.emplace_back (e.type, e.thread != nullptr && e.thread->getThreadId() == juce::Thread::getCurrentThreadId());
    });

    {
        // The inner block destroys the thread before `seen` is read, so the end event must be in
        // by then and the comparison needs no lock.
        common::Thread thread ([&] { workerId = juce::Thread::getCurrentThreadId(); }, &observer);
        thread.waitUntilFinished();
        EXPECT_FALSE (thread.hasException());
    }

    const std::vector<std::pair<int, bool>> expected { { common::Thread::Event::started, true },
                                                       { common::Thread::Event::ended, true } };
    EXPECT_EQ (seen, expected);
    EXPECT_NE (workerId.load(), juce::Thread::getCurrentThreadId());
}

TEST (Thread, ExceptionIsKeptAndRethrownOnRequest)
{
    struct Case
    {
        const char* name;
        std::function<void()> body;
        juce::String expectedWhat;
        bool expectRuntimeError;
    };
    // A standard exception keeps its type and text. Something else, such as the integer 42, comes
    // back as a std::logic_error with a fixed text.
    const Case cases[] {
        { "standard exception", [] { throw std::runtime_error ("disk full"); }, "disk full", true },
        { "integer", [] { throw 42; }, "Unexpected exception during thread", false },
        { "text thrown as a std::string", [] { throw std::string ("text"); }, "Unexpected exception during thread", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        common::Thread thread (c.body);
        thread.waitUntilFinished();
        ASSERT_TRUE (thread.hasException());
        // The clause that catches shows which type was rethrown. Neither type derives from the
        // other, so the order of the clauses does not matter.
        try
        {
            thread.rethrowException();
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_TRUE (c.expectRuntimeError);
            EXPECT_EQ (juce::String (e.what()), c.expectedWhat);
        }
        catch (const std::logic_error& e)
        {
            EXPECT_FALSE (c.expectRuntimeError);
            EXPECT_EQ (juce::String (e.what()), c.expectedWhat);
        }
    }
}

TEST (Thread, ThrowingObserverDoesNotEndTheProcess)
{
    // The thread's own function is empty, so the exception found afterwards can come from this
    // observer alone, thrown at the end event.
    common::ObserverFunction<common::Thread::Event> observer ([] (const common::Thread::Event& e)
    {
        if (e.type == common::Thread::Event::ended)
            throw std::runtime_error ("observer failed");
    });
    common::Thread thread ([] {}, &observer);
    thread.waitUntilFinished();
    ASSERT_TRUE (thread.hasException());
    EXPECT_THROW (thread.rethrowException(), std::runtime_error);
}

TEST (Thread, DestructionWaitsForTheRunningFunction)
{
    Gate gate;
    std::atomic<bool> finished { false };
    auto thread = std::make_unique<common::Thread> ([&] { gate.wait(); finished = true; });

    // The 20 ms delay gives the destructor time to start while the worker is still at the gate. If
    // `finished` is set right after reset(), reset() must have waited.
    std::thread opener ([&] { juce::Thread::sleep (20); gate.open = true; });
    thread.reset();
    EXPECT_TRUE (finished);
    // A std::thread that is still joinable when destroyed ends the process.
    opener.join();
}

// --- vx::future -------------------------------------------------------------------------

TEST (Future, WorkerExceptionReachesTheCollectorOnTheMessageThread)
{
    ASSERT_TRUE (onMessageThread());

    vx::future<int> future ([]() -> int { throw std::runtime_error ("download failed"); });
    ASSERT_TRUE (future.isPending());

    bool caughtHere = false;
    try
    {
        future.get();
    }
    catch (const std::runtime_error& e)
    {
        // Stays false if get() returns normally, so the check below also fails when nothing is
        // thrown.
        caughtHere = onMessageThread();
        EXPECT_STREQ (e.what(), "download failed");
    }
    EXPECT_TRUE (caughtHere);
    // A get() that throws uses the future up just as one that returns a value does.
    EXPECT_FALSE (future.isPending());
}

TEST (Future, NonStandardExceptionReachesTheCollectorAsLogicError)
{
    vx::future<void> future ([] { throw 7; });
    try
    {
        future.get();
        FAIL() << "nothing thrown";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ (e.what(), "Unexpected exception during thread");
    }
}

TEST (Future, ResultIsHandedOverOnce)
{
    vx::future<std::list<juce::String>> future ([] { return std::list<juce::String> { "a", "b" }; });
    future.getThread()->waitUntilFinished(); // already finished: get returns at once

    // Pending means not yet collected: it is still true although the worker has finished, and
    // turns false with get().
    EXPECT_TRUE (future.isPending());
    EXPECT_EQ (future.get(), (std::list<juce::String> { "a", "b" }));
    EXPECT_FALSE (future.isPending());
    EXPECT_THROW (future.get(), std::logic_error);

    // A future built without a function has nothing to collect and answers like one already
    // collected.
    vx::future<bool> none;
    EXPECT_FALSE (none.isPending());
    EXPECT_THROW (none.get(), std::logic_error);
}

TEST (Future, MoveOnlyResultsAreMovedOut)
{
    // A std::unique_ptr cannot be copied, so this test would not even compile if get() copied the
    // result.
    vx::future<std::unique_ptr<int>> future ([] { return std::make_unique<int> (5); });
    auto value = future.get();
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (*value, 5);
}

TEST (Future, AssigningOverARunningFutureWaitsForItsWorker)
{
    Gate gate;
    std::atomic<bool> oldFinished { false };
    vx::future<bool> future ([&] { gate.wait(); oldFinished = true; return true; });

    std::thread opener ([&] { juce::Thread::sleep (20); gate.open = true; });
    // The new worker starts before the assignment is carried out, while the old one is still at
    // the gate. The assignment has to wait, because the old function uses locals of this test.
    future = vx::future<bool> ([] { return false; });
    EXPECT_TRUE (oldFinished);
    opener.join();

    ASSERT_TRUE (future.isPending());
    // False is the new function's result; the old one would have given true.
    EXPECT_FALSE (future.get());
}

TEST (Future, UncollectedExceptionIsLoggedNotFatal)
{
    LogRecorder log;
    {
        vx::future<void> future ([] { throw std::runtime_error ("never collected"); });
        // Makes sure the exception has been stored before the closing brace destroys the future
        // without a get().
        future.getThread()->waitUntilFinished();
    }
    EXPECT_TRUE (log.contains ("never collected"));

    vx::future<int> assigned ([]() -> int { throw std::runtime_error ("replaced"); });
    // No wait is needed here, as assignment itself waits for the old worker and then logs its
    // exception.
    assigned = vx::future<int> ([] { return 1; });
    EXPECT_TRUE (log.contains ("replaced"));
    EXPECT_EQ (assigned.get(), 1);
}

// --- common::SafeASyncCaller ------------------------------------------------------------

TEST (SafeASyncCaller, CallFromDestroyedOwnerNeverRuns)
{
    std::vector<juce::String> ran;
    auto dropped = std::make_unique<common::SafeASyncCaller>();
    common::SafeASyncCaller kept;

    dropped->call ([&] { ran.push_back ("dropped"); });
    kept.call ([&] { ran.push_back ("kept " + juce::String (onMessageThread() ? "on message thread" : "elsewhere")); });
    // The loop has not been pumped yet, so both calls are still queued when their owner goes.
    dropped.reset();

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! ran.empty(); }));
    // The wait above ends with the first call that runs. Draining gives a wrongly kept call its
    // chance to show up before the comparison.
    testsupport::drainMessageQueue();
    EXPECT_EQ (ran, (std::vector<juce::String> { "kept on message thread" }));
}

TEST (SafeASyncCaller, CallsFromAWorkerRunOnTheMessageThreadInPostingOrder)
{
    common::SafeASyncCaller caller;
    std::vector<int> order;
    // A plain bool is enough, since the calls that change it run on the thread that reads it.
    bool allOnMessageThread = true;

    std::thread worker ([&]
    {
        for (int i = 0; i < 20; ++i)
            caller.call ([&, i] { allOnMessageThread = allOnMessageThread && onMessageThread(); order.push_back (i); });
    });
    // Joining first means that the 20 calls are posted before the loop starts to run them.
    worker.join();

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return order.size() == 20u; }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (order[(size_t) i], i);
    EXPECT_TRUE (allOnMessageThread);
}

TEST (SafeASyncCaller, CopyHasItsOwnAnchor)
{
    int ran = 0;
    auto original = std::make_unique<common::SafeASyncCaller>();
    common::SafeASyncCaller copy (*original);

    // The amounts 1 and 10 tell the outcomes apart: 11 would mean that both calls ran, 1 that the
    // wrong one did.
    original->call ([&] { ran += 1; });
    copy.call ([&] { ran += 10; });
    original.reset();

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ran != 0; }));
    testsupport::drainMessageQueue();
    EXPECT_EQ (ran, 10);
}

// --- common::Timer ----------------------------------------------------------------------

TEST (Timer, TicksOnTheMessageThreadUntilStopped)
{
    int ticks = 0;
    bool allOnMessageThread = true;
    common::Timer timer ([&] { allOnMessageThread = allOnMessageThread && onMessageThread(); ++ticks; });

    timer.startTimer (1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ticks >= 3; }));
    timer.stopTimer();
    const int stoppedAt = ticks;
    // At an interval of 1 ms, a timer that was still running would have ticked again within these
    // 20 ms.
    testsupport::runMessageLoopFor (20);

    EXPECT_EQ (ticks, stoppedAt);
    EXPECT_TRUE (allOnMessageThread);
}
