/*
 * Builds sections of the arcade flight case from the resource pack and compares their children,
 * places and pictures with fixed numbers and with the pack's own image files. The parameters come
 * from the fixture's unit models or, where a range or a gap matters, from a small set written in
 * the test. A parameter set has to exist before the section built on it, and values set before
 * construction test the starting state, while later setValue calls test what follows a change.
 * Changes are checked straight after setValue, without running the message loop. Where a section
 * logs errors, the log is cleared before the next section is built, so that the first or last
 * entry belongs to the section under test.
 */
#include "PanelFixture.h"

#include <DeclarativeTestSupport.h>

#include <VxGUI/GenericKnob.h>
#include <VxGUI/ImageLoader.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/arcade/ArcadeSections.h>

using paneltest::PanelTest;

namespace
{
// Compares two images pixel by pixel. Two invalid images count as different, so a picture missing
// from the pack on both sides fails a check instead of passing it.
bool samePicture (const juce::Image& a, const juce::Image& b)
{
    // The bounds have to match before the loops run: they cover the size of a alone, so a larger b
    // with the same top-left part would otherwise count as equal.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Loads a picture through the same widget class that backgroundOf looks for, so both sides of a
// comparison come from the same kind of object. The widget is a temporary; the returned
// juce::Image shares the pixel data by reference count and outlives it.
juce::Image picture (const juce::String& resourcePath)
{
    return gui::BackgroundImage (resourcePath).getImage();
}

// Gives null when the section has no child of that name and type, so tests assert on it before
// using the image. The section keeps ownership.
const gui::BackgroundImage* backgroundOf (const gui::CompositeComponent& section)
{
    return section.findChildByName<gui::BackgroundImage> ("background");
}

/** The owned children of a kind, in the order they were added. */
template <class T>
std::vector<T*> childrenOf (const gui::CompositeComponent& section)
{
    std::vector<T*> found;
    // The cast also accepts classes derived from T. The pointers found still belong to the section
    // and are valid while it keeps those children.
    for (const auto& child : section.getOwnedChildren())
        if (auto* typed = dynamic_cast<T*> (child.get()))
            found.push_back (typed);
    return found;
}
} // namespace

TEST_F (PanelTest, BoostChoosesItsMockupByTheChannelOnceAtConstruction)
{
    const auto a = picture ("arcade-flightcase/boost/background_a.png");
    const auto b = picture ("arcade-flightcase/boost/background_b.png");
    // If the two mockup pictures were equal, the checks below could not tell which one a section
    // had chosen.
    ASSERT_FALSE (samePicture (a, b));

    auto& first = set (orvel, "channel-0/data/arcade");
    auto& second = set (orvel, "channel-1/data/arcade");
    // The choice rests on the value of "channel" in the set that is passed in: 0 leads to
    // background_a, 1 to background_b. These values are asserted first, so that a changed model
    // shows up here and not as a wrong picture.
    ASSERT_EQ (intParameter (first, "channel").getValue(), 0);
    ASSERT_EQ (intParameter (second, "channel").getValue(), 1);

    gui::arcade::Boost boostA (first, "arcade-flightcase/boost");
    gui::arcade::Boost boostB (second, "arcade-flightcase/boost");
    ASSERT_NE (backgroundOf (boostA), nullptr);
    ASSERT_NE (backgroundOf (boostB), nullptr);
    EXPECT_TRUE (samePicture (backgroundOf (boostA)->getImage(), a));
    EXPECT_TRUE (samePicture (backgroundOf (boostB)->getImage(), b));

    // The channel changing later does not rebuild the section.
    const auto children = boostA.getOwnedChildren().size();
    // Channel 1 is the value that gave boostB its picture b. boostA keeps picture a, and the equal
    // child count shows that no second background was added beside it.
    intParameter (first, "channel").setValue (1);
    EXPECT_TRUE (samePicture (backgroundOf (boostA)->getImage(), a));
    EXPECT_EQ (boostA.getOwnedChildren().size(), children);
}

// Exactly one of the two backgrounds is visible at a time, and the rule is equality with 1, not
// "anything but 0".
TEST_F (PanelTest, HarmonicsShowsTheDestroyBackgroundOnlyAtOne)
{
    // Values past the unit's range (0 and 1) still show the plain background.
    guitest::ParameterSetFixture arcade (R"(<parameter-set name="arcade">
        <parameter name="channel" type="int" min="0" max="1" value="0"/>
        <parameter name="harmonics" type="int" min="0" max="127" value="10"/>
        <parameter-set name="linked-data">
          <parameter name="destroy" type="int" min="0" max="2" value="1"/>
        </parameter-set>
      </parameter-set>)");
    gui::arcade::Harmonics harmonics (arcade.get(), "arcade-flightcase/harmonics");
    auto* background = harmonics.findChildByName ("background");
    auto* destroyed = harmonics.findChildByName ("background_destroy");
    ASSERT_TRUE (background != nullptr && destroyed != nullptr);
    // The section takes its bounds from the plain background, which is hidden at this point
    // because "destroy" starts at 1.
    EXPECT_EQ (harmonics.getBounds(), background->getBounds());

    EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>());
    auto& destroy = arcade.intParameter ("linked-data/destroy");
    // The run starts at the value already set, goes through 0 and back, and ends at 2. A rule of
    // "not 0" would pass the first three values and fail at 2, where the plain background has to
    // return.
    for (int value : { 1, 0, 1, 2 })
    {
        destroy.setValue (value);
        EXPECT_EQ (destroyed->isVisible(), value == 1) << value;
        EXPECT_EQ (background->isVisible(), value != 1) << value;
    }
}

