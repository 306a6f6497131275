/*
 * Drives the two Orvel command managers directly, without the XML template: the fixture builds the
 * parameter tree by hand and connects each parameter, and the unit's incoming messages, to the
 * managers. A manager lets one command be in flight and keeps at most one further wish, the
 * latest; a matching report or a failed command ends the wait and lets that wish go out. Some
 * tests take this path through the simulated unit, others call getFromMessageResult themselves to
 * fix the exact order of events. Sending needs the message loop, whereas the in-flight and
 * requested values change at once.
 */
#include "ModelCommandFixture.h"

#include <VxDravonModel/ParameterCommandManagers.h>
#include <VxModel/Parameter.h>

using namespace dravonmodel::orvel;
using Frames = std::vector<std::vector<int>>;

namespace
{
/** An Orvel's model holding the two parameters, each wired to its manager as the template's
    value-changed trigger wires it. */
struct OrvelCommandManagers : dravonmodeltest::ModelCommandTest
{
    // The tree repeats the path raw/hardware/preset and is handed to the model before the managers
    // are created. The observers come last, because their callbacks use both managers.
    void SetUp() override
    {
        connectModel ("orvel");
        auto root = std::make_shared<model::ParameterSet> ("root", "");
        auto raw = std::make_shared<model::ParameterSet> ("raw", "");
        auto hardware = std::make_shared<model::ParameterSet> ("hardware", "");
        auto preset = std::make_shared<model::ParameterSet> ("preset", "");
        current = std::make_shared<model::IntParameter> ("current", "int", "");
        compare = std::make_shared<model::IntParameter> ("compare", "int", "");
        preset->addParameter (current);
        preset->addParameter (compare);
        hardware->addParameterSet (preset);
        raw->addParameterSet (hardware);
        root->addParameterSet (raw);
        model.setParameterSet (root);

        presetManager = std::make_unique<PresetParameterCommandManager> (model);
        compareManager = std::make_unique<CompareParameterCommandManager> (model);
        presetTrigger.setFunction ([this] (const model::ParameterValueChangedEvent& e) { presetManager->parameterChanged (e.parameter); });
        compareTrigger.setFunction ([this] (const model::ParameterValueChangedEvent& e) { compareManager->parameterChanged (e.parameter); });
        current->registerObserver (&presetTrigger);
        compare->registerObserver (&compareTrigger);
        // Both pointers are read anew for each report, so after a test has reset presetManager the
        // dispatcher is given null for it instead of a dangling pointer.
        reports.setFunction ([this] (const dravon::Dravon::IncomingMessageEvent& e) {
            dispatchDravonMessage (e, presetManager.get(), compareManager.get());
        });
        dravon->getIncomingMessageSubject().registerLocked (&reports);
    }

    /** Runs the message loop until the unit has received @p count command frames (bounded),
        then lets anything already queued run as well. */
    Frames framesAfter (size_t count)
    {
        testsupport::runMessageLoopUntil ([&] { return commandFrames().size() >= count; }, 5000);
        testsupport::runMessageLoopFor (30);
        return commandFrames();
    }

    /** Runs until the manager has nothing in flight (bounded). */
    bool settles (const ParameterCommandManagerBase& manager)
    {
        return testsupport::runMessageLoopUntil ([&] { return manager.getInFlight() == ParameterCommandManagerBase::none; }, 5000);
    }

    std::shared_ptr<model::IntParameter> current, compare;
    std::unique_ptr<PresetParameterCommandManager> presetManager;
    std::unique_ptr<CompareParameterCommandManager> compareManager;
    // Members are destroyed in reverse order, so these observers go before the managers their
    // callbacks use and before the parameters they are registered with.
    common::ObserverFunction<model::ParameterValueChangedEvent> presetTrigger, compareTrigger;
    common::ObserverFunction<dravon::Dravon::IncomingMessageEvent> reports;
};
} // namespace

TEST_F (OrvelCommandManagers, QuickSelectionsSendTheFirstThenOnlyTheLatestOnceTheUnitConfirms)
{
    unit->setReportsSelections (false);
    current->setValue (5);
    current->setValue (6);
    current->setValue (7);
    // These values are already set before the message loop has run: 5 was taken as the command in
    // flight, 6 became the waiting wish and 7 overwrote it.
    EXPECT_EQ (presetManager->getInFlight(), 5);
    EXPECT_EQ (presetManager->getRequested(), 7);

    EXPECT_EQ (framesAfter (1), (Frames { { 4, 101, 5 } }));

    unit->queueReport ({ 4, 101, 5 });
    EXPECT_EQ (framesAfter (2), (Frames { { 4, 101, 5 }, { 4, 101, 7 } }));
    // The confirmation of 5 moved 7 from requested to in flight, which leaves the waiting place
    // empty.
    EXPECT_EQ (presetManager->getInFlight(), 7);
    EXPECT_EQ (presetManager->getRequested(), ParameterCommandManagerBase::none);

    unit->queueReport ({ 4, 101, 7 });
    EXPECT_TRUE (settles (*presetManager));
    EXPECT_EQ (current->getValue(), 7);
    EXPECT_EQ (unit->getSelectedPreset(), 7);
    EXPECT_EQ (commandFrames().size(), 2u) << "6 is never sent";
}

