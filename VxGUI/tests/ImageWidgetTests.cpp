/*
 * Drives picture-based widgets with small flat-coloured pictures and compares their bounds, drawn
 * pixels, logged errors and clicks with expected values. Widget names are relative to ui/default,
 * so the files are written there first, before the widget is built, because its constructor
 * already takes its size from the picture. Tests that check which files are looked up swap in a
 * resource handler that records paths, and this too must happen before construction. Mouse input
 * goes through an injector on a parent window that holds the widget.
 */
#include "GuiTestEnvironment.h"

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/ResourceManager.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>
#include <gtest/gtest.h>

using guitest::GuiTestEnvironment;
using testsupport::makeImage;
using testsupport::Snapshot;

namespace
{
/** A resource handler that remembers which paths were asked for, over the test's folder. */
struct RecordingHandler : common::FolderResourceHandler
{
    using FolderResourceHandler::FolderResourceHandler;
    juce::MemoryBlock getResource (const juce::String& path) const override
    {
        // Noted before the lookup, so a path counts as asked for even if the folder has no such
        // file.
        requested.add (path);
        return FolderResourceHandler::getResource (path);
    }
    // Mutable because getResource is const and still has to note the request.
    mutable juce::StringArray requested;
};
} // namespace

TEST (ImageVariantName, GoesBeforeTheLastExtension)
{
    struct Case { const char* name; const char* suffix; const char* variant; };
    // The split is at the last dot, and only if something stands before it: a.b.png splits into
    // a.b and .png, while .png has nothing in front and gets the suffix at its end.
    const Case cases[] = {
        { "close.png", "_over", "close_over.png" },
        { "a.b.png", "_down", "a.b_down.png" },
        { "dialogs/common/trash.png", "_on", "dialogs/common/trash_on.png" },
        { "mic.png", "_dyn", "mic_dyn.png" },
        { "name", "_over", "name_over" },   // no extension: appended
        { ".png", "_over", ".png_over" },   // a leading dot starts no extension
    };
    for (const auto& c : cases)
        EXPECT_EQ (gui::getImageVariantName (c.name, c.suffix), c.variant) << c.name;
}

TEST (BackgroundImage, StretchesItsPictureOverItsBounds)
{
    GuiTestEnvironment env;
    const juce::Colour left (0xffff0000), right (0xff0000ff);
    // The colour changes at x 50, half the width, so after stretching to 200 the seam lies at x
    // 100.
    env.writeImage ("ui/default/halves.png", makeImage (100, 50, [&] (int x, int) { return x < 50 ? left : right; }));

    gui::BackgroundImage image ("halves.png");
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));

    // Doubling only the width makes widget x show picture column x / 2: x 60 shows column 30,
    // still left, and x 150 shows column 75. Drawn unstretched, x 60 would already be in the right
    // half.
    image.setBounds (0, 0, 200, 50);
    const Snapshot shot (image);
    EXPECT_EQ (shot.pixelAt (150, 10), right);
    EXPECT_EQ (shot.pixelAt (60, 10), left);
    // Away from the seam, where the stretched pixels are blended.
    EXPECT_TRUE (shot.regionIs ({ 4, 4, 90, 42 }, left));
    // This covers x 106 to 195, six pixels clear of the seam at 100.
    EXPECT_TRUE (shot.regionIs ({ 106, 4, 90, 42 }, right));
}

TEST (BackgroundImage, ResizesOnlyWhenAsked)
{
    GuiTestEnvironment env;
    env.writeImage ("ui/default/small.png", makeImage (10, 20, juce::Colours::red));

    gui::BackgroundImage image (common::URIInfo {});
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int>());
    EXPECT_FALSE (image.getImage().isValid());

    image.setBounds (5, 6, 70, 80);
    // With false the widget keeps the bounds it was given. With true, as below, it keeps its
    // corner 5, 6 and takes width and height from the picture, which makes it 0 x 0 for an invalid
    // one.
    image.setImage ("small.png", false);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (5, 6, 70, 80));
    image.setImage (makeImage (30, 40, juce::Colours::blue), true);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (5, 6, 30, 40));
    image.setImage (juce::Image(), true);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (5, 6, 0, 0));

    gui::BackgroundImage missing ("missing.png");
    EXPECT_EQ (missing.getWidth(), 0);
    // Without a picture there is no pixel to hit, so even the corner 0, 0 misses.
    EXPECT_FALSE (gui::BackgroundImage::PixelTester::hitTest (&missing, 0, 0, missing));
}

