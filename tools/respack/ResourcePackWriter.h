#pragma once

#include <JuceHeader.h>

namespace respack
{
/** Writes every file below folder (recursively; hidden files and folders left out) into a
    resource pack: the 5-byte signature, the 8-byte little-endian index length, the XOR-scrambled
    JSON index {"resources":[{"path","size","offset"}]} and the entries, each scrambled on its
    own from the key's first byte. Entries are written in path order. The pack is written to a
    temporary file beside output and renamed over it, so a failed run leaves no half pack.
    Returns an error text, empty on success. */
juce::String writeResourcePack (const juce::File& folder, const juce::File& output);

/** The resource paths the pack of folder holds, in pack order. */
juce::StringArray collectResourcePaths (const juce::File& folder);
} // namespace respack
