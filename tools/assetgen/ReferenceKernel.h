#pragma once

#include <JuceHeader.h>

namespace assetgen
{
/** Where the user-IR conversion finds the reference it aligns a response to in its
    minimum-phase latency mode. */
inline constexpr const char* referenceKernelPath = "audio/ref_kernel_1.raw";
inline constexpr int referenceKernelLength = 512;

/** The reference: a short decaying tone burst at 48 kHz, peak 1, as little-endian 32-bit
    floats. The same bytes on every run. */
juce::MemoryBlock makeReferenceKernel();

/** Writes the reference below folder unless the same bytes are there; an error text, empty on
    success. */
juce::String writeReferenceKernel (const juce::File& folder);
} // namespace assetgen
