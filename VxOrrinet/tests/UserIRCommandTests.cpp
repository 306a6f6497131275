/*
 * Runs the select and retrieve commands for user impulse responses against a simulated unit and
 * checks what reaches it. A test builds a UserIR for a unit slot or a computer file, runs the
 * command through the session fixture, and compares its status and reason with the parameter
 * writes and transfers recorded on the simulated side. Recorded writes have to be cleared before
 * the step under test, or earlier ones would be counted too. The last tests cover the simulator's
 * block check, a model whose selection goes through parameters instead, and the conversions
 * between banks, slots and descriptions.
 */
#include "UserIRFixtures.h"

#include <VxOrrinet/UserIRCommands.h>

#include <VxDravonHardware/AudioDataMessages.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
using namespace remote;
using dravon::symbolic::ParameterIndex;
using UserIR = ecosystemgui::UserIRHandler::UserIR;

// The description alone carries the slot: "Bank2_7" means bank value 2 and slot 7. The name stays
// unset, since selecting a slot works without it.
UserIR unitIR (const juce::String& description)
{
    UserIR ir;
    ir.location = ecosystemgui::UserIRHandler::Device;
    ir.description = description;
    return ir;
}

// The full path goes into the description, and the failure reasons checked below quote that same
// path.
UserIR computerIR (const juce::File& file)
{
    UserIR ir;
    ir.location = ecosystemgui::UserIRHandler::Computer;
    ir.name = file.getFileNameWithoutExtension();
    ir.description = file.getFullPathName();
    return ir;
}

struct UserIRCommandTest : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests need not ask
        // again whether the session came up.
        ASSERT_TRUE (fixture.isReady());
        fixture.simulated().clearWrittenReports();
    }

    // Has the same shape as the entries of parameterWrites(), so expected and recorded lists can
    // be compared directly.
    std::pair<int, int> write (ParameterIndex index, int value) { return { fixture.hardwareIndex (index), value }; }
    const model::ParameterSet* handlerSet() { return fixture.unitSet()->getParameterSetReference ("user-ir-handler").get(); }

    orrinettest::UserIRSession fixture;
};

TEST_F (UserIRCommandTest, AStoredIRIsSelectedByPreviewSwitchThenBankThenSlotOfTheSpeaker)
{
    using namespace dravon::symbolic;
    // The speaker picks the parameter pair: speaker 1 uses FOLDER_IR_1 and WAVE1, speaker 0 uses
    // FOLDER_IR_0 and WAVE0. The preview switch is common to both and is set to 0 first.
    struct Case
    {
        const char* ir;
        int speaker;
        std::vector<std::pair<ParameterIndex, int>> writes;
    } cases[] = {
        { "Bank2_7", 1, { { PARAM_SIMUHP_PREVIEW, 0 }, { PARAM_SIMUHP_FOLDER_IR_1, 2 }, { PARAM_SIMUHP_WAVE1, 7 } } },
        { "Bank0_1", 0, { { PARAM_SIMUHP_PREVIEW, 0 }, { PARAM_SIMUHP_FOLDER_IR_0, 0 }, { PARAM_SIMUHP_WAVE0, 1 } } },
        { "Bank3_12", 1, { { PARAM_SIMUHP_PREVIEW, 0 }, { PARAM_SIMUHP_FOLDER_IR_1, 3 }, { PARAM_SIMUHP_WAVE1, 12 } } },
    };
    for (const auto& c : cases)
    {
        fixture.simulated().clearWrittenReports();
        ASSERT_TRUE (fixture.run<SelectDravnoUserIRCommand> (handlerSet(), unitIR (c.ir), c.speaker));
        EXPECT_EQ (fixture.status, model::Command::statusFinished) << fixture.reason;
        std::vector<std::pair<int, int>> expected;
        for (const auto& w : c.writes)
            expected.push_back (write (w.first, w.second));
        // Comparing whole vectors pins order and number as well as values, so an extra or swapped
        // write fails the case.
        EXPECT_EQ (fixture.parameterWrites(), expected) << c.ir;
    }
}

