/*
 * Checks how the theme loads its fonts and makes its look-and-feel, what that look-and-feel draws
 * and measures, and when a window is given an OpenGL context. Tests that need skin files, feature
 * flags or the error log start with a GuiTestEnvironment, fill it, run the code, then read back
 * state, logged errors or pixels. UITheme is reached through getInstance(), and what initialize()
 * did to it stays for the rest of the process. The look-and-feel tests construct a
 * VelaruneLookAndFeel of their own, so they do not depend on whether the theme is up.
 */
#include "GuiTestEnvironment.h"

#include <VxGUI/UITheme.h>
#include <VxGUI/VelaruneLookAndFeel.h>

#include <testsupport/ChildPrograms.h>
#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>
#include <gtest/gtest.h>

using guitest::GuiTestEnvironment;
using gui::UITheme;
using gui::VelaruneLookAndFeel;

// The theme is made once per process: each test that initialises it is its own test case,
// which ctest runs in a process of its own.

TEST (UITheme, LoadsItsFourFontsFromTheSkinWithoutAnError)
{
    // The font files have to be in the skin before initialize() runs, since that call loads them.
    // Until then the theme hands out the framework's default font.
    GuiTestEnvironment env;
    env.writeThemeFonts();
    auto& theme = UITheme::getInstance();
    theme.initialize();

    EXPECT_TRUE (env.getLoggedErrors().empty());

    struct Case { juce::Font font; const char* style; };
    // The four faces share one family name, so the style is what tells them apart. A theme that
    // swapped two of its files would pass the name check below and fail on "Bold" against "Book".
    const Case cases[] = { { theme.getMediumFont(), "Book" },
                           { theme.getBoldFont(), "Bold" },
                           { theme.getLightFont(), "ExtraLight" },
                           { theme.getMediumObliqueFont(), "Oblique" } };
    for (const auto& c : cases)
    {
        ASSERT_NE (c.font.getTypefacePtr(), nullptr);
        EXPECT_EQ (c.font.getTypefacePtr()->getName(), "DejaVu Sans");
        EXPECT_EQ (c.font.getTypefacePtr()->getStyle(), c.style);
        // Measured in points, because a JUCE font's getHeight() is a different unit whose ratio to
        // points depends on the typeface.
        EXPECT_NEAR (c.font.getHeightInPoints(), 16.0f, 0.01f);
    }

    auto* lookAndFeel = dynamic_cast<VelaruneLookAndFeel*> (theme.getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    const auto title = lookAndFeel->getAlertWindowTitleFont();
    const auto message = lookAndFeel->getAlertWindowMessageFont();
    EXPECT_NEAR (title.getHeightInPoints(), 30.0f, 0.01f);
    EXPECT_NEAR (message.getHeightInPoints(), 15.0f, 0.01f);
    // Compares typeface pointers rather than names: the alert fonts have to reuse the medium face
    // the theme already loaded, at 30 and 15 points, instead of making another typeface of the
    // same name.
    EXPECT_EQ (title.getTypefacePtr(), theme.getMediumFont().getTypefacePtr());
    EXPECT_EQ (message.getTypefacePtr(), theme.getMediumFont().getTypefacePtr());
}

TEST (UITheme, AMissingFontFileIsLoggedOnceAndTheThemeStillComesUp)
{
    GuiTestEnvironment env;
    // The argument names the one font file to leave out; the other three are written as usual.
    env.writeThemeFonts (UITheme::lightFontFile);
    auto& theme = UITheme::getInstance();
    theme.initialize();

    // The whole list is compared, so this asks for exactly one message and for its full text, the
    // "load@84" prefix included. Rewording the message means changing this line too.
    EXPECT_EQ (env.getLoggedErrors(), (std::vector<juce::String> { "load@84: Fail to load resource ui/default/futura_lt_light.ttf" }));
    EXPECT_NE (theme.getLookAndFeel(), nullptr);
    EXPECT_EQ (theme.getBoldFont().getTypefacePtr()->getStyle(), "Bold");
    // The missing one is the framework's font at the theme's height, and draws.
    EXPECT_EQ (theme.getLightFont().getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_NEAR (theme.getLightFont().getHeightInPoints(), 16.0f, 0.01f);
    EXPECT_GT (theme.getLightFont().getStringWidthFloat ("Cabinet"), 0.0f);
}

TEST (UITheme, InitialisesOnceAndHasNothingBefore)
{
    GuiTestEnvironment env;
    env.writeThemeFonts();
    auto& theme = UITheme::getInstance();

    // These three hold only while nothing in the process has called initialize(), so this test
    // cannot run after the two above in the same process.
    EXPECT_EQ (theme.getLookAndFeel(), nullptr);
    EXPECT_EQ (theme.getBoldFont().getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_EQ (theme.getSkin(), "default");

    theme.initialize();
    auto* first = theme.getLookAndFeel();
    // Holds a counted reference to the typeface, which keeps it alive. If the second initialize()
    // loaded the font again, the new typeface could not turn up at the old address and pass for
    // the first one.
    const auto bold = theme.getBoldFont().getTypefacePtr();
    theme.initialize();

    EXPECT_EQ (theme.getLookAndFeel(), first);
    EXPECT_EQ (theme.getBoldFont().getTypefacePtr(), bold);
    EXPECT_EQ (&UITheme::getInstance(), &theme);
}

TEST (VelaruneLookAndFeel, HasTheApplicationsColours)
{
    VelaruneLookAndFeel lookAndFeel;
    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    const auto scheme = lookAndFeel.getCurrentColourScheme();

    const std::pair<Scheme::UIColour, juce::uint32> schemeColours[] = {
        { Scheme::windowBackground, 0xff272727 }, { Scheme::widgetBackground, 0xff2a2a2c },
        { Scheme::menuBackground, 0xff272727 },   { Scheme::outline, 0xff8e989b },
        { Scheme::defaultText, 0xffffffff },      { Scheme::defaultFill, 0xff272727 },
        { Scheme::highlightedText, 0xffffffff },  { Scheme::highlightedFill, 0xff424242 },
        { Scheme::menuText, 0xffffffff } };
    for (const auto& [which, argb] : schemeColours)
        EXPECT_EQ (scheme.getUIColour (which).getARGB(), argb) << "scheme colour " << (int) which;

    const std::pair<int, juce::uint32> colours[] = {
        { 0x1000200, 0xffffffff }, { 0x1000205, 0xff746192 }, { 0x1000206, 0xff746192 },
        { 0x1000201, 0xff000000 }, { 0x1000202, 0xffa0a0a0 }, { 0x1001f00, 0xff746192 },
        { 0x1000500, 0xff2a2a2c }, { 0x1001b00, 0xe6424242 }, { 0x1001c10, 0xffffffff },
        { 0x1001200, 0xffffffff }, { 0x1001300, 0xff746192 }, { 0x1001310, 0xff746192 },
        { 0x1000f00, 0xff746192 }, { 0x1000400, 0xff746192 }, { 0x1000204, 0xffffffff } };
    for (const auto& [id, argb] : colours)
    {
        // Checked before the value because JUCE answers black for an id that was never set. The
        // entry 0x1000201 expects 0xff000000, which is black, so the comparison below could not
        // tell a set colour from an unset one.
        EXPECT_TRUE (lookAndFeel.isColourSpecified (id)) << juce::String::toHexString (id);
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << juce::String::toHexString (id);
    }
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 16);
}

TEST (VelaruneLookAndFeel, PopupMenusUseLargerTextOnTabletsAndPhones)
{
    GuiTestEnvironment env;
    VelaruneLookAndFeel lookAndFeel;
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 17.0f);

    for (const char* host : { "tablet", "Phone" })
    {
        // The same look-and-feel object is asked again after each change of the flag, so the font
        // height has to be worked out on each call and not kept from construction.
        env.getFeatureFlags().set ("FakeHostType", host);
        EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 24.0f) << host;
    }
    env.getFeatureFlags().set ("FakeHostType", "desktop");
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 17.0f);
}

