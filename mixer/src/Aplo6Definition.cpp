/*
 * Static tables for a product with four microphone inputs: its routing sources, its display name
 * and its mixer channels. A routing row and a channel row speak of the same signal when their
 * source or channel type and index agree, so the two tables have to be changed together.
 */
#include <mixer/UnregisteredProducts.h>

using ZoTypes::ChannelType;
using ZoTypes::RoutingSourceType;

std::vector<RoutingDefinition> Aplo6RoutingDefinition::_routingDefinitions {
    { "MIC 1", { RoutingSourceType::Input, 0 }, true },
    { "MIC 2", { RoutingSourceType::Input, 1 }, true },
    { "MIC 3", { RoutingSourceType::Input, 2 }, true },
    { "MIC 4", { RoutingSourceType::Input, 3 }, true },
    { "DAW 1", { RoutingSourceType::Daw, 0 }, true },
    { "DAW 2", { RoutingSourceType::Daw, 1 }, true },
    { "DAW 3", { RoutingSourceType::Daw, 2 }, true },
    { "DAW 4", { RoutingSourceType::Daw, 3 }, true },
    { "LOOPBACK", { RoutingSourceType::Daw, 4 }, true },
    { "LOOPBACK", { RoutingSourceType::Daw, 5 }, true },
};

// The display name is the same "APLO" as in the table of the two-microphone product, so it cannot
// serve to tell the two apart.
ProductDefinition::ResourceMap Aplo6ProductDefinition::resourceMap {
    { ProductDefinition::Resource::DisplayName, ProductDefinition::Resource::text ("APLO") },
};

// Daw 4 and Daw 5, the LOOPBACK routing sources, have no row here: they can be routed but get no
// channel. Master and Cue each count from 0.
std::vector<ZoTypes::ChannelDefinition> Aplo6ChannelLayoutDefinition::_channelDefinitions {
    { 0, ChannelType::Analogue, 0, "Mic 1", "Mic 1+2", true, true },
    { 0, ChannelType::Analogue, 1, "Mic 2", "Mic 1+2", true, true },
    { 0, ChannelType::Analogue, 2, "Mic 3", "Mic 3+4", true, true },
    { 0, ChannelType::Analogue, 3, "Mic 4", "Mic 3+4", true, true },
    { 0, ChannelType::Daw, 0, "DAW 1", "DAW 1+2", true, false },
    { 0, ChannelType::Daw, 1, "DAW 2", "DAW 1+2", true, false },
    { 0, ChannelType::Daw, 2, "DAW 3", "DAW 3+4", true, false },
    { 0, ChannelType::Daw, 3, "DAW 4", "DAW 3+4", true, false },
    { 1, ChannelType::Master, 0, "MASTER L", "MASTER MIX", false, false },
    { 1, ChannelType::Master, 1, "MASTER R", "MASTER MIX", false, false },
    { 1, ChannelType::Cue, 0, "CUE MIX L", "CUE MIX", false, false },
    { 1, ChannelType::Cue, 1, "CUE MIX R", "CUE MIX", false, false },
};
