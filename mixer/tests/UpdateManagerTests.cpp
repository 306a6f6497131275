/*
 * Exercises the software update check: a feed is fetched on a worker thread, its version is
 * compared with the running one, and the answer reaches the listeners through the message loop.
 * The tests therefore have to run that loop before an answer can arrive, and mostly serve their
 * feeds from a FakeWebServer. A failed check is reported as no update, with the reason kept apart
 * for getLastFailure(). Version comparison and the rule for opening web addresses are tested on
 * their own, and a small socket server supplies a feed too slow to finish in time.
 */
#include <mixer/app/UpdateManager.h>
#include <mixer/app/WebPages.h>
#include <gtest/gtest.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/MessageLoop.h>

using testsupport::WebReply;

namespace
{
/** Records every answer it hears. */
struct RecordingListener : UpdateManager::Listener
{
    void updateAvailabilityComplete (UpdateManager::Status status) override
    {
        // Recorded before the hook runs, since the hook may remove this listener from the manager.
        heard.push_back (status);
        if (onHeard)
            onHeard();
    }
    std::vector<UpdateManager::Status> heard;
    std::function<void()> onHeard;
};

class UpdateManagerTest : public ::testing::Test
{
protected:
    /** Runs one information check of the feed at `address` and gives its answer. */
    UpdateManager::Status check (const juce::String& address)
    {
        UpdateManager manager (juce::URL (address), "4.1.2");
        RecordingListener listener;
        manager.addListener (&listener);
        manager.startInformationCheck();
        // Answers arrive through the message loop, which has not run yet, so the status is still
        // pending even if the server has already replied.
        EXPECT_EQ (manager.getStatus(), UpdateManager::pending);
        // On a time-out pending is returned, which no case expects, so a check that never answers
        // fails its case.
        if (! testsupport::runMessageLoopUntil ([&] { return ! listener.heard.empty(); }))
            return UpdateManager::pending;
        EXPECT_EQ (listener.heard.size(), 1u);
        EXPECT_EQ (manager.getStatus(), listener.heard.front());
        return listener.heard.front();
    }

    testsupport::FakeWebServer server;
};

juce::String feed (const juce::String& version)
{
    return "{\"version\": \"" + version + "\", \"notes\": \"https://www.marquen.com/lyrel/notes\"}";
}
} // namespace

TEST_F (UpdateManagerTest, NewerFeedVersionIsAnUpdateAndEveryFailureIsNone)
{
    server.addRoute ("/newer", WebReply::text (feed ("4.1.3")));
    server.addRoute ("/same", WebReply::text (feed ("4.1.2")));
    server.addRoute ("/older", WebReply::text (feed ("4.0.9")));
    server.addRoute ("/minor", WebReply::text (feed ("4.2")));
    server.addRoute ("/malformed", WebReply::text ("{\"version\": 4.1.3"));
    server.addRoute ("/no-version", WebReply::text ("{\"notes\": \"https://www.marquen.com\"}"));
    server.addRoute ("/bad-version", WebReply::text (feed ("4.1.3-beta")));
    // A bare number is refused although 5 would be newer than 4.1.2: the version has to be a
    // string.
    server.addRoute ("/number", WebReply::text ("{\"version\": 5}"));
    server.addRoute ("/missing", WebReply::withStatus (404));
    // The version in it is newer, so it is the length, over 70000 characters, that makes this no
    // update.
    server.addRoute ("/huge", WebReply::text ("{\"version\": \"4.1.3\", \"x\": \"" + juce::String::repeatedString ("a", 70000) + "\"}"));
    // Points at a feed with an update, so following the redirect would give updateAvailable and a
    // second request to /newer.
    server.addRoute ("/redirect", WebReply::withStatus (302).withHeader ("Location", server.urlFor ("/newer")));

    // Started to obtain an address and stopped before the checks, so that nothing answers there.
    testsupport::FakeWebServer stopped;
    const auto unreachable = stopped.urlFor ("/newer");
    stopped.stop();

    const struct { juce::String address; UpdateManager::Status status; } cases[] = {
        { server.urlFor ("/newer"), UpdateManager::updateAvailable },
        { server.urlFor ("/minor"), UpdateManager::updateAvailable },
        { server.urlFor ("/same"), UpdateManager::noUpdate },
        { server.urlFor ("/older"), UpdateManager::noUpdate },
        { server.urlFor ("/malformed"), UpdateManager::noUpdate },
        { server.urlFor ("/no-version"), UpdateManager::noUpdate },
        { server.urlFor ("/bad-version"), UpdateManager::noUpdate },
        { server.urlFor ("/number"), UpdateManager::noUpdate },
        { server.urlFor ("/missing"), UpdateManager::noUpdate },
        { server.urlFor ("/huge"), UpdateManager::noUpdate },
        { server.urlFor ("/redirect"), UpdateManager::noUpdate },
        { unreachable, UpdateManager::noUpdate },
        { "http://update.marquen.com/lyrel.json", UpdateManager::noUpdate },
        { "ftp://127.0.0.1/lyrel.json", UpdateManager::noUpdate },
        { "file:///etc/passwd", UpdateManager::noUpdate },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (check (c.address), c.status);
    }
    EXPECT_EQ (server.getRequestCount ("/newer"), 1) << "the redirect was not followed";
}

