/*
 * Checks the tables that translate between a name, a symbolic index and a hardware index for each
 * device model. The expected rows are assembled here as plain data, and modelCases() ties each set
 * of rows to a type, an embedded product code, the shared dictionary instances and the expected
 * counts. One test walks those cases to compare dictionary contents, and another builds a hardware
 * description per case to check that the same instances and counts are selected. The remaining
 * tests cover duplicate registration, types or products with no dictionaries, a feature flag held
 * in a global service locator, and the defaults of a new description.
 */
#include <VxDravonHardware/ModelDictionaries.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/ServiceLocator.h>

#include <gtest/gtest.h>

using namespace dravon;
namespace sym = dravon::symbolic;

namespace
{
// Expected contents, written out from the models' published value tables.
struct Entry
{
    const char* name;
    int symbolic;
    // Can be negative: several info rows and one setup row use values such as -1 or -3, so a
    // negative number here is a real key and not a "not found" marker.
    int hardware;
};

// The position in this array is the symbolic index, so order matters as much as spelling. Three
// ranges are relied on below: 0 to 50 is the common set, 51 to 82 appears only in the Orvel order,
// and 83 to 114 is the Vostrel extension. Inserting a name in the middle shifts every later
// expectation.
const char* const allParameterNames[] = {
    "PARAM_SIMUAMP", "PARAM_SIMUAMP_MODELE", "PARAM_SIMUAMP_GAIN", "PARAM_SIMUAMP_PRESENCE",
    "PARAM_SIMUAMP_DEPTH", "PARAM_SIMUAMP_CHARACTER", "PARAM_SIMUHP", "PARAM_SIMUHP_PREVIEW",
    "PARAM_SIMUHP_SPEAKER", "PARAM_SIMUHP_WAVE0", "PARAM_SIMUHP_WAVE1", "PARAM_SIMUHP_FOLDER_IR_0",
    "PARAM_SIMUHP_FOLDER_IR_1", "PARAM_SIMUHP_MIC", "PARAM_SIMUHP_DISTANCE", "PARAM_SIMUHP_CENTER",
    "PARAM_SIMUHP_POSITION", "PARAM_EQ", "PARAM_EQ_MODE", "PARAM_EQ_F0", "PARAM_EQ_F1", "PARAM_EQ_F2",
    "PARAM_EQ_F3", "PARAM_EQ_F4", "PARAM_PRESET_LEVEL", "PARAM_REVERB", "PARAM_REVERB_ROOM",
    "PARAM_REVERB_DRYWET", "PARAM_ARCADE_GUITARBASS", "PARAM_ARCADE_POWERAMP", "PARAM_ARCADE_DISTANCE",
    "PARAM_ARCADE_TONE", "PARAM_ARCADE_CONTOUR", "PARAM_ARCADE_LEVEL", "PARAM_PRESET_MODE",
    "PARAM_SIMUHP_LEVEL", "PARAM_SIMUHP_PHASE", "PARAM_SIMUHP_MUTE", "PARAM_SIMUHP_MIC_2",
    "PARAM_SIMUHP_DISTANCE_2", "PARAM_SIMUHP_CENTER_2", "PARAM_SIMUHP_POSITION_2", "PARAM_SIMUHP_LEVEL_2",
    "PARAM_SIMUHP_PHASE_2", "PARAM_SIMUHP_MUTE_2", "PARAM_EQ_FREQ_LOW", "PARAM_EQ_FREQ_F0",
    "PARAM_EQ_FREQ_F1", "PARAM_EQ_FREQ_F2", "PARAM_EQ_FREQ_F3", "PARAM_EQ_FREQ_F4", "PARAM_SIMU",
    "PARAM_SIMUHP_MODE", "PARAM_SIMUHP_VARIPHI", "PARAM_SIMUHP_OVERLOAD", "PARAM_SIMUHP_DRYWET",
    "PARAM_FX", "PARAM_EQ_GAIN_LOW", "PARAM_EXCITER", "PARAM_EXCITER_HIGH", "PARAM_EXCITER_LOW",
    "PARAM_COMPRESSOR", "PARAM_COMPRESSOR_THRESHOLD", "PARAM_COMPRESSOR_RATIO", "PARAM_COMPRESSOR_ATTACK",
    "PARAM_COMPRESSOR_RELEASE", "PARAM_COMPRESSOR_MAKEUP", "PARAM_GAIN_IN", "PARAM_PAN", "PARAM_MUTE",
    "PARAM_REVERB_DELAY", "PARAM_REVERB_FEEDBACK", "PARAM_REVERB_LOWPASS", "PARAM_EQ_TYPE_LOW",
    "PARAM_EQ_WIDTH_F0", "PARAM_EQ_WIDTH_F1", "PARAM_EQ_WIDTH_F2", "PARAM_EQ_WIDTH_F3",
    "PARAM_EQ_TYPE_HIGH", "PARAM_EQ_BANDS_ON", "PARAM_ARCADE_HARMONICS", "PARAM_ARCADE_DESTROY",
    "PARAM_ARCADE_COMPRESSION", "PARAM_REVERB_SIZE", "PARAM_REVERB_ECHO", "PARAM_REVERB_COLOR",
    "PARAM_REVERB_EARLYREF", "PARAM_REVERB_SPACE", "PARAM_NOISEGATE", "PARAM_NOISEGATE_THRESHOLD",
    "PARAM_ENHANCER", "PARAM_ENHANCER_INSTRUMENT", "PARAM_ENHANCER_BODY", "PARAM_ENHANCER_THICKNESS",
    "PARAM_ENHANCER_BRILLIANCE", "PARAM_ENHANCER_DRYWET", "PARAM_TWINTRACKER", "PARAM_TWINTRACKER_ENTROPY",
    "PARAM_TWINTRACKER_BALANCE", "PARAM_OUTPUT_MODE", "PARAM_REVERB_DRYWET_R", "PARAM_EQ_R",
    "PARAM_EQ_R_MODE", "PARAM_EQ_R_F0", "PARAM_EQ_R_F1", "PARAM_EQ_R_F2", "PARAM_EQ_R_F3", "PARAM_EQ_R_F4",
    "PARAM_EQ_R_FREQ_LOW", "PARAM_EQ_R_FREQ_F0", "PARAM_EQ_R_FREQ_F1", "PARAM_EQ_R_FREQ_F2",
    "PARAM_EQ_R_FREQ_F3", "PARAM_EQ_R_FREQ_F4", "PARAM_PRESET_LEVEL_R"
};

// Finds a symbolic index by linear search through allParameterNames, comparing text and not
// pointers. For example "PARAM_SIMU" gives 51 and "PARAM_PRESET_MODE" gives 34.
int symbolicOfName (const char* name)
{
    // The literal 115 is the length of allParameterNames and is repeated in the enumeration test;
    // both loops must change together with the array, or new names go unchecked.
    for (int i = 0; i < 115; ++i)
        if (juce::String (allParameterNames[i]) == name)
            return i;
    // Lies far outside the 0 to 114 range, and unlike -1 it matches no index used in these tables,
    // so a misspelled name in an expected order shows up as a failed comparison instead of passing
    // as some other parameter.
    return -1000;
}

// Looks up every expected row in each direction: name to hardware, hardware to name, symbolic to
// hardware, hardware to symbolic. S is deduced from the dictionary's base class, so the
// model-specific dictionaries can be passed directly. It must return void because it uses a fatal
// assertion.
template <typename S>
void expectExactly (const HardwareIndexDictionary<S>& d, const std::vector<Entry>& expected)
{
    // Since the names within a table are distinct, an equal count together with a successful
    // lookup of each name below rules out extra names in the dictionary.
    EXPECT_EQ (d.getNameCount(), (int) expected.size());
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        // Comparing whole optionals makes a missing entry an ordinary failure, because an empty
        // optional is unequal to any wrapped value; nothing is dereferenced.
        EXPECT_EQ (d.hardwareIndexOfName (e.name), std::optional<int> (e.hardware));
        EXPECT_EQ (d.nameOfHardwareIndex (e.hardware), std::optional<juce::String> (e.name));
        EXPECT_EQ (d.hardwareIndexOf ((S) e.symbolic), std::optional<int> (e.hardware));
        // The next line dereferences the optional, which is undefined when it is empty, so this
        // check has to be fatal. It leaves only this helper: the remaining rows of this table are
        // skipped, while the calling test goes on to its next dictionary.
        ASSERT_TRUE (d.symbolicOf (e.hardware).has_value());
        EXPECT_EQ ((int) *d.symbolicOf (e.hardware), e.symbolic);
    }
}

