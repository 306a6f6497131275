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

std::vector<std::uint8_t> impulseBlock (const std::string& name, int seed)
{
    std::vector<std::uint8_t> block (100 + 40 * 3, 0);
    std::copy (name.begin(), name.end(), block.begin() + 2);
    for (int i = 0; i < 40; ++i)
        block[96 + (size_t) i * 3] = (std::uint8_t) (seed + i);
    dravon::protocol::audio_checksum::seal (block);
    return block;
}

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

    juce::File workFolder() const
    {
        return DefragmentDravonMemoryCommand::workFolderFor (common::RuntimeEnvironment::instance().getApplicationDataDirectory(),
                                                             session->getDravon()->getHardwareDescription().serialNumber, 1);
    }

    void launch() { commands.post<DefragmentDravonMemoryCommand> (*session->getDravonModel(), 1, common::UserMessageAccessor ("Dialogs/Defragmentation")); }

    juce::String word (const char* id) const { return common::UserMessageAccessor ("Words") (id); }

    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    orrinettest::CommandRun commands;
};

TEST_F (DefragmentTest, ABankWithGapsIsSentBackFromSlotZeroInItsOrder)
{
    testsupport::ModalDriver driver;
    driver.answer().click (word ("Yes"));
    launch();
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (commands.waitForEnd());
    ASSERT_EQ (commands.status, model::Command::statusFinished) << commands.reason;

    const auto bank = plugged.unit->getBank (1);
    ASSERT_EQ (bank.size(), 3u);
    EXPECT_EQ (nameIn (bank.at (0)), "First");
    EXPECT_EQ (nameIn (bank.at (1)), "Second");
    EXPECT_EQ (nameIn (bank.at (2)), "Third");
    EXPECT_FALSE (workFolder().exists()) << "the work folder goes once the bank was sent back";
}

TEST_F (DefragmentTest, NoToTheFirstQuestionTouchesNothing)
{
    testsupport::ModalDriver driver;
    driver.answer().click (word ("No"));
    plugged.unit->clearWrittenReports();
    launch();
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (commands.waitForEnd());
    EXPECT_EQ (commands.status, model::Command::statusFinished);
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
    EXPECT_FALSE (workFolder().getParentDirectory().exists());
}

TEST_F (DefragmentTest, AKeptBackupIsOfferedAgainAfterAFailedSend)
{
    // The send fails: the unit refuses the first impulse response sent back.
    plugged.unit->setSendError (2, 5);
    testsupport::ModalDriver driver;
    driver.answer().click (word ("Yes"));
    juce::String error;
    driver.answer().then ([&] (testsupport::ModalView& view) { error = view.getMessage(); }).click (word ("Ok"));
    launch();
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (commands.waitForEnd());
    EXPECT_EQ (commands.status, model::Command::statusFailed);
    EXPECT_EQ (error, commands.reason);
    ASSERT_TRUE (workFolder().isDirectory()) << "the backup survives the failure";

    // Cancel leaves unit and folder as they are.
    driver.answer().click (word ("Yes"));
    juce::String question;
    driver.answer().then ([&] (testsupport::ModalView& view) { question = view.getMessage(); }).click (word ("Cancel"));
    plugged.unit->clearWrittenReports();
    launch();
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (commands.waitForEnd());
    EXPECT_EQ (commands.status, model::Command::statusFinished);
    EXPECT_EQ (question, common::UserMessageAccessor ("Dialogs/Defragmentation") ("BackupExist"));
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
    EXPECT_TRUE (workFolder().isDirectory());

    // Yes resends the kept backup from slot 0 without a new one.
    driver.answer().click (word ("Yes"));
    driver.answer().click (word ("Yes"));
    launch();
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (commands.waitForEnd());
    ASSERT_EQ (commands.status, model::Command::statusFinished) << commands.reason;
    const auto bank = plugged.unit->getBank (1);
    ASSERT_EQ (bank.size(), 3u);
    EXPECT_EQ (nameIn (bank.at (0)), "First");
    EXPECT_EQ (nameIn (bank.at (2)), "Third");
    EXPECT_FALSE (workFolder().exists());
}

TEST_F (DefragmentTest, AnEmptyBankFinishesWithoutAFolder)
{
    ASSERT_TRUE (session->getDravon()->getUserIRBankManager().loadBank (2, 5000));
    testsupport::ModalDriver driver;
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
    EXPECT_EQ (DefragmentDravonMemoryCommand::workFolderFor (data, "../x", 2).getFullPathName(), "/tmp/data/Defragmentation/_._x/bank_2");
    ASSERT_EQ (DefragmentDravonMemoryCommand::progressContexts_.size(), 2u);
    EXPECT_EQ (DefragmentDravonMemoryCommand::progressContexts_[1].name, "detail");
}
} // namespace
