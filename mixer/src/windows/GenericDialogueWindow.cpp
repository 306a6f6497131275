/*
 * Builds a message dialogue in the Classic or Modern style and runs it modally or launches it
 * asynchronously. Both ways go through createComponent, which reads the option members, so these
 * must be set before the dialogue is shown. The component reports its clicks back here, and they
 * finish the dialog window with 1 for OK or 0 for Cancel.
 */
#include <mixer/gui/ModernGenericDialogueComponent.h>
#include <mixer/windows/DialogueLaunch.h>
#include <mixer/windows/GenericDialogueWindow.h>

GenericDialogueWindow::GenericDialogueWindow (const juce::String& titleToUse, const juce::String& messageToUse,
                                              ZoTypes::GUI_STYLE styleToUse, int iconToUse, const juce::String& keptAsGiven)
    : title (titleToUse.toUpperCase()),
      message (messageToUse.toUpperCase() + keptAsGiven),
      kept (keptAsGiven),
      style (styleToUse),
      icon (iconToUse)
{
}

GenericDialogueWindow::~GenericDialogueWindow()
{
    // Before the content goes, because the window is looked up with the content's pointer.
    closeDialogue();
    content.reset();
}

juce::DialogWindow* GenericDialogueWindow::getDialogWindow() const
{
    return dialogue::find (dialogWindow.getComponent(), content.get());
}

int GenericDialogueWindow::showModalDialogue (juce::Component* centreAround)
{
    createComponent();
    // No content could be built for the style: the caller gets 0, the value a cancel finishes
    // with.
    if (content == nullptr)
        return 0;
    return dialogue::runModal (title, *content, centreAround);
}

void GenericDialogueWindow::showDialogue (juce::Component*)
{
    // The old window goes first, as createComponent replaces the content it was launched with.
    if (content != nullptr)
        dialogue::dismiss (getDialogWindow());

    createComponent();
    if (content != nullptr)
        dialogWindow = dialogue::launchAsync (title, *content);
}

void GenericDialogueWindow::closeDialogue()
{
    dialogue::dismiss (getDialogWindow());
}

void GenericDialogueWindow::okClicked (const juce::ModifierKeys& modifiers)
{
    // The keys held; the mouse button that clicked is no modifier.
    okModifiers = modifiers.withoutMouseButtons();
    dialogue::finish (getDialogWindow(), 1);
}

void GenericDialogueWindow::cancelClicked()
{
    dialogue::finish (getDialogWindow(), 0);
}

void GenericDialogueWindow::createComponent()
{
    const auto inField = keptAsGivenInField && kept.isNotEmpty();
    // The kept text ends the message, so its length is cut off there: "RUN:" and a line break
    // before "ls -l" lose five characters, then the break, and "RUN:" is left.
    const auto shown = inField ? message.dropLastCharacters (kept.length()).trimEnd() : message;
    if (style == ZoTypes::GUI_STYLE::Classic)
    {
        auto classic = std::make_unique<GenericDialogueComponent> (title, shown);
        if (inField)
            classic->showCommand (kept);
        if (icon == informationSign)
            classic->showInformationSign();
        if (cancelReadsLater)
            classic->offerLater();
        classic->getCancelButton().setVisible (showCancelButton);
        classic->addListener (this);
        content = std::move (classic);
    }
    else if (style == ZoTypes::GUI_STYLE::Modern)
    {
        auto modern = std::make_unique<ModernGenericDialogueComponent> (title, shown, icon == warningSign);
        if (inField)
            modern->showCommand (kept);
        if (icon == informationSign)
            modern->showInformationSign();
        if (cancelReadsLater)
            modern->offerLater();
        modern->getCancelButton().setVisible (showCancelButton);
        modern->addListener (this);
        content = std::move (modern);
    }
}
