/*
 * Covers the way of values between a model's parameters and a simulated unit in both directions.
 * An edit posts a send command that the runner turns into a frame; a report is decoded and handed
 * to the change manager, which posts a command that writes the parameter without sending it back.
 * Many tests keep the runner disabled, so that commands stay in the queue and can be inspected,
 * then enable it and notify the model to let them run. Others go the whole way and compare written
 * frames, echoes, failures, and what happens to commands and triggers when a set is replaced or
 * outlives its model.
 */
#include "DravonModelFixture.h"

#include <VxDravonHardware/IncomingMessages.h>
#include <VxDravonHardware/PresetMessages.h>
#include <VxDravonModel/ChangeParameterCommands.h>
#include <VxDravonModel/ParameterChangeManager.h>
#include <VxDravonModel/ParameterValues.h>

using namespace dravonmodel;
using dravonmodeltest::DravonModelTest;
using dravonmodeltest::ChangeCounter;
using dravonmodeltest::ErrorLines;

namespace
{
// Each entry covers one rule: "outside" has the index of eqMode but lies above the hardware set,
// gain is never sent, deaf ignores reports, fixed is read-only, meter is an info value the unit
// only reports, and unbound has no index at all.
const char* const syncTemplate = R"(
<parameter-set name="dravon" type="test-unit">
  <parameter name="outside" type="int" dravon-index="PARAM_EQ_MODE" value="1"/>
  <parameter-set name="raw">
    <parameter-set name="hardware">
      <parameter name="eqMode" type="int" dravon-index="PARAM_EQ_MODE" min="0" max="127"/>
      <parameter name="gain" type="int" dravon-index="PARAM_SIMUAMP_GAIN"><parameter-manager to-dravon="false"/></parameter>
      <parameter name="deaf" type="int" dravon-index="PARAM_SIMUAMP_DEPTH"><parameter-manager from-dravon="false"/></parameter>
      <parameter name="fixed" type="int" dravon-index="PARAM_SIMUAMP_PRESENCE" read-only="true"/>
      <parameter name="level" type="int" dravon-index="SETUP_LEVEL"/>
      <parameter name="meter" type="int" dravon-index="INFOS_DSP_VOLUME_IN" value="0"/>
      <parameter name="unbound" type="int" value="0"/>
      <parameter name="speaker0" type="string" dravon-index="FILENAME0"/>
      <parameter name="speaker1" type="string" dravon-index="FILENAME1"/>
    </parameter-set>
  </parameter-set>
</parameter-set>)";

const juce::String hw = "raw/hardware/";

const char* const learnTemplate = R"(
  <parameter-set name="dravon" type="t">
    <parameter name="learn" type="pod_int" value="0">
      <decorator name="value-changed-trigger" trigger="noise-gate-learn"/>
    </parameter>
  </parameter-set>)";

/** The unit's decoded report, as the unit's notifier hands it to observers. */
template <class Msg>
dravon::Dravon::IncomingMessageEvent decoded (dravon::Dravon& unit, std::initializer_list<std::uint8_t> bytes)
{
    // The report starts zeroed, so bytes not given read as 0, which also ends a text such as a
    // speaker name. The list must not be longer than a report, because the copy has no check of
    // its own.
    dravon::Report report {};
    std::copy (bytes.begin(), bytes.end(), report.begin());
    auto message = std::make_unique<Msg>();
    message->processMessage (unit, report);
    return dravon::Dravon::IncomingMessageEvent (std::move (message), unit);
}

struct ParameterSync : DravonModelTest
{
    // Pass running as false to keep posted commands in the queue for inspection. The delay is the
    // time in milliseconds over which reported changes are gathered, and major and minor choose
    // the unit's firmware. Frames written while connecting and building are cleared at the end, so
    // counts start at zero.
    void start (const std::string& unitModel, int delayMs = 0, bool running = true, int major = 4, int minor = 22)
    {
        connect (unitModel, major, minor);
        dravon->getHardwareDescription().playModes = { dravon::Dravon::simulation };
        buildAndRun (syncTemplate, delayMs);
        runner->setEnabled (running);
        unit->clearWrittenReports();
    }

    ParameterChangeManager& manager() const { return built->getParameterChangeManager(); }

    model::NumericalParameter<int>& parameter (const juce::String& name) const
    {
        return dynamic_cast<model::NumericalParameter<int>&> (*built->getParameterSet()->getParameter (hw + name));
    }

    // Returns true once no command is left. With the runner disabled and a command waiting, it
    // would use up the whole 5 seconds and return false.
    bool runQueue() { return testsupport::runMessageLoopUntil ([this] { return built->getCommands().empty(); }, 5000); }

    std::vector<dravonsim::Report> parameterFrames() const
    {
        std::vector<dravonsim::Report> frames;
        // Mode 1 carries parameters and mode 12 setup values; other traffic, such as commands in
        // mode 4, is left out so that it cannot disturb the counts.
        for (const auto& frame : framesWritten())
            if (frame[0] == 1 || frame[0] == 12)
                frames.push_back (frame);
        return frames;
    }

    /** The queued commands of the given class. */
    template <class C>
    std::vector<C*> queued() const
    {
        // The queue still owns these commands. The pointers hold only until the runner has
        // executed a command or a later one has replaced it, so fetch them again after either.
        std::vector<C*> result;
        for (const auto& command : built->getCommands())
            if (auto* typed = dynamic_cast<C*> (command.get()))
                result.push_back (typed);
        return result;
    }
};
} // namespace

