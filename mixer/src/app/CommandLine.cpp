/*
 * Turns command line arguments into values and calls to the caller's actions, both for the first
 * start and for a second one. It also resolves preset paths and writes a GUI type into the saved
 * state of the known products.
 */
#include <mixer/app/CommandLine.h>

#include <mixer/ProductDictionary.h>
#include <mixer/SaveRestore.h>

#include <cmath>
#include <iostream>

namespace marquen
{
// Arguments are handled from left to right; unknown ones and actions left unset are passed over.
// An option's value is consumed with it, so "--preset -exitall" takes "-exitall" as the path and
// does not quit. An option without a value at the end is ignored, and a repeated one keeps its
// last value.
CommandLineValues readCommandLine (const juce::StringArray& arguments, const CommandLineActions& actions)
{
    CommandLineValues values;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();

        if (argument == "-exitall")
        {
            if (actions.quit)
                actions.quit();
        }
        else if (argument == "--tests")
        {
            if (actions.runTests)
                actions.runTests();
        }
        else if (argument == "--gui-type=modern" || argument == "--gui-type=classic")
        {
            if (actions.setGuiType)
                actions.setGuiType (argument.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (argument == "--preset")
        {
            if (hasValue)
                values.presetPath = arguments[++i];
        }
        else if (argument == "--clock-correction")
        {
            if (hasValue)
                values.clockCorrection = readClockCorrection (arguments[++i]);
        }
    }
    return values;
}

float readClockCorrection (const juce::String& text)
{
    auto characters = text.getCharPointer();
    // The check comes after the narrowing, because 1e39 is finite as a double but not as a float.
    // Text without a number gives 0.
    const auto value = (float) juce::CharacterFunctions::readDoubleValue (characters);
    // An overflowing or undefined value would reach the interface as garbage.
    return std::isfinite (value) ? value : 0.0f;
}

// Empty text gives an empty File. A relative path is resolved against the working directory, while
// one starting with a tilde or slash is left to juce::File.
juce::File resolvePresetPath (const juce::String& text)
{
    if (text.isEmpty())
        return {};
    if (text.startsWithChar ('~') || text.startsWithChar ('/'))
        return juce::File (text);
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

juce::Result setAllGuiTypes (juce::StringRef guiType)
{
    auto result = juce::Result::ok();
    const auto definitions = ProductDictionary::getInstance()->getDefinitions();
    for (auto* definition : definitions)
    {
        auto gui = SaveRestore::getGuiElementFromPreviousState (*definition);
        if (gui == nullptr)
            continue;
        gui->setAttribute ("gui-type", guiType);
        // The device part is read back because both parts are saved together.
        auto device = SaveRestore::getDeviceElementFromFile (SaveRestore::getStateFilePath (*definition), *definition);
        if (auto saved = SaveRestore::saveToStateFile (std::move (device), std::move (gui), *definition); saved.failed())
        {
            std::cerr << "Lyrel: the GUI type was not stored: " << saved.getErrorMessage() << std::endl;
            // A failure does not stop the loop: the other products are still written, and the
            // first error is the one returned.
            if (result.wasOk())
                result = saved;
        }
    }
    return result;
}

SecondStart readSecondStart (const juce::String& commandLine)
{
    // The whole command line has to match, so "-hide" together with another argument opens the
    // window.
    if (commandLine == "-exitall")
        return SecondStart::quit;
    if (commandLine == "-hide")
        return SecondStart::closeWindow;
    return SecondStart::openWindow;
}
} // namespace marquen
