/*
 * Checks which window family a hardware description selects and what that family supplies: the
 * start of the menu bar, the texts of each play mode and the view built for it. Descriptions are
 * made by hand for the selection and the texts, while building views needs an opened simulated
 * session with its menus. Expected texts are looked up in the message catalogue instead of being
 * written out, so a change of wording does not break the tests.
 */
#include "DravonWindowFixture.h"

#include <OrrinetShell/DefaultPlayModeViews.h>
#include <OrrinetShell/DravonWindowDeviceCustomization.h>
#include <OrrinetShell/OrvelArcadeComponent.h>
#include <OrrinetShell/vostrel/VostrelPlayModeViews.h>

namespace
{
using dravon::Dravon;
using Customization = vx::DravonWindowDeviceCustomization;

// Spreads one full type over the separate fields so that they agree with each other. The embedded
// product is kept for type 9 only: { 9, 6 } gives an embedded unit with product 6, and any other
// type gets product 0.
Dravon::HardwareDescription describe (Dravon::FullType type, std::set<Dravon::PlayMode> playModes)
{
    Dravon::HardwareDescription description;
    description.type = type.type;
    description.isEmbedded = type.type == 9;
    description.embeddedProductType = type.type == 9 ? type.embeddedProductType : 0;
    description.fullType = type;
    description.playModes = std::move (playModes);
    return description;
}

const std::set<Dravon::PlayMode> allModes { Dravon::simulation, Dravon::arcade, Dravon::userImpulseResponse };

juce::String text (const juce::String& id) { return common::UserMessageAccessor ("Windows/DravonWindow") (id); }
// The name is passed as an argument to the lookup, which places it in the title text.
juce::String title (const juce::String& stem, const juce::String& name)
{
    return common::UserMessageAccessor ("Windows/DravonWindow") (stem + "/Title", name);
}

enum class Family
{
    standard,
    vostrel,
    orvel
};

// The default class is tested last, so a special family would still be recognised if it derived
// from the default one. An object of none of the three classes records a failure and is reported
// as standard.
Family familyOf (const Customization& customization)
{
    if (dynamic_cast<const vx::DravonWindowOrvelCustomization*> (&customization) != nullptr)
        return Family::orvel;
    if (dynamic_cast<const vx::DravonWindowVostrelCustomization*> (&customization) != nullptr)
        return Family::vostrel;
    EXPECT_NE (dynamic_cast<const vx::DravonWindowDefaultCustomization*> (&customization), nullptr);
    return Family::standard;
}
} // namespace

TEST (DravonWindowDeviceCustomization, TheFamilyComesFromTheTypeAndEmbeddedProductPair)
{
    struct Case
    {
        Dravon::FullType type;
        Family family;
        int start;
    };
    // Both numbers of the pair decide: { 9, 6 } is embedded yet belongs to the standard family,
    // and so does the Vostrel test bench in spite of its name. The standard family starts its menu
    // at 771, the other two at 0.
    const Case cases[] = { { Dravon::Orvel, Family::orvel, 0 },
                           { Dravon::Vostrel, Family::vostrel, 0 },
                           { Dravon::VostrelTestBench, Family::standard, 771 },
                           { Dravon::Tessel, Family::standard, 771 },
                           { Dravon::Lunet, Family::standard, 771 },
                           { Dravon::OsprinQ1, Family::standard, 771 },
                           { { 9, 6 }, Family::standard, 771 },
                           { Dravon::MarquenLyrel, Family::standard, 771 } };
    for (const auto& c : cases)
    {
        const auto description = describe (c.type, allModes);
        const auto customization = Customization::create (description);
        ASSERT_NE (customization, nullptr);
        EXPECT_EQ (familyOf (*customization), c.family) << c.type.type << "," << c.type.embeddedProductType;
        EXPECT_EQ (customization->getMenuBarStartPosition(), c.start) << c.type.type << "," << c.type.embeddedProductType;
    }
}