// Both bounds are inclusive, and the offset is added to the hardware index only; the symbolic
// index stays the array position. With first 83 and offset -32, the first row is symbolic 83 at
// hardware 51.
std::vector<Entry> parametersAtOwnIndex (int first, int last, int offset)
{
    std::vector<Entry> entries;
    for (int i = first; i <= last; ++i)
        entries.push_back ({ allParameterNames[i], i, i + offset });
    return entries;
}

// Yields 51 rows in which symbolic and hardware index are equal, the parameter layout expected for
// every model except Orvel and Vostrel.
std::vector<Entry> commonParameters() { return parametersAtOwnIndex (0, 50, 0); }

std::vector<Entry> vostrelParameters()
{
    auto entries = commonParameters();
    // Symbolic 83 to 114 moves down by 32 to hardware 51 to 82, directly after the common block
    // that ends at 50. That gives 51 + 32 = 83 contiguous rows, the parameterCount expected for
    // Vostrel.
    const auto extra = parametersAtOwnIndex (83, 114, -32);
    entries.insert (entries.end(), extra.begin(), extra.end());
    return entries;
}

// Here the hardware index is the position in the order list, and the symbolic index is looked up
// by name because the two orders are unrelated. "PARAM_SIMU" is hardware 0 but symbolic 51, and
// "PARAM_PRESET_MODE" is hardware 66 but symbolic 34.
std::vector<Entry> orvelParameters()
{
    const char* const order[] = {
        "PARAM_SIMU", "PARAM_SIMUAMP", "PARAM_SIMUAMP_MODELE", "PARAM_SIMUAMP_GAIN", "PARAM_SIMUAMP_PRESENCE",
        "PARAM_SIMUAMP_DEPTH", "PARAM_SIMUAMP_CHARACTER", "PARAM_SIMUHP_MODE", "PARAM_SIMUHP_SPEAKER",
        "PARAM_SIMUHP_WAVE0", "PARAM_SIMUHP_MIC", "PARAM_SIMUHP_DISTANCE", "PARAM_SIMUHP_CENTER",
        "PARAM_SIMUHP_POSITION", "PARAM_SIMUHP_VARIPHI", "PARAM_SIMUHP_OVERLOAD", "PARAM_SIMUHP_DRYWET",
        "PARAM_FX", "PARAM_EQ_GAIN_LOW", "PARAM_EQ_FREQ_LOW", "PARAM_EQ_MODE", "PARAM_EQ_F0", "PARAM_EQ_F1",
        "PARAM_EQ_F2", "PARAM_EQ_F3", "PARAM_EQ_F4", "PARAM_EXCITER", "PARAM_EXCITER_HIGH", "PARAM_EXCITER_LOW",
        "PARAM_COMPRESSOR", "PARAM_COMPRESSOR_THRESHOLD", "PARAM_COMPRESSOR_RATIO", "PARAM_COMPRESSOR_ATTACK",
        "PARAM_COMPRESSOR_RELEASE", "PARAM_COMPRESSOR_MAKEUP", "PARAM_GAIN_IN", "PARAM_PRESET_LEVEL",
        "PARAM_PAN", "PARAM_MUTE", "PARAM_REVERB", "PARAM_REVERB_ROOM", "PARAM_REVERB_DRYWET",
        "PARAM_REVERB_DELAY", "PARAM_REVERB_FEEDBACK", "PARAM_REVERB_LOWPASS", "PARAM_EQ_FREQ_F0",
        "PARAM_EQ_FREQ_F1", "PARAM_EQ_FREQ_F2", "PARAM_EQ_FREQ_F3", "PARAM_EQ_FREQ_F4", "PARAM_EQ_TYPE_LOW",
        "PARAM_EQ_WIDTH_F0", "PARAM_EQ_WIDTH_F1", "PARAM_EQ_WIDTH_F2", "PARAM_EQ_WIDTH_F3",
        "PARAM_EQ_TYPE_HIGH", "PARAM_EQ_BANDS_ON", "PARAM_ARCADE_GUITARBASS", "PARAM_ARCADE_POWERAMP",
        "PARAM_ARCADE_DISTANCE", "PARAM_ARCADE_TONE", "PARAM_ARCADE_CONTOUR", "PARAM_ARCADE_HARMONICS",
        "PARAM_ARCADE_DESTROY", "PARAM_ARCADE_COMPRESSION", "PARAM_ARCADE_LEVEL", "PARAM_PRESET_MODE"
    };
    std::vector<Entry> entries;
    // 67 is the length of the order list and must follow it: a larger bound reads past the array,
    // a smaller one drops rows from the end.
    for (int i = 0; i < 67; ++i)
        entries.push_back ({ order[i], symbolicOfName (order[i]), i });
    return entries;
}

