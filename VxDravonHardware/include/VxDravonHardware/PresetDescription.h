#pragma once

#include <VxDravonHardware/SymbolicIndex.h>

#include <map>
#include <vector>

namespace dravon
{
/** One preset slot of a unit. */
struct PresetDescriptor
{
    /** The play mode: 0 simulation, 1 arcade, 2 user impulse response, 3 none of these. */
    juce::int32 mode = 0;
    juce::String name;

    friend bool operator== (const PresetDescriptor& a, const PresetDescriptor& b)
    {
        return a.mode == b.mode && a.name == b.name;
    }
};

/** One preset of a unit in full: the values of each preset instance (channel), the speaker
    file names and the firmware generation it is meant for. */
struct FullPresetDescription
{
    using Values = std::map<symbolic::ParameterIndex, juce::int32>;

    PresetDescriptor descriptor;
    /** One map per preset instance. */
    std::vector<Values> values;
    juce::String speakerName0;
    juce::String speakerName1;
    /** Presets of firmware below 4 go to the unit with a single speaker name. */
    juce::int32 firmwareMajor = 4;

    FullPresetDescription() = default;
    FullPresetDescription (PresetDescriptor d, std::vector<Values> v, juce::String speaker0, juce::String speaker1)
        : descriptor (std::move (d)), values (std::move (v)), speakerName0 (std::move (speaker0)),
          speakerName1 (std::move (speaker1))
    {
    }

    friend bool operator== (const FullPresetDescription& a, const FullPresetDescription& b)
    {
        return a.descriptor == b.descriptor && a.values == b.values && a.speakerName0 == b.speakerName0
               && a.speakerName1 == b.speakerName1 && a.firmwareMajor == b.firmwareMajor;
    }
};
} // namespace dravon
