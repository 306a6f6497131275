/*
 * Runs downloads and form posts against a local fake web server and checks when and how their
 * outcome reaches the caller. An input is started, loads while the message loop runs and raises
 * one done event; the caller's success or error function runs only when the completion is asked
 * for afterwards. The fixture registers the loader service in a service scope of its own, which
 * one test empties to provoke a failure. The last test puts the input inside a command and follows
 * it through the command runner to its final status.
 */
#include <VxModel/ASyncCommand.h>
#include <VxModel/ModelCommandRunner.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/VxCommonLibrary.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

using model::Command;
using model::edition::URIInput;
using testsupport::WebReply;

namespace
{
// A model without parameters, which is enough here because the commands run on it touch none.
struct TestModel : model::Model
{
    std::shared_ptr<model::ParameterSet> getParameterSet() const override { return {}; }
};

/** What the input's completion handed to the caller's functions. */
struct Outcome
{
    int successCalls = 0;
    int errorCalls = 0;
    juce::MemoryBlock data;
    juce::String error;

    // The returned function keeps a pointer to this object, so an Outcome must stay in place and
    // outlive the input it is given to. The tests declare it before the input for that reason.
    URIInput::SuccessFunction onSuccess()
    {
        return [this] (const juce::MemoryBlock& block) { ++successCalls; data = block; return Command::statusFinished; };
    }
    URIInput::ErrorFunction onError()
    {
        return [this] (const juce::String& text) { ++errorCalls; error = text; return Command::statusFailed; };
    }
};

class URIInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VxCommonLibrary::use();
        common::HttpHandler::setTimeoutMs (5000);
        // The scope must be pushed before the service is registered: the registration then belongs
        // to this test and goes away with the scope in TearDown.
        common::ServiceLocator::instance().pushScope();
        common::ServiceLocator::instance().registerServiceInstance<common::AsyncURILoaderFactory> (
            common::AsyncURILoaderFactory::serviceKey, new common::DefaultURILoaderFactory<true>(), true);
    }

    void TearDown() override { common::ServiceLocator::instance().popScope(); }

    /** Starts the input and runs the message loop until its done event; returns the number of
        done events seen. */
    static int runToDone (URIInput& input)
    {
        int doneEvents = 0;
        common::ObserverFunction<model::edition::InputDoneEvent> done (input, [&] (const auto&) { ++doneEvents; });
        input.start();
        EXPECT_TRUE (input.isRunning()); // never done inside start()
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! input.isRunning(); }));
        // The loop above stops as soon as the input is no longer running. Draining the queue lets
        // a surplus done event arrive too, so that it is counted.
        testsupport::drainMessageQueue();
        return doneEvents;
    }

    // As a fixture member the server outlives the inputs, which are local to the test bodies.
    testsupport::FakeWebServer server;
};
} // namespace

TEST_F (URIInputTest, HandsTheContentOrTheLoadersErrorToTheCallersFunctions)
{
    server.addRoute ("/data", WebReply::text ("hello"));
    server.addRoute ("/empty", WebReply::text (""));
    server.addRoute ("/missing", WebReply::text ("no", 404));

    struct Case { const char* path; bool success; const char* content; Command::Status status; };
    // An empty reply is still a success. The 404 reply has the body "no", but that text must not
    // reach the success function, so the expected content stays empty.
    const Case cases[] = {
        { "/data", true, "hello", Command::statusFinished },
        { "/empty", true, "", Command::statusFinished },
        { "/missing", false, "", Command::statusFailed },
    };
    for (const auto& c : cases)
    {
        Outcome outcome;
        URIInput input (juce::URL (server.urlFor (c.path)), false, {}, outcome.onSuccess(), outcome.onError());
        EXPECT_EQ (runToDone (input), 1) << c.path;
        EXPECT_EQ (input.succeeded(), c.success) << c.path;
        // The sum covers both functions at once: the done event alone must have called neither.
        EXPECT_EQ (outcome.successCalls + outcome.errorCalls, 0) << "the completion runs only when asked";

        // The completion passes on the status returned by whichever function it called, so the
        // caller's function decides the result.
        EXPECT_EQ (input.runCompletion(), c.status) << c.path;
        EXPECT_EQ (outcome.successCalls, c.success ? 1 : 0) << c.path;
        EXPECT_EQ (outcome.errorCalls, c.success ? 0 : 1) << c.path;
        EXPECT_EQ (outcome.data.toString(), c.content) << c.path;
        EXPECT_EQ (outcome.error.isNotEmpty(), ! c.success) << c.path;
        // Holds in both outcomes: after a success both texts are empty, after a failure the
        // function received the same text the input reports.
        EXPECT_EQ (outcome.error, input.getError()) << c.path;
    }
}

