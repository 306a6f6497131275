/*
 * Builds the arcade, simulation and user-IR views over a simulated session and checks their
 * geometry, stacking order and visibility. Helpers find components by type, and a shared check
 * pins the frame common to the three layouts: the menu row, the room, the panel on the right, the
 * flight case at the bottom left and the container between them. Later tests change a parameter or
 * a resource file and look at the effect. A test that needs another mockup, or no rules, changes
 * the file before it constructs the view concerned.
 */
#include "VostrelViewFixture.h"

#include <OrrinetShell/vostrel/VisibilityDocument.h>
#include <OrrinetShell/vostrel/VostrelPlayModeViews.h>

#include <VxOrrinet/MainFlightCases.h>
#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/CabinetSelector.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>
#include <VxEcosystemGUI/UserIRCabinet.h>
#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MockupComponent.h>
#include <VxGUI/Reverb.h>
#include <VxGUI/arcade/ArcadeSections.h>
#include <VxGUI/editors/ParameterEditorBuilders.h>
#include <VxGUI/simulation/SimulationSections.h>

#include <testsupport/Snapshot.h>

#include <functional>

using vx::vostrel::VostrelArcadeComponent;
using vx::vostrel::VostrelSimulationComponent;
using vx::vostrel::VostrelUserIRComponent;
using vostreltest::VostrelViewFixture;

namespace
{
using R = juce::Rectangle<int>;
using P = juce::Point<int>;

/** Every component of the type below the root, in creation order, depth first. */
template <class T>
std::vector<T*> allBelow (const juce::Component& root)
{
    std::vector<T*> found;
    // The lambda calls itself, which needs a named std::function captured by reference; a plain
    // auto lambda could not refer to itself here.
    std::function<void (const juce::Component&)> visit = [&] (const juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // A match is stored before its own children are visited, so a parent precedes its
            // descendants, and the search goes on below a match. The root itself is never tested.
            if (auto* match = dynamic_cast<T*> (child))
                found.push_back (match);
            visit (*child);
        }
    };
    visit (root);
    return found;
}

// Looks at the directly owned children only, not at deeper levels. None gives null without a
// failure, so callers check the result; a second match records a failure and the later one is
// returned.
template <class T>
T* onlyChild (const gui::CompositeComponent& view)
{
    T* found = nullptr;
    for (const auto& child : view.getOwnedChildren())
        if (auto* match = dynamic_cast<T*> (child.get()))
        {
            EXPECT_EQ (found, nullptr) << typeid (T).name() << " twice";
            found = match;
        }
    return found;
}

/** The click-through container: the last owned plain composite of the view (the simulation's
    meters, built from their mockup, come before it). */
gui::CompositeComponent* containerOf (const gui::CompositeComponent& view)
{
    // The exact type is compared because a dynamic_cast would also accept classes derived from the
    // composite. Each match replaces the one before, which is how the last one wins, and the exact
    // match makes the static_cast valid.
    gui::CompositeComponent* found = nullptr;
    for (const auto& child : view.getOwnedChildren())
        if (typeid (*child) == typeid (gui::CompositeComponent))
            found = static_cast<gui::CompositeComponent*> (child.get());
    return found;
}

/** The view's flight case, of whichever play mode. */
const juce::Component* flightCaseOf (const gui::CompositeComponent& view)
{
    for (const auto& child : view.getOwnedChildren())
        if (dynamic_cast<remote::ArcadeMainFlightCase*> (child.get()) != nullptr || dynamic_cast<remote::SimulationMainFlightCase*> (child.get()) != nullptr
            || dynamic_cast<remote::UserIRMainFlightCase*> (child.get()) != nullptr)
            return child.get();
    return nullptr;
}

/** The generated editor and caption captioned so in the panel, or nulls. */
const gui::ParametersEditorBuilder::ComponentAndLabel* editorCaptioned (const gui::MockupComponent& panel, const juce::String& caption)
{
    // The caption must equal the label text exactly, and pairs without a label are skipped. The
    // first match in depth-first order is returned.
    for (auto* editors : allBelow<gui::ParametersEditorBuilder> (panel))
        for (const auto& pair : editors->getEditors())
            if (pair.label != nullptr && pair.label->getText() == caption)
                return &pair;
    return nullptr;
}

