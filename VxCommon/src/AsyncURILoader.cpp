/*
 * Loads addresses and URLs one at a time on a worker thread and hands each result to the observers
 * waiting for it. A request joins an equal one that is still queued, or else goes to the end of
 * the list, from which the worker takes the front. Results are delivered on the worker itself or
 * stored and drained by a call posted to the message thread, as chosen at start. One mutex guards
 * the queue and the stop flag, another the stored results.
 */
#include <VxCommon/AsyncURILoader.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/URILoader.h>

namespace common
{
bool DefaultAsyncURILoader::Query::isEqual (const Query& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == uriRequest)
        return uri.getURI() == other.uri.getURI();
    return url == other.url && usePost == other.usePost && headers == other.headers;
}

// Posted calls copy this shared pointer, so the cell holding the loader's address outlives the
// loader and can be tested after its destruction.
DefaultAsyncURILoader::DefaultAsyncURILoader()
    : liveness_ (std::make_shared<DefaultAsyncURILoader*> (this))
{
}

// Ends the worker through endWorker() rather than stop(), because stop() may rethrow the worker's
// exception, which must not leave a destructor.
DefaultAsyncURILoader::~DefaultAsyncURILoader()
{
    endWorker();

    // Calls already posted find no loader from now on.
    *liveness_ = nullptr;
}

// Hands the ended thread back so that stop() can still ask it for a captured exception; null when
// no worker was started.
std::unique_ptr<Thread> DefaultAsyncURILoader::endWorker()
{
    if (thread_ == nullptr)
        return nullptr;

    {
        std::lock_guard<std::mutex> g (queriesMutex_);
        // Set under the lock: otherwise the worker could test the flag, miss the notification and
        // then sleep for good.
        stopRequested_ = true;
    }
    queryAvailable_.notify_all();
    thread_->waitUntilFinished(); // the request being run ends within the web time-outs
    auto ended = std::move (thread_);
    // Cleared only after the worker has ended, so that a later start() does not return at once.
    stopRequested_ = false;
    return ended;
}

void DefaultAsyncURILoader::stop()
{
    const auto ended = endWorker();
    if (ended != nullptr && ended->hasException())
        ended->rethrowException();
}

void DefaultAsyncURILoader::start (bool postResultsToMessageThread)
{
    // Must come before the thread is made, since its constructor starts the worker, which reads
    // this flag. Call start() only when there is no worker.
    postResultsToMessageThread_ = postResultsToMessageThread;
    thread_ = std::make_unique<Thread> ([this] { run(); });
}

void DefaultAsyncURILoader::request (const URIInfo& uri, Observer<URILoadedEvent>* observer, ProgressBar* bar)
{
    auto query = std::make_unique<Query>();
    query->kind = Query::uriRequest;
    query->uri = uri;
    query->progressBar = bar;
    queue (std::move (query), observer);
}

void DefaultAsyncURILoader::request (const juce::URL& url, bool usePost, juce::String headers,
                                     Observer<URILoadedEvent>* observer, ProgressBar* bar)
{
    auto query = std::make_unique<Query>();
    query->kind = Query::urlRequest;
    query->url = url;
    query->usePost = usePost;
    query->headers = std::move (headers);
    query->progressBar = bar;
    queue (std::move (query), observer);
}

void DefaultAsyncURILoader::queue (std::unique_ptr<Query> query, Observer<URILoadedEvent>* observer)
{
    {
        std::lock_guard<std::mutex> g (queriesMutex_);
        // The request being run has already left the list, so an equal one arriving meanwhile is
        // queued and loaded again.
        Query* target = nullptr;
        for (auto& q : queries_)
            if (q->isEqual (*query))
            {
                target = q.get();
                break;
            }

        if (target == nullptr)
        {
            target = query.get();
            // The move transfers ownership only; target still points to the same object.
            queries_.push_back (std::move (query));
        }
        // Registered while the lock is held, so the worker cannot take the query before its
        // observer is in. A joining request adds only its observer; the bar of the first request
        // stays in use.
        target->observers.registerObserver (observer);
        queryAvailable_.notify_one();
    }

    // Sent after the lock is released, because the count takes the same non-recursive mutex.
    eventSubject_.notifyObservers ({ AsyncURILoaderEvent::queued, getNumberOfPendingDownloads() });
}

int DefaultAsyncURILoader::getNumberOfPendingDownloads()
{
    // Counts waiting requests only, not the one being run or results still to be delivered.
    std::lock_guard<std::mutex> g (queriesMutex_);
    return (int) queries_.size();
}

void DefaultAsyncURILoader::run()
{
    for (;;)
    {
        std::unique_ptr<Query> query;
        {
            std::unique_lock<std::mutex> lock (queriesMutex_);
            if (stopRequested_)
                return;
            queryAvailable_.wait (lock, [this] { return stopRequested_ || ! queries_.empty(); });
            // A stop wins over queued requests: they are dropped without an event anyway.
            if (stopRequested_ || queries_.empty())
                return;
            query = std::move (queries_.front());
            queries_.pop_front();
        }

        // An exception from a load, or from an observer called on the worker, costs only this
        // request; the loop goes on with the next.
        try
        {
            juce::MemoryBlock data;
            auto result = runQuery (*query, data);
            dispatch (std::move (query), std::move (result), std::move (data));
        }
        catch (const std::exception& e)
        {
            Logger::instance().log (Logger::Error, "run@" + juce::String (__LINE__) + ": Exception in uri loader:" + e.what());
        }
        catch (...)
        {
            Logger::instance().log (Logger::Error, "run@" + juce::String (__LINE__) + ": Unknown exception in uri loader");
        }
    }
}

