/*
 * The Classic look of a progress dialogue: title, message, bar and Cancel button over a background
 * picture. The bar is bound to the caller's progress variable, so progress is reported by changing
 * that variable and not through a method here. A click on Cancel is passed to the listeners, and
 * closing the dialogue is left to them.
 */
#include <mixer/gui/Artwork.h>
#include <mixer/windows/ClassicDialogueStyle.h>
#include <mixer/windows/GenericProgressDialogueComponent.h>

// The progress bar keeps the reference to progress and goes on reading it, so the variable must
// outlive this component.
GenericProgressDialogueComponent::GenericProgressDialogueComponent (const juce::String& title,
                                                                    const juce::String& message, double& progress)
    : progressBar (progress)
{
    ClassicDialogueStyle::setUpLabel (titleLabel, ClassicDialogueStyle::font (15.0f, true), juce::Justification::centred);
    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    ClassicDialogueStyle::setUpLabel (bodyLabel, ClassicDialogueStyle::font (14.0f, false), juce::Justification::topLeft);
    bodyLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (bodyLabel);

    progressBar.setName ("Progress Bar");
    progressBar.setPercentageDisplay (false);
    addAndMakeVisible (progressBar);

    cancelButton.setButtonText ("Cancel");
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    background = artwork::get ("resource_GenericProgressDialogueComponent_genericProgress_800x600_png");
    // Set last: the size change calls resized, which places the children added above.
    setSize (400, 300);
}

GenericProgressDialogueComponent::~GenericProgressDialogueComponent()
{
    cancelButton.removeListener (this);
}

void GenericProgressDialogueComponent::addListener (GenericProgressInterfaceListener* listener)
{
    listeners.add (listener);
}

void GenericProgressDialogueComponent::removeListener (GenericProgressInterfaceListener* listener)
{
    listeners.remove (listener);
}

void GenericProgressDialogueComponent::setProgressBarPercentageDisplay (bool shouldDisplay)
{
    progressBar.setPercentageDisplay (shouldDisplay);
    progressBar.repaint();
}

void GenericProgressDialogueComponent::paint (juce::Graphics& g)
{
    ClassicDialogueStyle::paintBackground (g, background);
}

void GenericProgressDialogueComponent::resized()
{
    titleLabel.setBounds (8, 8, 384, 40);
    bodyLabel.setBounds (40, 88, 320, 40);
    // At the width of 400 the bar runs from 49 to 351, and its top at 149 clears the message,
    // which ends at 128.
    progressBar.setBounds (juce::roundToInt (getWidth() / 2.0) - 151, 149, 302, 32);
    cancelButton.setBounds (43, getHeight() - 84, 120, 60);
}

void GenericProgressDialogueComponent::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        listeners.call ([] (GenericProgressInterfaceListener& l) { l.cancelClicked(); });
}
