#pragma once

#include <JuceHeader.h>

namespace UacLib
{
/** The environment variable that turns the program's debug lines on: any value but empty
    or "0". */
constexpr const char* debugVariable = "LYREL_DEBUG";

/** Whether debug lines are written now (the variable is read at every call). */
bool isDebugOutputOn();

/** A line that tells a developer what the program is doing (values polled, devices seen, the
    steps of a transfer): written to the standard error stream, with a line feed and flushed,
    only while debug output is on. Warnings and errors do not go through here; they are always
    written. */
void debugLine (const juce::String& text);
} // namespace UacLib
