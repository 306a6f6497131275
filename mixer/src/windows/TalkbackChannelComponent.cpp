/*
 * Draws and runs the strip of the talkback input, tied to two models: the channel supplies name
 * and meter values, the monitor controller the talkback state. A click on the button goes to the
 * monitor controller, and its parameter change then sets the button and the microphone colour. The
 * mix index selects one of two layouts, with fader and pan slider for a cue mix, or with the
 * microphone picture and a centred meter for the main mix.
 */
#include "ModernStripParts.h"

#include <mixer/gui/Artwork.h>
#include <mixer/windows/TalkbackChannelComponent.h>

extern const char microphoneSvg[];

namespace
{
constexpr int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                       | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;

} // namespace

// The channel must not be null, as the initialisers already use it, and it must outlive the strip,
// because the destructor and the meter callback use it too. The monitor controller may be null.
TalkbackChannelComponent::TalkbackChannelComponent (int mixIndex, InputChannelModel* channelToUse,
                                                    MonitorControllerModel* monitorToUse)
    : ModernChannelStripComponent ("Talkback Channel Component"),
      channel (channelToUse),
      monitor (monitorToUse),
      name ("Scribble Strip", channelToUse->getType()),
      indicator ("Talkback Channel Colour Indicator", mixIndex),
      talkbackLabel ("Talkback Label", juce::translate ("TALKBACK")),
      talkbackButton ("Talkback Button", allEdges),
      base (channelToUse, true),
      meters (1, [channelToUse] { channelToUse->clearAllPeaks(); }),
      microphone (artwork::drawableFromSvg (microphoneSvg))
{
    setName ("Talkback Channel");
    name.getNameLabel().addListener (this);

    talkbackLabel.setFont (juce::Font (10.0f).withExtraKerningFactor (0.1f));
    talkbackLabel.setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (talkbackLabel);

    talkbackButton.setButtonText (juce::translate ("TB"));
    // The cast picks the listener type whose click callback also receives the modifier keys.
    talkbackButton.addListener (static_cast<ModifierKeyButton::Listener*> (this));
    // The base spans the width of the strip, so it is added before the meters, name and button,
    // which then lie in front of it.
    addAndMakeVisible (base);
    addAndMakeVisible (meters);
    addAndMakeVisible (name);
    addAndMakeVisible (talkbackButton);
    addAndMakeVisible (indicator);
    // The picture must start in the off colour, because each later change replaces one exact
    // colour with the other.
    microphone->replaceColour (juce::Colours::white, juce::Colour (microphoneOffColour));
    addAndMakeVisible (*microphone);

    channel->addListener (this);
    if (monitor != nullptr)
        monitor->addListener (this);

    setSize (100, 640);
    name.showChannelInfo (false);
    setOpaque (true);
    // This comes last because it lays out the strip again and needs its parts in place.
    setMixNodeView (mixIndex);
}

TalkbackChannelComponent::~TalkbackChannelComponent()
{
    channel->removeListener (this);
    if (monitor != nullptr)
        monitor->removeListener (this);
}

void TalkbackChannelComponent::setMixNodeView (int mixIndex)
{
    indicator.fadeToColourIndex (mixIndex);
    base.setMixMasterView (mixIndex);

    // In a cue mix the talkback input is mixed like any channel; in the main mix it is not.
    cueView = mixIndex != 0;
    // The fader and the pan slider make way for the microphone in the main mix, so exactly one of
    // the two sets is shown.
    base.setFaderVisible (cueView);
    base.getPanSlider().setVisible (cueView);
    microphone->setVisible (! cueView);
    // Changing the visibility of children does not lay out the strip, and resized reads cueView to
    // place the meter, so it is called here after the flag is set.
    resized();
}

void TalkbackChannelComponent::showChannelInfo (bool show)
{
    name.showChannelInfo (show);
}

void TalkbackChannelComponent::labelTextChanged (juce::Label* label)
{
    channel->setName (label->getText());
}

void TalkbackChannelComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button == &talkbackButton && monitor != nullptr)
        monitor->setTalkback (talkbackButton.getToggleState());
}

void TalkbackChannelComponent::parameterChanged (InputChannelModel* source, InputChannelModel::Parameters parameter,
                                                 const juce::var& value)
{
    if (source != channel)
        return;

    // The text is set without a notification; otherwise labelTextChanged would send the name back
    // to the channel it came from.
    if (parameter == InputChannelModel::Parameters::Name)
        name.getNameLabel().setText (value.toString(), juce::dontSendNotification);
    else
        modernstrip::showMeterParameter (meters, 0, parameter, value);
}

void TalkbackChannelComponent::parameterChanged (MonitorControllerModel::Parameter parameter, const juce::var& value)
{
    // A value that is not a boolean is ignored instead of being converted.
    if (parameter != MonitorControllerModel::Talkback || ! value.isBool())
        return;

    const auto on = (bool) value;
    talkbackButton.setToggleState (on, juce::dontSendNotification);
    const juce::Colour off (microphoneOffColour);
    // A repeated state finds nothing left to replace, so it leaves the picture as it is.
    if (on)
        microphone->replaceColour (off, juce::Colours::white);
    else
        microphone->replaceColour (juce::Colours::white, off);
    repaint();
}

void TalkbackChannelComponent::paint (juce::Graphics& g)
{
    modernstrip::paintStrip (*this, g);
}

void TalkbackChannelComponent::resized()
{
    const auto w = getWidth();
    const auto area = modernstrip::layOutHead (w, getHeight(), indicator, name);
    base.setBounds (0, area.y0, w, area.height);
    base.setFaderLeftInset (0.43f * (float) w);

    const auto row = modernstrip::buttonRow (w, area, true);
    talkbackLabel.setBounds (0, 224, w, 50);
    // The microphone is a square of 50, centred across the strip and within row.third: at a width
    // of 100 and a third of 90 it starts at x 25, 20 below area.y0.
    microphone->setTransformToFit (juce::Rectangle<int> ((w - 50) / 2, (row.third - 50) / 2 + area.y0, 50, 50).toFloat(),
                                   juce::RectanglePlacement::centred);
    // The button has half the width in row.bw and is centred in it: for 60 it is 30 wide and
    // starts 15 to the right of row.x0.
    talkbackButton.setBounds (row.x0 + (row.bw - row.bw / 2) / 2, row.by, row.bw / 2, row.bh);

    if (cueView)
    {
        meters.setBounds (modernstrip::meterBounds (w, row, 0.45, 3, 0.75));
    }
    else
    {
        // Without a fader the meter stands in the middle.
        const auto p = (int) (0.2 * w);
        // At a width of 100 the margin p is 20, which leaves m = 60 and a meter width of 45. It
        // starts at (60 - 45) / 2 + 20 = 27, the half pixel being dropped. The lower bound of 0
        // keeps a very narrow strip from giving a negative width.
        const auto m = juce::jmax (w - 2 * p, 0);
        const auto mw = (int) (0.75 * m);
        meters.setBounds ((m - mw) / 2 + p, row.y, mw, row.rest);
    }
}
