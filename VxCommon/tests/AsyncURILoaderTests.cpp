/*
 * Tests the asynchronous loader against a fake web server: joining equal requests, delivering
 * events, reporting failures and shutting down. Several tests first block the loader's worker with
 * a reply that waits at a gate, queue more requests behind it, and then open the gate. Results
 * reach the recorders through the message loop, so each test has to run that loop before it looks
 * at them.
 */
#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/VxCommonLibrary.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <thread>

using namespace common;
using testsupport::FakeWebServer;
using testsupport::WebReply;
using testsupport::WebRequestRecord;

namespace
{
// A server route whose reply waits until the test opens the gate, so that the loader's
// worker is known to be busy while the test queues more requests.
struct Gate
{
    void open()
    {
        {
            // The flag changes under the mutex, so a waiter cannot test it and then miss the
            // notification. It stays set, and later waits return at once.
            std::lock_guard<std::mutex> g (m);
            isOpen = true;
        }
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> g (m);
        // The predicate covers a gate opened before the wait as well as spurious wake-ups. The
        // time limit keeps a reply from hanging forever if no one opens the gate.
        cv.wait_for (g, std::chrono::seconds (30), [this] { return isOpen; });
    }

    std::mutex m;
    std::condition_variable cv;
    bool isOpen = false;
};

// Keeps the events it receives and notes whether all of them came on the message thread; one event
// on another thread turns the flag false for good. The callback captures this, so a recorder has
// to stay where it was built and outlive the deliveries to it.
struct Recorder : ObserverFunction<URILoadedEvent>
{
    Recorder() : ObserverFunction ([this] (const URILoadedEvent& e)
                                   {
                                       events.push_back (e);
                                       onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                                   })
    {
    }

    std::vector<URILoadedEvent> events;
    bool onMessageThread = true;
};

class AsyncLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registers the http and resource handlers that the loader looks up by scheme.
        VxCommonLibrary::use();
        HttpHandler::setTimeoutMs (5000);
        server.addRoute ("", "/blocked", {}, [this] (const WebRequestRecord&)
                         {
                             gate.wait();
                             return WebReply::text ("unblocked");
                         });
        server.addRoute ("/a", WebReply::text ("A"));
        server.addRoute ("/missing", WebReply::text ("no", 404));
    }

    // Also runs when a failed ASSERT ends a test early, so that no reply is left to wait out the
    // gate's full 30 seconds.
    void TearDown() override { gate.open(); }

    // Queues a request that keeps the worker busy until the gate opens.
    void occupyWorker (DefaultAsyncURILoader& loader, Recorder& observer)
    {
        loader.request (URIInfo (server.urlFor ("/blocked")), &observer);
        // Once the server has seen the request, the worker has taken it from the queue and is
        // stuck in it. A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE (server.waitForRequests (1));
    }

    // Declared before the server and so destroyed after it, because the "/blocked" route uses the
    // gate.
    Gate gate;
    FakeWebServer server;
};
} // namespace