TEST_F (ParameterSync, OnlyParametersBelowTheHardwareSetAreBound)
{
    start ("lunet");
    const auto& parameters = manager().getParameters (IntParameterValue::Parameter);
    // Two parameters of the template have this index, so a count of one that leads to eqMode means
    // that "outside" was passed over.
    EXPECT_EQ (parameters.count (dravon::symbolic::PARAM_EQ_MODE), 1u);
    EXPECT_EQ (parameters.find (dravon::symbolic::PARAM_EQ_MODE)->second, &parameter ("eqMode"));
    EXPECT_EQ (manager().getParameters (IntParameterValue::Setup).count (dravon::symbolic::SETUP_LEVEL), 1u);
    EXPECT_EQ (manager().getParameters (IntParameterValue::Info).count (dravon::symbolic::INFOS_DSP_VOLUME_IN), 1u);
    EXPECT_EQ (manager().getStrings().size(), 2u);
    EXPECT_NE (dynamic_cast<ParameterValueToDravonLowLatency*> (manager().getSender()), nullptr);

    // With the runner stopped, a wrongly posted send would stay in the queue and be seen.
    runner->setEnabled (false);
    dynamic_cast<model::NumericalParameter<int>&> (*built->getParameterSet()->getParameter ("outside")).setValue (9);
    EXPECT_TRUE (built->getCommands().empty()) << "a parameter outside the hardware set is not sent";
}

TEST_F (ParameterSync, AnEditSendsOneFrameAndQuickEditsSendOnlyTheLast)
{
    start ("lunet");
    const auto position = (std::uint8_t) positionOf ("PARAM_EQ_MODE");

    parameter ("eqMode").setValue (50);
    ASSERT_TRUE (runQueue());
    auto frames = parameterFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (frames[0][0], 1);
    EXPECT_EQ (frames[0][1], position);
    EXPECT_EQ (frames[0][2], 50);

    unit->clearWrittenReports();
    // Both edits happen before the message loop runs, so they end in a single frame with 61. The
    // edit of level has another target and keeps a frame of its own, after the first.
    parameter ("eqMode").setValue (60);
    parameter ("eqMode").setValue (61);
    parameter ("level").setValue (90);
    ASSERT_TRUE (runQueue());
    frames = parameterFrames();
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0][1], position);
    EXPECT_EQ (frames[0][2], 61);
    // A setup value goes in the setup form: [12, item, value].
    EXPECT_EQ (frames[1][0], 12);
    // Setup items are counted from 0 by themselves, not after the parameters: level is item 0
    // here.
    EXPECT_EQ (frames[1][1], 0);
    EXPECT_EQ (frames[1][2], 90);
    EXPECT_EQ (unit->getSetup (0), 90);
}

TEST_F (ParameterSync, ChangesThatMustNotReachTheUnitPostNothing)
{
    start ("lunet", 0, false);

    // Three different reasons keep these edits back: gain is marked as not to be sent, meter is an
    // info value, and eqMode changes while the manager is applying a value from the unit. That
    // flag has to be cleared again, or the edit of "unbound" below would post nothing either.
    parameter ("gain").setValue (3);
    parameter ("meter").setValue (4);
    manager().setApplyingDravonChange (true);
    parameter ("eqMode").setValue (5);
    manager().setApplyingDravonChange (false);
    EXPECT_TRUE (built->getCommands().empty());

    // An unbound value is observed but its send writes nothing.
    parameter ("unbound").setValue (6);
    ASSERT_EQ (queued<SendParameterValueToDravon>().size(), 1u);
    runner->setEnabled (true);
    // The command was posted while the runner was disabled, so the runner is told again that
    // something is waiting.
    built->notifyCommandPending();
    ASSERT_TRUE (runQueue());
    EXPECT_TRUE (parameterFrames().empty());
}

TEST_F (ParameterSync, TheUnitsReportsUpdateTheModelWithoutBeingSentBack)
{
    start ("lunet");
    dravon->getHardwareDescription().playModes = { dravon::Dravon::simulation, dravon::Dravon::userImpulseResponse };
    const auto position = (std::uint8_t) positionOf ("PARAM_EQ_MODE");
    // Used below as a position, the count is one past the last parameter. Subtracting it gives
    // setup item 0, so [1, parameterCount, 81] must reach level just as [12, 0, 81] would.
    const auto parameterCount = (std::uint8_t) dravon->getHardwareDescription().parameterCount;
    ChangeCounter changes;
    parameter ("eqMode").registerObserver (&changes);

    unit->queueReport ({ 1, position, 70 });
    unit->queueReport ({ 12, 0, 80 });
    unit->queueReport ({ 5, 33 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return parameter ("meter").getValue() == 33 && parameter ("level").getValue() == 80
                                                                 && parameter ("eqMode").getValue() == 70; },
                                                   5000));
    // A parameter report past the parameters is a setup value.
    unit->queueReport ({ 1, parameterCount, 81 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return parameter ("level").getValue() == 81; }, 5000));
    // Lets the queue run empty before the frames are checked, so that a send wrongly caused by a
    // report would have been written by now.
    ASSERT_TRUE (runQueue());

    EXPECT_EQ (changes.count, 1);
    EXPECT_TRUE (parameterFrames().empty()) << "nothing reported goes back to the unit";
}

