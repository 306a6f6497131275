/*
 * Turns a line of search text into wildcard patterns, one per token, and accepts a text only if
 * each pattern is found in it, ignoring case.
 */
#include <VxEcosystemGUI/PatternListMatcher.h>

namespace ecosystemgui
{
PatternListMatcher::PatternListMatcher (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \n\r\t", "\"");

    for (const auto& token : tokens)
    {
        // The quotes keep a phrase together: ab "c d" gives *ab* and *c d*. An empty token becomes
        // ** and collapses to *, which matches everything.
        auto pattern = "*" + token.unquoted() + "*";
        while (pattern.contains ("**"))
            pattern = pattern.replace ("**", "*");
        if (! pattern.startsWithChar ('*'))
            pattern = "*" + pattern;
        if (! pattern.endsWithChar ('*'))
            pattern << "*";
        patterns_.push_back (pattern);
    }
}

bool PatternListMatcher::matches (const juce::String& pattern, const juce::String& text)
{
    return text.matchesWildcard (pattern, true);
}

bool PatternListMatcher::matchesAll (const juce::String& text) const
{
    // With no patterns all_of is true, so an empty search accepts every text.
    return std::all_of (patterns_.begin(), patterns_.end(),
                        [&text] (const juce::String& pattern) { return matches (pattern, text); });
}
} // namespace ecosystemgui