TEST_F (UserIRCommandTest, ANewSelectionDropsOneStillQueuedButNeverARetrieval)
{
    const UserIR first = unitIR ("Bank0_1"), second = unitIR ("Bank1_5");
    SelectDravnoUserIRCommand a (handlerSet(), first, 0), b (handlerSet(), second, 0);
    SelectComputerUserIRCommand c (computerIR (fixture.folder().getChildFile ("Plate.wav")), {}, handlerSet(), nullptr);
    // The retrievals differ only in their second argument, and still neither a selection nor
    // another retrieval may replace one.
    RetrieveUserIRDataCommand r (1, 0), s (1, 1);
    EXPECT_TRUE (b.canReplace (a));
    EXPECT_TRUE (c.canReplace (a));
    EXPECT_TRUE (a.canReplace (c));
    EXPECT_FALSE (a.canReplace (r));
    EXPECT_FALSE (r.canReplace (s));

    // Both posted at once: only the second reaches the unit.
    int ended = 0, dropped = 0;
    // A dropped command reports its end too, with a status other than finished. That is why the
    // wait below expects two ends although one selection is carried out.
    common::ObserverFunction<model::CommandExecutionEvent> observer ([&] (const model::CommandExecutionEvent& event)
    {
        ++ended;
        dropped += event.command.getStatus() == model::Command::statusFinished ? 0 : 1;
    });
    {
        model::Editor editor (*fixture.session().getDravonModel());
        editor.post<SelectDravnoUserIRCommand> (&observer, handlerSet(), first, 0);
        editor.post<SelectDravnoUserIRCommand> (&observer, handlerSet(), second, 0);
    }
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended == 2; }, 20000));
    // The first selection would write bank value 0 here and the second writes 1, so a list holding
    // just 1 shows that the first never got as far as its bank.
    const int folder = fixture.hardwareIndex (dravon::symbolic::PARAM_SIMUHP_FOLDER_IR_0);
    std::vector<int> banks;
    for (const auto& w : fixture.parameterWrites())
        if (w.first == folder)
            banks.push_back (w.second);
    EXPECT_EQ (banks, std::vector<int> { 1 });
    EXPECT_EQ (dropped, 1);
}

TEST_F (UserIRCommandTest, AComputerFileIsConvertedThenPreviewedInBankFiveSlotZero)
{
    ASSERT_TRUE (fixture.run<SelectComputerUserIRCommand> (computerIR (fixture.folder().getChildFile ("sub/Spring.wav")),
                                                           ecosystem::UserIRDataExtractor::MinPhase, handlerSet(), nullptr));
    EXPECT_EQ (fixture.status, model::Command::statusFinished) << fixture.reason;

    // The preview switch goes first, then one transfer of the 40 ms block.
    fixture.expectOnePreviewTransfer();
}

