#pragma once

#include <JuceHeader.h>

namespace remote
{
/** Turns text that came from outside (a unit's preset and impulse-response names, its serial
    number, the names in a backup someone shared) into file names that stay where the program
    puts them. Every place that makes a path from such text goes through here. */
struct SafeFileName
{
    /** Longest part made, in characters and in UTF-8 bytes, so that a prefix and an extension
        still fit the file system's limit. */
    static constexpr int maxLength = 200;

    /** The text as one file-name part: "/", "\", NUL and control characters become "_", a
        leading "." becomes "_", and the result is cut to maxLength; an empty text becomes "_".
        Ordinary names come back unchanged. */
    static juce::String part (const juce::String& text);

    /** Whether the file, once every link of its path is resolved, lies inside the folder (itself
        resolved). A file that does not exist yet is judged by its nearest existing folder. */
    static bool isInside (const juce::File& file, const juce::File& folder);
};
} // namespace remote
