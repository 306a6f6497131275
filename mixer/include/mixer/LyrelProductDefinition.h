/*
 * Describes one product to the rest of the mixer through fixed answers: its USB identity, input
 * and output counts, window style, and helper objects for routing, channel layout and function
 * keys. The product definition hands out pointers to its static helpers, so all instances share
 * them and callers must not delete them. The objects have no data members of their own here; the
 * tables are static as well. MarquenInterface keeps a reference to its definition, so the
 * definition has to outlive it.
 */
#pragma once

#include <mixer/ProductDefinition.h>

class lyrelRoutingDefinition : public ProductRoutingDefinition
{
public:
    const ZoTypes::RoutingSource& getDefaultRoutingForOutput (int output) const override;
    int getOutputSourceIndex (ZoTypes::RoutingSource source, int output, bool split) const override;
    unsigned int getDefaultInputForMixNode (unsigned int channel, unsigned int mixNode) const override;
    ZoTypes::OutputChannelType getOutputChannelType (unsigned int output) const override;
    const std::vector<RoutingDefinition>& getRoutingDefinitions() const override;
    const RoutingDefinition& getRoutingDefinition (const ZoTypes::RoutingSource& source) const override;

    /* Static and not const, so a change shows through every instance, and growing the vector can
       leave references to its elements dangling. */
    static std::vector<RoutingDefinition> _routingDefinitions;
};

class lyrelChannelLayoutDefinition : public ProductChannelLayoutDefinition
{
public:
    const ZoTypes::ChannelDefinition& getChannelDefinition (unsigned int i) const override;
    const std::vector<ZoTypes::ChannelDefinition>& getChannelDefinitions() const override;

    static std::vector<ZoTypes::ChannelDefinition> _channelDefinitions;
};

class lyrelFunctionKeysDefinition : public ProductFunctionKeysDefinition
{
public:
    unsigned int getNumFunctionKeys() const override { return 0; }
    /* With a key count of 0 there is no valid index, so the argument is ignored and the answer is
       -1 throughout. */
    FunctionKeyMode getDefaultFunctionKeyMode (unsigned int) const override { return -1; }
};

/** The Lyrel interface: vendor 0x2708, product 0x0004. */
class lyrelProductDefinition : public ProductDefinition
{
public:
    juce::String getName() const override { return "lyrel"; }
    int getPID() const override { return 0x0004; }
    int getVID() const override { return 0x2708; }
    juce::String getFirmwareUpdateComponentName() const override { return "firmware"; }
    /* Hexadecimal: 0x0103 is 259 in decimal, not 103. */
    int getMinimumFirmwareVersion() const override { return 0x0103; }
    juce::URL getHelpdeskURL() const override;
    bool providesGui() const override { return true; }
    bool requiresFirmwareRevert() const override { return false; }
    ZoTypes::GUI_STYLE getDefaultGuiStyle() const override { return ZoTypes::GUI_STYLE::Modern; }
    /* Has to accept whatever getDefaultGuiStyle returns; both name Modern, the one style the
       factory builds for. */
    bool isGuiStyleSupported (ZoTypes::GUI_STYLE style) const override { return style == ZoTypes::GUI_STYLE::Modern; }
    bool mixerRequiresOverride() const override { return true; }
    /* The caller owns the returned factory. */
    std::unique_ptr<ProductFactory> build (MarquenInterface* interface) const override;
    const ProductFunctionKeysDefinition* getFunctionKeysDefinition() const override { return &functionKeyDefinition; }
    const ProductRoutingDefinition* getRoutingDefinition() const override { return &routingDefinition; }
    const ProductChannelLayoutDefinition* getChannelLayoutDefinition() const override { return &channelLayoutDefinition; }
    int getNumberOfAnalogueInputs() const override { return 2; }
    int getNumberOfOpticalInputs() const override { return 1; }
    int getNumberOfOpticalOutputs() const override { return 0; }
    bool hasDimAttenuation() const override { return true; }
    const Resource& getResource (Resource::Id id) const override;

    static const lyrelRoutingDefinition routingDefinition;
    static const lyrelChannelLayoutDefinition channelLayoutDefinition;
    static const lyrelFunctionKeysDefinition functionKeyDefinition;
    /* Being static, it can be changed even from the const getResource. */
    static ResourceMap resourceMap;

};
