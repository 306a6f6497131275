#pragma once

#include <VxCommon/Subject.h>

#include <JuceHeader.h>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

namespace common
{
/** A worker thread that runs one function once, started by the constructor.
    An exception that ends the function is kept, never let out of the worker: the owner
    asks `hasException()` once the thread has ended and has it thrown again on its own
    thread by `rethrowException()`.

    Observers of the event subject are told, on the worker thread, when the function is
    about to run (type 0) and when it has returned or thrown (type 1).

    Destroying a thread that still runs waits for its function to return. */
class Thread : public juce::Thread
{
public:
    struct Event
    {
        Thread* thread = nullptr;
        int type = 0; // started or ended, see below

        static constexpr int started = 0;
        static constexpr int ended = 1;
    };

    /** Starts the worker at once, at the platform's default priority.
        A stack size of 0 is the platform's default. */
    explicit Thread (std::function<void()> function, const juce::String& name = {}, size_t stackSize = 0);

    /** As above, with an observer registered before the worker starts, so that it cannot
        miss the start event. */
    Thread (std::function<void()> function, Observer<Event>* observer,
            const juce::String& name = {}, size_t stackSize = 0);

    ~Thread() override;

    Thread (const Thread&) = delete;
    Thread& operator= (const Thread&) = delete;

    /** True when the function ended by throwing (anything). Read it once the thread has ended. */
    bool hasException() const noexcept { return hasException_.load(); }

    /** Throws the captured exception; when none derived from std::exception was captured,
        throws std::logic_error "Unexpected exception during thread". */
    [[noreturn]] void rethrowException() const;

    /** Polls every 2 ms, without a time limit, until the worker has ended. */
    void waitUntilFinished() const;

    /** Registering and unregistering take the thread's lock, which the worker also holds
        while it notifies. */
    void registerObserver (Observer<Event>* observer);
    void unregisterObserver (Observer<Event>* observer);

private:
    void run() override;
    void notify (int type);
    void keepCurrentException() noexcept;

    std::function<void()> function_;
    std::exception_ptr exception_;
    std::atomic<bool> hasException_ { false };
    Subject<Event> eventSubject_;
    std::recursive_mutex mutex_;
};
} // namespace common
