#pragma once

#include <JuceHeader.h>

#include <functional>

namespace common
{
/** Replaces target's content with what writer puts into the stream. The stream writes a file
    beside the target (so the rename stays on one file system) that is renamed over the target
    only when every write succeeded: a failure leaves the old file as it was. The writer returns
    false when one of its writes failed. A folder is never replaced. */
bool replaceFileThroughTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer);
} // namespace common