TEST_F (AsyncLoading, JoinsEqualPendingRequestsIntoOneFetchAndTwoEvents)
{
    DefaultAsyncURILoader loader;
    loader.start (true);
    std::vector<AsyncURILoaderEvent> queueEvents;
    ObserverFunction<AsyncURILoaderEvent> queueObserver (loader.getEventSubject(), [&] (const AsyncURILoaderEvent& e) { queueEvents.push_back (e); });

    Recorder busy, first, second;
    occupyWorker (loader, busy);
    EXPECT_EQ (loader.getNumberOfPendingDownloads(), 0); // the running request is not pending

    loader.request (URIInfo (server.urlFor ("/a")), &first);
    loader.request (URIInfo (server.urlFor ("/a")), &second);
    loader.request (URIInfo (server.urlFor ("/a")), &second); // the same observer twice: one event
    EXPECT_EQ (loader.getNumberOfPendingDownloads(), 1);
    gate.open();

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return first.events.size() == 1 && second.events.size() == 1 && busy.events.size() == 1; }));
    // Lets any surplus event arrive, so that the check below would notice a second one for the
    // observer that asked twice.
    testsupport::drainMessageQueue();

    EXPECT_EQ (server.getRequestCount ("/a"), 1);
    ASSERT_EQ (second.events.size(), 1u);
    for (auto* r : { &first, &second })
    {
        EXPECT_TRUE (r->onMessageThread);
        EXPECT_TRUE (r->events[0].success);
        EXPECT_EQ (r->events[0].data.toString(), "A");
        EXPECT_EQ (r->events[0].uri.getURI(), server.urlFor ("/a"));
    }

    // Four queued events with the pending counts at that moment, then one finished per fetch.
    ASSERT_EQ (queueEvents.size(), 6u);
    EXPECT_EQ (queueEvents[0].type, AsyncURILoaderEvent::queued);
    // Events 1 to 3 come from the three requests for "/a". The count stays at 1 because they share
    // one pending fetch.
    EXPECT_EQ (queueEvents[1].pendingDownloads, 1);
    EXPECT_EQ (queueEvents[3].pendingDownloads, 1);
    EXPECT_EQ (queueEvents[4].type, AsyncURILoaderEvent::finished);
    EXPECT_EQ (queueEvents[5].type, AsyncURILoaderEvent::finished);
}

// Only waiting requests are joined. The first fetch is already running when the second request
// comes in, so the server has to see the address twice.
TEST_F (AsyncLoading, ARequestForTheAddressBeingRunRunsAgain)
{
    DefaultAsyncURILoader loader;
    loader.start (true);
    Recorder first, second;
    occupyWorker (loader, first);
    loader.request (URIInfo (server.urlFor ("/blocked")), &second);
    gate.open();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return first.events.size() == 1 && second.events.size() == 1; }));
    EXPECT_EQ (server.getRequestCount ("/blocked"), 2);
}

TEST_F (AsyncLoading, DestroyingTheLoaderCallsNoObserver)
{
    // Declared outside the block so that the recorders outlive the loader and can still be
    // examined after it is gone.
    Recorder running, queuedA, queuedB;
    {
        auto loader = std::make_unique<DefaultAsyncURILoader>();
        loader->start (true);
        occupyWorker (*loader, running);
        loader->request (URIInfo (server.urlFor ("/a")), &queuedA);
        loader->request (URIInfo (server.urlFor ("/missing")), &queuedB);

        gate.open();      // the running request may finish ...
        loader.reset();   // ... and the destructor waits for it
    }
    // Events already posted to the message loop would show up only when it runs, so it is given
    // 200 ms before the recorders are checked.
    testsupport::runMessageLoopFor (200);
    EXPECT_TRUE (running.events.empty());
    EXPECT_TRUE (queuedA.events.empty());
    EXPECT_TRUE (queuedB.events.empty());
}

