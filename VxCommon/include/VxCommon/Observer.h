#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace common
{
template <class E>
class Subject;

namespace observer
{
/** What an observer hands back from one observation: optionally a call to run once every
    observer of the notification has seen the event. */
class ObserveResult
{
public:
    ObserveResult() = default;
    explicit ObserveResult (std::function<void()> delayedCall) : delayedCall_ (std::move (delayedCall)) {}

    bool hasDelayedCall() const noexcept { return static_cast<bool> (delayedCall_); }
    const std::function<void()>& getDelayedCall() const noexcept { return delayedCall_; }

private:
    std::function<void()> delayedCall_;
};
} // namespace observer

/** Observer of one event type. It remembers the subjects it is registered with and leaves
    them all when it is destroyed, so observer and subject may go away in either order. */
template <class E>
class Observer
{
public:
    virtual ~Observer()
    {
        destroying_ = true;
        const auto subjects = subjects_;
        for (auto* subject : subjects)
            subject->unregisterObserver (this);
        subjects_.clear();
    }

    /** Called synchronously on the notifying thread; returns an empty result unless the
        observer wants a call once the notification is over. */
    virtual observer::ObserveResult observe (const E& event) = 0;

    Observer (const Observer&) = delete;
    Observer& operator= (const Observer&) = delete;

protected:
    Observer() = default;

private:
    friend class Subject<E>;

    void linkSubject (Subject<E>* subject)
    {
        if (std::find (subjects_.begin(), subjects_.end(), subject) == subjects_.end())
            subjects_.push_back (subject);
    }

    void unlinkSubject (Subject<E>* subject)
    {
        const auto found = std::find (subjects_.begin(), subjects_.end(), subject);
        if (found != subjects_.end())
            subjects_.erase (found);
    }

    std::vector<Subject<E>*> subjects_; // subjects that list this observer, or will once their notification ends
    bool destroying_ = false;
};

/** Sends events of one type, synchronously and in registration order, to observers it does
    not own.

    While a notification runs, registrations and removals are queued and applied when it
    ends (removals first), and the delayed calls the observers returned run after that, in
    the order they were returned. An observer destroyed during a notification is not called
    for the rest of it. A subject destroyed by one of its own observers stops notifying at
    once. A notification started from inside one of the subject's observers runs completely
    and runs its own delayed calls; queued changes wait for the outermost notification.

    No lock: a subject and its observers are used from one thread at a time. */
template <class E>
class Subject
{
public:
    Subject() = default;

    ~Subject()
    {
        for (auto* frame = innermost_; frame != nullptr; frame = frame->outer)
            frame->subjectDestroyed = true;

        auto detach = [this] (Observer<E>* observer)
        {
            if (! contains (destroyedWhileNotifying_, observer) && ! observer->destroying_)
                observer->unlinkSubject (this);
        };
        for (auto* observer : observers_)
            detach (observer);
        for (auto* observer : pendingAdditions_)
            detach (observer);
    }

    Subject (const Subject&) = delete;
    Subject& operator= (const Subject&) = delete;

    void registerObserver (Observer<E>* observer)
    {
        if (observer == nullptr)
            return;

        if (isNotifying())
        {
            pendingAdditions_.push_back (observer);
            // Linked at once, so that an observer destroyed before the notification ends
            // takes its queued registration back.
            observer->linkSubject (this);
            return;
        }

        if (contains (observers_, observer))
            return;
        observer->linkSubject (this);
        observers_.push_back (observer);
    }

    void unregisterObserver (Observer<E>* observer)
    {
        if (observer == nullptr)
            return;

        if (isNotifying())
        {
            if (observer->destroying_)
            {
                // Its address may be reused by a new observer before the notification ends:
                // only requests made before its death are dropped, and it is never called again.
                erase (pendingAdditions_, observer);
                erase (pendingRemovals_, observer);
                destroyedWhileNotifying_.push_back (observer);
            }
            else
            {
                pendingRemovals_.push_back (observer);
            }
            return;
        }

        if (! observer->destroying_)
            observer->unlinkSubject (this);
        erase (observers_, observer);
    }

    void notifyObservers (const E& event)
    {
        Notification frame;
        frame.outer = innermost_;
        innermost_ = &frame;
        ++notifyingDepth_;

        std::vector<std::function<void()>> delayedCalls;
        {
            // Also on an exception: the queued changes are applied (so no observer destroyed
            // meanwhile stays listed) and the delayed calls collected so far are dropped.
            NotificationEnd end { *this, frame };

            // The list does not change during the loop: every change is queued.
            const auto count = observers_.size();
            for (size_t i = 0; i < count; ++i)
            {
                auto* observer = observers_[i];
                if (contains (destroyedWhileNotifying_, observer))
                    continue;

                auto result = observer->observe (event);
                if (result.hasDelayedCall())
                    delayedCalls.push_back (result.getDelayedCall());

                if (frame.subjectDestroyed)
                    break;
            }
        }

        // Only locals from here on: a delayed call may destroy the subject.
        for (size_t i = 0; i < delayedCalls.size(); ++i)
        {
            const auto call = std::move (delayedCalls[i]);
            call();
        }
    }

    bool isNotifying() const noexcept { return notifyingDepth_ > 0; }

    bool isRegistered (const Observer<E>* observer) const
    {
        return std::find (observers_.begin(), observers_.end(), observer) != observers_.end();
    }

    size_t getNumObservers() const noexcept { return observers_.size(); }

private:
    struct Notification
    {
        bool subjectDestroyed = false;
        Notification* outer = nullptr;
    };

    struct NotificationEnd
    {
        Subject& subject;
        Notification& frame;

        ~NotificationEnd()
        {
            if (frame.subjectDestroyed)
                return;
            subject.innermost_ = frame.outer;
            if (--subject.notifyingDepth_ == 0)
                subject.applyQueuedChanges();
        }
    };

    void applyQueuedChanges()
    {
        const auto destroyed = std::exchange (destroyedWhileNotifying_, {});
        for (auto* observer : destroyed)
            erase (observers_, observer);

        const auto removals = std::exchange (pendingRemovals_, {});
        for (auto* observer : removals)
            unregisterObserver (observer);

        const auto additions = std::exchange (pendingAdditions_, {});
        for (auto* observer : additions)
            registerObserver (observer);
    }

    static bool contains (const std::vector<Observer<E>*>& list, const Observer<E>* observer)
    {
        return std::find (list.begin(), list.end(), observer) != list.end();
    }

    static void erase (std::vector<Observer<E>*>& list, const Observer<E>* observer)
    {
        list.erase (std::remove (list.begin(), list.end(), observer), list.end());
    }

    std::vector<Observer<E>*> observers_;
    std::vector<Observer<E>*> pendingRemovals_;
    std::vector<Observer<E>*> pendingAdditions_;
    std::vector<Observer<E>*> destroyedWhileNotifying_;
    int notifyingDepth_ = 0;
    Notification* innermost_ = nullptr;
};

/** An observer that calls a function with each event. */
template <class E>
class ObserverFunction : public Observer<E>
{
public:
    using Function = std::function<void (const E&)>;

    /** Not registered anywhere yet. */
    explicit ObserverFunction (Function function = {}) : function_ (std::move (function)) {}

    /** Registered with the subject at once. */
    ObserverFunction (Subject<E>& subject, Function function) : function_ (std::move (function))
    {
        subject.registerObserver (this);
    }

    /** Registered with the subject at once, when there is one. */
    ObserverFunction (Subject<E>* subject, Function function) : function_ (std::move (function))
    {
        if (subject != nullptr)
            subject->registerObserver (this);
    }

    void setFunction (Function function) { function_ = std::move (function); }

    observer::ObserveResult observe (const E& event) override
    {
        if (function_)
            function_ (event);
        return {};
    }

private:
    Function function_;
};

/** An observer whose function may hand back a call to run after the notification. */
template <class E>
class DelayedCallObserverFunction : public Observer<E>
{
public:
    using Function = std::function<observer::ObserveResult (const E&)>;

    explicit DelayedCallObserverFunction (Function function = {}) : function_ (std::move (function)) {}

    DelayedCallObserverFunction (Subject<E>& subject, Function function) : function_ (std::move (function))
    {
        subject.registerObserver (this);
    }

    void setFunction (Function function) { function_ = std::move (function); }

    observer::ObserveResult observe (const E& event) override
    {
        if (function_)
            return function_ (event);
        return {};
    }

private:
    Function function_;
};
} // namespace common
