/*
 * Shows the progress of a firmware update and passes the user's clicks on to the registered
 * listeners. The state setters go straight to the controls member, while painting, layout and
 * button handling are done here. Cancel and OK both end in cancelButtonPressed, so a listener
 * can't tell them apart; Update has a callback of its own.
 */
#include <mixer/gui/Artwork.h>
#include <mixer/windows/ClassicDialogueStyle.h>
#include <mixer/windows/FirmwareUpdateDialogueComponent.h>

FirmwareUpdateDialogueComponent::FirmwareUpdateDialogueComponent()
    : juce::Component ("Firmware Update Dialogue Component")
{
    progressBar.setName ("Progress Bar");
    addAndMakeVisible (progressBar);

    for (auto* button : { static_cast<juce::Button*> (&cancelButton), static_cast<juce::Button*> (&updateButton) })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // The cast picks the listener base whose buttonClicked also takes the modifier keys; the other
    // two buttons use the plain one.
    okButton.addListener (static_cast<ModifierKeyButton::Listener*> (this));
    addAndMakeVisible (okButton);

    background = artwork::get ("programFirmware_800x600_png");
    progressBar.setPercentageDisplay (false);
    // Must follow addAndMakeVisible, which would show the button again.
    okButton.setVisible (false);
    setSize (400, 300);
}

FirmwareUpdateDialogueComponent::~FirmwareUpdateDialogueComponent()
{
    cancelButton.removeListener (this);
    updateButton.removeListener (this);
}

void FirmwareUpdateDialogueComponent::addListener (FirmwareUpdateComponentListener* listener)
{
    listeners.add (listener);
}

void FirmwareUpdateDialogueComponent::removeListener (FirmwareUpdateComponentListener* listener)
{
    listeners.remove (listener);
}

void FirmwareUpdateDialogueComponent::setUpdateButtonEnabled (bool enabled) { controls.setUpdateButtonEnabled (enabled); }
void FirmwareUpdateDialogueComponent::setCancelButtonEnabled (bool enabled) { controls.setCancelButtonEnabled (enabled); }
void FirmwareUpdateDialogueComponent::setFailed() { controls.setFailed(); }
void FirmwareUpdateDialogueComponent::setUpdating() { controls.setUpdating(); }
void FirmwareUpdateDialogueComponent::setProgress (double newProgress) { controls.setProgress (newProgress); }
void FirmwareUpdateDialogueComponent::setComplete() { controls.setComplete(); }

void FirmwareUpdateDialogueComponent::paint (juce::Graphics& g)
{
    ClassicDialogueStyle::paintBackground (g, background);
}

void FirmwareUpdateDialogueComponent::resized()
{
    // Centred by its width: 400 / 2 - 151 puts it at 49, and 302 more ends it at 351, which leaves
    // 49 on the right too.
    progressBar.setBounds (juce::roundToInt (getWidth() / 2.0) - 151, 149, 302, 32);
    cancelButton.setBounds (44, 224, 120, 60);
    updateButton.setBounds (235, 224, 120, 60);
    // Same place as the update button, so just one of the two should be visible at a time.
    okButton.setBounds (235, 224, 120, 60);
}

void FirmwareUpdateDialogueComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button == &okButton)
        listeners.call ([] (FirmwareUpdateComponentListener& l) { l.cancelButtonPressed(); });
}

void FirmwareUpdateDialogueComponent::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        listeners.call ([] (FirmwareUpdateComponentListener& l) { l.cancelButtonPressed(); });
    else if (button == &updateButton)
        listeners.call ([] (FirmwareUpdateComponentListener& l) { l.updateButtonPressed(); });
}
