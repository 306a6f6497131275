/*
 * Runs the preset commands against a simulated unit and compares three things: the frames the unit
 * received, the preset list the program keeps, and the status and reason the command ends with. A
 * test connects a unit, which also loads the list and clears the recorded frames, then runs or
 * posts a command and looks at the result. Failures are provoked by limiting the write
 * acknowledgements or by silencing the unit from a chosen message on. The order of the slots in a
 * move is checked separately, without a unit.
 */
#include "ModelCommandFixture.h"

#include <VxDravonHardware/PresetManager.h>
#include <VxDravonModel/PresetCommands.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

using namespace dravonmodel;
using dravon::FullPresetDescription;
using Frames = std::vector<std::vector<int>>;

namespace
{
/** Keeps every message it shows (a reset clears the message: that is not kept); steps are
    read from the bar itself. */
struct RecordingBar : common::ProgressBar
{
    // In the order shown, repeats included, so a test can compare the whole sequence.
    juce::StringArray messages;

protected:
    void stepChanged() override {}
    void minMaxChanged() override {}
    void enableChanged() override {}
    void modeChanged() override {}
    void setMessage (MessageType, const juce::String& text, MessageFormat) override
    {
        if (text.isNotEmpty())
            messages.add (text);
    }
};

// Puts a recording bar where the move command looks for its overall progress.
struct RecordingProvider : common::DefaultProgressBarProvider
{
    RecordingProvider()
    {
        auto owned = std::make_unique<RecordingBar>();
        // Taken before the move below empties the owner. The pointer is good as long as the
        // provider holds the bar.
        overall = owned.get();
        registerProgressBar (MovePresetsCommand::overallProgressContextName_, std::move (owned));
    }
    RecordingBar* overall;
};

/** The program's own user messages, published for the duration of a test. */
struct ProgramMessages
{
    ProgramMessages()
    {
        const auto file = juce::File (VX_ORRINET_RESOURCES).getChildFile ("config/usermessages.xml");
        juce::MemoryBlock block;
        // True only if the file could be read and also parsed. A constructor cannot use a fatal
        // assertion, so the test checks this flag itself.
        loaded = file.loadFileAsData (block) && library.load ({ block });
        // A scope of its own keeps the registration away from other tests. It is popped in the
        // destructor's body, before the library member it refers to is destroyed.
        common::ServiceLocator::instance().pushScope();
        common::ServiceLocator::instance().registerServiceInstance<common::UserMessageLibrary> (common::UserMessageLibrary::serviceKey,
                                                                                                &library, false);
    }
    ~ProgramMessages() { common::ServiceLocator::instance().popScope(); }

    common::DefaultUserMessageLibrary library;
    bool loaded = false;
};

struct PresetCommands : dravonmodeltest::ModelCommandTest
{
    // Call this before anything else in a test: it reads the whole list once, so the presets have
    // their names "PRESET 1" and so on, and then forgets the frames of that reading. What
    // commandFrames() returns afterwards belongs to the command under test.
    void connectUnit (const std::string& modelName)
    {
        connectModel (modelName);
        // The unit reports exactly the positions this model's dictionary knows, so that a full
        // preset ends where the unit expects it to.
        int highest = -1;
        // Positions count from 0, hence the + 1 below. Entries with position -1 do not raise the
        // maximum, and a dictionary without positions gives a count of 0.
        for (const auto& entry : dravon->getHardwareDescription().parameterDictionary->getNamesWithIndices())
            highest = std::max (highest, entry.second);
        unit->setParameterCount (highest + 1);
        // With -1 a batch of three writes goes through. The test of a failing write sets 1
        // instead, so that only the first preset is acknowledged.
        unit->setPresetWriteAcknowledgements (-1);
        ASSERT_TRUE (presets().loadPresets (10000));
        unit->clearWrittenReports();
    }

    dravon::PresetManager& presets() { return dravon->getPresetManager(); }

