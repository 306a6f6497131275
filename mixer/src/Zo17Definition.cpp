/*
 * Holds the fixed routing and channel tables of the Zo17 product. They are built during static
 * initialisation, whose order between source files is not fixed, so another file's static
 * initialiser must not read them.
 */
#include <mixer/UnregisteredProducts.h>

using ZoTypes::ChannelType;
using ZoTypes::RoutingSourceType;

// The number beside each source type counts within that type, so the two CueMix rows are 0 and 1.
// The line break in a name splits it over two lines.
std::vector<RoutingDefinition> Zo17RoutingDefinition::_routingDefinitions {
    { "MAIN\nMIX", { RoutingSourceType::MainMix, 0 }, false },
    { "ALT\nSPK", { RoutingSourceType::AltSpeakers, 0 }, false },
    { "CUE\nA", { RoutingSourceType::CueMix, 0 }, true },
    { "CUE\nB", { RoutingSourceType::CueMix, 1 }, true },
    { "DAW\nTHRU", { RoutingSourceType::Daw, 0 }, true },
};

// The index restarts at 0 for each channel type. Neighbours with an even and the following odd
// index share the second name, which makes them a pair: Digital 2 and 3 are both "Digi 3+4". A new
// channel has to keep both patterns.
std::vector<ZoTypes::ChannelDefinition> Zo17ChannelLayoutDefinition::_channelDefinitions {
    { 0, ChannelType::Analogue, 0, "Mic 1", "Mic 1+2", true, false },
    { 0, ChannelType::Analogue, 1, "Mic 2", "Mic 1+2", true, false },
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
    { 0, ChannelType::Daw, 4, "DAW 5", "DAW 5+6", true, false },
    { 0, ChannelType::Daw, 5, "DAW 6", "DAW 5+6", true, false },
    { 1, ChannelType::Master, 0, "MASTER L", "MASTER MIX", false, false },
    { 1, ChannelType::Master, 1, "MASTER R", "MASTER MIX", false, false },
    { 1, ChannelType::Cue, 0, "CUE A L", "CUE A", false, false },
    { 1, ChannelType::Cue, 1, "CUE A R", "CUE A", false, false },
    { 1, ChannelType::Cue, 2, "CUE B L", "CUE B", false, false },
    { 1, ChannelType::Cue, 3, "CUE B R", "CUE B", false, false },
};
