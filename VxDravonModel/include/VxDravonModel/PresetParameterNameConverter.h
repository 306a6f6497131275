#pragma once

#include <JuceHeader.h>

#include <map>

namespace dravonmodel
{
/** The names of a unit's parameters in preset files ("KOP_" keys) against the hardware
    parameter names ("PARAM_" names), with the keys that older file format versions used.
    A process-wide constant table, filled on first use. */
class PresetParameterNameConverter
{
public:
    static const PresetParameterNameConverter& instance();

    /** The preset key of a hardware parameter name, or the empty name. Legacy keys are never
        written. */
    const juce::String& getPresetParameterName (const juce::String& parameterName) const;

    /** The hardware parameter name of a preset key in a file of this format version: the
        legacy keys of exactly that version first, then the current keys; else the empty
        name. Keys are case-sensitive. */
    const juce::String& getHardwareParameterName (int fileVersion, const juce::String& presetName) const;

private:
    PresetParameterNameConverter();

    void addConversion (juce::StringRef parameterName, juce::StringRef presetName);
    void addLegacyConversion (int version, juce::StringRef parameterName, juce::StringRef presetName);

    using NameMap = std::map<juce::String, juce::String>;   // code point order, first insert wins

    NameMap parameterToPresetNames_;
    NameMap presetToParameterNames_;
    std::map<int, NameMap> legacyPresetToParameterNames_;
    const juce::String emptyName_;
};
} // namespace dravonmodel
