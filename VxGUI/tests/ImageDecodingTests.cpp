#include <VxGUI/ImageLoader.h>

#include <testsupport/AllocationWatch.h>
#include <testsupport/ImageFixtures.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio> // before jpeglib.h, which uses FILE
#include <jpeglib.h>

#include <functional>
#include <vector>

// Pictures reach the program from store downloads, imported cabinet files and backups, and are
// decoded each time they are shown: a damaged one must give a null image, never take the
// program down. The damaged files are made here from pictures JUCE writes and from small files
// built byte by byte.
namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

juce::MemoryBlock blockOf (const Bytes& bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); }

void putBigEndian32 (Bytes& bytes, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (juce::uint8) (value >> (24 - 8 * i));
}

void appendBigEndian32 (Bytes& bytes, juce::uint32 value)
{
    bytes.resize (bytes.size() + 4);
    putBigEndian32 (bytes, bytes.size() - 4, value);
}

void appendLittleEndian16 (Bytes& bytes, int value)
{
    bytes.push_back ((juce::uint8) (value & 0xff));
    bytes.push_back ((juce::uint8) (value >> 8));
}

/** A picture with something in it, so that its compressed data is not trivial. */
juce::Image pattern (int width, int height)
{
    return testsupport::makeImage (width, height, [] (int x, int y)
    {
        return juce::Colour ((juce::uint8) (x * 9), (juce::uint8) (y * 13), (juce::uint8) ((x ^ y) * 7));
    });
}

//==============================================================================
// PNG: chunks of a length, a four-letter type, the data and a CRC of type and data.

struct Chunk
{
    size_t at; // where its length field starts
    juce::uint32 length;
    juce::String type;
};

std::vector<Chunk> chunksOf (const Bytes& png)
{
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= png.size();)
    {
        const auto length = juce::ByteOrder::bigEndianInt (png.data() + at);
        chunks.push_back ({ at, length, juce::String (reinterpret_cast<const char*> (png.data() + at + 4), 4) });
        at += 12 + length;
    }
    return chunks;
}

Chunk chunkOf (const Bytes& png, const juce::String& type)
{
    for (const auto& chunk : chunksOf (png))
        if (chunk.type == type)
            return chunk;
    throw std::runtime_error (("no chunk " + type).toStdString());
}

juce::uint32 crcOf (const juce::uint8* data, size_t size) { return (juce::uint32) crc32 (0, data, (uInt) size); }

void appendChunk (Bytes& png, const char* type, const Bytes& data)
{
    appendBigEndian32 (png, (juce::uint32) data.size());
    const auto start = png.size();
    png.insert (png.end(), type, type + 4);
    png.insert (png.end(), data.begin(), data.end());
    appendBigEndian32 (png, crcOf (png.data() + start, png.size() - start));
}

Bytes zlibOf (const Bytes& data)
{
    auto size = compressBound ((uLong) data.size());
    Bytes out (size);
    if (compress2 (out.data(), &size, data.data(), (uLong) data.size(), 9) != Z_OK)
        throw std::runtime_error ("zlib failed");
    out.resize (size);
    return out;
}

/** A PNG whose chunks all carry the right CRC, holding the given header fields and pixel data
    (filter bytes included). */
