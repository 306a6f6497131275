#pragma once

#include <JuceHeader.h>

#include <functional>

namespace vx
{
/** Lets the user choose one of the runtime environment's folders in a modal folder chooser
    opened on the current folder, with the texts "Title", "Description" and "FilterName" of
    the message group. When the user accepts, setFolder gets the chosen folder's full path and
    the configuration is saved. Returns whether the user accepted. */
bool chooseUserFolder (const juce::String& messageGroup, const juce::File& currentFolder,
                       const std::function<void (const juce::String&)>& setFolder);
} // namespace vx
