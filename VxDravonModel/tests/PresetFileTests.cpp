/*
 * Checks the preset file format end to end, using PresetWriter, PresetReader and PresetFile
 * against hardware descriptions built in memory. Three helpers carry the data: describe() makes
 * the unit, makePreset() makes a preset for the writer, and Kop produces file text by hand for
 * inputs the writer would not produce. readKop() parses such text, runs a reader on it and hands
 * back both the verdict and the reader, so a test can look at the values afterwards. The fixture
 * pins the process-wide software version, because the writer puts that version into its header.
 * Expected numbers depend on the sample values in Kop, so changing a sample there affects tests
 * far from it.
 */
#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetReader.h>
#include <VxDravonModel/PresetWriter.h>

#include <VxDravonHardware/ModelDictionaries.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using namespace dravonmodel;
using namespace dravon::symbolic;
using dravon::Dravon;
using dravon::FullPresetDescription;

namespace
{
Dravon::HardwareDescription describe (Dravon::FullType model, common::VersionNumber firmware = { 4, 20 })
{
    Dravon::HardwareDescription d;
    d.type = model.type;
    d.embeddedProductType = model.embeddedProductType;
    d.isEmbedded = model.type == 9;
    d.fullType = model;
    d.firmwareVersion = firmware;
    // The orvel family has one channel and two preset instances; the others the reverse.
    d.channelCount = model.type == 6 ? 1 : 2;
    // The instance count decides how many value sets makePreset() creates and how many the reader
    // returns: two for an orvel, one for a lunet.
    d.presetInstanceCount = model.type == 6 ? 2 : 1;
    // No test helper fills parameterDictionary by hand, so it comes from this call. It can still
    // be null afterwards for some models, which the round-trip test checks before it goes on.
    d.buildIndexDictionaries();
    return d;
}

// Holds the software version steady for tests whose result depends on it. The version lives in a
// singleton shared by the whole test process, so it is saved before each test and put back after
// it; otherwise the pinned value would leak into unrelated tests.
class PresetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& environment = common::RuntimeEnvironment::instance();
        savedVersion_ = environment.getVersion();
        // This version turns up in written files as KOP_VER_SOFT_MAJ=5, KOP_VER_SOFT_INT=2 and
        // KOP_VER_SOFT_MIN=1. Changing it means changing the expected strings in the round-trip
        // and layout tests.
        environment.setVersion ({ 5, 2, 1 });
    }
    void TearDown() override { common::RuntimeEnvironment::instance().setVersion (savedVersion_); }

private:
    common::VersionNumber savedVersion_;
};

// A value each parameter can carry through a file: the lossy encodings keep only some values.
int roundTripValue (ParameterIndex index, int instance, bool orvel)
{
    // Each case picks a value that the writer's encoding and the reader's decoding bring back
    // unchanged. A new parameter with a lossy encoding needs its own case here, or the
    // whole-description comparison in the round-trip test fails.
    switch (index)
    {
        case PARAM_SIMUHP_SPEAKER: case PARAM_SIMUHP_PREVIEW: case PARAM_SIMUHP_WAVE0: case PARAM_SIMUHP_WAVE1:
            return 0;   // never written: they come back as their default
        case PARAM_SIMUHP_POSITION: case PARAM_SIMUHP_POSITION_2: case PARAM_EQ:
            // These are stored as switches, so the sample stays within 0 and 1. The two instances
            // get different values, so a reader that mixed them up would be noticed.
            return instance == 0 ? 1 : 0;
        case PARAM_SIMUHP_MODE:
            return instance == 0 ? 3 : 2;
        case PARAM_EQ_MODE:
            // An orvel mode is split into a switch and a mode number on writing. Mode 4 becomes
            // switch 1 with mode 2 and comes back as 4, and mode 0 becomes switch 0. Mode 1 would
            // be a poor sample, because it is written exactly like the unknown mode 9.
            return orvel ? (instance == 0 ? 4 : 0) : 2;
        case PARAM_PRESET_MODE:
            // Must equal the descriptor mode set in makePreset(), since the reader takes both from
            // the same header element. A value outside the known modes would not do: 7 is read as
            // 7 here but as 3 in the descriptor.
            return 2;
        default:
            // Spreads the values over -10 to 117 so that neighbouring parameters and the two
            // instances differ. Index 20 gives 260 % 128 - 10 = -6 in instance 0 and 265 % 128 -
            // 10 = -1 in instance 1.
            return ((int) index * 13 + instance * 5) % 128 - 10;   // negative values too
    }
}

// Fills a value for each parameter in the unit's dictionary, because the reader refuses an
// incomplete instance. The caller must have checked that parameterDictionary is not null.
FullPresetDescription makePreset (const Dravon::HardwareDescription& d)
{
    FullPresetDescription preset;
    preset.descriptor.mode = 2;
    preset.speakerName0 = "Speaker A.wav";
    // The ampersand and angle brackets must be escaped on writing and restored on reading, so this
    // name fails the round trip if the text is put into the XML raw.
    preset.speakerName1 = "Speaker B & <C>.wav";
    for (int i = 0; i < d.presetInstanceCount; ++i)
    {
        FullPresetDescription::Values values;
        for (const auto& [name, hardwareIndex] : d.parameterDictionary->getNamesWithIndices())
        {
            // The dictionary yields hardware indices while preset values are keyed by symbolic
            // index, hence the lookup back. The index comes from the same dictionary, so the
            // result is dereferenced without a check.
            const auto index = *d.parameterDictionary->symbolicOf (hardwareIndex);
            values[index] = roundTripValue (index, i, d.type == 6);
        }
        preset.values.push_back (values);
    }
    return preset;
}