// Must stay above the tables built with withFirstSix(). Namespace-scope vectors in one source file
// are initialised in order of definition, so a table defined earlier would copy this one before it
// was constructed. It also serves unchanged as the complete setup table for MarquenLyrel.
const std::vector<Entry> firstSixSetups {
    { "SETUP_LEVEL", 0, 0 }, { "SETUP_MUTE", 1, 1 }, { "SETUP_ON_OFF", 2, 2 },
    { "SETUP_PRESET", 3, 3 }, { "SETUP_PRESET_SOURCE", 4, 4 }, { "SETUP_FLAG_PRESET_MODIF", 5, 5 }
};

// Appends model-specific rows to a copy of the shared six, leaving the original untouched. The
// added rows have to number their hardware indices from 6, since 0 to 5 are taken.
std::vector<Entry> withFirstSix (std::vector<Entry> more)
{
    auto entries = firstSixSetups;
    entries.insert (entries.end(), more.begin(), more.end());
    return entries;
}

// Written out in full because Orvel does not begin with the shared six: SETUP_PRESET, for
// instance, is symbolic 3 at hardware 15. With the two numbers mostly different, a lookup that
// confused them would fail here.
const std::vector<Entry> orvelSetups {
    { "SETUP_INPUT", 27, 0 }, { "SETUP_SYNC", 28, 1 }, { "SETUP_RATE", 29, 2 }, { "SETUP_MIDI_CHANNEL", 16, 3 },
    { "SETUP_MIDI_CC", 11, 4 }, { "SETUP_MIDI_PC", 12, 5 }, { "SETUP_DISPLAY_BRIGHTNESS", 21, 6 },
    { "SETUP_FAN", 30, 7 }, { "SETUP_AUTOGAIN", 31, 8 }, { "SETUP_FILTRE_INV", 32, 9 },
    { "SETUP_FILTRE_INV_INHIBIT", 33, 10 }, { "SETUP_MODE_LATENCE", 34, 11 }, { "SETUP_MODE_GAIN", 35, 12 },
    { "SETUP_MODE_LOADBOX", 36, 13 }, { "SETUP_OUTPUT", 37, 14 }, { "SETUP_PRESET", 3, 15 },
    { "SETUP_PRESET_SOURCE", 4, 16 }, { "SETUP_COMPARE", 38, 17 }, { "SETUP_FLAG_PRESET_MODIF", 5, 18 }
};

