/*
 * Checks the helpers that make image and font files for other tests by writing a fixture and
 * loading it back with JUCE. Files go to a temporary folder under the kind of nested path a test
 * would ask for. Requests that cannot be met, such as an empty image or an unknown font, must
 * throw or return an empty file.
 */
#include <testsupport/FontFixtures.h>
#include <testsupport/ImageFixtures.h>
#include <testsupport/TempFolder.h>
#include <gtest/gtest.h>

using namespace testsupport;

TEST (ImageFixtures, PngKeepsAlphaAndOpaquePixelsExactly)
{
    TempFolder tmp;
    const auto image = makeImage (4, 3, [] (int x, int y)
    {
        // Only column 0 is opaque; the others have alpha 127. Pixel (2, 1), for example, has red
        // 120 and green 100.
        return juce::Colour ((juce::uint8) (x * 60), (juce::uint8) (y * 100), 0x20, (juce::uint8) (x == 0 ? 0xff : 127));
    });
    const auto file = writePng (tmp.getChildFile ("ui/default/a/pic.png"), image);

    const auto read = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (read.isValid());
    ASSERT_EQ (read.getBounds(), image.getBounds());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const auto expected = image.getPixelAt (x, y);
            const auto got = read.getPixelAt (x, y);
            EXPECT_EQ (got.getAlpha(), expected.getAlpha()) << x << "," << y;
            // JUCE keeps translucent pixels multiplied by their alpha, which rounds the colour, so
            // only opaque pixels can be compared exactly.
            if (expected.isOpaque())
                EXPECT_EQ (got.getARGB(), expected.getARGB()) << x << "," << y;
            else
                EXPECT_NEAR (got.getRed(), expected.getRed(), 2) << x << "," << y;
        }

    const auto solid = makeImage (2, 2, juce::Colour (0xff746192));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (pngBytes (solid).getData(), pngBytes (solid).getSize()).getPixelAt (1, 1),
               juce::Colour (0xff746192));
    EXPECT_THROW (pngBytes (juce::Image()), std::runtime_error);
}

TEST (FontFixtures, CopiesAnInstalledFreeFontUnderTheNameATestNeeds)
{
    TempFolder tmp;
    const auto copy = writeFontFixture ("DejaVuSans-Bold.ttf", tmp.getChildFile ("ui/default/common/fonts/futura_lt_bold.ttf"));

    juce::MemoryBlock data;
    ASSERT_TRUE (copy.loadFileAsData (data));
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    ASSERT_NE (typeface, nullptr);
    // The names come from the font data, so they stay those of the installed font whatever the
    // copy is called.
    EXPECT_EQ (typeface->getName(), "DejaVu Sans");
    EXPECT_EQ (typeface->getStyle(), "Bold");
}

TEST (FontFixtures, AFontThatIsNotInstalledIsAClearError)
{
    EXPECT_EQ (findFontFile ("NoSuchFont-Regular.ttf"), juce::File());
    EXPECT_EQ (findFontFile ("../etc/passwd"), juce::File());
    try
    {
        fontBytes ("NoSuchFont-Regular.ttf");
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE (std::string (e.what()).find ("NoSuchFont-Regular.ttf"), std::string::npos);
    }
}