// A document in the file format, written out by hand.
struct Kop
{
    // Product 4 is the code the writer gives a lunet, and 11 is the file version it writes. The
    // software version 5.1.0 keeps the older equaliser rules out of play unless a test sets
    // another major version.
    std::vector<std::pair<juce::String, juce::String>> header {
        { "KOP_PRODUCT", "4" }, { "KOP_VERSION", "11" }, { "KOP_NB_INST", "1" },
        { "KOP_VER_SOFT_MAJ", "5" }, { "KOP_VER_SOFT_INT", "1" }, { "KOP_VER_SOFT_MIN", "0" },
        { "KOP_VER_HARD_MAJ", "4" }, { "KOP_VER_HARD_MIN", "20" }, { "KOP_MODE_PRESET", "0" }
    };
    // The outer list is one entry per INSTANCE element, in document order; text() numbers their ID
    // attributes from 0.
    std::vector<std::vector<std::pair<juce::String, juce::String>>> instances { lunetInstance() };

    // Every lunet parameter without a default, plus band values that show a reset.
    static std::vector<std::pair<juce::String, juce::String>> lunetInstance()
    {
        return { { "KOP_NOM_MESURE", "Left.wav" }, { "KOP_NOM_MESURE2", "Right.wav" },
                 { "KOP_AMP_BYPASS", "1" }, { "KOP_AMP_MODEL", "3" }, { "KOP_AMP_GAIN", "40" },
                 { "KOP_AMP_PRESENCE", "41" }, { "KOP_AMP_DEPTH", "42" }, { "KOP_AMP_CHARACTER", "43" },
                 { "KOP_MIC", "2" }, { "KOP_DISTANCE", "12" }, { "KOP_CENTER", "7" }, { "KOP_FRONTBACK", "1" },
                 { "KOP_EQ_BYPASS", "1" }, { "KOP_EQ_MODE", "1" },
                 { "KOP_EQ_F0", "30" }, { "KOP_EQ_F1", "31" }, { "KOP_EQ_F2", "32" }, { "KOP_EQ_F3", "33" }, { "KOP_EQ_F4", "34" },
                 { "KOP_LOWCUT_FREQ", "5" }, { "KOP_EQ_FREQ_F0", "10" }, { "KOP_EQ_FREQ_F4", "14" } };
    }

    // Changes the first entry with this key in place, which keeps the header order, or appends the
    // key if it is absent. To add a second element with the same key, a test has to push it onto
    // the list itself.
    void set (const juce::String& key, const juce::String& value)
    {
        for (auto& entry : header)
            if (entry.first == key)
            {
                entry.second = value;
                return;
            }
        header.emplace_back (key, value);
    }

    // Erases each entry with this exact key and does nothing if there is none. The comparison is
    // case-sensitive, unlike the reader's own handling of header keys.
    void remove (const juce::String& key)
    {
        header.erase (std::remove_if (header.begin(), header.end(), [&] (const auto& e) { return e.first == key; }), header.end());
    }

    // Keys and values go into the text without escaping, so a sample holding an ampersand, a quote
    // or an angle bracket would give a document that no longer parses. The text is built afresh on
    // each call, so a test can alter the object and read it again.
    juce::String text() const
    {
        juce::String s ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KOP>");
        for (const auto& [key, value] : header)
            s << "<" << key << " value=\"" << value << "\"/>";
        s << "<INSTANCES>";
        for (size_t i = 0; i < instances.size(); ++i)
        {
            s << "<INSTANCE ID=\"" << (int) i << "\">";
            for (const auto& [key, value] : instances[i])
                s << "<" << key << " value=\"" << value << "\"/>";
            s << "</INSTANCE>";
        }
        s << "</INSTANCES></KOP>";
        return s;
    }
};

// Keeps the reader alive next to the verdict, because values() returns a reference into the
// reader's description. Such a reference must not outlive the outcome. Asking for an instance that
// was not read throws, through at().
struct ReadOutcome
{
    bool ok = false;
    std::unique_ptr<PresetReader> reader;
    const FullPresetDescription::Values& values (size_t instance = 0) const { return reader->getDescription().values.at (instance); }
};

// Separates the two ways to fail: text that does not parse is reported as a test failure here,
// whereas a file the reader refuses just gives ok = false for the caller to judge.
ReadOutcome readKop (const Dravon::HardwareDescription& d, const juce::String& text)
{
    ReadOutcome outcome;
    outcome.reader = std::make_unique<PresetReader> (d);
    auto root = PresetFile::parse (text);
    // This check does not stop the function, and a fatal ASSERT cannot be used where a value is
    // returned. The null test in the next statement is therefore needed before root is
    // dereferenced.
    EXPECT_NE (root, nullptr);
    outcome.ok = root != nullptr && outcome.reader->read (*root);
    return outcome;
}
} // namespace

// Goes through a real file instead of the XML tree alone, so escaping, encoding and the text
// layout are covered as well. Comparing whole descriptions catches a parameter whose value changes
// on the way, including one added later.
TEST_F (PresetFileTest, EveryUnitModelRoundTripsThroughAFile)
{
    testsupport::TempFolder temp;
    int modelsTried = 0;

    for (const auto& model : Dravon::AllDravons)
    {
        const auto d = describe (model);
        if (d.parameterDictionary == nullptr)
            continue;   // the first generation has no presets on the computer
        // Counted after the skip, so the number serves both as a distinct file name per model and
        // as the total checked at the end.
        ++modelsTried;
        SCOPED_TRACE (juce::String (model.type) + "/" + juce::String (model.embeddedProductType));

        const auto preset = makePreset (d);
        PresetWriter writer (d);
        const auto file = temp.getChildFile ("preset" + juce::String (modelsTried) + PresetFile::fileExtension);
        ASSERT_TRUE (PresetFile::save (file, *writer.createXmlDocument (preset)).wasOk());

        std::unique_ptr<juce::XmlElement> root;
        ASSERT_TRUE (PresetFile::load (file, root).wasOk());
        PresetReader reader (d);
        ASSERT_TRUE (reader.read (*root));
        EXPECT_EQ (reader.getDescription(), preset);
        EXPECT_EQ (reader.getProduct(), writer.getProduct());
        EXPECT_EQ (reader.getFirmwareVersion().toString(), "4.20.0");
        EXPECT_EQ (reader.getSoftwareVersion().toString(), "5.2.1");
        EXPECT_FALSE (reader.wereEqBandsReset());
    }
    // Without this total the test would still pass if dictionaries went missing and the loop
    // skipped the models. Adding a model with a dictionary to AllDravons means raising the number.
    EXPECT_EQ (modelsTried, 13);
}

