#pragma once

#include <VxCommon/Logger.h>

#include <JuceHeader.h>

namespace ecosystem
{
/** Log lines of this library name where they come from: "function@line: text". */
inline void logLine (common::Logger::LogType type, const char* function, int line, const juce::String& text)
{
    common::Logger::instance().log (type, juce::String (function) + "@" + juce::String (line) + ": " + text);
}

inline void logError (const char* function, int line, const juce::String& text)
{
    logLine (common::Logger::Error, function, line, text);
}

/** The same with a scrambled part after the clear one. */
inline void cipherLogLine (common::Logger::LogType type, const char* function, int line, const juce::String& clear,
                           const juce::String& secret)
{
    common::Logger::instance().cipherLog (type, juce::String (function) + "@" + juce::String (line) + ": " + clear, secret);
}
} // namespace ecosystem
