#pragma once

#include <JuceHeader.h>

namespace ecosystem
{
/** File handling shared by the cabinet library, its document reader and the reference-list
    updaters. Names that come from cabinet documents, units and servers become file names
    here, so every such name passes the checks below before it touches the disk. */
namespace catalogue_files
{
/** Upper bound of an inflated cabinet document or list: a corrupt or hostile stream stops
    here instead of filling the memory. */
constexpr size_t maxInflatedSize = 256u * 1024u * 1024u;

/** Longest server or document text copied into one log line. */
constexpr int maxLoggedTextLength = 512;

/** True when name can be used as one file-name component: not empty, not "." or "..",
    no leading dot, no "/", "\", NUL or other control characters. */
bool isSafeNameComponent (const juce::String& name);

/** Why name is not a safe component, or an empty text when it is. */
juce::String getUnsafeNameReason (const juce::String& name);

/** folder's child name + extension, or a null File (and a reason) when name is not a safe
    component or the child would not lie directly inside folder. */
juce::File getChildForName (const juce::File& folder, const juce::String& name,
                            const juce::String& extension, juce::String* reason = nullptr);

/** Replaces target's content with data through a temporary file beside it and a rename,
    so an interrupted write never leaves a half-written file. */
bool replaceFileContent (const juce::File& target, const void* data, size_t size);
bool replaceFileContent (const juce::File& target, const juce::MemoryBlock& data);

/** Inflates a zlib stream (RFC 1950). True when at least one byte came out and the stream
    stayed within maxInflatedSize; output is emptied on failure. */
bool inflateZlib (const juce::MemoryBlock& input, juce::MemoryBlock& output,
                  size_t limit = maxInflatedSize);

/** Deflates data into a zlib stream at the default level. */
juce::MemoryBlock deflateZlib (const juce::MemoryBlock& input);

/** Text of a byte block: UTF-16 when it starts with a byte-order mark, else UTF-8; a
    trailing zero byte ends the text. */
juce::String textFromBytes (const juce::MemoryBlock& data);

/** The text's UTF-8 bytes followed by one zero byte. */
juce::MemoryBlock bytesWithTerminator (const juce::String& text);

/** text cut to maxLoggedTextLength characters, marked when cut. */
juce::String cutForLog (const juce::String& text);

/** The framework's default XML text: declaration, 60-column wrapping, CR LF line ends. */
juce::String toDefaultXmlText (const juce::XmlElement& element);

/** MD5 of the lower-cased text's UTF-8 bytes, in 32 lower-case hexadecimal digits. */
juce::String loginDigest (const juce::String& login);
} // namespace catalogue_files
} // namespace ecosystem
