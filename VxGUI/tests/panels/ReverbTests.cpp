/*
 * Drives the reverb panel's screen and the room selector with injected clicks, drags and wheel
 * moves, and reads the result from the "room" parameter and the shown text. Both widgets step
 * through the rooms and wrap at the ends, but they differ in wheel direction and in where their
 * menus start. Wheel, drag and arrow results are read directly after the input, while a menu's
 * answer arrives through the message loop and has to be waited for. Menus are answered by a
 * scripted presenter, which needs its answer before the menu is opened. The tablet host flag is
 * set before the widget is built.
 */
#include "PanelFixture.h"

#include <DeclarativeTestSupport.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/ListedValues.h>
#include <VxGUI/Reverb.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <climits>

using paneltest::itemsOf;
using paneltest::PanelTest;
using testsupport::InputInjector;
using testsupport::Snapshot;

namespace
{
/** A room parameter with the given range next to the reverb's switch. */
juce::String reverbSet (int min, int max, int room, int onOff = 1)
{
    // The quote just before each closing )" belongs to the XML and opens the attribute's value;
    // the next piece starts with the quote that ends it. The numbers go in as they are, without a
    // check that room lies between min and max.
    return R"(<parameter-set name="reverb">
        <parameter name="on-off" type="int" min="0" max="1" value=")" + juce::String (onOff) + R"("/>
        <parameter name="room" type="int" min=")" + juce::String (min) + "\" max=\"" + juce::String (max) + "\" value=\""
           + juce::String (room) + R"("/>
        <parameter name="dry-wet" type="int" min="0" max="127" value="32"/>
      </parameter-set>)";
}

// Puts a section into a parent component with an input injector on that parent. The arguments go
// on to the section's constructor, and the section has to have its size by the end of it, because
// the parent is sized from it.
template <class Section>
struct OnScreen
{
    template <class... Args>
    explicit OnScreen (Args&&... args) : section (std::forward<Args> (args)...)
    {
        // The 20 extra pixels leave a margin of 10 on each side of the section, which is placed at
        // (10, 10) below.
        window.setBounds (30, 30, section.getWidth() + 20, section.getHeight() + 20);
        section.setTopLeftPosition (10, 10);
        window.addAndMakeVisible (section);
    }

    // The order of these members matters: the injector takes the window when it is made, so the
    // window comes first. Destruction runs backwards, so the injector and the section go before
    // the window.
    juce::Component window;
    Section section;
    InputInjector input { window };
};

using ReverbOnScreen = OnScreen<gui::Reverb>;
using SelectorOnScreen = OnScreen<gui::RoomSelector>;

// The point is in the component's own coordinates, which is how it is passed to the injector
// together with that component.
juce::Point<float> centreOf (const juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }
} // namespace

TEST_F (PanelTest, TheReverbScreenNamesTheRoomInTheScreenFontAndFollowsIt)
{
    auto& reverb = set (lunet, "simulation/reverb");
    auto& room = intParameter (reverb, "room");
    intParameter (reverb, "on-off").setValue (1);
    // The switch and the room are set before the panel is built, so the checks up to the next
    // setValue cover the starting state and not a reaction to a change.
    room.setValue (4);
    gui::Reverb panel (reverb, "common_flightcase/reverb", "reverb.vxcd");
    auto* screen = panel.getScreen();
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>());

    auto* placeholder = panel.findChildByName ("screen");
    ASSERT_NE (placeholder, nullptr);
    // The mockup's child named "screen" only marks the place. The real screen takes over its
    // bounds and lies in front of all other children, as the last index shows.
    EXPECT_EQ (screen->getBounds(), placeholder->getBounds());
    EXPECT_EQ (panel.getIndexOfChildComponent (screen), panel.getNumChildComponents() - 1);
    EXPECT_EQ (screen->getText(), pack.getMessages().getString ("Common/RoomNames/4"));
    EXPECT_EQ (screen->getFont().getHeight(), 19.0f);
    EXPECT_TRUE (screen->getFont().getTypefaceName().containsIgnoreCase ("Mono")) << screen->getFont().getTypefaceName();
    EXPECT_EQ (screen->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (screen->getAlpha(), 1.0f);

    room.setValue (7);
    // The text follows the parameter within setValue; the message loop is not run in between.
    EXPECT_EQ (screen->getText(), screen->getRoomName (7));

    // The name is drawn in white on the panel.
    const testsupport::Snapshot snapshot (panel, screen->getBounds());
    EXPECT_TRUE (snapshot.regionContains (screen->getBounds(), juce::Colours::white, 40));
}

