/*
 * Checks that the room picture, its grey copy and the colour of the microphone shadow follow two
 * parameters, the room and the reverb switch. The fixture writes one plain picture per room in a
 * colour of its own, so a test can read a pixel and tell which room is on show. Tests set a
 * parameter and look at the component straight away; on the desktop, where the grey copy fades,
 * they run the message loop until the animation is over. The tablet flag is set before the
 * component under test is built.
 */
#include "MicrophoneFixtures.h"

#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using remote::MicPlacementShadowColorSetter;
using remote::RoomComponent;

namespace
{
constexpr int pictureWidth = 48;
constexpr int pictureHeight = 27;

/** A distinct colour per room, so that a picture tells which room it is. */
juce::Colour roomColour (int room)
{
    // Room 0 gives (20, 200, 60) and room 8 gives (220, 40, 140). Neighbouring rooms differ by 25,
    // 20 and 10 in the three channels, well beyond the tolerance of 1 used for matching, and the
    // sums stay within 0 to 255 for rooms 0 to 8.
    return juce::Colour ((juce::uint8) (20 + 25 * room), (juce::uint8) (200 - 20 * room), (juce::uint8) (60 + 10 * room));
}

/** The catalogue views' fixture, the nine room pictures and the reverb's two parameters. */
struct RoomFixture : ecosystemguitest::MicrophoneFixture
{
    RoomFixture()
    {
        // The pictures have to be on disk before a test builds its component, and take their names
        // from the component's own table.
        for (int room = 0; room < 9; ++room)
            env.writeImage (juce::String ("ui/default/rooms/") + RoomComponent::roomPictures()[(size_t) room],
                            testsupport::makeImage (pictureWidth, pictureHeight, roomColour (room)));
    }

    // Tests start in room 0 with the reverb on, so the grey copy is hidden at first.
    guitest::ParameterSetFixture reverb { R"(<parameter-set name="reverb">
        <parameter name="room" type="int" min="0" max="8" value="0"/>
        <parameter name="on-off" type="int" min="0" max="1" value="1"/>
      </parameter-set>)" };

    model::NumericalParameter<int>& room() const { return reverb.intParameter ("room"); }
    model::NumericalParameter<int>& onOff() const { return reverb.intParameter ("on-off"); }

    void useTablet() { env.getFeatureFlags().set ("FakeHostType", "tablet"); }

    static bool fadeFinished (const juce::Component& picture, float alpha)
    {
        // Asks for both the final alpha and the end of the animation, so that a later check for a
        // new animation cannot mistake the tail of this one for it. The cast is there because the
        // animator takes a non-const pointer.
        return picture.getAlpha() == alpha
               && ! juce::Desktop::getInstance().getAnimator().isAnimating (const_cast<juce::Component*> (&picture));
    }
};

/** The room a picture shows, by its colour; -1 for none. */
int shownRoom (const gui::BackgroundImage& picture)
{
    if (! picture.getImage().isValid())
        return -1;
    const auto colour = picture.getImage().getPixelAt (pictureWidth / 2, pictureHeight / 2);
    for (int room = 0; room < 9; ++room)
        if (testsupport::Snapshot::coloursMatch (colour, roomColour (room), 1))
            return room;
    // A picture is there but has no room's colour; -2 keeps this apart from the -1 of an empty
    // picture.
    return -2;
}
} // namespace

TEST (RoomComponent, EachRoomShowsItsPictureAndColoursTheShadow)
{
    RoomFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Cab"));
    ecosystemgui::simulation::RecordingSet set (f.controls.get(), f.microphones.get(), f.folder, f.handler);
    RoomComponent component (f.room(), f.onOff());
    MicPlacementShadowColorSetter shadow (&set, f.room());

    // The expected file name and shadow alpha by room index. The alpha is a byte out of 255, so
    // 102 is 40 percent.
    const struct { const char* picture; juce::uint8 alpha; } table[] = {
        { "studio_a.jpg", 38 }, { "studio_b.jpg", 76 }, { "basement.jpg", 76 }, { "loft.jpg", 76 },     { "hall_1.jpg", 76 },
        { "hall_2.jpg", 51 },   { "crypt.jpg", 51 },    { "cathedral.jpg", 102 }, { "custom.jpg", 76 },
    };
    // Backwards, so that every value is a change.
    for (int room = 8; room >= 0; --room)
    {
        SCOPED_TRACE (room);
        f.room().setValue (room);
        EXPECT_EQ (juce::String (RoomComponent::roomPictures()[(size_t) room]), table[room].picture);
        EXPECT_EQ (component.getRoomImage().getShownIndex(), room);
        EXPECT_EQ (shownRoom (component.getRoomImage()), room);
        // Component and shadow setter both listen to the one room parameter, and no message loop
        // runs in between, so both have to react within setValue.
        EXPECT_EQ (set.shadow.colour, juce::Colours::white.withAlpha (table[room].alpha));
    }
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (0, 0, pictureWidth, pictureHeight)) << "the photograph's size";
}

