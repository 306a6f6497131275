/*
 * Builds the sections listed in one table and holds each to the same checks. A row names a
 * parameter set, an image folder, sometimes a mockup, and the rule its bounds must follow. Its
 * factory hides the section's type and constructor, so a single loop can build them all. The loop
 * clears the logged errors, builds the section, compares its bounds by the rule, checks that its
 * children fit inside, and draws it. The two unit models and the environment that collects errors
 * come from the fixture.
 */
#include "PanelFixture.h"

#include <VxGUI/Reverb.h>
#include <VxGUI/arcade/ArcadeSections.h>
#include <VxGUI/simulation/SimulationSections.h>

#include <functional>

using paneltest::PanelTest;

namespace
{
// Says where the expected bounds of a section come from. With a background at (12, 30) of 200 by
// 90, backgroundBounds expects (12, 30, 200, 90) and backgroundSizeAtZero expects (0, 0, 200, 90).
enum class BoundsRule
{
    backgroundBounds,     // the position and size of the child "background"
    backgroundSizeAtZero, // (0, 0) with the size of the child "background"
    childrenUnion,        // the union of (0, 0, 1, 1) and the children, at the section's position
    fixed                 // the bounds given in the row
};

using Factory = std::function<std::unique_ptr<gui::CompositeComponent> (const model::ParameterSet&, const juce::String& folder,
                                                                        const juce::String& mockup)>;

// Wraps the three-argument constructor. The lambda captures nothing, so a factory can be copied
// into the table freely and builds a fresh section at each call.
template <class Section>
Factory withMockup()
{
    return [] (const model::ParameterSet& s, const juce::String& folder, const juce::String& mockup) {
        return std::make_unique<Section> (s, folder, mockup);
    };
}

// Has the same signature as the other factory so that both fit one column, but drops the third
// argument: a mockup written in such a row would have no effect.
template <class Section>
Factory withoutMockup()
{
    return [] (const model::ParameterSet& s, const juce::String& folder, const juce::String&) {
        return std::make_unique<Section> (s, folder);
    };
}

// One section to build and what to expect of it. The members are filled by position, so their
// order must match the rows of the table.
struct Row
{
    // Only labels the failure trace and the snapshot file; the type that gets built is decided by
    // the factory beside it, so the two must be kept in step by hand.
    const char* section;
    Factory make;
    // Compared with "lunet" alone: any other text selects the Orvel.
    const char* model; // "lunet" or "orvel"
    const char* set;
    const char* folder;
    const char* mockup;
    BoundsRule rule;
    // Read only under BoundsRule::fixed; rows with another rule leave it out and get the empty
    // default.
    juce::Rectangle<int> bounds = {};
};

// Computes the area in the section's own coordinates. Children at (10, 20, 30, 40) and (50, 5, 20,
// 10) give (0, 0, 70, 60), because the starting pixel at the origin keeps the left and top margins
// in the area.
juce::Rectangle<int> childrenUnion (const gui::CompositeComponent& section)
{
    // Also the result when no child has a size. The width check at the end of the test refuses
    // such a section, although it would match its rule.
    juce::Rectangle<int> area (0, 0, 1, 1);
    for (const auto& child : section.getOwnedChildren())
        if (child->getWidth() > 0 && child->getHeight() > 0)
            area = area.getUnion (child->getBounds());
    return area;
}
} // namespace

