#pragma once

#include <JuceHeader.h>

#include <functional>

namespace marquen
{
/** What the options of the first start do when they are met, in the order given. */
struct CommandLineActions
{
    std::function<void()> quit;                       // "-exitall"
    std::function<void()> runTests;                   // "--tests"
    std::function<void (juce::StringRef)> setGuiType; // "--gui-type=modern" / "--gui-type=classic"
};

/** The values the first start keeps for the first interface that connects. */
struct CommandLineValues
{
    juce::String presetPath;     // "--preset <path>", as given; empty when absent
    float clockCorrection = 0.0f; // "--clock-correction <number>"; 0 when absent or no number
};

/** Reads the program's arguments (after the program path) from left to right. Option words
    match whole arguments, letter case included; an option that takes a value also takes the
    next argument, whatever it is, and does nothing when there is none. A later value replaces
    an earlier one; anything unknown is ignored. */
CommandLineValues readCommandLine (const juce::StringArray& arguments, const CommandLineActions& actions);

/** A clock correction as typed: a decimal number; 0 for text that is no number or a value
    that is not finite as a 32-bit float. */
float readClockCorrection (const juce::String& text);

/** The preset path as a file: text starting with "~" or "/" is absolute (a leading "~" stands
    for the home folder), anything else is relative to the working folder. Empty text gives
    juce::File(). */
juce::File resolvePresetPath (const juce::String& text);

/** Sets the stored GUI style of every known product whose state file holds a GUI element;
    products without one are left alone. The first state file that could not be written, with
    a line on the error stream for each. */
juce::Result setAllGuiTypes (juce::StringRef guiType);

/** What a later start's command line asks of the running program: the whole text is
    compared, so "-exitall" and "-hide" act only alone. */
enum class SecondStart
{
    quit,        // exactly "-exitall"
    closeWindow, // exactly "-hide"
    openWindow   // anything else, an empty command line included
};

SecondStart readSecondStart (const juce::String& commandLine);
} // namespace marquen
