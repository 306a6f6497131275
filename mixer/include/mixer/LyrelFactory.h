#pragma once

#include <mixer/LyrelSettings.h>
#include <mixer/ProductDefinition.h>

/** The Lyrel's product factory: the modern window's master and monitor sections, channel
    strips and system panel, the settings writer and reader, factory defaults and the search
    for the command target behind the mixer window's content. The Lyrel has no classic
    style: every classic build gives nothing. */
class lyrelFactory : public ProductFactory
{
public:
    explicit lyrelFactory (MarquenInterface* interfaceToUse) : ProductFactory (interfaceToUse), lyrelInterface (interfaceToUse) {}

    std::unique_ptr<Product::SettingsSerialiser> buildSettingsSerialiser() override;
    std::unique_ptr<Product::SettingsDeserialiser> buildSettingsDeserialiser() override;
    std::unique_ptr<Product::Defaults> buildDefaults() override;
    /** One mix master strip per stereo pair of mixer outputs, the main mix expanded. */
    std::unique_ptr<juce::Component> buildModernMasterSection (ModernWindowContent*) override;
    /** The show buttons and the monitor controller panel ("ChannelView-master"). */
    std::unique_ptr<juce::Component> buildModernMonitorSection (WindowContent*) override;
    std::unique_ptr<ModernChannelStripComponent> buildModernChannelStrip (int mixIndex, InputChannelModel* left,
                                                                          InputChannelModel* right) override;
    std::unique_ptr<ModernChannelStripComponent> buildModernTalkbackStrip (int mixIndex, InputChannelModel*) override;
    /** The system panel of the connected interface. */
    std::unique_ptr<juce::Component> buildModernSystemPanel() override;

    /** The master channel view of the window content (directly, or inside its "Console Window
        Content" child) when that is a command target; otherwise the interface object. */
    juce::ApplicationCommandTarget* getNextCommandTarget (juce::Component* windowContent) override;

private:
    MarquenInterface* lyrelInterface;
};
