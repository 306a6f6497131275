#pragma once

#include <VxModel/ASyncCommand.h>
#include <VxModel/Parameter.h>

namespace remote
{
class DravonSession;

/** Switches the unit's play mode (0 simulation, 1 arcade, 2 user IR): ends any preview, asks
    the user first when switching into arcade, or out of it into simulation or user IR (unless
    the user asked not to be asked again), then sets the unit model's "play-mode". "Cancel"
    fails the command with "User cancel" and leaves the mode. Runs in a context without a
    window; the runner pauses while the question shows. Message thread only. */
class ChangePlayModeCommand : public model::CommandSequenceCommand
{
public:
    static constexpr const char* messageGroup = "Commands/Remote/ChangePlayModeCommand";
    static constexpr const char* cancelReason = "User cancel";

    ChangePlayModeCommand (DravonSession& session, model::NumericalParameter<int>& playMode, int target);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

private:
    Status switchMode();
    Status confirm (const juce::String& messageId, bool arcadeQuestion);

    DravonSession& session_;
    model::NumericalParameter<int>& playMode_;
    int target_;
};
} // namespace remote
