#pragma once

#include <JuceHeader.h>

#include <functional>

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

    /** Whether the warning that there are no resources is up, not answered yet. */
    static bool isWarningShowing();

    /** Runs the call from the message loop once the warning is answered; at once when it is not
        up. What the program would show by itself meanwhile waits for it so: a box over the
        warning would hold the warning's clicks until it is answered. Message thread only. */
    static void callWhenWarningAnswered (std::function<void()> call);
};
} // namespace gui
