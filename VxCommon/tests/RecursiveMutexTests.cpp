/*
 * Checks that one thread may hold the mutex several times over, and that another thread gets it
 * only after as many unlocks as there were locks.
 */
#include <VxCommon/RecursiveMutex.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

TEST (RecursiveMutex, SameThreadMayLockAgainOtherThreadsWaitForTheLastUnlock)
{
    common::RecursiveMutex mutex;
    EXPECT_TRUE (mutex.inheritsPriority());

    mutex.lock();
    ASSERT_TRUE (mutex.try_lock());

    // The probe needs a thread of its own, because try_lock() from the thread that already holds
    // the mutex succeeds and would prove nothing.
    const auto otherThreadGetsIt = [&mutex]
    {
        bool got = false;
        std::thread other ([&] {
            got = mutex.try_lock();
            if (got)
                mutex.unlock();
        });
        other.join();
        return got;
    };

    EXPECT_FALSE (otherThreadGetsIt());
    mutex.unlock();
    EXPECT_FALSE (otherThreadGetsIt());
    mutex.unlock();
    EXPECT_TRUE (otherThreadGetsIt());

    {
        const std::lock_guard<common::RecursiveMutex> outer (mutex);
        const std::lock_guard<common::RecursiveMutex> inner (mutex);
        EXPECT_FALSE (otherThreadGetsIt());
    }

    EXPECT_TRUE (otherThreadGetsIt());
}
