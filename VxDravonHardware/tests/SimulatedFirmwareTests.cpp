/*
 * Runs whole firmware transfers against a simulated unit and checks both ends. A test connects a
 * unit, sets how its receiver behaves at restart, builds a package in memory and lets
 * makeUpdateCommands() turn it into commands. The fixture's update() then posts these in turn
 * while the message loop runs. Afterwards the programmed parts and the reboot count are read from
 * the unit, and the progress from the shared bar. The last test restarts the unit with a plain
 * blocking send instead.
 */
#include "ProtocolFixtures.h"
#include "SimulatedUnitFixture.h"

#include <VxDravonHardware/FirmwareMessages.h>

using namespace dravon;
using namespace dravon::protocol;
using Builder = FirmwarePackageBuilder;

namespace
{
// Byte i is seed + i * 11 cut to 8 bits, so seed 1 gives 1, 12, 23 and so on. Parts made from
// different seeds differ from their first byte, which lets a comparison notice swapped parts.
juce::MemoryBlock payload (size_t size, juce::uint8 seed)
{
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (seed + i * 11);
    return block;
}

std::vector<std::uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

/** A package of this type whose parts are listed main first, opened from memory. */
FirmwarePackage openPackage (int type, const std::vector<Builder::Entry>& parts)
{
    // The path merely names the package; its content is the zip built here. A function that
    // returns a value cannot use ASSERT_TRUE, so a package that fails to open is reported and
    // still handed to the test.
    FirmwarePackage package (juce::File ("/updates/unit.vxf"), dravontest::firmwareZipOf (type, parts), false);
    EXPECT_TRUE (package.open().wasOk());
    return package;
}

struct SimulatedFirmware : dravontest::SimulatedUnitTest
{
    // How one transfer ended. If the message loop gives up first, finished stays false and the
    // other two fields say nothing.
    struct Outcome
    {
        bool finished = false;
        bool failed = false;
        juce::String error;
    };

    /** Posts the transfers one after the other as the updater does, each once the previous
        one has finished well, and runs the message loop until the last one is heard of. */
    std::vector<Outcome> update (std::vector<std::unique_ptr<UpdateFirmwareCommand>> commands, int timeoutMs)
    {
        std::vector<Outcome> outcomes;
        // A transfer makes the unit restart and drop off the bus, so this has to be allowed before
        // the first post. It is still allowed when update() returns; a test that goes on using the
        // unit switches it off itself.
        dravon->setDisconnectionCanOccur (true, 0);
        for (auto& command : commands)
        {
            Outcome outcome;
            // Subscribed before the post, so that an early end is not lost, and while the pointer
            // still owns the message.
            common::ObserverFunction<Dravon::SentMessageEvent> updater (*command,
                                                                       [&outcome] (const Dravon::SentMessageEvent& e)
                                                                       {
                                                                           outcome.finished = true;
                                                                           outcome.failed = e.getPayload().isFailed();
                                                                           outcome.error = e.getPayload().getErrorMessage();
                                                                       });
            // Ownership passes to the device object here; from now on the result is known through
            // the observer alone.
            dravon->post (timeoutMs, command.release());
            // The loop waits ten seconds longer than the message may take, so a timeout arrives as
            // a failed outcome and not as an unfinished one: 3000 ms for the message gives 13000
            // ms here.
            testsupport::runMessageLoopUntil ([&outcome] { return outcome.finished; }, timeoutMs + 10000);
            outcomes.push_back (outcome);
            // The outcome is stored before this check, so an unsuccessful transfer is the last
            // entry and the list may be shorter than the commands. Tests therefore check its size
            // first.
            if (! outcome.finished || outcome.failed)
                break;
        }
        return outcomes;
    }

    // The commands get its address, and the tests read step, maximum and mode from it after the
    // transfers.
    common::DefaultProgressBarProvider::NullProgressBar bar;
};
} // namespace

