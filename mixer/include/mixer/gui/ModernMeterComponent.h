#pragma once

#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/MeterTimer.h>

/** One bar meter, linear in dB from -66 (empty) to 0 (full): it rises at once, falls 2 dB
    a meter tick, and (vertical style only) holds its peak for 50 ticks before the mark
    falls 0.02 of the scale a tick. Its owner feeds levels; the shared meter timer moves it.
    The lit picture (gradient and segment lines) is drawn once per size, and the look and
    feel masks the unlit part. */
class ModernMeterComponent : public juce::Component, public MeterTimer::Listener
{
public:
    /** 0: vertical, with peak hold; anything else: horizontal, without. */
    explicit ModernMeterComponent (ModernMeterstyle style);
    ~ModernMeterComponent() override;

    /** The highest level fed since the last tick is what the next tick shows. */
    void pushLevel (float decibels);

    /** Scale position of a level: 0 at -66 dB and below, 1 at 0 dB, above 1 beyond. */
    static float positionOf (float decibels);

    float getInputLevel() const noexcept { return inputLevel; }
    float getDisplayedLevel() const noexcept { return displayedLevel; }
    float getLevelPosition() const noexcept { return levelPosition; }
    float getPeakPosition() const noexcept { return peakPosition; }
    bool isResetPending() const noexcept { return resetPending; }

    /** One meter tick (40 ms). */
    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    float inputLevel = -128.0f;
    float displayedLevel = -128.0f;
    float peakPosition = 0.0f;
    float levelPosition = 0.0f;
    float drawnPeak = 0.0f;
    float drawnLevel = 0.0f;
    juce::int32 peakHoldTicks = 0;
    bool resetPending = true;
    bool showsPeak;
    juce::Image segmentImage;
    juce::ColourGradient gradient;
    ModernMeterstyle style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernMeterComponent)
};
