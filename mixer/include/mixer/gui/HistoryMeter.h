#pragma once

#include <mixer/gui/ZoModernLookAndFeel.h>

#include <list>

/** A scrolling level history: every 160 ms the highest level fed since the last sample
    becomes a thin bar at the right, older bars move left two pixels a sample and fade into
    the background. The scale is stretched above -10 dB, which takes its upper half. */
class HistoryMeter : public juce::Component, private juce::Timer
{
public:
    HistoryMeter();
    ~HistoryMeter() override;

    void pushLevel (float decibels);

    /** Position of a level on the history's two-segment scale. */
    static float positionOf (float decibels);

    int getCapacity() const noexcept { return capacity; }
    int getNumSamples() const noexcept { return (int) samples.size(); }

    /** Takes a sample (the 160 ms tick). */
    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    struct Sample
    {
        float position;
        juce::Colour colour;
    };

    juce::int32 capacity = 30;
    float level = -128.0f;
    std::list<Sample> samples; // newest first
    juce::ColourGradient gradient;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryMeter)
};
