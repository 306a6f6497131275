#pragma once

#include <mixer/gui/BrowseButton.h>
#include <mixer/gui/CancelButton.h>
#include <mixer/gui/NextButton.h>
#include <mixer/gui/RadioButton.h>
#include <mixer/gui/UpdateSourceInterface.h>
#include <mixer/gui/UpdateSourceListener.h>

/** The classic content of the firmware-source dialogue: the web option with the feed's
    latest version, the file option with a path editor and Browse, and the Cancel and Next
    picture buttons, on the classic panel that carries the heading and the options' captions.
    400 x 300. The feed is read once on construction. */
class UpdateSourceComponent : public juce::Component, public juce::Button::Listener, public UpdateSourceInterface
{
public:
    UpdateSourceComponent (const juce::String& productName, const juce::String& componentName);
    ~UpdateSourceComponent() override;

    void addListener (UpdateSourceListener*);
    void removeListener (UpdateSourceListener*);

    juce::String getFilePath() override { return filePath; }
    FirmwareSourceProblem getProblem() override { return problem; }

    BrowseButton& getBrowseButton() noexcept { return browseButton; }
    juce::TextEditor& getPathEditor() noexcept { return pathEditor; }
    NextButton& getNextButton() noexcept { return nextButton; }
    CancelButton& getCancelButton() noexcept { return cancelButton; }
    RadioButton& getWebOption() noexcept { return webOption; }
    RadioButton& getFileOption() noexcept { return fileOption; }
    juce::Label& getVersionLabel() noexcept { return versionLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::ListenerList<UpdateSourceListener> listeners;
    const juce::String productName;
    const juce::String componentName;
    juce::String filePath;
    FirmwareSourceProblem problem;
    BrowseButton browseButton;
    juce::TextEditor pathEditor { "new text editor" };
    NextButton nextButton;
    CancelButton cancelButton;
    RadioButton webOption;
    RadioButton fileOption;
    juce::Label versionLabel { "Web Version Number Label", "v1.1.1" };
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateSourceComponent)
};
