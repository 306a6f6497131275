#pragma once

#include "Manifest.h"

namespace assetgen
{
/** Draws one output of an entry (its index in Entry::outputs()). Everything is drawn with the
    software renderer from the entry alone, so the pixels are the same on every run. */
juce::Image draw (const Entry& entry, size_t outputIndex);

/** Encodes a picture by its file name: PNG, or JPEG at a fixed quality. */
bool encode (const juce::Image& image, const juce::String& path, juce::MemoryBlock& bytes);

/** Draws and writes every output of every entry below folder; an existing file with the same
    bytes is left untouched. Returns an error text, empty on success. */
juce::String writeAll (const std::vector<Entry>& entries, const juce::File& folder);

/** Writes the bytes through a temporary file, unless the file holds them already, so that a
    build does not touch what did not change. Returns an error text, empty on success. */
juce::String writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes);
} // namespace assetgen
