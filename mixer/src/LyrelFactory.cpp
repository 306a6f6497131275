/*
 * Creates the settings objects and window sections that belong to one interface, and finds the
 * target for application commands. Each builder passes the shared interface pointer, or models
 * obtained from the caller, into a new object that the caller then owns. Builders of sections
 * return null when something they depend on is missing, so callers must be ready for a section
 * that does not exist.
 */
#include <mixer/LyrelFactory.h>

#include <mixer/MarquenInterface.h>
#include <mixer/gui/SystemComponent.h>
#include <mixer/windows/MasterSectionComponent.h>
#include <mixer/windows/MonitorSectionComponent.h>
#include <mixer/windows/MonoChannelComponent.h>
#include <mixer/windows/StereoChannelComponent.h>
#include <mixer/windows/TalkbackChannelComponent.h>

namespace
{
// Looks at direct children only. A null parent gives null, which lets getNextCommandTarget() chain
// two lookups without a test in between.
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

// Built even without an interface: the serialiser, the deserialiser and the defaults each test the
// pointer when they are used.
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

std::unique_ptr<juce::Component> lyrelFactory::buildModernMasterSection (ModernWindowContent* content)
{
    if (lyrelInterface == nullptr || lyrelInterface->getMixerModel() == nullptr)
        return {};
    return std::make_unique<MasterSectionComponent> (lyrelInterface, content);
}

std::unique_ptr<juce::Component> lyrelFactory::buildModernMonitorSection (WindowContent* content)
{
    if (lyrelInterface == nullptr)
        return {};
    // The panel needs the unit's monitor controller; without one the section has only its
    // show buttons.
    std::unique_ptr<lyrelMonitorControls> controls;
    if (auto* monitor = lyrelInterface->getMonitorController())
        controls = std::make_unique<lyrelMonitorControls> (monitor);
    // controls may be null here, and its ownership moves into the section.
    return std::make_unique<MonitorSectionComponent> (lyrelInterface, std::move (controls), content);
}

// The left channel is required; the presence of a right one selects the stereo strip.
std::unique_ptr<ModernChannelStripComponent> lyrelFactory::buildModernChannelStrip (int mixIndex, InputChannelModel* left,
                                                                                    InputChannelModel* right)
{
    if (left == nullptr)
        return {};
    if (right != nullptr)
        return std::make_unique<StereoChannelComponent> (mixIndex, left, right, true);
    return std::make_unique<MonoChannelComponent> (mixIndex, left, true);
}

std::unique_ptr<ModernChannelStripComponent> lyrelFactory::buildModernTalkbackStrip (int mixIndex, InputChannelModel* channel)
{
    if (channel == nullptr || lyrelInterface == nullptr)
        return {};
    return std::make_unique<TalkbackChannelComponent> (mixIndex, channel, lyrelInterface->getMonitorController());
}

std::unique_ptr<juce::Component> lyrelFactory::buildModernSystemPanel()
{
    // The panel shows and sets the system model; an interface without one has no panel.
    if (lyrelInterface == nullptr || lyrelInterface->getSystemModel() == nullptr)
        return {};
    return std::make_unique<SystemComponent> (lyrelInterface);
}

// Tries the master section directly under the window content, then the one inside the nested
// console content, and falls back to the interface, which may be null.
juce::ApplicationCommandTarget* lyrelFactory::getNextCommandTarget (juce::Component* windowContent)
{
    static const juce::String master ("ChannelView-master");

    // The cast gives null both for a missing child and for one that is no command target, so
    // either case moves on to the next place.
    if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (firstChildWithId (windowContent, master)))
        return target;
    auto* inner = firstChildWithId (windowContent, "Console Window Content");
    if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (firstChildWithId (inner, master)))
        return target;
    return lyrelInterface;
}
