/*
 * Exercises the commands that clear cabinet and impulse response slots on a simulated unit. On
 * success the slots are cleared and the bank is read again, which reaches observers as one event;
 * on failure the session keeps the listing it had. The fixture loads four cabinets, and runToEnd
 * posts a command on the unit's model and waits for its end. Tests then compare the frames the
 * unit received, the events counted and the listing held by the session.
 */
#include "CommandRun.h"
#include "RecordingProgress.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/DeleteFromDravonCommands.h>

#include <VxDravonHardware/BankManagers.h>

#include <gtest/gtest.h>

namespace
{
using remote::DeleteCabinetsFromDravonCommand;
using remote::DeleteUserIRsFromDravonCommand;

// A zero-filled 180-byte block with the name from offset 3 on. The copy has no length check, so a
// name must fit into the 177 bytes that follow.
std::vector<std::uint8_t> cabinetBlock (const std::string& name)
{
    std::vector<std::uint8_t> block (180, 0);
    std::copy (name.begin(), name.end(), block.begin() + 3);
    return block;
}

struct DeleteFromDravonTest : ::testing::Test
{
    void SetUp() override
    {
        plugged = environment.plug ("tessel");
        for (int slot : { 2, 4, 7, 9 })
            plugged.unit->setBankSlot (0, slot, cabinetBlock ("CAB " + std::to_string (slot)));
        session = environment.openSession (plugged);
        ASSERT_NE (session, nullptr);
        // Without this the manager would have no listing, and the tests could not pick CabinetSlot
        // entries to delete.
        ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
        session->getDravonModel()->setProgressBarProvider (&provider);
    }

    dravon::Dravon& unit() { return *session->getDravon(); }

    // The slots of the clearing frames (4, 108, slot) in the order they were written, so a test
    // can check the sequence and not merely the set.
    std::vector<int> clearedSlots() const
    {
        std::vector<int> slots;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == 108)
                slots.push_back (frame[2]);
        return slots;
    }

    /** Posts the command on the unit's model and runs the message loop until it has ended
        (or the wait gave up); the status and message land in endStatus and reason. */
    template <typename CommandType, typename... Args>
    bool runToEnd (int timeoutMs, Args&&... args)
    {
        // The command goes to the unit's own model, so a session must be open. If the wait gives
        // up, the two values copied below are not those of a finished run, hence the ASSERT_TRUE
        // around the calls.
        commands.post<CommandType> (*session->getDravonModel(), std::forward<Args> (args)...);
        const bool ended = commands.waitForEnd (timeoutMs);
        endStatus = commands.status;
        reason = commands.reason;
        return ended;
    }

    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    orrinettest::RecordingProvider provider { remote::DeleteFromDravonCommand::overallProgressContextName_ };
    orrinettest::CommandRun commands;
    juce::String reason;
    int endStatus = 0;
};

TEST_F (DeleteFromDravonTest, CabinetSlotsAreClearedHighestFirstThenTheBankIsReadAgain)
{
    // Chosen as 2, 7, 4, which is neither rising nor falling, so the expected 7, 4, 2 proves that
    // the command sorts. The pointers lead into the manager's present listing and should not be
    // used once the bank has been read again.
    std::list<const dravon::CabinetSlot*> chosen;
    for (int wanted : { 2, 7, 4 })
        for (const auto& slot : unit().getCabinetBankManager().getSlots())
            if (slot.slot == wanted)
                chosen.push_back (&slot);
    ASSERT_EQ (chosen.size(), 3u);
    plugged.unit->clearWrittenReports();

    std::vector<size_t> listings;
    // Notes the listing's size at every event. An event per cleared slot would give several
    // entries, and one sent before the reading would not show 1.
    common::ObserverFunction<dravon::CabinetBankChangedEvent> bankObserver (unit().getCabinetBankManager(), [&] (const auto& event)
                                                                            { listings.push_back (event.manager.getSlots().size()); });

    ASSERT_TRUE (runToEnd<DeleteCabinetsFromDravonCommand> (20000, common::UserMessageAccessor ("Windows/DravonWindow/MemoryManager/DeleteCommand"), chosen));
    EXPECT_EQ (endStatus, model::Command::statusFinished) << reason;
    EXPECT_EQ (clearedSlots(), (std::vector<int> { 7, 4, 2 }));
    // One step per cleared slot.
    EXPECT_EQ (provider.bar->getCurrentStep(), 3);

    ASSERT_EQ (unit().getCabinetBankManager().getSlots().size(), 1u);
    EXPECT_EQ (unit().getCabinetBankManager().getSlots()[0].slot, 9);
    EXPECT_EQ (listings, (std::vector<size_t> { 1 })) << "one event, carrying the listing read back";
}

