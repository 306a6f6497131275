#pragma once

#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

namespace gui
{
/** Decodes images from the resources (through the resource image cache, once per real path)
    or from any address the program may read. */
class ImageLoader
{
public:
    /** The most an image read from an address may weigh. */
    static constexpr juce::int64 maxURIBytes = 10 * 1024 * 1024;

    /** The largest picture decoded: a small file may announce a picture of any size. Film
        strips are narrow and tall (a knob of 101 frames of 105 pixels), so a side may reach
        maxImageSide as long as the picture holds no more than maxImagePixels. */
    static constexpr int maxImageSide = 16384;
    static constexpr juce::int64 maxImagePixels = 8192 * 8192;

    /** The image of a resource path; null when it is missing or cannot be decoded. */
    static juce::Image loadFromResource (juce::StringRef path);

    /** "resource" addresses through loadFromResource; "file" addresses, https, and http to this
        computer read and decoded without caching, up to maxURIBytes. Any other address, one
        that does not open, or an address from outside the program naming a file or a
        resource, gives a null image. */
    static juce::Image loadFromURI (const common::URIInfo& uri);

    /** Fewer than 5 bytes, a format the decoders do not know, or a picture larger than
        maxImageSide on a side or than maxImagePixels in all, give a null image. */
    static juce::Image decode (const juce::MemoryBlock& bytes);
};
} // namespace gui
