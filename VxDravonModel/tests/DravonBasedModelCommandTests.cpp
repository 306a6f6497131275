/*
 * Runs scripted commands against a simulated unit and checks how a command that waits for messages
 * goes on, fails or is dropped. A test fills in the start function of a Scripted command, which
 * sends a message and attaches a continuation to the returned observer. The runner starts the
 * command, the message loop is pumped, and the continuation sends again or ends the command. The
 * small message types supply the outcomes needed: success, failure with a text, a readable result,
 * and a message that holds up the queue.
 */
#include "ErrorLines.h"
#include "ModelCommandFixture.h"

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/ASyncDravon.h>
#include <VxDravonHardware/PresetMessages.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>
#include <VxModel/ModelCommandRunner.h>
#include <VxUSB/SimulatedHIDBackend.h>
#include <VxUSB/USBChannel.h>

#include <VxDravonSim/SimulatedBus.h>

#include <VxCommon/Logger.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace dravonmodel;
using dravon::protocol::OutgoingMessage;
using namespace dravon::protocol; // result codes

namespace
{
/** Fails with the given text; remembers the time-out it was processed with. */
struct Refused : OutgoingMessage
{
    struct Result
    {
        int code = 0;
    };
    Refused (juce::String text, std::atomic<int>* seenTimeout = nullptr) : text_ (std::move (text)), seenTimeout_ (seenTimeout) {}
    int process (dravon::Dravon&, int timeoutMs) override
    {
        // The stored time-out doubles as the sign that the message was processed, because the
        // tests start the variable at 0.
        if (seenTimeout_ != nullptr)
            *seenTimeout_ = timeoutMs;
        // An empty text means success, so this type also serves as a message that ends well
        // without a result.
        if (text_.isEmpty())
            return status_ = Done;
        fail (text_);
        return status_ = Failed;
    }
    juce::String text_;
    std::atomic<int>* seenTimeout_;
};

/** Stays pending until released, so that later messages wait in the unit's queue. */
struct Gate : OutgoingMessage
{
    explicit Gate (std::atomic<bool>& open) : open_ (open) {}
    // The flag is read anew on each call, so the message turns from pending to done on the first
    // call after a test has set it.
    int process (dravon::Dravon&, int) override { return status_ = (open_ ? Done : Pending); }
    std::atomic<bool>& open_;
};

/** A message whose result is readable: its text, once processed. */
struct Answered : OutgoingMessage
{
    using Result = juce::String;
    explicit Answered (juce::String answer) : answer_ (std::move (answer)) {}
    int process (dravon::Dravon&, int) override
    {
        // The result is stored before the status becomes Done, so whoever goes by the status finds
        // the answer in place.
        result_.set (answer_);
        return status_ = Done;
    }
    const Result* getResult() const noexcept { return result_.get(); }
    juce::String answer_;
    ResultAccessor<Result> result_;
};

struct TestModel : model::ParameterSetModel, DravonModelInterface
{
    dravon::Dravon* getDravon() const override { return unit; }
    // Not owned. Null means that the model offers no unit, which is how a TestModel starts.
    dravon::Dravon* unit = nullptr;
};

/** A command built from a list of steps, each posting one message or ending. */
struct Scripted : DravonBasedModelCommand
{
    // Its return value is what start() reports. Scripts return getStatus() after a send to pass on
    // the status the command has by then.
    std::function<Status (Scripted&)> first;
    bool canReplace (const model::Command&) const override { return false; }
    Status start() override { return first (*this); }

    using DravonBasedModelCommand::postMessage;
    using DravonBasedModelCommand::sendMessage;
    // Sets the status and also returns it, so that a continuation or a failure handler can end the
    // command with a single return.
    Status finish()
    {
        setStatus (statusFinished);
        return statusFinished;
    }
};

struct ModelCommand : ::testing::Test
{
    ModelCommand()
    {
        VxDravonHardwareLibrary::use();
        // The backend is a process-wide instance, so it is installed before the channel is made
        // and taken out again in the destructor. The unit is plugged before its device info is
        // looked up for the channel.
        usb::HIDBackend::setInstance (backend);
        simUnit = bus->plugProtocolModel ("pivar");
        unit = std::make_unique<dravon::ASyncDravon> (std::make_unique<usb::USBChannel> (dravontest::deviceInfoOf (*backend, *simUnit)),
                                                      dravon::async::MessageManagerNotifierBuilder());
        model.unit = unit.get();
        runner->setEnabled (true);
    }
    ~ModelCommand() override
    {
        // The runner goes first, so that no command is started on a unit that is gone. The queue
        // is drained after the unit is destroyed, to use up what it still posted before the
        // backend is removed.
        runner.reset();
        unit.reset();
        testsupport::drainMessageQueue();
        usb::HIDBackend::setInstance (nullptr);
    }

