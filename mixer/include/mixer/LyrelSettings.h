#pragma once

#include <mixer/ProductDefinition.h>

class MarquenInterface;

namespace Product
{
/** Writes the whole mixer and system state of the interface as device-settings XML. */
class lyrelSettingsSerialiser : public SettingsSerialiser
{
public:
    explicit lyrelSettingsSerialiser (MarquenInterface* interfaceToUse) : interface (interfaceToUse) {}

    /** Appends "mixer" and "system" to `device`; only reads the models. */
    void serialiseDeviceSettings (juce::XmlElement& device) override;
    void serialiseDriverSettings (juce::XmlElement&) override {}

    /** The name a routing source is stored under. */
    static juce::String routingSourceName (const ZoTypes::RoutingSource& source);

private:
    MarquenInterface* interface;
};

/** Applies device-settings XML to the interface through the model setters, so that every
    value is also sent. Sections for models the interface does not have, and positions that
    do not exist, are skipped. */
class lyrelSettingsDeserialiser : public SettingsDeserialiser
{
public:
    explicit lyrelSettingsDeserialiser (MarquenInterface* interfaceToUse) : interface (interfaceToUse) {}

    void deserialiseDeviceSettings (const juce::XmlElement& device) override;
    void deserialiseDriverSettings (const juce::XmlElement&) override {}

    /** The source a stored name stands for; false for a name not in the table. */
    static bool parseRoutingSource (const juce::String& name, ZoTypes::RoutingSource& source);

private:
    void restoreMonitorController (const juce::XmlElement& monitor);
    void restoreInput (const juce::XmlElement& input);
    void restoreOutput (const juce::XmlElement& output);
    void restoreSystem (const juce::XmlElement& system);

    MarquenInterface* interface;
};

/** Puts a connected Lyrel back to its factory mix and monitor settings. */
class lyrelDefaults : public Defaults
{
public:
    explicit lyrelDefaults (MarquenInterface* interfaceToUse) : interface (interfaceToUse) {}

    void restore() override;

private:
    MarquenInterface* interface;
};
} // namespace Product
