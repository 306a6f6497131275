#pragma once

#include <JuceHeader.h>
#include <functional>

namespace testsupport
{
/** Runs the JUCE message loop of the calling (message) thread until the condition holds
    or the bound runs out. Returns the condition's last value.
    The bound is a safety net against a hang, never a measure of speed: tests assert on
    what happened, not on how long it took. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int maxMilliseconds = 10000);

/** Runs the message loop for a while, dispatching whatever is posted in that time. */
void runMessageLoopFor (int milliseconds);

/** Dispatches every message already posted, without waiting for new ones. */
void drainMessageQueue();
} // namespace testsupport
