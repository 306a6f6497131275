#pragma once

#include <mixer/ZoTypes.h>
#include <mixer/gui/UpdateSourceInterface.h>
#include <mixer/gui/UpdateSourceListener.h>

#include <memory>

/** Asks where new firmware comes from (the feed's latest image, or a file) and keeps the
    answer: the local path of the image, or empty after Cancel or a closed frame. The content
    reads the feed when this object is made. Message thread only. */
class UpdateSourceDialogueWindow : public UpdateSourceListener
{
public:
    /** `productName` and `componentName` as the feed lists them; a style other than classic
        or modern builds no content. */
    UpdateSourceDialogueWindow (const juce::String& productName, const juce::String& componentName,
                                ZoTypes::GUI_STYLE style);
    ~UpdateSourceDialogueWindow() override;

    /** The content, to be shown in a modal dialog; null without one. */
    juce::Component* getContent() const noexcept { return content.get(); }

    /** The title of the dialog's frame. */
    static constexpr const char* windowTitle = "UPDATE FIRMWARE";

    /** Shows the content in a modal dialog titled windowTitle, centred on the screen, and
        blocks; 1 after Next (the path is then getFilePath(), possibly empty), 0 otherwise. */
    int showModalDialogue();

    /** The answer: the image or file chosen by Next; empty before and after Cancel. */
    const juce::String& getFilePath() const noexcept { return filePath; }
    /** Why the last Next chose nothing, for the user; empty when it chose a file. */
    const FirmwareSourceProblem& getProblem() const noexcept { return problem; }

    void updateButtonClicked() override;
    void cancelButtonClicked() override;

private:
    UpdateSourceInterface* sourceInterface = nullptr;
    std::unique_ptr<juce::Component> content;
    juce::String filePath;
    FirmwareSourceProblem problem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateSourceDialogueWindow)
};