TEST_F (PanelTest, ASectionMissingAChildOrParameterLogsItAndBuildsTheRest)
{
    // A set without "destroy": the switch is left out; without "channel" the first boost.
    guitest::ParameterSetFixture bare (R"(<parameter-set name="arcade">
        <parameter name="power-amp" type="int" min="0" max="1" value="1"/>
      </parameter-set>)");

    gui::arcade::Harmonics harmonics (bare.get(), "arcade-flightcase/harmonics");
    // A width above 1 shows that the section still took a real size although its switch could not
    // be built.
    EXPECT_GT (harmonics.getWidth(), 1);
    auto errors = env.getLoggedErrors();
    ASSERT_FALSE (errors.empty());
    // The first message has to name the section, the mockup file and the path of the parameter,
    // which together tell where to look.
    EXPECT_TRUE (errors.front().contains ("Harmonics") && errors.front().contains ("harmonics.vxcd")
                 && errors.front().contains ("linked-data/destroy"))
        << errors.front();

    // Without this the Harmonics messages would still stand at the front of the list that is read
    // for Boost.
    env.clearLoggedErrors();
    gui::arcade::Boost boost (bare.get(), "arcade-flightcase/boost");
    ASSERT_NE (backgroundOf (boost), nullptr);
    EXPECT_TRUE (samePicture (backgroundOf (boost)->getImage(), picture ("arcade-flightcase/boost/background_a.png")));
    errors = env.getLoggedErrors();
    ASSERT_FALSE (errors.empty());
    EXPECT_TRUE (errors.front().contains ("Boost") && errors.front().contains ("channel")) << errors.front();

    // A code-built master level on a set without the output meter: the rest is there.
    env.clearLoggedErrors();
    guitest::ParameterSetFixture levelOnly (R"(<parameter-set name="dravon">
        <parameter name="setup-level" type="int" min="0" max="127" value="100"/>
        <parameter name="setup-mute" type="int" min="0" max="1" value="0"/>
      </parameter-set>)");
    // The empty last argument selects the layout built in code, where the Contour section further
    // down passes the name of a mockup.
    gui::arcade::MasterLevel level (levelOnly.get(), "arcade-flightcase/level", "");
    EXPECT_EQ (level.getBounds(), juce::Rectangle<int> (0, 0, 330, 556));
    EXPECT_EQ (childrenOf<gui::IntParameterFader> (level).size(), 1u);
    errors = env.getLoggedErrors();
    // One message for each of the two missing output parameters, volume before clipping. The level
    // and mute parameters are in the set, so nothing is logged for them.
    ASSERT_EQ (errors.size(), 2u);
    EXPECT_TRUE (errors[0].contains ("arcade/monitors/output/volume")) << errors[0];
    EXPECT_TRUE (errors[1].contains ("arcade/monitors/output/clipping")) << errors[1];

    // A mockup without a background: logged with the mockup, the section keeps its children.
    env.clearLoggedErrors();
    gui::arcade::Contour contour (set (lunet, "arcade"), "arcade-flightcase/tone", "no_such_mockup.vxcd");
    errors = env.getLoggedErrors();
    ASSERT_FALSE (errors.empty());
    // The last message is read here, so messages logged before it do not matter. It has to hold
    // the full path of the mockup and the name of the missing child in quotes.
    EXPECT_TRUE (errors.back().contains ("Contour") && errors.back().contains ("arcade-flightcase/tone/no_such_mockup.vxcd")
                 && errors.back().contains ("\"background\""))
        << errors.back();
}

