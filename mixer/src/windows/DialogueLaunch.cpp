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
} // namespace

int runModal (const juce::String& title, juce::Component& content, juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions o;
    setUp (o, title, content, centreAround);
    return o.runModal();
}

juce::DialogWindow* launchAsync (const juce::String& title, juce::Component& content)
{
    juce::DialogWindow::LaunchOptions o;
    setUp (o, title, content, nullptr);
    return o.launchAsync();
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
