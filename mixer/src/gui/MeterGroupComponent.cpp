/*
 * Lays out a row of meters side by side in a rounded frame. The array owns the meters, and each
 * gets its own copy of the alt-click callback.
 */
#include <mixer/gui/MeterGroupComponent.h>

MeterGroupComponent::MeterGroupComponent (int numMeters, std::function<void()> onAltClick)
{
    setName ("Multi Channel Meters Component");
    for (int i = 0; i < numMeters; ++i)
        addAndMakeVisible (meters.add (new ModernCombinedMeterComponent (onAltClick, true)));
}

MeterGroupComponent::~MeterGroupComponent()
{
    meters.clear(); // last first
}

void MeterGroupComponent::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    // Frame and meters share the same 11 pixel margin above and below.
    frameArea = { 0, 11, W, H - 22 };

    if (meters.isEmpty())
        return;

    auto x = juce::jmin (W, 3);
    const auto available = W - x - juce::jmin (W - x, 3);
    // Equal whole-pixel widths, with any remainder left blank at the right: at a width of 100,
    // five meters share 94 pixels, get 18 each and leave 4 over.
    const auto each = available / meters.size();
    auto left = available;
    for (auto* meter : meters)
    {
        const auto width = juce::jmin (each, left);
        meter->setBounds (x, 11, width, H - 22);
        x += width;
        left -= width;
    }
}

void MeterGroupComponent::paint (juce::Graphics& g)
{
    const auto frame = frameArea.toFloat();
    g.setColour (juce::Colour (0x07ffffff));
    g.fillRoundedRectangle (frame, 5.0f);
    // The faint fill shows as a one-pixel light edge on the right and at the bottom.
    g.setColour (findColour (ZoModernLookAndFeel::meterWellColourId));
    g.fillRoundedRectangle (frame.withSize (frame.getWidth() - 1.0f, frame.getHeight() - 1.0f), 5.0f);
}