    /** A preset with a value for every parameter the unit knows, on each of its instances. */
    FullPresetDescription fullPreset (const juce::String& name, int mode, int base) const
    {
        // The mask keeps a value within 0 to 127: base 40 at position 100 gives 140, stored as 12.
        // The second instance is one higher than the first, so mixing up the two would show.
        // Entries without a position, or whose position has no symbolic index, are left out.
        const auto& dictionary = *dravon->getHardwareDescription().parameterDictionary;
        const size_t instances = dravon->getHardwareDescription().type == 6 ? 2 : 1;
        std::vector<FullPresetDescription::Values> values (instances);
        for (size_t instance = 0; instance < instances; ++instance)
            for (const auto& entry : dictionary.getNamesWithIndices())
                if (entry.second >= 0)
                    if (const auto symbolic = dictionary.symbolicOf (entry.second))
                        values[instance][*symbolic] = (base + entry.second + (int) instance) & 0x7F;
        // The speaker names are derived from the preset's name, so "Crunch" comes with
        // "Crunch-0.wav" and "Crunch-1.wav" and a test can tell whose they are.
        return FullPresetDescription ({ mode, name }, values, name + "-0.wav", name + "-1.wav");
    }

    /** The frames with this mode and second byte, cut to @p length bytes. */
    Frames framesOf (int mode, int second, size_t length) const
    {
        // A negative second byte matches any frame of that mode. Otherwise @p length must be at
        // least 2, because the comparison is made on the frames after they were cut.
        Frames found;
        for (const auto& frame : commandFrames (length))
            if (frame[0] == mode && (second < 0 || frame[1] == second))
                found.push_back (frame);
        return found;
    }

    // The head needs at least two entries. Those two are compared, and the size of the head only
    // sets the length the frames are cut to.
    bool wasWritten (std::vector<int> head) const { return ! framesOf (head[0], head[1], head.size()).empty(); }

    /** The unit stops answering once the command posts its n-th message (counted from 1),
        before that message reaches it. */
    void silenceFromMessage (int n)
    {
        // The count starts here, so call this after connectUnit() and right before running the
        // command. The comparison is for equality, so the unit is silenced once, at message n. The
        // observer is a member because it has to go on counting after this function has returned.
        messagesPosted = 0;
        silencer.setFunction ([this, n] (const model::CommandInputEvent& e) {
            if (e.type == model::CommandInputEvent::inputStarted && ++messagesPosted == n)
                unit->setSilent (true);
        });
        model.getInputEventSubject().registerObserver (&silencer);
    }

    // Slots count from 0 while the unit's default names count from 1: slot 4 is "PRESET 5" at
    // first. The names come from the program's list, not from the unit, and a slot outside the
    // list throws.
    juce::StringArray names (std::initializer_list<int> slots)
    {
        juce::StringArray result;
        for (int slot : slots)
            result.add (presets().getPresets().at ((size_t) slot).name);
        return result;
    }

    common::ObserverFunction<model::CommandInputEvent> silencer;
    int messagesPosted = 0;
};
} // namespace

//==============================================================================
TEST (PresetMoves, SourcesBeforeTheDestinationEndJustBeforeItAndTheOthersStartAtIt)
{
    using Moves = MovePresetsCommand::Moves;
    struct Case
    {
        const char* name;
        int destination;
        std::list<int> sources;
        Moves moves;
    };
    // Each pair is source, then target. Sources before the destination are placed downwards from
    // destination - 1, the highest first; the others upwards from the destination, the lowest
    // first. This order matters because a move overwrites its target. In "all before", 3 goes to 5
    // before 1 lands on 3, and in "all at or after", 6 goes to 5 before 8 lands on 6.
    const Case cases[] {
        { "both sides", 6, { 9, 2, 5 }, { { 5, 5 }, { 2, 4 }, { 9, 6 } } },
        { "all at or after", 4, { 8, 4, 6 }, { { 4, 4 }, { 6, 5 }, { 8, 6 } } },
        { "all before", 6, { 1, 3, 2 }, { { 3, 5 }, { 2, 4 }, { 1, 3 } } },
        { "one source onto itself", 7, { 7 }, { { 7, 7 } } },
        { "nothing to move", 3, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MovePresetsCommand::computeMoves (c.destination, c.sources), c.moves);
    }
}

