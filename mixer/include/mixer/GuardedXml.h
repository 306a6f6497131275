#pragma once

#include <JuceHeader.h>
#include <mixer/CheckedFiles.h>

/** The one way Lyrel parses XML that came from a file, a device or the network.

    JUCE's parser recurses once per nested element, expands entities declared in a DOCTYPE,
    loops for ever on a processing instruction followed by text inside an element, and accepts
    a document cut off inside its first start tag. Before JUCE sees a document, a linear scan
    that follows JUCE's own grammar refuses:
    - a document larger than the caller's limit;
    - a DOCTYPE, ENTITY or other markup declaration;
    - a processing instruction inside an element followed by text;
    - elements nested deeper than the depth limit;
    - a document that ends inside a tag, comment, CDATA section or processing instruction, or
      with elements left open; a start or end tag that JUCE would not read as one.
    A refusal, like any other parse failure, gives null and writes one line naming the source
    and the reason to the standard error stream. */
class GuardedXml
{
public:
    static constexpr int defaultMaximumDepth = 256;

    /** Parses `text`. `source` names the document in the refusal line (a file path, "update
        feed"...); `maximumBytes` is the caller's limit on the text's UTF-8 size. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const juce::String& source,
                                                    juce::int64 maximumBytes, int maximumDepth = defaultMaximumDepth);

    /** Reads and parses a file. A file larger than `maximumBytes` is refused before it is read;
        a missing or unreadable file, or what is not a plain file (a named pipe, a device), gives
        null with a line as well. Reading never waits on what stands there. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maximumBytes,
                                                        int maximumDepth = defaultMaximumDepth);
    /** The same, telling how the reading went in `reading` and leaving a file that is not there
        or could not be read to the caller: only what was refused for its size or its content
        gives a line. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maximumBytes,
                                                        CheckedFiles::Reading& reading, int maximumDepth = defaultMaximumDepth);

    /** Why `text` would be refused, or an empty string when JUCE may parse it. */
    static juce::String findProblem (const juce::String& text, int maximumDepth = defaultMaximumDepth);

private:
    static void logRefusal (const juce::String& source, const juce::String& reason);
};
