#include <mixer/windows/DialogueLaunch.h>

namespace dialogue
{
namespace
{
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

/** Takes a modal dialog down (result 0) when the component it was opened over goes: the
    window it asks about was closed, hidden or unplugged inside the dialog's message loop, and
    an answer would have nothing left to act on. */
class DismissWithOwner : private juce::ComponentListener
{
public:
    DismissWithOwner (juce::Component* ownerToWatch, juce::DialogWindow* dialogToEnd)
        : owner (ownerToWatch), dialog (dialogToEnd)
    {
        if (owner != nullptr)
            owner->addComponentListener (this);
    }

    ~DismissWithOwner() override
    {
        if (owner != nullptr)
            owner->removeComponentListener (this);
    }

private:
    void componentBeingDeleted (juce::Component& component) override
    {
        component.removeComponentListener (this);
        owner = nullptr;
        dismiss (dialog.getComponent());
    }

    juce::Component* owner;
    juce::Component::SafePointer<juce::DialogWindow> dialog;
};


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
    const DismissWithOwner watch (centreAround, dialog);
    return dialog->runModalLoop();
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
