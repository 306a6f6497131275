#include <VxGUI/ImageLoader.h>
#include <VxGUI/ImageCache.h>
#include <VxGUI/ResourceLoader.h>

#include <VxCommon/URILoader.h>

namespace gui
{
namespace
{
juce::uint32 bigEndian32 (const juce::uint8* p)    { return juce::ByteOrder::bigEndianInt (p); }
int bigEndian16 (const juce::uint8* p)             { return (p[0] << 8) | p[1]; }
int littleEndian16 (const juce::uint8* p)          { return p[0] | (p[1] << 8); }

/** The picture size a PNG, JPEG or GIF file announces, read before anything is decoded;
    false when the header cannot be read. */
bool readAnnouncedSize (const juce::MemoryBlock& bytes, juce::int64& width, juce::int64& height)
{
    const auto* p = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    static const juce::uint8 pngSignature[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (size >= 24 && std::memcmp (p, pngSignature, sizeof (pngSignature)) == 0)
    {
        width = bigEndian32 (p + 16);
        height = bigEndian32 (p + 20);
        return true;
    }

    if (size >= 10 && (std::memcmp (p, "GIF87a", 6) == 0 || std::memcmp (p, "GIF89a", 6) == 0))
    {
        width = littleEndian16 (p + 6);
        height = littleEndian16 (p + 8);
        return true;
    }

    if (size >= 4 && p[0] == 0xff && p[1] == 0xd8)
    {
        // Walk the segments to the first start-of-frame marker.
        size_t at = 2;
        while (at + 4 <= size)
        {
            if (p[at] != 0xff)
                return false;
            const auto marker = p[at + 1];
            if (marker == 0xff)
            {
                ++at;
                continue;
            }
            const auto length = (size_t) bigEndian16 (p + at + 2);
            const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (startOfFrame)
            {
                if (at + 9 > size)
                    return false;
                height = bigEndian16 (p + at + 5);
                width = bigEndian16 (p + at + 7);
                return true;
            }
            if (length < 2)
                return false;
            at += 2 + length;
        }
        return false;
    }
    return false;
}
} // namespace

juce::Image ImageLoader::decode (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 5)
        return {};

    juce::int64 width = 0, height = 0;
    if (! readAnnouncedSize (bytes, width, height) || width > maxImageSide || height > maxImageSide
        || width * height > maxImagePixels)
        return {};

    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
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