TEST_F (URIInputTest, PostsWithTheExtraHeaders)
{
    server.addRoute ("POST", "/form", {}, WebReply::text ("stored"));
    Outcome outcome;
    // The flag true selects a POST request, and the header text is sent along as an additional
    // request header, which the server's record confirms below.
    URIInput input (juce::URL (server.urlFor ("/form")).withParameter ("name", "value"), true, "X-Probe: 42",
                    outcome.onSuccess(), outcome.onError());
    EXPECT_EQ (runToDone (input), 1);
    EXPECT_EQ (input.runCompletion(), Command::statusFinished);
    EXPECT_EQ (outcome.data.toString(), "stored");

    const auto requests = server.getRequests();
    // Must stop the test on a mismatch, since the first request is accessed by index next.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].getHeader ("X-Probe"), "42");
}

TEST_F (URIInputTest, WithoutTheLoaderServiceFailsLaterWithAReason)
{
    // Removes the service that SetUp registered in this test's scope; the check below makes sure
    // that no other registration shows through.
    common::ServiceLocator::instance().unregisterService (common::AsyncURILoaderFactory::serviceKey);
    ASSERT_EQ (common::ServiceLocator::instance().getServiceInstance<common::AsyncURILoaderFactory> (
                   common::AsyncURILoaderFactory::serviceKey),
               nullptr);

    Outcome outcome;
    URIInput input (juce::URL (server.urlFor ("/data")), false, {}, outcome.onSuccess(), outcome.onError());
    // A missing loader does not fail inside the start: the input still counts as running when
    // start returns and ends later with the usual single event, so callers need only one way of
    // handling errors.
    EXPECT_EQ (runToDone (input), 1);
    EXPECT_EQ (input.runCompletion(), Command::statusFailed);
    // The reason names the missing service type, and the request count below shows that nothing
    // was sent.
    EXPECT_TRUE (outcome.error.contains ("common::AsyncURILoaderFactory"));
    EXPECT_EQ (server.getRequestCount(), 0);
}

TEST_F (URIInputTest, DeletedWhileLoadingRaisesNoDoneEvent)
{
    server.addRoute ("/slow", WebReply::text ("late").withDelay (300));
    // Lives outside the inner block because it is read after the input and its observer are gone.
    int doneEvents = 0;
    {
        Outcome outcome;
        URIInput input (juce::URL (server.urlFor ("/slow")), false, {}, outcome.onSuccess(), outcome.onError());
        common::ObserverFunction<model::edition::InputDoneEvent> done (input, [&] (const auto&) { ++doneEvents; });
        input.start();
        // Waits until the server has the request, so the input is destroyed at the end of this
        // block while its reply is still held back by the 300 ms delay.
        ASSERT_TRUE (server.waitForRequests (1));
    }
    // Lets messages that were queued around the deletion be delivered, so that an unwanted done
    // event would show up in the count.
    testsupport::runMessageLoopFor (50);
    testsupport::drainMessageQueue();
    EXPECT_EQ (doneEvents, 0);
}

namespace
{
/** Downloads one address and finishes with what it received. */
struct DownloadCommand : model::ASyncCommand
{
    explicit DownloadCommand (juce::URL url) : url_ (std::move (url)) {}

    // Hands the command's status over to the input: the functions run when the download is done,
    // and what they return ends the command. Both capture this, so they are valid only as long as
    // the command exists.
    Status start() override
    {
        return waitForInput<URIInput> (
            url_, false, juce::String(),
            [this] (const juce::MemoryBlock& data) { received = data.toString(); status_ = statusFinished; return status_; },
            [this] (const juce::String& error) { return failed (error); });
    }
    // Two commands of this type are posted in a row below, and both must run instead of one taking
    // the other's place.
    bool canReplace (const Command&) const override { return false; }

    juce::URL url_;
    juce::String received;
};
} // namespace

TEST_F (URIInputTest, ACommandWaitsForTheDownloadAndEndsWithItsStatus)
{
    server.addRoute ("/data", WebReply::text ("payload"));
    server.addRoute ("/missing", WebReply::text ("no", 404));

    TestModel model;
    model::ModelCommandRunner runner (model);
    runner.setEnabled (true);

    // Text and status of each command are copied when it ends, so the checks do not depend on the
    // command objects still existing.
    std::vector<std::pair<juce::String, int>> ends;
    common::ObserverFunction<model::CommandExecutionEvent> endObserver ([&] (const model::CommandExecutionEvent& e)
    {
        const auto& download = dynamic_cast<const DownloadCommand&> (e.command);
        ends.emplace_back (download.received, e.command.getStatus());
    });
    model::Editor (model).post (std::make_unique<DownloadCommand> (juce::URL (server.urlFor ("/data"))), &endObserver);
    model::Editor (model).post (std::make_unique<DownloadCommand> (juce::URL (server.urlFor ("/missing"))), &endObserver);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ends.size() == 2; }));
    // The order of the ends is the order of posting. The successful download ends with its text
    // and status 1; the failed one never set its text and ends with status 2.
    EXPECT_EQ (ends[0], std::make_pair (juce::String ("payload"), 1));
    EXPECT_EQ (ends[1], std::make_pair (juce::String(), 2));
    EXPECT_TRUE (model.getCommands().empty());
}
