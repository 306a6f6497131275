#pragma once

#include <mixer/gui/GenericProgressInterface.h>
#include <mixer/gui/GenericProgressInterfaceListener.h>
#include <mixer/gui/IlluminatedButton.h>

/** The modern content of the progress dialogue: a title, a message and a bar showing a value
    its owner keeps, with a Cancel key at the bottom right. 400 x 300. */
class ModernGenericProgressComponent : public juce::Component,
                                       public ModifierKeyButton::Listener,
                                       public GenericProgressInterface
{
public:
    /** `progress` (0 to 1) belongs to the caller and must outlive the content. */
    ModernGenericProgressComponent (const juce::String& title, const juce::String& message, double& progress);
    ~ModernGenericProgressComponent() override;

    void addListener (GenericProgressInterfaceListener*);
    void removeListener (GenericProgressInterfaceListener*);

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getBodyLabel() noexcept { return bodyLabel; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    IlluminatedButton& getCancelButton() noexcept { return cancelButton; }

    void setProgressBarPercentageDisplay (bool) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;

private:
    juce::ListenerList<GenericProgressInterfaceListener> listeners;
    juce::Label titleLabel { "Title Label" };
    juce::Label bodyLabel { "Body Label" };
    juce::ProgressBar progressBar;
    IlluminatedButton cancelButton { "Cancel Button", 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernGenericProgressComponent)
};
