/*
 * Combines a clip lamp, a level meter and a numeric peak read-out. Levels go straight to the inner
 * meter, while peaks are collected here and reach the label on a half-second timer. The clip state
 * is set from outside and lasts until it is set again or the component is clicked without Alt.
 * Alt-click runs the callback instead.
 */
#include <mixer/gui/ModernCombinedMeterComponent.h>

#include <cmath>

using LF = ZoModernLookAndFeel;

ModernCombinedMeterComponent::ModernCombinedMeterComponent (std::function<void()> altClick, bool showPeakLabel)
    : onAltClick (std::move (altClick))
{
    setName ("Modern Combined Meter Component");

    peakLabel.setFont (juce::Font ("t-star pro bold", 8.0f, juce::Font::plain).withPointHeight (8.0f));
    peakLabel.setJustificationType (juce::Justification::centred);
    peakLabel.setEditable (false, false);
    peakLabel.setColour (juce::Label::textColourId, findColour (LF::textColourId));
    peakLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    // Clicks anywhere on the meter reach the lamp's handling.
    meter.setInterceptsMouseClicks (false, false);
    peakLabel.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (meter);
    addChildComponent (peakLabel);
    peakLabel.setVisible (showPeakLabel);

    setOpaque (true);
    startTimer (500);
}

ModernCombinedMeterComponent::~ModernCombinedMeterComponent() = default;

void ModernCombinedMeterComponent::pushPeak (double decibels)
{
    // Keeps the highest peak since the last tick, so a brief one between two ticks still shows.
    heldPeak = juce::jmax (heldPeak, decibels);
}

void ModernCombinedMeterComponent::pushLevel (float decibels)
{
    meter.pushLevel (decibels);
}

void ModernCombinedMeterComponent::setClipped (bool shouldBeClipped)
{
    if (clipped != shouldBeClipped)
    {
        clipped = shouldBeClipped;
        repaint();
    }
}

void ModernCombinedMeterComponent::mouseDown (const juce::MouseEvent& e)
{
    // An alt-click leaves the clip lamp as it is, even when no callback was given.
    if (e.mods.isAltDown())
    {
        if (onAltClick)
            onAltClick();
    }
    else
    {
        clipped = false;
        repaint();
    }
}

void ModernCombinedMeterComponent::timerCallback()
{
    if (heldPeak != shownPeak || std::isnan (heldPeak))
    {
        // Whole decibels, truncated toward zero. A value that is no number shows as silence
        // rather than reaching an undefined conversion.
        const auto shown = std::isfinite (heldPeak) ? juce::jlimit (-1.0e6, 1.0e6, heldPeak) : -128.0;
        peakLabel.setText (juce::String ((int) shown), juce::dontSendNotification);
        shownPeak = heldPeak;
    }
    // Each tick starts afresh, so with no new peaks the next one shows -128.
    heldPeak = -128.0;
}

void ModernCombinedMeterComponent::resized()
{
    const auto H = juce::jmax (0, getHeight());
    const auto W = getWidth();
    const auto h = (double) H;

    // The heights are shares of the whole. At 200 pixels the head is 14, with a 6 pixel lamp
    // centred in it at 4; the meter takes 168 below, and the label the last 18.
    const auto head = juce::jmin ((int) (0.07 * h), H);
    const auto lamp = (int) (head - 0.04 * h);
    clipLampArea = { 4, (head - lamp) / 2, juce::jmax (0, W - 8), lamp };
    meter.setBounds (4, head, juce::jmax (0, W - 8), juce::jmin ((int) (0.84 * h), H - head));

    const auto labelHeight = juce::jmin ((int) (0.09 * h), getHeight());
    peakLabel.setBounds (0, getHeight() - labelHeight, W, labelHeight);
    // One line, centred, with the whole width: a read-out such as "-128" is squeezed rather
    // than broken over two lines of a tall meter.
    const auto line = (int) std::ceil (peakLabel.getFont().getHeight()) + 1;
    const auto spare = juce::jmax (0, labelHeight - line);
    // The bottom takes the odd pixel: a spare of 7 becomes 3 above and 4 below. The zero side
    // borders give the text the full width.
    peakLabel.setBorderSize ({ spare / 2, 0, spare - spare / 2, 0 });
}

void ModernCombinedMeterComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (LF::meterWellColourId));
    g.setColour (findColour (clipped ? LF::meterHighColourId : LF::meterBackgroundColourId));
    // The lamp is part of this component's own painting, which is why changes to the clip state
    // repaint it.
    g.fillRect (clipLampArea);
}