/** What the three views share: the row above the room, the panel on the right edge, the
    container between the flight case and the panel. */
void expectVostrelFrame (const gui::CompositeComponent& view, int containerY, int containerHeight)
{
    auto* bar = dynamic_cast<gui::IntParameterMenubar*> (view.getOwnedChildren().front().get());
    ASSERT_NE (bar, nullptr) << "the menu row is the first child";
    EXPECT_EQ (bar->getBounds(), R (0, 0, 2412, 48));
    EXPECT_EQ (view.getIndexOfChildComponent (bar), 0) << "drawn first: nothing it covers";

    auto* room = onlyChild<remote::RoomComponent> (view);
    ASSERT_NE (room, nullptr);
    // The row and the room together fill the view: 48 + 1357 = 1405. A change to the row height
    // has to move the room and shrink it by the same amount.
    EXPECT_EQ (room->getBounds(), R (0, 48, 2412, 1357));

    auto* panel = onlyChild<gui::MockupComponent> (view);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getResourceFolder(), "");
    EXPECT_GT (panel->getWidth(), 0);
    // The panel's width comes from its mockup, so only its right edge is fixed: a panel 440 px
    // wide would start at x 1972.
    EXPECT_EQ (panel->getPosition(), P (2412 - panel->getWidth(), 48));
    EXPECT_EQ (panel->getRight(), view.getWidth());

    auto* container = containerOf (view);
    ASSERT_NE (container, nullptr);
    auto* flightCase = flightCaseOf (view);
    ASSERT_NE (flightCase, nullptr);
    EXPECT_EQ (flightCase->getPosition(), P (0, view.getHeight() - flightCase->getHeight()));
    // The container takes what the flight case and the panel leave: with widths of 1100 and 440,
    // it starts at x 1100 and is 2412 - 1100 - 440 = 872 px wide. Its vertical span is passed in
    // because the simulation's container starts at the top of the view, while the other two start
    // below the menu row.
    EXPECT_EQ (container->getBounds(), R (flightCase->getWidth(), containerY, 2412 - flightCase->getWidth() - panel->getWidth(), containerHeight));
    // Both flags start with the opposite of the expected value, so a call that left them untouched
    // would fail the checks.
    bool clicksOnItself = true, clicksOnChildren = false;
    container->getInterceptsMouseClicks (clicksOnItself, clicksOnChildren);
    EXPECT_FALSE (clicksOnItself) << "clicks pass through it";
    EXPECT_TRUE (clicksOnChildren);
    EXPECT_TRUE (container->isVisible());

    EXPECT_TRUE (allBelow<ecosystemgui::CabinetInfoDisplay> (view).empty()) << "no cabinet information panel";
}

/** Writes the view as a PNG into $VX_VIEW_SNAPSHOT_FOLDER, when set, to look at. */
void keepPicture (juce::Component& view, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_VIEW_SNAPSHOT_FOLDER", {});
    if (folder.isNotEmpty())
        testsupport::Snapshot (view).saveAsPng (juce::File (folder).getChildFile (name + ".png"));
}
} // namespace

