/*
 * Lets the firmware updater drive a dialogue panel through the FirmwareUpdateInterface setters
 * while outside code registers to hear from it. Both button callback types are inherited because
 * OK reports clicks with modifier keys and the other two without. The progress value is shared
 * state: the bar refers to it rather than being handed each new number.
 */
#pragma once

#include <mixer/gui/CancelButton.h>
#include <mixer/gui/FirmwareUpdateComponentListener.h>
#include <mixer/gui/FirmwareUpdateControls.h>
#include <mixer/gui/FirmwareUpdateInterface.h>
#include <mixer/gui/OkButton.h>
#include <mixer/gui/UpdateButton.h>

/** The classic content of the firmware-update dialogue: the progress bar in the panel's slot
    and the Cancel and Update (later OK) picture buttons. 400 x 300. */
class FirmwareUpdateDialogueComponent : public juce::Component,
                                        public FirmwareUpdateInterface,
                                        public ModifierKeyButton::Listener,
                                        public juce::Button::Listener
{
public:
    FirmwareUpdateDialogueComponent();
    ~FirmwareUpdateDialogueComponent() override;

    void addListener (FirmwareUpdateComponentListener*);
    void removeListener (FirmwareUpdateComponentListener*);

    void setUpdateButtonEnabled (bool) override;
    void setCancelButtonEnabled (bool) override;
    void setFailed() override;
    void setUpdating() override;
    void setProgress (double) override;
    void setComplete() override;

    double getProgress() const noexcept { return progress; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    CancelButton& getCancelButton() noexcept { return cancelButton; }
    UpdateButton& getUpdateButton() noexcept { return updateButton; }
    OkButton& getOkButton() noexcept { return okButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    /** OK. */
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    /** Cancel and Update. */
    void buttonClicked (juce::Button*) override;

private:
    /* The bar reads this variable from its own timer: 0.25 draws a quarter full, a negative value
       draws as indeterminate activity. */
    double progress = 0.0;
    /* Holds plain pointers and owns none of them, so a listener must be removed before it is
       destroyed. */
    juce::ListenerList<FirmwareUpdateComponentListener> listeners;
    juce::ProgressBar progressBar { progress };
    CancelButton cancelButton;
    UpdateButton updateButton;
    OkButton okButton;
    juce::Image background;
    /* Members initialise in declaration order, so this must stay below the five it is given. */
    FirmwareUpdateControls controls { progress, progressBar, cancelButton, updateButton, okButton };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateDialogueComponent)
};
