#include <VxGUI/ImageLoader.h>
#include <VxGUI/ImageCache.h>
#include <VxGUI/ResourceLoader.h>

#include <VxCommon/URILoader.h>

#include <optional>

namespace gui
{
namespace
{
juce::uint32 bigEndian32 (const juce::uint8* p)    { return juce::ByteOrder::bigEndianInt (p); }
int bigEndian16 (const juce::uint8* p)             { return (p[0] << 8) | p[1]; }
int littleEndian16 (const juce::uint8* p)          { return p[0] | (p[1] << 8); }

enum class PictureFormat
{
    png,
    jpeg,
    gif
};

/** What a file says it holds, read before anything is decoded. */
struct AnnouncedPicture
{
    PictureFormat format;
    juce::int64 width, height;
};

/** The format and picture size a PNG, JPEG or GIF file announces; nothing when the header
    cannot be read as the decoder will read it. */
std::optional<AnnouncedPicture> readAnnouncedPicture (const juce::MemoryBlock& bytes)
{
    const auto* p = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    // A PNG's first chunk is its header; libpng refuses any other.
    static const juce::uint8 pngSignature[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (size >= 24 && std::memcmp (p, pngSignature, sizeof (pngSignature)) == 0)
    {
        if (std::memcmp (p + 12, "IHDR", 4) != 0)
            return {};
        return AnnouncedPicture { PictureFormat::png, bigEndian32 (p + 16), bigEndian32 (p + 20) };
    }

    // The decoder refuses a frame larger than the screen the file announces.
    if (size >= 10 && (std::memcmp (p, "GIF87a", 6) == 0 || std::memcmp (p, "GIF89a", 6) == 0))
        return AnnouncedPicture { PictureFormat::gif, littleEndian16 (p + 6), littleEndian16 (p + 8) };

    if (size >= 4 && p[0] == 0xff && p[1] == 0xd8)
    {
        // Walk the segments to the first start-of-frame marker as libjpeg does: markers without
        // a length are passed over, and anything but a marker where one is due is refused
        // (libjpeg would skip it and might find another frame).
        size_t at = 2;
        while (at + 4 <= size)
        {
            if (p[at] != 0xff)
                return {};
            const auto marker = p[at + 1];
            if (marker == 0xff)
            {
                ++at;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            {
                at += 2;
                continue;
            }
            const auto length = (size_t) bigEndian16 (p + at + 2);
            const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (startOfFrame)
            {
                if (at + 9 > size)
                    return {};
                return AnnouncedPicture { PictureFormat::jpeg, bigEndian16 (p + at + 7), bigEndian16 (p + at + 5) };
            }
            if (length < 2)
                return {};
            at += 2 + length;
        }
    }
    return {};
}
} // namespace

juce::Image ImageLoader::decode (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 5)
        return {};

    const auto announced = readAnnouncedPicture (bytes);
    if (! announced.has_value() || announced->width <= 0 || announced->height <= 0 || announced->width > maxImageSide
        || announced->height > maxImageSide || announced->width * announced->height > maxImagePixels)
        return {};

    // The decoder of the format the header was read for: another one would read the picture's
    // size from elsewhere.
    juce::MemoryInputStream stream (bytes, false);
    switch (announced->format)
    {
        case PictureFormat::png:  return juce::PNGImageFormat().decodeImage (stream);
        case PictureFormat::jpeg: return juce::JPEGImageFormat().decodeImage (stream);
        case PictureFormat::gif:  return juce::GIFImageFormat().decodeImage (stream);
    }
    return {};
}

juce::Image ImageLoader::loadFromResource (juce::StringRef path)
{
    const juce::String resourcePath (path);
    const ResourceLoader loader;
    const auto realPath = loader.getRealPath (resourcePath);

    auto& cache = ResourceImageCache::getInstance();
    const auto& cached = cache.getImage (realPath);
    if (cached.isValid())
        return cached;

    auto image = decode (loader.load (resourcePath));
    cache.addImage (realPath, image);
    return image;
}

juce::Image ImageLoader::loadFromURI (const common::URIInfo& uri)
{
    const auto scheme = uri.getScheme().toLowerCase();
    if (scheme == "resource")
        return uri.isExternal() ? juce::Image() : loadFromResource (uri.getWithoutScheme());

    const bool allowed = (scheme == "file" && ! uri.isExternal()) || common::URILoader::isAllowedExternalAddress (uri);
    if (! allowed)
        return {};

    common::URILoader loader (uri);
    loader.setLogErrors (false);
    loader.setMaxContentBytes (maxURIBytes);
    if (! loader.open())
        return {};
    return decode (loader.loadAll());
}
} // namespace gui
