/*
 * Runs commands that send one message to the unit and checks the frames written, the final status
 * and the failure text. The shared fixture supplies the model, the connected unit and the run
 * helper, which leaves the reason of a failure in lastReason. A test connects first and only then
 * disturbs the unit or the model, so that the failure belongs to the command and not to the
 * connection.
 */
#include "ModelCommandFixture.h"

#include <VxDravonHardware/QueryMessages.h>
#include <VxDravonModel/SendDravonCommandModelCommand.h>

using namespace dravonmodel;
using dravonmodeltest::ModelCommandTest;
namespace protocol = dravon::protocol;

namespace
{
using SendUnitCommand = ModelCommandTest;
}

TEST_F (SendUnitCommand, EachCommandWritesItsFrameAndFinishes)
{
    connectModel ("orvel");

    struct Case
    {
        const char* name;
        // A factory rather than a ready command, because an initializer list copies its elements
        // and a unique_ptr cannot be copied.
        std::function<std::unique_ptr<model::Command>()> make;
        std::vector<int> frame;
    };
    // Arguments are reduced to what the frame can carry: a compare wish of 7 becomes 1 and -3
    // becomes 0, while preset 0x105 keeps its low byte, 5.
    const std::vector<Case> cases {
        { "noise gate learn", [] { return makeSendDravonCommand<protocol::NoiseGateLearnCommand>(); }, { 4, 56, 0 } },
        { "compare off", [] { return makeSendDravonCommand<protocol::orvel::SetCompareCommand> (0); }, { 4, 116, 0 } },
        { "compare on", [] { return makeSendDravonCommand<protocol::orvel::SetCompareCommand> (1); }, { 4, 116, 1 } },
        { "compare wish above one", [] { return makeSendDravonCommand<protocol::orvel::SetCompareCommand> (7); }, { 4, 116, 1 } },
        { "negative compare wish", [] { return makeSendDravonCommand<protocol::orvel::SetCompareCommand> (-3); }, { 4, 116, 0 } },
        { "select preset", [] { return makeSendDravonCommand<protocol::orvel::SelectPresetCommand> (42); }, { 4, 101, 42 } },
        { "select preset low byte", [] { return makeSendDravonCommand<protocol::orvel::SelectPresetCommand> (0x105); }, { 4, 101, 5 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without this, the frames of earlier cases would still be there and the comparison with
        // exactly one frame would fail.
        unit->clearWrittenReports();
        EXPECT_EQ (run (c.make()), model::Command::statusFinished) << lastReason;
        EXPECT_EQ (commandFrames(), (std::vector<std::vector<int>> { c.frame }));
    }
}

TEST_F (SendUnitCommand, CarriesItsTimeoutAndIsNeverReplaced)
{
    auto command = makeSendDravonCommand<protocol::NoiseGateLearnCommand>();
    EXPECT_EQ (command->getMessageTimeoutMs(), 10000);
    EXPECT_EQ (command->getTimeoutMs(), 10000);

    // Two commands of the same type without arguments are the closest candidates for merging, yet
    // neither may take the place of the other.
    const auto other = makeSendDravonCommand<protocol::NoiseGateLearnCommand>();
    EXPECT_FALSE (command->canReplace (*other));
    EXPECT_FALSE (other->canReplace (*command));
}

TEST_F (SendUnitCommand, QuickSuccessiveCommandsAreAllSentInOrder)
{
    connectModel ("orvel");
    int ended = 0;
    // Declared outside the editor's block because its address goes with each post and it must
    // still exist while the loop below runs the commands.
    common::ObserverFunction<model::CommandExecutionEvent> counter ([&] (const model::CommandExecutionEvent&) { ++ended; });
    {
        model::Editor editor (model);
        for (int preset : { 3, 4, 5 })
            editor.post (makeSendDravonCommand<protocol::orvel::SelectPresetCommand> (preset), &counter);
    }
    // The posts above do not run the message loop, so the three commands are pending together;
    // dropping or merging one would show in the frames below.
    testsupport::runMessageLoopUntil ([&] { return ended == 3; }, 10000);
    EXPECT_EQ (commandFrames(), (std::vector<std::vector<int>> { { 4, 101, 3 }, { 4, 101, 4 }, { 4, 101, 5 } }));
}

TEST_F (SendUnitCommand, AChannelInErrorFailsTheCommandWithItsTextAndWritesNothing)
{
    connectModel ("pivar");
    unit->setWriteFailure (true);

    EXPECT_EQ (run (makeSendDravonCommand<protocol::NoiseGateLearnCommand>()), model::Command::statusFailed);
    // Checked before the comparison with the channel's error, which two empty strings would also
    // satisfy.
    EXPECT_FALSE (lastReason.isEmpty());
    EXPECT_EQ (lastReason, dravon->getChannel()->getLastError());
    EXPECT_TRUE (commandFrames().empty());
}

TEST_F (SendUnitCommand, WithoutAUnitItFailsInsteadOfWaiting)
{
    connectModel ("pivar");
    // Only the model's link to the unit is removed, so the command has to notice the missing unit
    // by itself and end at once.
    model.unit = nullptr;
    EXPECT_EQ (run (makeSendDravonCommand<protocol::NoiseGateLearnCommand>()), model::Command::statusFailed);
    EXPECT_EQ (lastReason, "Not connected");
}
