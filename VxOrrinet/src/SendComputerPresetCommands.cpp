/*
 * Two commands that put preset files from the computer on the unit. Both read a file through
 * readPresetFile(), check its play mode against the unit and name the preset after the file.
 * SendComputerPresetCommand takes one file and hands it to the command that changes the star
 * preset. SendFilePresetsToDravonCommand takes several files for consecutive slots: it checks the
 * slot range, asks before overwriting, reads the files while collecting remarks, lets the user
 * decide on those, and then sends what could be read. Dialogs break both flows into callbacks, so
 * data needed after an answer is kept in members or in the callback itself.
 */
#include <VxOrrinet/SendComputerPresetCommands.h>

#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/UserIRCommands.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxDravonModel/PresetCommands.h>
#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetReader.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/PresetManager.h>
#include <VxDravonHardware/SymbolicIndex.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>

namespace remote
{
namespace
{
juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}

void logInformation (const juce::String& line)
{
    common::Logger::instance().log (common::Logger::Information, line);
}
} // namespace

// The name is cut to 58 characters before the filter runs, so dropped characters still count
// towards the limit. Upper case comes before the filter because the allowed set has no small
// letters: "Clean_Lead-2.xml" becomes "CLEANLEAD2". A file name without a single allowed character
// gives an empty preset name.
juce::String presetNameFromFile (const juce::File& file)
{
    static const juce::String allowed ("ABCEDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    return file.getFileNameWithoutExtension().substring (0, 58).toUpperCase().retainCharacters (allowed);
}

// Takes the larger of the two counts and limits it to 2, because a preset description carries two
// speaker names. One channel with two preset instances gives 2, and a count of 4 also gives 2.
int speakerChannelsOf (const dravon::Dravon::HardwareDescription& description)
{
    return juce::jlimit (0, 2, juce::jmax ((int) description.channelCount, (int) description.presetInstanceCount));
}

// Null covers every kind of failure: a file that does not load, one without a root element, one
// the reader rejects, and one with too few instances. With presetInstanceCount at 2, a file
// holding one instance is refused, while a count of 1 skips that test. The caller owns the reader
// and can also ask it whether EQ bands were reset.
std::unique_ptr<dravonmodel::PresetReader> readPresetFile (const juce::File& file, const dravon::Dravon::HardwareDescription& description)
{
    std::unique_ptr<juce::XmlElement> root;
    if (dravonmodel::PresetFile::load (file, root).failed() || root == nullptr)
        return {};
    auto reader = std::make_unique<dravonmodel::PresetReader> (description);
    if (! reader->read (*root))
        return {};
    // A unit that plays several instances at once (the Orvel's two channels) gets a file
    // that holds all of them, never one whose missing channels are made up.
    if (description.presetInstanceCount > 1 && reader->getInstancesRead() < description.presetInstanceCount)
        return {};
    return reader;
}

//==============================================================================
SendComputerPresetCommand::SendComputerPresetCommand (DravonSession& session, const juce::String& path)
    : session_ (session), presetFile_ (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File())
{
    setDravon (session.getDravon());
}

SendComputerPresetCommand::~SendComputerPresetCommand() = default;

// Ends the progress display before the message window opens. The command stays in its waiting
// state until the user presses OK, and only then reports failure.
model::Command::Status SendComputerPresetCommand::refuse (const juce::String& title, const juce::String& text)
{
    endProgressDisplay();
    return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::InfoIcon, title, text, word ("OK"),
                                                        [this] { return failedAfterTellingUser ("Preset read error"); }));
}

model::Command::Status SendComputerPresetCommand::start()
{
    auto* dravon = session_.getDravon();
    if (dravon == nullptr)
        return failed ("Not connected");
    const auto& description = dravon->getHardwareDescription();

    // presetFile_ is an empty File when the path given was not absolute, as juce::File accepts
    // absolute paths only.
    const auto reader = readPresetFile (presetFile_, description);
    if (reader == nullptr)
    {
        const common::UserMessageAccessor messages ("Dialogs/PresetManager/PresetUpdateErrorWindow");
        return refuse (messages ("Title"), messages ("Message_file_invalid"));
    }

    // Kept in a member because sendPreset() may run from a dialog callback, long after the local
    // reader is gone.
    preset_ = reader->getDescription();
    preset_.descriptor.name = presetNameFromFile (presetFile_);

    const common::UserMessageAccessor selection ("Dialogs/PresetSelection");
    // The mode is read from the file, so it may be one this unit does not list among its play
    // modes.
    if (description.playModes.count ((dravon::Dravon::PlayMode) preset_.descriptor.mode) == 0)
        return refuse (selection ("Title"), selection ("Incompatible"));

    // Information only: the window has a single button, and pressing it goes on to send the
    // preset.
    if (reader->wereEqBandsReset())
        return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::InfoIcon, selection ("Title"),
                                                            selection ("CustomEQReset"), word ("OK"), [this] { return sendPreset(); }));
    return sendPreset();
}

