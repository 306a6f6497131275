/*
 * Holds a strip's meters side by side; callers reach a single meter by index to feed it, and the
 * group owns them all.
 */
#pragma once

#include <mixer/gui/ModernCombinedMeterComponent.h>

/** A framed row of combined meters, one per channel of a strip. */
class MeterGroupComponent : public juce::Component
{
public:
    MeterGroupComponent (int numMeters, std::function<void()> onAltClick);
    ~MeterGroupComponent() override;

    int getNumMeters() const noexcept { return meters.size(); }
    /* An index outside 0 to getNumMeters() - 1 gives null; the group keeps ownership, so never
       delete the result. */
    ModernCombinedMeterComponent* getMeter (int index) const noexcept { return meters[index]; }
    juce::Rectangle<int> getFrameArea() const noexcept { return frameArea; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Rectangle<int> frameArea;
    juce::OwnedArray<ModernCombinedMeterComponent> meters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterGroupComponent)
};