TEST (VelaruneLookAndFeel, TooltipsSitBesideThePointerTowardsTheMiddleOfTheArea)
{
    VelaruneLookAndFeel lookAndFeel;
    const juce::String tip ("Choose a cabinet");
    const auto layout = gui::LookAndFeelHelpers::layoutTooltipText (tip, juce::Colours::black);
    // The size is the laid-out text plus 14 across and 6 down, with the fraction cut off: a text
    // 100.6 wide gives 114.
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 6.0f);
    const juce::Rectangle<int> area (100, 50, 1000, 800); // centre (600, 450)

    struct Case { juce::Point<int> pointer; juce::Point<int> topLeft; };
    // The side is chosen separately for each axis. A pointer up to and including the centre puts
    // the tip 24 right or 6 down; beyond it the tip ends 12 to the left or 6 above. The pointer
    // (200, 700) is left of 600 but below 450, so the tip goes right to 224 and up to 700 - (h +
    // 6).
    const Case cases[] = {
        { { 600, 450 }, { 624, 456 } },                   // at the centre: right and down
        { { 601, 451 }, { 601 - (w + 12), 451 - (h + 6) } }, // past it: left and up
        { { 200, 700 }, { 224, 700 - (h + 6) } },
        { { 1090, 60 }, { 1090 - (w + 12), 66 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.getTooltipBounds (tip, c.pointer, area), juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, w, h))
            << c.pointer.toString();

    // Kept inside the area.
    const auto atEdge = lookAndFeel.getTooltipBounds (tip, { 1095, 60 }, { 1000, 50, 200, 800 });
    // The centre of this area is at x = 1100, so a pointer at 1095 would place the tip at 1119.
    // That leaves 81 pixels before the right edge at 1200, and a wider tip has to be moved back.
    EXPECT_TRUE (juce::Rectangle<int> (1000, 50, 200, 800).contains (atEdge));
    EXPECT_LE (layout.getWidth(), 400.0f);
}

