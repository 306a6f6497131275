/*
 * Shows a titled message, a progress bar and a Cancel button as one fixed-size panel. The
 * constructor builds the children and sets the size, which runs resized() to lay them out. The
 * panel does no work of its own: the bar follows a double that the caller updates, and a click on
 * Cancel is only passed on to the registered listeners, which decide what to stop.
 */
#include <mixer/gui/ModernDialogueStyle.h>
#include <mixer/gui/ModernGenericProgressComponent.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

// The bar keeps a reference to progress instead of copying it, so the caller's variable must
// outlive this component.
ModernGenericProgressComponent::ModernGenericProgressComponent (const juce::String& title, const juce::String& message,
                                                                double& progress)
    : progressBar (progress)
{
    const auto font = ModernDialogueStyle::font (12.0f);

    ModernDialogueStyle::setUpLabel (titleLabel, font.withPointHeight (15.0f), juce::Justification::centred);
    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    ModernDialogueStyle::setUpLabel (bodyLabel, font, juce::Justification::topLeft);
    bodyLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (bodyLabel);

    progressBar.setName ("Progress Bar");
    progressBar.setPercentageDisplay (false);
    addAndMakeVisible (progressBar);

    cancelButton.setButtonText (TRANS ("Cancel"));
    ModernDialogueStyle::setUpButton (cancelButton);
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    // Comes last because setSize calls resized() at once, which places children that must be set
    // up by then.
    setSize (400, 300);
}

ModernGenericProgressComponent::~ModernGenericProgressComponent() = default;

// Listeners are held as plain pointers and not owned, so each must be removed before it is
// destroyed.
void ModernGenericProgressComponent::addListener (GenericProgressInterfaceListener* listener)
{
    listeners.add (listener);
}

void ModernGenericProgressComponent::removeListener (GenericProgressInterfaceListener* listener)
{
    listeners.remove (listener);
}

void ModernGenericProgressComponent::setProgressBarPercentageDisplay (bool shouldDisplay)
{
    progressBar.setPercentageDisplay (shouldDisplay);
    progressBar.repaint();
}

void ModernGenericProgressComponent::paint (juce::Graphics& g)
{
    static const juce::Colour background = findColour (ZoModernLookAndFeel::backgroundColourId);
    g.fillAll (background);
}

void ModernGenericProgressComponent::resized()
{
    // Stacks rows from the top: 40 for the title, a gap of 20, 40 for the message, a gap of 20 and
    // 32 for the bar, 152 pixels in all. The buttons take their share of the area first.
    auto area = ModernDialogueStyle::innerArea (*this);
    ModernDialogueStyle::placeButtons (area, nullptr, &cancelButton);

    titleLabel.setBounds (area.removeFromTop (40));
    area.removeFromTop (20);
    const auto messageRow = area.removeFromTop (40);
    bodyLabel.setBounds (messageRow.withSizeKeepingCentre (juce::jmin (320, messageRow.getWidth()), messageRow.getHeight()));
    area.removeFromTop (20);
    const auto barRow = area.removeFromTop (32);
    progressBar.setBounds (barRow.withSizeKeepingCentre (juce::jmin (302, barRow.getWidth()), barRow.getHeight()));
}

void ModernGenericProgressComponent::buttonClicked (juce::Button*, const juce::ModifierKeys&)
{
    // The arguments can be ignored, since this object listens to cancelButton alone.
    listeners.call ([] (GenericProgressInterfaceListener& l) { l.cancelClicked(); });
}