TEST_F (PresetCommands, MovingSendsThePairsInOrderClosesTheBatchAndReadsTheNamesWithAFiveStepBar)
{
    // Must outlive the command, since the texts expected on the bar are compared word for word.
    ProgramMessages messages;
    ASSERT_TRUE (messages.loaded);
    connectUnit ("pivar");
    RecordingProvider provider;
    model.setProgressBarProvider (&provider);
    int changes = 0;
    common::ObserverFunction<dravon::PresetsChangedEvent> changed (presets(), [&] (const dravon::PresetsChangedEvent&) { ++changes; });

    ASSERT_EQ (run (std::make_unique<MovePresetsCommand> (6, std::list<int> { 9, 2, 5 })), model::Command::statusFinished) << lastReason;

    const int star = dravon->getHardwareDescription().presetCount;
    // The pairs are those of the "both sides" case above. The batch is closed before the names are
    // asked for, and the names are asked for once however many presets move.
    EXPECT_EQ (commandFrames (4), (Frames { { 4, 104, 5, 5 }, { 4, 104, 2, 4 }, { 4, 104, 9, 6 }, { 4, 14, 0, 0 }, { 4, 9, star + 1, 0 } }));

    const auto& bar = *provider.overall;
    EXPECT_EQ (bar.getNumberOfSteps(), 5);
    EXPECT_EQ (bar.getCurrentStep(), 5);
    EXPECT_EQ (bar.messages, (juce::StringArray { "Moving presets...", "Refreshing the preset list..." }));

    // The simulated unit copies each source over its destination; the list shows what it holds now.
    EXPECT_EQ (changes, 1);
    // Traced through the pairs: 5 onto itself keeps "PRESET 6", 2 to 4 brings "PRESET 3", and 9 to
    // 6 brings "PRESET 10".
    EXPECT_EQ (names ({ 4, 5, 6 }), (juce::StringArray { "PRESET 3", "PRESET 6", "PRESET 10" }));
}

TEST_F (PresetCommands, ResettingClearsTheSlotsInTheGivenOrderThenReadsTheNames)
{
    connectUnit ("pivar");
    ASSERT_EQ (run (std::make_unique<ResetPresetsCommand> (std::list<int> { 4, 1 })), model::Command::statusFinished) << lastReason;

    const int star = dravon->getHardwareDescription().presetCount;
    // 4 comes before 1 because the slots are not sorted. Clearing does not shift anything, so
    // unlike a move it has no order to respect.
    EXPECT_EQ (commandFrames(), (Frames { { 4, 105, 4 }, { 4, 105, 1 }, { 4, 14, 0 }, { 4, 9, star + 1 } }));
    // Slot 0 was not cleared and shows that the others keep their names.
    EXPECT_EQ (names ({ 0, 1, 4 }), (juce::StringArray { "PRESET 1", "INIT", "INIT" }));
}

