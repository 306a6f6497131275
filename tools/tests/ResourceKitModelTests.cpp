/*
 * Checks the pack's model and session files by building them, with the pack installed as the
 * program's resource handler for the length of each test. The model test runs once per listed
 * directory: it connects a simulated unit, reads the directory's templates and model file,
 * resolves the index names they use, builds the model and looks up the paths listed in the tables
 * here. The order matters, because the pack must be installed before a file is read and the unit's
 * name dictionaries must exist before names are resolved. The session test needs no unit and
 * builds its files with a plain factory.
 */
#include "../../VxDravonModel/tests/DravonModelFixture.h"

#include <VxCommon/ResourceManager.h>
#include <VxModel/ParameterSetBuilder.h>

namespace
{
using dravonmodeltest::DravonModelTest;

juce::String resourceText (const juce::String& path)
{
    return common::ResourceManager::instance().getResource (path).toString();
}

/** The pack installed as the program's resources while it exists. */
struct PackResources
{
    // The manager is shared by the whole program, so one of these must be alive before any
    // resource is read. A constructor cannot use ASSERT to stop the test, so success is kept in a
    // member for the test to assert on.
    PackResources()
    {
        auto handler = std::make_unique<common::CipheredResourceHandler> (std::make_unique<juce::FileInputStream> (juce::File (VX_ORRINET_RESOURCE_PACK)));
        // Initialised before it is handed over: after the move the local pointer is null and could
        // no longer be asked.
        opened = handler->initialize();
        common::ResourceManager::instance().setHandler (std::move (handler));
    }
    // Takes the pack out again even when an ASSERT leaves the test early, so the next test does
    // not start with this one's handler.
    ~PackResources() { common::ResourceManager::instance().setHandler (nullptr); }
    bool opened = false;
};

/** What a model directory's templates and model file give, read as the session reads them. */
struct ModelDirectory
{
    // Reads through the installed resource handler, so a PackResources must already exist.
    // Problems are recorded as non-fatal failures and the rest of the directory is still read; a
    // missing model file shows as a null model, which the caller has to check.
    explicit ModelDirectory (const juce::String& directory)
    {
        for (const auto& path : common::ResourceManager::instance().listResources (directory + "/*.vxmt"))
        {
            auto root = juce::parseXML (resourceText (path));
            if (root == nullptr)
            {
                // Recorded and skipped, since the lines below dereference the root; the other
                // templates are still examined.
                ADD_FAILURE() << path << " does not parse";
                continue;
            }
            EXPECT_TRUE (root->getStringAttribute ("type").isNotEmpty()) << path;
            // Has to come before addTemplate, after which the type would exist in any case and the
            // check would fail for each template.
            EXPECT_FALSE (templates.existsTemplate (root->getStringAttribute ("type"))) << path << ": a second template of its type";
            templates.addTemplate (root->getStringAttribute ("type"), *root);
            // The parsed documents are kept because boundIndexes walks them later, after this loop
            // is done.
            documents.push_back (std::move (root));
            ++templateCount;
        }
        model = juce::parseXML (resourceText (directory + "/dravon.xml"));
    }

    /** Every "dravon-index" of the directory, with the tag's kind ("int" or "string"). */
    std::vector<std::pair<juce::String, juce::String>> boundIndexes() const
    {
        // Collects from the templates first and then from the model file, parents before their
        // children. A name used twice is listed twice, so a bad one may be reported more than
        // once.
        std::vector<std::pair<juce::String, juce::String>> found;
        // A std::function rather than a plain lambda, because the walk has to call itself by name.
        std::function<void (const juce::XmlElement&)> walk = [&] (const juce::XmlElement& e)
        {
            if (e.hasAttribute ("dravon-index"))
                found.emplace_back (e.getStringAttribute ("dravon-index"), e.getStringAttribute ("type"));
            for (auto* child : e.getChildIterator())
                walk (*child);
        };
        for (const auto& document : documents)
            walk (*document);
        // The model may be null when its file is missing or does not parse; the templates' indexes
        // are still returned.
        if (model != nullptr)
            walk (*model);
        return found;
    }

