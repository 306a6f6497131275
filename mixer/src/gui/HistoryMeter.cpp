/*
 * Draws a scrolling history of levels, newest at the right. Callers push decibels at any rate;
 * each timer tick turns the loudest since the last tick into one coloured column at the front of
 * the queue, and paint walks the queue from right to left.
 */
#include <mixer/gui/HistoryMeter.h>

using LF = ZoModernLookAndFeel;

HistoryMeter::HistoryMeter()
{
    setName ("History Meter");
    gradient.addColour (0.0, findColour (LF::meterLowColourId));
    gradient.addColour (0.7, findColour (LF::meterMidColourId));
    gradient.addColour (1.0, findColour (LF::meterHighColourId));
    setOpaque (true);
    startTimer (160);
}

HistoryMeter::~HistoryMeter() = default;

void HistoryMeter::pushLevel (float decibels)
{
    level = juce::jmax (level, decibels);
}

// Maps decibels to a height fraction, with the top 10 dB given the upper half: -5 dB gives 0.75, 0
// dB gives 1.0.
float HistoryMeter::positionOf (float decibels)
{
    if (decibels < -66.0f)
        return 0.0f;
    if (decibels < -10.0f)
        return (decibels + 66.0f) / 66.0f * 0.5f;
    return (decibels + 10.0f) / 10.0f * 0.5f + 0.5f;
}

void HistoryMeter::timerCallback()
{
    const auto position = positionOf (level);
    samples.push_front ({ position, gradient.getColourAtPosition (position) });
    while ((int) samples.size() > capacity)
        samples.pop_back();

    // Starts the next interval from silence, so an old peak can't leak into it.
    level = -128.0f;
    repaint();
}

void HistoryMeter::resized()
{
    // Columns are two pixels apart: a width of 100 keeps 50 samples.
    capacity = getWidth() / 2;
}

void HistoryMeter::paint (juce::Graphics& g)
{
    static const juce::Colour background = getLookAndFeel().findColour (LF::darkBackgroundColourId);
    g.fillAll (background);

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    auto x = width;
    for (const auto& sample : samples)
    {
        // Columns fade into the background with age: halfway across, the colour is an even mix.
        g.setColour (background.interpolatedWith (sample.colour, width > 0.0f ? x / width : 0.0f));
        const auto y = (1.0f - sample.position) * height;
        if (height > y)
            g.fillRect (juce::Rectangle<float> (x, y, 1.0f, height - y));
        x -= 2.0f;
    }
}