const std::vector<Entry> pivarSetups = withFirstSix ({
    { "SETUP_AUX_LEVEL", 18, 6 }, { "SETUP_AUX_MUTE", 19, 7 }, { "SETUP_OPTIM", 20, 8 },
    { "SETUP_DISPLAY_BRIGHTNESS", 21, 9 }, { "SETUP_SCREENSAVER_TYPE", 22, 10 }, { "SETUP_SCREENSAVER_TIME", 23, 11 } });

// The two numberings agree up to 12 and then part: symbolic 16 sits at hardware 13, 17 at 14, and
// the DUMMY_ rows 13 to 15 move to 15 to 17. Keep the second number as symbolic and the third as
// hardware when editing.
const std::vector<Entry> lunetTesselSetups = withFirstSix ({
    { "SETUP_FOOTSWITCH_A", 6, 6 }, { "SETUP_FOOTSWITCH_HOLD_A", 7, 7 }, { "SETUP_FOOTSWITCH_B", 8, 8 },
    { "SETUP_FOOTSWITCH_HOLD_B", 9, 9 }, { "SETUP_SPDIF_FREQ", 10, 10 }, { "SETUP_MIDI_CC", 11, 11 },
    { "SETUP_MIDI_PC", 12, 12 }, { "SETUP_MIDI_CHANNEL", 16, 13 }, { "SETUP_SPDIF_MODE", 17, 14 },
    { "DUMMY_TSKR_PRESENCE", 13, 15 }, { "DUMMY_AUX_LEVEL", 14, 16 }, { "DUMMY_AUX_MUTE", 15, 17 } });

const std::vector<Entry> embeddedSetups = withFirstSix ({
    { "SETUP_MIDI_CC", 11, 6 }, { "SETUP_MIDI_PC", 12, 7 }, { "SETUP_MIDI_CHANNEL", 16, 8 } });

const std::vector<Entry> tskrSetups = withFirstSix ({
    { "SETUP_MIDI_CC", 11, 6 }, { "SETUP_MIDI_PC", 12, 7 }, { "SETUP_MIDI_CHANNEL", 16, 8 },
    { "SETUP_TSKR_PHASE", 24, 9 }, { "SETUP_PRESENCE", 26, 10 } });

// The shared six cannot be reused because symbolic 39 and 40 take hardware 4 and 5, pushing
// SETUP_PRESET_SOURCE to 6 and SETUP_FLAG_PRESET_MODIF to 7. The last row sits at -1, so there are
// 15 rows but only 14 with non-negative indices, and the expected setupCount is 14.
const std::vector<Entry> vostrelSetups {
    { "SETUP_LEVEL", 0, 0 }, { "SETUP_MUTE", 1, 1 }, { "SETUP_ON_OFF", 2, 2 }, { "SETUP_PRESET", 3, 3 },
    { "SETUP_VOICING", 39, 4 }, { "SETUP_SPACE", 40, 5 }, { "SETUP_PRESET_SOURCE", 4, 6 },
    { "SETUP_FLAG_PRESET_MODIF", 5, 7 }, { "SETUP_OPTIM", 20, 8 }, { "SETUP_MIDI_CC", 11, 9 },
    { "SETUP_MIDI_PC", 12, 10 }, { "SETUP_MIDI_CHANNEL", 16, 11 }, { "SETUP_SPACEPOT_ASSIGN", 41, 12 },
    { "SETUP_WHITE_LED", 42, 13 }, { "SETUP_NOISEGATE_LEARN", 43, -1 }
};

