/*
 * Saves the unit's current preset, either to a file on the computer or to a numbered slot of the
 * unit. The computer command queries the parameters, fills description_ from the reply, asks about
 * overwriting and previewed cabinets where needed, and then writes the file. The unit command
 * names the preset first and stores it second. Each step returns a status and continues from a
 * reply, timer or dialog callback, so what later steps need is kept in members.
 */
#include <VxOrrinet/SavePresetCommands.h>

#include <VxOrrinet/SendComputerPresetCommands.h>
#include <VxOrrinet/UserIRCommands.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxEcosystemGUI/preference/PresetPreferences.h>

#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetWriter.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/PresetManager.h>
#include <VxDravonHardware/PresetMessages.h>
#include <VxDravonHardware/QueryMessages.h>
#include <VxDravonHardware/SymbolicIndex.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
namespace
{
juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}

// Looked up at each use: an accessor keeps the library registered when it was made, which a
// later registration replaces.
common::UserMessageAccessor savingMessages()
{
    return common::UserMessageAccessor (SavePresetOnComputerCommand::messageGroup);
}
} // namespace

const juce::String SavePresetOnComputerCommand::overallProgressContextName_ { "overall" };
const std::list<common::ProgressBarContext> SavePresetOnComputerCommand::progressContexts_ { common::ProgressBarContext ("overall") };
const juce::String SavePresetOnDravonCommand::overallProgressContextName_ { "overall" };
const std::list<common::ProgressBarContext> SavePresetOnDravonCommand::progressContexts_ { common::ProgressBarContext ("overall") };

//==============================================================================
SavePresetOnComputerCommand::SavePresetOnComputerCommand (DravonSession& session, const juce::File& destination, bool askBeforeOverwrite)
    : session_ (session), destination_ (destination), askBeforeOverwrite_ (askBeforeOverwrite)
{
    setDravon (session.getDravon());
}

SavePresetOnComputerCommand::~SavePresetOnComputerCommand() = default;

// Type 6 has its speaker modes and impulse responses under a path for each channel, so the steps
// below read other parameters for it. Without a unit the answer is false.
bool SavePresetOnComputerCommand::isOrvel() const
{
    const auto* dravon = session_.getDravon();
    return dravon != nullptr && dravon->getHardwareDescription().type == 6;
}

// The fallback covers a missing model, a missing parameter set, an unknown path and a parameter
// that is not an int. Callers choose a value that cannot be mistaken for a real choice, such as -1
// for a slot.
int SavePresetOnComputerCommand::unitValue (const juce::String& path, int fallback) const
{
    auto* model = session_.getDravonModel();
    auto set = model != nullptr ? model->getParameterSet() : nullptr;
    if (set == nullptr)
        return fallback;
    const auto* parameter = dynamic_cast<const model::NumericalParameter<int>*> (set->getParameter (path).get());
    return parameter != nullptr ? parameter->getValue() : fallback;
}

// Also ends the command after a warning or a cancelled question: the user already knows the
// outcome, so it counts as finished and not as failed.
model::Command::Status SavePresetOnComputerCommand::finishNow()
{
    setStatus (statusFinished);
    return statusFinished;
}

// The progress display is ended before the message opens. Closing the message finishes the
// command, so nothing may be left to do after calling this.
model::Command::Status SavePresetOnComputerCommand::tell (juce::MessageBoxIconType icon, const juce::String& text)
{
    endProgressDisplay();
    return waitForInput (gui::UserInput::messageWindow (icon, savingMessages() ("Title"), text, savingMessages() ("Button"),
                                                        [this] { return finishNow(); }));
}

model::Command::Status SavePresetOnComputerCommand::start()
{
    if (session_.getDravon() == nullptr)
        return failed ("Not connected");

    auto& bar = overallProgressBar (getProgressBarProvider(), *getModel());
    bar.setMode (common::ProgressBar::indeterminate);
    bar.putMessage (common::UserMessageAccessor ("Dialogs/PresetManager/Progress/SavingPreset") ("RetrievingParameters"));

    // Checked before the query, so that a destination that cannot be a file costs no exchange with
    // the unit.
    if (destination_.isDirectory() || destination_.getFileName().isEmpty())
        return tell (juce::MessageBoxIconType::WarningIcon, savingMessages() ("NoDestination"));

    // A missing reply is turned into an empty list, which parameterReceived() reports as a
    // communication problem. Both cases thus take one path.
    sendMessage<dravon::protocol::ParametersQuery> (parametersTimeoutMs).function_ = [this] (const auto& result)
    {
        return parameterReceived (result ? *result.get() : std::vector<std::map<dravon::symbolic::ParameterIndex, int>>());
    };
    return getStatus();
}

