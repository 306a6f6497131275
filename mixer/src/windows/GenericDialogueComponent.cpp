#include <mixer/gui/Artwork.h>
#include <mixer/windows/ClassicDialogueStyle.h>
#include <mixer/windows/GenericDialogueComponent.h>

GenericDialogueComponent::GenericDialogueComponent (const juce::String& title, const juce::String& message)
    : juce::Component (title)
{
    ClassicDialogueStyle::setUpLabel (titleLabel, ClassicDialogueStyle::font (15.0f, true), juce::Justification::centred);
    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    cancelButton.addListener (static_cast<juce::Button::Listener*> (this));
    addAndMakeVisible (cancelButton);

    okButton.addListener (static_cast<ModifierKeyButton::Listener*> (this));
    addAndMakeVisible (okButton);

    ClassicDialogueStyle::setUpLabel (bodyLabel, ClassicDialogueStyle::font (14.0f, false), juce::Justification::topLeft);
    bodyLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (bodyLabel);

    background = artwork::get ("resource_GenericDialogueComponent_genericDialogue_png");
    setSize (400, 300);
}

GenericDialogueComponent::~GenericDialogueComponent()
{
    cancelButton.removeListener (this);
}

void GenericDialogueComponent::addListener (Listener* listener)
{
    listeners.add (listener);
}

void GenericDialogueComponent::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void GenericDialogueComponent::paint (juce::Graphics& g)
{
    ClassicDialogueStyle::paintBackground (g, background);
}

void GenericDialogueComponent::resized()
{
    const auto h = getHeight();
    titleLabel.setBounds (8, 8, 384, 40);
    cancelButton.setBounds (43, h - 84, 120, 60);
    okButton.setBounds (237, h - 84, 120, 60);
    bodyLabel.setBounds (40, 88, 320, 112);
}

void GenericDialogueComponent::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        listeners.call ([] (Listener& l) { l.cancelClicked(); });
}

void GenericDialogueComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys& modifiers)
{
    if (button == &okButton)
        listeners.call ([&modifiers] (Listener& l) { l.okClicked (modifiers); });
}
