/*
 * Builds the three main flight case views on a simulated unit and checks which children they own,
 * which parameter sets those use and where they lie. Expected positions are computed rather than
 * written out: each section is built once alone to learn its own offset, and that is added to the
 * edge of the section before it, so one displaced section shows up where it occurs. Children are
 * found by their order in the view, which makes the order of construction part of what is tested.
 * Further tests render the view to see an overlay appear, add a microphone strip by hand, and
 * click strips to read their menus.
 */
#include "MenuTestSupport.h"
#include "ProgramLayouts.h"
#include "PresetViewFixtures.h"

#include <VxOrrinet/DefaultIRPopupMenu.h>
#include <VxOrrinet/MainFlightCases.h>
#include <VxOrrinet/PresetAndCabinetPanel.h>
#include <VxOrrinet/PresetAndIRPanel.h>

#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/UserIRStrip.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/Reverb.h>
#include <VxGUI/arcade/ArcadeSections.h>
#include <VxGUI/layout/ComponentTemplate.h>
#include <VxGUI/simulation/SimulationSections.h>

#include "DeclarativeTestSupport.h"

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using remote::ArcadeMainFlightCase;
using remote::SimulationMainFlightCase;
using remote::UserIRMainFlightCase;

namespace
{
/** A simulated Tessel with its own model, and the program's pictures, layouts and component
    templates, so that the views build their sections as the program does. */
struct FlightCaseFixture : presetviews::PresetViewFixture
{
    // The body runs after the base fixture and the layouts member have been constructed, and
    // before a test can build a view from the registered builders.
    FlightCaseFixture() { guitest::registerDeclarativeBuilders(); }

    // Root set of the unit. The paths given to set() are resolved from here, and tests compare its
    // address with that of a section's set.
    const model::ParameterSet& unitSet() const { return *session->getDravonModel()->getParameterSet(); }

    // Looks a set up by its path from the unit's root. Tests compare the address of the result
    // with the address a section reports, so they check identity and not equal contents.
    const model::ParameterSet& set (const juce::String& path) const
    {
        // A wrong path ends the test with an exception naming it, instead of a null dereference in
        // the middle of a comparison.
        auto found = unitSet().getParameterSetReference (path);
        if (found == nullptr)
            throw std::runtime_error (("no set " + path).toStdString());
        return *found;
    }

    // Reads a picture straight from the resource folder, independently of the view under test. A
    // missing or unreadable file gives an invalid image of zero size, not an exception.
    juce::Image picture (const juce::String& path)
    {
        return juce::ImageFileFormat::loadFrom (environment.getGui().getResourceFolder().getChildFile ("ui/default/" + path));
    }

