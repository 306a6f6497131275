#pragma once

#include <mixer/ZoTypes.h>
#include <mixer/gui/GenericProgressInterface.h>
#include <mixer/gui/GenericProgressInterfaceListener.h>

#include <memory>

/** A title, a message and a progress bar shown while the application waits. The owner keeps
    the progress value and closes the dialog by destroying this object. Message thread only. */
class GenericProgressDialogueWindow : public GenericProgressInterfaceListener
{
public:
    /** `progress` (0 to 1) belongs to the caller and must outlive this object. */
    GenericProgressDialogueWindow (ZoTypes::GUI_STYLE style, const juce::String& title, const juce::String& message,
                                   double& progress);
    /** Deletes the content, then closes the dialog if it is still open. */
    ~GenericProgressDialogueWindow() override;

    /** Whether the modern content shows its Cancel button (the classic one always does).
        Set before showing. */
    bool showCancelButton = false;

    /** Closes a dialog of this window that is still open, opens one with a fresh content
        centred on the screen, and returns at once. */
    void showDialogue();

    void setProgressBarPercentageDisplay (bool);
    bool getProgressBarPercentageDisplay() const noexcept { return percentageDisplay; }

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    juce::Component* getContent() const noexcept { return content.get(); }
    /** The open dialog; null when none is open. */
    juce::DialogWindow* getDialogWindow() const;

    /** Ends the dialog with 0. */
    void cancelClicked() override;

private:
    const ZoTypes::GUI_STYLE style;
    const juce::String title;
    const juce::String message;
    bool percentageDisplay = false;
    double& progress;
    juce::Component::SafePointer<juce::DialogWindow> dialogWindow;
    GenericProgressInterface* progressInterface = nullptr;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericProgressDialogueWindow)
};
