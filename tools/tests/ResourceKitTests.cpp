#include "ResourceKitFixture.h"

#include <Artwork.h>
#include <ReferenceKernel.h>

#include <VxGUI/ImageLoader.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/ResourceManager.h>
#include <VxCommon/URILoader.h>

#include <testsupport/TempFolder.h>

#include <stdexcept>

using kittest::PackTest;

namespace
{
std::vector<assetgen::Entry> manifest()
{
    return assetgen::parseManifest (PackTest::manifestFile().loadFileAsString());
}

/** Cabinet pictures are read by address, as the cabinet views read them. */
juce::Image loadByAddress (const juce::String& path)
{
    common::URILoader loader (common::URIInfo ("resource://" + path));
    return loader.open() ? gui::ImageLoader::decode (loader.loadAll()) : juce::Image();
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** What differs between a picture drawn here and the build's file, in enough detail to tell a
    drawing that changed from a file that was being written: the sizes, the first differing
    byte, the decoded pictures' first differing pixel and count of differing pixels, and when
    the build's file was written. A damaged file decodes to a null image, which is said. */
juce::String describeDifference (const juce::MemoryBlock& drawn, const juce::File& built, juce::Time testStart)
{
    if (! built.existsAsFile())
        return "the build's file is missing";
    const auto stored = bytesOf (built);
    juce::String text;
    text << "drawn " << (int) drawn.getSize() << " bytes, the build's " << (int) stored.getSize() << " bytes";
    const auto common = juce::jmin (drawn.getSize(), stored.getSize());
    for (size_t i = 0; i < common; ++i)
        if (drawn[i] != stored[i])
        {
            text << ", first differing byte at " << (int) i;
            break;
        }
    const auto written = built.getLastModificationTime();
    text << "; the build's file was written " << written.toString (true, true, true, true)
         << (written >= testStart ? ", after this test started" : ", before this test started");
    const auto a = gui::ImageLoader::decode (drawn);
    const auto b = gui::ImageLoader::decode (stored);
    if (! a.isValid() || ! b.isValid())
        return text << "; " << (a.isValid() ? "the build's file" : "the drawn picture") << " does not decode";
    text << "; " << a.getWidth() << "x" << a.getHeight() << " drawn, " << b.getWidth() << "x" << b.getHeight() << " built";
    if (a.getBounds() != b.getBounds())
        return text;
    int differing = 0;
    juce::String first;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                if (differing++ == 0)
                    first << "first at " << x << "," << y << ": " << a.getPixelAt (x, y).toDisplayString (true)
                          << " drawn, " << b.getPixelAt (x, y).toDisplayString (true) << " built";
            }
    return text << "; " << differing << " pixels differ" << (first.isEmpty() ? "" : " (" + first + ")");
}
} // namespace

TEST (ArtworkManifest, RefusesMalformedLinesWithTheirLineNumber)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    for (const auto& c : {
             Case { "knob a.png", "line 1: expected" },
             Case { "# comment\nwobble a.png 10x10", "line 2: unknown kind wobble" },
             Case { "panel a.gif 10x10", "not a relative PNG or JPEG path" },
             Case { "panel ../a.png 10x10", "not a relative PNG or JPEG path" },
             Case { "panel /a.png 10x10", "not a relative PNG or JPEG path" },
             Case { "panel a.png 10by10", "bad size" },
             Case { "panel a.png 0x10", "bad size" },
             Case { "panel a.png 10x10 loud", "expected name=value" },
             Case { "knob k.png 10x10 frames=0", "bad frame count" },
             Case { "knob k_64x48.png 64x40 frames=10", "the name's frame size differs" },
             Case { "panel a.png 10x10\npanel a.png 20x20", "line 2: a.png is listed twice" },
             Case { "button b.png 10x10\npanel b_over.png 10x10", "b_over.png is listed twice" },
         })
    {
        SCOPED_TRACE (c.text);
        try
        {
            assetgen::parseManifest (c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE (std::string (e.what()).find (c.error), std::string::npos) << e.what();
        }
    }
}

