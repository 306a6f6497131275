/*
 * Describes one product to the rest of the program through tables and lookups over them. Static
 * initialisation registers a single definition object with the product dictionary; from it,
 * callers get resources, routing and channel layout, and a factory bound to a given interface. The
 * tables depend on each other by position: the order of the channel layout matches the default mix
 * map and the DAW channel numbers used by the settings code. An entry moved in one table has to be
 * moved in the others.
 */
#include <mixer/LyrelFactory.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/ProductDictionary.h>

#include <array>

// Artwork, embedded by the build from mixer/resources/.
extern const unsigned char lyrelIconPng[];
// The arrays are declared without a bound, so sizeof cannot measure them and the sizes are
// separate symbols. The logo needs none because it is read as null-terminated text.
extern const size_t lyrelIconPngSize;
extern const unsigned char lyrelTrayIconPng[];
extern const size_t lyrelTrayIconPngSize;
extern const char lyrelLogoSvg[];

using ZoTypes::ChannelDefinition;
using ZoTypes::ChannelType;
using ZoTypes::RoutingSource;
using ZoTypes::RoutingSourceType;

namespace
{
// Every output starts on the main mix; outputs are routed in pairs from the even output.
const std::array<RoutingSource, 4> defaultOutputRouting { {
    { RoutingSourceType::MainMix, 0 },
    { RoutingSourceType::MainMix, 1 },
    { RoutingSourceType::MainMix, 0 },
    { RoutingSourceType::MainMix, 1 },
} };

// The mixer-unit input of each input channel: the analogue and digital inputs come after
// the four playback channels.
const std::array<uint32_t, 15> defaultMixMap { { 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1, 2, 3 } };
} // namespace

const lyrelRoutingDefinition lyrelProductDefinition::routingDefinition;
const lyrelChannelLayoutDefinition lyrelProductDefinition::channelLayoutDefinition;
const lyrelFunctionKeysDefinition lyrelProductDefinition::functionKeyDefinition;

// Static initialisation, in this order: the definition and its registration, then the
// resources, the routing definitions and the channel layout.
namespace
{
const lyrelProductDefinition lyrelDefinition;
// The comma expression makes the call and then yields true, which turns registration into an
// initialiser. The tables further down are not built yet at this moment, so nothing called from
// addDefinition() may read them.
const bool lyrelRegistered = (ProductDictionary::getInstance()->addDefinition (&lyrelDefinition), true);
} // namespace

// Does no work itself. A call from elsewhere makes the linker keep this object file when it sits
// in a static library, and the registration above with it.
void linkRegisteredProducts()
{
    juce::ignoreUnused (lyrelRegistered);
}

ProductDefinition::ResourceMap lyrelProductDefinition::resourceMap {
    { Resource::DisplayName, Resource::text ("Lyrel") },
    { Resource::Icon, Resource { lyrelIconPng, lyrelIconPngSize } },
    { Resource::TrayIcon, Resource { lyrelTrayIconPng, lyrelTrayIconPngSize } },
    { Resource::Logo, Resource::text (lyrelLogoSvg) },
};

// getRoutingDefinition() searches this list from the top and takes the first entry with an equal
// source.
std::vector<RoutingDefinition> lyrelRoutingDefinition::_routingDefinitions {
    { "MAIN MIX", { RoutingSourceType::MainMix, 0 }, false },
    { "CUE MIX", { RoutingSourceType::CueMix, 0 }, true },
    { "DAW THRU", { RoutingSourceType::Daw, 0 }, true },
};

// Position is the channel number: 0 to 2 are analogue, 3 to 10 digital, 11 to 14 DAW, and the
// master and cue sides follow at 15 to 18. Entry 2 holds its place so that the digital channels
// start at 3, in step with defaultMixMap.
std::vector<ChannelDefinition> lyrelChannelLayoutDefinition::_channelDefinitions {
    { 0, ChannelType::Analogue, 0, "Mic 1/DI", "Mic 1+2", true, false },
    { 0, ChannelType::Analogue, 1, "Mic 2", "Mic 1+2", true, false },
    { 0, ChannelType::Analogue, 2, "No Tessel", "No Tessel", false, false },
    { 0, ChannelType::Digital, 0, "Digi 1", "Digi 1+2", true, false },
    { 0, ChannelType::Digital, 1, "Digi 2", "Digi 1+2", true, false },
    { 0, ChannelType::Digital, 2, "Digi 3", "Digi 3+4", true, false },
    { 0, ChannelType::Digital, 3, "Digi 4", "Digi 3+4", true, false },
    { 0, ChannelType::Digital, 4, "Digi 5", "Digi 5+6", true, false },
    { 0, ChannelType::Digital, 5, "Digi 6", "Digi 5+6", true, false },
    { 0, ChannelType::Digital, 6, "Digi 7", "Digi 7+8", true, false },
    { 0, ChannelType::Digital, 7, "Digi 8", "Digi 7+8", true, false },
    { 0, ChannelType::Daw, 0, "DAW 1", "DAW 1+2", true, false },
    { 0, ChannelType::Daw, 1, "DAW 2", "DAW 1+2", true, false },
    { 0, ChannelType::Daw, 2, "DAW 3", "DAW 3+4", true, false },
    { 0, ChannelType::Daw, 3, "DAW 4", "DAW 3+4", true, false },
    { 1, ChannelType::Master, 0, "MASTER L", "MASTER MIX", false, false },
    { 1, ChannelType::Master, 1, "MASTER R", "MASTER MIX", false, false },
    { 1, ChannelType::Cue, 0, "CUE L", "CUE", false, false },
    { 1, ChannelType::Cue, 1, "CUE R", "CUE", false, false },
};

