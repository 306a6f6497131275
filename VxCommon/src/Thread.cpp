#include <VxCommon/Thread.h>

#include <stdexcept>

namespace common
{
Thread::Thread (std::function<void()> function, const juce::String& name, size_t stackSize)
    : Thread (std::move (function), nullptr, name, stackSize)
{
}

Thread::Thread (std::function<void()> function, Observer<Event>* observer,
                const juce::String& name, size_t stackSize)
    : juce::Thread (name, stackSize), function_ (std::move (function))
{
    {
        const std::lock_guard<std::recursive_mutex> lock (mutex_);
        if (observer != nullptr)
            eventSubject_.registerObserver (observer);
    }
    startThread();
}

Thread::~Thread()
{
    // The worker uses the function, the subject and the lock below: they must outlive it.
    waitUntilFinished();
}

void Thread::waitUntilFinished() const
{
    while (isThreadRunning())
        juce::Thread::sleep (2);
}

void Thread::rethrowException() const
{
    if (exception_)
        std::rethrow_exception (exception_);
    throw std::logic_error ("Unexpected exception during thread");
}

void Thread::registerObserver (Observer<Event>* observer)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex_);
    eventSubject_.registerObserver (observer);
}

void Thread::unregisterObserver (Observer<Event>* observer)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex_);
    eventSubject_.unregisterObserver (observer);
}

void Thread::notify (int type)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex_);
    eventSubject_.notifyObservers (Event { this, type });
}

void Thread::keepCurrentException() noexcept
{
    try
    {
        throw;
    }
    catch (const std::exception&)
    {
        exception_ = std::current_exception();
    }
    catch (...)
    {
    }
    hasException_ = true;
}

void Thread::run()
{
    // Nothing may leave the worker: an exception escaping a thread ends the process. A start
    // observer that throws is treated like the function throwing (the function is skipped).
    try
    {
        notify (Event::started);
        if (function_)
            function_();
    }
    catch (...)
    {
        keepCurrentException();
    }

    try
    {
        notify (Event::ended);
    }
    catch (...)
    {
        if (! hasException_)
            keepCurrentException();
    }
}
} // namespace common