TEST_F (UpdateManagerTest, ListenerRemovingItselfDoesNotStopTheOthersAndEachAnswerCallsOnce)
{
    server.addRoute ("/feed", WebReply::text (feed ("4.1.3")));
    UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");
    RecordingListener first, leaving, last;
    // Sits between the other two, so the removal happens while the manager is still going through
    // its listeners; last shows that nobody is skipped.
    leaving.onHeard = [&] { manager.removeListener (&leaving); };
    manager.addListener (&first);
    manager.addListener (&leaving);
    manager.addListener (&last);
    manager.addListener (&last); // once only

    manager.startInformationCheck();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return first.heard.size() == 1; }));
    // There is no further wait, so last has to hear the answer in the same pass as first.
    EXPECT_EQ (last.heard, std::vector<UpdateManager::Status> { UpdateManager::updateAvailable });
    EXPECT_EQ (leaving.heard.size(), 1u);

    server.addRoute ("/feed", WebReply::text (feed ("4.1.2")));
    manager.startInformationCheck();
    EXPECT_EQ (manager.getStatus(), UpdateManager::pending) << "a new check starts pending";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return first.heard.size() == 2; }));
    // Gives a repeated call time to show up before the counts are compared.
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (first.heard, (std::vector<UpdateManager::Status> { UpdateManager::updateAvailable, UpdateManager::noUpdate }));
    EXPECT_EQ (last.heard, first.heard);
    EXPECT_EQ (leaving.heard.size(), 1u);
    // The version is the one from the latest feed, kept even when it is no update.
    EXPECT_EQ (manager.getSoftwareUpdate().getLatestVersion(), "4.1.2");
}

TEST_F (UpdateManagerTest, EachAnsweredCheckLeavesNoThreadBehind)
{
    server.addRoute ("/feed", WebReply::text (feed ("4.1.2")));
    UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");
    RecordingListener listener;
    manager.addListener (&listener);
    auto& update = manager.getSoftwareUpdate();

    // A long session: check after check, alternating the two kinds.
    for (size_t i = 1; i <= 6; ++i)
    {
        SCOPED_TRACE (i);
        if (i % 2 == 0)
            manager.startBackgroundCheck();
        else
            manager.startInformationCheck();
        // The worker is counted until its answer is handled on the message loop, so this holds
        // even when the reply is quick.
        EXPECT_GE (update.getNumWorkerThreads(), 1u);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return listener.heard.size() == i; }));
        EXPECT_EQ (update.getNumWorkerThreads(), 0u) << "the finished check's thread was joined";
    }

    // Two at once: both threads are kept while they read, and both go with their answers.
    manager.startInformationCheck();
    // The second check neither replaces the first nor merges with it: 6 answers so far plus 2 make
    // 8.
    manager.startInformationCheck();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return listener.heard.size() == 8; }));
    EXPECT_EQ (update.getNumWorkerThreads(), 0u);
}