TEST_F (PresetFileTest, WriterProductCodes)
{
    const std::vector<std::pair<Dravon::FullType, int>> table {
        { Dravon::Lunet, 4 }, { Dravon::Tessel, 5 }, { Dravon::Orvel, 9 }, { Dravon::Pivar, 6 },
        { Dravon::Vostrel, 10 }, { Dravon::TSKR, 7 }, { Dravon::DravonEmbeddedGeneric, 7 },
        { Dravon::MarquenLyrel, 8 }, { Dravon::ZP110, 0 },
    };
    for (const auto& [model, code] : table)
    {
        const auto d = describe (model);
        PresetWriter writer (d);
        // An empty preset is enough here, because the product code comes from the unit description
        // and the header is written even without instances.
        const auto root = writer.createXmlDocument ({});
        EXPECT_EQ (root->getChildByName ("KOP_PRODUCT")->getIntAttribute ("value"), code) << model.type;
    }
}

// Fixes the exact element order and encodings of a written file. Level 95 becomes 0 dB, position 0
// becomes KOP_FRONTBACK=1 and position 2 becomes KOP_FRONTBACK_2=0. Speaker names are written even
// when empty.
TEST_F (PresetFileTest, DocumentLayout)
{
    const auto d = describe (Dravon::Lunet);
    FullPresetDescription preset;
    preset.descriptor.mode = 1;
    preset.values.push_back ({ { PARAM_PRESET_LEVEL, 95 }, { PARAM_SIMUHP_POSITION, 0 }, { PARAM_SIMUHP_POSITION_2, 2 },
                              { PARAM_SIMUHP_SPEAKER, 9 }, { PARAM_GAIN_IN, -7 }, { PARAM_EQ_MODE, 3 } });
    PresetWriter writer (d);
    const auto text = PresetFile::toText (*writer.createXmlDocument (preset));

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KOP>\r\n"));
    const auto root = PresetFile::parse (text);
    ASSERT_NE (root, nullptr);

    juce::StringArray order;
    for (auto* child : root->getChildIterator())
        order.add (child->getTagName() + "=" + child->getStringAttribute ("value"));
    // The INSTANCES entry ends in a bare equals sign because that element has no value attribute
    // and the lookup gives an empty string.
    EXPECT_EQ (order.joinIntoString (" "),
               "KOP_PRODUCT=4 KOP_VERSION=11 KOP_ROUTING=-1 KOP_GLOBAL_LEVEL_IN=-1 KOP_GLOBAL_LEVEL_OUT=-1 "
               "KOP_NB_INST=1 KOP_LINK_PAMP=-1 KOP_VER_SOFT_MAJ=5 KOP_VER_SOFT_INT=2 KOP_VER_SOFT_MIN=1 "
               "KOP_VER_HARD_MAJ=4 KOP_VER_HARD_MIN=20 KOP_MODE_PRESET=1 KOP_IS_ARCADE_PRESET=1 INSTANCES=");
    EXPECT_EQ (root->getChildByName ("KOP_IS_ARCADE_PRESET")->getStringAttribute ("legacy"), "true");

    auto* instance = root->getChildByName ("INSTANCES")->getChildByName ("INSTANCE");
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getStringAttribute ("ID"), "0");
    juce::StringArray children;
    for (auto* child : instance->getChildIterator())
        children.add (child->getTagName() + "=" + child->getStringAttribute ("value"));
    // Ascending symbolic order; the speaker selection is not stored.
    EXPECT_EQ (children.joinIntoString (" "),
               "KOP_NOM_MESURE= KOP_NOM_MESURE2= KOP_FRONTBACK=1 KOP_EQ_MODE=3 KOP_LEVEL_OUT_L_DB=0 KOP_FRONTBACK_2=0");
    // PARAM_GAIN_IN is not a lunet parameter.
}

TEST_F (PresetFileTest, OrvelEqualiserModeIsWrittenAsSwitchAndMode)
{
    const auto d = describe (Dravon::Orvel);
    // Each row is orvel mode, switch, stored mode. Modes 3 and 4 swap their order on the way to 3
    // and 2, and the unknown mode 9 falls back to the same pair as mode 1: switched on, mode 0.
    const std::vector<std::tuple<int, int, int>> table { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 1, 1 }, { 3, 1, 3 }, { 4, 1, 2 }, { 9, 1, 0 } };
    for (const auto& [orvelMode, bypass, mode] : table)
    {
        FullPresetDescription preset;
        preset.values = { { { PARAM_EQ_MODE, orvelMode } }, { { PARAM_EQ_MODE, orvelMode } } };
        PresetWriter writer (d);
        const auto root = writer.createXmlDocument (preset);
        const auto* instance = root->getChildByName ("INSTANCES")->getChildElement (1);
        EXPECT_EQ (instance->getChildByName ("KOP_EQ_BYPASS")->getIntAttribute ("value"), bypass) << orvelMode;
        EXPECT_EQ (instance->getChildByName ("KOP_EQ_MODE")->getIntAttribute ("value"), mode) << orvelMode;
        // One speaker per instance.
        EXPECT_EQ (instance->getChildByName ("KOP_NOM_MESURE2"), nullptr);
    }
}