    // Needs the environment of the base class, which is constructed before this member and
    // destroyed after it.
    orrinettest::ProgramLayouts layouts { environment, { "ui" } };
};

// Lists the children in the order the view owns them, as plain pointers that stay valid only while
// the view keeps those children. It is a copy, so a child added afterwards does not appear in it.
std::vector<juce::Component*> childrenOf (const gui::CompositeComponent& view)
{
    std::vector<juce::Component*> children;
    for (const auto& child : view.getOwnedChildren())
        children.push_back (child.get());
    return children;
}

// Gives null both when the index is past the end and when the child is of another type, so one
// null check after the call covers a missing section and a section out of order.
template <class T>
T* as (const std::vector<juce::Component*>& children, size_t index)
{
    return index < children.size() ? dynamic_cast<T*> (children[index]) : nullptr;
}

/** Where a section lies on its own, before a view moves it. */
template <class Section, class... Args>
juce::Point<int> ownPosition (Args&&... args)
{
    // The section is a temporary: its constructor sets the position, which is returned by value
    // before the section is destroyed. A view is expected to add its own offset to this, so a
    // section that places itself at (4, 1) and is moved by (59, 58) must lie at (63, 59).
    return Section (std::forward<Args> (args)...).getPosition();
}

// Parentheses keep the comma inside one macro argument. A braced point written directly in
// EXPECT_EQ would be split in two by the preprocessor.
juce::Point<int> at (int x, int y)
{
    return { x, y };
}

// Child bounds are relative to the view, so they are compared with its local bounds, which start
// at (0, 0). Touching an edge is allowed. The check is not fatal, so each child that sticks out is
// reported.
void expectInside (const gui::CompositeComponent& view)
{
    for (auto* child : childrenOf (view))
        EXPECT_TRUE (view.getLocalBounds().contains (child->getBounds()))
            << typeid (*child).name() << " at " << child->getBounds().toString() << " leaves the case";
}

/** The share of the area's pixels that match the picture laid at the area's top-left corner. */
double shareMatching (const testsupport::Snapshot& snapshot, juce::Rectangle<int> area, const juce::Image& picture)
{
    // Every fourth pixel in both directions is enough to tell two pictures apart and reads a
    // sixteenth of the area. The snapshot is read in view coordinates, the picture relative to the
    // area's corner.
    int matching = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 4)
        for (int x = area.getX(); x < area.getRight(); x += 4)
            if (testsupport::Snapshot::coloursMatch (snapshot.pixelAt (x, y), picture.getPixelAt (x - area.getX(), y - area.getY()), 2))
                ++matching;
    // Rounds up, to count the same grid points as the loops. A width of 10 is sampled at offsets
    // 0, 4 and 8, and (10 + 3) / 4 is 3.
    const int sampled = ((area.getWidth() + 3) / 4) * ((area.getHeight() + 3) / 4);
    // An empty area has no samples and counts as no match, which avoids dividing zero by zero.
    return sampled > 0 ? (double) matching / sampled : 0.0;
}
} // namespace

