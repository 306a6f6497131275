#pragma once

#include <JuceHeader.h>

namespace common
{
/** The one decoder of the pictures the program reads: the ones that came from outside (store
    downloads, imported cabinet files, backups) and its own alike. The GUI decodes through
    gui::ImageLoader, the cabinet library checks the pictures it keeps with it. */
class GuardedPicture
{
public:
    /** The most a picture file may weigh. */
    static constexpr juce::int64 maxFileBytes = 10 * 1024 * 1024;

    /** The largest picture decoded: a small file may announce a picture of any size, and the
        size is checked before anything is decoded. Film strips are narrow and tall (the
        faders' strip is 66 by 15,657 pixels), so a side may reach maxImageSide as long as the
        picture holds no more than maxImagePixels. The largest pictures the program shows are
        drawn at the unit window's design size (the Orvel view's mask, 2412 by 1400, holds 3.4
        million pixels) and cabinet pictures are far smaller: decoding a picture at the limit
        takes about 32 MB, where one of 8192 by 8192 took about 470 MB. */
    static constexpr int maxImageSide = 16384;
    static constexpr juce::int64 maxImagePixels = 2048 * 2048;

    /** PNG, JPEG and GIF files, each read by the decoder of the format its header names.
        Fewer than 5 bytes, another format, a header that cannot be read, an empty picture, one
        larger than maxImageSide on a side or than maxImagePixels in all, damaged data, a PNG
        whose compressed data goes on past its rows or a JPEG of more scans than any encoder
        writes give a null image. A picture costs what its pixels need: a PNG's text, colour
        profile and other ancillary chunks are passed over unread (cmake/JuceLib.cmake). */
    static juce::Image decode (const juce::MemoryBlock& bytes);
};
} // namespace common