TEST (ArtworkManifest, ButtonsAndSlicesWriteTheirVariants)
{
    const auto entries = assetgen::parseManifest ("button a/close.png 20x10 shape=close  # the close box\n"
                                                  "slice dialogs/button_left.png 12x32 side=left\n"
                                                  "knob k_8x6.png 8x6 frames=101\n");
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].option ("shape"), "close");
    std::vector<juce::String> paths;
    for (const auto& entry : entries)
        for (const auto& output : entry.outputs())
            paths.push_back (output.path + " " + juce::String (output.width) + "x" + juce::String (output.height));
    EXPECT_EQ (paths, (std::vector<juce::String> { "a/close.png 20x10", "a/close_over.png 20x10", "a/close_down.png 20x10",
                                                    "dialogs/button_left_up.png 12x32", "dialogs/button_left_down.png 12x32",
                                                    "k_8x6.png 8x606" }));
}

TEST (ArtworkGenerator, DrawsTheSameBytesAsTheBuildDid)
{
    // The build's run of the tool staged the pictures; a second run here must give every
    // file byte for byte.
    const auto testStart = juce::Time::getCurrentTime();
    testsupport::TempFolder tmp;
    const auto entries = manifest();
    ASSERT_EQ (assetgen::writeAll (entries, tmp.getFolder()), "");
    int files = 0;
    for (const auto& entry : entries)
        for (const auto& output : entry.outputs())
        {
            ++files;
            const auto again = bytesOf (tmp.getChildFile (output.path));
            EXPECT_GT (again.getSize(), 0u) << output.path;
            const auto built = PackTest::stagedTree().getChildFile (output.path);
            EXPECT_TRUE (again == bytesOf (built)) << output.path << ": " << describeDifference (again, built, testStart)
                                                   << "; the manifest was changed " << PackTest::manifestFile().getLastModificationTime().toString (true, true, true, true);
        }
    EXPECT_GT (files, 100);

    // Unchanged files are not rewritten, so a build does not touch what did not change. One
    // entry shows it: drawing the whole kit a second time doubled the test's time, which on a
    // loaded machine came near the bound each test has.
    const auto first = tmp.getChildFile (entries.front().outputs().front().path);
    const auto written = first.getLastModificationTime();
    first.setLastModificationTime (written - juce::RelativeTime::hours (1));
    ASSERT_EQ (assetgen::writeAll ({ entries.front() }, tmp.getFolder()), "");
    EXPECT_EQ (first.getLastModificationTime(), written - juce::RelativeTime::hours (1));
}

TEST (ArtworkGenerator, TheLogoWritesTheMakersNameBesideItsMark)
{
    // Along the middle of the text area, a written name is many strokes with gaps between
    // them; a placeholder bar would be one run of light pixels or none.
    const auto entries = manifest();
    const auto logo = std::find_if (entries.begin(), entries.end(), [] (const assetgen::Entry& e) { return e.path.endsWith ("velarune_logo.png"); });
    ASSERT_NE (logo, entries.end());
    const auto picture = assetgen::draw (*logo, 0);
    const int markRight = picture.getHeight() + 8;
    for (const int y : { picture.getHeight() / 2 - 4, picture.getHeight() / 2, picture.getHeight() / 2 + 4 })
    {
        int strokes = 0;
        bool inStroke = false;
        for (int x = markRight; x < picture.getWidth(); ++x)
        {
            const bool light = picture.getPixelAt (x, y).getAlpha() > 128 && picture.getPixelAt (x, y).getBrightness() > 0.5f;
            strokes += light && ! inStroke ? 1 : 0;
            inStroke = light;
        }
        EXPECT_GE (strokes, 8) << "row " << y;
    }
}

