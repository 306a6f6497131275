/*
 * Switches the unit to a preset, given either by its index on the unit or by a file on the
 * computer. The index route writes the current preset parameter and finishes. The file route sends
 * the preset through another command, keeps its description, gathers remarks on cabinets and IRs
 * that are not at hand, shows them in one message box and then sets the cabinets for preview. The
 * later steps all read description_, which is filled only once the send has succeeded.
 */
#include <VxOrrinet/SwitchToPresetCommand.h>

#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SendComputerPresetCommands.h>
#include <VxOrrinet/UserIRCommands.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/SymbolicIndex.h>

namespace remote
{
namespace
{
using dravon::symbolic::ParameterIndex;

// Null when the model, its parameter set or the path is missing, or when the parameter is not an
// integer one. setUnitParameter() relies on this to skip parameters that a unit does not have.
model::NumericalParameter<int>* intParameterOf (model::Model* model, const juce::String& path)
{
    if (model == nullptr)
        return nullptr;
    auto set = model->getParameterSet();
    return set != nullptr ? dynamic_cast<model::NumericalParameter<int>*> (set->getParameter (path).get()) : nullptr;
}

const juce::String& speakerName (const dravon::FullPresetDescription& description, int channel)
{
    return channel == 0 ? description.speakerName0 : description.speakerName1;
}
} // namespace

// A path that is not absolute becomes an empty file. An empty file name is what the rest of the
// class takes to mean that the index is to be used.
SwitchToPresetCommand::SwitchToPresetCommand (DravonSession& session, const juce::String& presetFile, int presetIndex)
    : session_ (session),
      presetFile_ (juce::File::isAbsolutePath (presetFile) ? juce::File (presetFile) : juce::File()),
      presetIndex_ (presetIndex)
{
}

SwitchToPresetCommand::~SwitchToPresetCommand() = default;

// Only another command of this class can be replaced, whichever preset it was given.
bool SwitchToPresetCommand::canReplace (const model::Command& other) const
{
    return dynamic_cast<const SwitchToPresetCommand*> (&other) != nullptr;
}

void SwitchToPresetCommand::launch (DravonSession& session, const juce::String& presetFile, int presetIndex)
{
    auto* model = session.getDravonModel();
    if (model == nullptr)
        return;
    auto* context = new ModalExecutionContext (*model, {});
    model::ExecutionContext::LaunchOption option;
    option.hideProgressWindow = 1;
    context->launch<SwitchToPresetCommand> (option, {}, session, presetFile, presetIndex);
}

// Without a unit the answer is false, so a true result also tells the caller that
// session_.getDravon() is not null.
bool SwitchToPresetCommand::isOrvel() const
{
    const auto* dravon = session_.getDravon();
    return dravon != nullptr && dravon->getHardwareDescription().type == 6;
}

void SwitchToPresetCommand::setUnitParameter (const juce::String& path, int value) const
{
    if (auto* parameter = intParameterOf (session_.getDravonModel(), path))
        parameter->setValue (value);
}

// A missing instance or parameter reads as 0. Callers depend on this: a missing mode matches
// neither 1 nor 2, and a missing microphone means index 0.
int SwitchToPresetCommand::instanceValue (int instance, int index) const
{
    if (instance < 0 || instance >= (int) description_.values.size())
        return 0;
    const auto& values = description_.values[(size_t) instance];
    const auto found = values.find ((ParameterIndex) index);
    return found != values.end() ? (int) found->second : 0;
}

model::Command::Status SwitchToPresetCommand::start()
{
    // A negative index is allowed only when a file is given, since the file then decides.
    if (presetIndex_ < 0 && presetFile_.getFileName().isEmpty())
        return failed ("invalid preset index");
    if (session_.getDravon() == nullptr || session_.getDravonModel() == nullptr)
        return failed ("Not connected");

    if (auto* cabinets = session_.getCabinetHandler (0))
        if (cabinets->getCurrentMicrophoneCount() >= 2)
            setUnitParameter ("simulation/active-mic", 0);

    // Leave any preview: the preset brings its own sounds.
    if (isOrvel())
    {
        // Both channels are written without asking how many the unit has; a path that does not
        // exist is simply skipped.
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto prefix = "channel-" + juce::String (channel) + "/data/";
            setUnitParameter (prefix + "speaker_mode", 0);
            setUnitParameter (prefix + "cabinet-handler/channel-data/orvel-speaker-mode", 1);
        }
    }
    else
    {
        setUnitParameter ("speaker_mode", 0);
    }

    // The file takes precedence: with both a file and an index given, the index is not used.
    if (presetFile_.getFileName().isNotEmpty())
        return setPresetFromComputer();

