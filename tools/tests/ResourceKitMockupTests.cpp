/*
 * Builds the kit's mockups from the resource pack on freshly built unit models and checks the
 * resulting component trees. A static table pairs a mockup with the folder, model directory,
 * parameter set and child names its view relies on, and the first test walks it, building one
 * model per directory and sharing it between rows. Each row is checked for logged errors, children
 * and geometry. The shared orvel model then shows that visibility follows a value, and the staged
 * files are compared with the names checked. A second test holds a separate XML file of visibility
 * rules against the embedded/8 model.
 */
#include "ResourceKitFixture.h"

#include <PackTestSupport.h>

#include <VxGUI/decorator/Decorators.h>
#include <VxGUI/layout/ComponentTemplate.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>
#include <VxGUI/VxGUILibrary.h>

#include <VxModel/ParameterSetBuilder.h>
#include <VxModel/VxModelLibrary.h>

#include <testsupport/ImageFixtures.h>

#include <functional>
#include <set>

using guitest::buildPlainModel;
using kittest::PackTest;

namespace
{
// One row of the table: what it takes to build a mockup and what must be found in it afterwards.
// The model directory is also the key of the model cache in the test, so rows that spell it alike
// work on the same model and see each other's value changes.
struct MockupUse
{
    const char* mockup;        // resource path below the skin
    const char* folder;        // the resource folder its view passes
    const char* modelDirectory;
    const char* setPath;       // the set its view binds it to ("" for the whole model)
    // Names looked up on the built panel. A slash steps into a nested component, so
    // "preset/screens/name-screen" also depends on the names of the groups around the screen.
    std::vector<const char*> children;
};

// Every mockup of the kit as its view builds it.
const MockupUse mockupUses[] = {
    { "arcade-flightcase/tone/tone.vxcd", "arcade-flightcase/tone", "lunet", "arcade", { "background" } },
    { "arcade-flightcase/distance/distance.vxcd", "arcade-flightcase/distance", "lunet", "arcade", { "background" } },
    { "arcade-flightcase/contour/contour.vxcd", "arcade-flightcase/contour", "lunet", "arcade", { "background" } },
    { "arcade-flightcase/tone/tone_orvel.vxcd", "arcade-flightcase/tone", "orvel", "channel-0/data/arcade/linked-data", { "background" } },
    { "arcade-flightcase/distance/distance_orvel.vxcd", "arcade-flightcase/distance", "orvel", "channel-0/data/arcade/linked-data", { "background" } },
    { "arcade-flightcase/contour/contour_orvel.vxcd", "arcade-flightcase/contour", "orvel", "channel-0/data/arcade/linked-data", { "background" } },
    { "arcade-flightcase/boost/boost_a.vxcd", "arcade-flightcase/boost", "orvel", "channel-0/data/arcade", { "background" } },
    { "arcade-flightcase/boost/boost_b.vxcd", "arcade-flightcase/boost", "orvel", "channel-1/data/arcade", { "background" } },
    { "arcade-flightcase/harmonics/harmonics.vxcd", "arcade-flightcase/harmonics", "orvel", "channel-0/data/arcade", { "background", "background_destroy" } },
    { "arcade-flightcase/compressor/compressor.vxcd", "arcade-flightcase/compressor", "orvel", "channel-0/data/arcade", { "background" } },
    { "arcade-flightcase/level/level_orvel.vxcd", "arcade-flightcase/level", "orvel", "channel-0/data/arcade", { "background" } },
    { "arcade-flightcase/power-amp/p_amp_orvel.vxcd", "arcade-flightcase/power-amp", "orvel", "channel-0/data/arcade", { "background", "tube-window" } },
    { "common_flightcase/power-amp/power_amplifier_simulation.vxcd", "common_flightcase/power-amp", "lunet", "simulation/power-amp",
      { "background", "tube-window", "buttons/presence" } },
    { "common_flightcase/power-amp/power_amplifier_simulation_orvel.vxcd", "common_flightcase/power-amp", "orvel",
      "channel-0/data/simulation/power-amp", { "background", "tube-window", "buttons/presence" } },
    { "common_flightcase/eq/eq_simulation.vxcd", "common_flightcase/eq", "lunet", "simulation/eq", { "background" } },
    { "common_flightcase/eq/eq_simulation_orvel.vxcd", "common_flightcase/eq", "orvel", "channel-0/data/simulation/eq", { "background" } },
    { "common_flightcase/reverb/reverb.vxcd", "common_flightcase/reverb", "lunet", "simulation/reverb", { "background", "screen", "on-off" } },
    { "common_flightcase/reverb/reverb_orvel.vxcd", "common_flightcase/reverb", "orvel", "channel-0/data/simulation/reverb",
      { "background", "screen", "on-off" } },
    { "common_flightcase/compressor/compressor.vxcd", "common_flightcase/compressor", "orvel", "channel-0/data/simulation/compressor", { "background" } },
    { "common_flightcase/exciter/exciter.vxcd", "common_flightcase/exciter", "orvel", "channel-0/data/simulation/exciter", { "background" } },
    { "common_flightcase/master-volume/master.vxcd", "common_flightcase/master-volume", "lunet", "simulation/monitors/output",
      { "background", "meters/volume", "meters/clipping" } },
    { "common_flightcase/preset-level/preset_level.vxcd", "common_flightcase/preset-level", "lunet", "simulation", { "background", "knobs/level" } },
    { "common_flightcase/input/input.vxcd", "common_flightcase/input", "orvel", "channel-0/data", { "background" } },
    { "simulation-flightcase/mic-strip/mic-strip.vxcd", "simulation-flightcase/mic-strip", "lunet", "simulation/miking/mic-1",
      { "background", "main-group/screen", "main-group/placement/distance", "main-group/placement/center" } },
    { "simulation-flightcase/mic-strip/mic-strip_orvel.vxcd", "simulation-flightcase/mic-strip", "orvel", "channel-0/data/simulation/miking",
      { "background", "main-group/screen", "main-group/placement/distance", "main-group/placement/center" } },
    { "user-ir/mic-ir-track/mic-strip-userir.vxcd", "user-ir/mic-ir-track", "lunet", "user-ir/user-ir/user-ir-1",
      { "background", "main-group/screen", "main-group/knobs/level" } },
    { "cab-preset-panel/preset_and_cabinet.vxcd", "cab-preset-panel", "lunet", "",
      { "preset", "preset/screens/name-screen", "preset/screens/slot-screen", "preset/select", "preset/save", "select", "favorite",
        "Filters/Computer", "Filters/Online", "Filters/Hardware" } },
    { "cab-preset-panel/preset_and_ir.vxcd", "cab-preset-panel", "lunet", "",
      { "preset", "preset/screens/name-screen", "preset/screens/slot-screen", "preset/select", "preset/save", "selection/ir1", "selection/ir2" } },
    { "cab-preset-panel/orvel/preset_orvel.vxcd", "cab-preset-panel", "orvel", "preset",
      { "background", "screens/name-screen", "screens/slot-screen", "select", "save", "compare-snap" } },
    { "cab-preset-panel/orvel/preset_arcade_orvel.vxcd", "cab-preset-panel", "orvel", "preset",
      { "background", "screens/name-screen", "screens/slot-screen", "select", "save", "compare-snap" } },
    { "cab-preset-panel/orvel/cabinet_and_ir.vxcd", "cab-preset-panel", "orvel", "channel-0/data",
      { "search-bar", "cabinet-screen", "select", "favorite", "microphone-screen", "mic-select" } },
    { "cab-preset-panel/orvel/cabinet_arcade.vxcd", "cab-preset-panel", "orvel", "channel-0/data/arcade",
      { "search-bar", "cabinet-screen", "select", "favorite" } },
    { "orvel/mixer/mixer.vxcd", "orvel/mixer", "orvel", "mixer",
      { "background", "channel-0/output-level", "channel-0/pan", "channel-1/output-level", "channel-1/pan", "links/link-volume", "links/link-pan" } },
    { "vostrel/mockup.vxcd", "", "embedded/8", "mockup", { "mockup" } },
    { "vostrel/mockup_vumeter.vxcd", "", "embedded/8", "simulation", { "vumeter/background", "vumeter/input", "vumeter/output" } },
};
/** A session file of the pack as the session builds it (no templates). */
std::shared_ptr<model::ParameterSet> buildSessionSet (const juce::String& name)
{
    // The name becomes part of a path: "default_session" reads
    // config/parameters/default_session.xml. Text that is not XML gives a null document, which
    // must be caught before the builder dereferences it.
    auto document = juce::parseXML (common::ResourceManager::instance().getResource ("config/parameters/" + name + ".xml").toString());
    if (document == nullptr)
        return {};
    // Both type names have to be registered before the builder is constructed, because its result
    // is read straight after construction.
    model::ParameterFactory factory;
    factory.registerParameterType<model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>> ("int");
    factory.registerParameterType<model::StringParameterImpl<model::StringParameterValue>> ("string");
    // Stays empty, so a session file that refers to a template finds none here.
    model::DefaultParameterSetTemplateLibrary noTemplates;
    model::InitializationContext context;
    model::ParameterSet::Builder builder (*document, factory, noTemplates, context, document->getStringAttribute ("name"));
    // A failed build also becomes null, so the caller's single null check covers both an
    // unreadable file and a rejected definition.
    return builder.getResult().wasOk() ? builder.getParameterSet() : nullptr;
}
} // namespace

