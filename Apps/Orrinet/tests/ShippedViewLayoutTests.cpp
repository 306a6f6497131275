// The play-mode views as the program shows them: built with the program's own pictures and
// layouts (none replaced by a test picture), every section must stand where a user can see and
// reach it.

#include "PlayModeViewFixture.h"
#include "orvel/OrvelFixtures.h"
#include "vostrel/VostrelViewFixture.h"

#include <OrrinetShell/DefaultPlayModeViews.h>
#include <OrrinetShell/OrvelArcadeComponent.h>
#include <OrrinetShell/OrvelRoomComponent.h>
#include <OrrinetShell/OrvelSimulationComponent.h>
#include <OrrinetShell/vostrel/VostrelPlayModeViews.h>

#include <VxOrrinet/MainFlightCases.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/UserIRCabinet.h>

#include <VxGUI/GenericKnob.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/Reverb.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
using juce::Rectangle;

/** Every descendant of the component of that type, in depth-first order. */
template <class T>
std::vector<T*> descendantsOfType (juce::Component& root)
{
    std::vector<T*> found;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* typed = dynamic_cast<T*> (child))
                found.push_back (typed);
            visit (*child);
        }
    };
    visit (root);
    return found;
}

/** Where the component shows in the view, through every transform between them. */
Rectangle<int> shownIn (juce::Component& view, juce::Component& component)
{
    return view.getLocalArea (&component, component.getLocalBounds());
}

::testing::AssertionResult apart (juce::Component& view, juce::Component& a, juce::Component& b)
{
    const auto first = shownIn (view, a), second = shownIn (view, b);
    if (first.intersects (second))
        return ::testing::AssertionFailure() << a.getName().quoted() << " at " << first.toString() << " overlaps " << b.getName().quoted()
                                             << " at " << second.toString();
    return ::testing::AssertionSuccess();
}

/** Puts a view on the desktop, as a unit window shows it, for as long as it lives: what shows
    and what a click reaches are only known there. */
struct OnDesktop
{
    explicit OnDesktop (juce::Component& view) : view_ (view)
    {
        view_.setVisible (true);
        view_.addToDesktop (0);
        testsupport::drainMessageQueue();
    }
    ~OnDesktop() { view_.removeFromDesktop(); }

    juce::Component& view_;
};

struct TesselViews : ::testing::Test, playmodetest::PlayModeViewFixture
{
    void SetUp() override { ASSERT_TRUE (openUnit ("tessel")); }
};

struct OrvelViews : ::testing::Test, orveltest::OrvelSession
{
    void SetUp() override { ASSERT_TRUE (opened && session->getCabinetHandler (1) != nullptr); }
};

struct VostrelViews : ::testing::Test, vostreltest::VostrelViewFixture
{
    void SetUp() override { ASSERT_TRUE (isOpen()); }
};
} // namespace

//==============================================================================
TEST_F (TesselViews, TheFlightCaseRunsTheViewsHeightAndLeavesTheRoomItsWidth)
{
    vx::ArcadeComponent arcade (*session, *menus);
    vx::SimulationComponent simulation (*session, *menus);
    vx::UserIRComponent userIR (*session, *menus);
    for (auto* view : { (gui::CompositeComponent*) &arcade, (gui::CompositeComponent*) &simulation, (gui::CompositeComponent*) &userIR })
    {
        const auto& pieces = view == &arcade ? arcade.getPieces() : view == &simulation ? simulation.getPieces() : userIR.getPieces();
        ASSERT_NE (pieces.flightCase, nullptr);
        // Under the menu bar from the view's top to its bottom: no strip of room above it.
        EXPECT_EQ (pieces.flightCase->getBounds(), Rectangle<int> (0, 0, 771, designHeight));
        // Every section stands inside the case, clear of its sides.
        for (auto* section : pieces.flightCase->getChildren())
        {
            if (section != pieces.flightCase->getChildComponent (0) && section->isVisible())
            {
                EXPECT_TRUE (Rectangle<int> (59, 0, 771 - 118, designHeight).contains (section->getBounds()))
                    << section->getName() << " at " << section->getBounds().toString();
            }
        }
    }
}

TEST_F (TesselViews, TheArcadeRoomSelectorStaysClearOfTheCabinetInformation)
{
    vx::ArcadeComponent view (*session, *menus);
    const OnDesktop shown (view);
    auto* information = view.getPieces().information;
    ASSERT_NE (information, nullptr);
    const auto selectors = descendantsOfType<gui::RoomSelector> (view);
    ASSERT_EQ (selectors.size(), 1u);
    EXPECT_TRUE (apart (view, *selectors[0], *information));
    EXPECT_TRUE (view.getLocalBounds().contains (shownIn (view, *selectors[0])));
}

