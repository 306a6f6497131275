#pragma once

#include <JuceHeader.h>

#include <optional>

/** Asks the user for one file in JUCE's own file chooser (the same on every desktop, and
    driven like any other modal window), and waits for the answer while the message loop
    keeps running. Message thread only. */
class FileChooserHelper
{
public:
    enum class Mode
    {
        openFile,  ///< one existing file
        saveFile   ///< one file to write, asking before an existing one is replaced
    };

    /** `startFolder` may be a file (then its folder, with the file selected) or none (the
        current folder); `pattern` is a wildcard list such as "*.bin" (empty: every file).
        The chosen file, or none when the user cancelled. The chooser goes, with no file, when
        `owner` (the component it was opened for) or the window holding it is deleted. */
    static std::optional<juce::File> choose (const juce::String& title, const juce::File& startFolder,
                                             const juce::String& pattern, Mode mode, juce::Component* owner);

private:
    FileChooserHelper() = delete;
};