TEST (RoomComponent, ARoomOutsideTheTableShowsNothingAndLeavesTheShadow)
{
    RoomFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Cab"));
    ecosystemgui::simulation::RecordingSet set (f.controls.get(), f.microphones.get(), f.folder, f.handler);
    f.room().setValue (7);
    RoomComponent component (f.room(), f.onOff());
    MicPlacementShadowColorSetter shadow (&set, f.room());
    // Built while the room is already 7, the setter has to colour the shadow at once, without
    // waiting for a change.
    ASSERT_EQ (set.shadow.colour.getAlpha(), 102);

    // A unit may report values the table lacks; the parameter here is wider than the rooms.
    model::IntParameter wide ("room", "int", "");
    // The wider range lets 9, -1 and 20 through unclamped; the fixture's own parameter stops at 0
    // and 8.
    wide.getValueObject().setMin (-5);
    wide.getValueObject().setMax (20);
    wide.setValue (3);
    RoomComponent wideComponent (wide, f.onOff());
    MicPlacementShadowColorSetter wideShadow (&set, wide);
    for (const int value : { 9, -1, 20 })
    {
        SCOPED_TRACE (value);
        // Red is a colour the setter does not produce, since it uses white with an alpha, so
        // finding red afterwards shows that the shadow was left alone.
        set.shadow.colour = juce::Colours::red;
        wide.setValue (value);
        EXPECT_EQ (wideComponent.getRoomImage().getShownIndex(), -1);
        EXPECT_FALSE (wideComponent.getRoomImage().getImage().isValid());
        EXPECT_FALSE (wideComponent.getDesaturatedImage().getImage().isValid());
        EXPECT_EQ (set.shadow.colour, juce::Colours::red);
    }
    EXPECT_EQ (MicPlacementShadowColorSetter::alphaForRoom (9), -1.0f);
}

TEST (RoomComponent, TheGreyCopyAveragesEachPixelAndFollowsTheRoomWhileHidden)
{
    RoomFixture f;
    // Replaces the plain picture of room 3 before the component exists. Column 0 gets one colour
    // and the other three columns another, giving two averages to check.
    f.env.writeImage ("ui/default/rooms/loft.jpg", testsupport::makeImage (4, 2, [] (int x, int) {
        return x == 0 ? juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 40) : juce::Colour (0xff3060c0);
    }));
    RoomComponent component (f.room(), f.onOff());
    ASSERT_FALSE (component.getDesaturatedImage().isVisible()) << "reverb on";

    f.room().setValue (3);
    const auto& grey = component.getDesaturatedImage().getImage();
    ASSERT_TRUE (grey.isValid());
    // The plain mean, rounded down: (10 + 20 + 40) / 3 is 23.3, so 23. The other colour is (48,
    // 96, 192), whose sum of 336 gives 112.
    EXPECT_EQ (grey.getPixelAt (0, 0), juce::Colour ((juce::uint8) 23, (juce::uint8) 23, (juce::uint8) 23));
    EXPECT_EQ (grey.getPixelAt (1, 0), juce::Colour ((juce::uint8) 112, (juce::uint8) 112, (juce::uint8) 112));
    // A copy: the photograph keeps its colours.
    EXPECT_EQ (component.getRoomImage().getImage().getPixelAt (0, 0), juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 40));
}

