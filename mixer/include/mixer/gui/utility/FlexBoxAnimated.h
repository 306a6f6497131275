#pragma once

#include <JuceHeader.h>

namespace utility
{
/** A flex box that knows where it is laid out, so that an animator can lay it out again at
    every step, and that an animator can hold weakly. (juce::FlexBox cannot be derived from,
    so it is held.) */
class FlexBoxAnimated
{
public:
    FlexBoxAnimated() = default;

    juce::FlexBox flexBox;
    /** The flex box's items. */
    juce::Array<juce::FlexItem>& items = flexBox.items;
    /** Where layOut() places the items; empty until the owner sets it. */
    juce::Rectangle<int> layoutRectangle;

    void layOut() { flexBox.performLayout (layoutRectangle.toFloat()); }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (FlexBoxAnimated)
    JUCE_DECLARE_NON_COPYABLE (FlexBoxAnimated)
};
} // namespace utility