// Every section as the play-mode views of both kinds of unit create it.
TEST_F (PanelTest, EverySectionOfThePlayModeViewsBuildsFromThePackWithItsBounds)
{
    using namespace gui;
    // A section may appear in several rows, once per unit model or channel, since each parameter
    // set and mockup can lay it out differently. A new row needs a set that exists in the chosen
    // model.
    const std::vector<Row> rows {
        // The arcade play mode of the default models.
        { "arcade::PowerAmplifier", withMockup<arcade::PowerAmplifier>(), "lunet", "arcade", "arcade-flightcase/power-amp", "",
          BoundsRule::fixed, { 0, 0, 653, 112 } },
        { "arcade::ToneSelector", withMockup<arcade::ToneSelector>(), "lunet", "arcade", "arcade-flightcase/tone", "tone.vxcd",
          BoundsRule::backgroundBounds },
        { "arcade::DistancePanel", withMockup<arcade::DistancePanel>(), "lunet", "arcade", "arcade-flightcase/distance",
          "distance.vxcd", BoundsRule::backgroundBounds },
        { "arcade::Contour", withMockup<arcade::Contour>(), "lunet", "arcade", "arcade-flightcase/contour", "contour.vxcd",
          BoundsRule::backgroundBounds },
        { "arcade::InputMonitor", withoutMockup<arcade::InputMonitor>(), "lunet", "arcade/monitors/input", "arcade-flightcase/input",
          "", BoundsRule::fixed, { 0, 0, 74, 200 } },
        { "arcade::PresetLevel", withoutMockup<arcade::PresetLevel>(), "lunet", "", "arcade-flightcase/preset-level", "",
          BoundsRule::fixed, { 0, 0, 192, 556 } },
        { "arcade::MasterLevel", withMockup<arcade::MasterLevel>(), "lunet", "", "arcade-flightcase/level", "", BoundsRule::fixed,
          { 0, 0, 330, 556 } },
        // The arcade play mode of the Orvel, one column per channel.
        { "arcade::Boost", withoutMockup<arcade::Boost>(), "orvel", "channel-0/data/arcade", "arcade-flightcase/boost", "",
          BoundsRule::backgroundBounds },
        { "arcade::Boost", withoutMockup<arcade::Boost>(), "orvel", "channel-1/data/arcade", "arcade-flightcase/boost", "",
          BoundsRule::backgroundBounds },
        { "arcade::ToneSelector", withMockup<arcade::ToneSelector>(), "orvel", "channel-0/data/arcade/linked-data",
          "arcade-flightcase/tone", "tone_orvel.vxcd", BoundsRule::backgroundBounds },
        { "arcade::Contour", withMockup<arcade::Contour>(), "orvel", "channel-1/data/arcade/linked-data",
          "arcade-flightcase/contour", "contour_orvel.vxcd", BoundsRule::backgroundBounds },
        { "arcade::Harmonics", withoutMockup<arcade::Harmonics>(), "orvel", "channel-0/data/arcade", "arcade-flightcase/harmonics",
          "", BoundsRule::backgroundBounds },
        { "arcade::DistancePanel", withMockup<arcade::DistancePanel>(), "orvel", "channel-0/data/arcade/linked-data",
          "arcade-flightcase/distance", "distance_orvel.vxcd", BoundsRule::backgroundBounds },
        { "arcade::CompressorArcade", withoutMockup<arcade::CompressorArcade>(), "orvel", "channel-1/data/arcade",
          "arcade-flightcase/compressor", "", BoundsRule::backgroundBounds },
        { "arcade::MasterLevel", withMockup<arcade::MasterLevel>(), "orvel", "channel-0/data/arcade", "arcade-flightcase/level",
          "level_orvel.vxcd", BoundsRule::backgroundBounds },
        { "arcade::PowerAmplifier", withMockup<arcade::PowerAmplifier>(), "orvel", "channel-1/data/arcade",
          "arcade-flightcase/power-amp", "p_amp_orvel.vxcd", BoundsRule::childrenUnion },
        // The simulation play mode of the default models.
        { "simulation::PowerAmplifier", withMockup<simulation::PowerAmplifier>(), "lunet", "simulation/power-amp",
          "common_flightcase/power-amp", "power_amplifier_simulation.vxcd", BoundsRule::backgroundSizeAtZero },
        { "Equalizer", withMockup<Equalizer>(), "lunet", "simulation/eq", "common_flightcase/eq", "eq_simulation.vxcd",
          BoundsRule::backgroundSizeAtZero },
        { "MonoInputMonitor", withoutMockup<MonoInputMonitor>(), "lunet", "simulation/monitors/input",
          "common_flightcase/input-monitor", "", BoundsRule::fixed, { 0, 0, 74, 200 } },
        { "PresetLevel", withoutMockup<PresetLevel>(), "lunet", "simulation", "common_flightcase/preset-level", "",
          BoundsRule::backgroundBounds },
        { "MasterVolume", withMockup<MasterVolume>(), "lunet", "simulation/monitors/output", "common_flightcase/master-volume",
          "master.vxcd", BoundsRule::backgroundSizeAtZero },
        { "Reverb", withMockup<gui::Reverb>(), "lunet", "simulation/reverb", "common_flightcase/reverb", "reverb.vxcd",
          BoundsRule::backgroundSizeAtZero },
        // The simulation play mode of the Orvel, per channel.
        { "simulation::PowerAmplifier", withMockup<simulation::PowerAmplifier>(), "orvel", "channel-0/data/simulation/power-amp",
          "common_flightcase/power-amp", "power_amplifier_simulation_orvel.vxcd", BoundsRule::backgroundSizeAtZero },
        { "Equalizer", withMockup<Equalizer>(), "orvel", "channel-1/data/simulation/eq", "common_flightcase/eq",
          "eq_simulation_orvel.vxcd", BoundsRule::backgroundSizeAtZero },
        { "simulation::Compressor", withoutMockup<simulation::Compressor>(), "orvel", "channel-0/data/simulation/compressor",
          "common_flightcase/compressor", "", BoundsRule::childrenUnion },
        { "simulation::Exciter", withoutMockup<simulation::Exciter>(), "orvel", "channel-1/data/simulation/exciter",
          "common_flightcase/exciter", "", BoundsRule::childrenUnion },
        { "Reverb", withMockup<gui::Reverb>(), "orvel", "channel-0/data/simulation/reverb", "common_flightcase/reverb",
          "reverb_orvel.vxcd", BoundsRule::backgroundSizeAtZero },
    };

    // Asserted once before the loop, as every row needs one of the two units.
    ASSERT_NE (lunet, nullptr);
    ASSERT_NE (orvel, nullptr);
    // A failed ASSERT in the body leaves the whole test, so later rows do not run; a failed EXPECT
    // lets the row and the table go on.
    for (const auto& row : rows)
    {
        // Added to each failure of this round. It carries the set as well, since the two Boost
        // rows differ in nothing else.
        SCOPED_TRACE (juce::String (row.section) + " on " + row.model + " " + row.set);
        // Without this an error logged by one row would be counted against all the rows after it.
        env.clearLoggedErrors();
        auto& unitModel = juce::String (row.model) == "lunet" ? lunet : orvel;
        auto section = row.make (set (unitModel, row.set), row.folder, row.mockup);
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the messages themselves.
        EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>());

        // May be null: only the two background rules require this child, and they assert it before
        // use.
        auto* background = section->findChildByName<juce::Component> ("background");
        switch (row.rule)
        {
            case BoundsRule::backgroundBounds:
                ASSERT_NE (background, nullptr);
                EXPECT_EQ (section->getBounds(), background->getBounds());
                break;
            case BoundsRule::backgroundSizeAtZero:
                ASSERT_NE (background, nullptr);
                EXPECT_EQ (section->getBounds(), background->getBounds().withZeroOrigin());
                break;
            case BoundsRule::childrenUnion:
                // The position is taken from the section itself, so this rule checks the size
                // only.
                EXPECT_EQ (section->getBounds(), childrenUnion (*section).withPosition (section->getPosition()));
                break;
            case BoundsRule::fixed:
                EXPECT_EQ (section->getBounds(), row.bounds);
                break;
        }
        // A background without a size would satisfy the comparisons above, so emptiness is refused
        // separately.
        ASSERT_FALSE (section->getBounds().isEmpty());
        ASSERT_GT (section->getWidth(), 1);
        // A control reaching past its section would be cut off where the section ends.
        for (const auto& child : section->getOwnedChildren())
        {
            // Children without a size have nothing to cut off. Visibility is not asked, so a
            // hidden control must fit too.
            if (child->getWidth() > 0 && child->getHeight() > 0)
            {
                // Child bounds are relative to the section, hence the local bounds. In a section
                // 200 wide, a child at x 150 with a width of 60 ends at 210 and fails, wherever
                // the section itself stands.
                EXPECT_TRUE (section->getLocalBounds().contains (child->getBounds()))
                    << child->getName() << " at " << child->getBounds().toString() << " leaves the section of "
                    << section->getLocalBounds().toString();
            }
        }

        // A section that painted nothing, or one flat fill, would yield a single colour.
        const testsupport::Snapshot snapshot (*section);
        EXPECT_GT (snapshot.countDistinctColours(), 1);
        // To look at the sections while changing them.
        if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_PANEL_SNAPSHOT_FOLDER", {}); folder.isNotEmpty())
            snapshot.saveAsPng (juce::File (folder).getChildFile (juce::String (row.section).replace ("::", "_") + "_" + row.model
                                                                  + "_" + juce::String (row.set).replaceCharacter ('/', '_') + ".png"));
    }
}
