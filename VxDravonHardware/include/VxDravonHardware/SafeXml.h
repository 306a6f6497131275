#pragma once

#include <JuceHeader.h>

#include <memory>

namespace dravon
{
/** Parses XML that comes from outside the program (preset files, firmware descriptions).

    Such documents never need a document type declaration, and the framework's parser would
    follow one to other files and expand its entities without bound, so a document that carries
    one is refused; so is a processing instruction past the XML declaration, on which the
    parser can loop for ever. The text is parsed as it stands, with no input source, so nothing else is
    ever read. Returns null for such a document and for empty or malformed text. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

/** The same for raw bytes (UTF-8 or UTF-16 with a byte-order mark). */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::MemoryBlock& bytes);
} // namespace dravon