TEST_F (PanelTest, TheReverbScreenWheelStepsBackOnWheelUpAndWraps)
{
    guitest::ParameterSetFixture reverb (reverbSet (0, 5, 3));
    auto& room = reverb.intParameter ("room");
    ReverbOnScreen screen (reverb.get(), "common_flightcase/reverb", "reverb.vxcd");
    auto& label = *screen.section.getScreen();

    struct Case
    {
        int from;
        float deltaY;
        int to;
    };
    // A wheel up of 1.0 takes 3 to 2 and wraps 0 to 5; a wheel down takes 3 to 4 and wraps 5 to 0.
    for (const auto& c : std::vector<Case> { { 3, 1.0f, 2 }, { 0, 1.0f, 5 }, { 5, -1.0f, 0 }, { 3, -1.0f, 4 } })
    {
        room.setValue (c.from);
        screen.input.wheel (label, centreOf (label), 0.0f, c.deltaY);
        EXPECT_EQ (room.getValue(), c.to) << c.from << " " << c.deltaY;
    }

    // The wheel does not look at the switch.
    reverb.intParameter ("on-off").setValue (0);
    room.setValue (3);
    // The handler is called directly with a wheel up of 1.0, without the injector. The room goes
    // from 3 to 2, just as it does while the reverb is on.
    label.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &label, &label, juce::Time(), {}, juce::Time(), 1, false),
                          juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    EXPECT_EQ (room.getValue(), 2);
}

TEST_F (PanelTest, TheReverbScreenSwipesOnTabletsOnly)
{
    guitest::ParameterSetFixture reverb (reverbSet (0, 5, 5));
    auto& room = reverb.intParameter ("room");
    // Each pass sets the host type, resets the room and builds a new screen, so that nothing
    // carries over from the tablet pass to the desktop pass.
    for (const char* host : { "tablet", "desktop" })
    {
        SCOPED_TRACE (host);
        env.getFeatureFlags().set ("FakeHostType", host);
        room.setValue (5);
        ReverbOnScreen screen (reverb.get(), "common_flightcase/reverb", "reverb.vxcd");
        auto& label = *screen.section.getScreen();
        const auto start = centreOf (label) + juce::Point<float> (40, 0);
        // The drag runs 80 pixels to the left across the centre, with 2 pixels of vertical drift.
        // On a tablet that is one step forwards, and from the highest room, 5, it wraps to 0. On
        // the desktop the room stays at 5.
        screen.input.drag (label, start, start - juce::Point<float> (80, 2));
        EXPECT_EQ (room.getValue(), juce::String (host) == "tablet" ? 0 : 5);
    }
}

TEST_F (PanelTest, TheReverbScreenListsRoomsFromZeroToTheHighestWhileOn)
{
    guitest::ParameterSetFixture reverb (reverbSet (2, 5, 3));
    auto& room = reverb.intParameter ("room");
    auto& onOff = reverb.intParameter ("on-off");
    ReverbOnScreen screen (reverb.get(), "common_flightcase/reverb", "reverb.vxcd");
    auto& label = *screen.section.getScreen();
    guitest::ScriptedMenuPresenter menus;

    // Item ids are the room number plus 1, because a JUCE menu reports 0 when it is dismissed. Id
    // 6 therefore picks room 5.
    menus.answerWith (6);
    screen.input.click (label, centreOf (label));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return room.getValue() == 5; }));
    const auto items = itemsOf (menus.getLastMenu());
    ASSERT_EQ (items.size(), 6u); // 0 to 5, though the room starts at 2
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (items[(size_t) i], std::make_pair (i + 1, label.getRoomName (i)));
    EXPECT_EQ (menus.getLastOptions().getTargetScreenArea(), label.getScreenBounds());

    // Switched off: dimmed, disabled, and a tap opens nothing; switched on again: back.
    onOff.setValue (0);
    EXPECT_NEAR (label.getAlpha(), gui::Reverb::Screen::offOpacity, 1.0f / 255); // kept as 8 bits
    EXPECT_FALSE (label.isEnabled());
    // An answer of 1 would select room 0, so a menu opened by mistake would show both in the count
    // and in the room.
    menus.answerWith (1);
    screen.input.click (label, centreOf (label));
    // The direct call has to be refused as well as the tap. The loop then runs for a moment so
    // that a menu opened late would be counted; the one menu counted below is the earlier one.
    label.selectNewRoom();
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (menus.getNumShown(), 1);
    EXPECT_EQ (room.getValue(), 5);

    onOff.setValue (1);
    EXPECT_EQ (label.getAlpha(), 1.0f);
    EXPECT_TRUE (label.isEnabled());
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::white);
}

