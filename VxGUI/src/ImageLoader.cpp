#include <VxGUI/ImageLoader.h>
#include <VxGUI/ImageCache.h>
#include <VxGUI/ResourceLoader.h>

#include <VxCommon/URILoader.h>

#include <zlib.h>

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
/** The bytes a PNG's rows take once inflated, filter bytes included; nothing for a header
    libpng refuses anyway. */
std::optional<juce::uint64> pngRowBytes (const juce::uint8* header, juce::uint64 width, juce::uint64 height)
{
    const int bitDepth = header[8], colourType = header[9], interlace = header[12];
    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 6 ? 4 : 0;
    if (channels == 0 || bitDepth == 0 || bitDepth > 16 || interlace > 1)
        return {};
    const auto rowsOf = [&] (juce::uint64 w, juce::uint64 h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * (juce::uint64) (channels * bitDepth) + 7) / 8); };
    if (interlace == 0)
        return rowsOf (width, height);

    // Adam7: seven passes, each a picture of its own, from every 8th pixel to every 2nd row.
    static const int passes[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    juce::uint64 total = 0;
    for (const auto& pass : passes)
        total += rowsOf ((width + (juce::uint64) (pass[2] - pass[0] - 1)) / (juce::uint64) pass[2],
                         (height + (juce::uint64) (pass[3] - pass[1] - 1)) / (juce::uint64) pass[3]);
    return total;
}

/** False when the PNG's compressed pixel data inflates to far more than its rows take. libpng
    inflates whatever follows the last row, to its end, to check it: a few megabytes of data
    after a small picture's rows inflated to gigabytes and took seconds. A stream that goes on
    past the rows by more than a little is refused here, after inflating no more than that;
    any other fault of the data is left for libpng to find. */
bool pngDataEndsWithItsRows (const juce::uint8* p, size_t size, juce::uint64 width, juce::uint64 height)
{
    if (size < 8 + 8 + 13) // the header's fields after the size; libpng refuses the file
        return true;
    const auto rowBytes = pngRowBytes (p + 16, width, height);
    if (! rowBytes.has_value())
        return true;
    const auto limit = *rowBytes + *rowBytes / 8 + 65536;

    z_stream stream {};
    if (inflateInit (&stream) != Z_OK)
        return true;
    juce::HeapBlock<Bytef> scratch (65536);
    juce::uint64 inflated = 0;
    bool withinLimit = true, ended = false;
    for (size_t at = 8; ! ended && withinLimit && at + 12 <= size;)
    {
        const auto length = (size_t) bigEndian32 (p + at);
        if (length > size - at - 12)
            break;
        if (std::memcmp (p + at + 4, "IDAT", 4) == 0)
        {
            stream.next_in = const_cast<Bytef*> (p + at + 8);
            stream.avail_in = (uInt) length;
            while (stream.avail_in > 0 && ! ended && withinLimit)
            {
                stream.next_out = scratch;
                stream.avail_out = 65536;
                const auto result = inflate (&stream, Z_NO_FLUSH);
                inflated += 65536 - stream.avail_out;
                withinLimit = inflated <= limit;
                ended = result != Z_OK; // its end, or a fault libpng reports
            }
        }
        at += 12 + length;
    }
    inflateEnd (&stream);
    return withinLimit;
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
        case PictureFormat::png:
            if (! pngDataEndsWithItsRows (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(),
                                          (juce::uint64) announced->width, (juce::uint64) announced->height))
                return {};
            return juce::PNGImageFormat().decodeImage (stream);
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
