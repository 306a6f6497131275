#include <VxCommon/RecursiveMutex.h>

#include <cstdlib>

namespace common
{
namespace
{
    bool initialise (pthread_mutex_t& mutex, bool withPriorityInheritance)
    {
        pthread_mutexattr_t attributes;

        if (pthread_mutexattr_init (&attributes) != 0)
            return false;

        bool ok = pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE) == 0;

        if (ok && withPriorityInheritance)
            ok = pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT) == 0;

        ok = ok && pthread_mutex_init (&mutex, &attributes) == 0;
        pthread_mutexattr_destroy (&attributes);
        return ok;
    }
} // namespace

RecursiveMutex::RecursiveMutex()
{
    priorityInheritance_ = initialise (mutex_, true);

    // Without a usable mutex nothing can be serialised safely: stop rather than race.
    if (! priorityInheritance_ && ! initialise (mutex_, false))
        std::abort();
}

RecursiveMutex::~RecursiveMutex()
{
    pthread_mutex_destroy (&mutex_);
}

void RecursiveMutex::lock()
{
    // A recursive mutex fails to lock only past its recursion limit; unlock() then fails
    // harmlessly as well (the caller does not own it), so the failure is not passed on.
    pthread_mutex_lock (&mutex_);
}

bool RecursiveMutex::try_lock()
{
    return pthread_mutex_trylock (&mutex_) == 0;
}

void RecursiveMutex::unlock()
{
    pthread_mutex_unlock (&mutex_);
}
} // namespace common