TEST (VostrelPlayModeViews, TheArcadeViewStacksTheMenuRowAboveTheRoomWithTheChoosersBetweenFlightCaseAndPanel)
{
    VostrelViewFixture f;
    ASSERT_TRUE (f.isOpen());
    VostrelArcadeComponent view (*f.session, f.menu());
    EXPECT_EQ (view.getBounds(), R (0, 0, 2412, 1405));
    EXPECT_EQ (view.getName(), "");
    EXPECT_EQ (view.getResourceFolder(), "");
    EXPECT_FALSE (view.isOpaque());
    // Addresses are compared: the view must expose the unit's own parameter set, not an equal one.
    EXPECT_EQ (&view.getParameterSet(), &f.unitSet());
    expectVostrelFrame (view, 48, 1357);
    ASSERT_NE (onlyChild<remote::ArcadeMainFlightCase> (view), nullptr);

    auto* container = containerOf (view);
    // A fatal assertion in the frame check returns from that helper only and this test runs on, so
    // the container is checked again before it is used.
    ASSERT_NE (container, nullptr);
    const auto c = container->getBounds();
    auto* roomSelector = onlyChild<gui::RoomSelector> (*container);
    ASSERT_NE (roomSelector, nullptr);
    // Children of the container have coordinates relative to it, so the middle is half its width,
    // wherever the container starts in the view.
    EXPECT_EQ (roomSelector->getBounds().getCentre(), P (c.getWidth() / 2, 100));
    auto* cabinets = onlyChild<ecosystemgui::CabinetSelector> (*container);
    ASSERT_NE (cabinets, nullptr);
    EXPECT_EQ (cabinets->getBottom(), 1181);
    auto* microphones = onlyChild<ecosystemgui::MicSelector> (view);
    ASSERT_NE (microphones, nullptr) << "on the view, over the container";
    // The microphones are owned by the view, so the container's origin has to be added. With a
    // container at x 1100, y 48 and 872 px wide, they stand at x 1100 + 436 - 250 = 1286 and y 48
    // + 1047 = 1095.
    EXPECT_EQ (microphones->getPosition(), P (c.getX() + c.getWidth() / 2 - 250, c.getY() + 1047));

    auto* cart = onlyChild<ecosystemgui::CartActionsComponent> (*container);
    auto* preview = onlyChild<ecosystemgui::PreviewCabActionsComponent> (*container);
    ASSERT_TRUE (cart != nullptr && preview != nullptr);
    EXPECT_EQ (cart->getPosition(), P (1400, 900));
    EXPECT_EQ (cart->getWidth(), 237);
    EXPECT_EQ (preview->getPosition(), P (1400, cart->getBottom() + 50));
    EXPECT_FALSE (cart->isVisible());

    auto* silence = onlyChild<ecosystemgui::SilenceIndicator> (*container);
    ASSERT_NE (silence, nullptr);
    EXPECT_FALSE (silence->isVisible());
    EXPECT_EQ (silence->getBounds().getCentre(), P (c.getWidth() / 2, c.getHeight() / 2));
    // JUCE draws children in index order, so the last index is on top.
    EXPECT_EQ (container->getIndexOfChildComponent (silence), container->getNumChildComponents() - 1) << "above the rest";

    keepPicture (view, "vostrel_arcade");
}

TEST (VostrelPlayModeViews, TheSimulationViewCoversTheFullHeightWithItsMetersRecordingSetAndCartBelowTheMenuRow)
{
    VostrelViewFixture f;
    ASSERT_TRUE (f.isOpen());
    VostrelSimulationComponent view (*f.session, f.menu());
    EXPECT_EQ (view.getBounds(), R (0, 0, 2412, 1405));
    EXPECT_TRUE (view.isOpaque());
    EXPECT_EQ (view.getName(), "");
    // This container covers the full height and so reaches under the menu row. Positions inside it
    // that must clear the row therefore include its 48 px, as the cart's does below.
    expectVostrelFrame (view, 0, 1405);

    auto* container = containerOf (view);
    ASSERT_NE (container, nullptr);
    const auto c = container->getBounds();

    // The meters are built straight into the view, bound to the simulation's set.
    auto* meters = view.findChildByName<gui::CompositeComponent> ("vumeter");
    ASSERT_NE (meters, nullptr);
    EXPECT_EQ (meters->getParentComponent(), &view);
    // The meters and the panel are both children of the view, so their bounds share one coordinate
    // system and can be compared directly.
    EXPECT_TRUE (view.getLocalBounds().contains (meters->getBounds()));
    EXPECT_FALSE (meters->getBounds().intersects (onlyChild<gui::MockupComponent> (view)->getBounds()));
    EXPECT_NE (view.findChildByName<juce::Component> ("vumeter/output"), nullptr);

    auto* recordingSet = onlyChild<ecosystemgui::simulation::RecordingSet> (*container);
    ASSERT_NE (recordingSet, nullptr);
    // A second recording set, built outside the view, tells which position the component takes by
    // itself. The one in the view must be 10 px right of and 600 px below that, so the test holds
    // no copy of the component's own origin.
    const ecosystemgui::simulation::RecordingSet alone (f.set ("simulation"), f.set ("simulation/miking"), "simulation-mic-placement",
                                                        *f.session->getCabinetHandler (0));
    EXPECT_EQ (recordingSet->getPosition(), alone.getPosition() + P (10, 600));
    EXPECT_NE (view.getShadowColorSetter(), nullptr);

    auto* cart = onlyChild<ecosystemgui::CartActionsComponent> (*container);
    auto* preview = onlyChild<ecosystemgui::PreviewCabActionsComponent> (*container);
    ASSERT_TRUE (cart != nullptr && preview != nullptr);
    EXPECT_EQ (cart->getWidth(), 237);
    // In a container 872 px wide the cart would end at x 862 and, being 237 px wide, start at x
    // 625. The preview actions and the microphone switcher continue the column from the same left
    // edge, each 50 px below the one before.
    EXPECT_EQ (cart->getRight(), c.getWidth() - 10) << "10 px inside the container";
    EXPECT_EQ (cart->getY(), 48 + 30) << "30 px below the menu row";
    EXPECT_EQ (preview->getBounds().getTopLeft(), P (cart->getX(), cart->getBottom() + 50));

    auto* switcher = onlyChild<ecosystemgui::MicrophoneSwitcher> (*container);
    ASSERT_NE (switcher, nullptr);
    EXPECT_EQ (switcher->getPosition(), P (preview->getX(), preview->getBottom() + 50));
    EXPECT_NE (onlyChild<ecosystemgui::SilenceIndicator> (*container), nullptr);

    auto* flightCase = onlyChild<remote::SimulationMainFlightCase> (view);
    ASSERT_NE (flightCase, nullptr);
    EXPECT_TRUE (allBelow<gui::simulation::PowerAmplifier> (*flightCase).empty()) << "no power amplifier";

    keepPicture (view, "vostrel_simulation");
}