// Walks down the column and then along the lower row, deriving each expected position from the
// actual edge of the section before it. Both variants of the view go through the same checks,
// apart from the optional amplifier.
TEST (MainFlightCase, TheSimulationViewStacksItsSectionsUnderThePanelWithTheEqualiserFixedWithoutPowerAmplifier)
{
    FlightCaseFixture f;
    ASSERT_TRUE (f.isOpen());
    const auto casePicture = f.picture ("common_flightcase/flightcase.png");
    // The size of this picture is the size expected of the view, so an unreadable file has to stop
    // the test here.
    ASSERT_TRUE (casePicture.isValid());

    for (const bool withPowerAmplifier : { false, true })
    {
        SCOPED_TRACE (withPowerAmplifier ? "with power amplifier" : "without power amplifier");
        SimulationMainFlightCase view (*f.session, withPowerAmplifier);
        EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, casePicture.getWidth(), casePicture.getHeight()));
        EXPECT_EQ (view.getResourceFolder(), "");

        const auto children = childrenOf (view);
        // The power amplifier is the one optional child: background, panel, equaliser, reverb,
        // rack, monitor, two strips, disabled picture, preset level and master volume make 11, and
        // the amplifier makes 12.
        ASSERT_EQ (children.size(), withPowerAmplifier ? 12u : 11u);
        auto* background = as<gui::BackgroundImage> (children, 0);
        ASSERT_NE (background, nullptr);
        EXPECT_EQ (background->getBounds(), view.getLocalBounds());

        auto* panel = as<remote::PresetAndCabinetPanel> (children, 1);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getResourceFolder(), "cab-preset-panel");
        EXPECT_EQ (&panel->getParameterSet(), &f.unitSet());
        // The panel is rebuilt with the same arguments the view should have used, because its own
        // offset may depend on them.
        EXPECT_EQ (panel->getPosition(), at (59, 58) + ownPosition<remote::PresetAndCabinetPanel> (
                                                          *f.session, f.unitSet(), *f.session->getCabinetHandler (0),
                                                          f.parameter ("simulation/miking/on-off"), true, "cab-preset-panel"));

        // Index of the next expected child. It moves by one for each section read, so the sections
        // after the amplifier need no separate indices for the two variants.
        size_t next = 2;
        // Without an amplifier the equaliser stays at this fixed height, whatever the height of
        // the panel above it.
        auto eqY = 433;
        if (withPowerAmplifier)
        {
            auto* amplifier = as<gui::simulation::PowerAmplifier> (children, next++);
            ASSERT_NE (amplifier, nullptr);
            EXPECT_EQ (&amplifier->getParameterSet(), &f.set ("simulation/power-amp"));
            EXPECT_EQ (amplifier->getPosition(),
                       at (59, panel->getBottom() + 3)
                           + ownPosition<gui::simulation::PowerAmplifier> (f.set ("simulation/power-amp"), "common_flightcase/power-amp",
                                                                           "power_amplifier_simulation.vxcd"));
            // With an amplifier the equaliser follows it instead: an amplifier ending at 500 puts
            // the equaliser's offset at 503.
            eqY = amplifier->getBottom() + 3;
        }

        auto* equalizer = as<gui::Equalizer> (children, next++);
        ASSERT_NE (equalizer, nullptr);
        EXPECT_EQ (&equalizer->getParameterSet(), &f.set ("simulation/eq"));
        // Taking the section's own offset away leaves what the view added, so a failure prints the
        // view's offset directly.
        EXPECT_EQ (equalizer->getPosition() - ownPosition<gui::Equalizer> (f.set ("simulation/eq"), "common_flightcase/eq", "eq_simulation.vxcd"),
                   at (59, eqY));

        auto* reverb = as<gui::Reverb> (children, next++);
        ASSERT_NE (reverb, nullptr);
        EXPECT_EQ (&reverb->getParameterSet(), &f.set ("simulation/reverb"));
        EXPECT_EQ (reverb->getPosition(), at (59, equalizer->getBottom() + 3)
                                              + ownPosition<gui::Reverb> (f.set ("simulation/reverb"), "common_flightcase/reverb", "reverb.vxcd"));

        auto* rack = as<gui::BackgroundImage> (children, next++);
        ASSERT_NE (rack, nullptr);
        EXPECT_EQ (rack->getPosition(), at (59, reverb->getBottom() + 3));
        EXPECT_EQ (rack->getImage().getBounds(), f.picture ("common_flightcase/mixer_rack.png").getBounds());
        // Everything in the lower row is measured from the top of the rack, so a wrong rack
        // position is reported by the check above and not again by each control.
        const int rackY = rack->getY();

        auto* monitor = as<gui::MonoInputMonitor> (children, next++);
        ASSERT_NE (monitor, nullptr);
        EXPECT_EQ (&monitor->getParameterSet(), &f.set ("simulation/monitors/input"));
        // The monitor is set in 43 pixels from the rack's left edge. The strips then follow from
        // the monitor's right edge.
        EXPECT_EQ (monitor->getPosition(), at (rack->getX() + 43, rackY)
                                               + ownPosition<gui::MonoInputMonitor> (f.set ("simulation/monitors/input"),
                                                                                     "common_flightcase/input-monitor"));

        auto* firstStrip = as<ecosystemgui::MicStrip> (children, next++);
        auto* secondStrip = as<ecosystemgui::MicStrip> (children, next++);
        ASSERT_NE (firstStrip, nullptr);
        ASSERT_NE (secondStrip, nullptr);
        EXPECT_EQ (&firstStrip->getParameterSet(), &f.set ("simulation/miking/mic-1"));
        EXPECT_EQ (&secondStrip->getParameterSet(), &f.set ("simulation/miking/mic-2"));
        EXPECT_EQ (firstStrip->getResourceFolder(), "simulation-flightcase/mic-strip");
        // The strips stand edge to edge with no gap, and unlike the other sections no offset of
        // their own is added.
        EXPECT_EQ (firstStrip->getPosition(), at (monitor->getRight(), rackY));
        EXPECT_EQ (secondStrip->getPosition(), at (firstStrip->getRight(), rackY));
        // With no width the second strip would make the bounds check of the disabled picture pass
        // without showing anything.
        EXPECT_GT (secondStrip->getWidth(), 0);

        // The disabled picture lies exactly over the second strip, above it.
        auto* disabled = as<gui::IntParameterThresholdedImage> (children, next++);
        ASSERT_NE (disabled, nullptr);
        EXPECT_EQ (disabled->getBounds(), secondStrip->getBounds());
        // Later children are painted over earlier ones, so a lower index would hide the picture
        // behind the strip even with matching bounds.
        EXPECT_GT (view.getIndexOfChildComponent (disabled), view.getIndexOfChildComponent (secondStrip));

        auto* presetLevel = as<gui::PresetLevel> (children, next++);
        ASSERT_NE (presetLevel, nullptr);
        EXPECT_EQ (&presetLevel->getParameterSet(), &f.set ("simulation"));
        // From here on along the row, neighbours are 2 pixels apart.
        EXPECT_EQ (presetLevel->getPosition(), at (secondStrip->getRight() + 2, rackY)
                                                   + ownPosition<gui::PresetLevel> (f.set ("simulation"), "common_flightcase/preset-level"));

        auto* masterVolume = as<gui::MasterVolume> (children, next++);
        ASSERT_NE (masterVolume, nullptr);
        EXPECT_EQ (&masterVolume->getParameterSet(), &f.set ("simulation/monitors/output"));
        EXPECT_EQ (masterVolume->getPosition(), at (presetLevel->getRight() + 2, rackY)
                                                    + ownPosition<gui::MasterVolume> (f.set ("simulation/monitors/output"),
                                                                                      "common_flightcase/master-volume", "master.vxcd"));
        expectInside (view);
    }
    // Checked after the loop, so it covers both variants. The message is evaluated only when the
    // check fails, when the list has at least one entry, so front() is never called on an empty
    // list.
    EXPECT_TRUE (f.environment.getGui().getLoggedErrors().empty()) << f.environment.getGui().getLoggedErrors().front();
}

