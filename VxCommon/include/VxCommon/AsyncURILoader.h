#pragma once

#include <VxCommon/Observer.h>
#include <VxCommon/ProgressBar.h>
#include <VxCommon/Thread.h>
#include <VxCommon/URIHandlers.h>
#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

namespace common
{
/** The result of one background load, handed to its requesters on the message thread. */
struct URILoadedEvent
{
    URIInfo uri;             // the address of a URIInfo request; empty for a URL request
    juce::MemoryBlock data;  // the content on success
    juce::String error;      // empty on success
    bool success = false;
};

struct AsyncURILoaderEvent
{
    static constexpr int queued = 0;
    static constexpr int finished = 1;

    int type = queued;
    int pendingDownloads = 0; // queued requests not yet started
};

/** Loads addresses in the background: one worker runs the requests in order, equal pending
    requests are joined, and each requester's observer gets one URILoadedEvent on the message
    thread. */
class AsyncURILoader
{
public:
    static constexpr const char* serviceKey = "common::AsyncURILoader";

    virtual ~AsyncURILoader() = default;

    virtual void request (const URIInfo& uri, Observer<URILoadedEvent>* observer, ProgressBar* bar = nullptr) = 0;
    virtual void request (const juce::URL& url, bool usePost, juce::String headers,
                          Observer<URILoadedEvent>* observer, ProgressBar* bar = nullptr) = 0;
    virtual Subject<AsyncURILoaderEvent>& getEventSubject() = 0;
    virtual int getNumberOfPendingDownloads() = 0;
};

class AsyncURILoaderFactory
{
public:
    static constexpr const char* serviceKey = "common::AsyncURILoaderFactory";

    virtual ~AsyncURILoaderFactory() = default;
    virtual std::unique_ptr<AsyncURILoader> buildAsyncURILoader() = 0;
};

class DefaultAsyncURILoader : public AsyncURILoader, public juce::WebInputStream::Listener
{
public:
    struct Query
    {
        static constexpr int urlRequest = 1;
        static constexpr int uriRequest = 2;

        int kind = uriRequest;
        URIInfo uri;
        juce::URL url;
        bool usePost = false;
        juce::String headers;
        ProgressBar* progressBar = nullptr;
        Subject<URILoadedEvent> observers;

        bool isEqual (const Query& other) const;
    };

    struct QueryResult
    {
        std::unique_ptr<Query> query;
        std::pair<bool, juce::String> result;
        juce::MemoryBlock data;
    };

    DefaultAsyncURILoader();

    /** Waits for the request being run, then drops every queued and undispatched request
        without calling its observers. On the message thread, never from one of the loader's
        own notifications. */
    ~DefaultAsyncURILoader() override;

    /** Creates the worker. Called once, before the first request. */
    void start (bool postResultsToMessageThread = true);

    /** Ends the worker as the destructor does (the request being run finishes, the queued
        ones stay unserved); then, on the caller's thread, throws again an exception that had
        ended the worker. Without a worker, does nothing. */
    void stop();

    void request (const URIInfo& uri, Observer<URILoadedEvent>* observer, ProgressBar* bar = nullptr) override;
    void request (const juce::URL& url, bool usePost, juce::String headers,
                  Observer<URILoadedEvent>* observer, ProgressBar* bar = nullptr) override;
    Subject<AsyncURILoaderEvent>& getEventSubject() override { return eventSubject_; }
    int getNumberOfPendingDownloads() override;

    bool postDataSendProgress (juce::WebInputStream&, int bytesSent, int totalBytes) override;

    void setLogErrors (bool shouldLog) noexcept { logErrors_ = shouldLog; }

    /** The largest content any request of this loader accepts. */
    void setMaxContentBytes (juce::int64 bytes) noexcept { maxContentBytes_ = bytes; }

private:
    void queue (std::unique_ptr<Query> query, Observer<URILoadedEvent>* observer);
    /** Ends the worker and hands over its thread object, null when there was none. */
    std::unique_ptr<Thread> endWorker();
    void run();
    std::pair<bool, juce::String> runQuery (Query& query, juce::MemoryBlock& data);
    std::pair<bool, juce::String> runURIQuery (Query& query, juce::MemoryBlock& data);
    std::pair<bool, juce::String> runURLQuery (Query& query, juce::MemoryBlock& data);
    void dispatch (std::unique_ptr<Query> query, std::pair<bool, juce::String> result, juce::MemoryBlock data);
    void dispatchPendingResults();
    static void processQueryResult (Query& query, const std::pair<bool, juce::String>& result, const juce::MemoryBlock& data);

    // Lets calls posted to the message thread find out whether the loader still exists; it
    // is cleared on the message thread, where those calls run.
    using Liveness = std::shared_ptr<DefaultAsyncURILoader*>;

    std::list<std::unique_ptr<Query>> queries_;
    std::list<QueryResult> results_;
    std::mutex queriesMutex_;
    std::mutex resultsMutex_;
    std::condition_variable queryAvailable_;
    std::unique_ptr<Thread> thread_;
    bool stopRequested_ = false;
    bool postResultsToMessageThread_ = true;
    Subject<AsyncURILoaderEvent> eventSubject_;
    bool logErrors_ = true;
    std::atomic<juce::int64> maxContentBytes_ { URIHandler::defaultMaxContentBytes };
    ProgressBar* currentProgressBar_ = nullptr;
    Liveness liveness_;
};

/** Builds started loaders; PostToMessageThread is the choice handed to start(). */
template <bool PostToMessageThread>
class DefaultURILoaderFactory : public AsyncURILoaderFactory
{
public:
    std::unique_ptr<AsyncURILoader> buildAsyncURILoader() override
    {
        auto loader = std::make_unique<DefaultAsyncURILoader>();
        loader->start (PostToMessageThread);
        return loader;
    }
};
} // namespace common
