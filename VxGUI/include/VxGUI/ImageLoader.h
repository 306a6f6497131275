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

    /** The largest picture decoded: a small file may announce a picture of any size, and the
        size is checked before anything is decoded. Film strips are narrow and tall (the
        faders' strip is 66 by 15,657 pixels), so a side may reach maxImageSide as long as the
        picture holds no more than maxImagePixels. The largest pictures the program shows are
        drawn at the unit window's design size (the Orvel view's mask, 2412 by 1400, holds 3.4
        million pixels) and cabinet pictures are far smaller: decoding a picture at the limit
        takes about 32 MB, where one of 8192 by 8192 took about 470 MB. */
    static constexpr int maxImageSide = 16384;
    static constexpr juce::int64 maxImagePixels = 2048 * 2048;

    /** The image of a resource path; null when it is missing or cannot be decoded. */
    static juce::Image loadFromResource (juce::StringRef path);

    /** "resource" addresses through loadFromResource; "file" addresses, https, and http to this
        computer read and decoded without caching, up to maxURIBytes. Any other address, one
        that does not open, or an address from outside the program naming a file or a
        resource, gives a null image. */
    static juce::Image loadFromURI (const common::URIInfo& uri);

    /** PNG, JPEG and GIF files. Fewer than 5 bytes, another format, a header that cannot be
        read, an empty picture, one larger than maxImageSide on a side or than maxImagePixels
        in all, damaged data, a PNG whose compressed data goes on past its rows or a JPEG of
        more scans than any encoder writes give a null image. A picture costs what its pixels
        need: a PNG's text, colour profile and other ancillary chunks are passed over unread
        (cmake/JuceLib.cmake). */
    static juce::Image decode (const juce::MemoryBlock& bytes);
};
} // namespace gui
