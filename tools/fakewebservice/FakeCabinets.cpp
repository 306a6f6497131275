/*
 * Builds made-up speaker cabinets for the fake web service: a fixed catalogue, a binary image of
 * synthetic impulse responses, and two compressed XML documents per cabinet. makeCabinetDocuments
 * draws the pictures, puts them as hex text into one XML tree and compresses that tree twice, the
 * second time with the image from makeImpulseResponses added. The image is filled first and sealed
 * afterwards, because its checksums build on one another. One geometry, speakerArea, places both
 * the drawn speakers and the microphone coordinates.
 */
#include "FakeCabinets.h"

#include <cmath>
#include <cstdint>

namespace fakewebservice
{
namespace
{
constexpr int headerSize = 216;
constexpr int nameOffset = 2, nameLength = 62;
// Eight aliases of 12 bytes starting at 83 end at 179, which is exactly secondUnusedOffset.
constexpr int aliasOffset = 83, aliasLength = 12, aliasSlots = 8;
constexpr int secondUnusedOffset = 179;
constexpr int samplesPerSegment = 1992;
// 1992 samples of 3 bytes plus 4 bytes of sums make 5980 bytes; a microphone's 24 segments take
// 143520, and the whole image 1148376.
constexpr int segmentBytes = samplesPerSegment * 3 + 4;
constexpr int positions = 2, groups = 4, segments = 3;
constexpr int microphoneBytes = positions * groups * segments * segmentBytes;
constexpr int imageSize = headerSize + aliasSlots * microphoneBytes;
// This is 2^31 - 16: it still fits a signed 32-bit integer, and its upper three bytes are 7fffff,
// the largest 24-bit sample.
constexpr double fullScale = 2147483632.0;
constexpr double sampleRate = 96000.0;
constexpr int pixelsPerCm = 5;

void writeSample (std::uint8_t* to, double amplitude)
{
    // Only the upper 24 bits are stored, low byte first: 0.5 becomes 3ffffff8 and is written as ff
    // ff 3f. The limit keeps the conversion to a 32-bit integer in range.
    const auto v = (std::uint32_t) (std::int32_t) std::trunc (juce::jlimit (-1.0, 1.0, amplitude) * fullScale);
    to[0] = (std::uint8_t) (v >> 8);
    to[1] = (std::uint8_t) (v >> 16);
    to[2] = (std::uint8_t) (v >> 24);
}

/** The 4-byte sums after the samples of a segment: s1 then s2, high byte first. */
void sealSegment (std::uint8_t* segment)
{
    unsigned s1 = 0, s2 = 0;
    for (int i = 0; i < samplesPerSegment * 3; ++i)
    {
        s1 = (s1 + segment[i]) & 0xffff;
        // Adding the running sum makes s2 depend on byte order: bytes 1, 2 give s1 = 3 and s2 = 4,
        // while 2, 1 give 3 and 5.
        s2 = (s2 + s1) & 0xffff;
    }
    auto* sums = segment + samplesPerSegment * 3;
    sums[0] = (std::uint8_t) (s1 >> 8);
    sums[1] = (std::uint8_t) s1;
    sums[2] = (std::uint8_t) (s2 >> 8);
    sums[3] = (std::uint8_t) s2;
}

/** The body sums into header bytes 213 and 214, the header's own sum into byte 215. */
void sealImage (std::uint8_t* image)
{
    unsigned t1 = 0, t2 = 0;
    // The range takes in the segments' own sums, so sealSegment has to run on all of them first.
    for (int i = headerSize; i < imageSize; ++i)
    {
        t1 = (t1 + image[i]) & 0xff;
        t2 = (t2 + t1) & 0xff;
    }
    image[headerSize - 3] = (std::uint8_t) t1;
    image[headerSize - 2] = (std::uint8_t) t2;
    unsigned sum = 0;
    // This sum covers the two body sums just stored, so it comes last and leaves out only its own
    // byte.
    for (int i = 0; i < headerSize - 1; ++i)
        sum = (sum + image[i]) & 0xff;
    image[headerSize - 1] = (std::uint8_t) sum;
}

// Writes no terminator and leaves the rest of the field alone, so it relies on the field being
// zeroed beforehand; a text of full width fills it entirely. Characters above 255 become '?'.
void writeLatin1 (std::uint8_t* to, const juce::String& text, int width)
{
    for (int i = 0; i < width && i < text.length(); ++i)
    {
        const auto c = text[i];
        to[i] = (std::uint8_t) (c < 256 ? c : '?');
    }
}

/** A speaker's answer: a low resonance and a presence peak that depend on the microphone,
    dying away over the four groups; the back position hears less of the top. */
void writeResponse (std::uint8_t* microphone, int slot)
{
    juce::Random noise (0x5eed + slot);
    const double low = 95.0 + 12.0 * slot, presence = 1800.0 + 450.0 * slot;
    for (int p = 0; p < positions; ++p)
        for (int g = 0; g < groups; ++g)
        {
            // Only the first of a group's three segments is written; the other two keep their
            // zeros. Position 1, group 2 is segment 18, 107640 bytes in.
            auto* segment = microphone + (p * groups + g) * segments * segmentBytes;
            for (int i = 0; i < samplesPerSegment; ++i)
            {
                const double t = (g * samplesPerSegment + i) / sampleRate;
                const double top = (p == 0 ? 0.5 : 0.3) * std::exp (-t / 0.0015) * std::sin (2.0 * juce::MathConstants<double>::pi * presence * t);
                const double body = 0.35 * std::exp (-t / 0.012) * std::sin (2.0 * juce::MathConstants<double>::pi * low * t);
                const double air = 0.02 * std::exp (-t / 0.02) * (noise.nextDouble() * 2.0 - 1.0);
                writeSample (segment + 3 * i, (g == 0 && i == 0 ? 0.6 : 0.0) + top + body + air);
            }
        }
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

int pictureWidth (const FakeCabinet& cabinet)
{
    // The division comes first and drops any remainder: 4 speakers in 2 rows give 40 + 2 * 130 =
    // 300 pixels. speakerRows must not be 0.
    return 40 + cabinet.speakers / cabinet.speakerRows * 130;
}

int pictureHeight (const FakeCabinet& cabinet) { return cabinet.heightCm * pixelsPerCm; }

/** Where speaker n sits on the front picture. */
juce::Rectangle<float> speakerArea (const FakeCabinet& cabinet, int n)
{
    const int perRow = cabinet.speakers / cabinet.speakerRows;
    const float cellW = (float) (pictureWidth (cabinet) - 40) / (float) perRow;
    const float cellH = (float) (pictureHeight (cabinet) - 60) / (float) cabinet.speakerRows;
    // Taking the smaller cell side keeps neighbouring speakers apart. A 300 by 380 picture with 2
    // rows of 2 has cells of 130 by 160, so the side is 111.8 and speaker 0 is centred at (85,
    // 120).
    const float side = std::min (cellW, cellH) * 0.86f;
    const float cx = 20.0f + cellW * ((float) (n % perRow) + 0.5f);
    const float cy = 40.0f + cellH * ((float) (n / perRow) + 0.5f);
    return { cx - side / 2.0f, cy - side / 2.0f, side, side };
}

/** The cabinet seen from the front (@p back false) or from behind, drawn here. */
juce::Image drawCabinet (const FakeCabinet& cabinet, bool back)
{
    const int w = pictureWidth (cabinet), h = pictureHeight (cabinet);
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (2.0f);
    g.setColour (juce::Colour (0xff1c1b1a));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (juce::Colour (0xff4a4844));
    g.drawRoundedRectangle (box, 10.0f, 3.0f);

    const auto panel = box.reduced (14.0f).withTrimmedTop (12.0f);
    if (! back || cabinet.openBack)
    {
        g.setColour (back ? juce::Colour (0xff0d0d0d) : juce::Colour (0xff3b3a35));
        g.fillRect (back ? panel.withTrimmedTop (panel.getHeight() * 0.4f) : panel);
        for (int n = 0; n < cabinet.speakers; ++n)
        {
            const auto area = speakerArea (cabinet, n);
            if (back)
            {
                // An open back shows only the lower 60 percent of the panel, so a speaker whose
                // centre lies above the opening is left out.
                if (area.getCentreY() < panel.getY() + panel.getHeight() * 0.4f)
                    continue;
                g.setColour (juce::Colour (0xff6d6a64));
                g.fillEllipse (area.reduced (area.getWidth() * 0.32f));
            }
            else
            {
                g.setColour (juce::Colour (0xff302f2b));
                g.drawEllipse (area, 2.0f);
                g.drawEllipse (area.reduced (area.getWidth() * 0.38f), 1.5f);
            }
        }
        if (! back)
        {
            g.setColour (juce::Colour (0x18ffffff));
            for (float y = panel.getY(); y < panel.getBottom(); y += 4.0f)
                g.drawHorizontalLine ((int) y, panel.getX(), panel.getRight());
            g.setColour (juce::Colour (0xffc9a227));
            g.fillRoundedRectangle (panel.getX() + 8.0f, panel.getY() + 8.0f, 44.0f, 12.0f, 3.0f);
        }
    }
    else
    {
        g.setColour (juce::Colour (0xff262522));
        g.fillRect (panel);
        g.setColour (juce::Colour (0xff8a8780));
        g.fillRoundedRectangle (panel.getCentreX() - 30.0f, panel.getBottom() - 60.0f, 60.0f, 36.0f, 4.0f);
        g.setColour (juce::Colour (0xff111111));
        g.fillEllipse (panel.getCentreX() - 8.0f, panel.getBottom() - 50.0f, 16.0f, 16.0f);
    }
    return image;
}

juce::String hexOf (const juce::MemoryBlock& data)
{
    return juce::String::toHexString (data.getData(), (int) data.getSize(), 0);
}

juce::MemoryBlock zlibOf (const juce::String& text)
{
    juce::MemoryOutputStream out;
    {
        // The inner scope destroys deflater before out is read; its destructor finishes the
        // stream, and without that the end of the data would be missing.
        juce::GZIPCompressorOutputStream deflater (out, 9);
        deflater.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    return out.getMemoryBlock();
}

void addPicture (juce::XmlElement& root, const juce::String& tag, const juce::Image& picture)
{
    root.createNewChildElement (tag)->setAttribute ("Data", hexOf (pngOf (picture)));
}
} // namespace

const std::vector<FakeCabinet>& fakeCabinets()
{
    static const std::vector<FakeCabinet> cabinets {
        { "Brit 4x12", "Closed back, four twelves", 101, 7, "4x12", 0, 4, 2, 76, false, true },
        { "Yank 2x12", "Open back, two twelves", 102, 4, "2x12", 0, 2, 1, 50, true },
        { "Bass 8x10", "Eight tens", 103, 8, "8x10", 1, 8, 4, 120, false },
    };
    return cabinets;
}

juce::MemoryBlock makeImpulseResponses (const juce::String& name, const juce::StringArray& microphones)
{
    // Zeroed, so that unused slots stay silent and short texts are padded; the size is the same
    // for any number of microphones.
    juce::MemoryBlock block ((size_t) imageSize, true);
    auto* image = static_cast<std::uint8_t*> (block.getData());
    writeLatin1 (image + nameOffset, name, nameLength - 1);
    image[aliasOffset] = image[secondUnusedOffset] = '0';
    for (int slot = 0; slot < aliasSlots && slot < microphones.size(); ++slot)
    {
        // Clears the '0' that slot 0 was given above, which an empty name would otherwise leave
        // behind.
        std::fill (image + aliasOffset + slot * aliasLength, image + aliasOffset + (slot + 1) * aliasLength, 0);
        writeLatin1 (image + aliasOffset + slot * aliasLength, microphones[slot], aliasLength);
        writeResponse (image + headerSize + slot * microphoneBytes, slot);
    }
    for (int s = 0; s < aliasSlots * positions * groups * segments; ++s)
        sealSegment (image + headerSize + s * segmentBytes);
    sealImage (image);
    return block;
}

CabinetDocuments makeCabinetDocuments (const FakeCabinet& cabinet, const juce::StringArray& microphones)
{
    const int height = pictureHeight (cabinet);
    const auto mic = speakerArea (cabinet, 0).getCentre();

    juce::XmlElement root ("DravonCab");
    root.setAttribute ("Version", 2);
    root.setAttribute ("HauteurCm", cabinet.heightCm);
    root.setAttribute ("Hauteur", height);
    root.setAttribute ("OffsetY", height);
    root.setAttribute ("CrdMicX", (double) mic.x);
    root.setAttribute ("CrdMicY", (double) mic.y);
    // Seen from behind, left and right swap: x 85 on a picture 300 wide becomes 215.
    root.setAttribute ("CrdMicX_b", (double) (pictureWidth (cabinet) - mic.x));
    root.setAttribute ("CrdMicY_b", (double) mic.y);
    root.setAttribute ("Open", cabinet.openBack ? 1 : 0);
    root.setAttribute ("Studio", "Studio A");
    root.setAttribute ("onSale", 1);
    root.setAttribute ("Date", juce::Time (2024, 2, 14, 9, 0).toISO8601 (true));
    root.setAttribute ("Instrument", cabinet.instrument);
    root.setAttribute ("Size", cabinet.sizeId);

    auto* mics = root.createNewChildElement ("mics");
    for (int slot = 0; slot < aliasSlots && slot < microphones.size(); ++slot)
        mics->createNewChildElement ("mic")->setAttribute ("name", microphones[slot]);
    root.createNewChildElement ("CabDsc")->addTextElement (cabinet.description);

    const auto front = drawCabinet (cabinet, false);
    addPicture (root, "Image", front);
    addPicture (root, "Image_b", drawCabinet (cabinet, true));
    // Multiplying before dividing keeps the proportion in whole numbers: 300 by 380 becomes 75 by
    // 96.
    addPicture (root, "Image_t", front.rescaled (front.getWidth() * 96 / front.getHeight(), 96, juce::Graphics::highResamplingQuality));
    addPicture (root, "Image_c", front.getClippedImage (speakerArea (cabinet, 0).toNearestInt()).createCopy());

    CabinetDocuments documents;
    // Taken before the impulse responses join the tree, so info holds the pictures and texts
    // without them; moving this below the next line would put them into both documents.
    documents.info = zlibOf (root.toString());
    root.createNewChildElement ("Zel")->setAttribute ("Data", hexOf (makeImpulseResponses (cabinet.name, microphones)));
    documents.cabinet = zlibOf (root.toString());
    return documents;
}
} // namespace fakewebservice