// The ASSERT checks end the whole test, not just the current row, because what follows would
// dereference null. The EXPECT checks let the remaining rows run, so one run can report several
// broken mockups.
TEST_F (PackTest, EveryMockupBuildsOnItsViewsSetWithTheChildrenItsViewNeeds)
{
    VxGUILibrary::use();
    gui::layout::DefaultComponentTemplateDictionary templates;
    // This is an exact count: adding a template resource to the pack or removing one means
    // changing the number here too.
    EXPECT_EQ (templates.loadFromResources(), 4);
    common::ServiceLocator::instance().registerServiceInstance<gui::layout::ComponentTemplateDictionary> (
        gui::layout::ComponentTemplateDictionary::serviceKey, &templates, false);

    // Models are kept for the whole test, keyed by directory. The decorator check after the loop
    // takes its orvel model from here, so it depends on the table having at least one orvel row.
    std::map<juce::String, std::shared_ptr<model::ParameterSet>> models;
    std::set<juce::String> checked;
    const auto sessionSet = buildSessionSet ("default_session");
    ASSERT_NE (sessionSet, nullptr);
    for (const auto& use : mockupUses)
    {
        SCOPED_TRACE (use.mockup);
        // On the first use of a directory the map inserts a null pointer. Holding the entry by
        // reference lets the build below fill the cache itself; with a copy, each row would build
        // its model again.
        auto& unitModel = models[use.modelDirectory];
        if (unitModel == nullptr)
            unitModel = buildPlainModel (use.modelDirectory);
        ASSERT_NE (unitModel, nullptr) << use.modelDirectory;

        const juce::String setPath (use.setPath);
        // An empty path binds the mockup to the model's top set. Otherwise the path is resolved
        // below it, and a null result means that the table and the model disagree.
        auto set = setPath.isEmpty() ? unitModel : unitModel->getParameterSetReference (setPath);
        ASSERT_NE (set, nullptr) << setPath;

        // Errors add up in the environment, so they are cleared for each row. Without this, one
        // faulty mockup would fail the rows after it as well. Clearing after the model is built
        // also keeps the model's own messages out of the comparison below.
        env.clearLoggedErrors();
        // Views build with the session set beside the unit's: filter toggles edit the former.
        auto panel = std::make_unique<gui::CompositeComponent>();
        gui::layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*panel, *set, *sessionSet, use.folder, use.mockup);
        // The panel starts without a size and takes it from its children. This has to come before
        // the snapshot, which is cut to the panel's local bounds and would otherwise be empty.
        panel->setBoundsToChildrenBounds();
        EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>());
        // Writes pictures for viewing when the variable is set and changes no check. Slashes
        // become underscores so that the files land in one folder: "orvel/mixer/mixer.vxcd" is
        // written as "orvel_mixer_mixer.vxcd.png".
        if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_KIT_SNAPSHOT_FOLDER", {}); folder.isNotEmpty())
            testsupport::writePng (juce::File (folder).getChildFile (juce::String (use.mockup).replaceCharacter ('/', '_') + ".png"),
                                   panel->createComponentSnapshot (panel->getLocalBounds()));
        for (const char* child : use.children)
            EXPECT_NE (panel->findChildByName<juce::Component> (child), nullptr) << child;
        // A mockup without a component found under this name skips the size and edge checks; for
        // such a row the errors and the listed children are what is tested.
        if (auto* background = panel->findChildByName<juce::Component> ("background"))
        {
            EXPECT_GT (background->getWidth(), 0) << "the background's picture is in the pack";
            // Every control stands on the panel's picture, none beyond its edges.
            std::function<void (juce::Component&)> insideBackground = [&] (juce::Component& parent)
            {
                for (auto* child : parent.getChildren())
                {
                    // A child's bounds are relative to its own parent, so nested ones are
                    // converted before they are compared. For example, a knob at 10,5 inside a
                    // group at 100,40 is tested at 110,45 of the panel.
                    const auto bounds = panel->getLocalArea (&parent, child->getBounds());
                    // Components with empty bounds cover no area and are passed over. The
                    // background's own bounds are relative to its parent, so the comparison holds
                    // for a background that sits directly on the panel.
                    if (child != background && ! bounds.isEmpty())
                    {
                        EXPECT_TRUE (background->getBounds().contains (bounds))
                            << child->getName() << " at " << bounds.toString() << " beyond " << background->getBounds().toString();
                    }
                    // The walk goes on below a child even when that child was skipped, so a
                    // control inside a group of zero size is still checked.
                    insideBackground (*child);
                }
            };
            insideBackground (*panel);
        }
        // Stored in the same form as the table, a path below the skin folder, because the last
        // loop looks up staged files by their path relative to ui/default.
        checked.insert (use.mockup);
    }

    // Decorators follow the model's values: the destroy background shows while destroy is on.
    auto& arcade = *models["orvel"]->getParameterSetReference ("channel-0/data/arcade");
    // Built on the orvel model the loop has already used, this time from the unit's set alone,
    // without a session set beside it.
    auto harmonics = gui::layout::XmlParameterSetComponentHelper::createComponentFromXmlFile (arcade, "arcade-flightcase/harmonics",
                                                                                              "arcade-flightcase/harmonics/harmonics.vxcd");
    auto* destroyed = harmonics->findChildByName<juce::Component> ("background_destroy");
    auto destroy = std::dynamic_pointer_cast<model::NumericalParameter<int>> (arcade.getParameter ("linked-data/destroy"));
    // Both pointers are dereferenced below. The cast gives null when the parameter is missing as
    // well as when it is not an integer.
    ASSERT_TRUE (destroyed != nullptr && destroy != nullptr);
    // Relies on destroy being off in a freshly built model and on no table row having switched it
    // on, since the model is shared.
    EXPECT_FALSE (destroyed->isVisible());
    destroy->setValue (1);
    // Nothing runs between the change and this check, so the decorator has to react within
    // setValue itself; one that waited for the message loop would fail here.
    EXPECT_TRUE (destroyed->isVisible());

    // The table covers every mockup of the pack.
    for (const auto& file : stagedTree().getChildFile ("ui/default").findChildFiles (juce::File::findFiles, true, "*.vxcd"))
        EXPECT_EQ (checked.count (file.getRelativePathFrom (stagedTree().getChildFile ("ui/default"))), 1u) << file.getFullPathName();
}

