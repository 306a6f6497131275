#pragma once

#include <JuceHeader.h>

/** The one way Lyrel parses JSON that came from the network or a file. JUCE's JSON parser
    recurses once per nested array or object, so a reply of a few hundred kilobytes of '['
    overflows the stack; a linear scan refuses nesting deeper than the limit first. A refusal
    is a failed result with its reason, and one line naming the source on the standard error
    stream. */
class GuardedJson
{
public:
    static constexpr int defaultMaximumDepth = 256;

    static juce::Result parse (const juce::String& text, const juce::String& source, juce::var& result,
                               int maximumDepth = defaultMaximumDepth);

    /** The deepest nesting of arrays and objects in `text`, counted outside strings; the scan
        stops once it passes `stopAbove`. */
    static int nestingDepth (const juce::String& text, int stopAbove);
};
