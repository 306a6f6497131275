/*
 * Shows two input channels as one strip with a shared name, solo, mute and fader, and a meter for
 * each channel. The first channel supplies the name, solo and mute that are shown, while the
 * second adds only its meter level and peak status. Solo and mute clicks are written to both
 * channels, so that the pair stays together. The two bases stand side by side under the name.
 */
#include "ModernStripParts.h"

#include <mixer/windows/StereoChannelComponent.h>

// Neither channel may be null, and both must outlive the strip, whose destructor still unregisters
// from them.
StereoChannelComponent::StereoChannelComponent (int mixIndex, InputChannelModel* first, InputChannelModel* second,
                                                bool withSoloMuteRow)
    : ModernChannelStripComponent ("Stereo Channel Component"),
      soloMuteRow (withSoloMuteRow),
      channel (first),
      secondChannel (second),
      name ("Scribble Strip", first->getType()),
      indicator ("Stereo Channel Colour Indicator", mixIndex),
      soloButton ("Solo Button", juce::Button::ConnectedOnRight),
      muteButton ("mute Button", juce::Button::ConnectedOnLeft),
      firstBase (first, false),
      secondBase (second, true),
      meters (2, [first] { first->clearAllPeaks(); })
{
    name.getNameLabel().addListener (this);

    addAndMakeVisible (firstBase);
    addAndMakeVisible (secondBase);
    addAndMakeVisible (meters);
    // The one fader drives both channels.
    secondBase.addLinkedChannel (first);

    modernstrip::addSoloAndMute (*this, *this, soloButton, "SOLO", muteButton, "MUTE");
    addAndMakeVisible (name);
    addAndMakeVisible (indicator);

    channel->addListener (this);
    secondChannel->addListener (this);

    setMixNodeView (mixIndex);
    setSize (200, 640);
    name.showChannelInfo (false);
    setOpaque (true);
}

StereoChannelComponent::~StereoChannelComponent()
{
    channel->removeListener (this);
    secondChannel->removeListener (this);
}

void StereoChannelComponent::setMixNodeView (int mixIndex)
{
    indicator.fadeToColourIndex (mixIndex);
    // Both bases have to change together, or the halves of the strip would show different mixes.
    firstBase.setMixMasterView (mixIndex);
    secondBase.setMixMasterView (mixIndex);
}

void StereoChannelComponent::showChannelInfo (bool show)
{
    name.showChannelInfo (show);
}

void StereoChannelComponent::parameterChanged (InputChannelModel* source, InputChannelModel::Parameters parameter,
                                               const juce::var& value)
{
    if (source == channel)
        modernstrip::showChannelParameter (name, soloButton, muteButton, meters, parameter, value);
    else if (source == secondChannel)
    {
        // The pair shows its first channel's name, cut and solo.
        modernstrip::showMeterParameter (meters, 1, parameter, value);
    }
}

void StereoChannelComponent::labelTextChanged (juce::Label* label)
{
    // Only the first channel is renamed, since its name is the one the strip shows.
    channel->setName (label->getText());
}

void StereoChannelComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys& modifiers)
{
    if (button == &muteButton)
    {
        // Read once, so both channels get the same value even if the first setCut() leads back to
        // parameterChanged() and sets the button in between.
        const auto cut = muteButton.getToggleState();
        channel->setCut (cut);
        secondChannel->setCut (cut);
    }
    else if (button == &soloButton)
    {
        // An exclusive solo clears the others first, so the pair ends up soloed as a whole.
        const auto solo = soloButton.getToggleState();
        channel->setSolo (solo, modifiers.isCommandDown());
        // With true here, this call would clear the solo that the first channel has just been
        // given.
        secondChannel->setSolo (solo, false);
    }
}

void StereoChannelComponent::paint (juce::Graphics& g)
{
    modernstrip::paintStrip (*this, g);
}

void StereoChannelComponent::resized()
{
    const auto w = getWidth();
    const auto area = modernstrip::layOutHead (w, getHeight(), indicator, name);
    // The second base takes the odd pixel: a width of 201 is split into 100 and 101, without a
    // gap.
    const auto half = juce::jmin (w / 2, w);
    firstBase.setBounds (0, area.y0, half, area.height);
    secondBase.setBounds (half, area.y0, w - half, area.height);

    const auto row = modernstrip::buttonRow (w, area, soloMuteRow);
    if (soloMuteRow)
        modernstrip::placeSoloAndMute (row, soloButton, muteButton);

    // At a width of 200 the meters run from x = 27 to 84 and so stay within the left half, over
    // the first base.
    meters.setBounds (modernstrip::meterBounds (w, row, 0.5, 12, 0.65));
}
