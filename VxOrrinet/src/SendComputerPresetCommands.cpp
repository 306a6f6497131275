#include <VxOrrinet/SendComputerPresetCommands.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxDravonModel/PresetCommands.h>
#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetReader.h>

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

juce::String presetNameFromFile (const juce::File& file)
{
    static const juce::String allowed ("ABCEDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    return file.getFileNameWithoutExtension().substring (0, 58).toUpperCase().retainCharacters (allowed);
}

std::unique_ptr<dravonmodel::PresetReader> readPresetFile (const juce::File& file, const dravon::Dravon::HardwareDescription& description)
{
    std::unique_ptr<juce::XmlElement> root;
    if (dravonmodel::PresetFile::load (file, root).failed() || root == nullptr)
        return {};
    auto reader = std::make_unique<dravonmodel::PresetReader> (description);
    if (! reader->read (*root))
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

model::Command::Status SendComputerPresetCommand::refuse (const juce::String& title, const juce::String& text)
{
    return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::InfoIcon, title, text, word ("OK"),
                                                        [this] { return failed ("Preset read error"); }));
}

model::Command::Status SendComputerPresetCommand::start()
{
    auto* dravon = session_.getDravon();
    if (dravon == nullptr)
        return failed ("Not connected");
    const auto& description = dravon->getHardwareDescription();

    const auto reader = readPresetFile (presetFile_, description);
    if (reader == nullptr)
    {
        const common::UserMessageAccessor messages ("Dialogs/PresetManager/PresetUpdateErrorWindow");
        return refuse (messages ("Title"), messages ("Message_file_invalid"));
    }

    preset_ = reader->getDescription();
    preset_.descriptor.name = presetNameFromFile (presetFile_);

    const common::UserMessageAccessor selection ("Dialogs/PresetSelection");
    if (description.playModes.count ((dravon::Dravon::PlayMode) preset_.descriptor.mode) == 0)
        return refuse (selection ("Title"), selection ("Incompatible"));

    if (reader->wereEqBandsReset())
        return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::InfoIcon, selection ("Title"),
                                                            selection ("CustomEQReset"), word ("OK"), [this] { return sendPreset(); }));
    return sendPreset();
}

model::Command::Status SendComputerPresetCommand::sendPreset()
{
    if (preset_.descriptor.mode == 0 || preset_.descriptor.mode == 1)
    {
        const auto* dravon = session_.getDravon();
        const int channels = dravon != nullptr ? juce::jlimit (0, 2, (int) dravon->getHardwareDescription().channelCount) : 0;
        for (int c = 0; c < channels; ++c)
        {
            const auto& name = c == 0 ? preset_.speakerName0 : preset_.speakerName1;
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