    setUnitParameter ("preset/current", presetIndex_);
    setStatus (statusFinished);
    return statusFinished;
}

model::Command::Status SwitchToPresetCommand::setPresetFromComputer()
{
    return executeNextCommand<SendComputerPresetCommand> (
        [this] (const model::Command& command)
        {
            const auto* sent = dynamic_cast<const SendComputerPresetCommand*> (&command);
            if (sent == nullptr || command.getStatus() == statusFailed)
                return failed ("unable to send preset");
            // Kept in a member because the checks and the message box that follow outlast this
            // callback.
            description_ = sent->getPreset();
            // The unit now plays its star preset, which holds the file's: its slot is the
            // current one, so the panels name the file's preset, not the slot left behind.
            // (An Orvel names its star preset whatever its current slot.)
            if (! isOrvel())
                if (const auto* dravon = session_.getDravon())
                    setUnitParameter ("preset/current", (int) dravon->getHardwareDescription().presetCount);
            return LoadPresetCabinetInPreviewOrStore();
        },
        session_, presetFile_.getFullPathName());
}

model::Command::Status SwitchToPresetCommand::sequenceCommandFailed (const model::Command&)
{
    return failed ("unable to send preset");
}

model::Command::Status SwitchToPresetCommand::LoadPresetCabinetInPreviewOrStore()
{
    const common::UserMessageAccessor messages (messageGroup);
    const auto* dravon = session_.getDravon();
    const auto* channel = dravon != nullptr ? dravon->getChannel() : nullptr;
    // Preview needs a channel that allows large transfers. The flag chooses the wording of the
    // remarks and later decides whether setCabinet() changes anything.
    const bool preview = channel != nullptr && channel->allowLargeTransfers();

    const common::UserMessageAccessor labels ("Common/IrLabel");
    const juce::String channelLabels[] = { labels ("A"), labels ("B") };
    juce::String remarks[2];

    if (isOrvel())
    {
        // The unit is known to exist here because isOrvel() was true. The count must not exceed 2,
        // the size of remarks and channelLabels.
        const int channels = speakerChannelsOf (dravon->getHardwareDescription());
        for (int c = 0; c < channels; ++c)
        {
            // Each channel has its own instance of the values. Mode 2 checks a user IR and mode 1
            // a cabinet; other modes leave the remark empty.
            const int mode = instanceValue (c, dravon::symbolic::PARAM_SIMUHP_MODE);
            if (mode == 2)
                remarks[c] = getIRMessage (channelLabels[c], speakerName (description_, c), 0, preview, messages);
            else if (mode == 1)
                remarks[c] = getMissingCabMessage (channels > 1 ? c : -1, speakerName (description_, c), preview, messages);
        }
    }
    else if (description_.descriptor.mode == 2)
    {
        // Here both channels' folder values sit in instance 0, under two different parameters.
        remarks[0] = getIRMessage (channelLabels[0], description_.speakerName0,
                                   instanceValue (0, dravon::symbolic::PARAM_SIMUHP_FOLDER_IR_0), preview, messages);
        remarks[1] = getIRMessage (channelLabels[1], description_.speakerName1,
                                   instanceValue (0, dravon::symbolic::PARAM_SIMUHP_FOLDER_IR_1), preview, messages);
    }
    else
    {
        // One cabinet serves the whole preset, so no channel is named and the second remark stays
        // empty.
        remarks[0] = getMissingCabMessage (-1, description_.speakerName0, preview, messages);
    }

    juce::String text;
    // Equal remarks are shown once, as when both channels want the same missing cabinet. This
    // branch also covers two empty remarks.
    if (remarks[0] == remarks[1])
        text = remarks[0];
    else if (remarks[0].isNotEmpty() && remarks[1].isNotEmpty())
        text = remarks[0] + "\n\n" + remarks[1];
    else
        text = remarks[0].isNotEmpty() ? remarks[0] : remarks[1];

    if (text.isEmpty())
        return setCabinet (preview);

    // The cabinets are set only from the callback of the message box, so the user reads the
    // remarks before the sound changes.
    return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::InfoIcon, messages ("Title"), text,
                                                        common::UserMessageAccessor ("Words") ("Ok"),
                                                        [this, preview] { return setCabinet (preview); }));
}

