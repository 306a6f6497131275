#pragma once

#include <JuceHeader.h>

namespace usb
{
/** Tells whether device nodes of one kind came, went or changed their access in a folder
    (hidraw nodes in "/dev") since it was last asked, without walking the devices: the
    kernel reports each change once. A watch that cannot be set up answers that something
    may have changed on every question, so a caller always rescans then. */
class DeviceNodeWatch
{
public:
    DeviceNodeWatch (const juce::File& folder, const juce::String& namePrefix);
    ~DeviceNodeWatch();

    /** True when a node whose name starts with the prefix was made, removed, renamed or had
        its owner or mode changed since the last call (or the watch does not work). Never
        blocks. */
    bool hasChanged();

    bool isWatching() const noexcept { return descriptor_ >= 0; }

    DeviceNodeWatch (const DeviceNodeWatch&) = delete;
    DeviceNodeWatch& operator= (const DeviceNodeWatch&) = delete;

private:
    juce::String prefix_;
    int descriptor_ = -1;
};
} // namespace usb
