/*
 * Runs the command that closes the gaps in a bank of impulse responses by backing the bank up to a
 * work folder and sending it back from slot 0. The fixture fills slots 0, 3 and 7 of bank 1 in the
 * simulator and loads that listing into the session before a test starts. Tests differ in the
 * answers they queue and in whether a send fails, which leaves a backup that the next run can
 * resend, keep or replace. Results are read from the simulator's bank, the frames written to it
 * and the work folder.
 */
#include "CommandRun.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/DefragmentDravonMemoryCommand.h>

#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/BankManagers.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

namespace
{
using remote::defragmentation::DefragmentDravonMemoryCommand;

// Builds a 220-byte block: a 96-byte header with the name at offset 2, 40 samples of three bytes,
// and four closing bytes for the sums. The first byte of sample i is seed + i, so seed 2 gives 2
// to 41 and the blocks differ in content as well as in name.
std::vector<std::uint8_t> impulseBlock (const std::string& name, int seed)
{
    std::vector<std::uint8_t> block (100 + 40 * 3, 0);
    std::copy (name.begin(), name.end(), block.begin() + 2);
    for (int i = 0; i < 40; ++i)
        block[96 + (size_t) i * 3] = (std::uint8_t) (seed + i);
    // Sealed last, since the sums have to cover the name and the samples.
    dravon::protocol::audio_checksum::seal (block);
    return block;
}

// Reads up to the first zero byte, so it needs a block whose name is followed by one, as the
// zero-filled header of impulseBlock ensures.
std::string nameIn (const std::vector<std::uint8_t>& block)
{
    return std::string (reinterpret_cast<const char*> (block.data() + 2));
}

struct DefragmentTest : ::testing::Test
{
    void SetUp() override
    {
        environment.getGui().initialiseTheme();
        plugged = environment.plug ("tessel");
        plugged.unit->setBankSlot (1, 0, impulseBlock ("First", 1));
        plugged.unit->setBankSlot (1, 3, impulseBlock ("Second", 2));
        plugged.unit->setBankSlot (1, 7, impulseBlock ("Third", 3));
        session = environment.openSession (plugged);
        ASSERT_NE (session, nullptr);
        ASSERT_TRUE (session->getDravon()->getUserIRBankManager().loadBank (1, 5000));
    }

    // Depends on the serial number of the open session, and stands for bank 1, the bank that
    // launch works on.
    juce::File workFolder() const
    {
        return DefragmentDravonMemoryCommand::workFolderFor (common::RuntimeEnvironment::instance().getApplicationDataDirectory(),
                                                             session->getDravon()->getHardwareDescription().serialNumber, 1);
    }

    void launch() { commands.post<DefragmentDravonMemoryCommand> (*session->getDravonModel(), 1, common::UserMessageAccessor ("Dialogs/Defragmentation")); }

    juce::String word (const char* id) const { return common::UserMessageAccessor ("Words") (id); }

    /** Answers the dialogs with these words in turn and runs the command to its end. */
    int runAnswering (std::initializer_list<const char*> words)
    {
        // Answers are used in the order they are queued, so the words must follow the order of the
        // dialogs, and they are queued before the command can open the first one.
        for (const auto* w : words)
            driver.answer().click (word (w));
        launch();
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_TRUE (commands.waitForEnd());
        return commands.status;
    }

    /** The three impulse responses in slots 0 to 2 in the backup's order, the folder gone. */
    void expectCompacted() const
    {
        // The size matters as much as the names: if the old slots 3 and 7 had been left in place,
        // the bank would hold five entries instead of three.
        const auto bank = plugged.unit->getBank (1);
        ASSERT_EQ (bank.size(), 3u);
        EXPECT_EQ (nameIn (bank.at (0)), "First");
        EXPECT_EQ (nameIn (bank.at (1)), "Second");
        EXPECT_EQ (nameIn (bank.at (2)), "Third");
        EXPECT_FALSE (workFolder().exists()) << "the work folder goes once the bank was sent back";
    }

    // Whether a frame starting with 4, 21 was written since the reports were last cleared, which
    // the tests take as the sign that the bank was read for a backup.
    bool readBack() const
    {
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == 21)
                return true;
        return false;
    }

    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    orrinettest::CommandRun commands;
    testsupport::ModalDriver driver;
};

TEST_F (DefragmentTest, ABankWithGapsIsSentBackFromSlotZeroInItsOrder)
{
    ASSERT_EQ (runAnswering ({ "Yes" }), model::Command::statusFinished) << commands.reason;
    expectCompacted();
}

