/*
 * Runs scripted web servers on the loopback address and asks them over real connections, through
 * httplib and through JUCE's own URL streams. A test adds its routes, sends requests, then
 * compares what the client received with the reply scripted and what the server recorded with the
 * request sent. Replies that are cut short, dropped or delayed are scripted the same way, to see
 * how a client takes them. Each test has a server of its own, so records and routes do not carry
 * over.
 */
#include <httplib.h>

#include <testsupport/FakeWebServer.h>
#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
httplib::Client clientFor (const FakeWebServer& server)
{
    // Both waits are bounded at five seconds, so a server that does not answer makes a request
    // fail instead of holding up the test.
    httplib::Client c ("127.0.0.1", server.getPort());
    c.set_connection_timeout (5);
    c.set_read_timeout (5);
    return c;
}
} // namespace

TEST (FakeWebServer, ListensOnLoopbackWithAnEphemeralPort)
{
    // Both servers live at the same time, which is what makes the comparison of their ports
    // meaningful.
    FakeWebServer a, b;
    EXPECT_GT (a.getPort(), 0);
    EXPECT_NE (a.getPort(), b.getPort());
    EXPECT_EQ (a.getBaseUrl(), "http://127.0.0.1:" + juce::String (a.getPort()));
    EXPECT_EQ (a.urlFor ("/x?y=1"), a.getBaseUrl() + "/x?y=1");
}

TEST (FakeWebServer, RoutesByMethodPathAndQueryAndTheLastAddedWins)
{
    FakeWebServer server;
    juce::StringPairArray v2;
    v2.set ("v", "2");
    // The general route has to come first: it matches /feed?v=2 as well, and since the last added
    // wins it would hide the narrower route if it were added after it.
    server.addRoute ("/feed", WebReply::text ("any"));
    server.addRoute ("GET", "/feed", v2, WebReply::text ("two").withHeader ("X-Kind", "scripted"));
    server.addRoute ("POST", "/feed", {}, WebReply::text ("posted", 201));

    auto c = clientFor (server);

    struct Case { const char* target; const char* body; int status; };
    // The second case shows that a route's parameters need only be among those of the request: w=3
    // does no harm. With v=3 the narrow route does not match and the general one answers; /other
    // matches no route and gets the server's own 404.
    const Case cases[] = {
        { "/feed", "any", 200 },
        { "/feed?v=2&w=3", "two", 200 },
        { "/feed?v=3", "any", 200 },
        { "/other", "not found", 404 },
    };
    for (auto& k : cases)
    {
        auto res = c.Get (k.target);
        ASSERT_TRUE (res) << k.target;
        EXPECT_EQ (res->status, k.status) << k.target;
        EXPECT_EQ (res->body, k.body) << k.target;
    }
    EXPECT_EQ (c.Get ("/feed?v=2")->get_header_value ("X-Kind"), "scripted");

    auto posted = c.Post ("/feed", "data=abc", "application/x-www-form-urlencoded");
    ASSERT_TRUE (posted);
    EXPECT_EQ (posted->status, 201);
    EXPECT_EQ (posted->body, "posted");
}

TEST (FakeWebServer, RecordsEveryRequestWithQueryHeadersAndBody)
{
    FakeWebServer server;
    server.addRoute ("/gone", WebReply::closed());
    auto c = clientFor (server);

    c.Get ("/a?x=1&y=two%20words", httplib::Headers { { "X-Test", "yes" } });
    c.Post ("/b", "data=%7B%7D", "application/x-www-form-urlencoded");
    EXPECT_FALSE (c.Get ("/gone"));   // no reply, still recorded

    auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/a");
    // The query is kept as it was sent, while params holds the decoded values: two%20words becomes
    // "two words".
    EXPECT_EQ (requests[0].query, "x=1&y=two%20words");
    EXPECT_EQ (requests[0].params["y"], "two words");
    // Sent as X-Test and asked for as x-test: the look-up ignores case.
    EXPECT_EQ (requests[0].getHeader ("x-test"), "yes");
    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_EQ (requests[1].params["data"], "{}");
    EXPECT_EQ (requests[1].body.toString(), "data=%7B%7D");
    EXPECT_EQ (server.getRequestCount ("/gone"), 1);

    server.clearRequests();
    EXPECT_EQ (server.getRequestCount(), 0);
}

