/*
 * Tests how the strip and its selector helper turn clicks, wheel turns and swipes into menus and
 * steps through the handler's IRs. A strip is built from a mockup and a font written to the test's
 * resource folder, placed in a window and sent injected input; results are read from the handler's
 * current IR and from a shared record of the menus shown. Mute and, for swipes, the host type
 * decide whether input has an effect.
 */
#include <VxEcosystemGUI/UserIRSelectorHelper.h>
#include <VxEcosystemGUI/UserIRStrip.h>

#include "DeclarativeTestSupport.h"
#include "FakeImpulseResponseHandlers.h"
#include "GuiTestEnvironment.h"

#include <testsupport/FontFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using ecosystemgui::UserIRHandler;
using testsupport::InputInjector;

namespace
{
/** What the menus a builder made were asked to do; menus shown are kept here as they would
    keep themselves until closed. */
struct MenuRecord
{
    std::vector<juce::Component*> shownOn;
    std::vector<std::unique_ptr<ecosystemgui::UserIRPopupMenu>> open;
};

struct FakeMenu : ecosystemgui::UserIRPopupMenu
{
    explicit FakeMenu (MenuRecord& r) : record (&r) {}
    void show (juce::Component& component, bool deleteWhenClosed) override
    {
        EXPECT_TRUE (deleteWhenClosed);
        record->shownOn.push_back (&component);
        // The menu takes ownership of itself here, so the caller must give up its own pointer to
        // it, or it would be deleted twice.
        record->open.emplace_back (this);
    }
    MenuRecord* record; // which holds the menu once shown
};

struct FakeMenuBuilder : ecosystemgui::UserIRMenuBuilder
{
    explicit FakeMenuBuilder (std::shared_ptr<MenuRecord> r) : record (std::move (r)) {}
    std::unique_ptr<ecosystemgui::UserIRPopupMenu> createMenu() const override { return std::make_unique<FakeMenu> (*record); }
    // Shared with the fixture, so a test can still read the record after the builder has been
    // moved into a strip.
    std::shared_ptr<MenuRecord> record;
};

/** Three IRs ("Room" current), the strip mockup with a background and a screen place in a
    group, the screen font, and a "mute" parameter. */
class UserIRViews : public ::testing::Test
{
protected:
    UserIRViews()
    {
        guitest::registerDeclarativeBuilders();
        // The background gives the strip its 240 x 340 size. The group's origin is added to the
        // places inside it, so the screen at 10, 20 ends up at 20, 30.
        env.writeResource ("ui/default/strip/strip.vxcd", R"(<?xml version="1.0" encoding="UTF-8"?>
<mockup>
  <component type="Placeholder" name="background"><component-data><bounds x="0" y="0" w="240" h="340"/></component-data></component>
  <group name="main-group" type="Group">
    <layout-data><x-origin value="10"/><y-origin value="10"/></layout-data>
    <component-list>
      <component type="Placeholder" name="screen"><component-data><bounds x="10" y="20" w="200" h="40"/></component-data></component>
    </component-list>
  </group>
</mockup>)");
        testsupport::writeFontFixture ("DejaVuSansMono-Bold.ttf", env.getResourceFolder().getChildFile ("ui/default/strip/screen_font.ttf"));
        handler.addIR ("Room", UserIRHandler::Device);
        handler.addIR ("Hall", UserIRHandler::Device);
        handler.addIR ("Plate", UserIRHandler::Computer);
    }

    std::unique_ptr<ecosystemgui::UserIRStrip> makeStrip()
    {
        return std::make_unique<ecosystemgui::UserIRStrip> (strip.get(), "strip", handler, std::make_unique<FakeMenuBuilder> (menus),
                                                            "strip.vxcd");
    }

    /** The strip in a window on the desktop, for injected input. */
    struct Shown
    {
        // The window gets the strip's size, so nothing of it is cut off and points in the strip
        // are points in the window too.
        explicit Shown (std::unique_ptr<ecosystemgui::UserIRStrip> s) : view (std::move (s))
        {
            window.setBounds (view->getLocalBounds());
            window.addAndMakeVisible (*view);
        }
        // The window is declared second and so destroyed first; a juce parent does not own its
        // children, so the strip stays valid until its own pointer frees it.
        std::unique_ptr<ecosystemgui::UserIRStrip> view;
        juce::Component window;
    };

    juce::String current() const { return handler.getCurrentIR().name; }

    guitest::GuiTestEnvironment env;
    guitest::ParameterSetFixture strip { R"(<parameter-set name="strip">
        <parameter name="mute" type="int" min="0" max="1" value="0"/>
      </parameter-set>)" };
    ecosystemguitest::FakeUserIRHandler handler;
    std::shared_ptr<MenuRecord> menus = std::make_shared<MenuRecord>();
};

// Counts pixels more than half opaque and more than half bright. White text at full alpha counts,
// while at alpha 0.3, about 77 of 255, it stays under the 128 limit and gives 0.
int brightPixels (juce::Component& component)
{
    testsupport::Snapshot snapshot (component);
    return snapshot.countPixelsWhere (snapshot.getArea(), [] (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() > 0.5f; });
}
} // namespace