// This view has no optional section, so its children are read by fixed index: background, panel,
// four stacked sections, then the rack and three controls.
TEST (MainFlightCase, TheArcadeViewStacksItsFourSectionsAndItsLowerRowUnderThePanel)
{
    FlightCaseFixture f;
    ASSERT_TRUE (f.isOpen());
    const auto casePicture = f.picture ("common_flightcase/flightcase.png");
    const auto& arcade = f.set ("arcade");

    ArcadeMainFlightCase view (*f.session);
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, casePicture.getWidth(), casePicture.getHeight()));

    const auto children = childrenOf (view);
    ASSERT_EQ (children.size(), 10u);
    ASSERT_NE (as<gui::BackgroundImage> (children, 0), nullptr);

    auto* panel = as<remote::PresetAndCabinetPanel> (children, 1);
    ASSERT_NE (panel, nullptr);
    // The same panel type as in the simulation view, but tied to the arcade miking switch and
    // built with false as its fifth argument.
    EXPECT_EQ (panel->getPosition(), at (59, 58) + ownPosition<remote::PresetAndCabinetPanel> (
                                                      *f.session, f.unitSet(), *f.session->getCabinetHandler (0),
                                                      f.parameter ("arcade/miking-on-off"), false, "cab-preset-panel"));

    // The first section lies 6 pixels under the panel, each further one 3 under the previous.
    auto* amplifier = as<gui::arcade::PowerAmplifier> (children, 2);
    auto* tone = as<gui::arcade::ToneSelector> (children, 3);
    auto* distance = as<gui::arcade::DistancePanel> (children, 4);
    auto* contour = as<gui::arcade::Contour> (children, 5);
    ASSERT_TRUE (amplifier != nullptr && tone != nullptr && distance != nullptr && contour != nullptr);
    // Each position uses the actual bottom of the section above, including that section's own
    // offset. If the panel ends at 200, the amplifier's offset is 206, and an amplifier ending at
    // 306 puts the tone selector's at 309.
    EXPECT_EQ (amplifier->getPosition(),
               at (59, panel->getBottom() + 6) + ownPosition<gui::arcade::PowerAmplifier> (arcade, "arcade-flightcase/power-amp", ""));
    EXPECT_EQ (tone->getPosition(), at (59, amplifier->getBottom() + 3)
                                        + ownPosition<gui::arcade::ToneSelector> (arcade, "arcade-flightcase/tone", "tone.vxcd"));
    EXPECT_EQ (distance->getPosition(), at (59, tone->getBottom() + 3)
                                            + ownPosition<gui::arcade::DistancePanel> (arcade, "arcade-flightcase/distance", "distance.vxcd"));
    EXPECT_EQ (contour->getPosition(), at (59, distance->getBottom() + 3)
                                           + ownPosition<gui::arcade::Contour> (arcade, "arcade-flightcase/contour", "contour.vxcd"));
    // The four sections have different types, so the list is spelled with their common base. All
    // of them must work on the very same arcade set.
    for (auto* section : std::initializer_list<gui::ParameterSetComponent*> { amplifier, tone, distance, contour })
        EXPECT_EQ (&section->getParameterSet(), &arcade);

    // The lower row starts 3 pixels under the contour.
    const int rowY = contour->getBottom() + 3;
    auto* rack = as<gui::BackgroundImage> (children, 6);
    ASSERT_NE (rack, nullptr);
    EXPECT_EQ (rack->getPosition(), at (59, rowY));
    EXPECT_EQ (rack->getImage().getBounds(), f.picture ("arcade-flightcase/mixer_rack.png").getBounds());

    auto* input = as<gui::arcade::InputMonitor> (children, 7);
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (&input->getParameterSet(), &f.set ("arcade/monitors/input"));
    // This x is counted from the left edge of the case: 106 is 47 pixels right of the rack, which
    // lies at 59.
    EXPECT_EQ (input->getPosition(),
               at (106, rowY) + ownPosition<gui::arcade::InputMonitor> (f.set ("arcade/monitors/input"), "arcade-flightcase/input"));

    auto* presetLevel = as<gui::arcade::PresetLevel> (children, 8);
    ASSERT_NE (presetLevel, nullptr);
    // The two level controls at the end of this row are built on the unit's root set, not on the
    // arcade set used by the sections above.
    EXPECT_EQ (&presetLevel->getParameterSet(), &f.unitSet());
    EXPECT_EQ (presetLevel->getPosition(), at (input->getRight() + 3, rowY)
                                               + ownPosition<gui::arcade::PresetLevel> (f.unitSet(), "arcade-flightcase/preset-level"));

    auto* masterLevel = as<gui::arcade::MasterLevel> (children, 9);
    ASSERT_NE (masterLevel, nullptr);
    // Gaps in this row are 3 pixels wide, against 2 in the simulation view.
    EXPECT_EQ (masterLevel->getPosition(), at (presetLevel->getRight() + 3, rowY)
                                               + ownPosition<gui::arcade::MasterLevel> (f.unitSet(), "arcade-flightcase/level", ""));
    expectInside (view);
    EXPECT_TRUE (f.environment.getGui().getLoggedErrors().empty()) << f.environment.getGui().getLoggedErrors().front();
}