TEST_F (PanelTest, TheSwitchedOffReverbScreenStillReadsItsRoomDimmed)
{
    // The last argument builds the set switched off, so the dimming has to come from the starting
    // state, not from a change of the switch.
    guitest::ParameterSetFixture reverb (reverbSet (0, 5, 0, 0));
    ReverbOnScreen screen (reverb.get(), "common_flightcase/reverb", "reverb.vxcd");
    auto& label = *screen.section.getScreen();
    ASSERT_FALSE (label.isEnabled());

    // White at 0.3 over the dark screen: the strokes of the name come out light grey, not
    // a shade off the screen's own black.
    const auto area = label.getBoundsInParent();
    const testsupport::Snapshot snapshot (screen.section, area);
    // White at 0.3 over black gives about 76 of 255 per channel. The limit of 65 lies a little
    // below that, so the full strokes count and the fainter edge pixels mostly do not.
    const auto lightGrey = [] (juce::Colour c) { return c.getRed() >= 65 && c.getGreen() >= 65 && c.getBlue() >= 65; };
    EXPECT_GE (snapshot.countPixelsWhere (area.reduced (4), lightGrey), 50); // inside the screen's frame

    reverb.intParameter ("on-off").setValue (1);
    // A second snapshot is needed, as the first one holds the dimmed picture.
    const testsupport::Snapshot lit (screen.section, area);
    EXPECT_TRUE (lit.regionContains (area, juce::Colours::white, 40));
}

TEST_F (PanelTest, TheRoomSelectorStepsWithItsArrowsAndTheWheelWrappingAround)
{
    guitest::ParameterSetFixture reverb (reverbSet (0, 5, 5));
    auto& room = reverb.intParameter ("room");
    SelectorOnScreen screen (reverb.get());
    auto& selector = screen.section;
    EXPECT_EQ (selector.getWidth(), 400);
    EXPECT_EQ (selector.getHeight(), 100);
    EXPECT_EQ (selector.getRoomLabel().getText(), selector.getRoomName (5));

    // The right arrow steps forwards, and from the highest room, 5, it wraps to 0. The left arrow
    // then goes back over the same edge, 0 to 5, and makes a plain step to 4.
    screen.input.click (selector.getRightArrow());
    EXPECT_EQ (room.getValue(), 0);
    EXPECT_EQ (selector.getRoomLabel().getText(), selector.getRoomName (0));
    screen.input.click (selector.getLeftArrow());
    EXPECT_EQ (room.getValue(), 5);
    screen.input.click (selector.getLeftArrow());
    EXPECT_EQ (room.getValue(), 4);

    // Wheel up steps forwards here (the reverb screen steps back).
    room.setValue (3);
    screen.input.wheel (selector, { 20.0f, 90.0f }, 0.0f, 1.0f);
    EXPECT_EQ (room.getValue(), 4);
    screen.input.wheel (selector, { 20.0f, 90.0f }, 0.0f, -1.0f);
    EXPECT_EQ (room.getValue(), 3);

    // A drag on the desktop does nothing.
    screen.input.drag (selector, { 300.0f, 90.0f }, { 200.0f, 92.0f });
    EXPECT_EQ (room.getValue(), 3);

    // A change made elsewhere shows at once.
    room.setValue (1);
    EXPECT_EQ (selector.getRoomLabel().getText(), selector.getRoomName (1));
}

TEST_F (PanelTest, TheRoomSelectorSwipesOnTabletsForwardToTheLeft)
{
    env.getFeatureFlags().set ("FakeHostType", "tablet");
    guitest::ParameterSetFixture reverb (reverbSet (0, 5, 5));
    auto& room = reverb.intParameter ("room");
    SelectorOnScreen screen (reverb.get());
    // Both swipes cross the edge of the range: to the left 5 becomes 0, to the right 0 becomes 5
    // again.
    screen.input.drag (screen.section, { 300.0f, 90.0f }, { 200.0f, 92.0f });
    EXPECT_EQ (room.getValue(), 0);
    screen.input.drag (screen.section, { 200.0f, 90.0f }, { 300.0f, 92.0f });
    EXPECT_EQ (room.getValue(), 5);
}

TEST_F (PanelTest, TheRoomSelectorListsRoomsFromItsLowestToItsHighest)
{
    guitest::ParameterSetFixture reverb (reverbSet (1, 6, 2));
    auto& room = reverb.intParameter ("room");
    SelectorOnScreen screen (reverb.get());
    auto& selector = screen.section;
    guitest::ScriptedMenuPresenter menus;

    // Here the ids count from the lowest room: id 1 is room 1, so id 6 is room 6. On the reverb
    // screen, whose list starts at 0, the same id gives room 5.
    menus.answerWith (6);
    screen.input.click (selector.getChangeRoomButton());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return room.getValue() == 6; }));
    const auto items = itemsOf (menus.getLastMenu());
    ASSERT_EQ (items.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (items[(size_t) i], std::make_pair (i + 1, selector.getRoomName (i + 1)));
    EXPECT_EQ (menus.getLastOptions().getTargetScreenArea(), selector.getChangeRoomButton().getScreenBounds());

    menus.answerWith (1);
    // Opens the menu without the button. The room is 6 at this point, so the wait for 1 cannot end
    // before the answer has been applied.
    selector.showPopupMenu();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return room.getValue() == 1; }));
}