// The cabinet check only writes to the log and never holds the preset back. It applies to modes 0
// and 1; if the unit has gone in the meantime, channels is 0 and no name is looked up.
model::Command::Status SendComputerPresetCommand::sendPreset()
{
    if (preset_.descriptor.mode == 0 || preset_.descriptor.mode == 1)
    {
        const auto* dravon = session_.getDravon();
        const int channels = dravon != nullptr ? speakerChannelsOf (dravon->getHardwareDescription()) : 0;
        for (int c = 0; c < channels; ++c)
        {
            const auto& name = c == 0 ? preset_.speakerName0 : preset_.speakerName1;
            // An empty name means that no cabinet is used, so there is nothing to look up.
            if (name.isNotEmpty() && session_.getCabinetLibrary().getCabinet (name) == nullptr)
                logInformation ("Preset " + common::LogRedaction::escapeOutsideText (preset_.descriptor.name) + " is using cabinet "
                                + common::LogRedaction::escapeOutsideText (name) + " which has not been found in cabinet list");
        }
    }

    return executeNextCommand<dravonmodel::ChangeStarPresetCommand> (
        [this] (const model::Command&)
        {
            setStatus (statusFinished);
            return statusFinished;
        },
        preset_);
}
} // namespace remote

namespace remote
{
// Returns a reference, so the caller has a bar even without a provider of its own: the model's
// default provider then supplies it.
common::ProgressBar& overallProgressBar (common::ProgressBarProvider* provider, model::Model& model)
{
    const common::ProgressBarContext context ("overall");
    if (provider != nullptr)
        return provider->getProgressBar (context);
    return model.getDefaultProgressBarProvider().getProgressBar (context);
}

//==============================================================================
const juce::String SendFilePresetsToDravonCommand::overallProgressContextName_ { "overall" };
const std::list<common::ProgressBarContext> SendFilePresetsToDravonCommand::progressContexts_ { common::ProgressBarContext ("overall") };

SendFilePresetsToDravonCommand::SendFilePresetsToDravonCommand (DravonSession& session, std::vector<juce::File> files, int firstSlot)
    : session_ (session), files_ (std::move (files)), firstSlot_ (firstSlot), messages_ (messageGroup)
{
    setDravon (session.getDravon());
}

SendFilePresetsToDravonCommand::~SendFilePresetsToDravonCommand() = default;

// Entry point for the user interface. Without a model it returns silently, with no window and no
// command.
void SendFilePresetsToDravonCommand::launch (DravonSession& session, std::vector<juce::File> files, int firstSlot, juce::Component* parent)
{
    auto* model = session.getDravonModel();
    if (model == nullptr)
        return;
    const common::UserMessageAccessor messages (messageGroup);
    auto* context = new ModalExecutionContext (*model, { progressContexts_.begin(), progressContexts_.end() });
    // The text is set before the launch, so the bar already has a message when the command starts.
    if (auto* bar = context->getBar (common::ProgressBarContext (overallProgressContextName_)))
        bar->putMessage (messages ("Progress/Starting"));
    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Progress/Title");
    option.component = parent;
    context->launch<SendFilePresetsToDravonCommand> (option, {}, session, std::move (files), firstSlot);
}

// Common end for success, for a refusal the user has been told about and for a cancelled dialog,
// so all of these count as finished and not as failed.
model::Command::Status SendFilePresetsToDravonCommand::finishNow()
{
    setStatus (statusFinished);
    return statusFinished;
}

model::Command::Status SendFilePresetsToDravonCommand::start()
{
    // The steps that follow dereference the session's Dravon without a test, so a missing one has
    // to stop the command here.
    if (session_.getDravon() == nullptr)
        return failed ("Not connected");
    return checkTooManyPresets();
}

model::Command::Status SendFilePresetsToDravonCommand::checkTooManyPresets()
{
    const int slots = session_.getDravon()->getHardwareDescription().presetListSize;
    const int count = (int) files_.size();
    // firstSlot_ counts from 0. With 100 slots, three files from slot 98 need 98 + 3 = 101 and are
    // refused, while two just fit. The message adds 1, so the user reads slot 99.
    if (firstSlot_ < 0 || firstSlot_ + count > slots)
    {
        endProgressDisplay();
        return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::WarningIcon, messages_ ("Title"),
                                                            messages_ ("TooManyPresets", juce::String (count), juce::String (firstSlot_ + 1)),
                                                            messages_ ("Button"), [this] { return finishNow(); }));
    }
    return checkOverwrite();
}