    /** Posts the command and runs the message loop until it has ended; returns its status. */
    int run (std::unique_ptr<model::Command> command) { return dravonmodeltest::runToEnd (model, std::move (command), lastReason); }

    // The order of these members matters: the backend is built from the bus and the runner from
    // the model, and initializers run in the order of declaration.
    std::shared_ptr<dravonsim::Bus> bus = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<usb::SimulatedHIDBackend> backend = std::make_shared<usb::SimulatedHIDBackend> (bus);
    std::shared_ptr<dravonsim::ProtocolUnit> simUnit;
    std::unique_ptr<dravon::ASyncDravon> unit;
    TestModel model;
    std::unique_ptr<model::ModelCommandRunner> runner = std::make_unique<model::ModelCommandRunner> (model);
    juce::String lastReason;
};
} // namespace

TEST_F (ModelCommand, MessagesReachTheModelsUnitAndChainedContinuationsGetTheirResults)
{
    // The connection comes up asynchronously, so the test waits for it and then drops the reports
    // written so far. The frame check at the end then sees only what followed.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return unit->isConnected(); }, 5000));
    simUnit->clearWrittenReports();

    std::vector<juce::String> steps;
    auto command = std::make_unique<Scripted>();
    auto* raw = command.get();
    command->first = [&] (Scripted& c) {
        auto& sent = c.sendMessage<dravon::protocol::SetParameterCommand> (c.getTimeoutMs(), (dravon::symbolic::ParameterIndex) 0, 5);
        // The continuation of the first message sends the second one, so the recorded steps also
        // prove the order: "hello" can only follow "parameter sent".
        sent.function_ = [&] (const auto& result) {
            steps.push_back (result ? "parameter sent" : "no result");
            auto& answered = c.sendMessage<Answered> (c.getTimeoutMs(), "hello");
            answered.function_ = [&] (const auto& answer) {
                EXPECT_EQ (c.getInput(), nullptr) << "the finished observer is detached before its continuation";
                steps.push_back (answer ? *answer.get() : juce::String ("none"));
                return c.finish();
            };
            // The observer of the second message is now the command's input. Waiting is returned
            // because only the inner continuation ends the command.
            EXPECT_EQ (c.getInput(), &answered);
            return model::Command::statusWaiting;
        };
        return c.getStatus();
    };
    juce::ignoreUnused (raw);

    EXPECT_EQ (run (std::move (command)), model::Command::statusFinished);
    EXPECT_EQ (steps, (std::vector<juce::String> { "parameter sent", "hello" }));

    bool parameterFrame = false;
    for (const auto& report : simUnit->getWrittenReports())
        parameterFrame = parameterFrame || report[0] == 1;
    EXPECT_TRUE (parameterFrame);
}

TEST_F (ModelCommand, AFailedMessageFailsTheCommandWithItsTextOrHandsOverToTheFailureHandler)
{
    struct Case
    {
        bool withHandler;
        int expected;
    };
    // The same refused message is run twice: without a handler the command fails, with one the
    // handler's finish() decides and the command ends as finished.
    for (const auto& c : { Case { false, model::Command::statusFailed }, Case { true, model::Command::statusFinished } })
    {
        SCOPED_TRACE (c.withHandler);
        // Created inside the loop, so each case starts with an empty list of lines.
        dravonmodeltest::ErrorLines log;
        bool continued = false;
        auto command = std::make_unique<Scripted>();
        // The raw pointer is captured by value because the unique_ptr is moved away before the
        // handler runs. The command holds the handler.
        if (c.withHandler)
            command->setFailureHandler ([raw = command.get()] { return raw->finish(); });
        command->first = [&] (Scripted& s) {
            s.sendMessage<Refused> (s.getTimeoutMs(), "Unit said no").function_ = [&] (const auto&) {
                continued = true;
                return s.finish();
            };
            return s.getStatus();
        };

        EXPECT_EQ (run (std::move (command)), c.expected);
        // A failed message must skip the continuation in both cases, whether or not a handler
        // takes over.
        EXPECT_FALSE (continued);
        if (! c.withHandler)
        {
            EXPECT_EQ (lastReason, "Unit said no");
        }

        const auto errors = log.get();
        // An ASSERT, so that the lines are not indexed when too few were logged. The first names
        // the message and the command type, the second reports the failure; both are expected even
        // when a handler rescues the command.
        ASSERT_GE (errors.size(), 2);
        EXPECT_TRUE (errors[0].startsWith ("observe@"));
        EXPECT_TRUE (errors[0].contains ("Refused failed:Unit said no [in ")) << errors[0];
        EXPECT_TRUE (errors[0].contains ("Scripted]")) << errors[0];
        EXPECT_TRUE (errors[1].contains ("failed:Unit said no")) << errors[1];
    }
}