model::Command::Status SavePresetOnComputerCommand::parameterReceived (const std::vector<std::map<dravon::symbolic::ParameterIndex, int>>& values)
{
    if (values.empty() || values.front().empty())
        return tell (juce::MessageBoxIconType::WarningIcon, savingMessages() ("CommunicationIssue", destination_.getFullPathName()));

    // A reply without the play mode is no simulation, arcade or loader preset.
    const auto& first = values.front();
    const auto mode = first.find (dravon::symbolic::PARAM_PRESET_MODE);
    // Only 0, 1 and 2 are kept as they are. A mode of 5, a negative one or a missing one all
    // become 3, which checkPreview() saves without any question.
    const int kind = mode != first.end() ? mode->second : 3;
    description_.descriptor.mode = kind >= 0 && kind <= 2 ? kind : 3;
    // The preset takes its name from the file, without the extension and cut to maxNameLength
    // characters.
    description_.descriptor.name = destination_.getFileNameWithoutExtension().substring (0, maxNameLength);

    // These names are a first choice. saveFile() replaces them with impulse response names when
    // the preset plays those, and checkPreview() uses them before that in its messages. A channel
    // without a current cabinet gets an empty name.
    const int channels = speakerChannelsOf (session_.getDravon()->getHardwareDescription());
    for (int c = 0; c < channels; ++c)
    {
        juce::String name;
        if (const auto* handler = session_.getCabinetHandler (c))
            if (const auto* cabinet = handler->getCurrentCabinet())
                name = cabinet->name.get();
        (c == 0 ? description_.speakerName0 : description_.speakerName1) = name;
    }

    description_.values.clear();
    for (const auto& instance : values)
    {
        dravon::FullPresetDescription::Values converted;
        for (const auto& [index, value] : instance)
            converted[index] = value;
        description_.values.push_back (std::move (converted));
    }

    // Cancelling finishes the command with the existing file untouched; OK goes on just as if the
    // file had not been there.
    if (destination_.existsAsFile() && askBeforeOverwrite_)
        return waitForInput (gui::UserInput::okCancelAlertWindow (
            juce::MessageBoxIconType::WarningIcon, savingMessages() ("Title"),
            savingMessages() ("FileExists", destination_.getFileName(), word ("OK"), word ("Cancel")), word ("OK"), word ("Cancel"),
            [this] { return checkPreview(); }, [this] { return finishNow(); }));
    return checkPreview();
}

// A previewed cabinet is not stored on the unit, so the preset may not find it again. Depending on
// the play mode this refuses to save, informs the user first, or saves directly.
model::Command::Status SavePresetOnComputerCommand::checkPreview()
{
    juce::String previews[2];
    if (isOrvel())
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto prefix = "channel-" + juce::String (c) + "/data/cabinet-handler/";
            // The linked value is preferred and the channel's own is the fallback. If neither
            // exists the result is 0, which is no preview mode.
            const int mode = unitValue (prefix + "linked-data/orvel-speaker-mode", unitValue (prefix + "channel-data/orvel-speaker-mode"));
            // The cabinet selection commands set 4 for a preview from the computer and 6 for one
            // from the store, and both fall in this range. Their mode for a cabinet held by the
            // unit is 1, which does not.
            if (mode >= 4 && mode <= 6)
                previews[c] = c == 0 ? description_.speakerName0 : description_.speakerName1;
        }
    }
    else if (unitValue ("speaker_mode") != 0)
    {
        previews[0] = description_.speakerName0;
    }

    // A preview counts only if its cabinet has a name, as the messages below have to show it.
    const bool previewing = previews[0].isNotEmpty() || previews[1].isNotEmpty();
    const int kind = description_.descriptor.mode;
    if (! previewing || kind == 3)
        return saveFile();

    // In this play mode a preview ends the command without writing a file. The message names both
    // cabinets when the second channel is previewing too.
    if (kind == 2)
        return tell (juce::MessageBoxIconType::WarningIcon, previews[1].isNotEmpty()
                                                                ? savingMessages() ("2IRPreviewModeCannotBeSaved", previews[0], previews[1])
                                                                : savingMessages() ("IRPreviewModeCannotBeSaved", previews[0]));

    using ecosystemgui::preference::PresetPreferences;
    // Without the preferences there is no place to remember "don't show again", so the preset is
    // saved without the notice.
    auto* preferences = common::ServiceLocator::instance().getServiceInstance<PresetPreferences> (PresetPreferences::serviceKey);
    if (preferences == nullptr || ! preferences->showPreviewCabinetSaving_.get())
        return saveFile();

    gui::UserInput::Options options;
    options.iconType = juce::MessageBoxIconType::InfoIcon;
    options.title = savingMessages() ("Title");
    options.message = previews[1].isNotEmpty() ? savingMessages() ("2CabinetsNotOnDravon", previews[0], previews[1])
                                               : savingMessages() ("CabinetNotOnDravon", previews[0]);
    options.buttons.push_back ({ word ("OK"), [this] { return saveFile(); } });
    options.toggleButtonText = common::UserMessageAccessor ("Common/Messages") ("DontShowAgain");
    // The tick box says "don't show" while the preference says "show", hence the negation.
    options.toggleButtonCallback = [preferences] (bool dontShow) { preferences->showPreviewCabinetSaving_.set (! dontShow); };
    return waitForInput (gui::UserInput::userInputWindow (std::move (options)));
}