// Runs one table of small edits, each on a fresh Kop so that no change carries over to the next
// case. It shows which header elements are required, and that KOP_NB_INST must be present although
// its value does not have to match the instances found.
TEST_F (PresetFileTest, HeaderRequirements)
{
    const auto d = describe (Dravon::Lunet);
    struct Case
    {
        const char* what;
        std::function<void (Kop&)> change;
        bool ok;
    };
    const std::vector<Case> cases {
        { "complete", [] (Kop&) {}, true },
        { "no version", [] (Kop& k) { k.remove ("KOP_VERSION"); }, false },
        { "no product", [] (Kop& k) { k.remove ("KOP_PRODUCT"); }, false },
        { "no instance count", [] (Kop& k) { k.remove ("KOP_NB_INST"); }, false },
        { "no software release", [] (Kop& k) { k.remove ("KOP_VER_SOFT_MIN"); }, false },
        { "no firmware minor", [] (Kop& k) { k.remove ("KOP_VER_HARD_MIN"); }, false },
        { "zel file without firmware", [] (Kop& k) { k.set ("KOP_PRODUCT", "3"); k.remove ("KOP_VER_HARD_MIN"); k.remove ("KOP_VER_HARD_MAJ"); }, true },
        { "no instances", [] (Kop& k) { k.instances.clear(); }, false },
        { "header keys in any case", [] (Kop& k) { for (auto& e : k.header) e.first = e.first.toLowerCase(); }, true },
        { "instance count says nothing", [] (Kop& k) { k.set ("KOP_NB_INST", "7"); }, true },
        { "missing value without default", [] (Kop& k) { k.instances[0].erase (k.instances[0].begin() + 2); }, false },
    };
    for (const auto& c : cases)
    {
        Kop kop;
        c.change (kop);
        EXPECT_EQ (readKop (d, kop.text()).ok, c.ok) << c.what;
    }

    // "INSTANCES" with children but no "INSTANCE" reads nothing.
    Kop other;
    // Both the opening and the closing tag are renamed, so the document stays well formed and the
    // refusal comes from the reader, not from the parser.
    auto text = other.text().replace ("<INSTANCE ID=\"0\">", "<OTHER>").replace ("</INSTANCE>", "</OTHER>");
    EXPECT_FALSE (readKop (d, text).ok);
}

// The descriptor mode and the instance's PARAM_PRESET_MODE come from the same element but differ
// for unknown numbers: 7 and -2 both give descriptor mode 3, while the instance keeps the raw
// number. With no mode element at all, both are 0.
TEST_F (PresetFileTest, PresetModeChoiceAndInstanceValue)
{
    const auto d = describe (Dravon::Lunet);
    const std::vector<std::tuple<std::vector<std::pair<juce::String, juce::String>>, int, int>> table {
        { { { "KOP_MODE_PRESET", "2" } }, 2, 2 },
        { { { "KOP_MODE_JEU", "1" }, { "KOP_IS_ARCADE_PRESET", "0" } }, 1, 1 },
        { { { "KOP_IS_ARCADE_PRESET", "1" } }, 1, 1 },
        { { { "KOP_MODE_PRESET", "7" } }, 3, 7 },
        { { { "KOP_MODE_PRESET", "-2" } }, 3, -2 },
        { {}, 0, 0 },
    };
    for (const auto& [elements, mode, instanceValue] : table)
    {
        Kop kop;
        // The default header already has this element, so it is taken out first; otherwise the
        // rows with older keys would not show what those keys do by themselves.
        kop.remove ("KOP_MODE_PRESET");
        for (const auto& [key, value] : elements)
            kop.set (key, value);
        const auto outcome = readKop (d, kop.text());
        ASSERT_TRUE (outcome.ok);
        EXPECT_EQ (outcome.reader->getDescription().descriptor.mode, mode);
        EXPECT_EQ (outcome.values().at (PARAM_PRESET_MODE), instanceValue);
    }
}

TEST_F (PresetFileTest, InstanceElementRules)
{
    const auto d = describe (Dravon::Lunet);
    Kop kop;
    // This refers to an element of kop.instances, and adding an instance may move the elements and
    // leave the reference dangling. The extra instance is therefore pushed after the last use of
    // children.
    auto& children = kop.instances[0];
    children.push_back ({ "vx:KOP_GAIN_VOL", "12" });           // prefix up to the last colon dropped
    children.push_back ({ "KOP_TWINTRACKER", "5" });            // a parameter lunets lack: skipped
    children.push_back ({ "KOP_UNKNOWN", "5" });
    children.push_back ({ "KOP_REVERB_ROOM", "3" });
    children.push_back ({ "KOP_REVERB_ROOM", "4" });            // the later value wins
    children.push_back ({ "KOP_ARCADE_TONE", "-666" });         // "no value"
    children.push_back ({ "KOP_ARCADE_CONTOUR", "  -12xyz" });  // leading number
    children.push_back ({ "KOP_ARCADE_POWERAMP", "abc" });      // not a number: 0, not the default 1
    children.push_back ({ "KOP_ARCADE_LEVEL", "127" });         // no rescaling outside Zel files
    children.push_back ({ "KOP_NOM_MESURE2", "-666 skipped.wav" });
    children.push_back ({ "kop_reverb_room", "9" });            // keys are case-sensitive
    kop.instances.push_back ({ { "KOP_AMP_GAIN", "99" } });     // a lunet has one instance

    // Puts an unknown element before the first INSTANCE, so a reader that went by position instead
    // of tag name would fail.
    auto text = kop.text().replace ("<INSTANCES>", "<INSTANCES><SOMETHING/>");
    const auto outcome = readKop (d, text);
    ASSERT_TRUE (outcome.ok);
    const auto& v = outcome.values();
    EXPECT_EQ (v.at (PARAM_REVERB_ROOM), 4);
    EXPECT_EQ (v.at (PARAM_ARCADE_TONE), 20);   // the default
    EXPECT_EQ (v.at (PARAM_ARCADE_CONTOUR), -12);
    EXPECT_EQ (v.at (PARAM_ARCADE_POWERAMP), 0);
    EXPECT_EQ (v.at (PARAM_ARCADE_LEVEL), 127);
    EXPECT_EQ (v.at (PARAM_SIMUAMP_GAIN), 40);
    EXPECT_EQ (v.at (PARAM_SIMUHP_POSITION), 0);
    EXPECT_EQ (v.count (PARAM_GAIN_IN), 0u);
    EXPECT_EQ (outcome.reader->getDescription().values.size(), 1u);
    EXPECT_EQ (outcome.reader->getDescription().speakerName0, "Left.wav");
    EXPECT_EQ (outcome.reader->getDescription().speakerName1, "Right.wav");
    // A successful read leaves exactly one value per parameter of the unit, with defaults filling
    // the gaps. The unknown, skipped and repeated keys above must not change that number.
    EXPECT_EQ ((int) v.size(), d.parameterCount);
    EXPECT_EQ (outcome.reader->getDescription().firmwareMajor, 4);
    EXPECT_TRUE (outcome.reader->getDescription().descriptor.name.isEmpty());

    // Prefixed keys, on a unit that has the parameter.
    const auto vostrel = describe (Dravon::Vostrel);
    Kop forVostrel;
    forVostrel.instances[0].push_back ({ "a:b:KOP_REVERB_SIZE", "77" });
    forVostrel.instances[0].push_back ({ "KOP_LEVEL_OUT_R_DB", "-3" });
    const auto v2 = readKop (vostrel, forVostrel.text());
    ASSERT_TRUE (v2.ok);
    EXPECT_EQ (v2.values().at (PARAM_REVERB_SIZE), 77);
    // Levels are stored relative to 95, so -3 in the file becomes 95 - 3 = 92.
    EXPECT_EQ (v2.values().at (PARAM_PRESET_LEVEL_R), 92);
}

