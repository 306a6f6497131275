#pragma once

#include <JuceHeader.h>

namespace testsupport
{
/** A fresh, empty folder under the system's temporary folder, deleted with its contents
    when the object goes away. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& getFolder() const noexcept { return folder_; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder_.getChildFile (relativePath); }

    /** Writes text (LF line ends, as written) to a file below the folder, creating parents. */
    juce::File writeFile (const juce::String& relativePath, const juce::String& text) const;
    juce::File writeFile (const juce::String& relativePath, const juce::MemoryBlock& data) const;

private:
    juce::File folder_;
};

/** Writes data to the file, creating its parent folders; throws std::runtime_error when the
    file cannot be written, so a fixture never goes missing silently. Returns the file. */
juce::File writeFileOrThrow (const juce::File& file, const juce::MemoryBlock& data);
} // namespace testsupport
