#pragma once

#include <memory>

#include <JuceHeader.h>
#include <mixer/ProductDefinition.h>

class MarquenInterface;
class WindowContent;

/** Stores and recalls the interface's settings as XML: named presets in the product's preset
    folder, preset files anywhere, and the state file with the last state of every product.
    Shows no messages: every write gives a failed juce::Result naming the file and the reason
    ("<path>: Permission denied"), for the caller to tell. Every file operation parses afresh
    and writes through a temporary file; a file that is there but cannot be read is never
    written over. */
class SaveRestore
{
public:
    /** One preset or state document on disk. */
    class ZoPresetFile
    {
    public:
        /** Parses the file at once; `multiPreset` chooses the state-file form for writing. */
        ZoPresetFile (const juce::File& file, bool multiPreset);

        /** The product's "preset" element of the document, or null; owned by the document. */
        juce::XmlElement* getPreset (const ProductDefinition& definition) const;

        /** Writes the product's preset (taking the elements, either may be null) into the
            document and the document to the file. Fails, with the file keeping its former
            content, when the file could not be written, or when it was there but could not be
            read (what it holds would be lost); a state file (`multiPreset`) that is damaged is
            not written over either. */
        juce::Result save (std::unique_ptr<juce::XmlElement> device, std::unique_ptr<juce::XmlElement> gui,
                           const ProductDefinition& definition, const juce::String& name);

        const juce::File& getFile() const noexcept { return file; }
        juce::XmlElement* getDocument() const noexcept { return document.get(); }
        /** Failed, "<path>: <reason>", when the file is there but could not be read. */
        juce::Result getReadFailure() const;
        /** Why a file that is there and could be read holds no document to take: it is over
            the size bound, or it does not parse; empty otherwise. */
        const juce::String& getDamage() const noexcept { return damage; }

    private:
        juce::File file;
        bool multiPreset = false;
        std::unique_ptr<juce::XmlElement> document;
        /** Why a file that is there could not be read, or why a folder (or a link to one) in
            its place holds none; empty when it could, or nothing is there. */
        juce::String readProblem;
        juce::String damage;
    };

    /** What became of a damaged state file (see setAsideDamagedStateFile). */
    struct DamagedState
    {
        /** "<path>: <reason>"; empty when the state file is not damaged (or not there). */
        juce::String problem;
        /** Over the size bound, rather than not parsing. */
        bool tooLarge = false;
        /** The file it now is, beside its old place; empty when it could not be moved. */
        juce::File keptAs;
        /** Why it could not be moved. */
        juce::Result notMoved = juce::Result::ok();
    };

    /** Files above this size are not taken for presets. */
    static constexpr juce::int64 maximumPresetFileSize = 4 * 1024 * 1024;
    /** Preset names are cut to this many characters for file names and renames. */
    static constexpr int maximumFileNameLength = 20;

    SaveRestore (MarquenInterface* interface, WindowContent* windowContent, const ProductDefinition& definition);

    /** Saves the current device settings as a preset into `file`; an empty name takes the
        file's name without its extension. */
    juce::Result saveToFile (juce::File file, const juce::String& name);
    /** Saves the current device settings as the named preset in the preset folder. */
    juce::Result savePreset (const juce::String& name);
    /** Restores this product's preset held in the file, if any. Failed, "<path>: <reason>",
        when what is there cannot be read or is no file (a folder, a named pipe, a device);
        a file without this product's preset restores nothing and is no failure. */
    juce::Result restoreFromFile (juce::File file);
    /** Restores the stored preset with exactly this name, if any. */
    void restorePreset (const juce::String& name);
    /** Applies the preset's "device" element to the interface. */
    void restoreDeviceElement (juce::XmlElement* preset);

    /** The product folder: $XDG_DATA_HOME (default ~/.local/share)/Marquen/<display name>. */
    static juce::File getProductFolder (const ProductDefinition&);
    /** The preset folder, ending in a separator. */
    static juce::String getPresetPath (const ProductDefinition&);
    static juce::String getStateFilePath (const ProductDefinition&);

    /** Appends the names of the stored presets, then sorts the array by code points. */
    static void listPresets (const ProductDefinition&, juce::Array<juce::String>& names);
    static bool presetExists (const juce::String& name, const ProductDefinition&);
    /** Deletes every preset file holding a preset of this name; the first failure, when one
        could not be deleted. */
    static juce::Result deletePreset (const juce::String& name, const ProductDefinition&);
    /** Renames a preset (the new name cut to 20 characters); its file is then named after the
        new name as a saved preset's is. False when the old name does not exist, the new one
        exists or is empty, or the files could not be written; the preset is then as it was.
        `problem`, when given, tells a rename that failed in writing from one that was refused
        (which leaves it ok). */
    static bool renamePreset (juce::String oldName, juce::String newName, const ProductDefinition&,
                              juce::Result* problem = nullptr);

    /** Writes the product's last state into the state file; other products' states stay. */
    static juce::Result saveToStateFile (std::unique_ptr<juce::XmlElement> device, std::unique_ptr<juce::XmlElement> gui,
                                         const ProductDefinition&);
    /** Failed, "<path>: <reason>", when the product's state file is there but cannot be read,
        or a folder stands in its place (which leaves the product without its last state, and
        what is there as it is). */
    static juce::Result checkStateFileReadable (const ProductDefinition&);
    /** A state file that could be read but is damaged (it does not parse, or is over the size
        bound) leaves the product without its last state. It is moved aside, beside itself as
        "state.xml.damaged" (numbered when that name is taken), so that the next save writes
        a fresh state in its place and nothing is written over it unseen. */
    static DamagedState setAsideDamagedStateFile (const ProductDefinition&);
    /** A copy of the product preset's "device" element in the file at `path`, or null. */
    static std::unique_ptr<juce::XmlElement> getDeviceElementFromFile (const juce::String& path, const ProductDefinition&);
    /** A copy of the product preset's "gui" element in the state file, or null. */
    static std::unique_ptr<juce::XmlElement> getGuiElementFromPreviousState (const ProductDefinition&);

    /** The preset name as a file name stem: lower case, no spaces, nothing a file system could
        take as a separator or a hidden name, at most 20 characters; never empty. */
    static juce::String presetFileStem (const juce::String& name);

private:
    /** Applies a preset's device settings to the interface and gives its "gui" element to the
        window content; nothing for null. */
    void restoreFromPreset (juce::XmlElement* preset);
    /** Every preset file candidate of the preset folder: "*.xml", recursively, plain files
        only (no symbolic links, pipes or devices), no oversized files. */
    static juce::Array<juce::File> discoverPresetFiles (const ProductDefinition&);
    /** The name of the product's preset in the file, or empty when the file has none. */
    static juce::String presetNameInFile (const juce::File&, const ProductDefinition&);
    /** `stem` + ".xml" in the preset folder, or a numbered variant of it when something (a
        file, a link, even one leading nowhere) stands there and is not `allowed`. */
    static juce::File uniquePresetFile (const ProductDefinition&, const juce::String& stem, const juce::File& allowed);

    MarquenInterface* interface = nullptr;
    WindowContent* windowContent = nullptr;
    const ProductDefinition& definition;
};
