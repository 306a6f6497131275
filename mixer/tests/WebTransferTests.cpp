#include <gtest/gtest.h>
#include <mixer/WebTransfer.h>
#include <testsupport/FakeWebServer.h>

#include <future>

namespace
{
using testsupport::WebReply;
using Ending = WebTransfer::Ending;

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
    auto cut = WebReply::text ("{\"version\": \"4.1");
    cut.announcedLength = 40;
    server.addRoute ("/whole", WebReply::text ("{\"version\": \"4.1.3\"}"));
    server.addRoute ("/missing", WebReply::withStatus (404));
    server.addRoute ("/moved", WebReply::withStatus (302).withHeader ("Location", "/whole"));
    server.addRoute ("/cut", cut);
    server.addRoute ("/large", WebReply::text (juce::String::repeatedString ("x", 1001)));
    server.addRoute ("/closed", WebReply::closed());
    testsupport::FakeWebServer stopped;
    const auto unreachable = stopped.urlFor ("/whole");
    stopped.stop();

    const struct
    {
        juce::String address;
        Ending ending;
        int status;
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
    EXPECT_EQ (server.getRequestCount ("/whole"), 1);
}

TEST (WebTransfer, ACancelledReadEndsOnItsOwnThreadWhereverItWaits)
{
    testsupport::FakeWebServer server;
    server.addRoute ("/silent", WebReply::text ("{}").withDelay (600000));
    server.addRoute ("/held/feed", WebReply::text ("{}"));

    // Held in its connection's set-up, where nothing looks at the cancel; the read ends once
    // the set-up lets go, without connecting anything further.
    juce::WaitableEvent entered, release;
    WebTransfer::setConnectionSetUpHook ([&] (const juce::URL& address) {
        if (! address.toString (false).contains ("/held/"))
            return;
        entered.signal();
        release.wait (20000);
    });
    for (const auto* path : { "/silent", "/held/feed" })
    {
        SCOPED_TRACE (path);
        const auto cancellation = std::make_shared<TransferCancellation>();
        auto reading = std::async (std::launch::async, [&, cancellation] {
            WebTransfer::Limits limits;
            limits.connectionTimeoutMs = 60000;
            return WebTransfer::get (juce::URL (server.urlFor (path)), limits, *cancellation);
        });
        const bool inSetUp = juce::String (path).startsWith ("/held");
        ASSERT_TRUE (inSetUp ? entered.wait (10000) : server.waitForRequests (1));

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
    for (size_t i = 0; i < endings->size(); ++i)
        WebTransfer::startDetached ([address = server.urlFor ("/silent"), endings, i] {
            WebTransfer::Limits limits;
            limits.connectionTimeoutMs = 600000;
            TransferCancellation cancellation;
            (*endings)[i].set_value (WebTransfer::get (juce::URL (address), limits, cancellation).ending);
        });
    ASSERT_TRUE (server.waitForRequests (2));

    ASSERT_TRUE (WebTransfer::endAll (20000));
    EXPECT_EQ (WebTransfer::getNumReadsInProgress(), 0);
    for (auto& future : ended)
    {
        ASSERT_EQ (future.wait_for (std::chrono::seconds (0)), std::future_status::ready);
        EXPECT_EQ (future.get(), Ending::cancelled);
    }

    // Over once it returned: a later read goes through.
    EXPECT_EQ (fetchNow (server.urlFor ("/feed")).ending, Ending::complete);
}
