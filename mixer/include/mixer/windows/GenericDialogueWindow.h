#pragma once

#include <mixer/ZoTypes.h>
#include <mixer/windows/GenericDialogueComponent.h>

#include <memory>

/** A short message, warning or question in a dialog of its own: run modally for an answer
    (1 for OK, 0 for Cancel or a closed frame), or shown without waiting and closed again by
    its owner. The title and message are kept in capitals (an address or a path given to
    follow the message keeps its own). Message thread only. */
class GenericDialogueWindow : public GenericDialogueComponent::Listener
{
public:
    /** `icon` 1 (warningSign) puts the warning sign beside the message of the modern
        content, where the classic content shows none; 2 (informationSign) puts the round
        information sign beside the message of either. `keptAsGiven` follows the message in
        its own letter case: an address or a path, which capitals would make another one. */
    GenericDialogueWindow (const juce::String& title, const juce::String& message, ZoTypes::GUI_STYLE style,
                           int icon, const juce::String& keptAsGiven = {});
    /** Also closes a dialog still open from showDialogue(). */
    ~GenericDialogueWindow() override;

    static constexpr int warningSign = 1;
    static constexpr int informationSign = 2;

    /** Set before showing: questions show Cancel, plain notices do not. */
    bool showCancelButton = false;
    /** Set before showing: the Cancel button shown reads LATER (named "Later Button"), for a
        notice the user may come back to. */
    bool cancelReadsLater = false;

    /** Set before showing: the text kept as given is a command for the user to run, shown
        whole below the message in a read-only field of its own, where it can be selected and
        copied; the box grows to hold it. */
    bool keptAsGivenInField = false;

    /** Builds a fresh content and blocks in a modal dialog centred on `centreAround` (the
        screen when null); 1 when OK was clicked, 0 otherwise. */
    int showModalDialogue (juce::Component* centreAround);

    /** Closes a dialog of this window that is still open, then opens one with a fresh content
        centred on the screen, and returns at once. The argument is not used. */
    void showDialogue (juce::Component* unused = nullptr);

    /** Closes the dialog of this window if one is open; nothing otherwise. */
    void closeDialogue();

    /** The modifier keys held at the last OK click; none before. */
    juce::ModifierKeys getOkModifiers() const noexcept { return okModifiers; }

    const juce::String& getTitle() const noexcept { return title; }
    /** The message in capitals, followed by the text kept as given. */
    const juce::String& getMessage() const noexcept { return message; }
    /** The content of the last show; null before. */
    juce::Component* getContent() const noexcept { return content.get(); }
    /** The open dialog of this window; null when none is open. */
    juce::DialogWindow* getDialogWindow() const;

    void cancelClicked() override;
    void okClicked (const juce::ModifierKeys&) override;

private:
    void createComponent();
    juce::DialogWindow::LaunchOptions launchOptions (juce::Component* centreAround);

    const juce::String title;
    const juce::String message;
    const juce::String kept;
    juce::ModifierKeys okModifiers;
    juce::Component::SafePointer<juce::DialogWindow> dialogWindow;
    std::unique_ptr<juce::Component> content;
    const ZoTypes::GUI_STYLE style;
    const int icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericDialogueWindow)
};
