#pragma once

#include <JuceHeader.h>

namespace ZoTypes
{
// Scoped, since several of these enumerations share value names (Daw, Digital).
enum class GUI_STYLE : int32_t
{
    Classic = 0,
    Modern = 1
};

enum class ChannelType : int32_t
{
    Analogue = 0,
    Digital = 1,
    Daw = 2,
    Talkback = 3,
    Master = 4,
    Cue = 5,
    LoopbackMix = 6
};

enum class RoutingSourceType : int32_t
{
    Daw = 0,
    MainMix = 1,
    AltSpeakers = 2,
    CueMix = 3,
    None = 4,
    Input = 5
};

enum class OutputChannelType : int32_t
{
    Speaker = 0,
    Headphone = 1,
    Digital = 2
};

/** One channel of a product's channel layout. */
struct ChannelDefinition
{
    int32_t isOutput = 0;
    ChannelType type = ChannelType::Analogue;
    uint32_t index = 0;
    juce::String name;
    juce::String stereoName;
    bool linkable = false;
    bool hasGainBoost = false;
};

/** A source an output can be routed from. */
struct RoutingSource
{
    RoutingSourceType type = RoutingSourceType::None;
    int32_t index = 0;

    bool operator== (const RoutingSource& other) const noexcept { return type == other.type && index == other.index; }
    bool operator!= (const RoutingSource& other) const noexcept { return ! (*this == other); }
};
} // namespace ZoTypes
