#pragma once

#include <JuceHeader.h>

/** A label whose in-place editor takes only the allowed characters (any, when there are
    none) and at most maxLength of them (no limit at 0). Each editing takes the limits
    current when it begins. */
class RestrictableLabel : public juce::Label
{
public:
    using juce::Label::Label;

    juce::String allowedCharacters;
    juce::int32 maxLength = 0;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestrictableLabel)
};