TEST_F (PresetCommands, SlotsTheUnitDoesNotHaveFailBeforeAnythingIsSent)
{
    connectUnit ("pivar");
    const int star = dravon->getHardwareDescription().presetCount;
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<model::Command>()> make;
    };
    // The ordinary presets are slots 0 to star - 1, and the star preset sits at slot star.
    // Resetting therefore fails from star on, while retrieving fails only from star + 1. In the
    // first row 3 is a valid slot, yet nothing is sent for it either. In the third row the two
    // sources before slot 1 would go to 0 and then to -1.
    const Case cases[] {
        { "reset beyond the presets", [&] { return std::make_unique<ResetPresetsCommand> (std::list<int> { 3, star }); } },
        { "reset of a negative slot", [] { return std::make_unique<ResetPresetsCommand> (std::list<int> { -1 }); } },
        { "repeated sources pushed below slot 0", [] { return std::make_unique<MovePresetsCommand> (1, std::list<int> { 0, 0 }); } },
        { "move from beyond the presets", [&] { return std::make_unique<MovePresetsCommand> (2, std::list<int> { star + 3 }); } },
        { "retrieve beyond the star preset", [&] { return std::make_unique<RetrievePresetCommand> (std::vector<int> { star + 1 }); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        unit->clearWrittenReports();
        EXPECT_EQ (run (c.make()), model::Command::statusFailed);
        EXPECT_TRUE (lastReason.contains ("is not on the unit")) << lastReason;
        EXPECT_TRUE (commandFrames().empty());
    }
}

TEST_F (PresetCommands, WritingPresetsSendsEachInOrderThenUpdatesTheListOnceThenClosesTheBatch)
{
    connectUnit ("pivar");
    RecordingBar bar;
    std::vector<FullPresetDescription> written { fullPreset ("Clean", 0, 1), fullPreset ("Crunch", 1, 20), fullPreset ("Lead", 2, 40) };

    int changes = 0;
    // Starts as true so that the check below also fails if the list is never updated.
    bool batchClosedBeforeUpdate = true;
    size_t namesWrittenAtUpdate = 0;
    // Records what the unit had received at the moment of the update: the three names had to be
    // there already, and the end of the batch not yet.
    common::ObserverFunction<dravon::PresetsChangedEvent> changed (presets(), [&] (const dravon::PresetsChangedEvent&) {
        ++changes;
        batchClosedBeforeUpdate = wasWritten ({ 4, 14 });
        namesWrittenAtUpdate = framesOf (3, -1, 2).size();
    });

    auto command = std::make_unique<ChangePresetCommand> (std::vector<int> { 7, 2, 11 }, written, bar);
    // The command sets up the bar when it is constructed, one step per preset, before it runs. It
    // uses the bar by reference, so the bar has to outlive it.
    EXPECT_EQ (bar.getNumberOfSteps(), 3);
    EXPECT_EQ (bar.getCurrentStep(), 0);
    ASSERT_EQ (run (std::move (command)), model::Command::statusFinished) << lastReason;

    EXPECT_EQ (framesOf (3, -1, 2), (Frames { { 3, 7 }, { 3, 2 }, { 3, 11 } })) << "the name frames, one per preset in order";
    ASSERT_FALSE (commandFrames().empty());
    EXPECT_EQ (commandFrames (2).back(), (std::vector<int> { 4, 14 }));
    EXPECT_EQ (bar.getCurrentStep(), 3);
    EXPECT_EQ (bar.messages, (juce::StringArray { "Clean", "Crunch", "Lead" }));

    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (batchClosedBeforeUpdate);
    EXPECT_EQ (namesWrittenAtUpdate, 3u);
    EXPECT_EQ (names ({ 7, 2, 11 }), (juce::StringArray { "Clean", "Crunch", "Lead" }));
    EXPECT_EQ (presets().getPresets()[7].mode, 0);
    EXPECT_EQ (presets().getPresets()[11].mode, 2);

    const auto stored = unit->getPreset (2);
    // The unit holds names in capitals, while the program's list keeps "Crunch" as it was given.
    EXPECT_EQ (stored.name, "CRUNCH");
    EXPECT_EQ (stored.speakerNames[1], "Crunch-1.wav");
}

TEST_F (PresetCommands, APresetWriteThatFailsLeavesTheListAloneAndSendsNoEndOfBatch)
{
    connectUnit ("pivar");
    // The first preset succeeds and the second runs into the timeout set below, which is kept
    // short because the test has to wait for it.
    unit->setPresetWriteAcknowledgements (1);  // the second preset is never acknowledged
    RecordingBar bar;
    const auto before = presets().getPresets();
    int changes = 0;
    common::ObserverFunction<dravon::PresetsChangedEvent> changed (presets(), [&] (const dravon::PresetsChangedEvent&) { ++changes; });

    auto command = std::make_unique<ChangePresetCommand> (std::vector<int> { 7, 2, 11 },
                                                          std::vector<FullPresetDescription> { fullPreset ("Clean", 0, 1), fullPreset ("Crunch", 1, 20),
                                                                                               fullPreset ("Lead", 2, 40) },
                                                          bar);
    command->setTimeoutMs (400);
    EXPECT_EQ (run (std::move (command)), model::Command::statusFailed);

    EXPECT_FALSE (lastReason.isEmpty());
    EXPECT_EQ (framesOf (3, -1, 2), (Frames { { 3, 7 }, { 3, 2 } })) << "the third preset is never written";
    EXPECT_FALSE (wasWritten ({ 4, 14 }));
    EXPECT_EQ (changes, 0);
    // The list is updated after the last preset only, so even slot 7, which did reach the unit,
    // keeps its old entry here.
    EXPECT_EQ (presets().getPresets(), before);
    EXPECT_EQ (unit->getPreset (7).name, "CLEAN") << "what the unit did stays done";
}

TEST_F (PresetCommands, MismatchedPresetListsFailWithAReason)
{
    connectUnit ("pivar");
    RecordingBar bar;
    // Two slots with one preset. The lists are compared before the first frame, so slot 1 is not
    // written although it has its preset.
    EXPECT_EQ (run (std::make_unique<ChangePresetCommand> (std::vector<int> { 1, 2 }, std::vector<FullPresetDescription> { fullPreset ("One", 0, 1) }, bar)),
               model::Command::statusFailed);
    EXPECT_EQ (lastReason, "Each preset slot needs one preset");
    EXPECT_TRUE (commandFrames().empty());
}

TEST_F (PresetCommands, TheStarPresetsNameIsStoredInItsOwnCaseOnlyAfterTheCommandHasEnded)
{
    connectUnit ("pivar");
    const auto starBefore = presets().getStarPresetName();
    // A text no preset has, which tells the wait below that the command has not ended yet.
    juce::String starAtEnd = "unset";
    common::ObserverFunction<model::CommandExecutionEvent> ended ([&] (const model::CommandExecutionEvent&) { starAtEnd = presets().getStarPresetName(); });

    {
        model::Editor editor (model);
        editor.post (std::make_unique<ChangeStarPresetCommand> (fullPreset ("Mixed Case", 1, 5)), &ended);
    }
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return starAtEnd != "unset"; }, 10000));
    EXPECT_EQ (starAtEnd, starBefore) << "not yet stored when the command ends";
    // A second wait is needed because the name is stored by a later turn of the message loop,
    // after the observers were told of the end.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return presets().getStarPresetName() == "Mixed Case"; }, 5000));

    const auto star = unit->getPreset (unit->getPresetCount());
    EXPECT_EQ (star.name, "MIXED CASE");
    EXPECT_EQ (star.speakerNames[0], "Mixed Case-0.wav");
    // The end of the batch belongs to writing numbered presets; a star preset is sent without it.
    EXPECT_FALSE (wasWritten ({ 4, 14 }));
}