TEST_F (OrvelCommandManagers, UnitReportsWhileIdleSetTheParameterAndSendNothing)
{
    // The preset trigger observes the same parameter, so writing the reported 9 also calls
    // parameterChanged. The manager has to tell its own write from a user's, or it would send 9
    // straight back to the unit.
    int changes = 0;
    common::ObserverFunction<model::ParameterValueChangedEvent> counter (*current, [&] (const model::ParameterValueChangedEvent&) { ++changes; });

    presetManager->getFromMessageResult (9);
    EXPECT_EQ (current->getValue(), 9);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (presetManager->getInFlight(), ParameterCommandManagerBase::none);

    compareManager->getFromMessageResult (1);
    EXPECT_EQ (compare->getValue(), 1);

    testsupport::runMessageLoopFor (50);
    EXPECT_TRUE (commandFrames().empty());
    EXPECT_TRUE (model.getCommands().empty());
}

TEST_F (OrvelCommandManagers, AReportOfAnotherValueWhileACommandIsInFlightIsIgnored)
{
    unit->setReportsSelections (false);
    current->setValue (5);
    ASSERT_EQ (framesAfter (1), (Frames { { 4, 101, 5 } }));

    // While 5 is awaited, a report of 3 neither ends the wait nor overwrites the parameter;
    // otherwise a late report would undo the user's newer selection.
    presetManager->getFromMessageResult (3);
    EXPECT_EQ (current->getValue(), 5);
    EXPECT_EQ (presetManager->getInFlight(), 5);

    // A later wish waits; the confirmation of 5 lets it go.
    current->setValue (8);
    presetManager->getFromMessageResult (5);
    EXPECT_EQ (framesAfter (2), (Frames { { 4, 101, 5 }, { 4, 101, 8 } }));
}

TEST_F (OrvelCommandManagers, CompareSendsItsFlagAndIsConfirmedByTheUnitsZeroOrOne)
{
    struct Case
    {
        int value;
        int flag;
    };
    // Each value differs from the one before it, so every round is a real change. The 2 goes out
    // as flag 1, and the unit's answer 1 must count as its confirmation: a manager comparing 1
    // with 2 would wait on, and one copying the answer would turn the 2 into 1.
    for (const auto& c : { Case { 1, 1 }, Case { 0, 0 }, Case { 2, 1 }, Case { 0, 0 } })
    {
        SCOPED_TRACE (c.value);
        unit->clearWrittenReports();
        compare->setValue (c.value);
        EXPECT_EQ (framesAfter (1), (Frames { { 4, 116, c.flag } }));
        // The simulated Orvel reports its new state; that report ends the wait, even for 2.
        EXPECT_TRUE (settles (*compareManager));
        EXPECT_EQ (unit->isComparing(), c.flag == 1);
        EXPECT_EQ (compare->getValue(), c.value) << "the unit's report does not overwrite the wish";
    }
}

TEST_F (OrvelCommandManagers, ACommandThatCouldNotBeSentLetsTheWaitingWishGo)
{
    auto* connected = model.unit;
    model.unit = nullptr;  // the commands fail: nothing reaches a unit
    int posts = 0;
    // Counts posted commands, since with no unit there are no frames to count. 5 is posted and
    // fails, and its end posts the waiting 6, which fails too: two posts, then nothing in flight
    // and nothing requested.
    common::ObserverFunction<model::CommandPendingEvent> posted (model, [&] (const model::CommandPendingEvent&) { ++posts; });

    current->setValue (5);
    current->setValue (6);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty() && presetManager->getInFlight() == ParameterCommandManagerBase::none; }, 5000));
    EXPECT_EQ (posts, 2) << "the waiting 6 was posted after 5 failed";
    EXPECT_EQ (presetManager->getRequested(), ParameterCommandManagerBase::none);

    // Not stuck: the next selection goes out.
    model.unit = connected;
    // A manager that still held 5 or 6 in flight would only store the 7 as a wish, and no frame
    // would be written.
    current->setValue (7);
    EXPECT_EQ (framesAfter (1), (Frames { { 4, 101, 7 } }));
    EXPECT_TRUE (settles (*presetManager));
}

TEST_F (OrvelCommandManagers, AManagerDestroyedWithItsCommandQueuedIsNotCalledBack)
{
    // With the runner disabled the command stays in the queue while its manager is destroyed. When
    // it runs later, it still has to send its frame, but its end must not be told to the manager
    // that is gone.
    runner->setEnabled (false);
    current->setValue (5);
    ASSERT_EQ (model.getCommands().size(), 1u);
    presetManager.reset();

    runner->setEnabled (true);
    model.notifyCommandPending();
    EXPECT_EQ (framesAfter (1), (Frames { { 4, 101, 5 } }));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty(); }, 5000));
}
