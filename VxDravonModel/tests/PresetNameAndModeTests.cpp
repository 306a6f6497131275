/*
 * Checks the lookups that carry preset keys and mode numbers to and from the hardware side. Name
 * lookups go through one shared converter instance and mode lookups through static functions; the
 * tests walk tables of inputs and print the input of a row that fails. Reading and writing are
 * tested apart because neither is simply the reverse of the other. An unknown name gives an empty
 * string.
 */
#include <VxDravonModel/PresetModeConverters.h>
#include <VxDravonModel/PresetParameterNameConverter.h>

#include <VxDravonHardware/SymbolicIndex.h>

#include <gtest/gtest.h>

#include <set>

using namespace dravonmodel;

// A key can stand for different parameters in different file versions, so the lookup needs both.
// KOP_SIMU_BYPASS gives PARAM_SIMUHP at version 10, but PARAM_SIMU at 9 and 11; treating version
// 10 as "10 and older" would break the row for 9.
TEST (PresetParameterNameConverter, ReadingHonoursTheLegacyKeysOfExactlyTheirVersion)
{
    const auto& names = PresetParameterNameConverter::instance();
    // Keys match exactly, case included. KOP_R_EQ_FREQ_F4 is known while KOP_EQ_R_FREQ_F4 is not,
    // although the parameter itself puts EQ before R.
    const std::vector<std::tuple<int, const char*, const char*>> table {
        { 10, "KOP_SIMU_BYPASS", "PARAM_SIMUHP" },
        { 11, "KOP_SIMU_BYPASS", "PARAM_SIMU" },
        { 9, "KOP_SIMU_BYPASS", "PARAM_SIMU" },
        { 10, "KOP_MODE_SIMU", "PARAM_SIMUHP_MODE" },
        { 11, "KOP_MODE_SIMU", "" },
        { 4, "KOP_REVERB_DRYWET", "PARAM_REVERB_DRYWET" },
        { 5, "KOP_REVERB_DRYWET", "" },
        { 4, "KOP_REVERB_DRY_WET", "PARAM_REVERB_DRYWET" },
        { 11, "KOP_REVERB_DRY_WET", "PARAM_REVERB_DRYWET" },
        { 11, "KOP_GAIN_VOL", "PARAM_GAIN_IN" },
        { 11, "kop_gain_vol", "" },
        { 11, "KOP_LEVEL_OUT_L", "PARAM_PRESET_LEVEL" },
        { 11, "KOP_R_EQ_FREQ_F4", "PARAM_EQ_R_FREQ_F4" },
        { 11, "KOP_EQ_R_FREQ_F4", "" },
        { 11, "KOP_SIMUHP_FILE0", "PARAM_SIMUHP_FILE0" },
        { 11, "KOP_NOT_A_KEY", "" },
    };
    for (const auto& [version, key, expected] : table)
        EXPECT_EQ (names.getHardwareParameterName (version, key), expected) << version << " " << key;
}

TEST (PresetParameterNameConverter, WritingUsesOnlyTheCurrentKeys)
{
    const auto& names = PresetParameterNameConverter::instance();
    // Old spellings can be read but are not written: PARAM_SIMUHP goes out as KOP_MIKING_OFF_ON,
    // not as the KOP_SIMU_BYPASS of version 10.
    const std::vector<std::pair<const char*, const char*>> table {
        { "PARAM_EQ_R_FREQ_F4", "KOP_R_EQ_FREQ_F4" },
        { "PARAM_PAN", "KOP_LEVEL_OUT_R_BAL" },
        { "PARAM_GAIN_IN", "KOP_GAIN_VOL" },
        { "PARAM_SIMUHP", "KOP_MIKING_OFF_ON" },
        { "PARAM_REVERB_DRYWET", "KOP_REVERB_DRY_WET" },
        { "PARAM_PRESET_MODE", "KOP_MODE_JEU" },
        { "PARAM_EQ", "KOP_EQ_BYPASS" },
        { "PARAM_UNKNOWN", "" },
        { "param_pan", "" },
    };
    for (const auto& [parameter, expected] : table)
        EXPECT_EQ (names.getPresetParameterName (parameter), expected) << parameter;

    // Every unit parameter but the four that files never hold has a key, and keys are unique.
    std::set<juce::String> keys;
    // Walking the whole index range makes a newly added parameter fail here until it has a key or
    // joins the exceptions below.
    for (int i = 0; i < dravon::symbolic::ParameterIndexCount; ++i)
    {
        const auto key = names.getPresetParameterName (dravon::symbolic::getName ((dravon::symbolic::ParameterIndex) i));
        const bool writtenElsewhere = i == dravon::symbolic::PARAM_SIMUHP_PREVIEW || i == dravon::symbolic::PARAM_SIMUHP_SPEAKER
                                      || i == dravon::symbolic::PARAM_SIMUHP_WAVE0 || i == dravon::symbolic::PARAM_SIMUHP_WAVE1;
        // Comparing the two flags catches both mistakes: an ordinary parameter without a key, and
        // an excepted one that has gained a key.
        EXPECT_EQ (key.isEmpty(), writtenElsewhere) << i;
        if (key.isNotEmpty())
        {
            // The insertion reports false for a key already in the set. Empty keys are kept out,
            // since the four exceptions would otherwise count as duplicates.
            EXPECT_TRUE (keys.insert (key).second) << key;
        }
    }
}