    model::DefaultParameterSetTemplateLibrary templates;
    std::vector<std::unique_ptr<juce::XmlElement>> documents;
    std::unique_ptr<juce::XmlElement> model;
    int templateCount = 0;
};

// Tells whether the unit knows a name. Strings have a dictionary of their own; any other kind, an
// empty one included, is looked for among the parameters, then the setup values, then the infos,
// and one hit is enough. The dictionaries are dereferenced unchecked, so they must have been
// built.
bool resolves (const dravon::Dravon::HardwareDescription& d, const juce::String& name, const juce::String& kind)
{
    if (kind == "string")
        return d.stringDictionary->hardwareIndexOfName (name).has_value();
    return d.parameterDictionary->hardwareIndexOfName (name).has_value() || d.setupDictionary->hardwareIndexOfName (name).has_value()
           || d.infoDictionary->hardwareIndexOfName (name).has_value();
}

// What the views, handlers and commands read from a unit's model, by family.
const char* const everyUnitReads[] = {
    "/play-mode", "preset/current", "preset/modified-source", "preset/star", "preset/star-preset-available", "options/ir-manager/definition",
    "options/ir-manager/latency",
};
// Checked for each directory except orvel, the embedded ones included, so a path added here must
// exist in all of those models.
const char* const defaultUnitsRead[] = {
    "speaker_mode", "store-silence", "setup-level", "setup-mute", "arcade/power-amp", "arcade/output-level", "arcade/miking-on-off",
    "arcade/room", "arcade/channel", "arcade/monitors/input/volume", "arcade/monitors/input/clipping", "arcade/monitors/output/volume",
    "arcade/monitors/output/clipping", "simulation/active-mic", "simulation/power-amp/model", "simulation/power-amp/on-off",
    "simulation/reverb/room", "simulation/reverb/on-off", "simulation/miking/on-off", "simulation/miking/mic-1/mic-index",
    "simulation/miking/mic-1/mute", "simulation/miking/mic-2/mic-index", "simulation/miking/mic-1/placement/distance",
    "simulation/miking/mic-1/placement/center", "simulation/monitors/input/volume", "simulation/monitors/output/clipping",
    "user-ir/reverb/room", "user-ir/user-ir/on-off", "user-ir/user-ir/user-ir-1/mute", "user-ir/user-ir/user-ir-1/slice-number",
    "user-ir/user-ir/user-ir-2/mute", "user-ir/monitors/input/volume", "user-ir/monitors/output/volume", "cabinet-handler/speaker",
    "cabinet-handler/speaker_mode", "cabinet-handler/mic-1/mic-id", "cabinet-handler/mic-1/position", "cabinet-handler/mic-2/mic-id",
    "user-ir-handler/speaker_mode", "user-ir-handler/wave0", "user-ir-handler/wave1", "user-ir-handler/wave0-bank",
    "user-ir-handler/wave1-bank", "user-ir-handler/speaker_filename0", "user-ir-handler/speaker_filename1", "dravon-setup/level",
};
// Paths that orvel has once for the whole unit, given from the top of the model.
const char* const orvelReads[] = {
    "compare-snap", "mixer/link-volume", "mixer/link-pan", "mixer/channel-0/output-level", "mixer/channel-0/pan",
    "mixer/channel-1/output-level", "mixer/channel-1/pan",
};
// Paths relative to one channel's data. Each is checked twice: "arcade/channel" is looked up as
// "channel-0/data/arcade/channel" and as "channel-1/data/arcade/channel".
const char* const orvelChannelReads[] = {
    "speaker_mode", "simulation/active-mic", "simulation/power-amp/model", "simulation/reverb/room", "simulation/reverb/linked-data/room",
    "simulation/reverb/linked-data/panel-switch", "simulation/miking/switched-off", "simulation/miking/mic-1/mic-index",
    "simulation/miking/linked-data/mic-1/panel-switch", "simulation/miking/linked-data/mic-1/hp-type", "simulation/channel",
    "simulation/miking/linked-data/mic-1/switched-off", "simulation/miking/linked-data/mic-1/mic-index",
    "simulation/miking/linked-data/mic-1/distance", "simulation/miking/linked-data/mic-1/center",
    "simulation/miking/linked-data/mic-1/position", "simulation/miking/linked-data/mic-1/mute",
    "simulation/monitors/output/store-silence", "arcade/channel", "arcade/linked-data/destroy", "arcade/linked-data/room",
    "arcade/linked-data/miking/on-off", "arcade/linked-data/output/store-silence", "arcade/monitors/input/volume",
    "cabinet-handler/speaker", "cabinet-handler/speaker_mode", "cabinet-handler/mic-1/mic-id", "cabinet-handler/mic-1/position",
    "cabinet-handler/channel-data/orvel-speaker-mode", "cabinet-handler/channel-data/last-orvel-speaker-mode",
    "cabinet-handler/linked-data/orvel-speaker-mode", "user-ir-handler/wave0", "user-ir-handler/speaker_filename0",
    "user-ir-handler/channel-data/orvel-speaker-mode", "user-ir-handler/orvel-ir-data", "user-ir-handler/wave0-bank",
};

struct UnitModel
{
    const char* simulatedModel;
    const char* directory;
    int embeddedProductType; // the partner product of an embedded directory, else 0
};

// GoogleTest finds this by its name and argument type, so it must stay in the namespace of
// UnitModel. Without it, a failing case would be described by the raw bytes of the struct.
void PrintTo (const UnitModel& model, std::ostream* out)
{
    *out << model.directory << " on a simulated " << model.simulatedModel;
}

struct ModelDirectoryLint : DravonModelTest, ::testing::WithParamInterface<UnitModel>
{
};

// A missing path or an unknown name is an EXPECT, so one run lists them all for a directory. The
// ASSERT checks guard what is dereferenced afterwards: the pack, the model file, the dictionaries
// and the built model.
TEST_P (ModelDirectoryLint, BuildsTheUnitsModelWithEveryPathTheViewsRead)
{
    const auto unitModel = GetParam();
    PackResources resources;
    ASSERT_TRUE (resources.opened);
    connect (unitModel.simulatedModel);

    // This is a copy, so the overrides below change what this test resolves against and leave the
    // connected unit's own description alone.
    auto description = dravon->getHardwareDescription();
    // Tests for non-zero rather than positive, because -1 is the product of embedded/ffffffff.
    if (unitModel.embeddedProductType != 0)
    {
        // A partner product's model, built against a unit of the same engine.
        description.type = 9;
        description.embeddedProductType = unitModel.embeddedProductType;
        // Must follow both assignments, so that the dictionaries are made for the partner product
        // and not for the simulated unit.
        description.buildIndexDictionaries();
        ASSERT_NE (description.parameterDictionary, nullptr);
    }

    const ModelDirectory directory (juce::String ("config/parameters/") + unitModel.directory);
    ASSERT_NE (directory.model, nullptr);
    // Resolving the names before the build lets a misspelt index be reported by its name, whatever
    // the builder then makes of it.
    for (const auto& [name, kind] : directory.boundIndexes())
        EXPECT_TRUE (resolves (description, name, kind)) << name << " is not an index of this unit";

    // Created before the build, so that it is listening when the builder logs.
    dravonmodeltest::ErrorLines errors;
    dravonmodel::ModelBuilder builder (*dravon);
    builder.setTimeoutMs (timeoutMs);
    // The dictionaries come from the local description, so an embedded directory is built with its
    // partner product's names while the values come from the simulated unit.
    built = builder.buildModel (*directory.model, directory.templates, *description.parameterDictionary, *description.setupDictionary,
                                *description.infoDictionary, *description.stringDictionary, std::chrono::milliseconds (0));
    ASSERT_NE (built, nullptr);
    EXPECT_EQ (errors.get(), juce::StringArray());

    const auto& set = *built->getParameterSet();
    auto expectPath = [&] (const juce::String& path)
    {
        // The tables hold paths of single values and may hold those of whole sets, so either kind
        // of match is accepted.
        EXPECT_TRUE (set.getParameter (path) != nullptr || set.hasParameterSet (path)) << path;
    };
    for (auto* path : everyUnitReads)
        expectPath (path);
    // The String wrapper makes this a comparison of text; two plain char pointers would be
    // compared by address.
    if (juce::String (unitModel.directory) == "orvel")
    {
        for (auto* path : orvelReads)
            expectPath (path);
        for (auto* path : orvelChannelReads)
            for (const char* channel : { "channel-0/data/", "channel-1/data/" })
                expectPath (juce::String (channel) + path);
        // Each channel's values are the unit's values of its own instance.
        auto& first = valueAt ("channel-0/data/simulation/reverb/room");
        auto& second = valueAt ("channel-1/data/simulation/reverb/room");
        EXPECT_EQ (first.getChannel(), 0);
        EXPECT_EQ (second.getChannel(), 1);
        // Both channels must use the same index and differ in the channel number alone. A template
        // bound to a fixed channel would pass the path checks above but fail here.
        EXPECT_EQ (first.getIndex(), second.getIndex());
        // The views pick a channel's handlers by its simulation set's "channel".
        for (const int channel : { 0, 1 })
        {
            // The cast gives null for a missing parameter and for one that is not an integer, so
            // the check below covers both.
            const auto number = std::dynamic_pointer_cast<model::NumericalParameter<int>> (
                set.getParameter ("channel-" + juce::String (channel) + "/data/simulation/channel"));
            ASSERT_NE (number, nullptr);
            EXPECT_EQ (number->getValue(), channel);
        }
    }
    else
    {
        for (auto* path : defaultUnitsRead)
            expectPath (path);
        // A handler's speaker mode is the view's: one parameter shared by name.
        EXPECT_EQ (set.getParameter ("speaker_mode"), set.getParameter ("cabinet-handler/speaker_mode"));
        // Finding the path is not enough: this pins it to the right hardware index, so a wrong
        // binding under a correct name is noticed.
        EXPECT_EQ (valueAt ("simulation/reverb/room").getIndex(), (int) dravon::symbolic::PARAM_REVERB_ROOM);
    }
    // Comes on top of the default list, which embedded/8 has already been through in the branch
    // above.
    if (juce::String (unitModel.directory) == "embedded/8")
        expectPath ("mockup");

    // A microphone stands in front of the cabinet (1) or behind it (0): the cabinet previews
    // take the value as the index of one of the two recorded positions, so nothing else may
    // reach them.
    juce::StringArray positions;
    // Orvel has a cabinet handler in each channel and the other models have one at the top, so the
    // paths differ but the range they must keep is the same.
    if (juce::String (unitModel.directory) == "orvel")
        positions.addArray ({ "channel-0/data/cabinet-handler/mic-1/position", "channel-1/data/cabinet-handler/mic-1/position" });
    else
        positions.add ("cabinet-handler/mic-1/position");
    for (const auto& path : positions)
    {
        const auto position = std::dynamic_pointer_cast<model::NumericalParameter<int>> (set.getParameter (path));
        ASSERT_NE (position, nullptr) << path;
        EXPECT_EQ (position->getMin(), 0) << path;
        EXPECT_EQ (position->getMax(), 1) << path;
    }
}

// The embedded directories run on a simulated lunet. Their names are the product number in
// hexadecimal: 127 is 7f, and -1 as 32 bits is ffffffff. Test names may not contain a slash, so
// the last argument turns "embedded/4" into "embedded_4".
INSTANTIATE_TEST_SUITE_P (SimulatedUnits, ModelDirectoryLint,
                          ::testing::Values (UnitModel { "lunet", "lunet", 0 }, UnitModel { "tessel", "tessel", 0 },
                                             UnitModel { "orvel", "orvel", 0 }, UnitModel { "pivar", "pivar", 0 },
                                             UnitModel { "lyrel", "marquenlyrel", 0 }, UnitModel { "lunet", "embedded/4", 4 },
                                             UnitModel { "lunet", "embedded/6", 6 }, UnitModel { "lunet", "embedded/8", 8 },
                                             UnitModel { "lunet", "embedded/7f", 127 }, UnitModel { "lunet", "embedded/ffffffff", -1 }),
                          [] (const auto& info) { return juce::String (info.param.directory).replaceCharacter ('/', '_').toStdString(); });

// Builds each listed session file without a unit and looks up the filter parameters in it. A new
// session file has to be added to the list to be covered, and a new filter to the paths at the
// end.
TEST (SessionFiles, EachBuildsWithThePlainFactoryAndHoldsTheFilters)
{
    VxModelLibrary::use();
    PackResources resources;
    ASSERT_TRUE (resources.opened);
    // The trace puts the file's name on each failure, since the same checks run for all of them.
    for (const char* name : { "default_session", "pivar_session", "osprin_q12_session", "vostrel_session" })
    {
        SCOPED_TRACE (name);
        auto document = juce::parseXML (resourceText (juce::String ("config/parameters/") + name + ".xml"));
        ASSERT_NE (document, nullptr);

        // The factory the session sets up: plain integers and strings.
        model::ParameterFactory factory;
        factory.registerParameterType<model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>> ("int");
        factory.registerParameterType<model::StringParameterImpl<model::StringParameterValue>> ("string");
        // No template is ever added, so each session file has to be complete in itself.
        model::DefaultParameterSetTemplateLibrary templates;
        model::InitializationContext context;
        model::ParameterSet::Builder builder (*document, factory, templates, context, {});
        // Checked before the set is dereferenced; the builder's own message is printed, since it
        // says more than the failed condition.
        ASSERT_TRUE (builder.getResult().wasOk()) << builder.getResult().getErrorMessage();

        const auto& set = *builder.getParameterSet();
        for (const char* path : { "cabinet-handler/dravon", "cabinet-handler/computer", "cabinet-handler/store",
                                  "cabinet-handler/instrument-filter/guitar", "cabinet-handler/instrument-filter/bass",
                                  "cabinet-handler/favorites-only", "cabinet-handler/search-text", "user-ir-filtering/dravon",
                                  "user-ir-filtering/computer", "user-ir-filtering/favorites-only", "user-ir-filtering/show-user-irs",
                                  "user-ir-filtering/search-text" })
            EXPECT_NE (set.getParameter (path), nullptr) << path;
    }
}
} // namespace