TEST_F (PresetCommands, TheStarPresetsNameIsReadIntoTheList)
{
    connectUnit ("pivar");
    // Changed directly in the unit, behind the program's back, so the new name can only get into
    // the list through the command.
    auto star = unit->getPreset (unit->getPresetCount());
    star.name = "WARM STAR";
    unit->setPreset (unit->getPresetCount(), star);

    ASSERT_EQ (run (std::make_unique<GetStarPresetNameCommand>()), model::Command::statusFinished) << lastReason;
    EXPECT_EQ (presets().getStarPresetName(), "WARM STAR");
    // The last byte is the star preset's own slot, so one name is read. The reset and move
    // commands send one more than that and get the whole list.
    EXPECT_EQ (commandFrames(), (Frames { { 4, 9, unit->getPresetCount() } }));
}

TEST_F (PresetCommands, AStarNameReadReplacesOnlyAQueuedStarNameRead)
{
    connectUnit ("pivar");
    // Nothing is taken from the queue, so the commands stay there for the next ones to be compared
    // with.
    runner->setEnabled (false);
    std::vector<int> endedStatus;
    common::ObserverFunction<model::CommandExecutionEvent> ended ([&] (const model::CommandExecutionEvent& e) { endedStatus.push_back (e.command.getStatus()); });

    {
        model::Editor editor (model);
        editor.post (std::make_unique<GetStarPresetNameCommand>(), &ended);
    }
    {
        model::Editor editor (model);
        editor.post (std::make_unique<GetStarPresetNameCommand>());
    }
    EXPECT_EQ (model.getCommands().size(), 1u);
    // The observer was given to the first command only. Its cancellation shows that the newer read
    // took its place, and the queue still holds one.
    EXPECT_EQ (endedStatus, (std::vector<int> { model::Command::statusCancelled }));

    {
        model::Editor editor (model);
        editor.post (std::make_unique<ResetPresetsCommand> (std::list<int> { 1 }));
        editor.post (std::make_unique<RetrievePresetCommand> (std::vector<int> { 1 }));
        editor.post (std::make_unique<MovePresetsCommand> (1, std::list<int> { 2 }));
    }
    EXPECT_EQ (model.getCommands().size(), 4u) << "other preset commands never replace a queued one";

    GetStarPresetNameCommand read;
    // Replacing works between two star name reads only. A reset does not even replace an identical
    // reset, because each one changes the unit.
    EXPECT_TRUE (read.canReplace (GetStarPresetNameCommand()));
    EXPECT_FALSE (read.canReplace (ResetPresetsCommand ({ 1 })));
    EXPECT_FALSE (ResetPresetsCommand ({ 1 }).canReplace (ResetPresetsCommand ({ 1 })));
}

