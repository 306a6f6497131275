/*
 * Makes ARGB images from one colour or from a function of the pixel position, and encodes them as
 * PNG bytes or a PNG file, throwing when that fails.
 */
#include <testsupport/ImageFixtures.h>
#include <testsupport/TempFolder.h>

#include <stdexcept>

namespace testsupport
{
juce::Image makeImage (int width, int height, juce::Colour colour)
{
    // The false skips the initial clearing, as the next line sets every pixel anyway.
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

juce::Image makeImage (int width, int height, const std::function<juce::Colour (int x, int y)>& colourAt)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // Goes row by row, so colourAt is asked for (0, 0), then (1, 0); the uncleared image needs
    // every pixel set.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, colourAt (x, y));
    return image;
}

juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    if (! image.isValid() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        throw std::runtime_error ("cannot encode the image as PNG");
    return out.getMemoryBlock();
}

juce::File writePng (const juce::File& file, const juce::Image& image)
{
    return writeFileOrThrow (file, pngBytes (image));
}
} // namespace testsupport
