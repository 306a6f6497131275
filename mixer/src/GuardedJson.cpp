#include <mixer/GuardedJson.h>

#include <iostream>

int GuardedJson::nestingDepth (const juce::String& text, int stopAbove)
{
    // Strings are skipped as JUCE's parser reads them: either quote opens one, a backslash
    // escapes the next character. Where JUCE would not take a quote as the start of a string it
    // stops with an error, so it never goes deeper than this count.
    int depth = 0, deepest = 0;
    juce::juce_wchar quote = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && deepest <= stopAbove;)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;
                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            deepest = std::max (deepest, ++depth);
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }
    return deepest;
}

juce::Result GuardedJson::parse (const juce::String& text, const juce::String& source, juce::var& result,
                                 int maximumDepth)
{
    result = juce::var();
    if (nestingDepth (text, maximumDepth) > maximumDepth)
    {
        const auto reason = "JSON refused (" + source + "): nested more than " + juce::String (maximumDepth) + " deep";
        std::cerr << reason << std::endl;
        return juce::Result::fail (reason);
    }

    const auto parsed = juce::JSON::parse (text, result);
    if (parsed.failed())
        std::cerr << "JSON refused (" << source << "): " << parsed.getErrorMessage() << std::endl;
    return parsed;
}
