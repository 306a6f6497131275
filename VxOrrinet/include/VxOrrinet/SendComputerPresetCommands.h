#pragma once

#include <VxOrrinet/DravonSession.h>

#include <VxDravonModel/DravonBasedModelCommand.h>
#include <VxDravonHardware/PresetDescription.h>

#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <list>
#include <memory>
#include <set>
#include <vector>

namespace dravonmodel
{
class PresetReader;
}

namespace remote
{
/** The name a preset takes from its file: the file name without extension, its first 58
    characters, upper-cased, keeping only A to Z, 0 to 9 and spaces. */
juce::String presetNameFromFile (const juce::File& file);

/** Reads a preset file for the unit: null when the file is refused (too large, not a
    document, a document type), the reader cannot read it, or it holds fewer instances than a
    unit that plays several at once (the Orvel) needs. */
std::unique_ptr<dravonmodel::PresetReader> readPresetFile (const juce::File& file, const dravon::Dravon::HardwareDescription& description);

/** How many speakers a preset of the unit names, 0 to 2: its cabinet channels or, on a unit
    that plays its channels as instances of one engine (the Orvel: one cabinet channel, two
    instances), its instances. */
int speakerChannelsOf (const dravon::Dravon::HardwareDescription& description);

/** The "overall" bar of a command's step: the provider's, else the model's silent one. */
common::ProgressBar& overallProgressBar (common::ProgressBarProvider* provider, model::Model& model);

/** Loads one preset file into the unit's star preset, named after the file. An unreadable
    file, or one in a play mode the unit does not have, is shown to the user and fails the
    command; a reset custom equaliser is shown, then the preset is sent. */
class SendComputerPresetCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    SendComputerPresetCommand (DravonSession& session, const juce::String& path);
    ~SendComputerPresetCommand() override;

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

    const dravon::FullPresetDescription& getPreset() const noexcept { return preset_; }

private:
    Status sendPreset();
    Status refuse (const juce::String& title, const juce::String& text);

    DravonSession& session_;
    juce::File presetFile_;
    dravon::FullPresetDescription preset_;
};

/** Writes preset files into consecutive slots of the unit from a first slot on, each named
    after its file. Nothing is written when the files do not fit, or when the user declines to
    replace slots in use (named anything but "USER"). Files that cannot be read or played are
    skipped; they, and presets naming cabinets or impulse responses the unit does not hold, are
    listed in one report the user confirms before anything is sent. Declining ends the command
    finished, never failed. */
class SendFilePresetsToDravonCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static constexpr const char* messageGroup = "Commands/Remote/SendFilePresetsToDravonCommand";
    static const juce::String overallProgressContextName_;
    static const std::list<common::ProgressBarContext> progressContexts_;

    /** The remarks about one file. */
    struct PresetMessage
    {
        juce::String fileName;
        std::vector<juce::String> remarks;
    };

    SendFilePresetsToDravonCommand (DravonSession& session, std::vector<juce::File> files, int firstSlot);
    ~SendFilePresetsToDravonCommand() override;

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

    /** Launches the command with its progress window, as the preset tab does. */
    static void launch (DravonSession& session, std::vector<juce::File> files, int firstSlot, juce::Component* parent = nullptr);

private:
    Status checkTooManyPresets();
    Status checkOverwrite();
    Status readFiles();
    Status sendPresets (std::vector<dravon::FullPresetDescription> presets);
    Status finishNow();
    void addMessageIfMissingCab (PresetMessage& message, const std::set<juce::String>& cabinetNames, const juce::String& name) const;
    void addMessageIfMissingIR (PresetMessage& message, const juce::String& name, dravon::Banks bank) const;

    DravonSession& session_;
    std::vector<juce::File> files_;
    int firstSlot_;
    common::UserMessageAccessor messages_;
};
} // namespace remote
