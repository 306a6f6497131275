#pragma once

#include <JuceHeader.h>

/** The file operations behind every file Lyrel writes. Each one says why it failed: a failed
    juce::Result whose message names the file or folder and the system's reason, as
    "<path>: Permission denied". A file that is replaced is first written in full beside
    itself and then moved over the old one, so a write that fails leaves the old content. */
class CheckedFiles
{
public:
    /** Makes the folder and every missing folder above it; fine when it is there already. */
    static juce::Result makeFolder (const juce::File& folder);

    /** Writes the document (the XML library's default format) in place of the file, making its
        folder when it is missing. The file keeps its permissions. */
    static juce::Result replaceWithXml (const juce::File& file, const juce::XmlElement& document);
    /** The same with bytes. */
    static juce::Result replaceWithData (const juce::File& file, const void* data, size_t size);

    /** Removes the file; fine when it is not there. */
    static juce::Result remove (const juce::File& file);

    /** Renames the file beside itself, to its name followed by `suffix`, or by `suffix` and
        "-2", "-3"... when that is taken: no file is ever replaced. `movedTo` is the new file
        when it succeeded. */
    static juce::Result moveAside (const juce::File& file, const juce::String& suffix, juce::File& movedTo);

    /** Whether this user can make and write files in the folder: in it when it is there, else
        in the nearest folder above it that is (where it would be made). The failure names that
        folder and why not. */
    static juce::Result checkWritableFolder (const juce::File& folder);

    /** A base folder of the user's, as the XDG base directory rules give it: the variable's
        folder when it names an absolute path, else the folder below the home folder (e.g.
        "XDG_DATA_HOME" and ".local/share"). */
    static juce::File userBaseFolder (const char* variable, const char* underHome);

    /** "<path>: <reason>", the form of every failure above. */
    static juce::Result failure (const juce::File& file, const juce::String& reason);

private:
    CheckedFiles() = delete;
};
