#pragma once

#include <JuceHeader.h>

#include <vector>

namespace ecosystemgui
{
/** A search text cut into wildcard patterns, one per word; a part in double quotation marks
    stays one pattern, blanks and all. Each pattern has a star at both ends, so a word matches
    anywhere in a text. Matching ignores letter case. No patterns match everything. */
class PatternListMatcher
{
public:
    PatternListMatcher() = default;
    explicit PatternListMatcher (const juce::String& text);

    const std::vector<juce::String>& getPatterns() const noexcept { return patterns_; }

    /** Wildcard match ("*" any run, "?" any one character), ignoring letter case. */
    static bool matches (const juce::String& pattern, const juce::String& text);

    /** True when every pattern matches the text. */
    bool matchesAll (const juce::String& text) const;

private:
    std::vector<juce::String> patterns_;
};
} // namespace ecosystemgui
