/*
 * Shows a progress dialogue in the Classic or Modern style and finishes it with 0 when the user
 * cancels. The content member owns the component, while progressInterface points into that same
 * object so that either style can be driven alike. The two must change together.
 */
#include <mixer/gui/ModernGenericProgressComponent.h>
#include <mixer/windows/DialogueLaunch.h>
#include <mixer/windows/GenericProgressDialogueComponent.h>
#include <mixer/windows/GenericProgressDialogueWindow.h>

GenericProgressDialogueWindow::GenericProgressDialogueWindow (ZoTypes::GUI_STYLE styleToUse,
                                                              const juce::String& titleToUse,
                                                              const juce::String& messageToUse, double& progressToUse)
    : style (styleToUse), title (titleToUse.toUpperCase()), message (messageToUse.toUpperCase()),
      progress (progressToUse)
{
}

GenericProgressDialogueWindow::~GenericProgressDialogueWindow()
{
    // Cleared before the component it points to is destroyed.
    progressInterface = nullptr;
    content.reset();
    // The content is gone by now, so the window is taken from its own pointer and not looked up
    // through the content.
    dialogue::dismiss (dialogWindow.getComponent());
}

juce::DialogWindow* GenericProgressDialogueWindow::getDialogWindow() const
{
    return dialogue::find (dialogWindow.getComponent(), content.get());
}

void GenericProgressDialogueWindow::showDialogue()
{
    dialogue::dismiss (getDialogWindow());

    if (style == ZoTypes::GUI_STYLE::Classic)
    {
        auto classic = std::make_unique<GenericProgressDialogueComponent> (title, message, progress);
        classic->addListener (this);
        // Taken before the move, which leaves the local pointer null.
        progressInterface = classic.get();
        content = std::move (classic);
    }
    else if (style == ZoTypes::GUI_STYLE::Modern)
    {
        auto modern = std::make_unique<ModernGenericProgressComponent> (title, message, progress);
        modern->getCancelButton().setVisible (showCancelButton);
        modern->addListener (this);
        progressInterface = modern.get();
        content = std::move (modern);
    }
    else
    {
        return;
    }

    // A choice made before the dialogue was shown was just remembered, so it reaches the new
    // component here.
    progressInterface->setProgressBarPercentageDisplay (percentageDisplay);
    dialogWindow = dialogue::launchAsync (title, *content);
}

void GenericProgressDialogueWindow::setProgressBarPercentageDisplay (bool shouldDisplay)
{
    if (progressInterface != nullptr)
        progressInterface->setProgressBarPercentageDisplay (shouldDisplay);
    // Kept even with a dialogue open, for the next one that is shown.
    percentageDisplay = shouldDisplay;
}

void GenericProgressDialogueWindow::cancelClicked()
{
    dialogue::finish (getDialogWindow(), 0);
}