TEST_F (ParameterSync, EchoesOfSentValuesChangeNothingAndANewReportIsAppliedOnce)
{
    start ("lunet");
    const auto position = (std::uint8_t) positionOf ("PARAM_EQ_MODE");
    auto& eqMode = parameter ("eqMode");
    auto& value = dynamic_cast<IntParameterValue&> (eqMode.getParameterValueReference());

    eqMode.setValue (5);
    ASSERT_TRUE (runQueue());
    eqMode.setValue (7);
    ASSERT_TRUE (runQueue());
    // Each sent value is remembered until the unit echoes it. With 5 and 7 waiting, the report of
    // 5 removes the 5 and the report of 7 removes the 7, neither touching the parameter; 9 matches
    // nothing that is waiting and is therefore applied as a real change.
    ASSERT_EQ (value.getSentValues(), (std::deque<int> { 5, 7 }));
    ChangeCounter changes;
    // Registered only after both edits, so the count covers nothing but what the reports cause.
    eqMode.registerObserver (&changes);
    unit->clearWrittenReports();

    unit->queueReport ({ 1, position, 5 });
    // The parameter is not supposed to change, so the shrinking list of sent values is the only
    // sign that the report has been handled.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return value.getSentValues().size() == 1; }, 5000));
    EXPECT_EQ (eqMode.getValue(), 7) << "the late echo of 5 does not pull the parameter back";

    unit->queueReport ({ 1, position, 7 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return value.getSentValues().empty(); }, 5000));
    EXPECT_EQ (eqMode.getValue(), 7);
    EXPECT_EQ (changes.count, 0);

    unit->queueReport ({ 1, position, 9 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return eqMode.getValue() == 9; }, 5000));
    ASSERT_TRUE (runQueue());
    EXPECT_EQ (changes.count, 1);
    EXPECT_TRUE (parameterFrames().empty());
}

TEST_F (ParameterSync, ReportsReachTheParametersOfTheirChannelAndThoseOfEveryChannel)
{
    connect ("orvel");
    // This template has no raw/hardware set, and its parameters are bound all the same; the
    // restriction to the hardware set applies only where a set has one.
    buildAndRun (R"(
      <parameter-set name="dravon" type="t">
        <parameter name="gain0" type="int" dravon-index="PARAM_SIMUAMP_GAIN" dravon-channel="0" value="1"/>
        <parameter name="gain1" type="int" dravon-index="PARAM_SIMUAMP_GAIN" dravon-channel="1" value="1"/>
        <parameter name="gainAny" type="int" dravon-index="PARAM_SIMUAMP_GAIN" dravon-channel="both" value="1"/>
        <parameter name="input" type="int" dravon-index="SETUP_INPUT" value="1"/>
      </parameter-set>)");
    runner->setEnabled (false);
    const int stride = dravon->getHardwareDescription().parameterCount;
    const auto position = positionOf ("PARAM_SIMUAMP_GAIN");
    auto& m = built->getParameterChangeManager();

    // Parameters of channel 1 follow those of channel 0, so stride + position names the gain of
    // channel 1: gain1 and gainAny are written, gain0 is not. The position travels in one byte, so
    // the sum has to stay below 256.
    m.observe (decoded<dravon::protocol::ParameterChangedMessage> (*dravon, { 1, (std::uint8_t) (stride + position), 42 }));
    // Past both instances: the unit's setup item 0.
    m.observe (decoded<dravon::protocol::ParameterChangedMessage> (*dravon, { 1, (std::uint8_t) (2 * stride), 43 }));

    std::vector<std::pair<juce::String, int>> writes;
    // Nothing has run yet, so the queue still lists the writes in the order in which they were
    // posted.
    for (const auto& command : built->getCommands())
    {
        auto* change = dynamic_cast<ChangeParameterValue*> (command.get());
        ASSERT_NE (change, nullptr);
        writes.emplace_back (change->getParameter().getName(), change->getValue());
    }
    EXPECT_EQ (writes, (std::vector<std::pair<juce::String, int>> { { "gain1", 42 }, { "gainAny", 42 }, { "input", 43 } }));
}

TEST_F (ParameterSync, ADelayGroupsReportedChangesButNotMeters)
{
    start ("lunet", 100, false);
    const auto position = (std::uint8_t) positionOf ("PARAM_EQ_MODE");
    auto& m = manager();

    // The reports are handed to the manager directly, without the unit or the message loop, so all
    // three arrive well within the 100 ms and before the first check.
    m.observe (decoded<dravon::protocol::ParameterChangedMessage> (*dravon, { 1, position, 20 }));
    m.observe (decoded<dravon::protocol::SetupChangedMessage> (*dravon, { 12, 0, 21 }));
    m.observe (decoded<dravon::protocol::InformationMessage> (*dravon, { 5, 22 }));

    // The meter is queued at once; the others wait for the delay.
    ASSERT_EQ (built->getCommands().size(), 1u);
    ASSERT_EQ (queued<ChangeParameterValue>().size(), 1u);
    EXPECT_EQ (&queued<ChangeParameterValue>()[0]->getParameter(), &parameter ("meter"));
    EXPECT_TRUE (m.hasPendingChanges());

    // The second command is the batch, posted when the delay has passed. It holds the gathered
    // changes in the order of their reports: eqMode with 20, then level with 21.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return built->getCommands().size() == 2; }, 5000));
    EXPECT_FALSE (m.hasPendingChanges());
    auto batches = queued<model::CommandBatch>();
    ASSERT_EQ (batches.size(), 1u);
    const auto& inBatch = batches[0]->getPendingCommands();
    ASSERT_EQ (inBatch.size(), 2u);
    auto* first = dynamic_cast<ChangeParameterValue*> (inBatch[0].get());
    auto* second = dynamic_cast<ChangeParameterValue*> (inBatch[1].get());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (&first->getParameter(), &parameter ("eqMode"));
    EXPECT_EQ (first->getValue(), 20);
    EXPECT_EQ (&second->getParameter(), &parameter ("level"));
    EXPECT_EQ (second->getValue(), 21);

    runner->setEnabled (true);
    built->notifyCommandPending();
    ASSERT_TRUE (runQueue());
    EXPECT_EQ (parameter ("eqMode").getValue(), 20);
    EXPECT_EQ (parameter ("level").getValue(), 21);
    EXPECT_EQ (parameter ("meter").getValue(), 22);
}