TEST (EqModeConverter, MapsAndTheirFallback)
{
    using C = EqModeConverter;
    struct Row
    {
        const char* name;
        int (*map) (int);
        std::vector<std::pair<int, int>> pairs;
    };
    // Inputs outside a map usually give 0, but legacy->orvel adds one without a range check, so
    // the largest int is expected to wrap to the smallest.
    const std::vector<Row> rows {
        { "zel->orvel", &C::zelToOrvel, { { 0, 1 }, { 1, 0 }, { 2, 2 }, { 3, 4 }, { 4, 0 }, { -1, 0 } } },
        { "zel->unified", &C::zelToUnified, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 2 }, { 9, 0 } } },
        { "zel->orrinet5", &C::zelToOrrinet5, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 2 } } },
        { "legacy->unified", &C::legacyToUnified, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 0 } } },
        { "legacy->orrinet5", &C::legacyToOrrinet5, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 0 } } },
        { "legacy->orvel", &C::legacyToOrvel, { { 0, 1 }, { 1, 2 }, { 3, 4 }, { 2147483647, -2147483648 } } },
        { "orrinet5->orvel", &C::orrinet5ToOrvel, { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 3 }, { 4, 0 } } },
        { "orvel->orrinet5", &C::orvelToOrrinet5, { { 1, 0 }, { 2, 1 }, { 3, 3 }, { 4, 2 }, { 0, 4 }, { 5, 0 } } },
    };
    for (const auto& row : rows)
        for (const auto& [from, to] : row.pairs)
            EXPECT_EQ (row.map (from), to) << row.name << " " << from;

    // Off on the orvel family goes out as 4 and does not come back through the reading map.
    EXPECT_EQ (C::orrinet5ToOrvel (C::orvelToOrrinet5 (0)), 0);
}

TEST (SimuHpModeConverter, TheTwoDirectionsAreNotInverse)
{
    // Several orvel modes share one preset value, and modes without a value of their own, such as
    // 0, 7 and -3, go out as 6.
    const std::vector<std::pair<int, int>> writing { { 1, 0 }, { 6, 0 }, { 4, 0 }, { 2, 1 }, { 5, 1 }, { 3, 5 }, { 0, 6 }, { 7, 6 }, { -3, 6 } };
    for (const auto& [orvel, preset] : writing)
        EXPECT_EQ (SimuHpModeConverter::orvelToPreset (orvel), preset) << orvel;

    const std::vector<std::pair<int, int>> reading { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 3 }, { 6, 0 }, { -1, 0 } };
    for (const auto& [preset, orvel] : reading)
        EXPECT_EQ (SimuHpModeConverter::presetToOrvel (preset), orvel) << preset;

    // Modes that share a preset value come back as the first of their group: 4 is written as 0 and
    // read as 1, and 5 is written as 1 and read as 2.
    const std::vector<std::pair<int, int>> roundTrip { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 1 }, { 5, 2 }, { 6, 1 } };
    for (const auto& [orvel, back] : roundTrip)
        EXPECT_EQ (SimuHpModeConverter::presetToOrvel (SimuHpModeConverter::orvelToPreset (orvel)), back) << orvel;
}
