#pragma once

#include <JuceHeader.h>

#include <vector>

namespace mixertest
{
/** Documents as a hostile or broken file or server sends them, each dressed as a Lyrel preset
    named after its row, so that a reader that let it through would list or apply it. Without
    the guard, JUCE's parser overflows its stack on the first, loops for ever on the second,
    accepts the third, and reads the DTD of the fourth. */
struct HostileDocument
{
    const char* name;
    juce::String text;
};

inline juce::String presetStart (const juce::String& name)
{
    return "<preset company=\"marquen ltd\" product=\"lyrel\" name=\"" + name + "\"";
}

inline std::vector<HostileDocument> hostileDocuments()
{
    const int depth = 100000;
    return {
        { "Deep", presetStart ("Deep") + "><device>" + juce::String::repeatedString ("<a>", depth)
                      + juce::String::repeatedString ("</a>", depth) + "</device></preset>" },
        { "Instruction", presetStart ("Instruction") + "><device><?pi?>text</device></preset>" },
        { "Cut", presetStart ("Cut") },
        { "Entities", "<?xml version=\"1.0\"?>\n<!DOCTYPE preset [\n <!ENTITY a \"aaaaaaaaaaaaaaaa\">\n"
                      " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
                      + presetStart ("Entities") + "><device name=\"&b;\"/></preset>" },
        { "Open", presetStart ("Open") + "><device><mixer>" },
        { "Comment", presetStart ("Comment") + "><device/><!-- never closed" },
    };
}
} // namespace mixertest