TEST (VelaruneLookAndFeel, TooltipsAreRoundedTranslucentPanelsWithAWhiteOutline)
{
    VelaruneLookAndFeel lookAndFeel;
    juce::Image image (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawTooltip (g, "x", 120, 30);
    }
    testsupport::Snapshot shot (image);
    // The point (10, 15) lies inside the panel but well left of the centred "x", so it shows the
    // plain fill.
    EXPECT_TRUE (testsupport::Snapshot::coloursMatch (shot.pixelAt (10, 15), juce::Colour (0xe6424242), 2))
        << testsupport::Snapshot::describe (shot.pixelAt (10, 15));
    EXPECT_TRUE (testsupport::Snapshot::coloursMatch (shot.pixelAt (60, 0), juce::Colours::white, 90)); // outline, anti-aliased
    EXPECT_EQ (shot.pixelAt (0, 0).getAlpha(), 0);                                                     // rounded corner
}

TEST (VelaruneLookAndFeel, TheTickBoxIsTheSkinsPictureCentredAtItsOwnSize)
{
    GuiTestEnvironment env;
    env.writeImage ("ui/default/dialogs/common/box_checkbox_on.png", testsupport::makeImage (10, 8, juce::Colours::red));
    env.writeImage ("ui/default/dialogs/common/box_checkbox_off.png", testsupport::makeImage (10, 8, juce::Colours::blue));
    VelaruneLookAndFeel lookAndFeel;
    juce::ToggleButton box;

    auto draw = [&] (bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        // The last three flags are enabled, highlighted and down; only the ticked state varies
        // between the calls.
        lookAndFeel.drawTickBox (g, box, 0.0f, 0.0f, 40.0f, 30.0f, ticked, true, false, false);
        return testsupport::Snapshot (image);
    };

    const auto on = draw (true);
    // Centring 10 by 8 in 40 by 30 leaves (40 - 10) / 2 = 15 and (30 - 8) / 2 = 11. A picture
    // stretched to the box would cover more than these 10 by 8 pixels.
    EXPECT_EQ (on.boundsOfPixelsOtherThan (juce::Colours::transparentBlack), juce::Rectangle<int> (15, 11, 10, 8));
    EXPECT_EQ (on.pixelAt (20, 15), juce::Colours::red);
    EXPECT_EQ (draw (false).pixelAt (20, 15), juce::Colours::blue);
}

TEST (OpenGLActivator, AttachesAContextUnlessTheFlagForbidsIt)
{
    GuiTestEnvironment env;
    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    testsupport::InputInjector input (window);

    {
        gui::OpenGLActivator activator (window);
        EXPECT_TRUE (activator.isAttached());
        // As a window closed as soon as it opened: the render thread has made the context and
        // waits for the message thread, which runs no loop here, to paint a first frame. The
        // context must still go with the activator, or it and its window's buffers stay to the
        // end, which the leak check at the process's exit reports.
        auto* context = juce::OpenGLContext::getContextAttachedTo (window);
        ASSERT_NE (context, nullptr);
        ASSERT_TRUE (testsupport::waitUntil ([&] { return context->getRawContext() != nullptr; }, 30, 1));
    }
    // The flag is set after the first activator has gone, and the same window is used again, so
    // the flag is the one thing that changes between the two outcomes.
    env.getFeatureFlags().set ("DisableOpenGL");
    {
        gui::OpenGLActivator activator (window);
        EXPECT_FALSE (activator.isAttached());
    }
}
