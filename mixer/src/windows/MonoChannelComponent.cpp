/*
 * Shows one input channel as a strip with its colour, name, solo and mute buttons, meter and base.
 * What the user changes is written to the channel model, and the model's changes return through
 * parameterChanged(), where the controls are set without a notification. The measures and the
 * painting come from the helpers in modernstrip.
 */
#include "ModernStripParts.h"

#include <mixer/windows/MonoChannelComponent.h>

// The channel must not be null, as its type is read at once, and it must outlive the strip, which
// keeps a plain pointer to it until the destructor.
MonoChannelComponent::MonoChannelComponent (int mixIndex, InputChannelModel* channelToUse, bool withSoloMuteRow)
    : ModernChannelStripComponent ("Mono Channel Component"),
      soloMuteRow (withSoloMuteRow),
      channel (channelToUse),
      name ("Scribble Strip", channelToUse->getType()),
      indicator ("Mono Channel Colour Indicator", mixIndex),
      soloButton ("Solo Button", juce::Button::ConnectedOnRight),
      muteButton ("mute Button", juce::Button::ConnectedOnLeft),
      base (channelToUse, true),
      meters (1, [channelToUse] { channelToUse->clearAllPeaks(); })
{
    setName ("Mono Channel");
    name.getNameLabel().addListener (this);

    addAndMakeVisible (base);
    addAndMakeVisible (meters);
    addAndMakeVisible (name);
    addAndMakeVisible (indicator);

    modernstrip::addSoloAndMute (*this, *this, soloButton, "S", muteButton, "M");

    channel->addListener (this);

    setMixNodeView (mixIndex);
    setSize (100, 640);
    name.showChannelInfo (false);
    setOpaque (true);
}

MonoChannelComponent::~MonoChannelComponent()
{
    channel->removeListener (this);
}

void MonoChannelComponent::setMixNodeView (int mixIndex)
{
    indicator.fadeToColourIndex (mixIndex);
    base.setMixMasterView (mixIndex);
}

void MonoChannelComponent::showChannelInfo (bool show)
{
    name.showChannelInfo (show);
}

void MonoChannelComponent::labelTextChanged (juce::Label* label)
{
    channel->setName (label->getText());
}

void MonoChannelComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys& modifiers)
{
    // The button has already changed its state here. The command key makes a solo exclusive.
    if (button == &muteButton)
        channel->setCut (muteButton.getToggleState());
    else if (button == &soloButton)
        channel->setSolo (soloButton.getToggleState(), modifiers.isCommandDown());
}

void MonoChannelComponent::parameterChanged (InputChannelModel* source, InputChannelModel::Parameters parameter,
                                             const juce::var& value)
{
    if (source == channel)
        modernstrip::showChannelParameter (name, soloButton, muteButton, meters, parameter, value);
}

void MonoChannelComponent::paint (juce::Graphics& g)
{
    modernstrip::paintStrip (*this, g);
}

void MonoChannelComponent::resized()
{
    const auto w = getWidth();
    // At 100 by 640 the base starts at y = 55 and is 577 high, which leaves 8 free at the bottom.
    const auto area = modernstrip::layOutHead (w, getHeight(), indicator, name);
    base.setBounds (0, area.y0, w, area.height);
    base.setFaderLeftInset (0.43f * (float) w);

    const auto row = modernstrip::buttonRow (w, area, soloMuteRow);
    // Without the row the two buttons keep their empty bounds and so do not appear, although they
    // are children.
    if (soloMuteRow)
        modernstrip::placeSoloAndMute (row, soloButton, muteButton);

    // At a width of 100 the meter runs from x = 8 to 39, which keeps it left of the fader inset of
    // about 43.
    meters.setBounds (modernstrip::meterBounds (w, row, 0.45, 3, 0.75));
}
