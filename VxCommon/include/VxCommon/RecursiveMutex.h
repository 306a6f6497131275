#pragma once

#include <pthread.h>

namespace common
{
/** A recursive mutex that lends its holder the priority of the threads waiting for it, where
    the platform offers priority inheritance, so a low-priority worker holding it cannot stall a
    high-priority thread. Usable with std::lock_guard and std::unique_lock. */
class RecursiveMutex
{
public:
    RecursiveMutex();
    ~RecursiveMutex();

    RecursiveMutex (const RecursiveMutex&) = delete;
    RecursiveMutex& operator= (const RecursiveMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    bool inheritsPriority() const noexcept { return priorityInheritance_; }

private:
    pthread_mutex_t mutex_;
    bool priorityInheritance_ = false;
};
} // namespace common
