/*
 * Builds the tables that tie parameter, setup, info and string indices to their names and to their
 * positions in a unit's reports, and attaches the right set to a hardware description. Small maker
 * functions fill one table each, often by extending the table of a simpler model, and
 * getInstance() of each dictionary class runs its maker on first use and keeps the result.
 * buildIndexDictionaries() picks the set from the unit type, going through
 * buildEmbeddedDictionaries() for type 9, and then takes the counts from the chosen tables. The
 * type fields must therefore be filled in before it is called.
 */
#include <VxDravonHardware/ModelDictionaries.h>

#include <VxCommon/FeatureFlags.h>

namespace dravon
{
namespace symbolic
{
// Turns each entry of the parameter list into its own spelling, so the array follows the order of
// that list and a name is found by using the index as subscript.
#define VX_DRAVON_NAME(name) #name,
static const char* const parameterNames[] = { VX_DRAVON_PARAMETER_INDICES (VX_DRAVON_NAME) };
#undef VX_DRAVON_NAME
// Stops the build when the list grows or shrinks, a reminder that the tables below use index
// ranges and fixed offsets that may need to change with it.
static_assert (sizeof (parameterNames) / sizeof (parameterNames[0]) == 115);

// An index outside the range gives an empty string, so callers can pass an unchecked value.
juce::String getName (ParameterIndex index)
{
    if (index < 0 || index >= ParameterIndexCount)
        return {};
    return parameterNames[index];
}
} // namespace symbolic

const std::vector<Dravon::FullType> Dravon::AllDravons {
    ZP110, ZP220, Lunet, Tessel, Orvel, Pivar, MarquenLyrel, TSKR, OsprinQ1, OsprinQ2,
    VostrelTestBench, Vostrel, Calderin, DravonEmbedded, DravonEmbeddedGeneric
};

namespace
{
using namespace symbolic;

// The registered name is the enumerator's spelling, so renaming an enumerator also changes the
// name under which it is looked up.
#define VX_REGISTER(dictionary, name, hardwareIndex) (dictionary).registerIndex (#name, name, hardwareIndex)

// Parameters 0 to 50 sit at the report position equal to their number on most models.
void registerFirstParameters (ParameterDictionary& d)
{
    // The range includes both ends and relies on the enumerators between them being consecutive.
    // One inserted in the middle would move the position of all that follow.
    for (int i = PARAM_SIMUAMP; i <= PARAM_EQ_FREQ_F4; ++i)
        d.registerIndex (getName ((ParameterIndex) i), (ParameterIndex) i, i);
}

// Returns a new table on each call, which lets makeVostrelParameters() add to its own copy without
// touching other models.
ParameterDictionary* makeCommonParameters()
{
    auto* d = new ParameterDictionary();
    registerFirstParameters (*d);
    return d;
}

ParameterDictionary* makeVostrelParameters()
{
    auto* d = makeCommonParameters();
    // The offset closes the gap left by indices this model does not report. The common parameters
    // fill positions 0 to 50, so an index of 83 lands on 83 - 32 = 51, the next one free.
    for (int i = PARAM_REVERB_SIZE; i <= PARAM_PRESET_LEVEL_R; ++i)
        d->registerIndex (getName ((ParameterIndex) i), (ParameterIndex) i, i - 32);
    return d;
}

ParameterDictionary* makeOrvelParameters()
{
    // The place in this array is the report position, so entries must not be sorted or regrouped.
    // PARAM_SIMU comes first here, which puts PARAM_SIMUAMP at position 1 where the common table
    // has it at 0.
    static const ParameterIndex order[] = {
        PARAM_SIMU, PARAM_SIMUAMP, PARAM_SIMUAMP_MODELE, PARAM_SIMUAMP_GAIN, PARAM_SIMUAMP_PRESENCE,
        PARAM_SIMUAMP_DEPTH, PARAM_SIMUAMP_CHARACTER, PARAM_SIMUHP_MODE, PARAM_SIMUHP_SPEAKER,
        PARAM_SIMUHP_WAVE0, PARAM_SIMUHP_MIC, PARAM_SIMUHP_DISTANCE, PARAM_SIMUHP_CENTER,
        PARAM_SIMUHP_POSITION, PARAM_SIMUHP_VARIPHI, PARAM_SIMUHP_OVERLOAD, PARAM_SIMUHP_DRYWET,
        PARAM_FX, PARAM_EQ_GAIN_LOW, PARAM_EQ_FREQ_LOW, PARAM_EQ_MODE, PARAM_EQ_F0, PARAM_EQ_F1,
        PARAM_EQ_F2, PARAM_EQ_F3, PARAM_EQ_F4, PARAM_EXCITER, PARAM_EXCITER_HIGH, PARAM_EXCITER_LOW,
        PARAM_COMPRESSOR, PARAM_COMPRESSOR_THRESHOLD, PARAM_COMPRESSOR_RATIO, PARAM_COMPRESSOR_ATTACK,
        PARAM_COMPRESSOR_RELEASE, PARAM_COMPRESSOR_MAKEUP, PARAM_GAIN_IN, PARAM_PRESET_LEVEL, PARAM_PAN,
        PARAM_MUTE, PARAM_REVERB, PARAM_REVERB_ROOM, PARAM_REVERB_DRYWET, PARAM_REVERB_DELAY,
        PARAM_REVERB_FEEDBACK, PARAM_REVERB_LOWPASS, PARAM_EQ_FREQ_F0, PARAM_EQ_FREQ_F1,
        PARAM_EQ_FREQ_F2, PARAM_EQ_FREQ_F3, PARAM_EQ_FREQ_F4, PARAM_EQ_TYPE_LOW, PARAM_EQ_WIDTH_F0,
        PARAM_EQ_WIDTH_F1, PARAM_EQ_WIDTH_F2, PARAM_EQ_WIDTH_F3, PARAM_EQ_TYPE_HIGH, PARAM_EQ_BANDS_ON,
        PARAM_ARCADE_GUITARBASS, PARAM_ARCADE_POWERAMP, PARAM_ARCADE_DISTANCE, PARAM_ARCADE_TONE,
        PARAM_ARCADE_CONTOUR, PARAM_ARCADE_HARMONICS, PARAM_ARCADE_DESTROY, PARAM_ARCADE_COMPRESSION,
        PARAM_ARCADE_LEVEL, PARAM_PRESET_MODE
    };
    // The same 67 bounds the loop and sets the stride below, so a change in length has to be
    // carried to all three places.
    static_assert (sizeof (order) / sizeof (order[0]) == 67);

    auto* d = new ParameterDictionary();
    for (int i = 0; i < 67; ++i)
        d->registerIndex (getName (order[i]), order[i], i);
    // The two channels' parameters follow one another in the unit's reports.
    d->setInstanceStride (67);
    return d;
}

// Positions 0 to 5 are taken here, and the tables built on this one continue at 6. A seventh entry
// would collide with the first addition of each of them.
void registerFirstSixSetups (SetupDictionary& d)
{
    VX_REGISTER (d, SETUP_LEVEL, 0);
    VX_REGISTER (d, SETUP_MUTE, 1);
    VX_REGISTER (d, SETUP_ON_OFF, 2);
    VX_REGISTER (d, SETUP_PRESET, 3);
    VX_REGISTER (d, SETUP_PRESET_SOURCE, 4);
    VX_REGISTER (d, SETUP_FLAG_PRESET_MODIF, 5);
}

// Built from scratch, because this model shares no layout with the six common setups: SETUP_PRESET
// is at 15 here and at 3 there.
SetupDictionary* makeOrvelSetups()
{
    auto* d = new SetupDictionary();
    VX_REGISTER (*d, SETUP_INPUT, 0);
    VX_REGISTER (*d, SETUP_SYNC, 1);
    VX_REGISTER (*d, SETUP_RATE, 2);
    VX_REGISTER (*d, SETUP_MIDI_CHANNEL, 3);
    VX_REGISTER (*d, SETUP_MIDI_CC, 4);
    VX_REGISTER (*d, SETUP_MIDI_PC, 5);
    VX_REGISTER (*d, SETUP_DISPLAY_BRIGHTNESS, 6);
    VX_REGISTER (*d, SETUP_FAN, 7);
    VX_REGISTER (*d, SETUP_AUTOGAIN, 8);
    VX_REGISTER (*d, SETUP_FILTRE_INV, 9);
    VX_REGISTER (*d, SETUP_FILTRE_INV_INHIBIT, 10);
    VX_REGISTER (*d, SETUP_MODE_LATENCE, 11);
    VX_REGISTER (*d, SETUP_MODE_GAIN, 12);
    VX_REGISTER (*d, SETUP_MODE_LOADBOX, 13);
    VX_REGISTER (*d, SETUP_OUTPUT, 14);
    VX_REGISTER (*d, SETUP_PRESET, 15);
    VX_REGISTER (*d, SETUP_PRESET_SOURCE, 16);
    VX_REGISTER (*d, SETUP_COMPARE, 17);
    VX_REGISTER (*d, SETUP_FLAG_PRESET_MODIF, 18);
    return d;
}

SetupDictionary* makeMarquenLyrelSetups()
{
    auto* d = new SetupDictionary();
    registerFirstSixSetups (*d);
    return d;
}

// Continues the six common setups with positions 6 to 11.
SetupDictionary* makePivarSetups()
{
    auto* d = makeMarquenLyrelSetups();
    VX_REGISTER (*d, SETUP_AUX_LEVEL, 6);
    VX_REGISTER (*d, SETUP_AUX_MUTE, 7);
    VX_REGISTER (*d, SETUP_OPTIM, 8);
    VX_REGISTER (*d, SETUP_DISPLAY_BRIGHTNESS, 9);
    VX_REGISTER (*d, SETUP_SCREENSAVER_TYPE, 10);
    VX_REGISTER (*d, SETUP_SCREENSAVER_TIME, 11);
    return d;
}

// Also starts from the six common setups, but the MIDI entries come only after the footswitch and
// SPDIF ones: SETUP_MIDI_CC is at 11 here and at 6 in makeEmbeddedSetups().
SetupDictionary* makeLunetTesselSetups()
{
    auto* d = makeMarquenLyrelSetups();
    VX_REGISTER (*d, SETUP_FOOTSWITCH_A, 6);
    VX_REGISTER (*d, SETUP_FOOTSWITCH_HOLD_A, 7);
    VX_REGISTER (*d, SETUP_FOOTSWITCH_B, 8);
    VX_REGISTER (*d, SETUP_FOOTSWITCH_HOLD_B, 9);
    VX_REGISTER (*d, SETUP_SPDIF_FREQ, 10);
    VX_REGISTER (*d, SETUP_MIDI_CC, 11);
    VX_REGISTER (*d, SETUP_MIDI_PC, 12);
    VX_REGISTER (*d, SETUP_MIDI_CHANNEL, 13);
    VX_REGISTER (*d, SETUP_SPDIF_MODE, 14);
    // These three take positions 15 to 17 like any other setup, so they are part of the table and
    // of its numbering.
    VX_REGISTER (*d, DUMMY_TSKR_PRESENCE, 15);
    VX_REGISTER (*d, DUMMY_AUX_LEVEL, 16);
    VX_REGISTER (*d, DUMMY_AUX_MUTE, 17);
    return d;
}

SetupDictionary* makeEmbeddedSetups()
{
    auto* d = makeMarquenLyrelSetups();
    VX_REGISTER (*d, SETUP_MIDI_CC, 6);
    VX_REGISTER (*d, SETUP_MIDI_PC, 7);
    VX_REGISTER (*d, SETUP_MIDI_CHANNEL, 8);
    return d;
}

// Adds two entries to the embedded table, so a new entry in makeEmbeddedSetups() would have to
// leave positions 9 and 10 free or move these.
SetupDictionary* makeEmbeddedTSKRSetups()
{
    auto* d = makeEmbeddedSetups();
    VX_REGISTER (*d, SETUP_TSKR_PHASE, 9);
    VX_REGISTER (*d, SETUP_PRESENCE, 10);
    return d;
}

// Cannot start from the six common setups, because positions 4 and 5 hold voicing and space here.
// That moves SETUP_PRESET_SOURCE from 4 to 6 and SETUP_FLAG_PRESET_MODIF from 5 to 7.
SetupDictionary* makeVostrelSetups()
{
    auto* d = new SetupDictionary();
    VX_REGISTER (*d, SETUP_LEVEL, 0);
    VX_REGISTER (*d, SETUP_MUTE, 1);
    VX_REGISTER (*d, SETUP_ON_OFF, 2);
    VX_REGISTER (*d, SETUP_PRESET, 3);
    VX_REGISTER (*d, SETUP_VOICING, 4);
    VX_REGISTER (*d, SETUP_SPACE, 5);
    VX_REGISTER (*d, SETUP_PRESET_SOURCE, 6);
    VX_REGISTER (*d, SETUP_FLAG_PRESET_MODIF, 7);
    VX_REGISTER (*d, SETUP_OPTIM, 8);
    VX_REGISTER (*d, SETUP_MIDI_CC, 9);
    VX_REGISTER (*d, SETUP_MIDI_PC, 10);
    VX_REGISTER (*d, SETUP_MIDI_CHANNEL, 11);
    VX_REGISTER (*d, SETUP_SPACEPOT_ASSIGN, 12);
    VX_REGISTER (*d, SETUP_WHITE_LED, 13);
    // The negative number is no report position; the setup can be found by name or index but has
    // no place among positions 0 to 13.
    VX_REGISTER (*d, SETUP_NOISEGATE_LEARN, -1);
    return d;
}

// On this model the clip and silence infos have positions of their own, 2 to 4, and there is no
// entry for binary values.
InfoDictionary* makeOrvelInfos()
{
    auto* d = new InfoDictionary();
    VX_REGISTER (*d, INFOS_DSP_VOLUME_IN, 0);
    VX_REGISTER (*d, INFOS_DSP_VOLUME_OUT, 1);
    VX_REGISTER (*d, INFOS_DSP_INPUT_CLIP, 2);
    VX_REGISTER (*d, INFOS_DSP_OUTPUT_CLIP, 3);
    VX_REGISTER (*d, INFOS_DSP_SILENCE, 4);
    VX_REGISTER (*d, INFOS_OUTPUT_ATTENUATION, 5);
    return d;
}

InfoDictionary* makeCommonInfos()
{
    auto* d = new InfoDictionary();
    VX_REGISTER (*d, INFOS_DSP_VOLUME_IN, 0);
    VX_REGISTER (*d, INFOS_DSP_VOLUME_OUT, 1);
    VX_REGISTER (*d, INFOS_DSP_BINARY_VALUES, 2);
    VX_REGISTER (*d, INFO_DSP_ERROR, 3);
    // These infos have no report position in this layout. Each gets its own negative number, so
    // they stay distinct from one another and from positions 0 to 3.
    VX_REGISTER (*d, INFOS_DSP_INPUT_CLIP, -1);
    VX_REGISTER (*d, INFOS_DSP_OUTPUT_CLIP, -2);
    VX_REGISTER (*d, INFOS_DSP_SILENCE, -3);
    return d;
}

// The second output volume takes position 2, which pushes the binary values to 3 and the error to
// 4, one further than in makeCommonInfos(). The right output's clip info extends the negative
// numbers to -4.
InfoDictionary* makeVostrelInfos()
{
    auto* d = new InfoDictionary();
    VX_REGISTER (*d, INFOS_DSP_VOLUME_IN, 0);
    VX_REGISTER (*d, INFOS_DSP_VOLUME_OUT, 1);
    VX_REGISTER (*d, INFOS_DSP_VOLUME_OUT_R, 2);
    VX_REGISTER (*d, INFOS_DSP_BINARY_VALUES, 3);
    VX_REGISTER (*d, INFO_DSP_ERROR, 4);
    VX_REGISTER (*d, INFOS_DSP_TUNER_NOTE, 5);
    VX_REGISTER (*d, INFOS_DSP_TUNER_DIFF, 6);
    VX_REGISTER (*d, INFOS_DSP_DEBUG_PROC_USAGE, 7);
    VX_REGISTER (*d, INFOS_DSP_INPUT_CLIP, -1);
    VX_REGISTER (*d, INFOS_DSP_OUTPUT_CLIP, -2);
    VX_REGISTER (*d, INFOS_DSP_SILENCE, -3);
    VX_REGISTER (*d, INFOS_DSP_OUTPUT_R_CLIP, -4);
    return d;
}

// One string table serves all models, as useSet() attaches it whatever the other three are.
StringDictionary* makeStrings()
{
    auto* d = new StringDictionary();
    VX_REGISTER (*d, FILENAME0, 0);
    VX_REGISTER (*d, FILENAME1, 1);
    VX_REGISTER (*d, PRESET_NAME, 2);
    return d;
}

#undef VX_REGISTER
} // namespace

// Function-local statics: created once even when two units of an unseen model are identified
// on two threads at once, and deliberately never freed so descriptions' pointers stay valid.
#define VX_DRAVON_INSTANCE(ClassName, DictionaryType, maker) \
    const DictionaryType& ClassName::getInstance()           \
    {                                                        \
        static const DictionaryType* const instance_ = maker(); \
        return *instance_;                                   \
    }

// Each class keeps its own object, even where the maker is the same. Two models with identical
// layouts therefore have different dictionary addresses, and comparing pointers tells the class
// and not the layout.
VX_DRAVON_INSTANCE (StringParameterDictionary, StringDictionary, makeStrings)

VX_DRAVON_INSTANCE (LunetTesselParameterIndexDictionary, ParameterDictionary, makeCommonParameters)
VX_DRAVON_INSTANCE (LunetTesselSetupIndexDictionary, SetupDictionary, makeLunetTesselSetups)
VX_DRAVON_INSTANCE (LunetTesselInfoIndexDictionary, InfoDictionary, makeCommonInfos)

VX_DRAVON_INSTANCE (OrvelParameterIndexDictionary, ParameterDictionary, makeOrvelParameters)
VX_DRAVON_INSTANCE (OrvelSetupIndexDictionary, SetupDictionary, makeOrvelSetups)
VX_DRAVON_INSTANCE (OrvelInfoIndexDictionary, InfoDictionary, makeOrvelInfos)

VX_DRAVON_INSTANCE (PivarParameterIndexDictionary, ParameterDictionary, makeCommonParameters)
VX_DRAVON_INSTANCE (PivarSetupIndexDictionary, SetupDictionary, makePivarSetups)
VX_DRAVON_INSTANCE (PivarInfoIndexDictionary, InfoDictionary, makeCommonInfos)

VX_DRAVON_INSTANCE (MarquenLyrelParameterIndexDictionary, ParameterDictionary, makeCommonParameters)
VX_DRAVON_INSTANCE (MarquenLyrelSetupIndexDictionary, SetupDictionary, makeMarquenLyrelSetups)
VX_DRAVON_INSTANCE (MarquenLyrelInfoIndexDictionary, InfoDictionary, makeCommonInfos)

VX_DRAVON_INSTANCE (EmbeddedTSKRParameterIndexDictionary, ParameterDictionary, makeCommonParameters)
VX_DRAVON_INSTANCE (EmbeddedTSKRSetupIndexDictionary, SetupDictionary, makeEmbeddedTSKRSetups)
VX_DRAVON_INSTANCE (EmbeddedTSKRInfoIndexDictionary, InfoDictionary, makeCommonInfos)

VX_DRAVON_INSTANCE (EmbeddedOsprinParameterIndexDictionary, ParameterDictionary, makeCommonParameters)
VX_DRAVON_INSTANCE (EmbeddedOsprinSetupIndexDictionary, SetupDictionary, makeEmbeddedSetups)
VX_DRAVON_INSTANCE (EmbeddedOsprinInfoIndexDictionary, InfoDictionary, makeCommonInfos)

VX_DRAVON_INSTANCE (DravonEmbeddedParameterIndexDictionary, ParameterDictionary, makeCommonParameters)
VX_DRAVON_INSTANCE (DravonEmbeddedSetupIndexDictionary, SetupDictionary, makeEmbeddedSetups)
VX_DRAVON_INSTANCE (DravonEmbeddedInfoIndexDictionary, InfoDictionary, makeCommonInfos)

VX_DRAVON_INSTANCE (VostrelParameterIndexDictionary, ParameterDictionary, makeVostrelParameters)
VX_DRAVON_INSTANCE (VostrelSetupIndexDictionary, SetupDictionary, makeVostrelSetups)
VX_DRAVON_INSTANCE (VostrelInfoIndexDictionary, InfoDictionary, makeVostrelInfos)

VX_DRAVON_INSTANCE (GenericEmbeddedParameterIndexDictionary, ParameterDictionary, makeCommonParameters)
VX_DRAVON_INSTANCE (GenericEmbeddedSetupIndexDictionary, SetupDictionary, makeEmbeddedSetups)
VX_DRAVON_INSTANCE (GenericEmbeddedInfoIndexDictionary, InfoDictionary, makeCommonInfos)

#undef VX_DRAVON_INSTANCE

namespace
{
// Assigns all four pointers together, so a description that was given a parameter dictionary also
// has the other three. The dictionaries are shared and constant, and the description does not own
// them.
template <typename Parameters, typename Setups, typename Infos>
void useSet (Dravon::HardwareDescription& d)
{
    d.parameterDictionary = &Parameters::getInstance();
    d.setupDictionary = &Setups::getInstance();
    d.infoDictionary = &Infos::getInstance();
    d.stringDictionary = &StringParameterDictionary::getInstance();
}
} // namespace

void Dravon::HardwareDescription::buildIndexDictionaries()
{
    switch (type)
    {
        // Types 3 and 4 share one set. A type not listed in this switch gets no set at all and
        // depends on the null check below.
        case 3:
        case 4:
            useSet<LunetTesselParameterIndexDictionary, LunetTesselSetupIndexDictionary, LunetTesselInfoIndexDictionary> (*this);
            break;
        case 6: useSet<OrvelParameterIndexDictionary, OrvelSetupIndexDictionary, OrvelInfoIndexDictionary> (*this); break;
        case 7: useSet<PivarParameterIndexDictionary, PivarSetupIndexDictionary, PivarInfoIndexDictionary> (*this); break;
        case 14:
            useSet<MarquenLyrelParameterIndexDictionary, MarquenLyrelSetupIndexDictionary, MarquenLyrelInfoIndexDictionary> (*this);
            break;
        case 9: buildEmbeddedDictionaries(); break;
        default: break;
    }

    // A missing parameter dictionary stands for a missing set, since useSet() assigns all four.
    // Zero counts then keep loops over the indices from running, but code that follows the
    // pointers must still check them.
    if (parameterDictionary == nullptr)
    {
        parameterCount = setupCount = infoCount = 0;
        return;
    }

    parameterCount = parameterDictionary->getNameCount();
    // Setups are counted with getReportedNameCount() while the other two use getNameCount();
    // SETUP_NOISEGATE_LEARN is a setup registered without a report position.
    setupCount = setupDictionary != nullptr ? setupDictionary->getReportedNameCount() : 0;
    infoCount = infoDictionary != nullptr ? infoDictionary->getNameCount() : 0;
}

// In this switch, return means the matter is settled and break means the generic set is attached
// at the end. Keep that difference in mind when adding a product type.
void Dravon::HardwareDescription::buildEmbeddedDictionaries()
{
    switch (embeddedProductType)
    {
        case 3: useSet<EmbeddedTSKRParameterIndexDictionary, EmbeddedTSKRSetupIndexDictionary, EmbeddedTSKRInfoIndexDictionary> (*this); return;
        // Products 4, 5 and 6 share one set, as do 7 and 127 below.
        case 4:
        case 5:
        case 6:
            useSet<EmbeddedOsprinParameterIndexDictionary, EmbeddedOsprinSetupIndexDictionary, EmbeddedOsprinInfoIndexDictionary> (*this);
            return;
        case 7:
        case 127:
            useSet<DravonEmbeddedParameterIndexDictionary, DravonEmbeddedSetupIndexDictionary, DravonEmbeddedInfoIndexDictionary> (*this);
            return;
        case 8: useSet<VostrelParameterIndexDictionary, VostrelSetupIndexDictionary, VostrelInfoIndexDictionary> (*this); return;
        // Product 9 and the value -1 get the generic set regardless of the feature flag.
        case 9:
        case -1:
            break;
        default:
            // An unlisted product, say 42, gets the generic set only with this feature on.
            // Otherwise the pointers are left as they were, and if they were null the caller sets
            // all counts to 0.
            if (! common::FeatureFlagCheckerAccessor::hasFeature ("UnknownEmbeddedAsGeneric"))
                return;
            break;
    }

    useSet<GenericEmbeddedParameterIndexDictionary, GenericEmbeddedSetupIndexDictionary, GenericEmbeddedInfoIndexDictionary> (*this);
}
} // namespace dravon