TEST (VostrelPlayModeViews, TheUserIRViewPutsItsTwoCabinetsOnOneRowBetweenFlightCaseAndPanel)
{
    VostrelViewFixture f;
    ASSERT_TRUE (f.isOpen());
    VostrelUserIRComponent view (*f.session, f.menu());
    EXPECT_EQ (view.getBounds(), R (0, 0, 2412, 1405));
    EXPECT_EQ (view.getResourceFolder(), "user-ir");
    expectVostrelFrame (view, 48, 1357);
    EXPECT_EQ (onlyChild<gui::MockupComponent> (view)->getResourceFolder(), "") << "the panel has a name of its own";

    auto* container = containerOf (view);
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (container->getResourceFolder(), "user-ir");
    auto cabinets = allBelow<ecosystemgui::UserIRCabinet> (*container);
    ASSERT_EQ (cabinets.size(), 2u);
    const auto w = cabinets[0]->getWidth();
    // Two cabinets leave three equal gaps. With a container of 872 px and cabinets of 300 px the
    // gap is 272 / 3 = 90 after integer division, and the centres fall at 90 + 150 = 240 and 180 +
    // 450 = 630. The expected values must round the same way as the layout.
    const auto gap = (container->getWidth() - 2 * w) / 3;
    EXPECT_EQ (cabinets[0]->getBounds().getCentre(), P (gap + w / 2, 800));
    EXPECT_EQ (cabinets[1]->getBounds().getCentre(), P (2 * gap + 3 * w / 2, 800));

    auto* flightCase = onlyChild<remote::UserIRMainFlightCase> (view);
    ASSERT_NE (flightCase, nullptr);
    EXPECT_TRUE (allBelow<gui::simulation::PowerAmplifier> (*flightCase).empty()) << "no power amplifier";
    EXPECT_TRUE (allBelow<ecosystemgui::SilenceIndicator> (view).empty());
    EXPECT_TRUE (allBelow<ecosystemgui::CartActionsComponent> (view).empty());

    keepPicture (view, "vostrel_user_ir");
}

