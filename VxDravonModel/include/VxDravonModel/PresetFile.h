#pragma once

#include <JuceHeader.h>

#include <memory>

namespace dravonmodel
{
/** Preset files (".kop") on disk: the document text in the standard form, and safe reading
    and writing. The reader and writer classes work on element trees; this is how callers
    get them to and from files. */
struct PresetFile
{
    static const juce::String fileExtension;   // ".kop"

    /** Preset files are a few kilobytes; anything far larger is not one. */
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    /** UTF-8 text with the XML declaration, "\r\n" line ends and attributes wrapped at 60
        columns. */
    static juce::String toText (const juce::XmlElement& root);

    /** Parses document text; null for malformed text and for documents with a type
        declaration. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Reads and parses a file of at most maxFileBytes. On failure the result tells why and
        `root` is null. */
    static juce::Result load (const juce::File& file, std::unique_ptr<juce::XmlElement>& root);

    /** Writes the document beside the target and renames it over the target, so an existing
        file is never left half written. */
    static juce::Result save (const juce::File& file, const juce::XmlElement& root);
};
} // namespace dravonmodel