TEST_F (PanelTest, RoomListsEndAtTheLargestRoomNumberAndAreCapped)
{
    // A selector whose rooms end at the largest int lists them and sets the last one.
    guitest::ParameterSetFixture top (reverbSet (INT_MAX - 2, INT_MAX, INT_MAX - 2));
    auto& topRoom = top.intParameter ("room");
    SelectorOnScreen selector (top.get());
    guitest::ScriptedMenuPresenter menus;
    menus.answerWith (3);
    selector.section.showPopupMenu();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return topRoom.getValue() == INT_MAX; }));
    EXPECT_EQ (itemsOf (menus.getLastMenu()).size(), 3u);

    // The reverb screen's list from room 0 stops at the cap.
    guitest::ParameterSetFixture wide (reverbSet (0, INT_MAX, 3));
    auto& room = wide.intParameter ("room");
    ReverbOnScreen screen (wide.get(), "common_flightcase/reverb", "reverb.vxcd");
    // The highest id equals the cap, and as ids are the room plus 1 it selects the room one below
    // the cap.
    menus.answerWith (gui::maximumListedValues);
    screen.section.getScreen()->selectNewRoom();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return room.getValue() == gui::maximumListedValues - 1; }));
    EXPECT_EQ (itemsOf (menus.getLastMenu()).size(), (size_t) gui::maximumListedValues);
}

TEST_F (PanelTest, TheRoomSelectorLaysItselfOutForItsWidthOverATranslucentBox)
{
    guitest::ParameterSetFixture reverb (reverbSet (0, 5, 2));
    gui::RoomSelector selector (reverb.get());
    auto& button = selector.getChangeRoomButton();
    auto& left = selector.getLeftArrow();
    auto& right = selector.getRightArrow();
    auto& label = selector.getRoomLabel();
    EXPECT_EQ (label.getFont().getHeight(), 36.0f);
    // The label's top lies 15 pixels above the button's bottom edge (its centre is 10 below that
    // edge and half its height is 25), so it covers a strip of the button. It has to let clicks
    // through for the button to work there.
    bool clicks = true, childClicks = true;
    label.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
    // With empty pictures the position checks below could hold although there was nothing to see
    // or click.
    ASSERT_GT (button.getHeight(), 0);
    ASSERT_GT (left.getWidth(), 0);

    for (int width : { 400, 250 })
    {
        SCOPED_TRACE (width);
        // 400 is the width the selector is built with, so the first pass checks the layout from
        // construction, and the second checks that a real resize lays everything out again.
        selector.setSize (width, 100);
        EXPECT_EQ (button.getBounds().getCentre(), juce::Point<int> (width / 2, 40));
        const auto buttonCentreY = button.getY() + button.getHeight() / 2;
        // Each half is rounded down on its own, button and arrow alike, so the expected values
        // repeat that integer arithmetic instead of comparing centres.
        EXPECT_EQ (left.getPosition(), juce::Point<int> (0, buttonCentreY - left.getHeight() / 2));
        EXPECT_EQ (right.getPosition(), juce::Point<int> (width - right.getWidth(), buttonCentreY - right.getHeight() / 2));
        EXPECT_EQ (right.getRight(), width);
        EXPECT_EQ (label.getWidth(), width - left.getWidth() - right.getWidth());
        EXPECT_EQ (label.getHeight(), 50);
        EXPECT_EQ (label.getBounds().getCentre(), juce::Point<int> (width / 2, button.getBottom() + 10));
    }

    // Half-transparent black inside a half-transparent white outline, on a grey backdrop.
    juce::Image image (juce::Image::ARGB, 250, 100, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff808080));
        // A direct call to paint draws the selector's own box without its children, so no button
        // or label covers the sampled pixels. The block ends the graphics context before the image
        // is read.
        selector.paint (g);
    }
    const testsupport::Snapshot snapshot (image);
    // Half-transparent black over 0x80 leaves half of it, 0x40. Half-transparent white gives about
    // 0xc0 over the bare backdrop and about 0xa0 over the darkened box, so the outline passes the
    // limit of 0x90 below either way.
    EXPECT_TRUE (snapshot.regionIs ({ 100, 85, 30, 5 }, juce::Colour (0xff404040), 2)) << testsupport::Snapshot::describe (snapshot.pixelAt (110, 87));
    // The outline lies on the edge, lighter than the backdrop.
    EXPECT_EQ (snapshot.countPixelsWhere ({ 100, 0, 30, 1 }, [] (juce::Colour c) { return c.getRed() > 0x90; }), 30)
        << testsupport::Snapshot::describe (snapshot.pixelAt (110, 0));
}
