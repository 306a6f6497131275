/*
 * Presents a firmware update to the user and is driven from outside through
 * FirmwareUpdateInterface, whose calls set the progress and the updating, failed or complete
 * state. The bar reads the `progress` member by reference, and `controls` is built over that same
 * value, the bar and the buttons. Clicks come in through the buttonClicked overload that carries
 * modifier keys, while outside code registers as a FirmwareUpdateComponentListener.
 */
#pragma once

#include <mixer/gui/FirmwareUpdateComponentListener.h>
#include <mixer/gui/FirmwareUpdateControls.h>
#include <mixer/gui/FirmwareUpdateInterface.h>
#include <mixer/gui/IlluminatedButton.h>

/** The modern content of the firmware-update dialogue: the "UPDATE FIRMWARE" heading over a
    rule, the progress bar, and CANCEL with UPDATE (later OK) at the bottom corners.
    400 x 300. */
class ModernFirmwareUpdateComponent : public juce::Component,
                                      public FirmwareUpdateInterface,
                                      public ModifierKeyButton::Listener
{
public:
    ModernFirmwareUpdateComponent();
    ~ModernFirmwareUpdateComponent() override;

    /* The list keeps bare pointers and owns nothing, so a listener must be removed before it is
       destroyed. */
    void addListener (FirmwareUpdateComponentListener*);
    void removeListener (FirmwareUpdateComponentListener*);

    void setUpdateButtonEnabled (bool) override;
    void setCancelButtonEnabled (bool) override;
    void setFailed() override;
    void setUpdating() override;
    void setProgress (double) override;
    void setComplete() override;

    double getProgress() const noexcept { return progress; }
    juce::Label& getHeadingLabel() noexcept { return headingLabel; }
    juce::Rectangle<int> getLineBounds() const noexcept { return lineBounds; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    IlluminatedButton& getCancelButton() noexcept { return cancelButton; }
    IlluminatedButton& getUpdateButton() noexcept { return updateButton; }
    IlluminatedButton& getOkButton() noexcept { return okButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;

private:
    /* Must stay declared before the bar, which keeps a reference to it and polls it on a timer. */
    double progress = 0.0;
    juce::Label headingLabel { "Heading Label", "UPDATE FIRMWARE" };
    juce::Rectangle<int> lineBounds;
    juce::ListenerList<FirmwareUpdateComponentListener> listeners;
    juce::ProgressBar progressBar { progress };
    IlluminatedButton cancelButton { "Cancel Button", 0 };
    IlluminatedButton updateButton { "Update Button", 0 };
    IlluminatedButton okButton { "Ok Button", 0 };
    /* Keep this last: members are constructed in declaration order, so everything passed here
       exists already, and it is destroyed before them. */
    FirmwareUpdateControls controls { progress, progressBar, cancelButton, updateButton, okButton };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernFirmwareUpdateComponent)
};