TEST_F (AsyncLoading, FailuresReachTheirObservers)
{
    DefaultAsyncURILoader loader;
    loader.start (true);
    // The folder does not exist, so the resource lookup below has to fail.
    ResourceManager::instance().setHandler (std::make_unique<FolderResourceHandler> (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-folder-for-loader")));

    Recorder empty, resource, url404, urlPost, urlHeaders;
    loader.request (URIInfo(), &empty);
    loader.request (URIInfo ("resource://config/none.xml"), &resource);
    const juce::URL missing (server.urlFor ("/missing"));
    loader.request (missing, false, {}, &url404);
    loader.request (missing, true, {}, &urlPost);         // another method: not joined
    loader.request (missing, false, "X-A: 1", &urlHeaders); // other headers: not joined

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
                                                   {
                                                       return empty.events.size() + resource.events.size() + url404.events.size()
                                                                  + urlPost.events.size() + urlHeaders.events.size() == 5;
                                                   }));
    EXPECT_FALSE (empty.events[0].success);
    // An empty address fails without any error text, just as URILoader::open returns false for it
    // without setting a refusal.
    EXPECT_EQ (empty.events[0].error, "");
    EXPECT_EQ (resource.events[0].error, "Cannot find resource config/none.xml");
    EXPECT_TRUE (url404.events[0].error.startsWith ("HTTP error [404] on " + missing.toString (true) + "\n   Header:\n"));
    EXPECT_TRUE (url404.events[0].data.isEmpty());
    // Requests made with a juce::URL report an empty uri, unlike those made with a URIInfo.
    EXPECT_EQ (url404.events[0].uri.getURI(), "");
    // One fetch each for the plain, the POST and the extra-header request, which shows that none
    // of them were joined.
    EXPECT_EQ (server.getRequestCount ("/missing"), 3);
    // The resource manager is a shared instance, so the handler is taken out again for the tests
    // that follow.
    ResourceManager::instance().setHandler (nullptr);
}

TEST_F (AsyncLoading, UrlRequestsSendHeadersAndPostParameters)
{
    server.addRoute ("POST", "/upload", {}, WebReply::text ("stored"));
    DefaultURILoaderFactory<true> factory;
    // The test uses this loader without calling start, unlike the loaders it builds directly
    // elsewhere.
    auto loader = factory.buildAsyncURILoader();

    Recorder done;
    loader->request (juce::URL (server.urlFor ("/upload")).withParameter ("name", "x"), true, "X-Client: test", &done);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return done.events.size() == 1; }));
    EXPECT_TRUE (done.events[0].success);
    EXPECT_EQ (done.events[0].data.toString(), "stored");

    auto request = server.getRequests().back();
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.params["name"], "x");
    EXPECT_EQ (request.getHeader ("X-Client"), "test");
}

TEST_F (AsyncLoading, StopEndsTheWorkerAndThrowsAgainWhatEndedIt)
{
    // Stopping a loader whose worker ended normally throws nothing, and a second stop is
    // harmless.
    {
        DefaultAsyncURILoader loader;
        loader.start();
        EXPECT_NO_THROW (loader.stop());
        EXPECT_NO_THROW (loader.stop());
    }

    // A log observer that breaks on the worker's lines: the worker's handler logs the first
    // failure, and the second leaves the worker, which keeps it.
    const auto testThread = std::this_thread::get_id();
    // Atomic because the worker sets it while the test thread polls it.
    std::atomic<bool> leftTheWorker { false };
    ObserverFunction<common::Logger::Event> breaking ([&] (const common::Logger::Event& event)
    {
        // Lines logged by the test thread pass, so the exception can only arise on another thread
        // such as the worker.
        if (std::this_thread::get_id() == testThread)
            return;
        // Set before the throw below, since nothing after the throw would run.
        if (event.message.contains ("Exception in uri loader"))
            leftTheWorker = true;
        if (event.message.contains ("Address not allowed") || event.message.contains ("Exception in uri loader"))
            throw std::runtime_error ("log observer broke");
    });
    common::Logger::instance().registerObserver (&breaking);

    DefaultAsyncURILoader loader;
    loader.start();
    Recorder observer;
    // Plain http to a host other than loopback is refused before any handler is created, so this
    // fails without network traffic and produces the "Address not allowed" line.
    loader.request (URIInfo::external ("http://example.com/refused"), &observer);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return leftTheWorker.load(); }));
    common::Logger::instance().unregisterObserver (&breaking);

    try
    {
        loader.stop();
        ADD_FAILURE() << "the worker's exception is thrown again";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "log observer broke");
    }
    // The stored exception is handed over once, so a further stop is quiet again.
    EXPECT_NO_THROW (loader.stop()) << "once";
    EXPECT_TRUE (observer.events.empty());
}
