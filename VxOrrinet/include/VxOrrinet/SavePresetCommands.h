#pragma once

#include <VxOrrinet/DravonSession.h>

#include <VxDravonModel/DravonBasedModelCommand.h>
#include <VxDravonHardware/PresetDescription.h>

#include <VxCommon/ProgressBar.h>

#include <list>

namespace remote
{
/** Saves the preset the unit plays into a preset file (".kop") of the computer: the unit's
    parameter values, its play mode, a name from the file name (32 characters at most) and the
    cabinets or impulse responses in use. An impulse-response preset is refused while a
    cabinet is only previewed; a cabinet preset then names the previewed cabinet, after a notice
    the user can switch off. An existing file is replaced only after the user's OK; the file is
    written beside the target and renamed over it. Every outcome the user is told about ends the
    command finished. */
class SavePresetOnComputerCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static constexpr const char* messageGroup = "Commands/Remote/SavePresetOnComputerCommand";
    static constexpr int parametersTimeoutMs = 30000;
    static constexpr int maxNameLength = 32;
    static const juce::String overallProgressContextName_;
    static const std::list<common::ProgressBarContext> progressContexts_;

    SavePresetOnComputerCommand (DravonSession& session, const juce::File& destination, bool askBeforeOverwrite);
    ~SavePresetOnComputerCommand() override;

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

    const dravon::FullPresetDescription& getDescription() const noexcept { return description_; }

private:
    Status parameterReceived (const std::vector<std::map<dravon::symbolic::ParameterIndex, int>>& values);
    Status checkPreview();
    Status saveFile();
    Status tell (juce::MessageBoxIconType icon, const juce::String& text);
    Status finishNow();
    int unitValue (const juce::String& path, int fallback = 0) const;
    juce::String userIRName (dravon::Banks bank, int slot) const;
    bool isOrvel() const;

    DravonSession& session_;
    juce::File destination_;
    dravon::FullPresetDescription description_;
    bool askBeforeOverwrite_;
};

/** Stores the preset the unit plays into one of its numbered slots under a name: the name,
    upper-cased, goes to the star preset first, then the unit saves the star preset into the
    slot and answers with the name it stored, which the preset list takes. A slot outside the
    unit's numbered slots fails before anything is sent. */
class SavePresetOnDravonCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static constexpr int nameTimeoutMs = 1000;
    static constexpr int saveTimeoutMs = 3000;
    static constexpr int orvelSettleMs = 200;
    static const juce::String overallProgressContextName_;
    static const std::list<common::ProgressBarContext> progressContexts_;

    SavePresetOnDravonCommand (int slot, const juce::String& name);
    ~SavePresetOnDravonCommand() override;

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

private:
    Status sendPreset();
    Status presetRenamed();

    int slot_;
    juce::String name_;
};
} // namespace remote