TEST_F (SimulatedFirmware, AUnifiedUpdateSendsEachPartWaitsThroughTheRestartAndFinishesDone)
{
    connect ("lunet", {}, 4, 22);
    // Has to be set before the transfer, since the transfer itself sets off the restart.
    unit->getFirmwareReceiver().setRestartMilliseconds (150);
    const Builder::Entry main { "main.bin", Builder::makePartFile (3, { 4, 23 }, payload (700, 1)) };
    const Builder::Entry addOn { "addon.bin", Builder::makePartFile (12, { 4, 23 }, payload (45, 2)) };
    const auto package = openPackage (3, { main, addOn });

    std::vector<std::unique_ptr<UpdateFirmwareCommand>> commands;
    ASSERT_TRUE (firmware::makeUpdateCommands (package, 3, &bar, commands).wasOk());
    // For this type the two parts become two commands, so two transfers; the Orvel package below
    // yields one for both.
    ASSERT_EQ (commands.size(), 2u);

    const auto outcomes = update (std::move (commands), 20000);
    ASSERT_EQ (outcomes.size(), 2u);
    for (const auto& outcome : outcomes)
    {
        EXPECT_TRUE (outcome.finished);
        EXPECT_FALSE (outcome.failed) << outcome.error;
    }
    // The unit must hold the complete part files as makePartFile() returned them, not just their
    // payloads, in the order in which the package lists them.
    EXPECT_EQ (unit->getFirmwareReceiver().getProgrammedParts(),
               (std::vector<std::vector<std::uint8_t>> { bytesOf (main.data), bytesOf (addOn.data) }));
    EXPECT_EQ (unit->getRebootCount(), 2) << "one restart per part";

    // The unit's 16 programming steps of the last part reached the bar.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return bar.getCurrentStep() == 16; }, 5000));
    EXPECT_EQ (bar.getMaximum(), 16);

    // Back on the bus, the unit is identified again and answers.
    dravon->setDisconnectionCanOccur (false, 5000);
    EXPECT_TRUE (dravon->isConnected());
    EXPECT_EQ (dravon->getHardwareDescription().type, 3);
}

TEST_F (SimulatedFirmware, AnOrvelUpdateCarriesBothPartsInOneTransferAndOneRestart)
{
    connect ("orvel", {}, 4, 30);
    unit->getFirmwareReceiver().setRestartMilliseconds (150);
    const Builder::Entry first { "orvel_v4_31.kfa", payload (300, 5) };
    const Builder::Entry second { "orvel_v4_31.kfb", payload (130, 6) };
    const auto package = openPackage (6, { first, second });

    std::vector<std::unique_ptr<UpdateFirmwareCommand>> commands;
    ASSERT_TRUE (firmware::makeUpdateCommands (package, 6, &bar, commands).wasOk());
    const auto outcomes = update (std::move (commands), 20000);
    // One outcome for two parts: both travel in the same command.
    ASSERT_EQ (outcomes.size(), 1u);
    EXPECT_TRUE (outcomes[0].finished);
    EXPECT_FALSE (outcomes[0].failed) << outcomes[0].error;
    EXPECT_EQ (unit->getFirmwareReceiver().getProgrammedParts(),
               (std::vector<std::vector<std::uint8_t>> { bytesOf (first.data), bytesOf (second.data) }));
    EXPECT_EQ (unit->getRebootCount(), 1);
    // This transfer leaves the bar without a step count, unlike the unified one, which ends at
    // step 16 of 16.
    EXPECT_EQ (bar.getMode(), common::ProgressBar::indeterminate);
}

TEST_F (SimulatedFirmware, AUnitThatNeverComesBackEndsTheTransferWithTimeout)
{
    connect ("tessel", {}, 4, 22);
    unit->getFirmwareReceiver().setNeverComesBack (true);
    const auto package = openPackage (4, { { "main.bin", Builder::makePartFile (4, { 4, 23 }, payload (100, 3)) } });

    std::vector<std::unique_ptr<UpdateFirmwareCommand>> commands;
    ASSERT_TRUE (firmware::makeUpdateCommands (package, 4, &bar, commands).wasOk());
    const auto outcomes = update (std::move (commands), 3000);
    ASSERT_EQ (outcomes.size(), 1u);
    // A timeout still sends the event, so the transfer counts as finished and failed at once.
    EXPECT_TRUE (outcomes[0].finished);
    EXPECT_TRUE (outcomes[0].failed);
    EXPECT_EQ (outcomes[0].error, "Timeout");
    // A failed transfer does not mean an untouched unit: the part was already programmed when the
    // wait for the restart ran out.
    EXPECT_EQ (unit->getFirmwareReceiver().getProgrammedParts().size(), 1u) << "programmed, then gone for good";
    EXPECT_EQ (unit->getRebootCount(), 1);
    EXPECT_FALSE (unit->isPresent());
}

TEST_F (SimulatedFirmware, TheRestartCommandBringsTheUnitBackInItsBootLoader)
{
    connect ("lunet", {}, 4, 22);
    // Drops what opening the unit wrote, so that front() below is the first report of the restart
    // command.
    unit->clearWrittenReports();
    RebootableCommand<3> restart;
    // Unlike post(), send() leaves the message with the caller and returns once the outcome can be
    // read from it, so it can live on the stack.
    dravon->send (&restart, 5000);
    ASSERT_FALSE (restart.isFailed()) << restart.getErrorMessage();
    ASSERT_FALSE (unit->getWrittenReports().empty());
    EXPECT_EQ (unit->getWrittenReports().front(), dravonsim::makeReport ({ 4, 3 }));
    EXPECT_EQ (unit->getRebootCount(), 1);

    // The same device object speaks to the unit again, now in update mode.
    IdentificationQuery identification;
    dravon->send (&identification, 2000);
    ASSERT_NE (identification.getResult(), nullptr) << identification.getErrorMessage();
    EXPECT_EQ (identification.getResult()->state, 1);
}