TEST_F (PresetFileTest, ValuesForParametersTheUnitLacksBreakTheCount)
{
    // The right level is written straight into the instance, so a lunet ends with one value
    // too many and the file is refused.
    Kop kop;
    kop.instances[0].push_back ({ "KOP_LEVEL_OUT_R_DB", "0" });
    EXPECT_FALSE (readKop (describe (Dravon::Lunet), kop.text()).ok);
}

TEST_F (PresetFileTest, FirmwareThreeUnitsKeepOnlyTheEarlyParameters)
{
    // A model whose dictionary stops before index 35, as the third-generation units did.
    static dravon::ParameterDictionary early;
    if (early.getNameCount() == 0)
        for (int i = 0; i < 35; ++i)
            early.registerIndex (getName ((ParameterIndex) i), (ParameterIndex) i, i);

    auto d = describe (Dravon::Lunet, { 3, 5 });
    // The swap has to follow describe(), which sets the description up with the real lunet
    // dictionary.
    d.parameterDictionary = &early;

    Kop kop;
    kop.instances[0].push_back ({ "KOP_SIMU_LEVEL", "50" });     // index 35: not taken
    kop.instances[0].push_back ({ "KOP_FRONTBACK_2", "0" });     // ignored below firmware 4
    const auto outcome = readKop (d, kop.text());
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.values().count (PARAM_SIMUHP_LEVEL), 0u);
    EXPECT_EQ (outcome.values().count (PARAM_SIMUHP_POSITION_2), 0u);
    EXPECT_EQ ((int) outcome.values().size(), 35);

    kop.instances[0].push_back ({ "KOP_LEVEL_OUT_R_DB", "0" });   // written directly: one too many
    EXPECT_FALSE (readKop (d, kop.text()).ok);

    // The same file on a real lunet dictionary cannot be complete below firmware 4.
    EXPECT_FALSE (readKop (describe (Dravon::Lunet, { 3, 5 }), Kop().text()).ok);
}

TEST_F (PresetFileTest, LegacyVersionFourDryWetKey)
{
    const auto d = describe (Dravon::Lunet);
    // The two files differ in nothing but the version: in version 4 this key sets the value to 99,
    // while in version 5 it has no effect and 64 remains.
    for (const auto& [version, expected] : std::vector<std::pair<juce::String, int>> { { "4", 99 }, { "5", 64 } })
    {
        Kop kop;
        kop.set ("KOP_VERSION", version);
        kop.instances[0].push_back ({ "KOP_REVERB_DRYWET", "99" });
        const auto outcome = readKop (d, kop.text());
        ASSERT_TRUE (outcome.ok) << version;
        EXPECT_EQ (outcome.values().at (PARAM_REVERB_DRYWET), expected) << version;
    }
}

TEST_F (PresetFileTest, LegacyVersionNineProductCodes)
{
    const auto d = describe (Dravon::Lunet);
    // Each row is file version, stored code, resulting product. Version 9 uses other numbers for
    // some units, so 7 becomes 9 and 6 becomes 0 there, while version 10 keeps both as stored. A
    // negative code becomes 0.
    const std::vector<std::tuple<juce::String, juce::String, int>> table {
        { "9", "7", 9 }, { "9", "6", 0 }, { "9", "5", 5 }, { "9", "3", 3 }, { "9", "-1", 0 }, { "10", "7", 7 }, { "10", "6", 6 },
    };
    for (const auto& [version, stored, product] : table)
    {
        Kop kop;
        kop.set ("KOP_VERSION", version);
        kop.set ("KOP_PRODUCT", stored);
        const auto outcome = readKop (d, kop.text());
        ASSERT_TRUE (outcome.ok);
        EXPECT_EQ (outcome.reader->getProduct(), product) << version << "/" << stored;
    }

    // A version-9 orvel file (stored as 7) read for a lunet: its equaliser is the orvel one, so
    // the bands restart from neutral.
    Kop orvelFile;
    orvelFile.set ("KOP_VERSION", "9");
    orvelFile.set ("KOP_PRODUCT", "7");
    const auto outcome = readKop (d, orvelFile.text());
    ASSERT_TRUE (outcome.ok);
    EXPECT_TRUE (outcome.reader->wereEqBandsReset());
    EXPECT_EQ (outcome.values().at (PARAM_EQ_F0), 63);
    EXPECT_EQ (outcome.values().at (PARAM_EQ_FREQ_F0), 57);
    EXPECT_EQ (outcome.values().at (PARAM_EQ_FREQ_LOW), 0);
    // The reset touches the bands but not the mode, which keeps the 1 from the file.
    EXPECT_EQ (outcome.values().at (PARAM_EQ_MODE), 1);
}

