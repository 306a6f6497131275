#pragma once

#include <mixer/ProductDefinition.h>

// Definition tables of interface models that this program carries but does not register:
// an interface of these models is not recognised.

class Zo3ChannelLayoutDefinition
{
public:
    static std::vector<ZoTypes::ChannelDefinition> _channelDefinitions;
};

class Zo9RoutingDefinition
{
public:
    static std::vector<RoutingDefinition> _routingDefinitions;
};

class Zo9ChannelLayoutDefinition
{
public:
    static std::vector<ZoTypes::ChannelDefinition> _channelDefinitions;
};

class Zo17RoutingDefinition
{
public:
    static std::vector<RoutingDefinition> _routingDefinitions;
};

class Zo17ChannelLayoutDefinition
{
public:
    static std::vector<ZoTypes::ChannelDefinition> _channelDefinitions;
};

class Zo31RoutingDefinition
{
public:
    static std::vector<RoutingDefinition> _routingDefinitions;
};

class Zo31ChannelLayoutDefinition
{
public:
    static std::vector<ZoTypes::ChannelDefinition> _channelDefinitions;
};

class Aplo2RoutingDefinition
{
public:
    static std::vector<RoutingDefinition> _routingDefinitions;
};

class Aplo2ProductDefinition
{
public:
    static ProductDefinition::ResourceMap resourceMap;
};

class Aplo2ChannelLayoutDefinition
{
public:
    static std::vector<ZoTypes::ChannelDefinition> _channelDefinitions;
};

class Aplo6RoutingDefinition
{
public:
    static std::vector<RoutingDefinition> _routingDefinitions;
};

class Aplo6ProductDefinition
{
public:
    static ProductDefinition::ResourceMap resourceMap;
};

class Aplo6ChannelLayoutDefinition
{
public:
    static std::vector<ZoTypes::ChannelDefinition> _channelDefinitions;
};

class Zo17MonitorControls
{
public:
    /** The texts of the three function keys. */
    static std::vector<juce::String> _funcKeyText;
};

class Zo31MonitorControls
{
public:
    /** The texts of the three function keys. */
    static std::vector<juce::String> _funcKeyText;
};