TEST_F (ModelCommand, MessagesCarryTheCommandsTimeoutAndAnExplicitUnitOverridesTheModels)
{
    std::atomic<int> seen { 0 };
    TestModel other; // no unit of its own
    model::ModelCommandRunner otherRunner (other);
    otherRunner.setEnabled (true);

    auto command = std::make_unique<Scripted>();
    // The other model has no unit, so the message can only be processed if the command uses the
    // one set here.
    command->setDravon (unit.get());
    command->setTimeoutMs (1234);
    command->first = [&] (Scripted& s) {
        // The empty text makes the message succeed, and the pointer brings back the time-out it
        // was processed with, 1234.
        s.sendMessage<Refused> (s.getTimeoutMs(), juce::String(), &seen).function_ = [&] (const auto& result) {
            EXPECT_TRUE (result) << "a result-less message tells by its success";
            return s.finish();
        };
        return s.getStatus();
    };
    // The value -1 marks a command that has not ended yet; the loop below runs until the observer
    // replaces it.
    int endStatus = -1;
    common::ObserverFunction<model::CommandExecutionEvent> ended ([&] (const model::CommandExecutionEvent& e) { endStatus = e.command.getStatus(); });
    {
        model::Editor editor (other);
        editor.post (std::move (command), &ended);
    }
    testsupport::runMessageLoopUntil ([&] { return endStatus != -1; }, 5000);
    EXPECT_EQ (endStatus, model::Command::statusFinished);
    EXPECT_EQ (seen.load(), 1234);
    // An untouched command has a time-out of 10000, the value the last test expects its message to
    // carry.
    EXPECT_EQ (Scripted().getTimeoutMs(), 10000);
}

TEST_F (ModelCommand, WithoutAnyUnitTheCommandFailsInsteadOfWaitingForever)
{
    model.unit = nullptr;
    auto command = std::make_unique<Scripted>();
    command->first = [] (Scripted& s) {
        // With an empty text this message would succeed on a unit, so the failure can only come
        // from there being none.
        s.sendMessage<Refused> (s.getTimeoutMs(), juce::String()).function_ = [&] (const auto&) { return s.finish(); };
        return s.getStatus();
    };
    EXPECT_EQ (run (std::move (command)), model::Command::statusFailed);
    EXPECT_EQ (lastReason, "Not connected");
}

TEST_F (ModelCommand, ACommandDestroyedWhileItsMessageIsQueuedRunsNothingLater)
{
    std::atomic<bool> open { false };
    // Posted ahead of the command, so the command's own message has to wait behind it until the
    // flag is set.
    unit->post (10000, new Gate (open));

    bool continued = false;
    std::atomic<int> processedTimeout { 0 };
    auto command = std::make_unique<Scripted>();
    auto* raw = command.get();
    command->first = [&] (Scripted& s) {
        s.sendMessage<Refused> (s.getTimeoutMs(), juce::String(), &processedTimeout).function_ = [&] (const auto&) {
            continued = true;
            return s.finish();
        };
        return s.getStatus();
    };
    {
        model::Editor editor (model);
        editor.post (std::move (command));
    }
    // The command must have sent its message before it is destroyed, otherwise the test would only
    // show that an unstarted command does nothing.
    testsupport::runMessageLoopUntil ([&] { return raw->getStatus() == model::Command::statusWaiting; }, 5000);
    ASSERT_EQ (raw->getStatus(), model::Command::statusWaiting);

    // Destroying the command before the gate opens is the point of the test: its message is still
    // queued and completes when its receiver no longer exists.
    model.takeCommand (raw).reset(); // the owner tears the model down
    open = true;
    testsupport::runMessageLoopUntil ([&] { return processedTimeout.load() != 0; }, 5000);
    EXPECT_EQ (processedTimeout.load(), 10000) << "the unit still processes the message";
    // Processing is seen before a notification may have been delivered, so the loop runs a little
    // longer to give a late continuation the chance to show itself.
    testsupport::runMessageLoopFor (50);
    EXPECT_FALSE (continued);
}