// A slot outside the bank gives an empty name. That includes the -1 the callers pass when the
// parameter is missing.
juce::String SavePresetOnComputerCommand::userIRName (dravon::Banks bank, int slot) const
{
    const auto& slots = session_.getDravon()->getUserIRBankManager().getSlots (bank);
    return slot >= 0 && slot < (int) slots.size() ? slots[(size_t) slot].name : juce::String();
}

// Puts the names of the impulse responses in place of the cabinet names where the preset plays
// those, then writes the file. It must run after parameterReceived(), which fills the rest of
// description_.
model::Command::Status SavePresetOnComputerCommand::saveFile()
{
    const int kind = description_.descriptor.mode;
    if (kind == 0 && isOrvel())
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto* handler = session_.getImpulseResponseHandler (c);
            // Channels of another type keep the cabinet name found earlier.
            if (handler == nullptr || handler->currentType() != 1)
                continue;
            const int slot = unitValue ("channel-" + juce::String (c) + "/data/user-ir-handler/wave0", -1);
            (c == 0 ? description_.speakerName0 : description_.speakerName1) = userIRName (1, slot);
        }
    }
    else if (kind == 2)
    {
        auto* model = session_.getDravonModel();
        auto set = model != nullptr ? model->getParameterSet() : nullptr;
        for (int c = 0; c < 2; ++c)
        {
            const auto wave = "user-ir-handler/wave" + juce::String (c);
            // The bank decides where the name comes from: 8 reads it from a text parameter, other
            // positive banks look it up by slot. Zero or less leaves it empty, and that empty name
            // still replaces the cabinet's.
            const auto bank = userIRBankFromParameterValue (unitValue (wave + "-bank", -1));
            juce::String name;
            if (bank == 8)
            {
                // The memory card's impulse responses are named by the unit itself.
                const auto* text = set != nullptr ? dynamic_cast<const model::StringParameter*> (
                                                        set->getParameter ("user-ir-handler/speaker_filename" + juce::String (c)).get())
                                                  : nullptr;
                if (text != nullptr)
                    name = text->getValue();
            }
            else if (bank > 0)
            {
                name = userIRName (bank, unitValue (wave, -1));
            }
            (c == 0 ? description_.speakerName0 : description_.speakerName1) = name;
        }
    }

    dravonmodel::PresetWriter writer (session_.getDravon()->getHardwareDescription());
    const auto document = writer.createXmlDocument (description_);
    // A document that could not be created and a file that could not be written lead to the same
    // message below.
    if (document != nullptr && dravonmodel::PresetFile::save (destination_, *document).wasOk())
        return finishNow();
    return tell (juce::MessageBoxIconType::WarningIcon, savingMessages() ("CannotWrite", destination_.getFullPathName()));
}

//==============================================================================
SavePresetOnDravonCommand::SavePresetOnDravonCommand (int slot, const juce::String& name) : slot_ (slot), name_ (name) {}

SavePresetOnDravonCommand::~SavePresetOnDravonCommand() = default;

// The new name is sent to the star index and the save that follows carries only the slot number.
// The order matters: saving first would store the preset under its previous name.
model::Command::Status SavePresetOnDravonCommand::start()
{
    auto* dravon = getDravon();
    if (dravon == nullptr)
        return failed ("Not connected");
    // Only a numbered slot takes a saved preset: any other number would wrap around in the
    // unit's single byte and overwrite another slot, or the star preset.
    const int slots = dravon->getHardwareDescription().presetListSize;
    if (slot_ < 0 || slot_ >= slots)
        return failed ("invalid preset index");

    overallProgressBar (getProgressBarProvider(), *getModel()).setMode (common::ProgressBar::indeterminate);
    // The star preset's index is the preset count, a different number from the list size that
    // limits the slots above.
    const int star = dravon->getHardwareDescription().presetCount;
    sendMessage<dravon::protocol::SetPresetNameCommand> (nameTimeoutMs, name_.toUpperCase(), star).function_ = [this] (const auto&)
    {
        const auto* unit = getDravon();
        // Type 6 gets a pause of orvelSettleMs between the renaming and the save; the others go on
        // at once.
        if (unit != nullptr && unit->getHardwareDescription().type == 6)
            return waitForTimer (orvelSettleMs, [this] { return presetRenamed(); });
        return presetRenamed();
    };
    return getStatus();
}

model::Command::Status SavePresetOnDravonCommand::presetRenamed()
{
    return sendPreset();
}

model::Command::Status SavePresetOnDravonCommand::sendPreset()
{
    sendMessage<dravon::protocol::SavePresetCommand> (saveTimeoutMs, slot_).function_ = [this] (const auto& name)
    {
        // The unit is fetched again because it may have gone between the request and the reply.
        // Without it, or without a returned name, the save counts as failed.
        auto* unit = getDravon();
        if (! name || unit == nullptr)
            return failed ("Failed to save preset");
        // The list takes the name the unit reports and not the one typed, so it shows what was
        // really stored.
        unit->getPresetManager().updatePresetName (slot_, *name.get());
        setStatus (statusFinished);
        return statusFinished;
    };
    return getStatus();
}
} // namespace remote
