#include <mixer/gui/FileChooserHelper.h>
#include <mixer/windows/DialogueLaunch.h>

namespace
{
/** Takes the chooser off the screen and ends its modal loop with no file, together with
    whatever it opened above itself (its question before replacing a file, its new-folder
    box), which would otherwise stay behind with nothing to answer to. */
void closeChooser (juce::Component& chooser)
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    std::vector<juce::Component::SafePointer<juce::Component>> above;
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
    {
        auto* modal = modals.getModalComponent (i);
        if (modal == &chooser)
            break;
        above.emplace_back (modal);
    }
    for (auto& modal : above)
    {
        if (modal == nullptr)
            continue;
        modal->exitModalState (0);
        modal->setVisible (false);
    }
    chooser.exitModalState (0);
    chooser.setVisible (false);
}
} // namespace

std::optional<juce::File> FileChooserHelper::choose (const juce::String& title, const juce::File& startFolder,
                                                     const juce::String& pattern, Mode mode, juce::Component* owner)
{
    const auto saving = mode == Mode::saveFile;
    const auto flags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The parts JUCE's own chooser is made of, kept here so that the chooser can be closed
    // when the window it was opened for goes.
    juce::WildcardFileFilter filter (pattern.containsNonWhitespaceChars() ? pattern : juce::String ("*"), {}, {});
    juce::FileBrowserComponent browser (flags, startFolder, &filter, nullptr);
    juce::FileChooserDialogBox chooser (title, {}, browser, saving,
                                        browser.findColour (juce::AlertWindow::backgroundColourId), nullptr);

    bool ownerGone = false;
    const dialogue::GoesWithWindow watch (owner, [&chooser, &ownerGone] {
        ownerGone = true;
        closeChooser (chooser);
    });

    if (! chooser.show() || ownerGone || browser.getNumSelectedFiles() == 0)
        return std::nullopt;

    const auto file = browser.getSelectedFile (0);
    if (file == juce::File())
        return std::nullopt;
    return file;
}
