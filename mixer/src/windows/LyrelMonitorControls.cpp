/*
 * Draws the monitor section's keys over two watermark pictures and keeps the keys in step with the
 * monitor model. A click flips its key and sends the new state to the model, and changes from the
 * model come back through parameterChanged and set the keys. The speaker and headphones keys show
 * the opposite of the model's cut values: lit means not cut.
 */
#include <mixer/gui/Artwork.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/LyrelMonitorControls.h>

using LF = ZoModernLookAndFeel;

extern const char makerWordMarkSvg[];
extern const char speakerOffSvg[];
extern const char speakerOnSvg[];
extern const char headphonesOffSvg[];
extern const char headphonesOnSvg[];

namespace
{
juce::Colour panelColour()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (LF::monitorPanelColourId);
}

// Just the white parts of the picture take the watermark colour; other colours stay as drawn.
std::unique_ptr<juce::Drawable> watermark (const char* svg)
{
    auto drawable = artwork::drawableFromSvg (svg);
    drawable->replaceColour (juce::Colours::white, juce::Colour (lyrelMonitorControls::watermarkColour));
    return drawable;
}

void setSymbols (IlluminatedButton& button, const char* off, const char* on)
{
    // The text is cleared so that the symbols alone label the key.
    button.setButtonText ({});
    button.symbolStrokeThickness = 0.0f;
    button.offSymbol = artwork::unitSymbolFromSvg (off);
    button.onSymbol = artwork::unitSymbolFromSvg (on);
}
} // namespace

lyrelMonitorControls::lyrelMonitorControls (MonitorControllerModel* monitorToUse)
    : juce::Component ("Monitor Controls"),
      monitor (monitorToUse),
      talkbackButton ("Talk Button", panelColour(), juce::Button::ConnectedOnRight),
      polarityButton ("Polarity Button"),
      monoButton ("Mono Button", panelColour(), juce::Button::ConnectedOnLeft),
      speakerButton ("Speaker Button", panelColour(), juce::Button::ConnectedOnRight),
      headphonesButton ("Headphones Button", panelColour(), juce::Button::ConnectedOnLeft)
{
    talkbackButton.setButtonText (juce::translate ("TB"));
    talkbackButton.outlineColour = findColour (LF::backgroundColourId);

    polarityButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    polarityButton.setGlowOffColour (panelColour());
    polarityButton.symbolStrokeThickness = 1.5f;

    monoButton.setButtonText (juce::translate ("MONO"));
    setSymbols (speakerButton, speakerOffSvg, speakerOnSvg);
    setSymbols (headphonesButton, headphonesOffSvg, headphonesOnSvg);

    // The polarity button has a type of its own, so the cast gives the list one common pointer
    // type.
    for (auto* button : { &talkbackButton, (IlluminatedButton*) &polarityButton, &monoButton, &speakerButton,
                          &headphonesButton })
    {
        addAndMakeVisible (button);
        // buttonClicked flips the state itself; with automatic toggling too, a click would flip it
        // twice and change nothing.
        button->setClickingTogglesState (false);
        button->addListener (static_cast<ModifierKeyButton::Listener*> (this));
    }

    // The model replays its state at once, so the keys start as the unit stands.
    monitor->addListener (this);

    logoImage = watermark (monitor->getDefinition().getResource (ProductDefinition::Resource::Logo).asText().toRawUTF8());
    emblemImage = watermark (makerWordMarkSvg);
    addAndMakeVisible (*logoImage);
    addAndMakeVisible (*emblemImage);
}

lyrelMonitorControls::~lyrelMonitorControls()
{
    // The model is not owned here and may go on sending changes, so it must forget this component.
    monitor->removeListener (this);
}

void lyrelMonitorControls::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    // The width inside margins of 25 on each side; it goes negative when the component is narrower
    // than 50.
    const auto u = W - 50;

    emblemBox = { 85, 104, u - 60, 40 };
    // A box without a usable size is skipped, and the picture keeps its last transform.
    if (u - 60 > 0 && H > 129)
        emblemImage->setTransformToFit (emblemBox.toFloat(), juce::RectanglePlacement::centred);

    logoBox = { 25, 120, u, 85 };
    if (u > 0 && H > 145)
        logoImage->setTransformToFit (logoBox.toFloat(), juce::RectanglePlacement::centred);

    // Each row takes at most what is left, never less than nothing.
    const auto row = [] (int available) { return juce::jlimit (0, 34, available); };
    const auto half = juce::jmax (0, u) / 2;
    const auto cutY = juce::jmax (0, H - 59);
    speakerButton.setBounds (25, cutY, half, row (H - cutY));
    // Takes what the speaker key leaves, so an odd width has no gap: 201 splits into 100 and 101.
    headphonesButton.setBounds (25 + half, cutY, juce::jmax (0, u - half), row (H - cutY));

    const auto mainY = juce::jmax (0, H - 101);
    // The outer keys are a little narrower than a third, and the middle one takes the rest. With u
    // at 200, a is 64, the polarity key gets 72 and ends at 161, just where the mono key starts.
    const auto a = (int) (juce::jmax (0, u) / 3.1);
    talkbackButton.setBounds (25, mainY, a, row (H - mainY));
    polarityButton.setBounds (25 + a, mainY, juce::jmax (0, u - 2 * a), row (H - mainY));
    monoButton.setBounds (25 + u - a, mainY, a, row (H - mainY));
}

void lyrelMonitorControls::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
    const auto lit = button->getToggleState();

    // The key's new state is what gets sent, inverted for the two cut settings.
    if (button == &talkbackButton)
        monitor->setTalkback (lit);
    else if (button == &polarityButton)
        monitor->setPolarity (lit);
    else if (button == &monoButton)
        monitor->setMono (lit);
    else if (button == &speakerButton)
        monitor->setCut (! lit);
    else if (button == &headphonesButton)
        monitor->setHeadphoneCut (0, ! lit); // the boolean carries the state
}

void lyrelMonitorControls::parameterChanged (MonitorControllerModel::Parameter parameter, const juce::var& value)
{
    // Other kinds of value can't be shown as lit or unlit, so they are ignored.
    if (! value.isBool())
        return;
    const auto on = (bool) value;

    // Set without notification, so that a change from the model isn't treated as a click and sent
    // back to it.
    switch (parameter)
    {
        case MonitorControllerModel::Cut: speakerButton.setToggleState (! on, juce::dontSendNotification); break;
        case MonitorControllerModel::Mono: monoButton.setToggleState (on, juce::dontSendNotification); break;
        case MonitorControllerModel::Polarity: polarityButton.setToggleState (on, juce::dontSendNotification); break;
        case MonitorControllerModel::Talkback: talkbackButton.setToggleState (on, juce::dontSendNotification); break;
        case MonitorControllerModel::HeadphoneCut:
            headphonesButton.setToggleState (! on, juce::dontSendNotification);
            break;
        default: break;
    }
}