TEST_F (TesselViews, TheUserImpulseResponseCabinetsStandApartWithRoomAroundThem)
{
    vx::UserIRComponent view (*session, *menus);
    auto cabinets = descendantsOfType<ecosystemgui::UserIRCabinet> (view);
    ASSERT_EQ (cabinets.size(), 2u);
    const auto first = shownIn (view, *cabinets[0]), second = shownIn (view, *cabinets[1]);
    const auto container = shownIn (view, *view.getPieces().container);
    EXPECT_GT (first.getX() - container.getX(), 20) << first.toString() << " in " << container.toString();
    EXPECT_GT (second.getX() - first.getRight(), 20) << first.toString() << " " << second.toString();
    EXPECT_GT (container.getRight() - second.getRight(), 20) << second.toString() << " in " << container.toString();
}

TEST_F (TesselViews, EveryPanelOfTheSimulationFlightCaseHasItsControls)
{
    // The strips, the preset level and the master level show controls, not empty plates.
    vx::SimulationComponent view (*session, *menus);
    auto& flightCase = *view.getPieces().flightCase;
    EXPECT_EQ (descendantsOfType<ecosystemgui::MicStrip> (flightCase).size(), 2u);
    for (auto* strip : descendantsOfType<ecosystemgui::MicStrip> (flightCase))
        EXPECT_EQ (descendantsOfType<gui::GenericKnob> (*strip).size(), 2u) << "distance and centre";
    for (const char* path : { "knobs/level", "meters/volume" })
    {
        bool found = false;
        for (auto* section : descendantsOfType<gui::CompositeComponent> (flightCase))
            found = found || section->findChildByName<juce::Component> (path) != nullptr;
        EXPECT_TRUE (found) << path;
    }
    // The reverb can be switched on: its room then reads in full on the screen.
    auto* reverb = descendantsOfType<gui::Reverb> (flightCase).front();
    auto* onOff = reverb->findChildByName<juce::Component> ("on-off");
    ASSERT_NE (onOff, nullptr);
    EXPECT_TRUE (onOff->isVisible());
    parameter ("simulation/reverb/on-off").setValue (1);
    auto* screen = descendantsOfType<gui::Reverb::Screen> (*reverb).front();
    EXPECT_TRUE (screen->isEnabled());
    EXPECT_FLOAT_EQ (screen->getAlpha(), 1.0f);
}

//==============================================================================
TEST_F (OrvelViews, TheArcadePresetPanelLeavesBothRoomArrowsFree)
{
    vx::OrvelArcadeComponent view (*session, menu());
    const OnDesktop shown (view);
    const auto panels = descendantsOfType<remote::PresetPanel> (view);
    ASSERT_EQ (panels.size(), 1u);
    const auto selectors = descendantsOfType<gui::RoomSelector> (view);
    ASSERT_EQ (selectors.size(), 2u);
    for (auto* selector : selectors)
        for (auto* arrow : { &selector->getLeftArrow(), &selector->getRightArrow(), &selector->getChangeRoomButton() })
        {
            EXPECT_TRUE (apart (view, *panels[0], *arrow));
            // What a click there reaches is the arrow itself.
            const auto centre = shownIn (view, *arrow).getCentre();
            auto* reached = view.getComponentAt (centre);
            EXPECT_TRUE (reached == arrow || arrow->isParentOf (reached)) << centre.toString() << " reaches "
                                                                          << (reached != nullptr ? reached->getName() : "nothing");
        }
}

TEST_F (OrvelViews, TheSimulationRoomsStandApartAboveAMixerRowFilledWithItsControls)
{
    vx::OrvelSimulationComponent view (*session, menu());
    const OnDesktop shown (view);
    const auto rooms = descendantsOfType<vx::OrvelRoomComponent> (view);
    ASSERT_EQ (rooms.size(), 2u);
    const auto first = rooms[0]->getBoundsInParent(), second = rooms[1]->getBoundsInParent();
    EXPECT_FALSE (first.intersects (second)) << first.toString() << " " << second.toString();
    const auto gap = Rectangle<int>::leftTopRightBottom (std::min (first.getRight(), second.getRight()), first.getY() + 100,
                                                         std::max (first.getX(), second.getX()), first.getY() + 200);
    ASSERT_GT (gap.getWidth(), 0);
    // The gap between them is drawn as a dark line that parts them, not one room over the other.
    const testsupport::Snapshot shot (view, gap);
    EXPECT_TRUE (shot.regionIs (gap, juce::Colours::black, 2))
        << testsupport::Snapshot::describe (shot.pixelAt (gap.getCentre()));

    const auto rows = descendantsOfType<vx::HorizontalFlightCase> (view);
    ASSERT_EQ (rows.size(), 1u);
    auto& row = *rows[0];
    for (const char* name : { "channel-0/output-level", "channel-0/pan", "channel-1/output-level", "channel-1/pan", "links/link-volume",
                              "links/link-pan" })
    {
        juce::Component* control = nullptr;
        for (auto* section : descendantsOfType<gui::CompositeComponent> (row))
            if (control == nullptr)
                control = section->findChildByName<juce::Component> (name);
        ASSERT_NE (control, nullptr) << name;
        EXPECT_TRUE (control->isShowing()) << name;
    }
    // The mixer panel is as high as the row of strips: no empty band under it.
    for (auto* child : row.getChildren())
        EXPECT_EQ (child->getHeight(), row.getHeight()) << child->getName();

    // The flight cases reach the view's foot: nothing undrawn below them.
    for (auto* flightCase : descendantsOfType<vx::OrvelSimulationFlightCase> (view))
        EXPECT_EQ (flightCase->getBottom(), view.getHeight()) << flightCase->getBounds().toString();
}

