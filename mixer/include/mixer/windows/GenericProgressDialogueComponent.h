#pragma once

#include <mixer/gui/CancelButton.h>
#include <mixer/gui/GenericProgressInterface.h>
#include <mixer/gui/GenericProgressInterfaceListener.h>

/** The classic content of the progress dialogue: a title, a message and a bar showing a
    value its owner keeps, with a Cancel picture button, on the classic panel. 400 x 300. */
class GenericProgressDialogueComponent : public juce::Component,
                                         public juce::Button::Listener,
                                         public GenericProgressInterface
{
public:
    /** `progress` (0 to 1) belongs to the caller and must outlive the content. */
    GenericProgressDialogueComponent (const juce::String& title, const juce::String& message, double& progress);
    ~GenericProgressDialogueComponent() override;

    void addListener (GenericProgressInterfaceListener*);
    void removeListener (GenericProgressInterfaceListener*);

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getBodyLabel() noexcept { return bodyLabel; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    CancelButton& getCancelButton() noexcept { return cancelButton; }

    void setProgressBarPercentageDisplay (bool) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Cancel asks to close, as the modern content's does. */
    void buttonClicked (juce::Button*) override;

private:
    juce::ListenerList<GenericProgressInterfaceListener> listeners;
    juce::Label titleLabel { "Title Label" };
    juce::Label bodyLabel { "Body Label" };
    juce::ProgressBar progressBar;
    CancelButton cancelButton;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericProgressDialogueComponent)
};