// Orvel gives the clip and silence rows ordinary positions 2 to 4, whereas the other info tables
// place the same symbolic indices at negative positions.
const std::vector<Entry> orvelInfos {
    { "INFOS_DSP_VOLUME_IN", 0, 0 }, { "INFOS_DSP_VOLUME_OUT", 1, 1 }, { "INFOS_DSP_INPUT_CLIP", 8, 2 },
    { "INFOS_DSP_OUTPUT_CLIP", 9, 3 }, { "INFOS_DSP_SILENCE", 11, 4 }, { "INFOS_OUTPUT_ATTENUATION", 12, 5 }
};

// Seven rows, four at hardware 0 to 3 and three at -1 to -3. The expected infoCount is 7, so the
// negative rows are included in it, unlike the single negative row in the Vostrel setups.
const std::vector<Entry> commonInfos {
    { "INFOS_DSP_VOLUME_IN", 0, 0 }, { "INFOS_DSP_VOLUME_OUT", 1, 1 }, { "INFOS_DSP_BINARY_VALUES", 3, 2 },
    { "INFO_DSP_ERROR", 4, 3 }, { "INFOS_DSP_INPUT_CLIP", 8, -1 }, { "INFOS_DSP_OUTPUT_CLIP", 9, -2 },
    { "INFOS_DSP_SILENCE", 11, -3 }
};

// INFOS_DSP_VOLUME_OUT_R takes hardware 2, so INFOS_DSP_BINARY_VALUES and INFO_DSP_ERROR sit one
// place later than in commonInfos. The negative block keeps -1 to -3 and adds -4.
const std::vector<Entry> vostrelInfos {
    { "INFOS_DSP_VOLUME_IN", 0, 0 }, { "INFOS_DSP_VOLUME_OUT", 1, 1 }, { "INFOS_DSP_VOLUME_OUT_R", 2, 2 },
    { "INFOS_DSP_BINARY_VALUES", 3, 3 }, { "INFO_DSP_ERROR", 4, 4 }, { "INFOS_DSP_TUNER_NOTE", 5, 5 },
    { "INFOS_DSP_TUNER_DIFF", 6, 6 }, { "INFOS_DSP_DEBUG_PROC_USAGE", 7, 7 }, { "INFOS_DSP_INPUT_CLIP", 8, -1 },
    { "INFOS_DSP_OUTPUT_CLIP", 9, -2 }, { "INFOS_DSP_SILENCE", 11, -3 }, { "INFOS_DSP_OUTPUT_R_CLIP", 10, -4 }
};

// One row of the model matrix. It is filled by position, so the order of the members must match
// the initialisers in modelCases().
struct ModelCase
{
    const char* label;
    Dravon::Type type;
    // Tells models apart only when type is 9; the cases with other types pass 0.
    EmbeddedProductType embedded;
    // These three pointers serve two purposes: their contents are compared with the expected rows,
    // and their addresses are compared with what a description selects.
    const ParameterDictionary* parameters;
    const SetupDictionary* setups;
    const InfoDictionary* infos;
    std::vector<Entry> expectedParameters;
    std::vector<Entry> expectedSetups;
    std::vector<Entry> expectedInfos;
    // Kept as separate literals because a count need not equal the number of rows: Vostrel expects
    // a setupCount of 14 against 15 setup rows.
    int parameterCount, setupCount, infoCount;
};

