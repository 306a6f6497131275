/*
 * Writes text to stderr only while the debug environment variable, read on each call, is neither
 * empty nor "0".
 */
#include <uaclib/Diagnostics.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace UacLib
{
bool isDebugOutputOn()
{
    const char* value = std::getenv (debugVariable);
    return value != nullptr && *value != '\0' && std::strcmp (value, "0") != 0;
}

void debugLine (const juce::String& text)
{
    if (isDebugOutputOn())
        std::cerr << text << std::endl;
}
} // namespace UacLib
