#include <mixer/windows/DialogueLaunch.h>

namespace dialogue
{
namespace
{
void setUp (juce::DialogWindow::LaunchOptions& o, const juce::String& title, juce::Component& content,
            juce::Component* centreAround)
{
    o.dialogTitle = title;
    o.content.setNonOwned (&content);
    o.componentToCentreAround = centreAround;
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
}


/** Launches the dialog window modally (deleted when dismissed), its content at the size it
    was made. JUCE sizes a dialog window for its own title bar and border before it switches
    to the native title bar, which then hands that room to the content: the dialogues' pictures
    and controls, laid out for their own size, would part. */
juce::DialogWindow* launch (const juce::String& title, juce::Component& content, juce::Component* centreAround)
{
    const auto width = content.getWidth();
    const auto height = content.getHeight();
    juce::DialogWindow::LaunchOptions o;
    setUp (o, title, content, centreAround);
    auto* dialog = o.launchAsync();
    if (dialog != nullptr && (content.getWidth() != width || content.getHeight() != height))
    {
        dialog->setContentComponentSize (width, height);
        dialog->centreAroundComponent (centreAround, dialog->getWidth(), dialog->getHeight());
    }
    return dialog;
}
} // namespace

int runModal (const juce::String& title, juce::Component& content, juce::Component* centreAround)
{
    return launch (title, content, centreAround)->runModalLoop();
}

juce::DialogWindow* launchAsync (const juce::String& title, juce::Component& content)
{
    return launch (title, content, nullptr);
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
