#pragma once

#include <JuceHeader.h>

#include <memory>

namespace common
{
/** The one entry through which the program parses XML that came from outside: a file, a unit,
    a web reply, a download.

    The framework's parser recurses once per nesting level, follows a document type declaration
    to other files and expands its entities without bound, loops for ever on a processing
    instruction followed by text inside an element, and takes a document cut inside its first
    start tag for a whole one. So before the framework sees a document, one linear pass over it
    refuses:
    - a document larger than the caller's limit;
    - a document type or entity declaration (any "<!" that is neither a comment nor CDATA);
    - a processing instruction inside an element;
    - nesting deeper than the limit;
    - a document that ends inside a tag, a comment, CDATA, a reference or with elements left
      open, or whose end tags do not match its start tags;
    - markup the framework would misread: a start tag whose attributes are not name="value",
      a reference that is not "&name;", "&#digits;" or "&#xhex;".
    What passes is parsed from the text alone, so nothing else is ever read. Every failure is an
    ordinary one: a null element, the reason, and an error line in the log naming the document. */
class GuardedXml
{
public:
    static constexpr int defaultMaxDepth = 256;
    static constexpr juce::int64 defaultMaxBytes = 32 * 1024 * 1024;

    struct Options
    {
        Options() = default;
        Options (const juce::String& documentName) : source (documentName) {}
        Options (const char* documentName) : source (documentName) {}

        Options withMaxBytes (juce::int64 bytes) const
        {
            auto copy = *this;
            copy.maxBytes = bytes;
            return copy;
        }
        Options withMaxDepth (int depth) const
        {
            auto copy = *this;
            copy.maxDepth = depth;
            return copy;
        }
        /** For callers that write their own failure line. */
        Options withoutLog() const
        {
            auto copy = *this;
            copy.logFailures = false;
            return copy;
        }

        juce::String source;                     // names the document in the log line
        juce::int64 maxBytes = defaultMaxBytes;  // UTF-8 bytes of the text, or the file's size
        int maxDepth = defaultMaxDepth;
        bool logFailures = true;
    };

    /** The document's root element, or null with the reason in @p error. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Options& options,
                                                    juce::String* error = nullptr);

    /** The same for raw bytes: UTF-8 (with or without its byte-order mark) or UTF-16 with a
        byte-order mark. The size is checked before the bytes are decoded. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes, const Options& options,
                                                    juce::String* error = nullptr);

    /** The same for a file; its size is checked before it is read, and what is not a plain
        file (a named pipe, a device) is refused unopened. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file, const Options& options,
                                                    juce::String* error = nullptr);

    /** Why the text may not go to the framework's parser, or empty when it may. */
    static juce::String check (const juce::String& text, int maxDepth = defaultMaxDepth);

    /** The text of a document's bytes as parse() decodes them (byte-order marks dropped). */
    static juce::String decode (const juce::MemoryBlock& bytes);
};
} // namespace common
