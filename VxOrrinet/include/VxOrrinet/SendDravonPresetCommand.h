#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/PresetDescription.h>

#include <VxCommon/ProgressBar.h>

#include <list>

namespace remote
{
/** Writes complete presets into their slots of the unit, in list order, one update after the
    previous one was acknowledged, then closes the batch. The bar (when given) counts the
    presets and shows "Sending <name> preset". A message that fails fails the command with its
    text; presets already written stay, and no end of batch follows. An empty list finishes at
    once without a message. */
class SendDravonPresetCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    struct Preset
    {
        int position = 0;
        dravon::FullPresetDescription description;
    };

    static constexpr int defaultTimeoutMs = 10000;

    SendDravonPresetCommand (const std::list<Preset>& presets, common::ProgressBar* bar, int timeoutMs = defaultTimeoutMs);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

private:
    Status sendNextPreset();
    Status presetSent();

    std::list<Preset> presets_;
    int timeout_;
    common::ProgressBar* progressBar_;
};
} // namespace remote