TEST (BackgroundImage, AnEmptyPathShowsNothingUntilAPictureIsSet)
{
    GuiTestEnvironment env;
    // Braces are needed here: with parentheses around juce::String() the line would declare a
    // function instead of a widget.
    gui::BackgroundImage image { juce::String() };
    EXPECT_FALSE (image.getImage().isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int>());
    // Read before the widget with the missing picture is built, since that one adds an error to
    // the same log.
    EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>()) << "nothing was looked for";

    gui::BackgroundImage missing ("missing.png");
    EXPECT_FALSE (env.getLoggedErrors().empty()) << "a named picture that is missing is reported";
}

TEST (PixelTester, HitsOpaqueEnoughPixelsOfTheStretchedPicture)
{
    // Columns of alpha 127 and 126, rows with a transparent band: a 100 x 50 picture.
    const auto picture = makeImage (100, 50, [] (int x, int y)
    {
        if (y >= 40)
            return juce::Colours::transparentBlack;
        // The two alphas lie on either side of the limit, 127 hitting and 126 missing, so a limit
        // that is off by one fails a case.
        return juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) (x < 75 ? 127 : 126));
    });
    juce::Component parent;
    parent.setBounds (0, 0, 400, 200);
    gui::BackgroundImage image (common::URIInfo {});
    image.setImage (picture, false);
    // The height stays 50, so only x is scaled: 149 / 2 gives column 74, while y 45 stays row 45,
    // inside the transparent band that begins at 40.
    image.setBounds (100, 20, 200, 50); // twice as wide
    // The widget has to be a child of the parent for points given in the parent's coordinates to
    // be converted to its own.
    parent.addAndMakeVisible (image);

    // The point is given in the coordinates of space. From the parent, 249, 30 minus the widget's
    // corner 100, 20 is 149, 10, the same point as in the first case.
    struct Case { const juce::Component* space; int x, y; bool hit; };
    const Case cases[] = {
        { &image, 149, 10, true },    // picture pixel (74, 10): alpha 127
        { &image, 150, 10, false },   // picture pixel (75, 10): alpha 126
        { &image, 10, 45, false },    // transparent band
        { &image, 200, 10, false },   // x at the widget's width
        { &image, -1, 10, false },
        { &parent, 249, 30, true },   // the same points from the parent
        { &parent, 250, 30, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (gui::BackgroundImage::PixelTester::hitTest (c.space, c.x, c.y, image), c.hit) << c.x << "," << c.y;
}

TEST (Button, IsMadeOfTheNormalOverAndDownPicturesOfOneName)
{
    GuiTestEnvironment env;
    env.writeImage ("ui/default/close.png", makeImage (20, 12, juce::Colours::red));
    // The two variants are larger than the normal picture, so the expected size of 20 x 12 shows
    // that the normal one alone sets the bounds.
    env.writeImage ("ui/default/close_over.png", makeImage (22, 14, juce::Colours::green));
    env.writeImage ("ui/default/close_down.png", makeImage (22, 14, juce::Colours::blue));
    auto* handler = new RecordingHandler (env.getResourceFolder());
    // Ownership moves to the manager; the raw pointer is kept only to read the recorded paths
    // later. The handler is installed before the button exists because the button asks for its
    // pictures while it is built.
    common::ResourceManager::instance().setHandler (std::unique_ptr<common::ResourceHandler> (handler));

    juce::Component window;
    window.setBounds (0, 0, 100, 60);
    gui::CompositeComponent composite;
    composite.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (composite);
    // Only the corner is given here; the size follows from the picture.
    auto& button = composite.addChild<gui::Button> (10, 20, "close.png");

    for (const char* path : { "ui/default/close.png", "ui/default/close_over.png", "ui/default/close_down.png" })
        EXPECT_TRUE (handler->requested.contains (path)) << path;
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 20, 20, 12));
    EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (button),
               juce::MouseCursor::PointingHandCursor);

    // The pictures follow the mouse, and a click reaches onClick.
    testsupport::InputInjector input (window);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    // Each check draws a new snapshot, so it shows the state left by the event just before it.
    EXPECT_EQ (Snapshot (button).pixelAt (5, 5), juce::Colours::red);
    input.mouseMove (button, { 5, 5 });
    EXPECT_EQ (Snapshot (button).pixelAt (5, 5), juce::Colours::green);
    input.mouseDown (button, { 5, 5 });
    EXPECT_EQ (Snapshot (button).pixelAt (5, 5), juce::Colours::blue);
    input.mouseUp (button, { 5, 5 });
    EXPECT_EQ (clicks, 1);
}

