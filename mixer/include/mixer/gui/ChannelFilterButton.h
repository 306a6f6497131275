#pragma once

#include <JuceHeader.h>

/** A toggle that shows or hides a group of input channels: a small ring on a line over its
    caption. */
class ChannelFilterButton : public juce::ToggleButton
{
public:
    explicit ChannelFilterButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelFilterButton)
};