TEST_F (DefragmentTest, NoToTheFirstQuestionTouchesNothing)
{
    // The setup has already talked to the unit, so its frames are dropped before the check for
    // silence.
    plugged.unit->clearWrittenReports();
    EXPECT_EQ (runAnswering ({ "No" }), model::Command::statusFinished);
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
    // Looks one level higher than the bank's folder: not even the folder named after the serial
    // number may appear.
    EXPECT_FALSE (workFolder().getParentDirectory().exists());
}

TEST_F (DefragmentTest, AKeptBackupIsOfferedAgainAfterAFailedSend)
{
    // The send fails: the unit refuses the first impulse response sent back.
    plugged.unit->setSendError (2, 5);
    // "Yes" starts the run and "Ok" acknowledges the box that reports the failure.
    EXPECT_EQ (runAnswering ({ "Yes", "Ok" }), model::Command::statusFailed);
    EXPECT_EQ (driver.getRecords().back().message, commands.reason) << "the failure is shown as it is";
    ASSERT_TRUE (workFolder().isDirectory()) << "the backup survives the failure";

    // Cancel leaves unit and folder as they are.
    plugged.unit->clearWrittenReports();
    // With a kept backup a second dialog follows the first question, and it is this one that
    // "Cancel" answers.
    EXPECT_EQ (runAnswering ({ "Yes", "Cancel" }), model::Command::statusFinished);
    EXPECT_EQ (driver.getRecords().back().message, common::UserMessageAccessor ("Dialogs/Defragmentation") ("BackupExist"));
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
    EXPECT_TRUE (workFolder().isDirectory());

    // Yes resends the kept backup from slot 0 without reading the bank again.
    plugged.unit->clearWrittenReports();
    ASSERT_EQ (runAnswering ({ "Yes", "Yes" }), model::Command::statusFinished) << commands.reason;
    EXPECT_FALSE (readBack());
    expectCompacted();
}

TEST_F (DefragmentTest, NoThenYesStartsAgainWithAFreshBackup)
{
    plugged.unit->setSendError (2, 5);
    EXPECT_EQ (runAnswering ({ "Yes", "Ok" }), model::Command::statusFailed);
    ASSERT_TRUE (workFolder().isDirectory());
    // The bank holds impulse responses again (the user sent them meanwhile).
    plugged.unit->setBankSlot (1, 0, impulseBlock ("First", 1));
    plugged.unit->setBankSlot (1, 3, impulseBlock ("Second", 2));
    plugged.unit->setBankSlot (1, 7, impulseBlock ("Third", 3));
    // The session learns of the refilled slots here. The reports are cleared after this, so that
    // its traffic cannot pass for the reading readBack looks for.
    ASSERT_TRUE (session->getDravon()->getUserIRBankManager().loadBank (1, 5000));

    plugged.unit->clearWrittenReports();
    // The three answers start the run, decline the kept backup and confirm that it may be cleared.
    ASSERT_EQ (runAnswering ({ "Yes", "No", "Yes" }), model::Command::statusFinished) << commands.reason;
    EXPECT_EQ (driver.getRecords().back().message, common::UserMessageAccessor ("Dialogs/Defragmentation") ("ConfirmationClearBackup"));
    EXPECT_TRUE (readBack()) << "a fresh backup reads the bank";
    expectCompacted();
}

TEST_F (DefragmentTest, AnEmptyBankFinishesWithoutAFolder)
{
    // Bank 2 was left unfilled by the setup. The command is posted directly because launch is tied
    // to bank 1.
    ASSERT_TRUE (session->getDravon()->getUserIRBankManager().loadBank (2, 5000));
    driver.answer().click (word ("Yes"));
    commands.post<DefragmentDravonMemoryCommand> (*session->getDravonModel(), 2, common::UserMessageAccessor ("Dialogs/Defragmentation"));
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (commands.waitForEnd());
    EXPECT_EQ (commands.status, model::Command::statusFinished);
    EXPECT_FALSE (workFolder().getParentDirectory().getChildFile ("bank_2").exists());
}

TEST (DefragmentStatics, WorkFolderAndContexts)
{
    const juce::File data ("/tmp/data");
    EXPECT_EQ (DefragmentDravonMemoryCommand::workFolderFor (data, "AB12", 2).getFullPathName(), "/tmp/data/Defragmentation/AB12/bank_2");
    // The serial number becomes a single folder name: in "../x" the leading dot and the slash turn
    // into underscores, so the path stays below Defragmentation.
    EXPECT_EQ (DefragmentDravonMemoryCommand::workFolderFor (data, "../x", 2).getFullPathName(), "/tmp/data/Defragmentation/_._x/bank_2");
    ASSERT_EQ (DefragmentDravonMemoryCommand::progressContexts_.size(), 2u);
    EXPECT_EQ (DefragmentDravonMemoryCommand::progressContexts_[1].name, "detail");
}
} // namespace