TEST (Button, OnePictureCanServeEveryState)
{
    GuiTestEnvironment env;
    env.writeImage ("ui/default/one.png", makeImage (8, 6, juce::Colours::red));
    auto* handler = new RecordingHandler (env.getResourceFolder());
    common::ResourceManager::instance().setHandler (std::unique_ptr<common::ResourceHandler> (handler));

    // With true the one picture stands for all three states. The recorder is needed to show that
    // the variants are not even looked up, as a failed lookup could otherwise go unnoticed.
    gui::Button button ("one.png", true);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 8, 6));
    EXPECT_TRUE (handler->requested.contains ("ui/default/one.png"));
    for (const char* path : { "ui/default/one_over.png", "ui/default/one_down.png" })
        EXPECT_FALSE (handler->requested.contains (path)) << path;

    // A missing picture still gives a button, only one without size.
    gui::Button missing ("none.png");
    EXPECT_EQ (missing.getWidth(), 0);
    EXPECT_EQ (missing.getHeight(), 0);
}

TEST (ClickableLabel, RunsItsFunctionWhenClickedAndNeverEdits)
{
    GuiTestEnvironment env;
    env.initialiseTheme();
    juce::Component window;
    window.setBounds (0, 0, 200, 50);
    int clicks = 0;
    gui::ClickableLabel link ("Forgot?", [&] { ++clicks; }, true);
    link.setBounds (10, 10, 100, 20);
    // Editing is switched on deliberately: on an ordinary juce::Label a single click would now
    // open a text editor, but here the click has to run the function and leave no editor behind.
    link.setEditable (true);
    window.addAndMakeVisible (link);
    gui::ClickableLabel plain ("Plain", {}, false);
    plain.setBounds (10, 30, 100, 20);
    window.addAndMakeVisible (plain);
    testsupport::InputInjector input (window);

    input.click (link);
    // This label has an empty function, so the click must pass without calling anything, and the
    // count stays at 1.
    input.click (plain);

    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (link.isBeingEdited());
    EXPECT_TRUE (link.getFont().isUnderlined());
    EXPECT_FALSE (plain.getFont().isUnderlined());
    EXPECT_EQ (link.findColour (juce::Label::textColourId), juce::Colour (0xff746192));
    // The hand cursor does not depend on the underline: the plain label has it too.
    EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (plain), juce::MouseCursor::PointingHandCursor);
}

TEST (MultiStateImage, ShowsThePictureOfItsStateAtItsFirstSize)
{
    GuiTestEnvironment env;
    env.writeImage ("ui/default/mic.png", makeImage (10, 10, juce::Colours::red));
    env.writeImage ("ui/default/mic_dyn.png", makeImage (30, 30, juce::Colours::green));

    // A state becomes a suffix of the base name, so dyn shows mic_dyn.png. No mic_rib.png is
    // written, which makes rib a listed state without a picture.
    gui::MultiStateImage image ({ "dyn", "rib" }, "mic.png");
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (Snapshot (image).pixelAt (5, 5), juce::Colours::red);

    image.setState ("dyn");
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 10, 10)); // not resized
    EXPECT_EQ (image.getImage().getWidth(), 30);
    EXPECT_EQ (Snapshot (image).pixelAt (5, 5), juce::Colours::green);

    image.setState ("rib"); // no such picture: draws nothing
    // The widget is still 10 x 10, so 100 transparent pixels mean that nothing of the previous
    // green picture is left.
    EXPECT_EQ (Snapshot (image).countPixels (juce::Colours::transparentBlack), 100);
    // The empty state selects the base picture again, so a state without a picture does no lasting
    // harm.
    image.setState ({});
    EXPECT_EQ (Snapshot (image).pixelAt (5, 5), juce::Colours::red);

    // An empty base name gives neither picture nor size, even with a state listed.
    gui::MultiStateImage empty ({ "on" }, "");
    EXPECT_EQ (empty.getBounds(), juce::Rectangle<int>());
    EXPECT_FALSE (empty.getImage().isValid());
}