TEST_F (PresetFileTest, LegacyVersionTenSpeakerSimulationKeys)
{
    Kop kop;
    kop.set ("KOP_VERSION", "10");
    kop.instances[0].push_back ({ "KOP_SIMU_BYPASS", "0" });
    const auto lunet = readKop (describe (Dravon::Lunet), kop.text());
    ASSERT_TRUE (lunet.ok);
    EXPECT_EQ (lunet.values().at (PARAM_SIMUHP), 0);   // default 1

    kop.set ("KOP_VERSION", "11");
    const auto current = readKop (describe (Dravon::Lunet), kop.text());
    ASSERT_TRUE (current.ok);
    // The same key moves to another parameter between versions. In version 11 it no longer reaches
    // PARAM_SIMUHP, so that value stays at its default of 1.
    EXPECT_EQ (current.values().at (PARAM_SIMUHP), 1);   // PARAM_SIMU, which lunets lack

    // On an orvel the version-10 mode key is the raw unit value, the current one is converted.
    const auto orvel = describe (Dravon::Orvel);
    for (const auto& [version, key, expected] : std::vector<std::tuple<juce::String, juce::String, int>> {
             { "10", "KOP_MODE_SIMU", 5 }, { "11", "KOP_MODE_SIMU", 1 }, { "11", "KOP_MODESIMU", 3 }, { "11", "KOP_MODESIMU_X", 1 } })
    {
        Kop file;
        file.set ("KOP_VERSION", version);
        file.instances[0].push_back ({ key, "5" });
        const auto outcome = readKop (orvel, file.text());
        ASSERT_TRUE (outcome.ok) << version << key;
        EXPECT_EQ (outcome.values().at (PARAM_SIMUHP_MODE), expected) << version << key;
    }
}

TEST_F (PresetFileTest, ZelFiles)
{
    const auto d = describe (Dravon::Lunet);
    Kop kop;
    kop.set ("KOP_PRODUCT", "3");
    kop.remove ("KOP_VER_HARD_MAJ");
    kop.remove ("KOP_VER_HARD_MIN");
    kop.instances[0].push_back ({ "KOP_ARCADE_LEVEL", "127" });
    kop.instances[0].push_back ({ "KOP_EQ_FREQ2", "5" });
    for (auto& [key, value] : kop.instances[0])
        if (key == "KOP_EQ_MODE")
            value = "2";   // Zel 2: unified 1, no reset

    const auto outcome = readKop (d, kop.text());
    ASSERT_TRUE (outcome.ok);
    // Zel files store this level on a longer scale, so it is converted by 107/127: 127 * 107 / 127
    // = 107. InstanceElementRules shows the same 127 left alone for a lunet file.
    EXPECT_EQ (outcome.values().at (PARAM_ARCADE_LEVEL), 107);
    // The older frequency keys count bands from 1, so KOP_EQ_FREQ2 lands on F1. The stored 5 is
    // not carried over: the band gets 63, just as a stored 44 does in the test of the software
    // versions.
    EXPECT_EQ (outcome.values().at (PARAM_EQ_FREQ_F1), 63);
    EXPECT_EQ (outcome.values().at (PARAM_EQ_MODE), 1);
    EXPECT_EQ (outcome.reader->getFirmwareVersion().toString(), "0.0.0");
    EXPECT_FALSE (outcome.reader->wereEqBandsReset());

    // Zel mode 3 is the parametric equaliser the units do not share: bands reset.
    for (auto& [key, value] : kop.instances[0])
        if (key == "KOP_EQ_MODE")
            value = "3";
    const auto parametric = readKop (d, kop.text());
    ASSERT_TRUE (parametric.ok);
    EXPECT_EQ (parametric.values().at (PARAM_EQ_MODE), 2);
    EXPECT_TRUE (parametric.reader->wereEqBandsReset());
    // 57 instead of the 63 seen before shows that the reset takes effect over what the frequency
    // key had set.
    EXPECT_EQ (parametric.values().at (PARAM_EQ_FREQ_F1), 57);

    // On an orvel, Zel modes go through their own table and never reset the bands.
    const auto orvel = readKop (describe (Dravon::Orvel), kop.text());
    ASSERT_TRUE (orvel.ok);
    EXPECT_EQ (orvel.values().at (PARAM_EQ_MODE), 4);
    EXPECT_FALSE (orvel.reader->wereEqBandsReset());
}

// Software major 4 honours KOP_EQ_FREQ1 and gives 63. From major 5 the key is ignored, so the 10
// from KOP_EQ_FREQ_F0 stands.
TEST_F (PresetFileTest, LegacyBandFrequencyKeysDependOnTheSoftwareThatWroteThem)
{
    const auto d = describe (Dravon::Lunet);
    for (const auto& [major, expected] : std::vector<std::pair<juce::String, int>> { { "4", 63 }, { "5", 10 } })
    {
        Kop kop;
        kop.set ("KOP_VER_SOFT_MAJ", major);
        kop.instances[0].push_back ({ "KOP_EQ_FREQ1", "44" });
        const auto outcome = readKop (d, kop.text());
        ASSERT_TRUE (outcome.ok);
        EXPECT_EQ (outcome.values().at (PARAM_EQ_FREQ_F0), expected) << major;
    }
}