TEST (ArtworkGenerator, TheInfoIconDotsItsStemAboveAndTheWarningBelow)
{
    // Down the icon's middle the glyph is two dark runs with a gap: an "i" is a short dot
    // over a long stem, a "!" a long stem over a short dot.
    const auto entries = assetgen::parseManifest ("icon i.png 64x64 shape=info\nicon w.png 64x64 shape=warning\n");
    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.path);
        const auto icon = assetgen::draw (entry, 0);
        std::vector<int> runs;
        bool inRun = false;
        for (int y = 0; y < icon.getHeight(); ++y)
        {
            const auto pixel = icon.getPixelAt (icon.getWidth() / 2, y);
            const bool dark = pixel.getAlpha() > 128 && pixel.getBrightness() < 0.3f;
            if (dark && ! inRun)
                runs.push_back (0);
            if (dark)
                ++runs.back();
            inRun = dark;
        }
        ASSERT_EQ (runs.size(), 2u);
        if (entry.path == "i.png")
            EXPECT_LT (runs[0], runs[1]);
        else
            EXPECT_GT (runs[0], runs[1]);
    }
}

TEST (ArtworkGenerator, FilmStripsSweepFromFirstToLastFrame)
{
    // A knob's pointer turns: the first and last frames differ from each other and from the
    // middle one, and the strip is exactly frames times the frame height.
    const auto entries = assetgen::parseManifest ("knob k_40x40.png 40x40 frames=101\nfader f_20x100.png 20x100 frames=11\nvu v_60x40.png 60x40 frames=5\n");
    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.path);
        const auto strip = assetgen::draw (entry, 0);
        ASSERT_EQ (strip.getHeight(), entry.height * entry.frames);
        auto frame = [&] (int i) { return strip.getClippedImage ({ 0, i * entry.height, entry.width, entry.height }).createCopy(); };
        auto same = [] (const juce::Image& a, const juce::Image& b)
        {
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;
            return true;
        };
        EXPECT_FALSE (same (frame (0), frame (entry.frames - 1)));
        EXPECT_FALSE (same (frame (0), frame (entry.frames / 2)));
        EXPECT_TRUE (same (frame (1), frame (1)));
    }
}

TEST_F (PackTest, EveryManifestPictureLoadsFromThePackAtItsSize)
{
    ASSERT_TRUE (packOpened);
    for (const auto& entry : manifest())
        for (const auto& output : entry.outputs())
        {
            SCOPED_TRACE (output.path);
            auto image = output.path.startsWith ("ui/default/") ? gui::ImageLoader::loadFromResource (output.path.substring (11))
                                                                 : loadByAddress (output.path);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), output.width);
            EXPECT_EQ (image.getHeight(), output.height);
            EXPECT_EQ (image.getHeight() % entry.height, 0);
        }
    EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>());
}