TEST_F (ParameterSync, WithoutDelayEachReportIsACommandAndALaterOneReplacesAQueuedOne)
{
    start ("lunet", 0, false);
    const auto position = (std::uint8_t) positionOf ("PARAM_EQ_MODE");
    auto& m = manager();

    m.observe (decoded<dravon::protocol::ParameterChangedMessage> (*dravon, { 1, position, 30 }));
    // Both reports concern the same parameter and the first is still queued, so the command with
    // 31 replaces the one with 30 instead of adding to it. A report for level has another target
    // and adds a second command.
    m.observe (decoded<dravon::protocol::ParameterChangedMessage> (*dravon, { 1, position, 31 }));
    auto changes = queued<ChangeParameterValue>();
    ASSERT_EQ (built->getCommands().size(), 1u);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0]->getValue(), 31);

    m.observe (decoded<dravon::protocol::SetupChangedMessage> (*dravon, { 12, 0, 32 }));
    EXPECT_EQ (queued<ChangeParameterValue>().size(), 2u);
    EXPECT_FALSE (m.hasPendingChanges());

    // Not followed, or bound to nothing: no command.
    m.observe (decoded<dravon::protocol::ParameterChangedMessage> (*dravon, { 1, (std::uint8_t) positionOf ("PARAM_SIMUAMP_DEPTH"), 33 }));
    // No parameter of the template has the index PARAM_REVERB, while the one with
    // PARAM_SIMUAMP_DEPTH has from-dravon set to false. The count therefore stays at two.
    m.observe (decoded<dravon::protocol::ParameterChangedMessage> (*dravon, { 1, (std::uint8_t) positionOf ("PARAM_REVERB"), 34 }));
    EXPECT_EQ (built->getCommands().size(), 2u);
}

TEST_F (ParameterSync, AReportedValueIsWrittenIntoAReadOnlyParameterWithoutASend)
{
    start ("lunet", 0, false);
    auto& fixed = parameter ("fixed");
    auto& value = dynamic_cast<IntParameterValue&> (fixed.getParameterValueReference());
    ASSERT_TRUE (value.isReadOnly());

    // The command is executed on the spot and never posted, so a command found in the queue
    // afterwards could only be a send caused by the write.
    ChangeParameterValue change (manager(), fixed, 55);
    EXPECT_EQ (change.execute (*built, built->getDefaultProgressBarProvider()), model::Command::statusFinished);
    EXPECT_EQ (change.getStatus(), model::Command::statusFinished);
    EXPECT_EQ (fixed.getValue(), 55);
    // The write has to get past the read-only state and then restore it. The echo and applying
    // flags must be down again as well, since a flag left up would hold back later edits by the
    // user.
    EXPECT_TRUE (value.isReadOnly());
    EXPECT_FALSE (value.isIgnoringEchoes());
    EXPECT_FALSE (manager().isApplyingDravonChange());
    EXPECT_TRUE (built->getCommands().empty()) << "the write is not sent back";

    // The same for a value that is sent normally.
    ChangeParameterValue edit (manager(), parameter ("eqMode"), 56);
    edit.execute (*built, built->getDefaultProgressBarProvider());
    EXPECT_EQ (parameter ("eqMode").getValue(), 56);
    EXPECT_TRUE (built->getCommands().empty());
}

TEST_F (ParameterSync, ASpeakerNameReportUpdatesItsStringWithoutASend)
{
    // Firmware before 4.13 sends a speaker name in one report.
    start ("lunet", 0, true, 4, 12);
    auto speaker0 = built->getParameterSet()->getParameter (hw + "speaker0");
    auto speaker1 = built->getParameterSet()->getParameter (hw + "speaker1");
    ChangeCounter changes;
    speaker1->registerObserver (&changes);

    // The byte after 4, 15 selects the speaker, here 1, and the name follows as characters up to
    // the first zero. Only speaker1 may change.
    unit->queueReport ({ 4, 15, 1, 'c', 'a', 'b', '.', 'w', 'a', 'v' });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return speaker1->getParameterValueReference().toString() == "cab.wav"; }, 5000));
    ASSERT_TRUE (runQueue());
    EXPECT_EQ (speaker0->getParameterValueReference().toString(), "");
    EXPECT_EQ (changes.count, 1);
    EXPECT_FALSE (manager().isApplyingDravonChange());
    EXPECT_TRUE (parameterFrames().empty());

    // These commands are never executed. They only show that replacing goes by the target: "b" may
    // replace "a" for speaker0, but a name for speaker1 must not push out one for speaker0.
    ChangeStringParameterValue first (manager(), dynamic_cast<StringParameterValue&> (speaker0->getParameterValueReference()), "a");
    ChangeStringParameterValue second (manager(), dynamic_cast<StringParameterValue&> (speaker0->getParameterValueReference()), "b");
    ChangeStringParameterValue other (manager(), dynamic_cast<StringParameterValue&> (speaker1->getParameterValueReference()), "c");
    EXPECT_TRUE (second.canReplace (first));
    EXPECT_FALSE (other.canReplace (first));
}

