#pragma once

#include <JuceHeader.h>

namespace ecosystem::privatefile
{
/** Replaces the file with the data through a temporary file in the same folder and a rename,
    so that a failure leaves the old file whole. The new file is readable and writable by the
    user alone (mode 0600) and its folder is made private (mode 0700). */
bool replaceWithPrivateData (const juce::File& file, const void* data, size_t size);
} // namespace ecosystem::privatefile
