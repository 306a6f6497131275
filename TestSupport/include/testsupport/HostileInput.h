#pragma once

#include <JuceHeader.h>

#include <vector>

namespace testsupport
{
/** Input as a hostile server, file or peer would send it, for the tests that check a reader
    fails cleanly on it. */
namespace hostile
{
    /** The length of the long tokens: past the point where a recursive matcher overflows an
        optimised build's stack. */
    constexpr int longTokenLength = 60000;

    /** The nesting depth of the deep documents: past where the framework's parser overflows. */
    constexpr int deepNesting = 100000;

    inline juce::String longToken (juce::juce_wchar c = 'a', int length = longTokenLength)
    {
        return juce::String::repeatedString (juce::String::charToString (c), length);
    }

    struct Document
    {
        juce::String name;
        juce::String text;
    };

    /** XML documents every guarded reader must refuse, built around the root tag the reader
        expects, so that only the hostile part makes them fail. */
    inline std::vector<Document> xmlDocuments (const juce::String& rootTag)
    {
        const auto open = "<" + rootTag + ">";
        const auto close = "</" + rootTag + ">";

        juce::String entities = "<!ENTITY a0 \"" + juce::String::repeatedString ("x", 10) + "\">";
        for (int i = 1; i < 10; ++i)
            entities << "<!ENTITY a" << i << " \""
                     << juce::String::repeatedString ("&a" + juce::String (i - 1) + ";", 10) << "\">";

        return {
            { "100,000-deep nesting",
              open + juce::String::repeatedString ("<a>", deepNesting) + juce::String::repeatedString ("</a>", deepNesting) + close },
            { "100,000 open elements", open + juce::String::repeatedString ("<a>", deepNesting) },
            { "processing instruction then text inside an element", open + "<?x y?>text" + close },
            { "cut inside the first start tag", "<" + rootTag },
            { "cut inside the first start tag's attribute", "<" + rootTag + " version=\"1\"" },
            { "elements left open", open + "<a>" },
            { "DOCTYPE with entities",
              "<?xml version=\"1.0\"?><!DOCTYPE " + rootTag + " [" + entities + "]>" + open + "&a9;" + close },
            { "external entity", "<!DOCTYPE " + rootTag + " SYSTEM \"file:///etc/passwd\">" + open + close },
        };
    }
} // namespace hostile
} // namespace testsupport