/** A send the unit does not answer fails its command with the reason after the kind of
    value, set apart from it. A parameter keeps the value sent; a setup value the unit did not
    take is forgotten (see below). */
TEST_F (ParameterSync, AFailedSendFailsItsCommandAndKeepsTheSentValue)
{
    struct Case
    {
        const char* parameter;
        bool setup;
        const char* reason;
    };
    const Case cases[] = {
        { "eqMode", false, "Fail to send parameter to dravon: Timeout" },
        { "level", true, "Fail to send setup to dravon: Timeout" },
    };
    start ("lunet");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        // Picks the messages the connection refuses by their class, so in each case only the kind
        // of send under test fails, and it fails with a timeout.
        dravon->refuse = [setup = c.setup] (const dravon::protocol::OutgoingMessage& message)
        {
            return setup ? dynamic_cast<const dravon::protocol::SetSetupCommand*> (&message) != nullptr
                         : dynamic_cast<const dravon::protocol::SetParameterCommand*> (&message) != nullptr;
        };

        int status = -1;
        juce::String reason;
        common::ObserverFunction<model::CommandExecutionEvent> ended ([&] (const model::CommandExecutionEvent& e) {
            status = e.command.getStatus();
            reason = e.command.getMessage();
        });
        auto& value = dynamic_cast<IntParameterValue&> (parameter (c.parameter).getParameterValueReference());
        // Sends 12, or 11 if the parameter already is 12, so that setValue is always a real
        // change.
        const int sent = parameter (c.parameter).getValue() == 12 ? 11 : 12;
        // The flag stops the manager from posting a send of its own. The only send is then the one
        // posted below, with an observer that catches its status and message.
        manager().setApplyingDravonChange (true);
        parameter (c.parameter).setValue (sent);
        manager().setApplyingDravonChange (false);
        ErrorLines errors;
        {
            model::Editor editor (*built);
            editor.post (std::make_unique<SendParameterValueToDravon> (*dravon, value), &ended);
        }
        ASSERT_TRUE (runQueue());
        EXPECT_EQ (status, model::Command::statusFailed);
        EXPECT_EQ (reason, c.reason);
        // Left out for the setup value, which is forgotten when its send fails; the parameter
        // keeps it as the last value sent.
        if (! c.setup)
        {
            ASSERT_FALSE (value.getSentValues().empty());
            EXPECT_EQ (value.getSentValues().back(), sent);
        }
        EXPECT_FALSE (errors.get().isEmpty());
    }
}

/** A setup value the unit does not take goes back, unsent, to the value the unit holds: the
    one it was built with, the last one it took, or the last one it reported; the manager's
    observers hear which setting and why. */