// Builds the cases on each call, so the dictionary instances are requested while a test is
// running. Several cases share instances on purpose: Lunet with Tessel, the three Osprin products,
// VostrelTestBench with DravonEmbedded, and Calderin with GenericEmbedded. Changing one of those
// dictionaries therefore affects every model that uses it.
std::vector<ModelCase> modelCases()
{
    return {
        { "Lunet", 3, 0, &LunetTesselParameterIndexDictionary::getInstance(), &LunetTesselSetupIndexDictionary::getInstance(),
          &LunetTesselInfoIndexDictionary::getInstance(), commonParameters(), lunetTesselSetups, commonInfos, 51, 18, 7 },
        { "Tessel", 4, 0, &LunetTesselParameterIndexDictionary::getInstance(), &LunetTesselSetupIndexDictionary::getInstance(),
          &LunetTesselInfoIndexDictionary::getInstance(), commonParameters(), lunetTesselSetups, commonInfos, 51, 18, 7 },
        { "Orvel", 6, 0, &OrvelParameterIndexDictionary::getInstance(), &OrvelSetupIndexDictionary::getInstance(),
          &OrvelInfoIndexDictionary::getInstance(), orvelParameters(), orvelSetups, orvelInfos, 67, 19, 6 },
        { "Pivar", 7, 0, &PivarParameterIndexDictionary::getInstance(), &PivarSetupIndexDictionary::getInstance(),
          &PivarInfoIndexDictionary::getInstance(), commonParameters(), pivarSetups, commonInfos, 51, 12, 7 },
        { "MarquenLyrel", 14, 0, &MarquenLyrelParameterIndexDictionary::getInstance(), &MarquenLyrelSetupIndexDictionary::getInstance(),
          &MarquenLyrelInfoIndexDictionary::getInstance(), commonParameters(), firstSixSetups, commonInfos, 51, 6, 7 },
        { "TSKR", 9, 3, &EmbeddedTSKRParameterIndexDictionary::getInstance(), &EmbeddedTSKRSetupIndexDictionary::getInstance(),
          &EmbeddedTSKRInfoIndexDictionary::getInstance(), commonParameters(), tskrSetups, commonInfos, 51, 11, 7 },
        { "OsprinQ1", 9, 4, &EmbeddedOsprinParameterIndexDictionary::getInstance(), &EmbeddedOsprinSetupIndexDictionary::getInstance(),
          &EmbeddedOsprinInfoIndexDictionary::getInstance(), commonParameters(), embeddedSetups, commonInfos, 51, 9, 7 },
        { "Osprin5", 9, 5, &EmbeddedOsprinParameterIndexDictionary::getInstance(), &EmbeddedOsprinSetupIndexDictionary::getInstance(),
          &EmbeddedOsprinInfoIndexDictionary::getInstance(), commonParameters(), embeddedSetups, commonInfos, 51, 9, 7 },
        { "OsprinQ2", 9, 6, &EmbeddedOsprinParameterIndexDictionary::getInstance(), &EmbeddedOsprinSetupIndexDictionary::getInstance(),
          &EmbeddedOsprinInfoIndexDictionary::getInstance(), commonParameters(), embeddedSetups, commonInfos, 51, 9, 7 },
        { "VostrelTestBench", 9, 7, &DravonEmbeddedParameterIndexDictionary::getInstance(), &DravonEmbeddedSetupIndexDictionary::getInstance(),
          &DravonEmbeddedInfoIndexDictionary::getInstance(), commonParameters(), embeddedSetups, commonInfos, 51, 9, 7 },
        { "DravonEmbedded", 9, 127, &DravonEmbeddedParameterIndexDictionary::getInstance(), &DravonEmbeddedSetupIndexDictionary::getInstance(),
          &DravonEmbeddedInfoIndexDictionary::getInstance(), commonParameters(), embeddedSetups, commonInfos, 51, 9, 7 },
        { "Vostrel", 9, 8, &VostrelParameterIndexDictionary::getInstance(), &VostrelSetupIndexDictionary::getInstance(),
          &VostrelInfoIndexDictionary::getInstance(), vostrelParameters(), vostrelSetups, vostrelInfos, 83, 14, 12 },
        { "Calderin", 9, 9, &GenericEmbeddedParameterIndexDictionary::getInstance(), &GenericEmbeddedSetupIndexDictionary::getInstance(),
          &GenericEmbeddedInfoIndexDictionary::getInstance(), commonParameters(), embeddedSetups, commonInfos, 51, 9, 7 },
        { "GenericEmbedded", 9, -1, &GenericEmbeddedParameterIndexDictionary::getInstance(), &GenericEmbeddedSetupIndexDictionary::getInstance(),
          &GenericEmbeddedInfoIndexDictionary::getInstance(), commonParameters(), embeddedSetups, commonInfos, 51, 9, 7 },
    };
}

class FlagChecker : public common::FeatureFlagChecker
{
public:
    bool hasFeature (const juce::String& name) const override { return name == "UnknownEmbeddedAsGeneric"; }
    const juce::String& getFeatureValue (const juce::String&) const override { return empty; }
    bool featureHasOption (const juce::String&, const juce::String&) const override { return false; }
    const juce::String& getFeatureOptionValue (const juce::String&, const juce::String&) const override { return empty; }
    // The value getters return a reference, so they need a string that lives as long as the
    // checker; a local would leave the caller with a dangling reference.
    juce::String empty;
};

// Sets the identity fields first and only then builds the dictionaries, since the selection
// depends on them. Any feature flag that should influence the result must be registered before
// this call. The description is returned by value and carries pointers to the dictionaries.
Dravon::HardwareDescription described (Dravon::Type type, EmbeddedProductType embedded)
{
    Dravon::HardwareDescription d;
    d.type = type;
    d.isEmbedded = type == 9;
    d.embeddedProductType = embedded;
    d.buildIndexDictionaries();
    return d;
}
} // namespace