TEST (RoomComponent, OnATabletTheReverbSwitchChoosesOnePictureWithoutFading)
{
    RoomFixture f;
    f.useTablet();
    RoomComponent component (f.room(), f.onOff());
    EXPECT_TRUE (component.getRoomImage().isVisible());
    EXPECT_FALSE (component.getDesaturatedImage().isVisible());

    f.onOff().setValue (0);
    EXPECT_FALSE (component.getRoomImage().isVisible());
    EXPECT_TRUE (component.getDesaturatedImage().isVisible());
    // Full alpha with no message loop run since the switch: nothing is left to fade.
    EXPECT_EQ (component.getDesaturatedImage().getAlpha(), 1.0f);
    const testsupport::Snapshot snapshot (component);
    EXPECT_EQ (snapshot.countPixelsWhere (snapshot.getArea(), [] (juce::Colour c) {
        return c.getRed() != c.getGreen() || c.getGreen() != c.getBlue();
    }), 0) << "only grey pixels";

    f.onOff().setValue (1);
    EXPECT_TRUE (component.getRoomImage().isVisible());
    EXPECT_FALSE (component.getDesaturatedImage().isVisible());
    // Room 0 has three unequal channels, so its grey copy could not pass for it here.
    EXPECT_TRUE (testsupport::Snapshot (component).regionIs ({ 0, 0, pictureWidth, pictureHeight }, roomColour (0), 1));
}

// Follows the switch through off, on and off again, waiting for each fade to end before the next
// step. The extra calls to updateDesaturatedImageVisibility check that an update without a change
// of state starts no animation.
TEST (RoomComponent, OnTheDesktopTheGreyCopyFadesInAndIsHiddenAtOnceWhenTheReverbReturns)
{
    RoomFixture f;
    RoomComponent component (f.room(), f.onOff());
    const auto& grey = component.getDesaturatedImage();
    auto& animator = juce::Desktop::getInstance().getAnimator();

    f.onOff().setValue (0);
    EXPECT_TRUE (grey.isVisible());
    EXPECT_TRUE (component.getRoomImage().isVisible()) << "the photograph stays under the copy";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return RoomFixture::fadeFinished (grey, 1.0f); }));

    // Faded in already: nothing starts again.
    component.updateDesaturatedImageVisibility();
    EXPECT_FALSE (animator.isAnimating (const_cast<gui::BackgroundImage*> (&grey)));
    EXPECT_EQ (grey.getAlpha(), 1.0f);

    f.onOff().setValue (1);
    EXPECT_FALSE (grey.isVisible()) << "a proxy does the fading";
    // The copy is hidden at once but its fade goes on, so the wait is for the whole animator.
    // Otherwise the check after the next update could see this fade and take it for a new one.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! animator.isAnimating(); }));

    // Hidden already: switching on again starts nothing.
    component.updateDesaturatedImageVisibility();
    EXPECT_FALSE (animator.isAnimating());
    EXPECT_FALSE (grey.isVisible());

    // Off again: from transparent to opaque.
    f.onOff().setValue (0);
    EXPECT_TRUE (grey.isVisible());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return RoomFixture::fadeFinished (grey, 1.0f); }));
}

TEST (RoomComponent, BuiltOnTheRoomAloneItNeverShowsTheGreyCopy)
{
    RoomFixture f;
    // The desktop comes first because the tablet flag, once set, stays set for the fixture. The
    // two passes use rooms 6 and 5, so the second also sees a change from the value left by the
    // first.
    for (const bool tablet : { false, true })
    {
        SCOPED_TRACE (tablet);
        if (tablet)
            f.useTablet();
        RoomComponent component (f.room());
        f.room().setValue (tablet ? 5 : 6);
        component.updateDesaturatedImageVisibility();
        EXPECT_FALSE (component.getDesaturatedImage().isVisible());
        EXPECT_TRUE (component.getRoomImage().isVisible());
        EXPECT_EQ (shownRoom (component.getRoomImage()), tablet ? 5 : 6);
        EXPECT_TRUE (component.getDesaturatedImage().getImage().isValid()) << "kept up to date all the same";
    }
}

TEST (RoomComponent, LetsClicksThroughAndStretchesBothPicturesOnResize)
{
    RoomFixture f;
    RoomComponent component (f.room(), f.onOff());
    // Both start as true, so a false afterwards must have been written by the component.
    bool self = true, children = true;
    component.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_TRUE (component.isOpaque());

    // The new size has another ratio than the 48 x 27 pictures: keeping the ratio at a width of
    // 200 would give a height of about 112, not 120. The children's bounds start at (0, 0) because
    // they are relative to the component, not to its parent.
    component.setBounds (5, 6, 200, 120);
    EXPECT_EQ (component.getRoomImage().getBounds(), juce::Rectangle<int> (0, 0, 200, 120));
    EXPECT_EQ (component.getDesaturatedImage().getBounds(), juce::Rectangle<int> (0, 0, 200, 120));
}