TEST_F (UpdateManagerTest, ManagerGoneBeforeTheAnswerCallsNobody)
{
    server.addRoute ("/slow", WebReply::text (feed ("4.1.3")).withDelay (300));
    // Outlives the manager, so a late call would still be recorded here.
    RecordingListener listener;
    {
        UpdateManager manager (juce::URL (server.urlFor ("/slow")), "4.1.2");
        manager.addListener (&listener);
        manager.startBackgroundCheck();
        // Waits until the request is at the server, so that the manager is destroyed while the
        // delayed reply is outstanding.
        ASSERT_TRUE (server.waitForRequests (1));
    }
    testsupport::runMessageLoopFor (100);
    EXPECT_TRUE (listener.heard.empty());
}

TEST (SoftwareUpdateVersions, DottedNumbersCompareNumerically)
{
    // Parts compare as numbers, so 4.1.10 is above 4.1.9, and missing parts count as 0, so 4.1
    // equals 4.1.0. Surrounding spaces are accepted. An empty part, a minus sign, a letter or a
    // number too big for 32 bits makes the version invalid, and the order is then 0.
    const struct { const char* a; const char* b; int order; bool valid; } cases[] = {
        { "4.1.3", "4.1.2", 1, true },  { "4.1.2", "4.1.2", 0, true }, { "4.0.9", "4.1.2", -1, true },
        { "4.1.10", "4.1.9", 1, true }, { "4.1", "4.1.0", 0, true },   { "5", "4.99.99", 1, true },
        { " 4.1.3 ", "4.1.2", 1, true }, { "4.1.x", "4.1.2", 0, false }, { "", "4.1.2", 0, false },
        { "4..1", "4.1.2", 0, false },  { "-4.1", "4.1.2", 0, false },   { "99999999999", "4", 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        // Starts as the wrong answer, so the function has to set it in every case.
        bool valid = ! c.valid;
        EXPECT_EQ (SoftwareUpdate::compareVersions (c.a, c.b, valid), c.order);
        EXPECT_EQ (valid, c.valid);
    }
}

TEST (WebPages, OnlyHttpsOrThisComputersHttpIsOpened)
{
    const struct { const char* address; bool allowed; } cases[] = {
        { "https://www.marquen.com/notes", true }, { "http://127.0.0.1:8080/notes", true },
        { "http://localhost/notes", true },        { "http://www.marquen.com/notes", false },
        { "file:///etc/passwd", false },           { "javascript:alert(1)", false },
        { "-h", false },                           { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (marquen::isWebAddressAllowed (juce::URL (c.address)), c.allowed);
    }
    // Only a refused address is tried, so running the test opens no browser.
    EXPECT_FALSE (marquen::openWebPage (juce::URL ("file:///etc/passwd")));
}

namespace
{
/** Records what a software check answered and why it failed. */
struct CheckOutcome : SoftwareUpdate::Listener
{
    void onUpdateFound() override { ++answers; }
    void onNoUpdateFound() override { ++answers; }
    int answers = 0;
};

/** Runs one information check; false when it did not answer within a bounded wait. */
bool checkOnce (SoftwareUpdate& update, CheckOutcome& outcome)
{
    update.addListener (&outcome);
    update.checkForInformation();
    // Waits for exactly one answer, and the counter is never reset, so each call needs a new
    // outcome.
    return testsupport::runMessageLoopUntil ([&] { return outcome.answers == 1; }, 20000);
}

/** A server on this computer that answers a feed of 60000 bytes at about 200 bytes a second,
    never slow enough to stall, until the client hangs up or the server goes. */
class TricklingServer : private juce::Thread
{
public:
    TricklingServer() : juce::Thread ("trickling feed")
    {
        // Port 0 lets the system pick a free port. The listener has to exist before the thread
        // starts, because run() waits on it and url() asks it for the port.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~TricklingServer() override
    {
        // The flag ends the loops in run(), and closing the listener releases a wait for a
        // connection. Only then is the thread joined, which must happen before the members it uses
        // are destroyed.
        signalThreadShouldExit();
        listener.close();
        stopThread (10000);
    }

    juce::String url() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/lyrel.json"; }
    int getBytesSent() const { return bytesSent; }

private:
    void run() override
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            return;
        // The request's head, then an answer that comes a little at a time.
        juce::String head;
        char byte = 0;
        // Reads one byte at a time, so nothing past the blank line that ends the request head is
        // consumed. The wait gives up after 100 ms, so a requested exit is noticed even with a
        // silent client.
        while (! threadShouldExit() && ! head.endsWith ("\r\n\r\n") && client->waitUntilReady (true, 100) >= 0)
            if (client->isConnected() && client->read (&byte, 1, false) == 1)
                head += juce::String::charToString (byte);
        const juce::String start ("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 60000\r\n\r\n{\"notes\": \"");
        if (client->write (start.toRawUTF8(), start.getNumBytesAsUTF8()) < 0)
            return;
        const char chunk[20] = { 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x',
                                 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x' };
        // 20 bytes every 100 ms make 200 a second, so all 60000 would take 300 seconds. The first
        // chunk goes out before any wait.
        while (! threadShouldExit() && bytesSent < 60000)
        {
            if (client->write (chunk, sizeof (chunk)) != (int) sizeof (chunk))
                return; // the client hung up
            bytesSent += (int) sizeof (chunk);
            wait (100);
        }
    }

    juce::StreamingSocket listener;
    // Written by the server thread and read by the test while that thread still runs, hence
    // atomic.
    std::atomic<int> bytesSent { 0 };
};
} // namespace

TEST_F (UpdateManagerTest, AnAnswerWithAStatusOtherThan200IsAnUnusableAnswerNamingItsStatus)
{
    server.addRoute ("/missing", WebReply::withStatus (404));
    // The body holds a newer version, yet the status of 500 makes the answer unusable.
    server.addRoute ("/failing", WebReply::text (feed ("4.1.3"), 500));
    // The target answers 404, so a reported 301 shows that the redirect itself was taken as the
    // answer.
    server.addRoute ("/moved", WebReply::withStatus (301).withHeader ("Location", server.urlFor ("/missing")));
    server.addRoute ("/closed", WebReply::closed());
    using Failure = SoftwareUpdate::Failure;
    const struct { const char* path; Failure failure; int status; } cases[] = {
        { "/missing", Failure::unusableAnswer, 404 },
        { "/failing", Failure::unusableAnswer, 500 },
        { "/moved", Failure::unusableAnswer, 301 },
        { "/closed", Failure::notReached, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        UpdateManager manager (juce::URL (server.urlFor (c.path)), "4.1.2");
        RecordingListener listener;
        manager.addListener (&listener);
        manager.startInformationCheck();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! listener.heard.empty(); }));
        EXPECT_EQ (listener.heard.front(), UpdateManager::noUpdate);
        EXPECT_EQ (manager.getLastFailure(), c.failure);
        EXPECT_EQ (manager.getLastFailureStatus(), c.status);
    }
}

TEST (SoftwareUpdateReadInAll, AFeedThatKeepsTricklingEndsWithTheTimeOutInAll)
{
    // 200 bytes a second never stalls: only the bound in all ends the read, made small here.
    TricklingServer trickling;
    SoftwareUpdate update (juce::URL (trickling.url()), "4.1.2", 300);
    CheckOutcome outcome;
    testing::internal::CaptureStderr();
    const bool answered = checkOnce (update, outcome);
    // Fetched before the first assertion, so the capture has ended whatever fails and the log can
    // go into the messages.
    const auto log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE (answered) << "the check ended while the server still sent";
    EXPECT_EQ (update.getLastFailure(), SoftwareUpdate::Failure::tooSlow) << log;
    EXPECT_GT (trickling.getBytesSent(), 0) << "the server was answering";
    EXPECT_LT (trickling.getBytesSent(), 60000) << "not all of it came";
    EXPECT_NE (log.find ("did not all come within the time-outs"), std::string::npos) << log;
}