TEST_F (ParameterSync, ASetupValueTheUnitDidNotTakeGoesBackToTheUnitsOwnAndIsTold)
{
    start ("lunet");
    // The refusal is installed once and switched by this flag, so that prepare can still reach the
    // unit and only the edit under test is turned down. Refused setup sends are counted to notice
    // a second attempt.
    bool refusing = false;
    int refusedSends = 0;
    dravon->refuse = [&] (const dravon::protocol::OutgoingMessage& message)
    {
        const bool setup = dynamic_cast<const dravon::protocol::SetSetupCommand*> (&message) != nullptr;
        refusedSends += refusing && setup ? 1 : 0;
        return refusing && setup;
    };
    std::vector<std::pair<juce::String, int>> told;
    common::ObserverFunction<SetupNotSentEvent> notSent ([&] (const SetupNotSentEvent& event)
    {
        told.emplace_back (event.parameter.getName() + ": " + event.reason, event.refusedValue);
    });
    manager().getSetupNotSentSubject().registerObserver (&notSent);

    auto& level = parameter ("level");
    auto& value = dynamic_cast<IntParameterValue&> (level.getParameterValueReference());
    const int builtWith = level.getValue();

    struct Case
    {
        const char* unitHolds;
        std::function<int()> prepare; // leaves the unit holding the value it returns
    };
    const Case cases[] = {
        { "the value the model was built with", [&] { return builtWith; } },
        { "the last value it took", [&]
          {
              level.setValue (builtWith + 7);
              EXPECT_TRUE (runQueue());
              return builtWith + 7;
          } },
        { "the last value it reported", [&]
          {
              {
                  model::Editor editor (*built);
                  // Posts the same command that a report from the unit becomes, so the value
                  // counts as the unit's own and is not sent.
                  editor.post (std::make_unique<ChangeParameterValue> (manager(), level, builtWith + 11));
              }
              EXPECT_TRUE (runQueue());
              return builtWith + 11;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.unitHolds);
        const int holds = c.prepare();
        ASSERT_EQ (level.getValue(), holds);
        // Clears what prepare left behind, so that the counts below concern only the refused edit.
        told.clear();
        refusedSends = 0;
        unit->clearWrittenReports();

        refusing = true;
        ChangeCounter changes;
        // Observes only the refused edit, not the changes made by prepare. It has to be
        // unregistered before the end of the round, because the counter is local to the loop body.
        level.registerObserver (&changes);
        // Traced for the second case: the unit holds builtWith + 7, the edit asks for builtWith +
        // 8, the send times out, and level returns to builtWith + 7. The views hear two changes,
        // and the event carries builtWith + 8 as the refused value.
        level.setValue (holds + 1);
        ASSERT_TRUE (runQueue());
        level.unregisterObserver (&changes);
        refusing = false;

        EXPECT_EQ (level.getValue(), holds) << "the refused value still shows";
        EXPECT_EQ (changes.count, 2) << "the change and its undoing, each told to the views once";
        EXPECT_EQ (refusedSends, 1) << "the unit's own value is not sent back";
        EXPECT_TRUE (parameterFrames().empty());
        EXPECT_TRUE (queued<SendParameterValueToDravon>().empty());
        // Values that were sent earlier may still be waiting for their echo, so the list need not
        // be empty. It just must not end with the refused value, or a later genuine report of that
        // value would be swallowed as an echo.
        EXPECT_TRUE (value.getSentValues().empty() || value.getSentValues().back() != holds + 1) << "no echo is waited for";
        ASSERT_EQ (told.size(), 1u);
        EXPECT_EQ (told[0].first, "level: Timeout");
        EXPECT_EQ (told[0].second, holds + 1);
    }

    // A parameter that is not a setting keeps what was sent (its own rule), and nobody is told.
    told.clear();
    // Now every message is refused, so eqMode fails as well. It still shows 33 afterwards, because
    // going back to the unit's value is a rule for setup values alone.
    dravon->refuse = [] (const dravon::protocol::OutgoingMessage&) { return true; };
    parameter ("eqMode").setValue (33);
    ASSERT_TRUE (runQueue());
    EXPECT_EQ (parameter ("eqMode").getValue(), 33);
    EXPECT_TRUE (told.empty());
}

TEST_F (ParameterSync, TheTwoChannelUnitSendsNeverIgnoredValuesAtOnce)
{
    connect ("orvel");
    buildAndRun (R"(
      <parameter-set name="dravon" type="t">
        <parameter name="now" type="int" dravon-index="PARAM_SIMUAMP_GAIN" dravon-channel="1" value="1">
          <parameter-manager never-ignore="true"/>
        </parameter>
        <parameter name="queued" type="int" dravon-index="PARAM_SIMUAMP_DEPTH" value="1"/>
      </parameter-set>)");
    // With the runner off, a frame can only come from a send made directly inside setValue, past
    // the queue.
    runner->setEnabled (false);
    unit->clearWrittenReports();
    const int stride = dravon->getHardwareDescription().parameterCount;

    auto& now = dynamic_cast<model::NumericalParameter<int>&> (*built->getParameterSet()->getParameter ("now"));
    now.setValue (17);
    EXPECT_TRUE (built->getCommands().empty());
    bool sent = false;
    for (const auto& frame : framesWritten())
        sent = sent || (frame[0] == 1 && frame[1] == stride + positionOf ("PARAM_SIMUAMP_GAIN") && frame[2] == 17);
    EXPECT_TRUE (sent) << "sent on the spot, to channel 1";

    // Without never-ignore the same unit takes the usual way: the edit waits in the queue as one
    // command.
    dynamic_cast<model::NumericalParameter<int>&> (*built->getParameterSet()->getParameter ("queued")).setValue (18);
    EXPECT_EQ (built->getCommands().size(), 1u);
}

TEST_F (ParameterSync, TheHighLatencySenderSendsEachIndexAtMostOncePerChange)
{
    start ("lunet", 0, false);
    // Only the sender under test may send.
    manager().setApplyingDravonChange (true);
    // A second sender beside the model's own. Its ticks are called by hand and the message loop
    // does not run in between, so the steps do not depend on real time.
    ParameterValueToDravonHighLatency sender (*built);
    auto& eqMode = parameter ("eqMode");
    auto& eqValue = dynamic_cast<IntParameterValue&> (eqMode.getParameterValueReference());
    auto& gainValue = dynamic_cast<IntParameterValue&> (parameter ("gain").getParameterValueReference());
    const int index = dravon::symbolic::PARAM_EQ_MODE;

    sender.sendParameter (gainValue);
    EXPECT_FALSE (sender.isTimerRunning (dravon::symbolic::PARAM_SIMUAMP_GAIN)) << "not sent to the unit";

    eqValue.set (40);
    sender.sendParameter (eqValue);
    // 40 is overwritten before the timer ticks. The request only starts the timer for this index,
    // and the tick takes the value found then, so 40 never leaves.
    eqValue.set (41);
    sender.sendParameter (eqValue);
    EXPECT_TRUE (sender.isTimerRunning (index));
    EXPECT_TRUE (built->getCommands().empty());

    sender.timerTick (index);
    EXPECT_FALSE (sender.isTimerRunning (index));
    ASSERT_EQ (queued<SendParameterValueToDravon>().size(), 1u);

    // The same value again: the timer ticks on without sending.
    sender.sendParameter (eqValue);
    sender.timerTick (index);
    EXPECT_EQ (built->getCommands().size(), 1u);

    // No new request is needed: the timer kept running after the tick that found nothing to send,
    // so the next tick notices 42. Its send replaces the one still queued, and the only frame
    // written carries 42.
    eqValue.set (42);
    sender.timerTick (index);
    EXPECT_EQ (built->getCommands().size(), 1u) << "replaced the queued send of the same value";
    runner->setEnabled (true);
    built->notifyCommandPending();
    ASSERT_TRUE (runQueue());
    const auto frames = parameterFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (frames[0][2], 42);
}

TEST_F (ParameterSync, TheNoiseGateLearnTriggerSendsTheLearnCommandWhenItsParameterBecomesOne)
{
    connect ("lunet");
    buildAndRun (learnTemplate);
    unit->clearWrittenReports();
    auto& learn = dynamic_cast<model::NumericalParameter<int>&> (*built->getParameterSet()->getParameter ("learn"));

    // Neither 2 nor the return to 0 may start the learning, only the change to 1, so exactly one
    // frame [4, 56] is expected from three changes.
    for (int value : { 2, 0, 1 })
        learn.setValue (value);
    // Waiting for the empty queue as well makes sure that a surplus learn command would have been
    // written before the frames are counted.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wroteCommand (56) && built->getCommands().empty(); }, 5000));

    int learnFrames = 0;
    for (const auto& frame : framesWritten())
        learnFrames += frame[0] == 4 && frame[1] == 56 ? 1 : 0;
    EXPECT_EQ (learnFrames, 1);
}

TEST_F (ParameterSync, EachKindOfUnitReportBecomesWritesOfTheParametersItNames)
{
    connect ("orvel");
    // The unit's setup items plus the learn flag, which the unit does not report by position.
    dravon::SetupDictionary setups;
    // Copies the unit's own entries under their symbolic indices, so that the template can still
    // name SETUP_PRESET, and then adds the learn flag with position -1, as it has no place among
    // the reported items.
    for (const auto& [name, position] : dravon->getHardwareDescription().setupDictionary->getNamesWithIndices())
        setups.registerIndex (name, *dravon->getHardwareDescription().setupDictionary->symbolicOf (position), position);
    setups.registerIndex ("SETUP_NOISEGATE_LEARN", dravon::symbolic::SETUP_NOISEGATE_LEARN, -1);

    buildAndRun (R"(
      <parameter-set name="dravon" type="t">
        <parameter name="a_in0" type="int" dravon-index="INFOS_DSP_VOLUME_IN" dravon-channel="0" value="0"/>
        <parameter name="b_attenuation0" type="int" dravon-index="INFOS_OUTPUT_ATTENUATION" dravon-channel="0" value="0"/>
        <parameter name="c_in1" type="int" dravon-index="INFOS_DSP_VOLUME_IN" dravon-channel="1" value="0"/>
        <parameter name="d_clip1" type="int" dravon-index="INFOS_DSP_INPUT_CLIP" dravon-channel="1" value="0"/>
        <parameter name="e_gain1" type="int" dravon-index="PARAM_SIMUAMP_GAIN" dravon-channel="1" value="0"/>
        <parameter name="f_preset" type="int" dravon-index="SETUP_PRESET" value="0"/>
        <parameter name="g_learning" type="int" dravon-index="SETUP_NOISEGATE_LEARN" value="1"/>
      </parameter-set>)",
                 0, &setups);
    runner->setEnabled (false);
    auto& m = built->getParameterChangeManager();

    // Two meter blocks, one per channel: input levels at 1 and 3, input clips at 9 and 10,
    // attenuations at 13 and 14.
    m.observe (decoded<dravon::protocol::InformationMessage> (*dravon, { 5, 10, 0, 11, 0, 0, 0, 0, 0, 0, 1, 0, 0, 7, 8 }));
    // A preset chunk of channel 1 holding the first 60 positions.
    dravon::Report chunk {};
    chunk[0] = 2;
    chunk[2] = 1;
    chunk[3] = 1;
    // Positions begin after the four leading bytes, so position p lies at byte 4 + p. This holds
    // here only while the gain's position is below 60, the length of the chunk.
    chunk[(size_t) (4 + positionOf ("PARAM_SIMUAMP_GAIN"))] = 66;
    auto preset = std::make_unique<dravon::protocol::FullPresetMessage>();
    preset->processMessage (*dravon, chunk);
    m.observe (dravon::Dravon::IncomingMessageEvent (std::move (preset), *dravon));
    m.observe (decoded<dravon::protocol::orvel::ChangePresetMessage> (*dravon, { 4, 101, 5 }));
    m.observe (decoded<dravon::protocol::NoiseGateLearnChangedMessage> (*dravon, { 4, 57 }));

    std::vector<std::pair<juce::String, int>> writes;
    for (const auto& command : built->getCommands())
        if (auto* change = dynamic_cast<ChangeParameterValue*> (command.get()))
            writes.emplace_back (change->getParameter().getName(), change->getValue());
    // The meter report gives 10 and 11 as input levels, 7 as attenuation of channel 0 and 1 as
    // input clip of channel 1. The 8 for channel 1's attenuation has no parameter in the template
    // and leads to no write. The learn report [4, 57] carries no value of its own; it sets the
    // flag back from 1 to 0.
    EXPECT_EQ (writes, (std::vector<std::pair<juce::String, int>> {
                           { "a_in0", 10 }, { "b_attenuation0", 7 }, { "c_in1", 11 }, { "d_clip1", 1 },
                           { "e_gain1", 66 }, { "f_preset", 5 }, { "g_learning", 0 } }));
}

