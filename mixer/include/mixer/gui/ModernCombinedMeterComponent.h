#pragma once

#include <mixer/gui/ModernMeterComponent.h>

#include <functional>

/** A vertical meter with a clip lamp above it and the highest peak of the last 500 ms as a
    number below it. A click clears the lamp; an Alt-click calls the owner (the strips
    clear their channel's peaks with it). */
class ModernCombinedMeterComponent : public juce::Component, private juce::Timer
{
public:
    ModernCombinedMeterComponent (std::function<void()> onAltClick, bool showPeakLabel);
    ~ModernCombinedMeterComponent() override;

    /** Raises the peak the next read-out shows. */
    void pushPeak (double decibels);
    /** Feeds the bar meter. */
    void pushLevel (float decibels);
    void setClipped (bool shouldBeClipped);

    bool isClipped() const noexcept { return clipped; }
    ModernMeterComponent& getMeter() noexcept { return meter; }
    juce::Label& getPeakLabel() noexcept { return peakLabel; }
    juce::Rectangle<int> getClipLampArea() const noexcept { return clipLampArea; }

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    /** The read-out's 500 ms tick. */
    void timerCallback() override;

private:
    double heldPeak = -128.0;
    bool clipped = false;
    double shownPeak = 0.0;
    std::function<void()> onAltClick;
    juce::Rectangle<int> clipLampArea;
    ModernMeterComponent meter { 0 };
    juce::Label peakLabel { "Level Label", "-128" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernCombinedMeterComponent)
};
