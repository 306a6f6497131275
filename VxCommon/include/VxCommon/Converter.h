#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <set>

namespace vx
{
/** Text-to-number conversions for text from files, XML and users. None throws or logs:
    each reports success through its optional flag and returns its type's largest value on
    failure. That value can also be a real result, so callers that care test the flag.

    The numbers are read like the standard library's text-to-number functions: leading white
    space skipped, an optional sign, then the longest prefix that forms a number; what
    follows is ignored ("42abc" reads as 42). Integers are decimal; the process locale never
    changes how a number is read. */
class Converter
{
public:
    /** Largest int on failure (no number at the start, or out of range). */
    static int stringToInt (const juce::String& text, bool* ok = nullptr);
    static int stringToInt (const juce::String& text, bool& ok) { return stringToInt (text, &ok); }

    /** All bits set on failure. A leading "-" negates modulo 2^64 ("-1" is all bits set, and
        succeeds). */
    static std::uint64_t stringToUInt64 (const juce::String& text, bool* ok = nullptr);
    static std::uint64_t stringToUInt64 (const juce::String& text, bool& ok) { return stringToUInt64 (text, &ok); }

    /** Largest finite float on failure; decimal, hexadecimal, infinity and NaN forms read. */
    static float stringToFloat (const juce::String& text, bool* ok = nullptr);
    static float stringToFloat (const juce::String& text, bool& ok) { return stringToFloat (text, &ok); }

    /** Largest finite double on failure; the same forms as stringToFloat. */
    static double stringToDouble (const juce::String& text, bool* ok = nullptr);
    static double stringToDouble (const juce::String& text, bool& ok) { return stringToDouble (text, &ok); }

    /** Fills the block with the text's UTF-8 bytes and one terminating zero byte. */
    static void stringToBytes (const juce::String& text, juce::MemoryBlock& block);

    /** The 64 characters kept in names sent to the units: A-Z, a-z, 0-9, hyphen and space. */
    static const std::set<char> allowedChars_;

    static bool isAllowedChar (char c) { return allowedChars_.count (c) != 0; }
};
} // namespace vx
