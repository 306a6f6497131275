#pragma once

#include <VxCommon/Configuration.h>

#include <JuceHeader.h>

namespace gui
{
/** Keeps a component's bounds (typically a window's) in a section of the application's
    configuration: restored once by initialize(), written back whenever the configuration asks
    its users to write their state, as the value "bounds" holding "x y width height". */
class ComponentConfiguration : public common::Observer<common::ConfigurationNeedUpdateEvent>
{
public:
    explicit ComponentConfiguration (juce::Component& component);
    ~ComponentConfiguration() override;

    /** Remembers the section, starts following the configuration service and restores the
        stored bounds over the component's current ones. Without a configuration service,
        nothing is restored or ever saved. */
    void initialize (juce::StringRef sectionName);

    common::observer::ObserveResult observe (const common::ConfigurationNeedUpdateEvent& event) override;

    /** The bounds a stored text gives: four integers split at any of ",; \t\r\n" (each
        separator ends a token) after leading white space; empty unless width and height are
        above 0. */
    static juce::Rectangle<int> parseBounds (const juce::String& text);

private:
    juce::Component& component_;
    juce::String sectionName_;
};
} // namespace gui