// The first slot in the range whose preset is not named "USER" triggers a single question that
// covers the whole range. Slots beyond the known preset list count as free.
model::Command::Status SendFilePresetsToDravonCommand::checkOverwrite()
{
    const auto& presets = session_.getDravon()->getPresetManager().getPresets();
    for (int slot = firstSlot_; slot < firstSlot_ + (int) files_.size(); ++slot)
    {
        if (slot < (int) presets.size() && presets[(size_t) slot].name != "USER")
            return waitForInput (gui::UserInput::okCancelAlertWindow (juce::MessageBoxIconType::QuestionIcon, messages_ ("Title"),
                                                                      messages_ ("OverwriteWarning"), word ("Yes"), word ("No"),
                                                                      [this] { return readFiles(); }, [this] { return finishNow(); }));
    }
    return readFiles();
}

// Each file yields a preset, a remark or both. An unreadable file or one with an unsupported mode
// gives only a remark, while a missing cabinet, a missing IR or reset EQ bands add a remark and
// leave the preset in the batch.
model::Command::Status SendFilePresetsToDravonCommand::readFiles()
{
    auto& dravon = *session_.getDravon();
    const auto& description = dravon.getHardwareDescription();
    // Collected once before the loop, so checking a file costs one set lookup for each name.
    std::set<juce::String> cabinetNames;
    for (const auto& slot : dravon.getCabinetBankManager().getSlots())
        cabinetNames.insert (slot.name);

    using dravon::symbolic::ParameterIndex;
    // An instance or parameter absent from the preset reads as 0. For the speaker mode below, 0
    // matches neither branch, so nothing is reported as missing.
    const auto valueAt = [] (const dravon::FullPresetDescription& preset, int instance, ParameterIndex index)
    {
        if (instance < 0 || instance >= (int) preset.values.size())
            return 0;
        const auto found = preset.values[(size_t) instance].find (index);
        return found != preset.values[(size_t) instance].end() ? (int) found->second : 0;
    };

    std::vector<dravon::FullPresetDescription> presets;
    std::vector<PresetMessage> report;
    for (const auto& file : files_)
    {
        PresetMessage message { file.getFileName(), {} };
        const auto reader = readPresetFile (file, description);
        if (reader == nullptr)
        {
            message.remarks.push_back (messages_ ("InvalidFile"));
        }
        else if (description.playModes.count ((dravon::Dravon::PlayMode) reader->getDescription().descriptor.mode) == 0)
        {
            message.remarks.push_back (messages_ ("CannotPlayOnDravon"));
        }
        else
        {
            auto preset = reader->getDescription();
            // On type 6 each of the two instances has its own speaker mode: 2 looks its name up in
            // IR bank 1, and 1 looks it up among the cabinets. On other types the preset's mode
            // decides: 2 checks two IRs, each in the bank given by its own folder parameter of
            // instance 0, and any other mode checks the first speaker name as a cabinet.
            if (description.type == 6)
            {
                for (int instance = 0; instance < 2; ++instance)
                {
                    const auto& name = instance == 0 ? preset.speakerName0 : preset.speakerName1;
                    const int mode = valueAt (preset, instance, dravon::symbolic::PARAM_SIMUHP_MODE);
                    if (mode == 2)
                        addMessageIfMissingIR (message, name, 1);
                    else if (mode == 1)
                        addMessageIfMissingCab (message, cabinetNames, name);
                }
            }
            else if (preset.descriptor.mode == 2)
            {
                addMessageIfMissingIR (message, preset.speakerName0,
                                       userIRBankFromParameterValue (valueAt (preset, 0, dravon::symbolic::PARAM_SIMUHP_FOLDER_IR_0)));
                addMessageIfMissingIR (message, preset.speakerName1,
                                       userIRBankFromParameterValue (valueAt (preset, 0, dravon::symbolic::PARAM_SIMUHP_FOLDER_IR_1)));
            }
            else
            {
                addMessageIfMissingCab (message, cabinetNames, preset.speakerName0);
            }
            if (reader->wereEqBandsReset())
                message.remarks.push_back (messages_ ("CustomEQReset"));
            preset.descriptor.name = presetNameFromFile (file);
            presets.push_back (std::move (preset));
        }
        if (! message.remarks.empty())
            report.push_back (std::move (message));
    }

    if (report.empty())
    {
        // A file that gave no preset has left a remark, so with an empty report this can only mean
        // that the list of files was empty.
        if (presets.empty())
        {
            endProgressDisplay();
            return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::WarningIcon, messages_ ("Title"),
                                                                messages_ ("NoPresets"), messages_ ("OK"), [this] { return finishNow(); }));
        }
        return sendPresets (std::move (presets));
    }

    // The list starts on a line of its own, below the sentence that asks about it.
    auto text = messages_ ("GenericMessage", messages_ ("OK"), messages_ ("Cancel")) + "\n\n";
    for (const auto& message : report)
    {
        // The bullet needs fromUTF8() because juce::String expects plain ASCII from an ordinary
        // character literal.
        text << juce::String::fromUTF8 ("\xe2\x80\xa2") << " " << message.fileName << "\n";
        for (const auto& remark : message.remarks)
            text << "- " << remark << "\n";
        text << "\n";
    }
    // The shared pointer lets copies of the callback refer to one vector and lets the lambda,
    // whose captures are const, move the presets out. They can be taken only once, so the callback
    // must not run twice.
    auto shared = std::make_shared<std::vector<dravon::FullPresetDescription>> (std::move (presets));
    return waitForInput (gui::UserInput::okCancelAlertWindow (juce::MessageBoxIconType::InfoIcon, messages_ ("Title"), text,
                                                              messages_ ("OK"), messages_ ("Cancel"),
                                                              [this, shared] { return sendPresets (std::move (*shared)); },
                                                              [this] { return finishNow(); }));
}

