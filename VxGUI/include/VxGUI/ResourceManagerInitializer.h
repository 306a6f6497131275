#pragma once

#include <JuceHeader.h>

namespace gui
{
/** Finds the application's resources at start-up, and tells the user when there are none. */
class ResourceManagerInitializer
{
public:
    /** Opens the packed resources of the application (common::ResourceManager::locatePackFile
        from the executable). Without them, shows a warning box "Configuration Error" /
        "Cannot find resources" without waiting for it, and returns false. Resources are never
        taken from a folder found near the program: a folder anyone could write to must not
        replace them. */
    static bool initialize (juce::StringRef applicationName,
                            const juce::File& executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile));
};
} // namespace gui
