#include <mixer/LyrelFactory.h>

#include <mixer/MarquenInterface.h>
#include <mixer/gui/SystemComponent.h>

namespace
{
juce::Component* firstChildWithId (juce::Component* parent, const juce::String& id)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildren())
        if (child->getComponentID() == id)
            return child;
    return nullptr;
}
} // namespace

std::unique_ptr<Product::SettingsSerialiser> lyrelFactory::buildSettingsSerialiser()
{
    return std::make_unique<Product::lyrelSettingsSerialiser> (lyrelInterface);
}

std::unique_ptr<Product::SettingsDeserialiser> lyrelFactory::buildSettingsDeserialiser()
{
    return std::make_unique<Product::lyrelSettingsDeserialiser> (lyrelInterface);
}

std::unique_ptr<Product::Defaults> lyrelFactory::buildDefaults()
{
    return std::make_unique<Product::lyrelDefaults> (lyrelInterface);
}

std::unique_ptr<juce::Component> lyrelFactory::buildModernSystemPanel()
{
    if (lyrelInterface == nullptr)
        return {};
    return std::make_unique<SystemComponent> (lyrelInterface);
}

juce::ApplicationCommandTarget* lyrelFactory::getNextCommandTarget (juce::Component* windowContent)
{
    static const juce::String master ("ChannelView-master");

    if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (firstChildWithId (windowContent, master)))
        return target;
    auto* inner = firstChildWithId (windowContent, "Console Window Content");
    if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (firstChildWithId (inner, master)))
        return target;
    return lyrelInterface;
}
