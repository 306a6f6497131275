#include "ReferenceKernel.h"

#include "Artwork.h"

#include <cmath>

namespace assetgen
{
juce::MemoryBlock makeReferenceKernel()
{
    // A damped resonance with a quick attack: cross-correlating a response against it finds
    // the response's main arrival, whatever the response's own colour.
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    double peak = 0.0;
    std::vector<double> values ((size_t) referenceKernelLength);
    for (int n = 0; n < referenceKernelLength; ++n)
    {
        const double attack = 1.0 - std::exp (-n / 3.0);
        const double decay = std::exp (-n / 48.0);
        values[(size_t) n] = attack * decay * std::cos (2.0 * juce::MathConstants<double>::pi * 0.045 * n);
        peak = std::max (peak, std::abs (values[(size_t) n]));
    }
    for (auto v : values)
        out.writeFloat ((float) (v / peak)); // little-endian
    out.flush();
    return bytes;
}

juce::String writeReferenceKernel (const juce::File& folder)
{
    return writeIfChanged (folder.getChildFile (referenceKernelPath), makeReferenceKernel());
}
} // namespace assetgen