TEST_F (PanelTest, CodeBuiltMasterLevelFollowsMuteAndKeepsTheClipLampDarkUntilClippingChanges)
{
    auto& own = *lunet;
    auto& mute = intParameter (own, "setup-mute");
    auto& clipping = intParameter (own, "arcade/monitors/output/clipping");
    // Both parameters are at 1 before the section exists. The mute state has to show at once,
    // while the clip lamp has to ignore its starting value.
    mute.setValue (1);
    clipping.setValue (1);

    gui::arcade::MasterLevel level (own, "arcade-flightcase/level", "");
    EXPECT_TRUE (level.isOpaque());
    EXPECT_EQ (level.getBounds(), juce::Rectangle<int> (0, 0, 330, 556));

    // Back to front: background, moving parts, mute button, fader.
    auto backgrounds = childrenOf<gui::arcade::Background> (level);
    auto movingParts = childrenOf<gui::arcade::VuMeterMovingParts> (level);
    auto buttons = childrenOf<gui::IntParameterMultiStateKnob> (level);
    auto faders = childrenOf<gui::IntParameterFader> (level);
    // The sizes are asserted, not just expected, because the lines below index element 0 of each
    // list.
    ASSERT_EQ (backgrounds.size(), 1u);
    ASSERT_EQ (movingParts.size(), 1u);
    ASSERT_EQ (buttons.size(), 1u);
    ASSERT_EQ (faders.size(), 1u);
    // In JUCE a higher child index lies nearer the front, so these three comparisons fix the whole
    // stacking order.
    EXPECT_LT (level.getIndexOfChildComponent (backgrounds[0]), level.getIndexOfChildComponent (movingParts[0]));
    EXPECT_LT (level.getIndexOfChildComponent (movingParts[0]), level.getIndexOfChildComponent (buttons[0]));
    EXPECT_LT (level.getIndexOfChildComponent (buttons[0]), level.getIndexOfChildComponent (faders[0]));
    for (juce::Component* passive : { (juce::Component*) backgrounds[0], (juce::Component*) movingParts[0] })
    {
        // Both flags start as true, so the check passes only if the call below writes false into
        // each of them.
        bool self = true, children = true;
        passive->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }

    // The VU group shares its top-left with the frame lamp, at (25, 32).
    EXPECT_EQ (movingParts[0]->getPosition(), juce::Point<int> (25, 32));
    EXPECT_EQ (movingParts[0]->getBounds().getWidth(), 247);
    // The frame lamp is a child of the background and not of the section, so childrenOf has to be
    // asked on the background, and its position is relative to that.
    auto lamps = childrenOf<gui::IntParameterThresholdedImage> (*backgrounds[0]);
    ASSERT_EQ (lamps.size(), 1u);
    auto& frameLamp = *lamps[0];
    EXPECT_EQ (frameLamp.getPosition(), juce::Point<int> (25, 32));
    EXPECT_TRUE (frameLamp.isOpaque());
    EXPECT_EQ (faders[0]->getPosition(), juce::Point<int> (110, 236));
    EXPECT_EQ (buttons[0]->getBounds().getCentre(), juce::Point<int> (232, 290));

    // Muted: no frame lamp, the button shows its lit picture.
    EXPECT_FALSE (frameLamp.isVisible());
    EXPECT_TRUE (samePicture (buttons[0]->getImage(), picture ("arcade-flightcase/level/mute_on_up.png")));
    mute.setValue (0);
    EXPECT_TRUE (frameLamp.isVisible());
    EXPECT_TRUE (samePicture (buttons[0]->getImage(), picture ("arcade-flightcase/level/mute_off_up.png")));

    // The clip lamp starts dark although clipping is 1, and lights on the next change.
    auto clipLamps = childrenOf<gui::IntParameterThresholdedImage> (*movingParts[0]);
    ASSERT_EQ (clipLamps.size(), 1u);
    auto& clipLamp = *clipLamps[0];
    // The centre is relative to the moving parts. With their corner at (25, 32) it lies at (232,
    // 129) in the section, straight above the mute button's centre at x 232.
    EXPECT_EQ (clipLamp.getBounds().getCentre(), juce::Point<int> (207, 97));
    EXPECT_FALSE (clipLamp.isVisible());
    // Clipping is already 1, so it goes through 0 first, which leaves the lamp dark, and the 1
    // that follows is a real change.
    clipping.setValue (0);
    EXPECT_FALSE (clipLamp.isVisible());
    clipping.setValue (1);
    EXPECT_TRUE (clipLamp.isVisible());
}

