#pragma once

#include <JuceHeader.h>

/** The file operations behind every file Lyrel writes. Each one says why it failed: a failed
    juce::Result whose message names the file or folder and the system's reason, as
    "<path>: Permission denied". A file that is replaced is first written in full beside
    itself and then moved over the old one, so a write that fails leaves the old content. */
class CheckedFiles
{
public:
    /** What reading a file gave (see readFile). */
    struct Reading
    {
        enum class Outcome
        {
            read,          ///< the whole file is in the data
            nothingThere,  ///< no file at the place (a link that leads nowhere included)
            notAFile,      ///< a folder, a named pipe, a socket or a device (or a link to one)
            tooLarge,      ///< over the caller's bound
            unreadable     ///< there, but the system refused it (e.g. "Permission denied")
        };
        Outcome outcome = Outcome::nothingThere;
        /** Why it was not read: "a named pipe, not a file", "larger than 100 bytes", the
            system's reason; empty when it was read or nothing is there. */
        juce::String reason;

        bool wasRead() const noexcept { return outcome == Outcome::read; }
    };

    /** Why what stands at the place of a file is no file to read or replace: "a folder, not a
        file", "a named pipe, not a file", "a link to a socket, not a file", "a device, not a
        file"; empty for a plain file, a link to one, or nothing at all. It only looks: what
        stands there is never opened, so the look cannot wait on a pipe or a device. */
    static juce::String whyNotAFile (const juce::File& file);
    /** A plain file, or a link to one, stands there. */
    static bool isPlainFile (const juce::File& file);

    /** Reads the whole of a plain file (links followed), refused when it is larger than
        `maximumBytes`. Nothing here can wait: what is not a plain file is refused unopened, and
        the file is opened without waiting and looked at again once open, so one that became a
        pipe since the look is refused as well. */
    static Reading readFile (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& data);

    /** Makes the folder and every missing folder above it; fine when it is there already. */
    static juce::Result makeFolder (const juce::File& folder);

    /** Writes the document (the XML library's default format) in place of the file, making its
        folder when it is missing. The file keeps its permissions. A link (or a chain of links)
        at the place stays as it is: the file it leads to is replaced, or made when the link
        leads nowhere yet, in the folder it names, which must be there (it is never made through
        a link). What is not a plain file at the place, or where the link leads, is left as it
        is and the write fails. */
    static juce::Result replaceWithXml (const juce::File& file, const juce::XmlElement& document);
    /** The same with bytes. */
    static juce::Result replaceWithData (const juce::File& file, const void* data, size_t size);

    /** Removes the file; fine when it is not there. */
    static juce::Result remove (const juce::File& file);

    /** Renames the file beside itself, to its name followed by `suffix`, or by `suffix` and
        "-2", "-3"... when that is taken: no file is ever replaced. Where a link stands, the file
        it leads to is the one renamed, beside itself; the link stays. `movedTo` is the new file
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
