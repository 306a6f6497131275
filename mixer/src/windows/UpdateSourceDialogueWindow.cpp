/*
 * Runs the update source page for the chosen style as a modal dialogue and keeps its answer. The
 * page reports a click, the handler copies or clears path and problem, and the dialogue then ends
 * with 1 for Next or 0 for Cancel.
 */
#include <mixer/gui/ModernUpdateSourceComponent.h>
#include <mixer/windows/DialogueLaunch.h>
#include <mixer/windows/UpdateSourceComponent.h>
#include <mixer/windows/UpdateSourceDialogueWindow.h>

UpdateSourceDialogueWindow::UpdateSourceDialogueWindow (const juce::String& productName,
                                                        const juce::String& componentName, ZoTypes::GUI_STYLE style)
{
    // A style other than these two leaves the content null, and showModalDialogue then returns 0
    // as if cancelled.
    if (style == ZoTypes::GUI_STYLE::Classic)
    {
        auto classic = std::make_unique<UpdateSourceComponent> (productName, componentName);
        classic->addListener (this);
        // The plain pointer is taken before ownership moves to content, and stays valid only as
        // long as content does.
        sourceInterface = classic.get();
        content = std::move (classic);
    }
    else if (style == ZoTypes::GUI_STYLE::Modern)
    {
        auto modern = std::make_unique<ModernUpdateSourceComponent> (productName, componentName);
        modern->addListener (this);
        sourceInterface = modern.get();
        content = std::move (modern);
    }
}

UpdateSourceDialogueWindow::~UpdateSourceDialogueWindow()
{
    sourceInterface = nullptr;
    content.reset();
}

int UpdateSourceDialogueWindow::showModalDialogue()
{
    if (content == nullptr)
        return 0;
    // The frame's title names the window among the desktop's (the content has its own heading).
    return dialogue::runModal (windowTitle, *content, nullptr);
}

void UpdateSourceDialogueWindow::updateButtonClicked()
{
    if (sourceInterface != nullptr)
    {
        // The answer is copied before the dialogue is ended. A result of 1 can come with an empty
        // path, in which case the problem gives the reason.
        filePath = sourceInterface->getFilePath();
        problem = sourceInterface->getProblem();
    }
    dialogue::finish (dialogue::find (nullptr, content.get()), 1);
}

void UpdateSourceDialogueWindow::cancelButtonClicked()
{
    filePath = {};
    problem = {};
    dialogue::finish (dialogue::find (nullptr, content.get()), 0);
}
