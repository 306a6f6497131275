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
    document, a document type) or the reader cannot read it. */
std::unique_ptr<dravonmodel::PresetReader> readPresetFile (const juce::File& file, const dravon::Dravon::HardwareDescription& description);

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
} // namespace remote