TEST_F (DeleteFromDravonTest, AUserIRBankIsReadAgainWithOneEvent)
{
    // Written straight into the simulator; the session has not loaded bank 1 yet. That hasBank is
    // true at the end therefore comes from the command's own reading.
    plugged.unit->setBankSlot (1, 3, std::vector<std::uint8_t> (180, 0));
    int events = 0;
    common::ObserverFunction<dravon::UserIRBankManager::UserIRBankChangedEvent> bankObserver (unit().getUserIRBankManager().getChangedSubject(),
                                                                                              [&] (const auto&) { ++events; });
    ASSERT_TRUE (runToEnd<DeleteUserIRsFromDravonCommand> (20000, 1, std::list<int> { 3 }, 5000));
    EXPECT_EQ (endStatus, model::Command::statusFinished) << reason;
    EXPECT_EQ (events, 1);
    EXPECT_TRUE (unit().getUserIRBankManager().hasBank (1));
    EXPECT_EQ (plugged.unit->getBank (1).count (3), 0u);
}

TEST_F (DeleteFromDravonTest, AnUnpluggedUnitFailsTheDeleteAndTheListingStays)
{
    // The count is taken while the unit is still plugged, as the value the failed delete has to
    // leave untouched.
    const auto before = unit().getCabinetBankManager().getSlots().size();
    std::list<const dravon::CabinetSlot*> chosen { &unit().getCabinetBankManager().getSlots().front() };
    environment.getBus().unplugAll();

    ASSERT_TRUE (runToEnd<DeleteCabinetsFromDravonCommand> (20000, common::UserMessageAccessor(), chosen));
    EXPECT_EQ (endStatus, model::Command::statusFailed);
    EXPECT_FALSE (reason.isEmpty());
    EXPECT_EQ (unit().getCabinetBankManager().getSlots().size(), before);
}

TEST_F (DeleteFromDravonTest, ASilentUnitFailsAndTheBankIsNotReadAgain)
{
    plugged.unit->setBankSlot (1, 3, std::vector<std::uint8_t> (180, 0));
    // Loaded while the unit still answers, so there is a listing of one slot that the failure
    // could spoil. The observer comes after it and so does not count this load.
    ASSERT_TRUE (unit().getUserIRBankManager().loadBank (1, 5000));
    int events = 0;
    common::ObserverFunction<dravon::UserIRBankManager::UserIRBankChangedEvent> bankObserver (unit().getUserIRBankManager().getChangedSubject(),
                                                                                              [&] (const auto&) { ++events; });
    plugged.unit->clearWrittenReports();
    plugged.unit->setSilent (true);

    // The 20000 bounds the test's wait, while the 300 belongs to the command and keeps the wait
    // for the silent unit short.
    ASSERT_TRUE (runToEnd<DeleteUserIRsFromDravonCommand> (20000, 1, std::list<int> { 3 }, 300));
    EXPECT_EQ (endStatus, model::Command::statusFailed);
    EXPECT_TRUE (reason.startsWith ("Fail to get response")) << reason << " (the device layer's text for a reply that never came)";
    EXPECT_EQ (events, 0);
    EXPECT_EQ (unit().getUserIRBankManager().getSlots (1).size(), 1u);
    for (const auto& frame : environment.framesWritten (*plugged.unit))
        EXPECT_FALSE (frame[0] == 4 && (frame[1] == 8 || frame[1] == 14)) << "neither end of batch nor listing after the failure";
}

TEST_F (DeleteFromDravonTest, AnEmptyListFinishesAtOnceWithoutAMessage)
{
    // Drops the frames of the setup, so that an empty list of frames means the command itself sent
    // nothing.
    plugged.unit->clearWrittenReports();
    ASSERT_TRUE (runToEnd<DeleteUserIRsFromDravonCommand> (5000, 2, std::list<int> {}, 5000));
    EXPECT_EQ (endStatus, model::Command::statusFinished);
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
}
} // namespace