TEST_F (PresetFileTest, EqualiserModeOriginsOnUnifiedUnits)
{
    // A pivar has the same product code, 6, as most rows, so those files count as coming from the
    // same kind of unit and the software version alone decides how the mode is read.
    const auto d = describe (Dravon::Pivar);
    // software major, file mode, product: device mode, bands reset
    const std::vector<std::tuple<int, int, int, int, bool>> table {
        { 3, 3, 6, 2, true },    // legacy parametric: mode 2, bands reset
        { 3, 1, 6, 1, false },
        { 3, 5, 6, 0, false },
        { 5, 3, 6, 3, false },   // current files keep the number
        { 1, 3, 6, 3, false },   // below 2.0.0 counts as current
        { 5, 2, 9, 2, true },    // an orvel file on a unified unit
    };
    for (const auto& [software, fileMode, product, deviceMode, reset] : table)
    {
        Kop kop;
        kop.set ("KOP_VER_SOFT_MAJ", juce::String (software));
        kop.set ("KOP_PRODUCT", juce::String (product));
        for (auto& [key, value] : kop.instances[0])
            if (key == "KOP_EQ_MODE")
                value = juce::String (fileMode);
        const auto outcome = readKop (d, kop.text());
        ASSERT_TRUE (outcome.ok);
        EXPECT_EQ (outcome.values().at (PARAM_EQ_MODE), deviceMode) << software << "/" << fileMode;
        EXPECT_EQ (outcome.reader->wereEqBandsReset(), reset) << software << "/" << fileMode;
        // The band gain follows the flag: the sample 32 survives without a reset and becomes the
        // neutral 63 with one.
        EXPECT_EQ (outcome.values().at (PARAM_EQ_F2), reset ? 63 : 32);
    }
}

// Switch and mode are joined into one orvel mode, the reverse of what the writer does: switch 1
// with mode 1 gives 2, with mode 2 gives 4, and switch 0 gives 0 whatever the mode. The bands are
// reset in each of these cases, even when the equaliser ends up off.
TEST_F (PresetFileTest, LunetFileReadForAnOrvel)
{
    const auto orvel = describe (Dravon::Orvel);
    for (const auto& [bypass, mode, expected] : std::vector<std::tuple<juce::String, juce::String, int>> {
             { "1", "1", 2 }, { "1", "2", 4 }, { "0", "1", 0 }, { "0", "3", 0 } })
    {
        Kop kop;
        for (auto& [key, value] : kop.instances[0])
        {
            if (key == "KOP_EQ_BYPASS")
                value = bypass;
            if (key == "KOP_EQ_MODE")
                value = mode;
        }
        const auto outcome = readKop (orvel, kop.text());
        ASSERT_TRUE (outcome.ok) << bypass << mode;
        const auto& description = outcome.reader->getDescription();
        ASSERT_EQ (description.values.size(), 2u);
        EXPECT_EQ (description.values[1], description.values[0]);   // the second channel copies the first
        EXPECT_EQ (outcome.values().at (PARAM_EQ_MODE), expected) << bypass << mode;
        EXPECT_TRUE (outcome.reader->wereEqBandsReset());
        EXPECT_EQ (outcome.values().at (PARAM_EQ_F4), 63);
        EXPECT_EQ (outcome.values().at (PARAM_EQ_FREQ_F4), 57);
        EXPECT_EQ (outcome.values().at (PARAM_EQ_FREQ_LOW), 0);
        EXPECT_EQ (outcome.values().at (PARAM_SIMU), 1);   // defaults fill what lunets lack
        EXPECT_EQ ((int) outcome.values().size(), orvel.parameterCount);
        EXPECT_EQ (description.speakerName0, "Left.wav");
    }
}

TEST_F (PresetFileTest, OrvelFileReadForAnOrvel)
{
    const auto orvel = describe (Dravon::Orvel);
    PresetWriter writer (orvel);
    auto preset = makePreset (orvel);
    preset.values[0][PARAM_EQ_MODE] = 0;   // off: the switch comes before the mode
    preset.values[0][PARAM_EQ_F1] = 11;
    const auto root = writer.createXmlDocument (preset);

    // Whatever the mode element says afterwards, the switch decided.
    auto* first = root->getChildByName ("INSTANCES")->getChildElement (0);
    // The change is made in the tree after writing, because the writer itself produces mode 0
    // together with switch 0. If the mode element could override the switch, the result would be a
    // non-zero mode.
    first->getChildByName ("KOP_EQ_MODE")->setAttribute ("value", 3);

    PresetReader reader (orvel);
    ASSERT_TRUE (reader.read (*root));
    EXPECT_EQ (reader.getDescription().values[0].at (PARAM_EQ_MODE), 0);
    EXPECT_EQ (reader.getDescription().values[0].at (PARAM_EQ_F1), 11);
    EXPECT_FALSE (reader.wereEqBandsReset());
}

// The same product mismatch resets the bands in other tests. In an arcade preset the sample gain
// 30 and frequency 10 must come through unchanged.
TEST_F (PresetFileTest, ArcadePresetsKeepTheirBands)
{
    Kop kop;
    kop.set ("KOP_MODE_PRESET", "1");
    kop.set ("KOP_PRODUCT", "9");   // an orvel file on a lunet asks for a reset
    const auto outcome = readKop (describe (Dravon::Lunet), kop.text());
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.values().at (PARAM_EQ_F0), 30);
    EXPECT_EQ (outcome.values().at (PARAM_EQ_FREQ_F0), 10);
}