Bytes pngFile (juce::uint32 width, juce::uint32 height, int bitDepth, int colourType, const Bytes& compressed)
{
    Bytes png { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    Bytes header;
    appendBigEndian32 (header, width);
    appendBigEndian32 (header, height);
    header.insert (header.end(), { (juce::uint8) bitDepth, (juce::uint8) colourType, 0, 0, 0 });
    appendChunk (png, "IHDR", header);
    appendChunk (png, "IDAT", compressed);
    appendChunk (png, "IEND", {});
    return png;
}

/** The filtered rows of an RGBA picture of that size, all zero, for so many of its rows. */
Bytes rgbaRows (int width, int rows) { return Bytes ((size_t) rows * (size_t) (1 + 4 * width), 0); }

Bytes validPng() { return bytesOf (testsupport::pngBytes (pattern (40, 30))); }

/** The PNG that JUCE wrote, with a chunk's data replaced and its CRC made right again. */
Bytes withChunkData (const Bytes& png, const juce::String& type, const Bytes& data)
{
    const auto chunk = chunkOf (png, type);
    Bytes out (png.begin(), png.begin() + (long) chunk.at);
    appendChunk (out, type.toRawUTF8(), data);
    out.insert (out.end(), png.begin() + (long) (chunk.at + 12 + chunk.length), png.end());
    return out;
}

/** The PNG that JUCE wrote, with the chunks given put before the first chunk of a type. */
Bytes withChunksBefore (const Bytes& png, const juce::String& type, const std::vector<std::pair<const char*, Bytes>>& chunks)
{
    const auto at = chunkOf (png, type).at;
    Bytes out (png.begin(), png.begin() + (long) at);
    for (const auto& [chunkType, data] : chunks)
        appendChunk (out, chunkType, data);
    out.insert (out.end(), png.begin() + (long) at, png.end());
    return out;
}

/** A valid picture that carries many text chunks, each a megabyte of text compressed to about
    a kilobyte: half before its pixels, half after them, where libpng reads them at the end. */
Bytes pngWithCompressedText (const char* type, int count)
{
    const auto text = zlibOf (Bytes (1 << 20, 'a'));
    Bytes data;
    const char keyword[] = "Comment";
    data.insert (data.end(), keyword, keyword + sizeof (keyword)); // with its zero
    if (juce::String (type) == "iTXt")
        data.insert (data.end(), { 1, 0, 0, 0 }); // compressed, deflate, no language, no translated keyword
    else
        data.push_back (0); // deflate
    data.insert (data.end(), text.begin(), text.end());
    const std::vector<std::pair<const char*, Bytes>> chunks ((size_t) count / 2, { type, data });
    return withChunksBefore (withChunksBefore (validPng(), "IDAT", chunks), "IEND", chunks);
}

//==============================================================================
// JPEG: markers, most followed by a big-endian length that counts itself.

struct Segment
{
    size_t at; // where its marker starts
    int marker, length;
};

std::vector<Segment> segmentsOf (const Bytes& jpeg)
{
    std::vector<Segment> segments;
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xff;)
    {
        const Segment segment { at, jpeg[at + 1], (jpeg[at + 2] << 8) | jpeg[at + 3] };
        segments.push_back (segment);
        if (segment.marker == 0xda) // the scan's data follows
            break;
        at += 2 + (size_t) segment.length;
    }
    return segments;
}

size_t segmentOf (const Bytes& jpeg, int marker)
{
    for (const auto& segment : segmentsOf (jpeg))
        if (segment.marker == marker)
            return segment.at;
    throw std::runtime_error ("no such marker");
}

Bytes validJpeg()
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (pattern (40, 30), out);
    return bytesOf (out.getMemoryBlock());
}

/** The picture as a progressive JPEG, in the scans libjpeg's own progression writes (ten for
    a colour picture). */
Bytes progressiveJpeg (const juce::Image& image)
{
    jpeg_compress_struct compress {};
    jpeg_error_mgr errors {};
    compress.err = jpeg_std_error (&errors);
    jpeg_create_compress (&compress);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&compress, &out, &size);
    compress.image_width = (JDIMENSION) image.getWidth();
    compress.image_height = (JDIMENSION) image.getHeight();
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults (&compress);
    jpeg_simple_progression (&compress);
    jpeg_start_compress (&compress, TRUE);
    std::vector<JSAMPLE> row ((size_t) image.getWidth() * 3);
    while (compress.next_scanline < compress.image_height)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = image.getPixelAt (x, (int) compress.next_scanline);
            row[(size_t) x * 3] = colour.getRed();
            row[(size_t) x * 3 + 1] = colour.getGreen();
            row[(size_t) x * 3 + 2] = colour.getBlue();
        }
        JSAMPROW rows[] { row.data() };
        jpeg_write_scanlines (&compress, rows, 1);
    }
    jpeg_finish_compress (&compress);
    jpeg_destroy_compress (&compress);
    Bytes bytes (out, out + size);
    std::free (out);
    return bytes;
}

/** The progressive JPEG with its first scan of fine detail (the brightness' first pass over
    its AC coefficients) given again so many more times right after it. The scan depends on
    nothing decoded before it, so each repeat decodes as the first did and the picture comes
    out the same. */