TEST (VostrelPlayModeViews, TheVisibilityRulesHideTheSpaceEditorUntilAnotherVoicingIsChosen)
{
    VostrelViewFixture f;
    ASSERT_TRUE (f.isOpen());
    // Voicing 0 is the value for which the rules hide the space editor. It is set before the views
    // are built, so the first loop checks their initial state rather than a reaction to a change.
    f.parameter ("mockup/voicing").setValue (0);

    // Returns the space editor and the voicing editor of a view, with null for one that is not
    // found, so callers must test the pointers before using them.
    auto editorsOf = [&f] (const gui::CompositeComponent& view) -> std::pair<const juce::Component*, const juce::Component*>
    {
        auto* panel = onlyChild<gui::MockupComponent> (view);
        if (panel == nullptr)
            return {};
        auto* space = editorCaptioned (*panel, "Space");
        auto* voicing = editorCaptioned (*panel, "Voicing");
        return { space != nullptr ? space->component.get() : nullptr, voicing != nullptr ? voicing->component.get() : nullptr };
    };

    VostrelArcadeComponent arcade (*f.session, f.menu());
    VostrelSimulationComponent simulation (*f.session, f.menu());
    VostrelUserIRComponent userIR (*f.session, f.menu());
    for (const auto* view : std::initializer_list<const gui::CompositeComponent*> { &arcade, &simulation, &userIR })
    {
        const auto [space, voicing] = editorsOf (*view);
        ASSERT_TRUE (space != nullptr && voicing != nullptr);
        EXPECT_FALSE (space->isVisible()) << "hidden by the rules";
        EXPECT_TRUE (voicing->isVisible());
    }
    // The same three views must follow the change without being rebuilt. The loop above has
    // already asserted that their editors exist, so the pointers are used here without another
    // test.
    f.parameter ("mockup/voicing").setValue (2);
    for (const auto* view : std::initializer_list<const gui::CompositeComponent*> { &arcade, &simulation, &userIR })
        EXPECT_TRUE (editorsOf (*view).first->isVisible());

    // Without the rules every editor shows.
    f.parameter ("mockup/voicing").setValue (0);
    // Voicing is back at 0, where the rules would hide the editor, so a visible one shows that no
    // rules apply. The file goes before a new view is constructed; the three older views are not
    // looked at again.
    f.environment.getGui().getResourceFolder().getChildFile (vx::vostrel::visibilityDocumentPath).deleteFile();
    VostrelArcadeComponent withoutRules (*f.session, f.menu());
    const auto [space, voicing] = editorsOf (withoutRules);
    ASSERT_NE (space, nullptr);
    EXPECT_TRUE (space->isVisible());
    // A missing document counts as a warning, not an error. Only errors that mention the Vostrel
    // fail the test, so unrelated ones in the log do not disturb it.
    for (const auto& error : f.environment.getGui().getLoggedErrors())
        EXPECT_FALSE (error.containsIgnoreCase ("vostrel")) << error;
}

TEST (VostrelPlayModeViews, AMockupPanelWiderThanTheSpaceRightOfTheFlightCaseLeavesAContainerOfWidthZero)
{
    VostrelViewFixture f;
    ASSERT_TRUE (f.isOpen());
    // Written before the views are constructed, so that their panels are built from this 2000 px
    // wide mockup.
    f.environment.getGui().writeResource ("ui/default/" + juce::String (vx::vostrel::mockupFile),
                                          R"(<mockup><component template="Place" name="mockup" x="0" y="0" w="2000" h="300"/></mockup>)");

    VostrelArcadeComponent arcade (*f.session, f.menu());
    VostrelSimulationComponent simulation (*f.session, f.menu());
    VostrelUserIRComponent userIR (*f.session, f.menu());
    for (const auto* view : std::initializer_list<const gui::CompositeComponent*> { &arcade, &simulation, &userIR })
    {
        auto* panel = onlyChild<gui::MockupComponent> (*view);
        auto* container = containerOf (*view);
        ASSERT_TRUE (panel != nullptr && container != nullptr);
        EXPECT_EQ (panel->getWidth(), 2000);
        // 2412 - 2000 = 412. With a flight case wider than that, the plain subtraction for the
        // container would go below zero, so its width must stop at 0 while its x stays put.
        EXPECT_EQ (panel->getX(), 412);
        EXPECT_EQ (container->getWidth(), 0);
        EXPECT_EQ (container->getX(), flightCaseOf (*view)->getWidth()) << "it still starts after the flight case";
    }
}