TEST (FakeWebServer, RecordsHeadersAsSent)
{
    FakeWebServer server;
    auto c = clientFor (server);
    c.set_keep_alive (true);
    const std::string longValue (6000, 'v');
    c.Get ("/h", httplib::Headers { { "Cookie", "a=1; mail = x%40y.z" }, { "X-Spaces", "  padded\t" }, { "X-Long", longValue } });
    c.Get ("/second"); // the same connection carries the next request

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].getHeader ("Cookie"), "a=1; mail = x%40y.z");   // never decoded
    EXPECT_EQ (requests[0].getHeader ("X-Spaces"), "padded");
    EXPECT_EQ (requests[0].getHeader ("X-Long").length(), 6000);
    // The client sent no such header, so the record must not show one.
    EXPECT_TRUE (requests[0].getHeader ("REMOTE_ADDR").isEmpty());

    const auto head = requests[0].head.toString();
    EXPECT_TRUE (head.startsWith ("GET /h HTTP/1.1\r\n")) << head.substring (0, 40);
    EXPECT_TRUE (head.contains ("\r\nCookie: a=1; mail = x%40y.z\r\n"));
    EXPECT_TRUE (head.endsWith ("\r\n\r\n"));
    EXPECT_TRUE (requests[1].head.toString().startsWith ("GET /second HTTP/1.1\r\n"));
    // With the connection kept open, the second head must hold its own request alone and nothing
    // left from the first.
    EXPECT_FALSE (requests[1].head.toString().contains ("X-Long"));
}

TEST (FakeWebServer, ShortBodyAndClosedConnectionAreClientErrors)
{
    FakeWebServer server;
    auto shortReply = WebReply::text ("0123456789");
    // Ten bytes are sent but 100 announced, so the client still expects 90 when the reply ends and
    // reports an error instead of a short body.
    shortReply.announcedLength = 100;
    server.addRoute ("/short", shortReply);
    server.addRoute ("/closed", WebReply::closed());
    server.addRoute ("/fine", WebReply::text ("ok"));

    auto c = clientFor (server);
    EXPECT_FALSE (c.Get ("/short"));
    EXPECT_FALSE (c.Get ("/closed"));

    // The server keeps serving after both.
    auto res = c.Get ("/fine");
    ASSERT_TRUE (res);
    EXPECT_EQ (res->body, "ok");
}

TEST (FakeWebServer, JuceUrlStreamsSeeStatusHeadersAndShortBodies)
{
    FakeWebServer server;
    server.addRoute ("/ok", WebReply::text ("hello").withHeader ("X-Answer", "42"));
    auto shortReply = WebReply::text ("abc");
    shortReply.announcedLength = 10;
    server.addRoute ("/short", shortReply);

    int status = 0;
    juce::StringPairArray headers;
    // The parameter handling inAddress leaves q=1 in the URL's query, where the server's record is
    // checked for it below.
    auto stream = juce::URL (server.urlFor ("/ok?q=1"))
                      .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                              .withConnectionTimeoutMs (5000)
                                              .withStatusCode (&status)
                                              .withResponseHeaders (&headers));
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (status, 200);
    EXPECT_EQ (stream->readEntireStreamAsString(), "hello");
    EXPECT_EQ (headers["X-Answer"], "42");
    EXPECT_EQ (server.getRequests().at (0).params["q"], "1");

    // Unlike httplib, this stream hands over the three bytes without an error. A caller notices
    // the loss only by comparing the ten bytes announced with the size it got.
    juce::WebInputStream shortStream (juce::URL (server.urlFor ("/short")), false);
    shortStream.withConnectionTimeout (5000);
    ASSERT_TRUE (shortStream.connect (nullptr));
    EXPECT_EQ (shortStream.getStatusCode(), 200);
    juce::MemoryBlock got;
    shortStream.readIntoMemoryBlock (got);
    EXPECT_EQ (shortStream.getTotalLength(), 10);
    EXPECT_EQ (got.getSize(), 3u);
}

TEST (FakeWebServer, ResponderSeesTheRequestAndStopEndsADelayedReply)
{
    auto server = std::make_unique<FakeWebServer>();
    int calls = 0;
    server->addRoute ("", "/count", {}, [&calls] (const WebRequestRecord& r)
                      {
                          ++calls;
                          return WebReply::text (r.query + "#" + juce::String (calls));
                      });
    server->addRoute ("/slow", WebReply::text ("late").withDelay (60000));

    auto c = clientFor (*server);
    EXPECT_EQ (c.Get ("/count?a=b")->body, "a=b#1");
    // No query this time, so the reply starts at the "#", and the count has gone on from the first
    // call.
    EXPECT_EQ (c.Get ("/count")->body, "#2");

    std::thread slowClient ([port = server->getPort()]
                            {
                                httplib::Client slow ("127.0.0.1", port);
                                // Longer than the reply's delay of 60 seconds, so the client's own
                                // time limit cannot be what ends the wait.
                                slow.set_read_timeout (120);
                                slow.Get ("/slow");
                            });
    // Two requests for /count and one for /slow: stop must not be called before the slow request
    // has reached the server, or there would be no delayed reply to end.
    ASSERT_TRUE (server->waitForRequests (3));
    server->stop();   // returns although the reply was scripted to wait a minute
    slowClient.join();
    // Ended here because the responder refers to calls, which is declared after the server and
    // would otherwise go out of scope before it.
    server.reset();
}
