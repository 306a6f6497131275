#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <mixer/ZoTypes.h>
#include <mixer/windows/ModernChannelStripComponent.h>

class MarquenInterface;
class ModernWindowContent;
class WindowContent;
class InputChannelModel;

/** One selectable routing source as the routing panels show it. */
struct RoutingDefinition
{
    juce::String name;
    ZoTypes::RoutingSource source;
    bool availableWhenSplit = false;
};

namespace Product
{
class Defaults
{
public:
    virtual ~Defaults() = default;
    virtual void restore() = 0;
};

class SettingsSerialiser
{
public:
    virtual ~SettingsSerialiser() = default;
    virtual void serialiseDeviceSettings (juce::XmlElement&) = 0;
    virtual void serialiseDriverSettings (juce::XmlElement&) = 0;
};

class SettingsDeserialiser
{
public:
    virtual ~SettingsDeserialiser() = default;
    virtual void deserialiseDeviceSettings (const juce::XmlElement&) = 0;
    virtual void deserialiseDriverSettings (const juce::XmlElement&) = 0;
};
} // namespace Product

/** Builds a product's GUI sections, settings readers and writers and defaults. Every build
    operation returns a new object owned by the caller, or null when the product has none. */
class ProductFactory
{
public:
    explicit ProductFactory (MarquenInterface* interfaceToUse) : interface (interfaceToUse) {}
    virtual ~ProductFactory() = default;

    virtual std::unique_ptr<juce::Component> buildModernMasterSection (ModernWindowContent*) { return {}; }
    virtual std::unique_ptr<juce::Component> buildModernMonitorSection (WindowContent*) { return {}; }
    /** A stereo strip when the second channel is given, else a mono strip, bound to the mix. */
    virtual std::unique_ptr<ModernChannelStripComponent> buildModernChannelStrip (int mixIndex, InputChannelModel*,
                                                                                  InputChannelModel*) { return {}; }
    virtual std::unique_ptr<ModernChannelStripComponent> buildModernTalkbackStrip (int mixIndex, InputChannelModel*) { return {}; }
    virtual std::unique_ptr<juce::Component> buildModernSystemPanel() { return {}; }
    virtual std::unique_ptr<juce::Component> buildMonoChannelStrip (InputChannelModel*) { return {}; }
    virtual std::unique_ptr<juce::Component> buildTalkbackChannelStrip (InputChannelModel*) { return {}; }
    virtual std::unique_ptr<juce::Component> buildStereoChannelStrip (InputChannelModel*, InputChannelModel*) { return {}; }
    virtual std::unique_ptr<juce::Component> buildMasterSection() { return {}; }
    virtual std::unique_ptr<juce::Component> buildSystemPanel() { return {}; }
    virtual std::unique_ptr<Product::SettingsSerialiser> buildSettingsSerialiser() { return {}; }
    virtual std::unique_ptr<Product::SettingsDeserialiser> buildSettingsDeserialiser() { return {}; }
    virtual std::unique_ptr<Product::Defaults> buildDefaults() { return {}; }
    virtual juce::ApplicationCommandTarget* getNextCommandTarget (juce::Component*) { return nullptr; }

protected:
    MarquenInterface* interface;
};

class ProductRoutingDefinition
{
public:
    /** What getDefaultInputForMixNode gives for a channel outside the product's table. */
    static constexpr unsigned int noMixerInput = 0xFFFFFFFFu;

    virtual ~ProductRoutingDefinition() = default;

    virtual const ZoTypes::RoutingSource& getDefaultRoutingForOutput (int output) const = 0;
    virtual int getOutputSourceIndex (ZoTypes::RoutingSource source, int output, bool split) const = 0;
    virtual unsigned int getDefaultInputForMixNode (unsigned int channel, unsigned int mixNode) const = 0;
    virtual ZoTypes::OutputChannelType getOutputChannelType (unsigned int output) const = 0;
    virtual const std::vector<RoutingDefinition>& getRoutingDefinitions() const = 0;
    virtual const RoutingDefinition& getRoutingDefinition (const ZoTypes::RoutingSource& source) const = 0;

