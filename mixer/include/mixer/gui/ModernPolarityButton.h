#pragma once

#include <mixer/gui/IlluminatedButton.h>

/** An illuminated button connected on all sides that shows the polarity symbol (a circle
    crossed by a slash) on its lit body, without text. */
class ModernPolarityButton : public IlluminatedButton
{
public:
    explicit ModernPolarityButton (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernPolarityButton)
};