TEST_F (ParameterSync, ASetGivenThroughTheBaseModelStillReachesTheManagers)
{
    start ("lunet");
    ASSERT_EQ (manager().getParameters (IntParameterValue::Parameter).count (dravon::symbolic::PARAM_EQ_MODE), 1u);
    // Holding the old set keeps its parameters alive after the replacement, so that the edit at
    // the end can show that they are cut off from the manager.
    auto old = built->getParameterSet();

    // Code that only knows parameter-set models must not leave the unit bound to the old set.
    model::ParameterSetModel& base = *built;
    // The call goes through the base class on purpose: it must reach the overriding version, which
    // binds the managers to the new, empty set.
    base.setParameterSet (std::make_shared<model::ParameterSet> ("dravon", "generic-dravon"));

    EXPECT_TRUE (manager().getParameters (IntParameterValue::Parameter).empty());
    runner->setEnabled (false);
    dynamic_cast<model::NumericalParameter<int>&> (*old->getParameter (hw + "eqMode")).setValue (12);
    EXPECT_TRUE (built->getCommands().empty()) << "a parameter of the replaced set is no longer sent";
}

TEST_F (ParameterSync, CommandsQueuedForAReplacedSetRunWithoutTouchingFreedParameters)
{
    // Per case: how long reported changes are gathered (0: one command each, else a batch).
    for (int delayMs : { 0, 50 })
    {
        SCOPED_TRACE (delayMs);
        // Firmware before 4.13 sends a speaker name in one report.
        start ("lunet", delayMs, false, 4, 12);
        const auto position = (std::uint8_t) positionOf ("PARAM_EQ_MODE");
        auto& m = manager();

        // This edit and the two reports put three commands in the queue: a send of 50, a write of
        // 44 into the read-only parameter and a new name for speaker0. All of them refer to
        // parameters of the set that is about to be replaced.
        parameter ("eqMode").setValue (50);
        m.observe (decoded<dravon::protocol::ParameterChangedMessage> (*dravon, { 1, (std::uint8_t) positionOf ("PARAM_SIMUAMP_PRESENCE"), 44 }));
        m.observe (decoded<dravon::protocol::SpeakerNameChangedMessage> (*dravon, { 4, 15, 0, 'a', '.', 'w', 'a', 'v' }));
        // With no delay this is true at once; with 50 ms it waits until the gathered change has
        // been posted, so that both rounds replace the set with the same number of commands
        // queued.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! m.hasPendingChanges(); }, 5000));
        ASSERT_EQ (built->getCommands().size(), 3u);

        // Nothing else holds the old set: replacing it frees it unless the queue keeps it.
        built->setParameterSet (std::make_shared<model::ParameterSet> ("dravon", "generic-dravon"));

        runner->setEnabled (true);
        built->notifyCommandPending();
        ASSERT_TRUE (runQueue());
        const auto frames = parameterFrames();
        ASSERT_EQ (frames.size(), 1u) << "the edit made before the set was replaced still reaches the unit";
        EXPECT_EQ (frames[0][1], position);
        EXPECT_EQ (frames[0][2], 50);

        // Taken down from the user to the used: the runner works on the model and the model on the
        // unit. Draining the queue afterwards keeps messages of this round from arriving in the
        // next one.
        runner.reset();
        built.reset();
        dravon.reset();
        testsupport::drainMessageQueue();
    }
}