//==============================================================================
TEST_F (VostrelViews, TheSimulationFlightCaseFollowsTheMenuBarAndTheUnitsPanelIsTitledByItsLabel)
{
    vx::vostrel::VostrelSimulationComponent view (*session, menu());
    const OnDesktop shown (view);
    const auto bars = descendantsOfType<gui::IntParameterMenubar> (view);
    ASSERT_FALSE (bars.empty());
    const int menuBottom = bars[0]->getBottom();
    int cases = 0;
    for (auto* child : view.getChildren())
        if (auto* flightCase = dynamic_cast<remote::SimulationMainFlightCase*> (child))
        {
            ++cases;
            EXPECT_EQ (flightCase->getY(), menuBottom) << "no gap between the menu bar and the flight case";
            EXPECT_EQ (flightCase->getBottom(), view.getHeight());
        }
    EXPECT_EQ (cases, 1);

    juce::StringArray texts;
    for (auto* label : descendantsOfType<juce::Label> (view))
        if (label->isShowing())
            texts.add (label->getText());
    EXPECT_FALSE (texts.contains ("mockup")) << texts.joinIntoString ("|");
    EXPECT_TRUE (texts.contains ("Voicing")) << texts.joinIntoString ("|");
}

namespace
{
/** The relative luminance of a colour, as contrast ratios for text are reckoned. */
double luminance (juce::Colour colour)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const double s = channel / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The contrast between what a region shows most (its ground) and its brightest pixel (the
    text drawn on it). */
double textContrast (const testsupport::Snapshot& shot)
{
    std::map<juce::uint32, int> counts;
    juce::Colour brightest;
    const auto& image = shot.getImage();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            ++counts[pixel.getARGB()];
            if (luminance (pixel) > luminance (brightest))
                brightest = pixel;
        }
    const auto ground = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; });
    return contrastRatio (juce::Colour (ground->first), brightest);
}
} // namespace

TEST_F (VostrelViews, TheDisplaysTextsAreWholeAndReadable)
{
    // The unit's presets as a fresh unit names them.
    auto& presets = session->getDravon()->getPresetManager();
    std::vector<dravon::PresetDescriptor> names;
    for (int i = 0; i < session->getDravon()->getHardwareDescription().presetListSize; ++i)
        names.push_back ({ 0, "PRESET " + juce::String (i + 1) });
    presets.update (names);
    parameter ("preset/current").setValue (0);

    vx::vostrel::VostrelSimulationComponent view (*session, menu());
    const OnDesktop shown (view);

    // The preset's name and number, each in a snapshot of its own box: a letter the box cuts
    // touches its edge. Both stand in the middle of their box, their letters whole.
    const auto panels = descendantsOfType<remote::PresetPanel> (view);
    ASSERT_FALSE (panels.empty());
    auto& panel = *panels[0];
    for (auto* label : { &panel.getNameScreen().getLabel(), static_cast<juce::Label*> (&panel.getSlotScreen()) })
    {
        SCOPED_TRACE (label->getText());
        ASSERT_TRUE (label->getText().isNotEmpty());
        ASSERT_TRUE (label->isShowing());
        const testsupport::Snapshot shot (*label);
        const auto ink = shot.boundsOfPixelsOtherThan (juce::Colours::transparentBlack, 40);
        const auto where = ink.toString() + " in " + label->getLocalBounds().toString();
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getY(), 1) << "the tops are cut: " << where;
        EXPECT_LE (ink.getBottom(), label->getHeight() - 1) << "the feet are cut: " << where;
        EXPECT_LE (std::abs (ink.getY() - (label->getHeight() - ink.getBottom())), 4) << "not centred: " << where;
        EXPECT_GE (ink.getHeight(), 12) << where;
    }

    // The room's name on its screen, with the reverb off (dimmed) and on: readable in both.
    const auto screens = descendantsOfType<gui::Reverb::Screen> (view);
    ASSERT_EQ (screens.size(), 1u);
    auto& screen = *screens[0];
    auto& onOff = parameter ("simulation/reverb/on-off");
    double contrast[2] = {};
    for (const int on : { 0, 1 })
    {
        onOff.setValue (on);
        testsupport::drainMessageQueue();
        ASSERT_EQ (screen.isEnabled(), on != 0);
        contrast[on] = textContrast (testsupport::Snapshot (view, shownIn (view, screen)));
        EXPECT_GE (contrast[on], 4.5) << screen.getText() << (on != 0 ? " on" : " off");
    }
    EXPECT_LT (contrast[0], contrast[1]) << "switched off, the name is dimmed";
}
