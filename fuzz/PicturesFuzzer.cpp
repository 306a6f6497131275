// Feeds arbitrary bytes to the decoder of the pictures that come from outside (store downloads,
// imported cabinet files, backups): PNG, JPEG and GIF, read by the mended copies of JUCE's
// loaders, which the fuzz build compiles with this target's sanitizers (cmake/JuceLib.cmake).
// The seeds are small pictures of our own drawing, written byte by byte and with libjpeg: every
// PNG colour type and filter, interlacing, text chunks, transparency; baseline, progressive,
// arithmetic-coded, grey, CMYK and restart-marked JPEGs; GIFs with global and local palettes,
// interlacing and transparency.
#include <VxGUI/ImageLoader.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto image = gui::ImageLoader::decode (juce::MemoryBlock (data, size));
    if (! image.isValid())
        return 0;

    // A picture is never larger than the loader lets through, and every one of its pixels
    // can be read.
    if (image.getWidth() > gui::ImageLoader::maxImageSide || image.getHeight() > gui::ImageLoader::maxImageSide
        || (juce::int64) image.getWidth() * image.getHeight() > gui::ImageLoader::maxImagePixels)
        __builtin_trap();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::uint32_t sum = 0;
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width * pixels.pixelStride; ++x)
            sum += line[x];
    }
    static volatile std::uint32_t seen;
    seen = sum;
    return 0;
}