// Compares rendered pixels rather than visibility flags, so it also notices a picture that is
// shown in the wrong place or covered by something else.
TEST (MainFlightCase, ThePreviewModesShowTheDisabledPictureOverTheSecondMicStripOnly)
{
    FlightCaseFixture f;
    ASSERT_TRUE (f.isOpen());
    const auto disabledPicture = f.picture ("simulation-flightcase/mic-strip/background_disabled.png");
    ASSERT_TRUE (disabledPicture.isValid());

    SimulationMainFlightCase view (*f.session, true);
    // Strips are picked by type and kept in child order, so this test does not depend on how many
    // other sections come before them.
    std::vector<ecosystemgui::MicStrip*> strips;
    for (auto* child : childrenOf (view))
        if (auto* strip = dynamic_cast<ecosystemgui::MicStrip*> (child))
            strips.push_back (strip);
    ASSERT_EQ (strips.size(), 2u);

    // Modes 1 and 2 must bring the picture up. Mode 0 follows each of them, to prove that the
    // picture goes away again and not merely that it starts hidden.
    const struct
    {
        int speakerMode;
        bool disabled;
    } cases[] = { { 1, true }, { 0, false }, { 2, true }, { 0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("speaker_mode " + juce::String (c.speakerMode));
        // The parameter is changed on the living view and a new snapshot taken each time, so the
        // view has to react to the change without being rebuilt.
        f.parameter ("speaker_mode").setValue (c.speakerMode);
        testsupport::Snapshot snapshot (view);
        // The strip's bounds are relative to the view, as the snapshot is. A strip of 80 by 200
        // pixels gives 20 x 50 = 1000 samples, of which more than 950 must match when disabled and
        // fewer than 500 otherwise.
        const double second = shareMatching (snapshot, strips[1]->getBounds(), disabledPicture);
        const double first = shareMatching (snapshot, strips[0]->getBounds(), disabledPicture);
        if (c.disabled)
            EXPECT_GT (second, 0.95) << "the second strip shows its disabled picture";
        else
            EXPECT_LT (second, 0.5) << "the second strip shows itself";
        // Checked in every mode, so a picture laid over the wrong strip, or over both, fails here.
        EXPECT_LT (first, 0.5) << "the first strip never shows the disabled picture";
    }
}

// Calls the factory directly on a finished view, to check who owns the new strip and that a
// refused call leaves the view unchanged.
TEST (MainFlightCase, AMicStripIsBuiltOnItsMicrophonesSetAndRefusesASetWithoutMute)
{
    FlightCaseFixture f;
    ASSERT_TRUE (f.isOpen());
    SimulationMainFlightCase view (*f.session, false);
    // Counts are compared with this start value, since the view already holds the children its
    // constructor made.
    const auto before = view.getOwnedChildren().size();

    // The result is a reference to a strip the view owns, so it must not be used after the view is
    // destroyed.
    auto& strip = view.createMicStrip (f.set ("simulation/miking/mic-2"), *f.session->getCabinetHandler (0));
    EXPECT_EQ (view.getOwnedChildren().size(), before + 1);
    // The new strip is appended last, which is what makes reading children by index dependable.
    EXPECT_EQ (view.getOwnedChildren().back().get(), &strip);
    EXPECT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getParentComponent(), &view);
    EXPECT_EQ (&strip.getParameterSet(), &f.set ("simulation/miking/mic-2"));
    ASSERT_NE (strip.getScreen(), nullptr);

    // The unit's "simulation" set has no "mute" of its own: not a microphone.
    EXPECT_THROW (view.createMicStrip (f.set ("simulation/reverb"), *f.session->getCabinetHandler (0)), std::invalid_argument);
    // The refused call must throw before anything is added, leaving just the one strip from the
    // successful call.
    EXPECT_EQ (view.getOwnedChildren().size(), before + 1);
}