Bytes jpegWithAScanRepeated (int repeats)
{
    const auto jpeg = progressiveJpeg (pattern (40, 30));
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xff && jpeg[at + 1] != 0xd9;)
    {
        auto end = at + 2 + (size_t) ((jpeg[at + 2] << 8) | jpeg[at + 3]);
        if (jpeg[at + 1] != 0xda)
        {
            at = end;
            continue;
        }
        // A scan is its header and the coded data after it, up to the next marker that is no
        // stuffed byte and no restart marker.
        while (end + 1 < jpeg.size() && ! (jpeg[end] == 0xff && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xf8) != 0xd0))
            ++end;
        const auto components = (size_t) jpeg[at + 4];
        const auto spectralStart = jpeg[at + 5 + 2 * components];
        const auto approximationHigh = jpeg[at + 7 + 2 * components] >> 4;
        if (spectralStart > 0 && approximationHigh == 0)
        {
            Bytes out (jpeg.begin(), jpeg.begin() + (long) end);
            for (int i = 0; i < repeats; ++i)
                out.insert (out.end(), jpeg.begin() + (long) at, jpeg.begin() + (long) end);
            out.insert (out.end(), jpeg.begin() + (long) end, jpeg.end());
            return out;
        }
        at = end;
    }
    throw std::runtime_error ("no first AC scan");
}

/** The JPEG with its frame announcing another size. */
Bytes jpegAnnouncing (int width, int height)
{
    auto jpeg = validJpeg();
    const auto frame = segmentOf (jpeg, 0xc0);
    jpeg[frame + 5] = (juce::uint8) (height >> 8);
    jpeg[frame + 6] = (juce::uint8) height;
    jpeg[frame + 7] = (juce::uint8) (width >> 8);
    jpeg[frame + 8] = (juce::uint8) width;
    return jpeg;
}

//==============================================================================
// GIF: a logical screen, a palette, then an image of its own size whose pixels are LZW codes
// packed from the lowest bit, in blocks of at most 255 bytes.