juce::String SwitchToPresetCommand::getMissingCabMessage (int channel, const juce::String& name, bool preview,
                                                          const common::UserMessageAccessor& messages) const
{
    // A preset that names no cabinet: the remark names the channel it concerns where the unit
    // has two, and no channel on a unit with one.
    if (name.isEmpty())
    {
        switch (channel)
        {
            case 0: return messages ("DefaultCabChannelA");
            case 1: return messages ("DefaultCabChannelB");
            default: return messages ("DefaultCab");
        }
    }
    // A name the library does not know gets its own remark, with or without preview.
    const auto* cabinet = session_.getCabinetLibrary().getCabinet (name);
    if (cabinet == nullptr)
        return messages ("UnknownCab", name);
    // Only cabinets on the computer or in the store call for a remark. setChannelCabinet() acts on
    // the same two locations, so the two lists must be kept in step.
    switch (cabinet->location.get())
    {
        case ecosystem::Cabinet::Location::Computer: return messages (preview ? "MissingCab" : "MissingCabNoPreview", name);
        case ecosystem::Cabinet::Location::Store: return messages (preview ? "StoreCab" : "StoreCabNoPreview", name);
        default: return {};
    }
}

// Returns an empty string when there is nothing to tell: no unit, no bank, or a slot of the bank
// that bears exactly this name.
juce::String SwitchToPresetCommand::getIRMessage (const juce::String& label, const juce::String& name, int bankValue, bool preview,
                                                  const common::UserMessageAccessor& messages) const
{
    auto* dravon = session_.getDravon();
    if (dravon == nullptr)
        return {};
    const auto bank = userIRBankFromParameterValue (bankValue);
    // A value that names no bank leaves nothing to check.
    if (bank < 0)
        return {};
    const auto& slots = dravon->getUserIRBankManager().getSlots (bank);
    // A preset without an IR name is worth a remark only if the bank holds something to choose
    // from.
    if (name.isEmpty())
        return slots.empty() ? juce::String() : messages ("IRNotSet", label);
    // Bank 8 is not searched by name, though the empty name above is still reported for it.
    if (bank == 8)
        return {};
    for (const auto& slot : slots)
        if (slot.name == name)
            return {};
    return messages (preview ? "MissingIR" : "MissingIRNoPreview", name);
}

model::Command::Status SwitchToPresetCommand::setCabinet (bool preview)
{
    if (isOrvel())
    {
        // The loop runs over two channels whatever the unit has: an instance the preset lacks
        // reads as mode 0 and is passed over.
        for (int c = 0; c < 2; ++c)
            if (instanceValue (c, dravon::symbolic::PARAM_SIMUHP_MODE) == 1)
                setChannelCabinet (c, speakerName (description_, c), preview);
    }
    else if (description_.descriptor.mode != 2)
    {
        // In mode 2 the preset plays IRs, so there is no cabinet to set and the command just
        // finishes.
        setChannelCabinet (0, description_.speakerName0, preview);
    }
    setStatus (statusFinished);
    return statusFinished;
}

// Puts the preset's cabinet and microphones in the channel's handler for preview. It leaves the
// handler as it is when there is no name, no preview, no such cabinet, or the cabinet is at a
// location other than the computer or the store.
void SwitchToPresetCommand::setChannelCabinet (int channel, const juce::String& name, bool preview)
{
    if (name.isEmpty() || ! preview)
        return;
    const auto* cabinet = session_.getCabinetLibrary().getCabinet (name);
    if (cabinet == nullptr)
        return;
    const auto location = cabinet->location.get();
    if (location != ecosystem::Cabinet::Location::Computer && location != ecosystem::Cabinet::Location::Store)
        return;
    auto* handler = session_.getCabinetHandler (channel);
    if (handler == nullptr)
        return;

    // An Orvel has one microphone for each channel's instance. Other units come here with channel
    // 0 only and keep both microphones in that instance.
    std::vector<int> indexes { instanceValue (channel, dravon::symbolic::PARAM_SIMUHP_MIC) };
    if (! isOrvel())
        indexes.push_back (instanceValue (channel, dravon::symbolic::PARAM_SIMUHP_MIC_2));

    const auto& available = cabinet->microphones.get();
    std::vector<const ecosystem::Microphone*> microphones;
    // Takes no more microphones than the handler has, but at least one. Two indexes with a handler
    // of one give min(2, 1) = 1; a handler that reports 0 also gives 1.
    const int count = std::min ((int) indexes.size(), std::max (1, handler->getCurrentMicrophoneCount()));
    for (int i = 0; i < count; ++i)
    {
        // An index the cabinet lacks keeps its first microphone.
        const int index = indexes[(size_t) i];
        if (index >= 0 && index < (int) available.size())
            microphones.push_back (available[(size_t) index]);
        else if (! available.empty())
            microphones.push_back (available.front());
    }
    // Only CabinetHandler takes the chosen microphones; another kind of handler is given the
    // cabinet alone.
    if (auto* own = dynamic_cast<CabinetHandler*> (handler))
        own->setCurrentCabinet (*cabinet, microphones);
    else
        handler->setCurrentCabinet (*cabinet);
}
} // namespace remote
