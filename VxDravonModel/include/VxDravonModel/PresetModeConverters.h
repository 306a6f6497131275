#pragma once

#include <JuceHeader.h>

namespace dravonmodel
{
/** The equaliser mode numbers of the preset file generations and unit families. A number that
    a map does not list converts to 0. */
struct EqModeConverter
{
    /** Files of the Zel software (preset product 3). */
    using ZelPresetEqMode = juce::int32;
    /** Files written by application versions 2.0.0 to 4.99.99. */
    using LegacyAndOrvelPresetEqMode = juce::int32;
    /** Files written by application version 5 and later; 4 is the switched-off equaliser of
        the orvel family. */
    using Orrinet5PresetEqMode = juce::int32;
    static constexpr Orrinet5PresetEqMode orrinet5EqOff = 4;
    /** PARAM_EQ_MODE of every family but the orvel one. */
    using UnifiedDravonEqMode = juce::int32;
    /** PARAM_EQ_MODE of the orvel family, where 0 is the equaliser switched off. */
    using OrvelEqMode = juce::int32;
    static constexpr OrvelEqMode orvelEqOff = 0;

    static OrvelEqMode zelToOrvel (ZelPresetEqMode mode);
    static UnifiedDravonEqMode zelToUnified (ZelPresetEqMode mode);
    static Orrinet5PresetEqMode zelToOrrinet5 (ZelPresetEqMode mode);
    static UnifiedDravonEqMode legacyToUnified (LegacyAndOrvelPresetEqMode mode);
    static Orrinet5PresetEqMode legacyToOrrinet5 (LegacyAndOrvelPresetEqMode mode);
    /** No table: the orvel number is the file number plus one. */
    static OrvelEqMode legacyToOrvel (LegacyAndOrvelPresetEqMode mode);
    static OrvelEqMode orrinet5ToOrvel (Orrinet5PresetEqMode mode);
    static Orrinet5PresetEqMode orvelToOrrinet5 (OrvelEqMode mode);
};

/** The speaker-simulation modes of the orvel family's PARAM_SIMUHP_MODE against the numbers in
    preset files. The two directions are not inverse: orvel modes 4, 5 and 6 come back as 1, 2
    and 1. */
struct SimuHpModeConverter
{
    using PresetMode = juce::int32;

    /** Writing; 6 for a number not listed. */
    static PresetMode orvelToPreset (juce::int32 orvelMode);
    /** Reading; 0 for a number not listed. */
    static juce::int32 presetToOrvel (PresetMode presetMode);
};
} // namespace dravonmodel
