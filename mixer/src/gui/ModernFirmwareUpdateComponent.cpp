/*
 * The firmware update dialogue: a heading, a line, a progress bar and three buttons. It only shows
 * state and reports clicks; the update itself is left to the listeners, which steer the dialogue
 * through the setters. Those setters all pass to the controls member, which changes the bar and
 * buttons for each stage.
 */
#include <mixer/gui/ModernDialogueStyle.h>
#include <mixer/gui/ModernFirmwareUpdateComponent.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

ModernFirmwareUpdateComponent::ModernFirmwareUpdateComponent()
    : juce::Component ("Firmware Update Dialogue Component")
{
    ModernDialogueStyle::setUpLabel (headingLabel, ModernDialogueStyle::font (14.0f), juce::Justification::centred);
    addAndMakeVisible (headingLabel);

    progressBar.setName ("Progress Bar");
    // The bar's text is set by the controls as the stages change, so the percentage stays off.
    progressBar.setPercentageDisplay (false);
    addAndMakeVisible (progressBar);

    cancelButton.setButtonText ("CANCEL");
    updateButton.setButtonText ("UPDATE");
    okButton.setButtonText ("OK");
    for (auto* button : { &cancelButton, &updateButton, &okButton })
    {
        ModernDialogueStyle::setUpButton (*button);
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    // Hidden until the update ends, when it is shown in place of the update button.
    okButton.setVisible (false);

    // Comes last, since it triggers resized, which places all the children.
    setSize (400, 300);
}

ModernFirmwareUpdateComponent::~ModernFirmwareUpdateComponent() = default;

void ModernFirmwareUpdateComponent::addListener (FirmwareUpdateComponentListener* listener)
{
    listeners.add (listener);
}

void ModernFirmwareUpdateComponent::removeListener (FirmwareUpdateComponentListener* listener)
{
    listeners.remove (listener);
}

void ModernFirmwareUpdateComponent::setUpdateButtonEnabled (bool enabled) { controls.setUpdateButtonEnabled (enabled); }
void ModernFirmwareUpdateComponent::setCancelButtonEnabled (bool enabled) { controls.setCancelButtonEnabled (enabled); }
// Failure and completion look alike but for the bar's text, and both leave only OK and Cancel in
// the row.
void ModernFirmwareUpdateComponent::setFailed() { controls.setFailed(); }
void ModernFirmwareUpdateComponent::setUpdating() { controls.setUpdating(); }
void ModernFirmwareUpdateComponent::setProgress (double newProgress) { controls.setProgress (newProgress); }
void ModernFirmwareUpdateComponent::setComplete() { controls.setComplete(); }

void ModernFirmwareUpdateComponent::paint (juce::Graphics& g)
{
    static const juce::Colour background = findColour (ZoModernLookAndFeel::backgroundColourId);
    g.fillAll (background);
    g.setColour (juce::Colours::white);
    g.fillRect (lineBounds);
}

void ModernFirmwareUpdateComponent::resized()
{
    auto area = ModernDialogueStyle::innerArea (*this);
    // The button row goes first, from the bottom; the rest is then cut from the top.
    ModernDialogueStyle::placeButtons (area, &cancelButton, &updateButton);
    // OK lies exactly over the update button, which works because finish shows one as it hides the
    // other.
    okButton.setBounds (updateButton.getBounds());

    headingLabel.setBounds (area.removeFromTop (16));
    area.removeFromTop (12);
    lineBounds = area.removeFromTop (2);
    area.removeFromTop (70);
    // The slices above add up to 100 pixels, so the bar starts that far below the top margin.
    const auto barRow = area.removeFromTop (32);
    // Centred at 302 pixels wide, or as wide as a narrower row allows.
    progressBar.setBounds (barRow.withSizeKeepingCentre (juce::jmin (302, barRow.getWidth()), 32));
}

void ModernFirmwareUpdateComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button == &updateButton)
        listeners.call ([] (FirmwareUpdateComponentListener& l) { l.updateButtonPressed(); });
    else if (button == &cancelButton || button == &okButton)
        listeners.call ([] (FirmwareUpdateComponentListener& l) { l.cancelButtonPressed(); });
}