TEST_F (PanelTest, CodeBuiltPowerAmplifierShowsLitOrDarkTubesInTheirWindow)
{
    auto& arcade = set (lunet, "arcade");
    auto& power = intParameter (arcade, "power-amp");
    power.setValue (1);
    gui::arcade::PowerAmplifier amplifier (arcade, "arcade-flightcase/power-amp", "");
    EXPECT_EQ (amplifier.getBounds(), juce::Rectangle<int> (0, 0, 653, 112)) << "as wide as the flight case's column";

    auto tubes = childrenOf<gui::IntParameterThresholdedImage> (amplifier);
    // The lit picture is added before the dark one, and the references below rely on that order.
    ASSERT_EQ (tubes.size(), 2u);
    auto& lit = *tubes[0];
    auto& dark = *tubes[1];
    EXPECT_TRUE (samePicture (lit.getImage(), picture ("common_flightcase/power-amp/tubes_6l6.png")));
    EXPECT_TRUE (samePicture (dark.getImage(), picture ("common_flightcase/power-amp/tubes_6l6_off.png")));
    for (auto* image : { &lit, &dark })
    {
        EXPECT_EQ (image->getX(), 165);
        // The box starts at y 16 and is 74 high; half of the height left over goes above the
        // picture.
        EXPECT_EQ (image->getY(), 16 + (74 - image->getHeight()) / 2);
    }
    // Both pictures hang on the same parameter with opposite conditions, so one of them shows at
    // either value.
    EXPECT_TRUE (lit.isVisible());
    EXPECT_FALSE (dark.isVisible());
    power.setValue (0);
    EXPECT_FALSE (lit.isVisible());
    EXPECT_TRUE (dark.isVisible());

    auto knobs = childrenOf<gui::GenericKnob> (amplifier);
    ASSERT_EQ (knobs.size(), 1u);
    EXPECT_EQ (knobs[0]->getBounds().getCentre(), juce::Point<int> (450, 53));
    EXPECT_EQ (knobs[0]->getScreenRange(), 167);
    // Addresses are compared, so an equal value in another parameter would not pass: the knob
    // turns the very parameter that lights the tubes.
    EXPECT_EQ (&knobs[0]->getParameter(), static_cast<model::Parameter*> (&power));

    // A tube picture of another height is centred in the 74-pixel box; an empty one stays at 0.
    EXPECT_EQ (gui::arcade::PowerAmplifier::tubePosition (144, 60), juce::Point<int> (165, 23));
    // A height of 60 leaves 14, half of it above: 16 + 7 = 23. A height of 75 leaves -1, and
    // integer division rounds -1 / 2 to 0, so the top stays at 16 and does not move up.
    EXPECT_EQ (gui::arcade::PowerAmplifier::tubePosition (144, 75), juce::Point<int> (165, 16));
    EXPECT_EQ (gui::arcade::PowerAmplifier::tubePosition (0, 74), juce::Point<int> (0, 0));
}

