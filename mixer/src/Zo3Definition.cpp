/*
 * Defines the Zo3 channel table: two Analogue channels that share one pair name.
 */
#include <mixer/UnregisteredProducts.h>

using ZoTypes::ChannelType;
using ZoTypes::RoutingSourceType;

std::vector<ZoTypes::ChannelDefinition> Zo3ChannelLayoutDefinition::_channelDefinitions {
    { 0, ChannelType::Analogue, 0, "Mic 1", "Mic 1+2", true, false },
    { 0, ChannelType::Analogue, 1, "Mic 2", "Mic 1+2", true, false },
};