    /** The entry that a lookup of an unknown source gives: "INVALID", type -1, index 0. */
    static const RoutingDefinition& getInvalidRoutingDefinition();
    /** The source an output outside a product's table starts with: none. */
    static const ZoTypes::RoutingSource& getNoRouting();
};

class ProductChannelLayoutDefinition
{
public:
    virtual ~ProductChannelLayoutDefinition() = default;

    /** Element i of the layout; throws std::out_of_range beyond it. */
    virtual const ZoTypes::ChannelDefinition& getChannelDefinition (unsigned int i) const = 0;
    virtual const std::vector<ZoTypes::ChannelDefinition>& getChannelDefinitions() const = 0;
};

class ProductFunctionKeysDefinition
{
public:
    /** A monitor-controller function-key mode; -1 for none. */
    using FunctionKeyMode = int;

    virtual ~ProductFunctionKeysDefinition() = default;

    virtual unsigned int getNumFunctionKeys() const = 0;
    virtual FunctionKeyMode getDefaultFunctionKeyMode (unsigned int key) const = 0;
    virtual bool isFunctionKeyModeAvailable (FunctionKeyMode) const { return true; }
};

/** The constant description of one interface model. */
class ProductDefinition
{
public:
    struct Resource
    {
        enum Id : int32_t
        {
            DisplayName = 0,
            Icon = 1,
            TrayIcon = 2,
            Logo = 4,
            MixerMenuText = 5
        };

        const void* data = nullptr;
        size_t size = 0;

        /** A text resource: its characters and the terminating NUL. */
        static Resource text (const char* nulTerminated) { return { nulTerminated, std::strlen (nulTerminated) + 1 }; }
        juce::String asText() const { return data != nullptr ? juce::String::fromUTF8 (static_cast<const char*> (data)) : juce::String(); }
    };

    using ResourceMap = std::map<Resource::Id, const Resource>;

    virtual ~ProductDefinition() = default;

    virtual juce::String getName() const = 0;
    virtual int getPID() const = 0;
    virtual int getVID() const = 0;
    virtual juce::String getFirmwareUpdateComponentName() const = 0;
    virtual int getMinimumFirmwareVersion() const = 0;
    virtual juce::URL getHelpdeskURL() const = 0;
    virtual bool providesGui() const = 0;
    virtual bool requiresFirmwareRevert() const = 0;
    virtual ZoTypes::GUI_STYLE getDefaultGuiStyle() const = 0;
    virtual bool isGuiStyleSupported (ZoTypes::GUI_STYLE) const = 0;
    virtual bool supportsStandaloneOperation() const { return false; }
    virtual bool mixerRequiresOverride() const = 0;
    virtual std::unique_ptr<ProductFactory> build (MarquenInterface*) const = 0;
    virtual const ProductFunctionKeysDefinition* getFunctionKeysDefinition() const = 0;
    virtual const ProductRoutingDefinition* getRoutingDefinition() const = 0;
    virtual const ProductChannelLayoutDefinition* getChannelLayoutDefinition() const = 0;
    virtual int getNumberOfAnalogueInputs() const = 0;
    virtual int getNumberOfAnalogueOutputs() const { return 2; }
    virtual int getNumberOfOpticalInputs() const = 0;
    virtual int getNumberOfOpticalOutputs() const = 0;
    virtual int getNumberOfAltTrims() const { return 0; }
    virtual bool hasDimAttenuation() const = 0;
    virtual bool hasHardwareLoopback() const { return false; }
    virtual int getLoopbackOutput() const { return 0; }
    virtual int getLoopbackInput() const { return 0; }
    virtual bool hasChannelFilters() const { return true; }
    virtual bool hasLinkControls() const { return true; }

    /** The base resources: "Zo", the family logo and "Show Mixer"; the empty resource for
        any other id. The reference stays valid until exit. */
    virtual const Resource& getResource (Resource::Id id) const;
};