TEST_F (UserIRViews, TheStripTakesItsMockupsPlacesAndShowsTheIRNameInTheScreenFont)
{
    auto view = makeStrip();
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 240, 340));
    auto& screen = view->getScreen();
    EXPECT_EQ (screen.getBounds(), juce::Rectangle<int> (20, 30, 200, 40));
    EXPECT_EQ (screen.getLabel().getBounds(), screen.getLocalBounds());
    EXPECT_EQ (screen.getLabel().getText(), "Room");
    EXPECT_EQ (screen.getLabel().getFont().getTypefaceName(), "DejaVu Sans Mono");
    EXPECT_FLOAT_EQ (screen.getLabel().getFont().getHeight(), 15.0f);
    EXPECT_EQ (screen.getLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_GT (brightPixels (screen), 0);

    handler.toNext();
    EXPECT_EQ (screen.getLabel().getText(), "Hall");
}

TEST_F (UserIRViews, AMutedStripIsDimmedAndCannotChangeItsIR)
{
    Shown shown (makeStrip());
    auto& screen = shown.view->getScreen();
    InputInjector input (shown.window);
    auto& mute = strip.intParameter ("mute");

    mute.setValue (1);
    EXPECT_NEAR (screen.getLabel().getAlpha(), 0.3f, 0.01f);
    EXPECT_EQ (brightPixels (screen), 0) << "the name is drawn at alpha 0.3";
    // Unmuted, the click would open a menu and the wheel would step to Hall; the checks below need
    // both to have been ignored.
    input.click (screen);
    InputInjector::advanceClock (1000);
    input.wheel (screen, { 50, 20 }, 0.0f, 1.0f);
    EXPECT_TRUE (menus->shownOn.empty());
    EXPECT_EQ (current(), "Room");

    mute.setValue (0);
    EXPECT_FLOAT_EQ (screen.getLabel().getAlpha(), 1.0f);
    EXPECT_GT (brightPixels (screen), 0);
    input.click (screen);
    ASSERT_EQ (menus->shownOn.size(), 1u);
    EXPECT_EQ (menus->shownOn[0], &screen);
}

TEST_F (UserIRViews, TheStripsWheelStepsForwardWhenTurnedUp)
{
    Shown shown (makeStrip());
    InputInjector input (shown.window);
    auto& screen = shown.view->getScreen();

    // Up steps forward from Room to Hall. Two turns down go back to Room and then, past the start
    // of the list, to Plate at its end.
    input.wheel (screen, { 50, 20 }, 0.0f, 1.0f);
    EXPECT_EQ (current(), "Hall");
    input.wheel (screen, { 50, 20 }, 0.0f, -1.0f);
    input.wheel (screen, { 50, 20 }, 0.0f, -1.0f);
    EXPECT_EQ (current(), "Plate");
}

TEST_F (UserIRViews, OnTheDesktopADragDoesNothingAndATapOpensTheMenu)
{
    Shown shown (makeStrip());
    InputInjector input (shown.window);
    auto& screen = shown.view->getScreen();

    input.drag (screen, { 150, 20 }, { 20, 22 }, 8);
    input.drag (screen, { 20, 20 }, { 150, 22 }, 8);
    EXPECT_EQ (current(), "Room");
    EXPECT_TRUE (menus->shownOn.empty()) << "a drag is no tap";

    // Puts time between the drags and the click, so the click is taken on its own as a tap.
    InputInjector::advanceClock (1000);
    input.click (screen);
    EXPECT_EQ (menus->shownOn.size(), 1u);
}

TEST_F (UserIRViews, OnATabletASwipeStepsUnlessTheChannelIsMuted)
{
    // Set before the strip is built, so it holds from the start whenever the strip asks for the
    // host type.
    env.getFeatureFlags().set ("FakeHostType", "tablet");
    Shown shown (makeStrip());
    InputInjector input (shown.window);
    auto& screen = shown.view->getScreen();

    input.drag (screen, { 150, 20 }, { 20, 22 }, 8); // to the left: next
    EXPECT_EQ (current(), "Hall");
    InputInjector::advanceClock (1000);
    input.drag (screen, { 20, 20 }, { 150, 22 }, 8); // to the right: previous
    EXPECT_EQ (current(), "Room");

    // Once muted, the same swipe to the left that led to Hall must leave Room current.
    strip.intParameter ("mute").setValue (1);
    InputInjector::advanceClock (1000);
    input.drag (screen, { 150, 20 }, { 20, 22 }, 8);
    EXPECT_EQ (current(), "Room");
}

TEST_F (UserIRViews, TheHelperLeavesItsComponentWhenDestroyed)
{
    juce::Component target;
    target.setBounds (0, 0, 100, 40);
    InputInjector input (target);
    {
        // The helper lives only in this block, while target and handler outlive it. Its destructor
        // must stop listening to target, or the wheel below would step on from Hall to Plate and
        // the click would open a menu.
        ecosystemgui::UserIRSelectorHelper helper (handler, target, std::make_unique<FakeMenuBuilder> (menus), {});
        input.wheel (target, { 10, 10 }, 0.0f, 1.0f);
        EXPECT_EQ (current(), "Hall");
    }
    InputInjector::advanceClock (1000);
    input.wheel (target, { 10, 10 }, 0.0f, 1.0f);
    input.click (target);
    EXPECT_EQ (current(), "Hall");
    EXPECT_TRUE (menus->shownOn.empty());
}
