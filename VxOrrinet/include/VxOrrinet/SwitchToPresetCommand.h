#pragma once

#include <VxOrrinet/DravonSession.h>

#include <VxDravonHardware/PresetDescription.h>

#include <VxModel/ASyncCommand.h>

#include <VxCommon/UserMessages.h>

namespace remote
{
/** Makes the unit play another preset: one of its slots (0 to the star slot), or a preset file
    of the computer loaded into the star preset. Previews end first. After a file, the user is
    told which cabinets or impulse responses the unit cannot play from its own memory, and
    missing cabinets of the computer or the store are previewed where the link allows it. A
    newer switch replaces a queued one, so fast stepping runs only the last. */
class SwitchToPresetCommand : public model::CommandSequenceCommand
{
public:
    static constexpr const char* messageGroup = "Dialogs/PresetSelection";

    /** Either an empty path and a slot, or a file's absolute path and -1. */
    SwitchToPresetCommand (DravonSession& session, const juce::String& presetFile, int presetIndex);
    ~SwitchToPresetCommand() override;

    bool canReplace (const model::Command& other) const override;
    Status start() override;
    Status sequenceCommandFailed (const model::Command& command) override;

    /** Launches a switch silently in a context of its own on the session's unit model. */
    static void launch (DravonSession& session, const juce::String& presetFile, int presetIndex);

    const dravon::FullPresetDescription& getDescription() const noexcept { return description_; }

private:
    Status setPresetFromComputer();
    Status LoadPresetCabinetInPreviewOrStore();
    Status setCabinet (bool preview);
    void setChannelCabinet (int channel, const juce::String& name, bool preview);
    /** channel: the channel of a unit with two (0 or 1), named when its preset names no
        cabinet; -1 on a unit with one. */
    juce::String getMissingCabMessage (int channel, const juce::String& name, bool preview,
                                       const common::UserMessageAccessor& messages) const;
    juce::String getIRMessage (const juce::String& label, const juce::String& name, int bankValue, bool preview,
                               const common::UserMessageAccessor& messages) const;
    void setUnitParameter (const juce::String& path, int value) const;
    bool isOrvel() const;
    int instanceValue (int instance, int index) const;

    DravonSession& session_;
    juce::File presetFile_;
    int presetIndex_;
    dravon::FullPresetDescription description_;
};
} // namespace remote
