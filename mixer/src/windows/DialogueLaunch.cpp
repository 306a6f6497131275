#include <mixer/ApplicationCommands.h>
#include <mixer/windows/DialogueLaunch.h>

namespace dialogue
{
namespace
{
/** The application's Quit key (Ctrl+Q) in a dialog: the program quits from any of its boxes,
    as from the tray menu. The box's other keys stay its own: the commands of the windows
    behind it do not act while it is up. */
struct QuitKey : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        // The framework's own quit command shares the key; it asks the application, which
        // ignores it while a box is up. The application's Quit is meant.
        auto* commands = marquen::getApplicationCommandManager();
        if (commands == nullptr || commands->getKeyMappings() == nullptr
            || ! commands->getKeyMappings()->containsMapping (marquen::CommandIDs::quit, key))
            return false;
        juce::ApplicationCommandTarget::InvocationInfo info (marquen::CommandIDs::quit);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
        info.keyPress = key;
        return commands->invoke (info, false);
    }
};

QuitKey quitKey;

void setUp (juce::DialogWindow::LaunchOptions& o, const juce::String& title, juce::Component& content,
            juce::Component* centreAround, bool resizable)
{
    o.dialogTitle = title;
    o.content.setNonOwned (&content);
    o.componentToCentreAround = centreAround;
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = resizable;
}

/** Launches the dialog window modally (deleted when dismissed), its content at the size it
    was made. JUCE sizes a dialog window for its own title bar and border before it switches
    to the native title bar, which then hands that room to the content: the dialogues' pictures
    and controls, laid out for their own size, would part. */
juce::DialogWindow* launch (const juce::String& title, juce::Component& content, juce::Component* centreAround,
                           bool resizable)
{
    const auto width = content.getWidth();
    const auto height = content.getHeight();
    juce::DialogWindow::LaunchOptions o;
    setUp (o, title, content, centreAround, resizable);
    auto* dialog = o.launchAsync();
    if (dialog != nullptr)
        dialog->addKeyListener (&quitKey);
    if (dialog != nullptr && (content.getWidth() != width || content.getHeight() != height))
    {
        dialog->setContentComponentSize (width, height);
        dialog->centreAroundComponent (centreAround, dialog->getWidth(), dialog->getHeight());
    }
    return dialog;
}
} // namespace

int runModal (const juce::String& title, juce::Component& content, juce::Component* centreAround, bool resizable)
{
    auto* dialog = launch (title, content, centreAround, resizable);
    const juce::Component::SafePointer<juce::DialogWindow> launched (dialog);
    const GoesWithWindow watch (centreAround, [launched] { dismiss (launched.getComponent()); });
    const auto result = dialog->runModalLoop();
    // The program's quit ends the loop with the dialog still up: it goes as its Cancel would
    // take it, and what waited for it goes on as after a Cancel.
    if (launched != nullptr && launched->isCurrentlyModal (false))
    {
        dismiss (launched.getComponent());
        return 0;
    }
    return result;
}

juce::DialogWindow* launchAsync (const juce::String& title, juce::Component& content)
{
    return launch (title, content, nullptr, false);
}

juce::DialogWindow* find (juce::DialogWindow* kept, const juce::Component* content)
{
    if (kept != nullptr)
        return kept;
    return content != nullptr ? content->findParentComponentOfClass<juce::DialogWindow>() : nullptr;
}

GoesWithWindow::GoesWithWindow (juce::Component* owner, std::function<void()> callback)
    : onGone (std::move (callback))
{
    if (owner == nullptr)
        return;
    for (auto* c : { owner, owner->getTopLevelComponent() })
    {
        if (c != nullptr && (watched.empty() || watched.front().getComponent() != c))
        {
            c->addComponentListener (this);
            watched.emplace_back (c);
        }
    }
}

GoesWithWindow::~GoesWithWindow()
{
    stopWatching();
}

void GoesWithWindow::stopWatching()
{
    for (auto& c : watched)
        if (c != nullptr)
            c->removeComponentListener (this);
    watched.clear();
}

void GoesWithWindow::componentBeingDeleted (juce::Component&)
{
    // The other one may go in the same breath (a window deleting its content): called once.
    stopWatching();
    auto gone = std::move (onGone);
    onGone = nullptr;
    if (gone)
        gone();
}

void dismiss (juce::DialogWindow* dialog)
{
    if (dialog == nullptr)
        return;
    // Deleting a modal component also takes it off the modal stack, without its auto-delete.
    dialog->exitModalState (0);
    delete dialog;
}

void finish (juce::DialogWindow* dialog, int result)
{
    if (dialog != nullptr)
        dialog->exitModalState (result);
}
} // namespace dialogue