void SendFilePresetsToDravonCommand::addMessageIfMissingCab (PresetMessage& message, const std::set<juce::String>& cabinetNames,
                                                             const juce::String& name) const
{
    // A preset saved from a slot that plays no cabinet names none: nothing can be missing.
    if (name.isNotEmpty() && cabinetNames.count (name) == 0)
        message.remarks.push_back (messages_ ("MissingCabinet", name));
}

// One slot of the same name in the given bank is enough. An IR stored under that name in a
// different bank still counts as missing.
void SendFilePresetsToDravonCommand::addMessageIfMissingIR (PresetMessage& message, const juce::String& name, dravon::Banks bank) const
{
    // A folder value that names no bank leaves nothing to check.
    if (bank == 8 || bank < 0 || name.isEmpty())
        return;
    for (const auto& slot : session_.getDravon()->getUserIRBankManager().getSlots (bank))
        if (slot.name == name)
            return;
    message.remarks.push_back (messages_ ("MissingIR", name));
}

model::Command::Status SendFilePresetsToDravonCommand::sendPresets (std::vector<dravon::FullPresetDescription> presets)
{
    // Reached when the user accepts the report although none of the files could be used.
    if (presets.empty())
        return finishNow();
    std::vector<int> slots;
    // Slots are numbered by the presets that remain, not by the files chosen. With three files
    // from slot 5 and the second unreadable, the first goes to slot 5 and the third to slot 6.
    // Both vectors have the same length, and entry i of one belongs to entry i of the other.
    for (int i = 0; i < (int) presets.size(); ++i)
        slots.push_back (firstSlot_ + i);
    auto& bar = overallProgressBar (getProgressBarProvider(), *getModel());
    return executeNextCommand<dravonmodel::ChangePresetCommand> ([this] (const model::Command&) { return finishNow(); }, std::move (slots),
                                                                 std::move (presets), bar);
}
} // namespace remote
