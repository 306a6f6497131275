/*
 * Runs the preset-sending command against a simulated unit and checks what the unit holds and
 * which frames it was sent. The fixture plugs a unit, opens a session on it and then clears the
 * unit's report log, so the frames a test reads come from its own command. Each test goes through
 * send(), which runs the command to its final status and keeps the failure reason for the
 * assertions.
 */
#include "CommandRun.h"
#include "RecordingProgress.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/SendDravonPresetCommand.h>

#include <gtest/gtest.h>

namespace
{
using remote::SendDravonPresetCommand;

struct SendDravonPresetTest : ::testing::Test
{
    void SetUp() override
    {
        plugged = environment.plug ("tessel");
        session = environment.openSession (plugged);
        ASSERT_NE (session, nullptr);
        plugged.unit->setPresetWriteAcknowledgements (-1);
        // Comes after openSession: a report written while opening would otherwise break the test
        // that expects no frame at all.
        plugged.unit->clearWrittenReports();
    }

    int send (const std::list<SendDravonPresetCommand::Preset>& presets)
    {
        const auto status = commands.run<SendDravonPresetCommand> (*session->getDravonModel(), presets, &bar);
        reason = commands.reason;
        return status;
    }

    juce::String nameAt (int position) const { return juce::String (plugged.unit->getPreset (position).name).trim(); }

    // Counts the frames whose first two bytes are 4 and 14, the mark that closes a batch.
    int endsOfBatch() const
    {
        int count = 0;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == 14)
                ++count;
        return count;
    }

    static SendDravonPresetCommand::Preset preset (int position, const juce::String& name)
    {
        SendDravonPresetCommand::Preset p;
        p.position = position;
        p.description.descriptor.name = name;
        p.description.values.resize (1);
        return p;
    }

    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    orrinettest::RecordingBar bar;
    orrinettest::CommandRun commands;
    juce::String reason;
};

TEST_F (SendDravonPresetTest, OnePresetIsOneUpdateAndOneEndOfBatch)
{
    ASSERT_EQ (send ({ preset (5, "Lead") }), model::Command::statusFinished) << reason;
    EXPECT_TRUE (nameAt (5).equalsIgnoreCase ("Lead")) << nameAt (5) << " (the unit keeps names in capitals)";
    EXPECT_EQ (endsOfBatch(), 1);
    EXPECT_EQ (bar.getCurrentStep(), 1);
    EXPECT_EQ (bar.messages, juce::StringArray ("Sending Lead preset"));
}

TEST_F (SendDravonPresetTest, PresetsGoInListOrderTheLaterOfOnePositionLast)
{
    // Three entries for two positions are not merged: the bar takes 3 steps, position 3 keeps the
    // later name, and one end of batch covers them all.
    ASSERT_EQ (send ({ preset (3, "First"), preset (1, "Other"), preset (3, "Second") }), model::Command::statusFinished) << reason;
    EXPECT_TRUE (nameAt (3).equalsIgnoreCase ("Second")) << nameAt (3);
    EXPECT_TRUE (nameAt (1).equalsIgnoreCase ("Other")) << nameAt (1);
    EXPECT_EQ (endsOfBatch(), 1);
    EXPECT_EQ (bar.getCurrentStep(), 3);
}

TEST_F (SendDravonPresetTest, AnEmptyListSendsNothing)
{
    ASSERT_EQ (send ({}), model::Command::statusFinished);
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
}

TEST_F (SendDravonPresetTest, AnUnpluggedUnitFailsWithoutEndOfBatch)
{
    // The unit goes only after SetUp has opened the session, so the command itself meets the loss.
    environment.getBus().unplugAll();
    EXPECT_EQ (send ({ preset (2, "Gone") }), model::Command::statusFailed);
    EXPECT_FALSE (reason.isEmpty());
    EXPECT_EQ (endsOfBatch(), 0);
}
} // namespace