TEST_F (PackTest, PicturesPlacedInCodeLieInsideTheirBackgrounds)
{
    auto load = [] (const char* path) { return gui::ImageLoader::loadFromResource (path); };
    const auto input = load ("arcade-flightcase/input/rack_input.png");
    const auto lamp = load ("arcade-flightcase/input/vertical_yellow_led.png");
    ASSERT_TRUE (input.isValid() && lamp.isValid());
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE (input.getBounds().contains (lamp.getBounds().withCentre ({ 37, 65 + 14 * i }))) << i;
    EXPECT_TRUE (input.getBounds().contains (load ("arcade-flightcase/input/vertical_red_led.png").getBounds().withCentre ({ 37, 51 })));

    const auto amp = load ("arcade-flightcase/power-amp/p_amp_background.png");
    const auto tubes = load ("common_flightcase/power-amp/tubes_6l6.png");
    ASSERT_TRUE (amp.isValid() && tubes.isValid());
    EXPECT_EQ (tubes.getBounds(), juce::Rectangle<int> (0, 0, 144, 74));
    EXPECT_TRUE (amp.getBounds().contains (juce::Rectangle<int> (165, 16, 144, 74)));
    EXPECT_TRUE (amp.getBounds().contains (juce::Rectangle<int> (105, 105).withCentre ({ 450, 53 })));
    // The tubes' window is dark where the tubes go and the plate is lighter around it.
    EXPECT_LT (amp.getPixelAt (170, 20).getBrightness(), amp.getPixelAt (120, 60).getBrightness());

    const auto top = load ("common/images/micstand-top.png");
    EXPECT_EQ (top.getWidth(), 300);
    EXPECT_TRUE (top.getPixelAt (244, 49).getAlpha() > 0) << "the boom ends at the hot point";
    for (const char* side : { "front", "back", "thumbnail" })
    {
        auto cabinet = loadByAddress (juce::String ("cabinets/default_") + side + ".png");
        EXPECT_EQ (cabinet.getBounds(), juce::Rectangle<int> (0, 0, 341, 360)) << side;
        EXPECT_EQ (cabinet.getPixelAt (2, 2).getAlpha(), 0) << side << ": transparent margin";
        EXPECT_EQ (cabinet.getPixelAt (170, 180).getAlpha(), 255) << side << ": opaque box";
    }

    // The default play-mode views take their room picture's size: the unit window's design.
    for (const char* room : { "studio_a", "studio_b", "basement", "loft", "hall_1", "hall_2", "crypt", "cathedral", "custom" })
        EXPECT_EQ (load ((juce::String ("rooms/") + room + ".jpg").toRawUTF8()).getBounds(), juce::Rectangle<int> (0, 0, 2412, 1357)) << room;

    // The separator fits the dialog area of a 1280 x 1024 screen (nine tenths of its width).
    EXPECT_LE (load ("dialogs/common/popup_separator.png").getWidth(), 1280 * 9 / 10);
}

TEST_F (PackTest, TheFiveFontsLoadWithGlyphsAndTheThemeInitialisesCleanly)
{
    for (const char* file : { gui::UITheme::mediumFontFile, gui::UITheme::boldFontFile, gui::UITheme::lightFontFile,
                              gui::UITheme::mediumObliqueFontFile, "screen_font.ttf" })
    {
        SCOPED_TRACE (file);
        const auto font = gui::FontBuilder::createFont (file, 16.0f);
        auto* typeface = font.getTypefacePtr().get();
        ASSERT_NE (typeface, nullptr);
        EXPECT_NE (font.getTypefaceName(), juce::Font().getTypefaceName());
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions ("A0", glyphs, offsets);
        ASSERT_EQ (glyphs.size(), 2);
        EXPECT_GT (glyphs[0], 0);
        EXPECT_GT (glyphs[1], 0);
        EXPECT_GT (font.getStringWidthFloat ("A0"), 0.0f);
    }
    // The screen font also comes through the fallback folder for a panel's own folder.
    EXPECT_GT (gui::ResourceLoader ("common_flightcase/reverb").load ("screen_font.ttf").getSize(), 10000u);
    EXPECT_TRUE (common::ResourceManager::instance().getResourceRealPath ("ui/default/common/fonts/DejaVu-LICENSE.txt").isNotEmpty());

    gui::UITheme::getInstance().initialize();
    EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>());
}

TEST_F (PackTest, TheUserIRReferenceKernelIsPackedAsTheToolWroteIt)
{
    ASSERT_TRUE (packOpened);
    const auto packed = common::ResourceManager::instance().getResource (assetgen::referenceKernelPath);
    EXPECT_EQ (packed.getSize(), (size_t) assetgen::referenceKernelLength * sizeof (float));
    EXPECT_TRUE (packed == assetgen::makeReferenceKernel());

    // Little-endian floats with their peak at full scale, decaying to near silence.
    juce::MemoryInputStream in (packed, false);
    float peak = 0.0f, last = 1.0f;
    while (! in.isExhausted())
    {
        last = in.readFloat();
        peak = std::max (peak, std::abs (last));
    }
    EXPECT_FLOAT_EQ (peak, 1.0f);
    EXPECT_LT (std::abs (last), 0.001f);
}
