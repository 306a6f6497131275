/*
 * A general message box with a title, a body text, OK and Cancel, and optionally a sign at the
 * left and a command to copy. The constructor builds the basic box; offerLater,
 * showInformationSign and showCommand then adapt it, the last two laying it out again. Clicks are
 * passed to the listeners, and the box doesn't close itself.
 */
#include <mixer/gui/AlertBoxIcon.h>
#include <mixer/gui/ModernDialogueStyle.h>
#include <mixer/gui/ModernGenericDialogueComponent.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

extern const char exclamationSvg[];

namespace
{
std::unique_ptr<juce::Drawable> makeExclamationSign()
{
    // If the picture can't be parsed the result is null, and the box does without a sign.
    if (auto svg = juce::parseXML (juce::String::fromUTF8 (exclamationSvg)))
        return juce::Drawable::createFromSVG (*svg);
    return {};
}
} // namespace

ModernGenericDialogueComponent::ModernGenericDialogueComponent (const juce::String& title, const juce::String& message,
                                                                bool withIcon)
    : juce::Component (title)
{
    ModernDialogueStyle::setUpLabel (titleLabel,
                                     juce::Font (ZoModernLookAndFeel::boldName, 16.0f, juce::Font::bold)
                                         .withPointHeight (16.0f)
                                         .withExtraKerningFactor (0.1f),
                                     juce::Justification::centred);
    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    cancelButton.setButtonText ("CANCEL");
    ModernDialogueStyle::setUpButton (cancelButton);
    cancelButton.setClickingTogglesState (false);
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    okButton.setButtonText ("OK");
    ModernDialogueStyle::setUpButton (okButton);
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    ModernDialogueStyle::setUpLabel (bodyLabel,
                                     juce::Font (ZoModernLookAndFeel::regularName, 14.0f, juce::Font::plain)
                                         .withExtraKerningFactor (0.1f),
                                     juce::Justification::centredLeft);
    bodyLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (bodyLabel);

    // This already runs resized, but before the icon exists, hence the second call once it has
    // been added.
    setSize (455, 300);

    if (withIcon)
    {
        icon = makeExclamationSign();
        if (icon != nullptr)
        {
            addAndMakeVisible (*icon);
            resized();
        }
    }
}

ModernGenericDialogueComponent::~ModernGenericDialogueComponent() = default;

void ModernGenericDialogueComponent::addListener (GenericDialogueComponent::Listener* listener)
{
    listeners.add (listener);
}

void ModernGenericDialogueComponent::removeListener (GenericDialogueComponent::Listener* listener)
{
    listeners.remove (listener);
}

// Changes only the wording: a click still reaches the listeners as cancelClicked.
void ModernGenericDialogueComponent::offerLater()
{
    cancelButton.setButtonText ("LATER");
    cancelButton.setName ("Later Button");
}

void ModernGenericDialogueComponent::showInformationSign()
{
    // The warning sign leaves the component before it is destroyed, and the two signs are never
    // shown together.
    if (icon != nullptr)
        removeChildComponent (icon.get());
    icon.reset();
    // A light blue that stands apart from the warning sign's amber on the dark ground.
    informationSign = std::make_unique<alertbox::InformationSign> (juce::Colour (0xff5aa9e6));
    addAndMakeVisible (*informationSign);
    // The box keeps its size here, so nothing else would trigger a layout.
    resized();
}

void ModernGenericDialogueComponent::showCommand (const juce::String& command)
{
    commandField = std::make_unique<juce::TextEditor> ("Command Field");
    // Must come before setText, as the font and colour apply only to text added later.
    ModernDialogueStyle::setUpCopyField (*commandField,
                                         juce::Font (ZoModernLookAndFeel::regularName, 15.0f, juce::Font::plain),
                                         juce::Colours::white, juce::Colour (0xff2a2a2a));
    // The false keeps the editor from sending a change message.
    commandField->setText (command, false);
    addAndMakeVisible (*commandField);
    setSize (commandWidth, commandHeight);
    // setSize runs resized only if the size changes. With a second command the box already has
    // this size, and the new field would stay without bounds.
    resized();
}

void ModernGenericDialogueComponent::paint (juce::Graphics& g)
{
    static const juce::Colour background = findColour (ZoModernLookAndFeel::backgroundColourId);
    g.fillAll (background);
}

void ModernGenericDialogueComponent::resized()
{
    // Each step cuts its piece from what the earlier ones left, so the order decides the layout.
    // Title and buttons span the full width; the sign and the command share the space between
    // them, and the body text gets the rest.
    auto area = ModernDialogueStyle::innerArea (*this);
    titleLabel.setBounds (area.removeFromTop (40));
    ModernDialogueStyle::placeButtons (area, &cancelButton, &okButton);
    area.removeFromBottom (40);

    iconArea = {};
    if (icon != nullptr || informationSign != nullptr)
    {
        iconArea = area.removeFromLeft (45);
        area.removeFromLeft (10);
        // A drawing can't be fitted into an empty rectangle, which a very small box would give.
        if (icon != nullptr && ! iconArea.isEmpty())
            icon->setTransformToFit (iconArea.toFloat(), juce::RectanglePlacement::centred);
        if (informationSign != nullptr)
            informationSign->setBounds (iconArea.withSizeKeepingCentre (iconArea.getWidth(), iconArea.getWidth()));
    }
    if (commandField != nullptr)
    {
        // As high as its wrapped text, with the margin above it (which the text height holds)
        // below it too, so the whole command shows without scrolling.
        commandField->setBounds (area);
        const auto fieldHeight = commandField->getTextHeight() + commandField->getTopIndent()
                               + commandField->getBorder().getTopAndBottom();
        // Text taller than the space left is capped there, and the field then scrolls. For
        // example, a height of 80 in an area of 120 leaves 40 for the gap and the body.
        commandField->setBounds (area.removeFromBottom (juce::jmin (fieldHeight, area.getHeight())));
        area.removeFromBottom (commandGap);
    }
    bodyLabel.setBounds (area);
}

void ModernGenericDialogueComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys& modifiers)
{
    if (button == &okButton)
        listeners.call ([&modifiers] (GenericDialogueComponent::Listener& l) { l.okClicked (modifiers); });
    else if (button == &cancelButton)
        listeners.call ([] (GenericDialogueComponent::Listener& l) { l.cancelClicked(); });
}
