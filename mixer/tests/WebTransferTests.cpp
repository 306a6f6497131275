/*
 * Runs reads against a fake web server and checks how each one ends, from a whole answer to a
 * cancelled or abandoned one. Reads run on the calling thread, through std::async or through
 * startDetached, and the tests that stop one first wait until it has reached a known point. The
 * hooks and refused options are set for the whole of WebTransfer, not for one read, so the tests
 * put them back before they go on to an ordinary read. Where a test holds a read up, the order of
 * cancel, release and wait is what it checks.
 */
#include <gtest/gtest.h>
#include <mixer/WebTransfer.h>
#include <testsupport/FakeWebServer.h>

#include <future>

namespace
{
using testsupport::WebReply;
using Ending = WebTransfer::Ending;

// Reads on the calling thread with a cancellation of its own that nothing here triggers. The
// default limit of 1000 bytes is what the /large route exceeds.
WebTransfer::Result fetchNow (const juce::String& address, juce::int64 maximumBytes = 1000)
{
    WebTransfer::Limits limits;
    limits.connectionTimeoutMs = 5000;
    limits.maximumBytes = maximumBytes;
    TransferCancellation cancellation;
    return WebTransfer::get (juce::URL (address), limits, cancellation);
}
} // namespace

TEST (WebTransfer, EachWayAnAnswerEndsIsToldApart)
{
    testsupport::FakeWebServer server;
    // The text is 16 bytes long but 40 are announced, so the connection ends with 24 still owed.
    // The status is already 200 by then, so only the ending tells this answer from a whole one.
    auto cut = WebReply::text ("{\"version\": \"4.1");
    cut.announcedLength = 40;
    server.addRoute ("/whole", WebReply::text ("{\"version\": \"4.1.3\"}"));
    server.addRoute ("/missing", WebReply::withStatus (404));
    server.addRoute ("/moved", WebReply::withStatus (302).withHeader ("Location", "/whole"));
    server.addRoute ("/cut", cut);
    // One byte over the limit that fetchNow sets, the smallest body that is too large.
    server.addRoute ("/large", WebReply::text (juce::String::repeatedString ("x", 1001)));
    server.addRoute ("/closed", WebReply::closed());
    // A second server supplies a well-formed address and is then stopped, so that nothing answers
    // there. The address has to be taken before the stop.
    testsupport::FakeWebServer stopped;
    const auto unreachable = stopped.urlFor ("/whole");
    stopped.stop();

    const struct
    {
        juce::String address;
        Ending ending;
        int status;
        // Null where the body is not checked.
        const char* body;
    } cases[] = {
        { server.urlFor ("/whole"), Ending::complete, 200, "{\"version\": \"4.1.3\"}" },
        { server.urlFor ("/missing"), Ending::complete, 404, nullptr },
        { server.urlFor ("/moved"), Ending::complete, 302, nullptr },
        { server.urlFor ("/cut"), Ending::cutShort, 200, nullptr },
        { server.urlFor ("/large"), Ending::tooLarge, 200, nullptr },
        { server.urlFor ("/closed"), Ending::noConnection, 0, nullptr },
        { unreachable, Ending::noConnection, 0, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        const auto result = fetchNow (c.address);
        EXPECT_EQ (result.ending, c.ending);
        EXPECT_EQ (result.status, c.status);
        if (c.body != nullptr)
        {
            EXPECT_EQ (result.body.toString(), c.body);
        }
    }
    EXPECT_EQ (fetchNow (server.urlFor ("/moved")).location, "/whole") << "redirects are the caller's";
    // The one request is the table's own. /moved was read twice by now, and following either
    // redirect would have raised the count.
    EXPECT_EQ (server.getRequestCount ("/whole"), 1);
}

TEST (WebTransfer, ACancelledReadEndsOnItsOwnThreadWhereverItWaits)
{
    testsupport::FakeWebServer server;
    // Ten minutes, far beyond the 20 seconds the test waits, so the answer cannot be what ends the
    // read.
    server.addRoute ("/silent", WebReply::text ("{}").withDelay (600000));
    server.addRoute ("/held/feed", WebReply::text ("{}"));

    // Held in its connection's set-up, where nothing looks at the cancel; the read ends once
    // the set-up lets go, without connecting anything further.
    juce::WaitableEvent entered, release;
    // The hook sees each connection's address, so it lets /silent pass and holds only the /held
    // route. It refers to events on this stack and has to be removed before the test returns.
    WebTransfer::setConnectionSetUpHook ([&] (const juce::URL& address) {
        if (! address.toString (false).contains ("/held/"))
            return;
        entered.signal();
        release.wait (20000);
    });
    for (const auto* path : { "/silent", "/held/feed" })
    {
        SCOPED_TRACE (path);
        // The reading thread holds its own share of the cancellation. The rest is captured by
        // reference, which holds because the future of std::async waits for its thread when it is
        // destroyed, before path and server go.
        const auto cancellation = std::make_shared<TransferCancellation>();
        auto reading = std::async (std::launch::async, [&, cancellation] {
            WebTransfer::Limits limits;
            limits.connectionTimeoutMs = 60000;
            return WebTransfer::get (juce::URL (server.urlFor (path)), limits, *cancellation);
        });
        const bool inSetUp = juce::String (path).startsWith ("/held");
        // Cancelling before the read has got this far would test a read that had not started
        // waiting.
        ASSERT_TRUE (inSetUp ? entered.wait (10000) : server.waitForRequests (1));

        // The cancel comes before the release. The other way round, the held read could go on to
        // connect before it saw the cancel, and the request count below could be 1.
        cancellation->cancel();
        if (inSetUp)
            release.signal();
        ASSERT_EQ (reading.wait_for (std::chrono::seconds (20)), std::future_status::ready) << "the read ended by itself";
        EXPECT_EQ (reading.get().ending, Ending::cancelled);
    }
    WebTransfer::setConnectionSetUpHook (nullptr);
    EXPECT_EQ (server.getRequestCount ("/held/feed"), 0) << "a read cancelled in its set-up asks nothing";
}

TEST (WebTransfer, TheEndOfTheProgramAbandonsEveryReadAndSeesItsThreadThrough)
{
    testsupport::FakeWebServer server;
    server.addRoute ("/silent", WebReply::text ("{}").withDelay (600000));
    server.addRoute ("/feed", WebReply::text ("{}"));

    // Reads nobody cancels, waiting on a server that does not answer.
    auto endings = std::make_shared<std::vector<std::promise<Ending>>> (2);
    std::vector<std::future<Ending>> ended;
    for (auto& ending : *endings)
        ended.push_back (ending.get_future());
    // Each read owns a copy of the address and a share of the promises, so it uses nothing from
    // this stack even if endAll gave up on it.
    for (size_t i = 0; i < endings->size(); ++i)
        WebTransfer::startDetached ([address = server.urlFor ("/silent"), endings, i] {
            WebTransfer::Limits limits;
            limits.connectionTimeoutMs = 600000;
            TransferCancellation cancellation;
            (*endings)[i].set_value (WebTransfer::get (juce::URL (address), limits, cancellation).ending);
        });
    ASSERT_TRUE (server.waitForRequests (2));

    // The server's delay and the connection timeout are both 600 seconds, so only being abandoned
    // can end these reads within 20.
    ASSERT_TRUE (WebTransfer::endAll (20000));
    EXPECT_EQ (WebTransfer::getNumReadsInProgress(), 0);
    for (auto& future : ended)
    {
        // A wait of zero: the endings must be there by the time endAll has returned.
        ASSERT_EQ (future.wait_for (std::chrono::seconds (0)), std::future_status::ready);
        EXPECT_EQ (future.get(), Ending::cancelled);
    }

    // Over once it returned: a later read goes through.
    EXPECT_EQ (fetchNow (server.urlFor ("/feed")).ending, Ending::complete);
}

TEST (WebTransfer, AReadIsMarkedDoneBeforeItStopsCountingSoTheEndJoinsIt)
{
    // Held between its two last steps while the end of the program looks: counted out, it must
    // be one that the end joins, never one it takes for running and lets go.
    struct Held
    {
        std::atomic<int> countedBetween { -1 };
        juce::WaitableEvent between, release;
    };
    auto held = std::make_shared<Held>();
    // The hold has to run out by itself. endAll joins this thread, and the release is signalled
    // only after endAll returns, so an unlimited wait here would block both for good.
    WebTransfer::setReaderEndingHook ([held] {
        held->countedBetween = WebTransfer::getNumReadsInProgress();
        held->between.signal();
        held->release.wait (500);
    });
    WebTransfer::startDetached ([] {});
    // The read just started must still call the hook, as the wait below depends on it.
    WebTransfer::setReaderEndingHook (nullptr);
    ASSERT_TRUE (held->between.wait (10000));

    const bool allEnded = WebTransfer::endAll (0);
    held->release.signal();
    EXPECT_TRUE (allEnded) << "a read that is through is joined, not let go";
    EXPECT_EQ (held->countedBetween, 1) << "still counted while it is being marked done";
    EXPECT_EQ (WebTransfer::getNumReadsInProgress(), 0);
}

TEST (WebTransfer, AReadTheEndOfTheProgramLetGoStaysAbandoned)
{
    testsupport::FakeWebServer server;
    server.addRoute ("/held/feed", WebReply::text ("{}"));

    // Held in its connection's set-up, where nothing looks at the abandon, past the end's wait.
    juce::WaitableEvent entered, release;
    WebTransfer::setConnectionSetUpHook ([&] (const juce::URL& address) {
        if (! address.toString (false).contains ("/held/"))
            return;
        entered.signal();
        release.wait (20000);
    });
    auto ending = std::make_shared<std::promise<Ending>>();
    auto ended = ending->get_future();
    WebTransfer::startDetached ([address = server.urlFor ("/held/feed"), ending] {
        WebTransfer::Limits limits;
        limits.connectionTimeoutMs = 60000;
        TransferCancellation cancellation;
        ending->set_value (WebTransfer::get (juce::URL (address), limits, cancellation).ending);
    });
    ASSERT_TRUE (entered.wait (10000));

    EXPECT_FALSE (WebTransfer::endAll (0)) << "the held read is let go";
    // The end has moved on; the read that it let go goes on, and must ask nothing more.
    release.signal();
    // The hook uses the two events on this stack, so it is removed only once the read is through
    // with them. It must also be gone before the last read, which has a /held address too.
    ASSERT_EQ (ended.wait_for (std::chrono::seconds (20)), std::future_status::ready);
    WebTransfer::setConnectionSetUpHook (nullptr);
    // Its own cancellation was not triggered; the ending comes from endAll alone.
    EXPECT_EQ (ended.get(), Ending::cancelled);
    EXPECT_EQ (server.getRequestCount ("/held/feed"), 0);
    // A read started now is not abandoned.
    EXPECT_EQ (fetchNow (server.urlFor ("/held/feed")).ending, Ending::complete);
}

TEST (WebTransfer, ARefusedProtocolLimitStartsNothingAndAMissingQuickExitIsSaid)
{
    testsupport::FakeWebServer server;
    server.addRoute ("/feed", WebReply::text ("{}"));
    // A refused protocol limit stops the read before any request, while a refused quick exit is
    // only logged and the read completes.
    const struct
    {
        WebTransfer::Option refused;
        Ending ending;
        int requests;
        const char* says;
    } cases[] = {
        { WebTransfer::Option::protocolLimit, Ending::notStarted, 0, "cannot limit it to http and https" },
        { WebTransfer::Option::quickExit, Ending::complete, 1, "has no quick exit" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.says);
        // Counts start afresh, so each case is compared with its own requests alone.
        server.clearRequests();
        WebTransfer::setOptionRefused (c.refused, true);
        testing::internal::CaptureStderr();
        const auto result = fetchNow (server.urlFor ("/feed"));
        const auto log = testing::internal::GetCapturedStderr();
        WebTransfer::setOptionRefused (c.refused, false);
        EXPECT_EQ (result.ending, c.ending);
        EXPECT_EQ (server.getRequestCount ("/feed"), c.requests);
        EXPECT_NE (log.find (c.says), std::string::npos) << log;
    }
    EXPECT_EQ (fetchNow (server.urlFor ("/feed")).ending, Ending::complete);
}
