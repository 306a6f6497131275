/*
 * Static tables for a product with two microphone inputs: its routing sources, its display texts
 * and its mixer channels. They are filled during static initialisation, so a static object in
 * another source file must not count on finding them ready.
 */
#include <mixer/UnregisteredProducts.h>

using ZoTypes::ChannelType;
using ZoTypes::RoutingSourceType;

// The two LOOPBACK rows share one label, so only type and index tell them apart (Daw 2 and Daw 3).
std::vector<RoutingDefinition> Aplo2RoutingDefinition::_routingDefinitions {
    { "MIC 1", { RoutingSourceType::Input, 0 }, true },
    { "MIC 2", { RoutingSourceType::Input, 1 }, true },
    { "DAW 1", { RoutingSourceType::Daw, 0 }, true },
    { "DAW 2", { RoutingSourceType::Daw, 1 }, true },
    { "LOOPBACK", { RoutingSourceType::Daw, 2 }, true },
    { "LOOPBACK", { RoutingSourceType::Daw, 3 }, true },
};

ProductDefinition::ResourceMap Aplo2ProductDefinition::resourceMap {
    { ProductDefinition::Resource::DisplayName, ProductDefinition::Resource::text ("APLO") },
    { ProductDefinition::Resource::MixerMenuText, ProductDefinition::Resource::text ("Show Loopback Mixer") },
};

// Indices restart at 0 for each channel type, and neighbouring rows with the same second name form
// a pair: Daw 2 and Daw 3 make "Loopback 1|2".
std::vector<ZoTypes::ChannelDefinition> Aplo2ChannelLayoutDefinition::_channelDefinitions {
    { 0, ChannelType::Analogue, 0, "Mic 1", "Mic 1|2", true, false },
    { 0, ChannelType::Analogue, 1, "Mic 2", "Mic 1|2", true, false },
    { 0, ChannelType::Daw, 0, "Main Out 1", "Main Output 1|2", true, false },
    { 0, ChannelType::Daw, 1, "Main Out 2", "Main Output 1|2", true, false },
    { 0, ChannelType::Daw, 2, "Loopback 1", "Loopback 1|2", true, false },
    { 0, ChannelType::Daw, 3, "Loopback 2", "Loopback 1|2", true, false },
    { 1, ChannelType::LoopbackMix, 0, "LOOPBACK L", "LOOPBACK MIX", false, false },
    { 1, ChannelType::LoopbackMix, 1, "LOOPBACK R", "LOOPBACK MIX", false, false },
};