TEST (HardwareIndexDictionary, FirstRegistrationOfEachKeyWins)
{
    HardwareIndexDictionary<sym::SetupIndex> d;
    // After the four calls, names map LEVEL to 0, ON_OFF to 7 and PRESET to 0, which explains the
    // count of 3. Symbolic keys map LEVEL to 0 and MUTE to 5. A call whose name is refused can
    // thus still add its symbolic and hardware keys.
    d.registerIndex ("SETUP_LEVEL", sym::SETUP_LEVEL, 0);
    d.registerIndex ("SETUP_LEVEL", sym::SETUP_MUTE, 5);      // name taken
    d.registerIndex ("SETUP_ON_OFF", sym::SETUP_LEVEL, 7);    // symbolic taken
    d.registerIndex ("SETUP_PRESET", sym::SETUP_PRESET, 0);   // hardware index taken

    EXPECT_EQ (d.getNameCount(), 3);
    EXPECT_EQ (d.hardwareIndexOfName ("SETUP_LEVEL"), 0);
    EXPECT_EQ (d.hardwareIndexOfName ("SETUP_PRESET"), 0);
    EXPECT_EQ (d.hardwareIndexOf (sym::SETUP_LEVEL), 0);
    EXPECT_EQ (d.hardwareIndexOf (sym::SETUP_MUTE), 5);
    EXPECT_EQ (d.nameOfHardwareIndex (0), juce::String ("SETUP_LEVEL"));
    EXPECT_EQ (d.symbolicOf (0), sym::SETUP_LEVEL);
    // Each map is keyed apart: hardware index 7 was new, so it records what was registered with it.
    EXPECT_EQ (d.symbolicOf (7), sym::SETUP_LEVEL);
    EXPECT_EQ (d.nameOfHardwareIndex (7), juce::String ("SETUP_ON_OFF"));
    EXPECT_FALSE (d.hardwareIndexOfName ("setup_level").has_value());   // case-sensitive
    EXPECT_FALSE (d.symbolicOf (99).has_value());
}

TEST (SymbolicIndex, ParameterNamesFollowTheEnumeration)
{
    for (int i = 0; i < 115; ++i)
        EXPECT_EQ (sym::getName ((sym::ParameterIndex) i), juce::String (allParameterNames[i])) << i;
    // Pins the last common parameter and, below, the last one overall to literal numbers, so a
    // shift in the enumeration is caught even if the name list were moved along with it.
    EXPECT_EQ (sym::PARAM_EQ_FREQ_F4, 50);
    EXPECT_EQ (sym::PARAM_PRESET_LEVEL_R, 114);
    // One past the end and one before the start must both give an empty string.
    EXPECT_TRUE (sym::getName ((sym::ParameterIndex) 115).isEmpty());
    EXPECT_TRUE (sym::getName ((sym::ParameterIndex) -1).isEmpty());
}

// Compares contents only, reading the instances directly without going through a description; the
// choice of instance is covered by the next test.
TEST (ModelDictionaries, EveryModelHoldsExactlyItsTable)
{
    for (const auto& c : modelCases())
    {
        SCOPED_TRACE (c.label);
        expectExactly (*c.parameters, c.expectedParameters);
        expectExactly (*c.setups, c.expectedSetups);
        expectExactly (*c.infos, c.expectedInfos);
    }
}

// Compares addresses and not contents, so a description pointing at an equal but different
// dictionary fails. This together with the contents test ties each type and product pair to its
// rows.
TEST (ModelDictionaries, DescriptionChoosesTheModelSetAndCounts)
{
    for (const auto& c : modelCases())
    {
        SCOPED_TRACE (c.label);
        const auto d = described (c.type, c.embedded);
        EXPECT_EQ (d.parameterDictionary, c.parameters);
        EXPECT_EQ (d.setupDictionary, c.setups);
        EXPECT_EQ (d.infoDictionary, c.infos);
        // The string dictionary is the same instance for every model, which is why it has no
        // column in ModelCase.
        EXPECT_EQ (d.stringDictionary, &StringParameterDictionary::getInstance());
        EXPECT_EQ (d.parameterCount, c.parameterCount);
        EXPECT_EQ (d.setupCount, c.setupCount);
        EXPECT_EQ (d.infoCount, c.infoCount);
    }
}

TEST (ModelDictionaries, StringDictionaryMapsEachNameToItsOwnIndex)
{
    expectExactly (StringParameterDictionary::getInstance(),
                   { { "FILENAME0", 0, 0 }, { "FILENAME1", 1, 1 }, { "PRESET_NAME", 2, 2 } });
}

TEST (ModelDictionaries, OrvelReportPositionsAndSharedInstances)
{
    const auto a = described (6, 0);
    const auto b = described (6, 0);
    EXPECT_EQ (a.parameterDictionary, b.parameterDictionary);
    // Hardware 0 is symbolic 51 and hardware 66 is symbolic 34, so these lines confirm that Orvel
    // uses its own order. The stride checked below equals its 67 parameters.
    EXPECT_EQ (a.parameterDictionary->symbolicOf (0), sym::PARAM_SIMU);
    EXPECT_EQ (a.parameterDictionary->hardwareIndexOf (sym::PARAM_PRESET_MODE), 66);
    EXPECT_EQ (a.parameterDictionary->getInstanceStride(), 67);
    // Negative positions must come back as values: -3 here means the entry was found, while a
    // missing entry is an empty optional.
    EXPECT_EQ (PivarInfoIndexDictionary::getInstance().hardwareIndexOf (sym::INFOS_DSP_SILENCE), -3);
}