TEST_F (PresetCommands, RetrievedPresetsComeInTheOrderAskedWithTheQueriedNamesExceptOnAnOrvel)
{
    struct Case
    {
        const char* model;
        juce::String expectedName;  // of the preset whose stored name changed after the list was read
    };
    for (const auto& c : { Case { "lunet", "RENAMED" }, Case { "orvel", "PRESET 4" } })
    {
        SCOPED_TRACE (c.model);
        // The previous unit and its runner are released before the next model is connected.
        runner.reset();
        dravon.reset();
        connectUnit (c.model);

        // Done after the list was read, so the unit says "RENAMED" while the list still says
        // "PRESET 4". The expected name thus shows which of the two was used.
        auto renamed = unit->getPreset (3);
        renamed.mode = 2;
        renamed.name = "RENAMED";
        renamed.speakerNames[0] = "first.wav";
        renamed.speakerNames[1] = "second.wav";
        unit->setPreset (3, renamed);

        auto command = std::make_unique<RetrievePresetCommand> (std::vector<int> { 3, 0 });
        // The command is given away when it is posted. The pointer is used only inside the
        // observer, while the command still exists, and the descriptions are copied out there.
        auto* raw = command.get();
        std::vector<FullPresetDescription> retrieved;
        common::ObserverFunction<model::CommandExecutionEvent> ended ([&] (const model::CommandExecutionEvent& e) {
            if (&e.command == raw)
                retrieved = raw->getDescriptionList();
        });
        {
            model::Editor editor (model);
            editor.post (std::move (command), &ended);
        }
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! retrieved.empty(); }, 10000));

        ASSERT_EQ (retrieved.size(), 2u);
        EXPECT_EQ (retrieved[0].descriptor.name, c.expectedName);
        EXPECT_EQ (retrieved[0].speakerName0, "first.wav");
        EXPECT_EQ (retrieved[0].speakerName1, "second.wav");
        EXPECT_EQ (retrieved[1].descriptor.name, "PRESET 1");
        const size_t instances = juce::String (c.model) == "orvel" ? 2 : 1;
        EXPECT_EQ (retrieved[0].values.size(), instances);
        EXPECT_EQ (presets().getPresets()[3].name, "PRESET 4") << "the list is not changed";
        // One request per preset, 3 before 0, as asked for and not sorted.
        EXPECT_EQ (framesOf (4, 107, 3), (Frames { { 4, 107, 3 }, { 4, 107, 0 } }));
    }
}