// Follows the same column and row as the simulation view, with the user-ir sets in place of the
// simulation ones and user IR strips in place of microphone strips.
TEST (MainFlightCase, TheUserIRViewStacksThePresetAndIRPanelEffectsAndTwoUserIRStrips)
{
    FlightCaseFixture f;
    ASSERT_TRUE (f.isOpen());
    const auto casePicture = f.picture ("common_flightcase/flightcase.png");

    for (const bool withPowerAmplifier : { false, true })
    {
        SCOPED_TRACE (withPowerAmplifier ? "with power amplifier" : "without power amplifier");
        UserIRMainFlightCase view (*f.session, withPowerAmplifier);
        EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, casePicture.getWidth(), casePicture.getHeight()));

        const auto children = childrenOf (view);
        // The same 11 or 12 children as in the simulation view, the amplifier again being the
        // optional one.
        ASSERT_EQ (children.size(), withPowerAmplifier ? 12u : 11u);
        auto* panel = as<remote::PresetAndIRPanel> (children, 1);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getResourceFolder(), "cab-preset-panel");
        EXPECT_EQ (panel->getPosition(),
                   at (59, 58) + ownPosition<remote::PresetAndIRPanel> (*f.session, f.unitSet(), "cab-preset-panel"));

        size_t next = 2;
        // The fixed height used without an amplifier. It is replaced below once the amplifier's
        // bottom edge is known.
        auto eqY = 433;
        if (withPowerAmplifier)
        {
            auto* amplifier = as<gui::simulation::PowerAmplifier> (children, next++);
            ASSERT_NE (amplifier, nullptr);
            EXPECT_EQ (&amplifier->getParameterSet(), &f.set ("user-ir/power-amp"));
            EXPECT_EQ (amplifier->getPosition(),
                       at (59, panel->getBottom() + 3)
                           + ownPosition<gui::simulation::PowerAmplifier> (f.set ("user-ir/power-amp"), "common_flightcase/power-amp",
                                                                           "power_amplifier_simulation.vxcd"));
            eqY = amplifier->getBottom() + 3;
        }
        auto* equalizer = as<gui::Equalizer> (children, next++);
        ASSERT_NE (equalizer, nullptr);
        EXPECT_EQ (&equalizer->getParameterSet(), &f.set ("user-ir/eq"));
        EXPECT_EQ (equalizer->getPosition() - ownPosition<gui::Equalizer> (f.set ("user-ir/eq"), "common_flightcase/eq", "eq_simulation.vxcd"),
                   at (59, eqY));
        auto* reverb = as<gui::Reverb> (children, next++);
        ASSERT_NE (reverb, nullptr);
        EXPECT_EQ (&reverb->getParameterSet(), &f.set ("user-ir/reverb"));
        auto* rack = as<gui::BackgroundImage> (children, next++);
        ASSERT_NE (rack, nullptr);
        // The reverb's own position is not checked here, but its bottom edge decides where the
        // rack and so the whole lower row must start.
        EXPECT_EQ (rack->getPosition(), at (59, reverb->getBottom() + 3));
        const int rackY = rack->getY();

        auto* monitor = as<gui::MonoInputMonitor> (children, next++);
        ASSERT_NE (monitor, nullptr);
        EXPECT_EQ (&monitor->getParameterSet(), &f.set ("user-ir/monitors/input"));
        EXPECT_EQ (monitor->getX(), rack->getX() + 43);

        auto* firstStrip = as<ecosystemgui::UserIRStrip> (children, next++);
        auto* secondStrip = as<ecosystemgui::UserIRStrip> (children, next++);
        ASSERT_TRUE (firstStrip != nullptr && secondStrip != nullptr);
        EXPECT_EQ (firstStrip->getResourceFolder(), "user-ir/mic-ir-track");
        // Unlike the microphone strips, these keep an offset of their own, measured here on a
        // temporary strip built for the first slot. The same offset is expected for both strips.
        const auto ownStrip = ecosystemgui::UserIRStrip (f.set ("user-ir/user-ir/user-ir-1"), "user-ir/mic-ir-track",
                                                          *f.session->getUserIRHandler (0, 0),
                                                          std::make_unique<remote::DravonUserIRMenuBuilder> (nullptr, false),
                                                          "mic-strip-userir.vxcd")
                                  .getPosition();
        EXPECT_EQ (firstStrip->getPosition(), at (monitor->getRight(), rackY) + ownStrip);
        // The first strip's right edge already contains its offset, and the second adds it again.
        // With an offset of 2 and strips 80 wide, they start 2 and 84 pixels right of the monitor.
        EXPECT_EQ (secondStrip->getPosition(), at (firstStrip->getRight(), rackY) + ownStrip);

        auto* disabled = as<gui::IntParameterThresholdedImage> (children, next++);
        ASSERT_NE (disabled, nullptr);
        // The picture must cover the second strip exactly, wherever the offsets have put it.
        EXPECT_EQ (disabled->getBounds(), secondStrip->getBounds());

        auto* presetLevel = as<gui::PresetLevel> (children, next++);
        ASSERT_NE (presetLevel, nullptr);
        EXPECT_EQ (&presetLevel->getParameterSet(), &f.set ("user-ir"));
        EXPECT_EQ (presetLevel->getPosition(), at (secondStrip->getRight() + 2, rackY)
                                                   + ownPosition<gui::PresetLevel> (f.set ("user-ir"), "common_flightcase/preset-level"));
        auto* masterVolume = as<gui::MasterVolume> (children, next++);
        ASSERT_NE (masterVolume, nullptr);
        EXPECT_EQ (&masterVolume->getParameterSet(), &f.set ("user-ir/monitors/output"));
        // Only the horizontal place is compared: what is left after the preset level's right edge
        // and the 2 pixel gap must be the section's own x.
        EXPECT_EQ (masterVolume->getX() - presetLevel->getRight() - 2,
                   ownPosition<gui::MasterVolume> (f.set ("user-ir/monitors/output"), "common_flightcase/master-volume", "master.vxcd").x);
        expectInside (view);
    }
}

