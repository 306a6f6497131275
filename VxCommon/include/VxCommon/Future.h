#pragma once

#include <VxCommon/Thread.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace vx
{
namespace detail
{
/** Waits for a worker whose result nobody will collect any more, then logs (and drops) the
    exception that ended it, if any. Dropping must never end the process. */
void abandonWorker (std::unique_ptr<common::Thread> thread) noexcept;

template <typename T>
struct FutureSlot
{
    std::unique_ptr<T> value;

    std::function<void()> makeBody (std::function<T()> function)
    {
        value = std::make_unique<T>();
        return [target = value.get(), function = std::move (function)] { *target = function(); };
    }
    T take() { return std::move (*value); }
};

template <>
struct FutureSlot<void>
{
    std::function<void()> makeBody (std::function<void()> function) { return function; }
    void take() {}
};
} // namespace detail

/** Computes one value on a worker thread, started at once, and hands it over once.

    The owner tests `isPending()` and calls `get()` once: it waits for the worker (2 ms
    polls), throws again the exception that ended the worker, or returns the result.
    Destroying a future, or assigning another one over it, waits for its running worker;
    an exception that was never collected is logged and dropped. */
template <typename T>
class future
{
public:
    future() = default;

    explicit future (std::function<T()> function)
        : pending_ (true)
    {
        thread_ = std::make_unique<common::Thread> (slot_.makeBody (std::move (function)));
    }

    future (future&& other) noexcept
        : slot_ (std::move (other.slot_)), pending_ (other.pending_), thread_ (std::move (other.thread_))
    {
        other.pending_ = false;
    }

    future& operator= (future&& other) noexcept
    {
        if (this != &other)
        {
            detail::abandonWorker (std::move (thread_));
            slot_ = std::move (other.slot_);
            pending_ = other.pending_;
            thread_ = std::move (other.thread_);
            other.pending_ = false;
        }
        return *this;
    }

    ~future() { detail::abandonWorker (std::move (thread_)); }

    future (const future&) = delete;
    future& operator= (const future&) = delete;

    bool isPending() const noexcept { return pending_; }

    /** The worker, while the result has not been collected (null afterwards), for owners
        that wait with a bound of their own. */
    common::Thread* getThread() const noexcept { return thread_.get(); }

    /** Throws std::logic_error when there is no result to collect (never started, or
        already collected). */
    T get()
    {
        if (thread_ == nullptr)
            throw std::logic_error ("vx::future::get called without a pending result");

        pending_ = false;
        const std::unique_ptr<common::Thread> thread (std::move (thread_));
        thread->waitUntilFinished();

        if (thread->hasException())
            thread->rethrowException();

        return slot_.take();
    }

private:
    detail::FutureSlot<T> slot_;
    bool pending_ = false;
    std::unique_ptr<common::Thread> thread_;
};
} // namespace vx
