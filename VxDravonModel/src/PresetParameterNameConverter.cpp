/*
 * Translates between the names of a unit's parameters and the names preset files use for them. The
 * constructor fills three maps: one for each direction, and one by file version for names that
 * differed in older files. Lookups do not change the maps, and an unknown name gives an empty
 * string. PresetReader uses the file-to-unit direction while it goes through an instance.
 */
#include <VxDravonModel/PresetParameterNameConverter.h>

namespace dravonmodel
{
// The one shared converter is built on the first call, which C++ guarantees to happen once even
// with several threads. It is const from then on, so references to its strings stay valid until
// the program ends.
const PresetParameterNameConverter& PresetParameterNameConverter::instance()
{
    static const PresetParameterNameConverter converter;
    return converter;
}

void PresetParameterNameConverter::addConversion (juce::StringRef parameterName, juce::StringRef presetName)
{
    // emplace() keeps an entry that is already there. A table row that repeats a name is therefore
    // ignored in that direction, while the other direction may still take it, and the two maps
    // would then disagree.
    parameterToPresetNames_.emplace (juce::String (parameterName), juce::String (presetName));
    presetToParameterNames_.emplace (juce::String (presetName), juce::String (parameterName));
}

void PresetParameterNameConverter::addLegacyConversion (int version, juce::StringRef parameterName, juce::StringRef presetName)
{
    // Goes from file to unit only. getPresetParameterName() does not see these names, so it gives
    // the current spelling whatever the version of a file that was read.
    legacyPresetToParameterNames_[version].emplace (juce::String (presetName), juce::String (parameterName));
}

const juce::String& PresetParameterNameConverter::getPresetParameterName (const juce::String& parameterName) const
{
    const auto it = parameterToPresetNames_.find (parameterName);
    // The result is a reference into the map or to the shared empty string, not a copy. Callers
    // test isEmpty() to learn that a name is unknown.
    return it != parameterToPresetNames_.end() ? it->second : emptyName_;
}

const juce::String& PresetParameterNameConverter::getHardwareParameterName (int fileVersion, const juce::String& presetName) const
{
    // The version's own names must be tried before the general ones, because a name can mean two
    // things. In a version 10 file KOP_SIMU_BYPASS is PARAM_SIMUHP; in other versions the table
    // below makes it PARAM_SIMU.
    const auto legacy = legacyPresetToParameterNames_.find (fileVersion);
    if (legacy != legacyPresetToParameterNames_.end())
    {
        const auto it = legacy->second.find (presetName);
        if (it != legacy->second.end())
            return it->second;
    }

    // Reached for versions without special names and for names their version did not change. A
    // version 10 file therefore still finds KOP_MIC here.
    const auto it = presetToParameterNames_.find (presetName);
    return it != presetToParameterNames_.end() ? it->second : emptyName_;
}

PresetParameterNameConverter::PresetParameterNameConverter()
{
    // Version 10 files named the speaker simulation's switch and mode differently.
    addLegacyConversion (10, "PARAM_SIMUHP", "KOP_SIMU_BYPASS");
    // The general table has KOP_MODESIMU, without the second underscore, so this spelling is
    // unknown in files of other versions.
    addLegacyConversion (10, "PARAM_SIMUHP_MODE", "KOP_MODE_SIMU");
    // Version 4 files spelt the reverb's dry/wet mix without its second underscore.
    addLegacyConversion (4, "PARAM_REVERB_DRYWET", "KOP_REVERB_DRYWET");

    // The unit's name stands on the left, the file's name on the right. The right side cannot be
    // derived from the left: PARAM_PAN is KOP_LEVEL_OUT_R_BAL, and PARAM_PRESET_LEVEL is
    // KOP_LEVEL_OUT_L. Changing a name on the right makes existing files lose that value, since
    // the reader passes over names it cannot find.
    static const char* const table[][2] = {
        { "PARAM_SIMUHP_MODE", "KOP_MODESIMU" },
        { "PARAM_SIMUHP", "KOP_MIKING_OFF_ON" },
        { "PARAM_SIMU", "KOP_SIMU_BYPASS" },
        { "PARAM_SIMUAMP", "KOP_AMP_BYPASS" },
        { "PARAM_SIMUAMP_MODELE", "KOP_AMP_MODEL" },
        { "PARAM_SIMUAMP_GAIN", "KOP_AMP_GAIN" },
        { "PARAM_SIMUAMP_PRESENCE", "KOP_AMP_PRESENCE" },
        { "PARAM_SIMUAMP_DEPTH", "KOP_AMP_DEPTH" },
        { "PARAM_SIMUAMP_CHARACTER", "KOP_AMP_CHARACTER" },
        { "PARAM_SIMUHP_MIC", "KOP_MIC" },
        { "PARAM_SIMUHP_LEVEL", "KOP_SIMU_LEVEL" },
        { "PARAM_SIMUHP_DISTANCE", "KOP_DISTANCE" },
        { "PARAM_SIMUHP_CENTER", "KOP_CENTER" },
        { "PARAM_SIMUHP_POSITION", "KOP_FRONTBACK" },
        { "PARAM_SIMUHP_MUTE", "KOP_MUTE_MIC" },
        { "PARAM_SIMUHP_PHASE", "KOP_PHASE" },
        { "PARAM_SIMUHP_MIC_2", "KOP_MIC_2" },
        { "PARAM_SIMUHP_LEVEL_2", "KOP_SIMU_LEVEL_2" },
        { "PARAM_SIMUHP_DISTANCE_2", "KOP_DISTANCE_2" },
        { "PARAM_SIMUHP_CENTER_2", "KOP_CENTER_2" },
        { "PARAM_SIMUHP_POSITION_2", "KOP_FRONTBACK_2" },
        { "PARAM_SIMUHP_MUTE_2", "KOP_MUTE_MIC_2" },
        { "PARAM_SIMUHP_PHASE_2", "KOP_PHASE_2" },
        { "PARAM_SIMUHP_VARIPHI", "KOP_VARIPHI" },
        { "PARAM_SIMUHP_OVERLOAD", "KOP_OVERLOAD" },
        { "PARAM_SIMUHP_DRYWET", "KOP_DRYWET" },
        { "PARAM_FX", "KOP_FX_BYPASS" },
        { "PARAM_EQ", "KOP_EQ_BYPASS" },
        { "PARAM_EQ_MODE", "KOP_EQ_MODE" },
        { "PARAM_EQ_GAIN_LOW", "KOP_EQ_LOW" },
        { "PARAM_EQ_F0", "KOP_EQ_F0" },
        { "PARAM_EQ_F1", "KOP_EQ_F1" },
        { "PARAM_EQ_F2", "KOP_EQ_F2" },
        { "PARAM_EQ_F3", "KOP_EQ_F3" },
        { "PARAM_EQ_F4", "KOP_EQ_F4" },
        { "PARAM_EQ_FREQ_LOW", "KOP_LOWCUT_FREQ" },
        { "PARAM_EQ_FREQ_F0", "KOP_EQ_FREQ_F0" },
        { "PARAM_EQ_FREQ_F1", "KOP_EQ_FREQ_F1" },
        { "PARAM_EQ_FREQ_F2", "KOP_EQ_FREQ_F2" },
        { "PARAM_EQ_FREQ_F3", "KOP_EQ_FREQ_F3" },
        { "PARAM_EQ_FREQ_F4", "KOP_EQ_FREQ_F4" },
        { "PARAM_EQ_TYPE_LOW", "KOP_EQ_TYPE_LOW" },
        { "PARAM_EQ_WIDTH_F0", "KOP_EQ_WIDTH_F0" },
        { "PARAM_EQ_WIDTH_F1", "KOP_EQ_WIDTH_F1" },
        { "PARAM_EQ_WIDTH_F2", "KOP_EQ_WIDTH_F2" },
        { "PARAM_EQ_WIDTH_F3", "KOP_EQ_WIDTH_F3" },
        { "PARAM_EQ_TYPE_HIGH", "KOP_EQ_TYPE_HIGH" },
        { "PARAM_EQ_BANDS_ON", "KOP_EQ_BANDS_ON" },
        { "PARAM_EQ_R", "KOP_EQ_R_BYPASS" },
        { "PARAM_EXCITER", "KOP_EXCITER_BYPASS" },
        { "PARAM_EXCITER_HIGH", "KOP_EXCITER_HIGH" },
        { "PARAM_EXCITER_LOW", "KOP_EXCITER_LOW" },
        { "PARAM_COMPRESSOR", "KOP_COMP_BYPASS" },
        { "PARAM_COMPRESSOR_THRESHOLD", "KOP_COMP_THRESHOLD" },
        { "PARAM_COMPRESSOR_RATIO", "KOP_COMP_RATIO" },
        { "PARAM_COMPRESSOR_ATTACK", "KOP_COMP_ATTACK" },
        { "PARAM_COMPRESSOR_RELEASE", "KOP_COMP_RELEASE" },
        { "PARAM_COMPRESSOR_MAKEUP", "KOP_COMP_MAKEUP" },
        { "PARAM_REVERB", "KOP_REVERB_ON_OFF" },
        { "PARAM_REVERB_ROOM", "KOP_REVERB_ROOM" },
        { "PARAM_REVERB_DRYWET", "KOP_REVERB_DRY_WET" },
        { "PARAM_REVERB_DELAY", "KOP_REVERB_DELAY" },
        { "PARAM_REVERB_FEEDBACK", "KOP_REVERB_FEEDBACK" },
        { "PARAM_REVERB_LOWPASS", "KOP_REVERB_LOWPASS" },
        { "PARAM_ARCADE_GUITARBASS", "KOP_ARCADE_GUITARBASS" },
        { "PARAM_ARCADE_POWERAMP", "KOP_ARCADE_POWERAMP" },
        { "PARAM_ARCADE_DISTANCE", "KOP_ARCADE_DISTANCE" },
        { "PARAM_ARCADE_TONE", "KOP_ARCADE_TONE" },
        { "PARAM_ARCADE_CONTOUR", "KOP_ARCADE_CONTOUR" },
        { "PARAM_ARCADE_HARMONICS", "KOP_ARCADE_HARMONICS" },
        { "PARAM_ARCADE_DESTROY", "KOP_ARCADE_DESTROY" },
        { "PARAM_ARCADE_COMPRESSION", "KOP_ARCADE_COMPRESSION" },
        { "PARAM_ARCADE_LEVEL", "KOP_ARCADE_LEVEL" },
        { "PARAM_GAIN_IN", "KOP_GAIN_VOL" },
        { "PARAM_PRESET_LEVEL", "KOP_LEVEL_OUT_L" },
        { "PARAM_MUTE", "KOP_MUTE_CHANNEL" },
        { "PARAM_PAN", "KOP_LEVEL_OUT_R_BAL" },
        { "PARAM_PRESET_MODE", "KOP_MODE_JEU" },
        { "PARAM_SIMUHP_FILE0", "KOP_SIMUHP_FILE0" },
        { "PARAM_SIMUHP_FILE1", "KOP_SIMUHP_FILE1" },
        { "PARAM_SIMUHP_FOLDER_IR_0", "KOP_IR_FOLDER_0" },
        { "PARAM_SIMUHP_FOLDER_IR_1", "KOP_IR_FOLDER_1" },
        { "PARAM_NOISEGATE", "KOP_NOISEGATE" },
        { "PARAM_NOISEGATE_THRESHOLD", "KOP_NOISEGATE_THRESHOLD" },
        { "PARAM_ENHANCER", "KOP_ENHANCER" },
        { "PARAM_ENHANCER_INSTRUMENT", "KOP_ENHANCER_INSTRUMENT" },
        { "PARAM_ENHANCER_DRYWET", "KOP_ENHANCER_DRYWET" },
        { "PARAM_ENHANCER_BODY", "KOP_ENHANCER_BODY" },
        { "PARAM_ENHANCER_THICKNESS", "KOP_ENHANCER_THICKNESS" },
        { "PARAM_ENHANCER_BRILLIANCE", "KOP_ENHANCER_BRILLIANCE" },
        { "PARAM_TWINTRACKER", "KOP_TWINTRACKER" },
        { "PARAM_TWINTRACKER_ENTROPY", "KOP_TWINTRACKER_ENTROPY" },
        { "PARAM_TWINTRACKER_BALANCE", "KOP_TWINTRACKER_BALANCE" },
        { "PARAM_REVERB_SIZE", "KOP_REVERB_SIZE" },
        { "PARAM_REVERB_ECHO", "KOP_REVERB_ECHO" },
        { "PARAM_REVERB_COLOR", "KOP_REVERB_COLOR" },
        { "PARAM_REVERB_EARLYREF", "KOP_REVERB_EARLYREF" },
        { "PARAM_REVERB_SPACE", "KOP_REVERB_SPACE" },
        { "PARAM_OUTPUT_MODE", "KOP_OUTPUT_MODE" },
        { "PARAM_REVERB_DRYWET_R", "KOP_REVERB_DRYWET_R" },
        { "PARAM_EQ_R_MODE", "KOP_EQ_R_MODE" },
        { "PARAM_EQ_R_GAIN_LOW", "KOP_EQ_R_LOW" },
        { "PARAM_EQ_R_F0", "KOP_EQ_R_F0" },
        { "PARAM_EQ_R_F1", "KOP_EQ_R_F1" },
        { "PARAM_EQ_R_F2", "KOP_EQ_R_F2" },
        { "PARAM_EQ_R_F3", "KOP_EQ_R_F3" },
        { "PARAM_EQ_R_F4", "KOP_EQ_R_F4" },
        { "PARAM_EQ_R_FREQ_LOW", "KOP_LOWCUT_R_FREQ" },
        { "PARAM_EQ_R_FREQ_F0", "KOP_EQ_R_FREQ_F0" },
        { "PARAM_EQ_R_FREQ_F1", "KOP_EQ_R_FREQ_F1" },
        { "PARAM_EQ_R_FREQ_F2", "KOP_EQ_R_FREQ_F2" },
        { "PARAM_EQ_R_FREQ_F3", "KOP_EQ_R_FREQ_F3" },
        // The odd one out: its neighbours have EQ_R, files have always spelt this one R_EQ.
        { "PARAM_EQ_R_FREQ_F4", "KOP_R_EQ_FREQ_F4" },
        { "PARAM_PRESET_LEVEL_R", "KOP_LEVEL_OUT_R" },
    };

    // Each row feeds both directions, so a new parameter needs one line in the table. Rows may
    // stand in any order as long as no name is repeated in its column.
    for (const auto& pair : table)
        addConversion (pair[0], pair[1]);
}
} // namespace dravonmodel
