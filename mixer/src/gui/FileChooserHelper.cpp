#include <mixer/gui/FileChooserHelper.h>
#include <mixer/windows/DialogueLaunch.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace
{
using ModalList = std::vector<juce::Component::SafePointer<juce::Component>>;

ModalList currentModals()
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    ModalList list;
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        list.emplace_back (modals.getModalComponent (i));
    return list;
}

bool listHolds (const ModalList& list, const juce::Component* component)
{
    return std::any_of (list.begin(), list.end(), [component] (const auto& c) { return c.getComponent() == component; });
}

/** The boxes the chooser opens above itself (its question before replacing a file, its
    new-folder box). Every one of them comes up while one of the chooser's buttons is handled
    (a key or a double click in the list ends in a button's click), so what becomes modal
    during such a click is the chooser's; a box the rest of the program puts above it at
    another moment (the update check's) is not. */
class OwnBoxes
{
public:
    explicit OwnBoxes (juce::FileChooserDialogBox& chooser)
    {
        auto* content = chooser.getContentComponent();
        if (content == nullptr)
            return;
        for (auto* child : content->getChildren())
        {
            auto* button = dynamic_cast<juce::Button*> (child);
            if (button == nullptr || button->onClick == nullptr)
                continue;
            wrapped.push_back ({ button, button->onClick });
            button->onClick = [this, handle = button->onClick] {
                const auto before = currentModals();
                handle();
                for (auto& modal : currentModals())
                    if (modal != nullptr && ! listHolds (before, modal.getComponent()))
                        boxes.push_back (modal);
            };
        }
    }

    ~OwnBoxes()
    {
        for (auto& [button, handle] : wrapped)
            if (button != nullptr)
                button->onClick = handle;
    }

    bool owns (const juce::Component* component) const { return listHolds (boxes, component); }

private:
    std::vector<std::pair<juce::Component::SafePointer<juce::Button>, std::function<void()>>> wrapped;
    ModalList boxes;

    JUCE_DECLARE_NON_COPYABLE (OwnBoxes)
};

/** Takes the chooser off the screen and ends its modal loop with no file, together with the
    boxes of its own still above it, which would otherwise stay behind with nothing to answer
    to. Boxes of others stay where they are. */
void closeChooser (juce::Component& chooser, const OwnBoxes& own)
{
    ModalList above;
    for (auto& modal : currentModals())
    {
        if (modal == &chooser)
            break;
        if (own.owns (modal.getComponent()))
            above.push_back (modal);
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

    OwnBoxes own (chooser);
    bool ownerGone = false;
    const dialogue::GoesWithWindow watch (owner, [&chooser, &own, &ownerGone] {
        ownerGone = true;
        closeChooser (chooser, own);
    });

    if (! chooser.show() || ownerGone || browser.getNumSelectedFiles() == 0)
        return std::nullopt;

    const auto file = browser.getSelectedFile (0);
    if (file == juce::File())
        return std::nullopt;
    return file;
}