//==============================================================================
juce::URL lyrelProductDefinition::getHelpdeskURL() const
{
    return juce::URL ("https://support.marquen.com/hc/en-us/categories/lyrel");
}

std::unique_ptr<ProductFactory> lyrelProductDefinition::build (MarquenInterface* interface) const
{
    return std::make_unique<lyrelFactory> (interface);
}

// An id missing from this product's map falls back to the base class.
const ProductDefinition::Resource& lyrelProductDefinition::getResource (Resource::Id id) const
{
    auto it = resourceMap.find (id);
    return it != resourceMap.end() ? it->second : ProductDefinition::getResource (id);
}

//==============================================================================
const RoutingSource& lyrelRoutingDefinition::getDefaultRoutingForOutput (int output) const
{
    // Outputs outside the table get the base class's no-routing value instead of an access past
    // the array.
    if (output < 0 || output >= (int) defaultOutputRouting.size())
        return getNoRouting();
    return defaultOutputRouting[(size_t) output];
}

// Maps a source to the number of its signal for one output. side is 0 for an even output and 1 for
// an odd one, which picks the left or right half of a pair; output must not be negative.
int lyrelRoutingDefinition::getOutputSourceIndex (RoutingSource source, int output, bool split) const
{
    const int side = output % 2;
    switch (source.type)
    {
        case RoutingSourceType::Daw:
            return output;
        case RoutingSourceType::MainMix:
            // Outputs 0 and 1 are speakers and give 21 and 22; outputs 2 and 3 are headphones and
            // give 25 and 26.
            return getOutputChannelType ((unsigned int) output) == ZoTypes::OutputChannelType::Speaker ? 21 + side : 25 + side;
        case RoutingSourceType::AltSpeakers:
            return 25 + side;
        case RoutingSourceType::CueMix:
            // Unsplit, each cue mix takes two numbers: cue 0 on output 3 gives 17 + 0 + 1 = 18,
            // and cue 1 on output 2 gives 17 + 2 + 0 = 19. Split, each takes one, so cue 0 gives
            // 20.
            return split ? 20 + source.index : 17 + 2 * source.index + side;
        case RoutingSourceType::None:
            return -1;
        case RoutingSourceType::Input:
        default:
            return 25 + side;
    }
}

// The second argument is ignored, so each mix starts with the same input. Channel 0 gives 4,
// channel 11 gives 0, and channel 15 is past the map and gives noMixerInput.
unsigned int lyrelRoutingDefinition::getDefaultInputForMixNode (unsigned int channel, unsigned int) const
{
    return channel < defaultMixMap.size() ? defaultMixMap[channel] : noMixerInput;
}

ZoTypes::OutputChannelType lyrelRoutingDefinition::getOutputChannelType (unsigned int output) const
{
    return output > 1 ? ZoTypes::OutputChannelType::Headphone : ZoTypes::OutputChannelType::Speaker;
}

const std::vector<RoutingDefinition>& lyrelRoutingDefinition::getRoutingDefinitions() const
{
    return _routingDefinitions;
}

// The reference points into the static list, or to the shared invalid definition when no entry
// matches.
const RoutingDefinition& lyrelRoutingDefinition::getRoutingDefinition (const RoutingSource& source) const
{
    for (auto& d : _routingDefinitions)
        if (d.source == source)
            return d;
    return getInvalidRoutingDefinition();
}

// at() throws std::out_of_range for an index past the last entry.
const ChannelDefinition& lyrelChannelLayoutDefinition::getChannelDefinition (unsigned int i) const
{
    return _channelDefinitions.at (i);
}

const std::vector<ChannelDefinition>& lyrelChannelLayoutDefinition::getChannelDefinitions() const
{
    return _channelDefinitions;
}
