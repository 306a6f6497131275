/*
 * Makes the unit play a chosen cabinet, which may be held by the unit, lie on the computer or come
 * from the store. The base class sets the speaker mode and then calls sendCabinet(), which each
 * source implements in its own way: by setting parameters or by sending extracted audio data. The
 * store variant fetches and extracts on a worker first and joins the common path only once it has
 * data. The mode has to be set before anything is sent, because the sending step reads it back.
 */
#include <VxOrrinet/SelectCabinetCommands.h>

#include <VxOrrinet/CabinetIRData.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxEcosystem/CabinetDataExtractor.h>

#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/BankManagers.h>

#include <algorithm>

namespace remote
{
namespace
{
// Compares pointers, so the microphone must be the object in the cabinet's own list and not an
// equal copy. One that is not listed gives -1.
int indexOf (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone)
{
    const auto& list = cabinet.microphones.get();
    const auto found = std::find (list.begin(), list.end(), microphone);
    return found != list.end() ? (int) std::distance (list.begin(), found) : -1;
}

// Previews from the computer and from the store go to different banks, so the bank tells the two
// sources apart.
constexpr int computerPreviewBank = 6;
constexpr int storePreviewBank = 7;
} // namespace

const common::ProgressBarContext SelectCabinetBaseCommand::overallProgressContextName_ { "overall" };
const std::vector<common::ProgressBarContext> SelectCabinetBaseCommand::progressContexts_ { overallProgressContextName_ };
// Translates the preview mode for units of type 6. A store preview has mode 2 and is set as 6
// there, while other units receive the 2 unchanged.
const std::map<int, int> SelectCabinetBaseCommand::orvelModes_ { { 0, 1 }, { 1, 4 }, { 2, 6 } };

SelectCabinetBaseCommand::SelectCabinetBaseCommand (const ecosystem::Cabinet& cabinetToSelect, int mode,
                                                    std::shared_ptr<model::ParameterSet> set)
    : cabinet (cabinetToSelect), previewMode (mode), parameterSet (std::move (set))
{
}

// Any cabinet selection may take the place of another, whatever their sources.
bool SelectCabinetBaseCommand::canReplace (const Command& other) const
{
    return dynamic_cast<const SelectCabinetBaseCommand*> (&other) != nullptr;
}

model::Command::Status SelectCabinetBaseCommand::start()
{
    return setPreviewMode();
}

// Gives null for a missing set, an unknown path or a parameter that is not an int, and the callers
// then skip that setting.
model::NumericalParameter<int>* SelectCabinetBaseCommand::intParameter (const juce::String& path) const
{
    return parameterSet != nullptr ? dynamic_cast<model::NumericalParameter<int>*> (parameterSet->getParameter (path).get()) : nullptr;
}

// Without a unit this is false, so the 48K extraction is the one used.
bool SelectCabinetBaseCommand::isOrvel() const
{
    const auto* unit = getDravon();
    return unit != nullptr && unit->getHardwareDescription().type == 6;
}

// Type 6 takes the mode from the parameter set handed to the command, while other units take it
// from the model's own set. A missing parameter is skipped and the cabinet is sent all the same.
model::Command::Status SelectCabinetBaseCommand::setPreviewMode()
{
    if (! isOrvel())
    {
        auto* model = getModel();
        auto set = model != nullptr ? model->getParameterSet() : nullptr;
        if (auto* mode = set != nullptr ? dynamic_cast<model::NumericalParameter<int>*> (set->getParameter ("speaker_mode").get()) : nullptr)
            mode->setValue (previewMode);
    }
    else if (auto* mode = intParameter ("orvel-speaker-mode"))
    {
        const auto found = orvelModes_.find (previewMode);
        if (found != orvelModes_.end())
            mode->setValue (found->second);
    }
    return sendCabinet();
}

// An empty block stands for failure: no input data gives one straight away, and the caller has to
// test for it.
juce::MemoryBlock SelectCabinetBaseCommand::extractPreview (const juce::MemoryBlock& data, const ecosystem::Microphone* microphone,
                                                            int position) const
{
    juce::MemoryBlock block;
    if (data.isEmpty())
        return block;
    ecosystem::CabinetDataExtractor extractor (data);
    if (isOrvel())
        extractor.extractPreviewVxCab96K (block, microphone, position);
    else
        extractor.extractPreviewVxCab48K (block, microphone, position);
    return block;
}

model::Command::Status SelectCabinetBaseCommand::sendPreview (const juce::MemoryBlock& block, int bank, common::ProgressBar* bar)
{
    // On type 6 the target is the speaker mode that setPreviewMode() has just set, 4 for the
    // computer and 6 for the store. Sending before setting it would use the previous mode as the
    // target. Other units get 0.
    int target = 0;
    if (isOrvel())
        if (auto* mode = intParameter ("orvel-speaker-mode"))
            target = mode->getValue();
    sendMessage<dravon::protocol::SendAudioDataCommand> (sendTimeoutMs, block, target, bank, 0, dravon::cabinetFile, bar).function_ =
        [this] (const auto&) { return status_ = statusFinished; };
    return getStatus();
}

//==============================================================================
SelectDravonCabinetCommand::SelectDravonCabinetCommand (const ecosystem::Cabinet& cabinetToSelect,
                                                        std::vector<const ecosystem::Microphone*> microphonesToUse,
                                                        std::shared_ptr<model::ParameterSet> set)
    : SelectCabinetBaseCommand (cabinetToSelect, 0, std::move (set)), microphones (std::move (microphonesToUse))
{
}

model::Command::Status SelectDravonCabinetCommand::sendCabinet()
{
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed ("Not connected");

    // The cabinet is matched by its name, and the slot number stored in the entry is used, which
    // need not be its position in the list.
    const auto& slots = unit->getCabinetBankManager().getSlots();
    const auto slot = std::find_if (slots.begin(), slots.end(), [this] (const auto& s) { return s.name == cabinet.name.get(); });
    if (slot == slots.end())
        return failed ("The unit does not hold the cabinet " + cabinet.name.get());

    if (auto* speaker = intParameter ("speaker"))
        speaker->setValue (slot->slot);
    if (! microphones.empty())
        if (auto* first = intParameter ("mic-1/mic-id"))
            first->setValue (indexOf (cabinet, microphones[0]));
    // The second microphone is set only when exactly two are given; with one, the unit keeps its
    // present setting for the other.
    if (microphones.size() == 2)
        if (auto* second = intParameter ("mic-2/mic-id"))
            second->setValue (indexOf (cabinet, microphones[1]));
    return status_ = statusFinished;
}

//==============================================================================
SelectComputerCabinetCommand::SelectComputerCabinetCommand (const ecosystem::Cabinet& cabinetToSelect, const ecosystem::Microphone* mic,
                                                            int micPosition, SharedCountToken flag, common::ProgressBar* bar,
                                                            std::shared_ptr<model::ParameterSet> set)
    : SelectCabinetBaseCommand (cabinetToSelect, 1, std::move (set)),
      position (micPosition),
      sendingFlag (std::move (flag)),
      progressBar (bar),
      microphone (mic)
{
}

// Locating, reading and extracting all happen within this call, unlike the store variant, which
// leaves them to a worker.
model::Command::Status SelectComputerCabinetCommand::sendCabinet()
{
    const auto block = extractPreview (cabinet_ir_data::get (cabinet_ir_data::locate (cabinet)), microphone, position);
    if (block.isEmpty())
        return failed ("Failed to extract cabinet data");
    return sendPreview (block, computerPreviewBank, progressBar);
}

//==============================================================================
SelectStoreCabinetCommand::SelectStoreCabinetCommand (common::UserMessageAccessor accessor, const ecosystem::Cabinet& cabinetToSelect,
                                                      const ecosystem::Microphone* mic, int micPosition, SharedCountToken flag,
                                                      common::ProgressBar* bar, std::shared_ptr<model::ParameterSet> set)
    : SelectCabinetBaseCommand (cabinetToSelect, 2, std::move (set)),
      messages (std::move (accessor)),
      position (micPosition),
      sendingFlag (std::move (flag)),
      progressBar (bar),
      microphone (mic)
{
}

// Replaces the base start so that the speaker mode changes only after the data has arrived. A
// failed download thus leaves the unit in its previous mode.
model::Command::Status SelectStoreCabinetCommand::start()
{
    if (progressBar != nullptr)
    {
        progressBar->putMessage (messages ("Downloading"));
        if (progressBar->getMode() != common::ProgressBar::indeterminate)
            progressBar->setMode (common::ProgressBar::indeterminate);
    }
    // Noted here because isOrvel() asks for the unit, which the worker should not do.
    orvel_ = isOrvel();
    // The worker gets what it reads: the cabinet and the store stay on the message thread.
    source_ = cabinet_ir_data::locate (cabinet);
    // The runner waits while the worker runs: no other command of the unit starts meanwhile.
    return waitForInput<model::edition::BackgroundProcessingInput> ([this] { prepareData(); }, [this] { return cabReady(); });
}

// Runs on the worker and leaves its result in data, or a reason in errorMessage. cabReady() reads
// them only after it has ended, so the two steps need no lock.
void SelectStoreCabinetCommand::prepareData()
{
    juce::MemoryBlock cabinetData;
    const auto outcome = cabinet_ir_data::fetch (source_, cabinetData);
    // This is the only outcome reported as a download error. Any other that brings no data falls
    // through to the last test and is reported as a deciphering error.
    if (outcome == cabinet_ir_data::Outcome::notObtained)
    {
        errorMessage = messages ("DownloadError");
        return;
    }
    if (! cabinetData.isEmpty())
    {
        ecosystem::CabinetDataExtractor extractor (cabinetData);
        // The same choice as in extractPreview(), made here from the stored flag.
        if (orvel_)
            extractor.extractPreviewVxCab96K (data, microphone, position);
        else
            extractor.extractPreviewVxCab48K (data, microphone, position);
    }
    if (data.isEmpty())
        errorMessage = messages ("DecipheringError");
}

// Empty data is the sole sign of failure; errorMessage only supplies the text. The command fails
// after the user has closed the message, and it keeps that text as its reason.
model::Command::Status SelectStoreCabinetCommand::cabReady()
{
    if (data.isEmpty())
    {
        const auto text = messages ("Error", errorMessage);
        return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::WarningIcon, messages ("Title"), text,
                                                            common::UserMessageAccessor ("Words") ("OK"),
                                                            [this, text] { return failedAfterTellingUser (text); }));
    }
    // The length of the download was not known, but the sending can report its steps, so the bar
    // changes its mode before the data goes out.
    if (progressBar != nullptr && progressBar->getMode() != common::ProgressBar::stepped)
        progressBar->setMode (common::ProgressBar::stepped);
    return setPreviewMode();
}

// Reached through setPreviewMode() and only with data present, so it needs no check for an empty
// block.
model::Command::Status SelectStoreCabinetCommand::sendCabinet()
{
    if (progressBar != nullptr)
        progressBar->putMessage (messages ("Sending"));
    return sendPreview (data, storePreviewBank, progressBar);
}
} // namespace remote
