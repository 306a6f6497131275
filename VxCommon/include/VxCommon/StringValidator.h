#pragma once

#include <JuceHeader.h>

namespace common
{
class StringValidator
{
public:
    /** True when the whole text is an e-mail address: a local part of dot-separated runs of
        ordinary characters or a quoted text, "@", then dot-terminated domain labels and a last
        label of at least two characters. Ordinary characters exclude <>()[].,;: white space,
        "@" and '"'. Texts longer than an address can be are refused. */
    static bool isValidEmailAddress (const juce::String& text);
};
} // namespace common