TEST_F (PresetCommands, AStarPresetWrittenToAChosenUnitNamesThatUnitsStar)
{
    connectUnit ("pivar");
    // With no unit in the model, the command can reach one only through setDravon().
    model.unit = nullptr;  // the model runs the command but the preset goes to the unit chosen for it
    const auto starBefore = presets().getStarPresetName();

    auto command = std::make_unique<ChangeStarPresetCommand> (fullPreset ("Chosen Unit", 1, 5));
    command->setDravon (dravon.get());
    ASSERT_EQ (run (std::move (command)), model::Command::statusFinished) << lastReason;
    // The name is stored after the command has ended, so the finished status alone is too early to
    // look at the list.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty(); }, 5000));

    EXPECT_EQ (unit->getPreset (unit->getPresetCount()).name, "CHOSEN UNIT");
    EXPECT_NE (starBefore, "Chosen Unit");
    EXPECT_EQ (presets().getStarPresetName(), "Chosen Unit");
}

TEST_F (PresetCommands, AMessageThatFailsEndsTheCommandWithItsErrorAndTheListKeepsItsContents)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<DravonBasedModelCommand>()> make;
        int silentFromMessage;  // the unit stops answering from this message of the command on
        bool namesRequested;
    };
    // Silence from the first message ends the command before any names are asked for. Silence from
    // the second lets the request go out but leaves it unanswered. Reading the star name has just
    // one message, which is the request itself, so it is written even there.
    const Case cases[] {
        { "clear never answered", [] { return std::make_unique<ResetPresetsCommand> (std::list<int> { 4, 1 }); }, 1, false },
        { "names not read after the clear", [] { return std::make_unique<ResetPresetsCommand> (std::list<int> { 4, 1 }); }, 2, true },
        { "move never answered", [] { return std::make_unique<MovePresetsCommand> (6, std::list<int> { 9, 2, 5 }); }, 1, false },
        { "names not read after the move", [] { return std::make_unique<MovePresetsCommand> (6, std::list<int> { 9, 2, 5 }); }, 2, true },
        { "star name not read", [] { return std::make_unique<GetStarPresetNameCommand>(); }, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        runner.reset();
        dravon.reset();
        connectUnit ("pivar");
        // The unit's star name differs from the one in the list from here on, so a list refreshed
        // in spite of the failure would be noticed.
        auto star = unit->getPreset (unit->getPresetCount());
        star.name = "NEW STAR";
        unit->setPreset (unit->getPresetCount(), star);

        const auto listBefore = presets().getPresets();
        const auto starBefore = presets().getStarPresetName();
        int changes = 0;
        common::ObserverFunction<dravon::PresetsChangedEvent> changed (presets(), [&] (const dravon::PresetsChangedEvent&) { ++changes; });
        // Set up last, since the calls above still need the unit to answer.
        silenceFromMessage (c.silentFromMessage);

        auto command = c.make();
        command->setTimeoutMs (300);
        EXPECT_EQ (run (std::move (command)), model::Command::statusFailed);
        EXPECT_FALSE (lastReason.isEmpty());
        EXPECT_EQ (! framesOf (4, 9, 2).empty(), c.namesRequested);

        EXPECT_EQ (changes, 0);
        EXPECT_EQ (presets().getPresets(), listBefore);
        EXPECT_EQ (presets().getStarPresetName(), starBefore);
    }
}

TEST_F (PresetCommands, PresetsReadBeforeAFailedReadAreKept)
{
    connectUnit ("pivar");
    // Each preset is read by a message of its own, so the first one asked for, slot 3, arrives and
    // slot 0 does not.
    silenceFromMessage (2);

    auto command = std::make_unique<RetrievePresetCommand> (std::vector<int> { 3, 0 });
    command->setTimeoutMs (300);
    auto* raw = command.get();
    std::vector<FullPresetDescription> retrieved;
    // Stays -1 until the command has ended. The size of the result cannot serve as the signal
    // here, because a failed read could also leave it empty.
    int endStatus = -1;
    common::ObserverFunction<model::CommandExecutionEvent> ended ([&] (const model::CommandExecutionEvent& e) {
        endStatus = e.command.getStatus();
        retrieved = raw->getDescriptionList();
    });
    {
        model::Editor editor (model);
        editor.post (std::move (command), &ended);
    }
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return endStatus != -1; }, 10000));

    EXPECT_EQ (endStatus, model::Command::statusFailed);
    ASSERT_EQ (retrieved.size(), 1u);
    EXPECT_EQ (retrieved[0].descriptor.name, "PRESET 4");
}
