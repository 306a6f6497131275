#pragma once

#include <JuceHeader.h>
#include <functional>

namespace testsupport
{
/** Pictures for GUI tests, made in code (never taken from a product): an ARGB image filled
    with one colour or painted pixel by pixel, and its PNG form for resource folders. */
juce::Image makeImage (int width, int height, juce::Colour colour);
juce::Image makeImage (int width, int height, const std::function<juce::Colour (int x, int y)>& colourAt);

/** The PNG file bytes of an image. Alpha and opaque pixels are kept exactly; the colour of a
    translucent pixel may move by the rounding of JUCE's premultiplied pixels. */
juce::MemoryBlock pngBytes (const juce::Image& image);

/** Writes the image as a PNG file, creating parent folders; throws std::runtime_error when the
    file cannot be written. */
juce::File writePng (const juce::File& file, const juce::Image& image);
} // namespace testsupport
