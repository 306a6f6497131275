#pragma once

#include <VxCommon/Future.h>

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace ecosystemgui
{
/** One search at a time on a worker thread, for the cabinet and user-IR searches.

    Each search carries its own stop token, which the worker tests before every item and which
    a newer search, an explicit stop and the destructor set. Only a search whose token is still
    clear when its worker ends, and still clear when the message thread gets to its
    completion call, reports: a stale search never does. The completion call finds the search
    object through a weak reference made on the message thread before the worker starts, so a
    destroyed owner is never called. Message thread only, apart from the work itself. */
template <typename Result>
class BackgroundSearch
{
public:
    using StopToken = std::atomic<bool>;
    using Work = std::function<Result (const StopToken&)>;

    /** Called on the message thread when a search has finished and can be collected. */
    explicit BackgroundSearch (std::function<void()> finished) : finished_ (std::move (finished)) {}

    /** Stops a running search and waits for its worker; a failure it recorded is logged. */
    ~BackgroundSearch() { stopAndWait(); }

    BackgroundSearch (const BackgroundSearch&) = delete;
    BackgroundSearch& operator= (const BackgroundSearch&) = delete;

    /** True while a search was started and its result not collected. */
    bool isPending() const noexcept { return future_.isPending(); }

    /** Asks the running search to stop and waits up to the hand-off time for its worker; a
        worker that ended with a failure has it thrown again here (the search then counts as
        collected). */
    void stopForHandOff()
    {
        token_->store (true);
        if (! future_.isPending())
            return;
        auto* thread = future_.getThread();
        if (thread->waitForThreadToExit (handOffWaitMs) && thread->hasException())
            future_.get();
    }

    /** Starts a new search; a previous worker still running is waited for (it has been told
        to stop), so at most one runs at a time. */
    void start (Work work)
    {
        token_->store (true);
        auto token = std::make_shared<StopToken> (false);
        token_ = token;
        juce::WeakReference<BackgroundSearch> self (this);

        future_ = vx::future<Result> ([token, self, work = std::move (work)]() mutable
        {
            // The end is told whether the work returns or throws: a search that failed has
            // ended too, and its owner collects the failure with the result.
            const Completion completion { token, self };
            return work (*token);
        });
    }

    /** Waits at most the time-out for the worker, then collects its result (throwing again a
        failure it recorded). Nothing when no search is pending or the wait ran out; the search
        then stays to be collected later. */
    std::optional<Result> collect (std::chrono::milliseconds timeout)
    {
        if (! future_.isPending())
            return std::nullopt;
        if (! future_.getThread()->waitForThreadToExit ((int) timeout.count()))
            return std::nullopt;
        return future_.get();
    }

    /** Stops the running search, waits for its worker to end and drops its result: what the
        worker reads may be replaced afterwards. */
    void stopAndWait()
    {
        token_->store (true);
        future_ = vx::future<Result>();
    }

    static constexpr int handOffWaitMs = 500;

private:
    /** Posts the completion call when the worker leaves its work, unless the search was stopped. */
    struct Completion
    {
        std::shared_ptr<StopToken> token;
        juce::WeakReference<BackgroundSearch> self;

        ~Completion()
        {
            if (token->load())
                return;
            juce::MessageManager::callAsync ([token = token, self = self]
            {
                if (auto* search = self.get(); search != nullptr && ! token->load() && search->finished_)
                    search->finished_();
            });
        }
    };

    std::function<void()> finished_;
    std::shared_ptr<StopToken> token_ = std::make_shared<StopToken> (true);
    vx::future<Result> future_;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BackgroundSearch)
};
} // namespace ecosystemgui

namespace ecosystemgui
{
/** What the cabinet and user-IR searches share: the filters, the favourite names a favourite
    filter points to, the two callbacks and the search itself. What a worker reads is replaced
    only after the running search has been stopped and its worker has ended. */
template <typename Item, typename Result>
class FilteredSearch
{
public:
    /** One rule of the search; keeps no state that changes during a search. */
    class Filter
    {
    public:
        virtual ~Filter() = default;
        virtual bool filter (const Item& item) const = 0;
    };

    using Filters = std::list<std::unique_ptr<Filter>>;
    using Favorites = std::unordered_set<juce::String>;

    /** On the message thread, once per search that finished without being replaced. */
    std::function<void()> onSearchFinished;
    /** On the caller's thread, by runFilter, just before the worker starts. */
    std::function<void()> onSearchStarted;

    virtual ~FilteredSearch() { search_.stopAndWait(); }

    /** Stops the running search and waits for its worker before replacing what it reads. */
    void setFilters (Filters filters)
    {
        search_.stopAndWait();
        filters_ = std::move (filters);
    }

    void setFavorites (const Favorites& favorites)
    {
        search_.stopAndWait();
        favorites_ = favorites;
    }

    /** The names a favourite filter of this search points to; they stay at this address. */
    const Favorites* getFavorites() const noexcept { return &favorites_; }

protected:
    FilteredSearch()
        : search_ ([this]
                   {
                       if (onSearchFinished)
                           onSearchFinished();
                   })
    {
    }

    bool passes (const Item& item) const
    {
        return std::all_of (filters_.begin(), filters_.end(), [&item] (const auto& f) { return f->filter (item); });
    }

    /** Tells the start, then keeps project(item) of every item that passes, on the worker. */
    template <typename Project>
    void launch (std::vector<Item> items, Project project)
    {
        if (onSearchStarted)
            onSearchStarted();

        search_.start ([this, items = std::move (items), project] (const std::atomic<bool>& stop)
        {
            Result found;
            for (const auto& item : items)
            {
                if (stop.load())
                    break;
                if (passes (item))
                    found.push_back (project (item));
            }
            return found;
        });
    }

    Filters filters_;
    Favorites favorites_;
    mutable BackgroundSearch<Result> search_;
};
} // namespace ecosystemgui