// Opens both menus through real clicks on the strips' screens, so the path from the mouse to the
// presented menu is tested along with the contents.
TEST (MainFlightCase, OnlyTheFirstUserIRStripsMenuListsTheComputersFiles)
{
    FlightCaseFixture f;
    ASSERT_TRUE (f.isOpen());
    // Both mutes are set before the view is built, so the two strips start alike and a difference
    // between their menus comes from the strips themselves.
    f.parameter ("user-ir/user-ir/user-ir-1/mute").setValue (0);
    f.parameter ("user-ir/user-ir/user-ir-2/mute").setValue (0);
    UserIRMainFlightCase view (*f.session, true);
    testsupport::InputInjector input (view);
    std::vector<ecosystemgui::UserIRStrip*> strips;
    for (auto* child : childrenOf (view))
        if (auto* strip = dynamic_cast<ecosystemgui::UserIRStrip*> (child))
            strips.push_back (strip);
    ASSERT_EQ (strips.size(), 2u);

    // Stands in for the display of menus and keeps the last one for inspection. One presenter
    // serves both strips, so its count runs on from the first to the second.
    guitest::ScriptedMenuPresenter presenter;
    for (size_t i = 0; i < strips.size(); ++i)
    {
        SCOPED_TRACE ("strip " + juce::String ((int) i + 1));
        // Taken before the click. A fixed number would be right for one strip only, since the
        // count is not reset between them.
        const int shownBefore = presenter.getNumShown();
        // Moves the injected clock on, so that the second strip's click does not carry the same
        // time as the first.
        testsupport::InputInjector::advanceClock (1000);
        input.click (strips[i]->getScreen());
        // The menu may appear after the click has returned, so messages are run until the count
        // rises or the time limit passes. Stopping on failure matters: for the second strip, the
        // last menu would still be that of the first.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() > shownBefore; }, 5000));
        const auto menu = orrinettest::describe (presenter.getLastMenu());
        // Checks both directions in one comparison: the entry must be present for index 0 and
        // absent for index 1.
        EXPECT_EQ (menu.contains ("Computer["), i == 0) << menu;
        // Handles what is still queued from this menu, so that it does not run during the next
        // strip's click.
        testsupport::drainMessageQueue();
    }
}