std::pair<bool, juce::String> DefaultAsyncURILoader::runQuery (Query& query, juce::MemoryBlock& data)
{
    return query.kind == Query::urlRequest ? runURLQuery (query, data) : runURIQuery (query, data);
}

std::pair<bool, juce::String> DefaultAsyncURILoader::runURIQuery (Query& query, juce::MemoryBlock& data)
{
    URILoader loader (query.uri);
    loader.setLogErrors (logErrors_);
    loader.setMaxContentBytes (maxContentBytes_);

    if (loader.open())
        data = loader.loadAll();

    // Without a handler the address was refused, and getLastError() gives the reason for the
    // refusal.
    if (loader.getHandler() != nullptr && ! loader.isOnError())
        return { true, {} };

    data.reset();
    return { false, loader.getLastError() };
}

std::pair<bool, juce::String> DefaultAsyncURILoader::runURLQuery (Query& query, juce::MemoryBlock& data)
{
    // Lets postDataSendProgress(), called back during connect(), find the bar of this request.
    auto* const previousBar = currentProgressBar_;
    currentProgressBar_ = query.progressBar;
    const auto shownURL = LogRedaction::redact (query.url.toString (true));

    std::pair<bool, juce::String> result;
    {
        juce::WebInputStream stream (query.url, query.usePost);
        stream.withConnectionTimeout (HttpHandler::getTimeoutMs());

        if (query.progressBar != nullptr && query.progressBar->getMode() != ProgressBar::indeterminate)
            query.progressBar->setMode (ProgressBar::indeterminate);

        stream.withExtraHeaders (query.headers);
        const bool connected = stream.connect (query.progressBar != nullptr ? this : nullptr);
        const auto status = stream.getStatusCode();

        if (connected && status == 200)
        {
            const auto total = stream.getTotalLength();
            // Read once, so that the check and the error text use the same limit even if it is
            // changed meanwhile.
            const auto limit = maxContentBytes_.load();
            // A declared length over the limit fails before anything is read. An unknown length is
            // -1 and passes the first test, leaving readAll() to enforce the limit.
            const bool withinLimit = total <= limit && URIHandler::readAll (stream, limit, data);

            // A reply cut short (a stall past the time-out, a dropped connection) or over the
            // limit is a failure, not a success with part of the content.
            const auto bytesRead = (juce::int64) data.getSize();
            // Tested first, since a reply refused unread would otherwise be reported as cut short.
            // With 1000 bytes declared and 600 received, the next branch reports "600/1000 bytes
            // read".
            if (! withinLimit)
                result = { false, "Failed to read " + shownURL + ": more than " + juce::String (limit) + " bytes" };
            else if ((total != -1 && bytesRead != total) || stream.isError())
                result = { false, "Failed to read " + shownURL + " " + juce::String (bytesRead) + "/" + juce::String (total) + " bytes read" };
            else
                result = { true, {} };
        }
        else if (status != 0 && stream.getResponseHeaders().size() > 0)
        {
            result = { false, HttpHandler::httpErrorText (status, query.url.toString (true), stream.getResponseHeaders()) };
        }
        else
        {
            result = { false, "Failed to connect " + shownURL };
        }
    }

    if (! result.first)
        data.reset();
    currentProgressBar_ = previousBar;
    return result;
}

void DefaultAsyncURILoader::dispatch (std::unique_ptr<Query> query, std::pair<bool, juce::String> result, juce::MemoryBlock data)
{
    if (! postResultsToMessageThread_)
    {
        processQueryResult (*query, result, data);
        eventSubject_.notifyObservers ({ AsyncURILoaderEvent::finished, getNumberOfPendingDownloads() });
        return;
    }

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return; // shutting down: dropped without an event

    std::lock_guard<std::mutex> g (resultsMutex_);
    // Stored before the call is posted, so the call finds it. One call drains all stored results:
    // if three are waiting, the first delivers them and the other two deliver nothing, yet each
    // sends a finished event.
    results_.push_back ({ std::move (query), std::move (result), std::move (data) });
    juce::MessageManager::callAsync ([liveness = liveness_]
                                     {
                                         if (auto* self = *liveness)
                                             self->dispatchPendingResults();
                                     });
}

void DefaultAsyncURILoader::dispatchPendingResults()
{
    {
        std::lock_guard<std::mutex> g (resultsMutex_);
        while (! results_.empty())
        {
            auto& r = results_.front();
            processQueryResult (*r.query, r.result, r.data);
            // Removed only after the observers have run, because r refers to this entry.
            results_.pop_front();
        }
    }
    eventSubject_.notifyObservers ({ AsyncURILoaderEvent::finished, getNumberOfPendingDownloads() });
}

void DefaultAsyncURILoader::processQueryResult (Query& query, const std::pair<bool, juce::String>& result, const juce::MemoryBlock& data)
{
    URILoadedEvent event;
    // Set only for address requests; a URL request leaves it at its default value.
    event.uri = query.uri;
    event.success = result.first;
    if (result.first)
        event.data = data;
    else
        event.error = result.second;
    query.observers.notifyObservers (event);
}

bool DefaultAsyncURILoader::postDataSendProgress (juce::WebInputStream&, int bytesSent, int totalBytes)
{
    auto* bar = currentProgressBar_;
    // Also keeps the division below from dividing by zero. Returning true lets the upload
    // continue.
    if (bytesSent <= 0 || bar == nullptr)
        return true;

    if (bar->getMode() != ProgressBar::stepped)
    {
        bar->setMode (ProgressBar::stepped);
        // Estimates the steps from the first portion sent: 1000 bytes in all with 100 sent gives
        // 10, and each call then ticks once. The minimum of 1 covers a total smaller than the
        // bytes sent.
        bar->reset (0, juce::jmax (1, totalBytes / bytesSent));
    }
    bar->tick();
    return true;
}
} // namespace common