TEST_F (UserIRCommandTest, AFileThatCannotBeReadOrConvertedReachesNothingOfTheUnit)
{
    // A well-formed AIFF inside the folder is still refused as unreadable, so being in the right
    // place is not enough.
    const auto aiff = fixture.folder().getChildFile ("room.aif");
    ASSERT_TRUE (orrinettest::irfiles::writeAiff (aiff));
    const auto outside = fixture.environment().getTemp().getFolder().getChildFile ("Elsewhere.wav");
    ASSERT_TRUE (orrinettest::irfiles::writeWav (outside));
    // A KUV file is opened without a look at its header; this one converts to nothing.
    const auto broken = fixture.folder().getChildFile ("Broken.kuv");
    ASSERT_TRUE (broken.replaceWithText ("not a kuv file"));

    struct Case
    {
        juce::File file;
        juce::String reason;
    } cases[] = {
        { aiff, "Failed to read " + aiff.getFullPathName() },
        { fixture.folder().getChildFile ("Missing.wav"), "Failed to read " + fixture.folder().getChildFile ("Missing.wav").getFullPathName() },
        // Neither listed by the library nor inside the impulse-response folder.
        { outside, "Failed to read " + outside.getFullPathName() },
        { broken, "Failed to extract" + broken.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so that a write left by one file cannot be blamed on the next.
        fixture.simulated().clearWrittenReports();
        ASSERT_TRUE (fixture.run<SelectComputerUserIRCommand> (computerIR (c.file), ecosystem::UserIRDataExtractor::MinLatency, handlerSet(), nullptr));
        EXPECT_EQ (fixture.status, model::Command::statusFailed);
        EXPECT_EQ (fixture.reason, c.reason);
        EXPECT_TRUE (fixture.parameterWrites().empty()) << "no preview switch before a successful conversion";
        EXPECT_TRUE (fixture.transfers().empty());
    }
}

TEST_F (UserIRCommandTest, AStoredIRIsReadBackFromTheUnit)
{
    std::vector<int> data;
    // The samples are copied out while the command is at hand in the callback; the test itself
    // holds no reference to the command that run() creates.
    fixture.onEnded = [&data] (const model::Command& command) { data = dynamic_cast<const RetrieveUserIRDataCommand&> (command).getData(); };
    ASSERT_TRUE (fixture.run<RetrieveUserIRDataCommand> (2, 5));
    EXPECT_EQ (fixture.status, model::Command::statusFinished) << fixture.reason;
    const auto expected = orrinettest::irfiles::storedSamples (1792, 205);
    // Must be fatal: std::equal below takes its length from data alone and would read past the end
    // of a shorter expected list.
    ASSERT_EQ (data.size(), expected.size());
    EXPECT_TRUE (std::equal (data.begin(), data.end(), expected.begin()));
}

TEST_F (UserIRCommandTest, TheUnitRefusesABlockWhoseSumsAreWrong)
{
    auto block = dravonsim::MemoryUnit::userIRBlock ("BAD", orrinettest::irfiles::storedSamples (896, 1));
    EXPECT_TRUE (dravonsim::MemoryUnit::hasValidUserIRSums (block));
    // Exclusive or with 0x10 flips one bit, so the byte changes whatever it held, for example 0x00
    // to 0x10 or 0x10 to 0x00.
    block[500] ^= 0x10;
    EXPECT_FALSE (dravonsim::MemoryUnit::hasValidUserIRSums (block));

    dravon::protocol::SendAudioDataCommand send (juce::MemoryBlock (block.data(), block.size()), 0, 2, 9, dravon::userIRFile);
    fixture.unit().send (&send, 5000);
    EXPECT_TRUE (send.isFailed());
    // The refused block must leave no entry behind at bank 2, slot 9, besides being counted as
    // rejected.
    EXPECT_EQ (fixture.simulated().getBank (2).count (9), 0u);
    EXPECT_EQ (fixture.simulated().getRejectedBlockCount(), 1);
}

TEST (UserIRCommandOrvel, AStoredIRIsSelectedThroughTheModelWithoutMessagesOfItsOwn)
{
    orrinettest::UserIRSession fixture ("orvel");
    ASSERT_TRUE (fixture.isReady());
    fixture.simulated().clearWrittenReports();
    auto set = fixture.unitSet()->getParameterSetReference ("channel-0/data/user-ir-handler");
    ASSERT_NE (set, nullptr);
    ASSERT_TRUE (fixture.run<SelectDravnoUserIRCommand> (set.get(), unitIR ("Bank3_12"), 0));
    EXPECT_EQ (fixture.status, model::Command::statusFinished) << fixture.reason;
    // The choice shows up in model parameters instead: the speaker mode becomes 2 and wave0 takes
    // slot 12 from "Bank3_12".
    EXPECT_EQ (fixture.unitInt ("channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode").getValue(), 2);
    EXPECT_EQ (fixture.unitInt ("channel-0/data/user-ir-handler/wave0").getValue(), 12);
    using namespace dravon::symbolic;
    // Other writes are allowed here; just the three indices of the direct selection sequence must
    // be absent.
    for (const auto& w : fixture.parameterWrites())
        for (auto index : { PARAM_SIMUHP_PREVIEW, PARAM_SIMUHP_FOLDER_IR_0, PARAM_SIMUHP_FOLDER_IR_1 })
            EXPECT_NE (w.first, fixture.hardwareIndex (index));
}

TEST (UserIRCommandTables, NamesOfUnitSlotsAndBanks)
{
    EXPECT_EQ (userIRDescriptionFromBank (0, 5), "Bank0_5");
    EXPECT_EQ (bankParameterValueFromDescription ("Bank2_7"), 2);
    EXPECT_EQ (bankParameterValueFromDescription ("/home/a.wav"), -1);
    EXPECT_EQ (slotFromDescription ("Bank3_12"), 12);
    // Parameter values 0 to 3 map to banks 1 to 4 and value 4 maps to bank 8. Value 5 and the
    // final -1, put in place of 6 by the loop, both give -1 for no bank.
    const std::vector<dravon::Banks> banks { 1, 2, 3, 4, 8, -1, -1 };
    for (int p = 0; p < 7; ++p)
        EXPECT_EQ (userIRBankFromParameterValue (p == 6 ? -1 : p), banks[(size_t) p]) << p;
    EXPECT_EQ (SelectUserIRBaseCommand::orvelModes_.at (noPreview), orvelUnitUserIR);
    EXPECT_EQ (SelectUserIRBaseCommand::orvelModes_.at (computerPreview), orvelUserIRPreview);
    // The size check keeps the table at these two modes, so adding a third has to be a deliberate
    // change here as well.
    EXPECT_EQ (SelectUserIRBaseCommand::orvelModes_.size(), 2u);
}
} // namespace