TEST (VostrelPlayModeViews, TheSpaceBetweenFlightCaseAndPanelIsNeverNegative)
{
    // Only the horizontal span is computed, so y and height are zero in each expected rectangle.
    struct Case
    {
        int left, width, flightCase, panel;
        R expected;
    };
    // The start is the left edge plus the flight case, capped at the strip's width: 30 + 400 =
    // 430, but 3000 is cut to 2412. The width is the remainder, never below zero: 1000 - 400 - 100
    // = 500, while 2412 - 1100 - 2000 gives 0. A negative strip width counts as 0.
    const Case cases[] {
        { 0, 2412, 1100, 440, { 1100, 0, 872, 0 } },
        { 0, 2412, 1100, 2000, { 1100, 0, 0, 0 } },   // the panel reaches over the flight case
        { 0, 2412, 3000, 440, { 2412, 0, 0, 0 } },    // a flight case wider than the view
        { 0, 2412, 0, 0, { 0, 0, 2412, 0 } },
        { 30, 1000, 400, 100, { 430, 0, 500, 0 } },  // a strip that starts inside the view
        { 0, -5, 100, 100, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vx::vostrel::spaceBetween (c.left, c.width, c.flightCase, c.panel), c.expected)
            << c.left << " " << c.width << " " << c.flightCase << " " << c.panel;
}

TEST (VostrelPlayModeViews, TheSimulationViewLetsGoOfTheRoomBeforeItsRecordingSet)
{
    VostrelViewFixture f;
    ASSERT_TRUE (f.isOpen());
    // The parameter is reached through the fixture and outlives the view, which is destroyed at
    // the end of the inner block. Anything the view attached to it must be gone by then.
    auto& room = f.parameter ("simulation/reverb/room");
    {
        VostrelSimulationComponent view (*f.session, f.menu());
        ASSERT_NE (view.getShadowColorSetter(), nullptr);
        room.setValue (3); // while the view lives, the setter recolours the shadow
    }
    // A setter left on the room would now reach a deleted recording set (the sanitizer's catch).
    room.setValue (5);
    room.setValue (1);
    // There is no value to compare: the test passes when the two changes above run without
    // touching freed memory.
    SUCCEED();
}

TEST (VostrelPlayModeViews, TheMenuRowAboveTheRoomShowsTheActiveEntryWhite)
{
    VostrelViewFixture f;
    ASSERT_TRUE (f.isOpen());
    // Selects entry 0 before the view is built, so its label is the active one in the picture and
    // label 1 is an idle one.
    f.menu().getParameter().setValue (0);
    VostrelArcadeComponent view (*f.session, f.menu());
    auto* bar = dynamic_cast<gui::IntParameterMenubar*> (view.getOwnedChildren().front().get());
    ASSERT_NE (bar, nullptr);
    auto* arcade = bar->getLabel (0);
    ASSERT_NE (arcade, nullptr);
    EXPECT_EQ (arcade->getX(), 0) << "the Vostrel's row starts at x 0";

    // The top 200 px hold the whole menu row and the start of the room. The picture and the bar
    // both begin at the view's origin, so label bounds can be used as picture coordinates
    // unchanged.
    const testsupport::Snapshot shot (view, R (0, 0, 2412, 200));
    EXPECT_TRUE (shot.regionContains (arcade->getBounds(), juce::Colours::white, 8));
    EXPECT_FALSE (shot.regionContains (arcade->getBounds(), juce::Colour (0xff746192), 8));
    EXPECT_TRUE (shot.regionContains (bar->getLabel (1)->getBounds(), juce::Colour (0xff746192), 8));
    // The room begins below the row: its picture is drawn there, not under the labels.
    const auto roomPicture = onlyChild<remote::RoomComponent> (view)->getRoomImage().getImage();
    ASSERT_TRUE (roomPicture.isValid());
    // Row 68 of the view must show row 20 of the room picture, since the room starts at y 48; x
    // needs no shift because the room starts at x 0.
    EXPECT_TRUE (testsupport::Snapshot::coloursMatch (shot.pixelAt (1200, 48 + 20), roomPicture.getPixelAt (1200, 20), 3));
}