TEST (ModelDictionaries, TypesWithoutASetGetNoDictionaries)
{
    // Includes gaps between the supported types, such as 5 and 8, and a value well above them.
    // Types 1 and 2 belong here although AllDravons lists them: being listed does not imply having
    // dictionaries.
    for (int type : { 0, 1, 2, 5, 8, 10, 13, 200 })
    {
        const auto d = described (type, 0);
        EXPECT_EQ (d.parameterDictionary, nullptr) << type;
        EXPECT_EQ (d.stringDictionary, nullptr) << type;
        EXPECT_EQ (d.parameterCount + d.setupCount + d.infoCount, 0) << type;
    }
}

// Building again with an identity that has no set leaves the earlier pointers and counts in place
// instead of clearing them. The Pivar values, including its 12 setups, survive the switch to type
// 9 with product 2.
TEST (ModelDictionaries, ReidentificationWithoutASetKeepsEarlierDictionaries)
{
    auto d = described (7, 0);
    d.type = 9;
    d.embeddedProductType = 2;
    d.buildIndexDictionaries();
    EXPECT_EQ (d.parameterDictionary, &PivarParameterIndexDictionary::getInstance());
    EXPECT_EQ (d.setupCount, 12);
}

TEST (ModelDictionaries, UnknownEmbeddedProductFollowsTheFlag)
{
    // The values sit around the recognised codes: 2 and 10 border the range 3 to 9, and 126 and
    // 128 border 127. This half needs no enabled flag in the locator, so it has to run before the
    // checker is registered.
    for (int product : { 0, 2, 10, 126, 128 })
    {
        const auto d = described (9, product);
        EXPECT_EQ (d.parameterDictionary, nullptr) << product;
        EXPECT_EQ (d.parameterCount, 0) << product;
    }

    FlagChecker checker;
    auto& locator = common::ServiceLocator::instance();
    locator.registerServiceInstance<common::FeatureFlagChecker> (common::FeatureFlagCheckerAccessor::serviceKey, &checker, false);
    const auto d = described (9, 2);
    // The checker is a local object and the locator is global, so its address must be withdrawn
    // before the test ends; leaving it would also switch the flag on for later tests. The checks
    // below still work because the description was already built.
    locator.unregisterService (common::FeatureFlagCheckerAccessor::serviceKey);

    EXPECT_EQ (d.parameterDictionary, &GenericEmbeddedParameterIndexDictionary::getInstance());
    EXPECT_EQ (d.setupDictionary, &GenericEmbeddedSetupIndexDictionary::getInstance());
    EXPECT_EQ (d.parameterCount, 51);
    EXPECT_EQ (d.setupCount, 9);
    EXPECT_EQ (d.infoCount, 7);
}

TEST (HardwareDescription, DefaultsAndFullTypes)
{
    const Dravon::HardwareDescription d;
    EXPECT_EQ (d.identificationState, 1);
    EXPECT_FALSE (d.bootLoaderVersion.isValid());
    EXPECT_FALSE (d.firmwareVersion.isValid());
    EXPECT_EQ (d.sampleRate, 48000);
    EXPECT_EQ (d.buildDate.toMilliseconds(), 0);
    EXPECT_FALSE (d.hasBuildDate);
    EXPECT_TRUE (d.canUpgradeFirmware && d.hasUserIRs && d.canReadUserIRs);
    EXPECT_EQ (d.embeddedProductType, -1);
    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // the comma inside them would otherwise split the macro argument.
    EXPECT_EQ (d.fullType, (Dravon::FullType { 0, 0 }));
    EXPECT_TRUE (d.playModes.empty() && d.banks.empty());

    // Order is part of the expectation. The list differs from modelCases(): it has types 1 and 2,
    // which get no dictionaries, and omits product 5, which does get a set.
    const std::vector<std::pair<int, int>> expected {
        { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 6, 0 }, { 7, 0 }, { 14, 0 }, { 9, 3 },
        { 9, 4 }, { 9, 6 }, { 9, 7 }, { 9, 8 }, { 9, 9 }, { 9, 127 }, { 9, -1 }
    };
    // Fatal because the loop indexes AllDravons by the expected length; a shorter list would be
    // read past its end.
    ASSERT_EQ (Dravon::AllDravons.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (Dravon::AllDravons[i], (Dravon::FullType { expected[i].first, expected[i].second })) << i;
}
