#include <mixer/gui/AlertBoxIcon.h>
#include <mixer/gui/Artwork.h>
#include <mixer/gui/ModernDialogueStyle.h>
#include <mixer/windows/ClassicDialogueStyle.h>
#include <mixer/windows/GenericDialogueComponent.h>

GenericDialogueComponent::GenericDialogueComponent (const juce::String& title, const juce::String& message)
    : juce::Component (title)
{
    ClassicDialogueStyle::setUpLabel (titleLabel, ClassicDialogueStyle::font (15.0f, true), juce::Justification::centred);
    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    cancelButton = std::make_unique<CancelButton>();
    cancelButton->addListener (static_cast<juce::Button::Listener*> (this));
    addAndMakeVisible (*cancelButton);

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
    cancelButton->removeListener (this);
}

void GenericDialogueComponent::offerLater()
{
    const bool visible = cancelButton->isVisible();
    cancelButton->removeListener (this);
    removeChildComponent (cancelButton.get());
    cancelButton = std::make_unique<CancelButton> (CancelButton::Later {});
    cancelButton->addListener (static_cast<juce::Button::Listener*> (this));
    addChildComponent (*cancelButton);
    cancelButton->setVisible (visible);
    resized();
}

void GenericDialogueComponent::showInformationSign()
{
    // The classic style's lilac, as its progress bars.
    informationSign = std::make_unique<alertbox::InformationSign> (juce::Colour (0xffa468c5));
    addAndMakeVisible (*informationSign);
    resized();
}

void GenericDialogueComponent::addListener (Listener* listener)
{
    listeners.add (listener);
}

void GenericDialogueComponent::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void GenericDialogueComponent::showCommand (const juce::String& command)
{
    commandField = std::make_unique<juce::TextEditor> ("Command Field");
    // Monospaced, as a command is read; the classic face is the classic look's own, and
    // without that look its name finds a face with no room below the baseline, which would
    // cut off the last line's descenders.
    const juce::Font fieldFont (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain);
    ModernDialogueStyle::setUpCopyField (*commandField, fieldFont, juce::Colours::white, juce::Colour (0xff3a3a3a));
    commandField->setText (command, false);
    addAndMakeVisible (*commandField);
    setSize (600, 450);
    resized();
}

void GenericDialogueComponent::paint (juce::Graphics& g)
{
    if (commandField != nullptr)
        ClassicDialogueStyle::paintBackground (g, background, getLocalBounds());
    else
        ClassicDialogueStyle::paintBackground (g, background);
}

void GenericDialogueComponent::resized()
{
    // The panel's places, at the scale it is drawn: 1, or 1.5 with a command.
    const auto scale = commandField != nullptr ? 1.5f : 1.0f;
    const auto onPanel = [scale] (int x, int y, int w, int h) {
        return (juce::Rectangle<int> (x, y, w, h).toFloat() * scale).toNearestInt();
    };
    const auto h = (int) ((float) getHeight() / scale);
    titleLabel.setBounds (onPanel (8, 8, 384, 40));
    // The picture buttons keep their size.
    cancelButton->setBounds (onPanel (43, h - 84, 120, 60).withSizeKeepingCentre (120, 60));
    okButton.setBounds (onPanel (237, h - 84, 120, 60).withSizeKeepingCentre (120, 60));
    auto body = onPanel (40, 88, 320, 112);
    if (informationSign != nullptr)
    {
        // Level with the message's first line, inside the panel's slot.
        const auto side = juce::roundToInt (40.0f * scale);
        informationSign->setBounds (body.getX(), body.getY(), side, side);
        body.removeFromLeft (side + juce::roundToInt (10.0f * scale));
    }
    if (commandField != nullptr)
    {
        // As high as its wrapped text, with the margin above it (which the text height holds)
        // below it too, so the whole command shows without scrolling.
        commandField->setBounds (body);
        const auto fieldHeight = commandField->getTextHeight() + commandField->getTopIndent()
                               + commandField->getBorder().getTopAndBottom();
        commandField->setBounds (body.removeFromBottom (juce::jmin (fieldHeight, body.getHeight())));
        body.removeFromBottom (10);
    }
    bodyLabel.setBounds (body);
}

void GenericDialogueComponent::buttonClicked (juce::Button* button)
{
    if (button == cancelButton.get())
        listeners.call ([] (Listener& l) { l.cancelClicked(); });
}

void GenericDialogueComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys& modifiers)
{
    if (button == &okButton)
        listeners.call ([&modifiers] (Listener& l) { l.okClicked (modifiers); });
}