TEST_F (PresetFileTest, HostileValuesDoNotOverflow)
{
    Kop kop;
    // Product 3 switches on the level conversion, so the largest int is multiplied by 107 on the
    // way.
    kop.set ("KOP_PRODUCT", "3");
    kop.set ("KOP_VER_SOFT_MAJ", "2147483647");
    kop.set ("KOP_VER_SOFT_INT", "2147483647");
    kop.instances[0].push_back ({ "KOP_ARCADE_LEVEL", "2147483647" });
    kop.instances[0].push_back ({ "KOP_LEVEL_OUT_L_DB", "2147483647" });
    kop.instances[0].push_back ({ "KOP_AMP_GAIN", "99999999999999999999" });
    const auto outcome = readKop (describe (Dravon::Lunet), kop.text());
    ASSERT_TRUE (outcome.ok);
    // The product, 229780750229, needs 64 bits, hence the LL suffix; divided by 127 it is
    // 1809297245, which fits an int again.
    EXPECT_EQ (outcome.values().at (PARAM_ARCADE_LEVEL), (int) (2147483647LL * 107 / 127));
    // This entry follows the sample gain of 40 and replaces it. A number too long for an int reads
    // as 0.
    EXPECT_EQ (outcome.values().at (PARAM_SIMUAMP_GAIN), 0);

    FullPresetDescription preset;
    preset.values.push_back ({ { PARAM_PRESET_LEVEL, std::numeric_limits<int>::min() } });
    PresetWriter writer (describe (Dravon::Lunet));
    const auto root = writer.createXmlDocument (preset);
    // Writing subtracts 95 from the level: -2147483648 - 95 = -2147483743, which is below the int
    // range, so the writer has to compute it in a wider type.
    EXPECT_EQ (root->getChildByName ("INSTANCES")->getChildElement (0)->getChildByName ("KOP_LEVEL_OUT_L_DB")->getStringAttribute ("value"),
               "-2147483743");
}

// Without a dictionary the reader refuses a file that is complete for a lunet, while the writer
// still produces an instance element with a single child.
TEST_F (PresetFileTest, ReaderNeedsADictionary)
{
    Dravon::HardwareDescription none;
    none.presetInstanceCount = 1;
    EXPECT_FALSE (readKop (none, Kop().text()).ok);
    PresetWriter writer (none);
    FullPresetDescription preset;
    preset.values.push_back ({ { PARAM_SIMUAMP, 1 } });
    EXPECT_EQ (writer.createXmlDocument (preset)->getChildByName ("INSTANCES")->getChildElement (0)->getNumChildElements(), 1);
}

// Uses no fixture because it works on PresetFile alone and does not depend on the software
// version. Each failure has to come back as a failed result or a null document, not as an
// exception or a wait.
TEST (PresetFile, LoadAndSaveFailures)
{
    testsupport::TempFolder temp;
    std::unique_ptr<juce::XmlElement> root;

    EXPECT_TRUE (PresetFile::load (temp.getChildFile ("missing.kop"), root).failed());
    EXPECT_TRUE (PresetFile::load (temp.writeFile ("bad.kop", juce::String ("<KOP><unclosed>")), root).failed());
    // A failed load must leave no half-built tree behind for the caller to use.
    EXPECT_EQ (root, nullptr);

    // A document type declaration could pull in other files or expand without bound.
    const auto secret = temp.writeFile ("secret.txt", juce::String ("private"));
    const auto entity = "<?xml version=\"1.0\"?><!DOCTYPE KOP [<!ENTITY x SYSTEM \"" + secret.getFullPathName()
                        + "\">]><KOP><KOP_VERSION value=\"&x;\"/></KOP>";
    EXPECT_TRUE (PresetFile::load (temp.writeFile ("entity.kop", entity), root).failed());
    EXPECT_EQ (PresetFile::parse ("<!DOCTYPE a [<!ENTITY a \"&a;&a;\">]><a>&a;</a>"), nullptr);
    // A processing instruction followed by text would hang the parser (the test's time-out
    // catches a regression); the declaration itself is fine.
    EXPECT_EQ (PresetFile::parse ("<?xml version=\"1.0\"?><KOP> <?x?>text</KOP>"), nullptr);
    // The check for processing instructions must not be too broad: white space before the
    // declaration and a question mark inside an attribute value are both accepted.
    EXPECT_NE (PresetFile::parse ("\n <?xml version=\"1.0\"?>\r\n<KOP><A value=\"?\"/></KOP>"), nullptr);

    // One byte over the limit, filled with zeros, to test the boundary itself.
    juce::MemoryBlock large ((size_t) PresetFile::maxFileBytes + 1, true);
    EXPECT_TRUE (PresetFile::load (temp.writeFile ("large.kop", large), root).failed());

    // A named pipe picked or dropped as a preset, or among the presets, is never opened: the
    // read would wait for ever. It fails as a file that cannot be read, saying why.
    const testsupport::NamedPipe pipe (temp.getChildFile ("piped.kop"));
    EXPECT_EQ (PresetFile::load (pipe.getFile(), root).getErrorMessage(),
               "Cannot read " + pipe.getFile().getFullPathName() + ": it is a named pipe, not a file");
    // Confirms that the load did not open the pipe for reading at any moment, which the error
    // message by itself would not prove.
    EXPECT_EQ (pipe.getReadersLetGo(), 0);

    // A failed save leaves the earlier file alone.
    const auto target = temp.writeFile ("keep.kop", juce::String ("<KOP/>"));
    juce::XmlElement doc ("KOP");
    EXPECT_TRUE (PresetFile::save (temp.getChildFile ("no/such/folder/x.kop"), doc).failed());
    EXPECT_TRUE (PresetFile::save (target, doc).wasOk());
    ASSERT_TRUE (PresetFile::load (target, root).wasOk());
    EXPECT_EQ (root->getTagName(), "KOP");
    // Compares the exact text, including the CRLF line ends, the blank line after the declaration
    // and the final line end, so a change of layout in save() shows up here.
    EXPECT_EQ (target.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KOP/>\r\n");
}