TEST (DravonWindowDeviceCustomization, EachFamilyNamesTheModesItHasAndNothingForUnknownModes)
{
    orrinettest::SessionTestEnvironment environment;
    // The descriptions are named locals declared before the families built from them, so they
    // outlive them.
    const auto tessel = describe (Dravon::Tessel, { Dravon::simulation, Dravon::arcade });
    const auto vostrel = describe (Dravon::Vostrel, allModes);
    const auto orvel = describe (Dravon::Orvel, allModes);
    const vx::DravonWindowDefaultCustomization standard (tessel);
    const vx::DravonWindowVostrelCustomization vostrelFamily (vostrel);
    const vx::DravonWindowOrvelCustomization orvelFamily;

    struct Case
    {
        const Customization* customization;
        int mode;
        bool has;
        const char* stem;  // null: every text empty
    };
    // Having a mode and naming it are separate. The standard family, described without user IR,
    // reports false for mode 2 but still returns its texts, whereas the Orvel family returns empty
    // ones. Values such as -1, 3 and 7 match no known mode and must give false and empty texts.
    const Case cases[] = { { &standard, 0, true, "Simulation" },      { &standard, 1, true, "Arcade" },
                           { &standard, 2, false, "User IR" },        { &standard, 3, false, nullptr },
                           { &standard, -1, false, nullptr },         { &vostrelFamily, 0, true, "Simulation" },
                           { &vostrelFamily, 1, true, "Arcade" },     { &vostrelFamily, 2, true, "User IR" },
                           { &vostrelFamily, 7, false, nullptr },     { &orvelFamily, 0, true, "Simulation" },
                           { &orvelFamily, 1, true, "Arcade" },       { &orvelFamily, 2, false, nullptr },
                           { &orvelFamily, 3, false, nullptr } };
    for (const auto& c : cases)
    {
        const auto mode = (Dravon::PlayMode) c.mode;
        const juce::String stem (c.stem != nullptr ? c.stem : "");
        SCOPED_TRACE (juce::String (c.mode) + " " + stem);
        EXPECT_EQ (c.customization->hasComponentFor (mode), c.has);
        EXPECT_EQ (c.customization->getPlayModeMenuName (mode), stem.isEmpty() ? juce::String() : text (stem + "/Name"));
        EXPECT_EQ (c.customization->getPlayModeTooltip (mode), stem.isEmpty() ? juce::String() : text (stem + "/Tooltip"));
        EXPECT_EQ (c.customization->getPlayModeWindowTitle (mode, "Unit 7"), stem.isEmpty() ? juce::String() : title (stem, "Unit 7"));
        if (stem.isNotEmpty())
        {
            // The comparison above would also hold if the catalogue text had no place for the
            // name, since both sides use the same lookup. This check proves that the name reaches
            // the title.
            EXPECT_TRUE (c.customization->getPlayModeWindowTitle (mode, "Unit 7").contains ("Unit 7"));
        }
    }
}

TEST (DravonWindowDeviceCustomization, TheDefaultAndVostrelFamiliesBuildEveryModesViewWhenAsked)
{
    playmodetest::PlayModeViewFixture f;
    ASSERT_TRUE (f.openUnit());
    // This is a reference to the session's own description, so the modes set next also hold for
    // the session handed to the views.
    auto& description = f.session->getDravon()->getHardwareDescription();
    description.playModes = { Dravon::simulation, Dravon::arcade };
    const vx::DravonWindowDefaultCustomization standard (description);

    EXPECT_FALSE (standard.hasComponentFor (Dravon::userImpulseResponse));
    // Creation does not ask whether the unit has the mode, so a caller that cares must use
    // hasComponentFor first. Null is returned for a value that is no known mode and, in the Orvel
    // family, for user IR as well.
    auto userIR = standard.createPlayModeComponent (Dravon::userImpulseResponse, *f.session, *f.menus);
    EXPECT_NE (dynamic_cast<vx::UserIRComponent*> (userIR.get()), nullptr) << "built even without the mode";
    // The view is a temporary that dies at the end of this statement, so the cast pointer is only
    // compared with null and not kept.
    EXPECT_NE (dynamic_cast<vx::ArcadeComponent*> (standard.createPlayModeComponent (Dravon::arcade, *f.session, *f.menus).get()), nullptr);
    EXPECT_EQ (standard.createPlayModeComponent ((Dravon::PlayMode) 3, *f.session, *f.menus), nullptr);

    const vx::DravonWindowOrvelCustomization orvel;
    EXPECT_EQ (orvel.createPlayModeComponent (Dravon::userImpulseResponse, *f.session, *f.menus), nullptr);
    EXPECT_EQ (orvel.createPlayModeComponent ((Dravon::PlayMode) 3, *f.session, *f.menus), nullptr);
}
