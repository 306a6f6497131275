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

/** A folder below `base` whose path is `length` bytes long with `tail` more bytes after it, in
    names of at most 100 bytes; a byte shorter when a single byte is left to fill (a name costs
    two at least), and `base` itself when that is as long already. Made (a test failure when it
    cannot be). For paths longer than the system's limits on some of them (a socket's). */
juce::File folderForPathLength (const juce::File& base, size_t length, size_t tail);
} // namespace testsupport