TEST_F (ParameterSync, TheNoiseGateLearnTriggerOfASetThatOutlivesItsModelDoesNothing)
{
    connect ("lunet");
    buildAndRun (learnTemplate);
    // The set, and with it the trigger, lives on through this pointer, while the model and its
    // runner are destroyed. The change to 1 then still fires the trigger, which must find no model
    // to post to.
    auto set = built->getParameterSet();
    runner.reset();
    built.reset();
    unit->clearWrittenReports();

    dynamic_cast<model::NumericalParameter<int>&> (*set->getParameter ("learn")).setValue (1);
    testsupport::drainMessageQueue();
    EXPECT_FALSE (wroteCommand (56));
}

TEST_F (ParameterSync, AnEditedSetupValueReachesTheUnitInItsFamilysForm)
{
    struct Case
    {
        const char* unitModel;
        std::uint8_t mode; // the two-channel unit takes setup items as parameter frames
    };
    for (const auto& c : { Case { "lunet", 12 }, Case { "orvel", 1 } })
    {
        SCOPED_TRACE (c.unitModel);
        connect (c.unitModel);
        juce::String name;
        int position = -1;
        // Finds the setup item with the lowest hardware position, whatever its name, so the test
        // does not depend on one that both units share. Entries with a negative position have no
        // place in the unit and are skipped; a position of -1 means none has been found yet.
        for (const auto& [entry, hardware] : dravon->getHardwareDescription().setupDictionary->getNamesWithIndices())
            if (hardware >= 0 && (position < 0 || hardware < position))
                std::tie (name, position) = std::make_pair (entry, hardware);
        ASSERT_GE (position, 0);
        buildAndRun ("<parameter-set name=\"dravon\" type=\"t\"><parameter name=\"item\" type=\"int\" dravon-index=\"" + name
                     + "\" min=\"0\" max=\"127\" value=\"1\"/></parameter-set>");
        // Lets commands that building may have posted finish first, so that clearing the reports
        // afterwards leaves only the edit to be counted.
        ASSERT_TRUE (runQueue());
        unit->clearWrittenReports();

        dynamic_cast<model::NumericalParameter<int>&> (*built->getParameterSet()->getParameter ("item")).setValue (77);
        ASSERT_TRUE (runQueue());
        const auto frames = parameterFrames();
        ASSERT_EQ (frames.size(), 1u);
        EXPECT_EQ (frames[0][0], c.mode);
        // Checks the value where the unit stores it, by item position. This holds for both forms,
        // although the two-channel unit receives the item in a parameter frame.
        EXPECT_EQ (unit->getSetup (position), 77);

        runner.reset();
        built.reset();
        dravon.reset();
        testsupport::drainMessageQueue();
    }
}