// Guards names that are plain text in an XML file: renaming a parameter in the embedded/8 model
// without changing the rules shows up here, by the name that no longer resolves.
TEST_F (PackTest, TheVostrelVisibilityRulesNameItsModelsParameters)
{
    VxGUILibrary::use();
    auto unitModel = buildPlainModel ("embedded/8");
    ASSERT_NE (unitModel, nullptr);
    auto document = juce::parseXML (common::ResourceManager::instance().getResource ("ui/mockups/vostrel_visibility.xml").toString());
    ASSERT_NE (document, nullptr);
    auto* constraints = document->getChildByName ("parameters-constraints");
    ASSERT_NE (constraints, nullptr);

    // Counted because a loop over no elements passes silently: if the tag were renamed, none of
    // the checks inside would run. The count is tested after the loop.
    int rules = 0;
    for (auto* rule : constraints->getChildWithTagNameIterator ("visibility"))
    {
        ++rules;
        // The editors' panel builds each rule against the model's whole set.
        gui::decorator::XmlIntParameterVisibilityBuilder builder;
        auto decorator = builder.build (*unitModel, *rule);
        EXPECT_NE (decorator, nullptr);
        // Checks the targets one by one, so a failure names the parameter and not just the rule.
        // The name is trimmed because it may stand in the file with spaces around it.
        for (auto* target : rule->getChildWithTagNameIterator ("target-parameter"))
            EXPECT_NE (unitModel->getParameter (target->getStringAttribute ("name").trim()), nullptr) << target->getStringAttribute ("name");
    }
    EXPECT_GT (rules, 0);
    // The errors are not cleared in this test, so messages logged while the model was built count
    // here too.
    EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>());
}