TEST_F (PanelTest, InputMonitorLightsTheLampsAtOrAboveTheirThresholds)
{
    auto& input = set (lunet, "arcade/monitors/input");
    auto& volume = intParameter (input, "volume");
    auto& clipping = intParameter (input, "clipping");
    gui::arcade::InputMonitor monitor (input, "arcade-flightcase/input");
    EXPECT_EQ (monitor.getBounds(), juce::Rectangle<int> (0, 0, 74, 200));

    struct Case
    {
        int volume;
        std::vector<bool> lit; // rows 0 (190, yellow) to 8 (3, green)
    };
    // At 75 the lamps from row 4 down are lit, at 110 those from row 2 down. The value 3 equals
    // the lowest threshold and still lights row 8, so the comparison includes the threshold
    // itself.
    const std::vector<Case> cases {
        { 75, { false, false, false, false, true, true, true, true, true } },
        { 200, { true, true, true, true, true, true, true, true, true } },
        { 0, { false, false, false, false, false, false, false, false, false } },
        { 3, { false, false, false, false, false, false, false, false, true } },
        { 110, { false, false, true, true, true, true, true, true, true } },
    };
    for (const auto& c : cases)
    {
        volume.setValue (c.volume);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (monitor.getLevelLamp (i)->isVisible(), c.lit[(size_t) i]) << "volume " << c.volume << ", lamp " << i;
    }
    for (int i = 0; i < 9; ++i)
    {
        auto& lamp = *monitor.getLevelLamp (i);
        // The rows are 14 pixels apart: row 0 is centred at y 65, row 8 at 65 + 14 * 8 = 177. The
        // clip lamp at y 51 sits one step above row 0.
        EXPECT_EQ (lamp.getBounds().getCentre(), juce::Point<int> (37, 65 + 14 * i)) << i;
        const auto colour = i < 4 ? "yellow" : "green";
        EXPECT_TRUE (samePicture (lamp.getImage(), picture (juce::String ("arcade-flightcase/input/vertical_") + colour + "_led.png")));
    }

    auto& clip = *monitor.getClipLamp();
    EXPECT_EQ (clip.getBounds().getCentre(), juce::Point<int> (37, 51));
    clipping.setValue (0);
    EXPECT_FALSE (clip.isVisible());
    clipping.setValue (1);
    EXPECT_TRUE (clip.isVisible());

    // What a user sees: a lit lamp shows in the section's picture.
    volume.setValue (200);
    // Each snapshot has to be made while the volume has its value, since both are compared only
    // after the last change.
    const testsupport::Snapshot lit (monitor);
    volume.setValue (0);
    const testsupport::Snapshot dark (monitor);
    const auto top = monitor.getLevelLamp (0)->getBounds();
    EXPECT_NE (lit.averageColour (top), dark.averageColour (top));
}

TEST_F (PanelTest, ArcadePresetLevelHasItsFaderOnTheOutputLevel)
{
    gui::arcade::PresetLevel presetLevel (*lunet, "arcade-flightcase/preset-level");
    EXPECT_EQ (presetLevel.getBounds(), juce::Rectangle<int> (0, 0, 192, 556));
    auto faders = childrenOf<gui::IntParameterFader> (presetLevel);
    ASSERT_EQ (faders.size(), 1u);
    EXPECT_EQ (faders[0]->getPosition(), juce::Point<int> (63, 236));
    // Compares addresses again. A missing parameter would give null here and fail, as the fader's
    // reference has a real address.
    EXPECT_EQ (&faders[0]->getParameter(), lunet->getParameter ("arcade/output-level").get());
}