Bytes packCodes (const std::vector<std::pair<int, int>>& codes) // (code, bits)
{
    Bytes packed;
    juce::uint32 pending = 0;
    int pendingBits = 0;
    for (const auto& [code, bits] : codes)
    {
        pending |= (juce::uint32) code << pendingBits;
        pendingBits += bits;
        while (pendingBits >= 8)
        {
            packed.push_back ((juce::uint8) (pending & 0xff));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    if (pendingBits > 0)
        packed.push_back ((juce::uint8) pending);
    return packed;
}

struct GifParts
{
    int screenWidth = 4, screenHeight = 4, frameWidth = 4, frameHeight = 4;
    int minimumCodeSize = 2;
    Bytes codes;
    bool ended = true; // the empty block and the trailer
};

Bytes gifFile (const GifParts& parts)
{
    Bytes gif { 'G', 'I', 'F', '8', '9', 'a' };
    appendLittleEndian16 (gif, parts.screenWidth);
    appendLittleEndian16 (gif, parts.screenHeight);
    gif.insert (gif.end(), { 0x80, 0, 0 });                   // a palette of two colours
    gif.insert (gif.end(), { 0xff, 0, 0, 0, 0, 0xff });       // red, blue
    gif.push_back (',');
    appendLittleEndian16 (gif, 0);
    appendLittleEndian16 (gif, 0);
    appendLittleEndian16 (gif, parts.frameWidth);
    appendLittleEndian16 (gif, parts.frameHeight);
    gif.push_back (0);
    gif.push_back ((juce::uint8) parts.minimumCodeSize);
    for (size_t at = 0; at < parts.codes.size(); at += 255)
    {
        const auto n = std::min<size_t> (255, parts.codes.size() - at);
        gif.push_back ((juce::uint8) n);
        gif.insert (gif.end(), parts.codes.begin() + (long) at, parts.codes.begin() + (long) (at + n));
    }
    if (parts.ended)
        gif.insert (gif.end(), { 0, ';' });
    return gif;
}

/** The pixels given, each a code of three bits after a clear code (4) every two pixels, which
    keeps the code size at three: red and blue stripes of a 4 x 4 picture by default. */
Bytes stripeCodes (int pixels = 16)
{
    std::vector<std::pair<int, int>> codes;
    for (int i = 0; i < pixels; ++i)
    {
        if (i % 2 == 0)
            codes.push_back ({ 4, 3 });
        codes.push_back ({ (i / 4) % 2, 3 });
    }
    codes.push_back ({ 5, 3 });
    return packCodes (codes);
}

GifParts validGif()
{
    GifParts parts;
    parts.codes = stripeCodes();
    return parts;
}

//==============================================================================
struct DamagedCase
{
    const char* name;
    std::function<Bytes()> make;
};

std::ostream& operator<< (std::ostream& out, const DamagedCase& c) { return out << c.name; }

const DamagedCase damagedCases[] = {
    { "PngWithABadHeaderChecksum", []
      {
          auto png = validPng();
          png[chunkOf (png, "IHDR").at + 8 + 13] ^= 0xff;
          return png;
      } },
    { "PngWithABadDataChecksum", []
      {
          auto png = validPng();
          const auto data = chunkOf (png, "IDAT");
          png[data.at + 8 + data.length] ^= 0xff;
          return png;
      } },
    { "PngCutShort", []
      {
          auto png = validPng();
          png.resize (png.size() / 2);
          return png;
      } },
    { "PngCutAfterItsSize", []
      {
          auto png = validPng();
          png.resize (26);
          return png;
      } },
    { "PngWithoutItsEnd", []
      {
          auto png = validPng();
          png.resize (chunkOf (png, "IEND").at);
          return png;
      } },
    { "PngWithAChunkLengthPastTheEnd", []
      {
          auto png = validPng();
          const auto data = chunkOf (png, "IDAT");
          putBigEndian32 (png, data.at, data.length + 1000);
          return png;
      } },
    { "PngWithAHugeChunkLength", []
      {
          auto png = validPng();
          putBigEndian32 (png, chunkOf (png, "IDAT").at, 0xfffffff0u);
          return png;
      } },
    { "PngWithGarbageCompressedData", []
      {
          const auto png = validPng();
          Bytes garbage (chunkOf (png, "IDAT").length);
          juce::Random random (7);
          for (auto& b : garbage)
              b = (juce::uint8) random.nextInt (256);
          return withChunkData (png, "IDAT", garbage);
      } },
    { "PngWithTooLittleImageData", [] { return pngFile (16, 16, 8, 6, zlibOf (rgbaRows (16, 8))); } },
    { "PngOfWidthZero", [] { return pngFile (0, 16, 8, 6, zlibOf (rgbaRows (16, 16))); } },
    { "PngOfBitDepthSeven", [] { return pngFile (16, 16, 7, 6, zlibOf (rgbaRows (16, 16))); } },
    { "PngAnnouncingAPictureOf8192By8192", [] { return pngFile (8192, 8192, 8, 6, zlibOf (rgbaRows (8192, 4))); } },

    { "JpegWithABrokenHuffmanTable", []
      {
          auto jpeg = validJpeg();
          const auto table = segmentOf (jpeg, 0xc4);
          for (size_t i = 0; i < 16; ++i) // the counts of codes of each length, far more than 256 in all
              jpeg[table + 5 + i] = 0xff;
          return jpeg;
      } },
    { "JpegCutInHalf", []
      {
          auto jpeg = validJpeg();
          jpeg.resize (jpeg.size() / 2);
          return jpeg;
      } },
    { "JpegCutAfterItsFrame", []
      {
          auto jpeg = validJpeg();
          const auto frame = segmentOf (jpeg, 0xc0);
          jpeg.resize (frame + 2 + (size_t) ((jpeg[frame + 2] << 8) | jpeg[frame + 3]));
          return jpeg;
      } },
    { "JpegAnnouncingMoreThanItHolds", [] { return jpegAnnouncing (1000, 1000); } },
    { "JpegAnnouncingAPictureOf8192By8192", [] { return jpegAnnouncing (8192, 8192); } },

    { "GifWithAFrameOfWidthZero", []
      {
          auto parts = validGif();
          parts.frameWidth = 0;
          return gifFile (parts);
      } },
    { "GifWithAFrameLargerThanItsScreen", []
      {
          auto parts = validGif();
          parts.frameWidth = parts.frameHeight = 60000;
          return gifFile (parts);
      } },
    { "GifWithAnImpossibleCodeSize", []
      {
          auto parts = validGif();
          parts.minimumCodeSize = 20;
          return gifFile (parts);
      } },
    { "GifWhoseCodesLoop", []
      {
          // Four-bit codes, clear code 8: each code past the table adds an entry naming the code
          // read before it, until entries 11 and 12 name each other; code 11 then never ends.
          auto parts = validGif();
          parts.minimumCodeSize = 3;
          parts.codes = packCodes ({ { 8, 4 }, { 0, 4 }, { 12, 4 }, { 11, 4 }, { 13, 4 }, { 11, 4 }, { 9, 4 } });
          return gifFile (parts);
      } },
    { "GifWithAColourPastItsPalette", []
      {
          auto parts = validGif();
          parts.minimumCodeSize = 8;
          parts.codes = packCodes ({ { 256, 9 }, { 300, 9 }, { 257, 9 } });
          return gifFile (parts);
      } },
    { "GifCutShort", []
      {
          auto parts = validGif();
          parts.codes = stripeCodes (6);
          parts.ended = false;
          return gifFile (parts);
      } },
};

class DamagedPicture : public ::testing::TestWithParam<DamagedCase>
{
};
} // namespace

TEST (ImageDecoding, ThePicturesTheDamagedOnesAreMadeFromDecode)
{
    const auto png = gui::ImageLoader::decode (blockOf (validPng()));
    ASSERT_EQ (png.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    EXPECT_EQ (png.getPixelAt (3, 2), pattern (40, 30).getPixelAt (3, 2));

    const auto jpeg = gui::ImageLoader::decode (blockOf (validJpeg()));
    ASSERT_EQ (jpeg.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));

    const auto gif = gui::ImageLoader::decode (blockOf (gifFile (validGif())));
    ASSERT_EQ (gif.getBounds(), juce::Rectangle<int> (0, 0, 4, 4));
    EXPECT_EQ (gif.getPixelAt (3, 0), juce::Colours::red);
    EXPECT_EQ (gif.getPixelAt (0, 1), juce::Colours::blue);
    EXPECT_EQ (gif.getPixelAt (2, 3), juce::Colours::blue);

    // A PNG built here is read as JUCE's are.
    const auto built = gui::ImageLoader::decode (blockOf (pngFile (16, 16, 8, 6, zlibOf (rgbaRows (16, 16)))));
    EXPECT_EQ (built.getBounds(), juce::Rectangle<int> (0, 0, 16, 16));
}

TEST_P (DamagedPicture, GivesANullImage)
{
    const auto bytes = GetParam().make();
    EXPECT_FALSE (gui::ImageLoader::decode (blockOf (bytes)).isValid());
}

INSTANTIATE_TEST_SUITE_P (Files, DamagedPicture, ::testing::ValuesIn (damagedCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// Pictures within the size limits whose cost did not follow their pixels: libpng inflated and
// kept every text chunk (up to 8 MB each, up to a thousand of them) and inflated whatever
// followed the last row to its end, and libjpeg decodes every scan of a progressive picture,
// however often the same scan comes again. A picture costs what its pixels need: its text is
// not read, and a PNG whose data goes on past its rows or a JPEG of more scans than any
// encoder writes is refused.
namespace
{
struct CostlyCase
{
    const char* name;
    std::function<Bytes()> make;
    bool decodes;
};

std::ostream& operator<< (std::ostream& out, const CostlyCase& c) { return out << c.name; }

const CostlyCase costlyCases[] = {
    { "PngWithFortyZtxtChunksOfAMegabyte", [] { return pngWithCompressedText ("zTXt", 40); }, true },
    { "PngWithFortyItxtChunksOfAMegabyte", [] { return pngWithCompressedText ("iTXt", 40); }, true },
    { "PngWhosePixelDataGoesOnForSixteenMegabytesPastItsRows", []
      {
          auto rows = rgbaRows (40, 30);
          rows.resize (rows.size() + 16 * 1024 * 1024, 0);
          return pngFile (40, 30, 8, 6, zlibOf (rows));
      },
      false },
    { "ProgressiveJpeg", [] { return jpegWithAScanRepeated (0); }, true },
    { "ProgressiveJpegWithAScanRepeatedTwentyTimes", [] { return jpegWithAScanRepeated (20); }, true },
    { "ProgressiveJpegWithAScanRepeatedTwoThousandTimes", [] { return jpegWithAScanRepeated (2000); }, false },
};

class CostlyPicture : public ::testing::TestWithParam<CostlyCase>
{
};
} // namespace

TEST_P (CostlyPicture, CostsWhatItsPixelsNeedOrIsRefused)
{
    const auto bytes = blockOf (GetParam().make());
    testsupport::AllocationWatch watch;
    const auto image = gui::ImageLoader::decode (bytes);
    const auto largest = watch.getLargest();

    if (GetParam().decodes)
    {
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
        if (bytes[1] == 'P') // lossless
        {
            EXPECT_EQ (image.getPixelAt (20, 15), pattern (40, 30).getPixelAt (20, 15));
        }
    }
    else
    {
        EXPECT_FALSE (image.isValid());
    }
    // A picture of 40 x 30 pixels: its decoders' tables, the inflater's window and its pixels.
    if (testsupport::AllocationWatch::isAvailable())
    {
        EXPECT_LT (largest, (size_t) 256 * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P (Files, CostlyPicture, ::testing::ValuesIn (costlyCases),
                          [] (const auto& info) { return std::string (info.param.name); });
