#pragma once

#include <mixer/LyrelSettings.h>
#include <mixer/ProductDefinition.h>

/** The Lyrel's product factory: settings writer and reader, factory defaults and the search
    for the command target behind the mixer window's content. */
class lyrelFactory : public ProductFactory
{
public:
    explicit lyrelFactory (MarquenInterface* interfaceToUse) : ProductFactory (interfaceToUse), lyrelInterface (interfaceToUse) {}

    std::unique_ptr<Product::SettingsSerialiser> buildSettingsSerialiser() override;
    std::unique_ptr<Product::SettingsDeserialiser> buildSettingsDeserialiser() override;
    std::unique_ptr<Product::Defaults> buildDefaults() override;
    /** The system panel of the connected interface. */
    std::unique_ptr<juce::Component> buildModernSystemPanel() override;

    /** The master channel view of the window content (directly, or inside its "Console Window
        Content" child) when that is a command target; otherwise the interface object. */
    juce::ApplicationCommandTarget* getNextCommandTarget (juce::Component* windowContent) override;

private:
    MarquenInterface* lyrelInterface;
};
