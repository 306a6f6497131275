#include <mixer/gui/FileChooserHelper.h>

std::optional<juce::File> FileChooserHelper::choose (const juce::String& title, const juce::File& startFolder,
                                                     const juce::String& pattern, Mode mode)
{
    juce::FileChooser chooser (title, startFolder, pattern, false);

    const auto flags = mode == Mode::openFile
                           ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                           : juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting;

    if (! chooser.showDialog (flags, nullptr))
        return std::nullopt;

    const auto file = chooser.getResult();
    if (file == juce::File())
        return std::nullopt;
    return file;
}
