/*
 * Keeps a product's settings as XML: named presets as files in a folder, and the last state in one
 * file that can hold a preset per product. A document is a lone preset or a list of them, and a
 * preset is recognised by the company and product stored in it, not by its file name. Operations
 * parse the file afresh, work on the document in memory and write it back by replacement. Saving
 * refuses a file that cannot be read, and a damaged state file has to be moved aside before its
 * next save.
 */
#include <mixer/SaveRestore.h>

#include <mixer/CheckedFiles.h>
#include <mixer/GuardedXml.h>
#include <mixer/MarquenInterface.h>
#include <mixer/WindowContent.h>

#include "XmlTags.h"

namespace
{
// This value is both written and compared, so changing it makes presets saved earlier
// unrecognisable. The two versions below are only written; belongsToProduct does not look at them.
const char* const company = "marquen ltd";
const char* const schemaVersion = "0.1.0";
const char* const softwareVersion = "4.1.2";

using xmltags::firstChildNamed;
using xmltags::hasTag;

bool belongsToProduct (const juce::XmlElement& e, const ProductDefinition& definition)
{
    return hasTag (e, "preset") && e.getStringAttribute ("company") == company
           && e.getStringAttribute ("product") == definition.getName().toLowerCase();
}

/** A file-name stem that names a file inside its folder: no separators, control characters
    or leading dots; never empty. */
juce::String legalStem (const juce::String& text)
{
    juce::String stem;
    for (auto c : text)
        if (c >= 0x20 && c != 0x7F && c != '/' && c != '\\')
            stem += juce::String::charToString (c);
    // Dots are trimmed after the separators have gone: "/.live" first becomes ".live" and then
    // "live", where the other order would leave a leading dot. A text of dots alone ends as
    // "preset".
    stem = stem.trimCharactersAtStart (".").substring (0, SaveRestore::maximumFileNameLength);
    return stem.isEmpty() ? juce::String ("preset") : stem;
}

/** True for a preset that carries exactly this name. */
bool isPresetNamed (const juce::XmlElement* preset, const juce::String& name)
{
    // A missing attribute reads as an empty name; hasAttribute keeps such a preset from matching
    // when an empty name is asked for.
    return preset != nullptr && preset->hasAttribute ("name") && preset->getStringAttribute ("name") == name;
}

juce::File fileFromPath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

//==============================================================================
SaveRestore::ZoPresetFile::ZoPresetFile (const juce::File& file_, bool multiPreset_) : file (file_), multiPreset (multiPreset_)
{
    // What stands there but cannot be read, or is no file (a folder, a named pipe, a device,
    // or a link to one), holds no document, yet it is the user's: it is told as a file that
    // cannot be read, and no save moves it, replaces it or writes into it. Nothing here ever
    // waits on it.
    CheckedFiles::Reading reading;
    document = GuardedXml::parseFile (file, maximumPresetFileSize, reading);
    using Outcome = CheckedFiles::Reading::Outcome;
    // Three cases follow: readProblem stops every save, damage stops only a save with multiPreset
    // set, and with both empty a null document leaves nothing to keep, so save builds a new one.
    if (reading.outcome == Outcome::notAFile || reading.outcome == Outcome::unreadable)
        readProblem = reading.reason.isNotEmpty() ? reading.reason : juce::String ("cannot be read");
    else if (reading.outcome == Outcome::tooLarge)
        damage = reading.reason;
    else if (reading.wasRead() && document == nullptr)
        damage = "not a document Lyrel can read";
}

juce::Result SaveRestore::ZoPresetFile::getReadFailure() const
{
    return readProblem.isEmpty() ? juce::Result::ok() : CheckedFiles::failure (file, readProblem);
}

// The result points into document, so it lasts only as long as this object and its document do. In
// a list the first match wins.
juce::XmlElement* SaveRestore::ZoPresetFile::getPreset (const ProductDefinition& definition) const
{
    if (document == nullptr)
        return nullptr;
    if (hasTag (*document, "presets"))
    {
        for (auto* child : document->getChildIterator())
            if (belongsToProduct (*child, definition))
                return child;
        return nullptr;
    }
    return belongsToProduct (*document, definition) ? document.get() : nullptr;
}

// Takes over both elements. The document in memory is changed before it is written, so after a
// failed write it differs from the file.
juce::Result SaveRestore::ZoPresetFile::save (std::unique_ptr<juce::XmlElement> device, std::unique_ptr<juce::XmlElement> gui,
                                              const ProductDefinition& definition, const juce::String& name)
{
    if (readProblem.isNotEmpty())
        return CheckedFiles::failure (file, readProblem + "; it could not be read, so it was left as it is");
    // A damaged state file is the user's last state all the same: moved aside, never replaced.
    if (multiPreset && damage.isNotEmpty())
        return CheckedFiles::failure (file, damage + "; it could not be read, so it was left as it is");

    juce::XmlElement* preset = nullptr;

    if (document != nullptr)
    {
        // An older state file held a lone preset: it becomes the first preset of the list.
        if (multiPreset && ! hasTag (*document, "presets"))
        {
            // The new root takes ownership of the old one, so document lets go of it before being
            // replaced. A lone preset of another product stays in the list, and this product's is
            // added beside it.
            auto root = std::make_unique<juce::XmlElement> ("presets");
            root->addChildElement (document.release());
            document = std::move (root);
        }

        preset = getPreset (definition);
        if (preset != nullptr)
        {
            // Emptied rather than merged: an old name or gui that is not given again is gone after
            // the save, while other products' presets in the list stay untouched.
            preset->deleteAllChildElements();
            preset->removeAllAttributes();
        }
        else if (multiPreset)
        {
            preset = document->createNewChildElement ("preset");
        }
        else if (hasTag (*document, "presets"))
        {
            document->deleteAllChildElements();
            document->removeAllAttributes();
            preset = document->createNewChildElement ("preset");
        }
        else
        {
            // A foreign document gets a fresh preset root, so that the export can be read back.
            document = std::make_unique<juce::XmlElement> ("preset");
            preset = document.get();
        }
    }
    else if (multiPreset)
    {
        document = std::make_unique<juce::XmlElement> ("presets");
        preset = document->createNewChildElement ("preset");
    }
    else
    {
        document = std::make_unique<juce::XmlElement> ("preset");
        preset = document.get();
    }

    // The attributes may just have been cleared, and without company and product getPreset would
    // not find the preset again.
    preset->setAttribute ("company", company);
    preset->setAttribute ("product", definition.getName().toLowerCase());
    preset->setAttribute ("schema-version", schemaVersion);
    preset->setAttribute ("software-version", softwareVersion);
    if (name.isNotEmpty())
        preset->setAttribute ("name", name);
    if (device != nullptr)
        preset->addChildElement (device.release());
    if (gui != nullptr)
        preset->addChildElement (gui.release());

    // Written to a temporary file and moved over the old one: a failed write leaves the
    // file (and every other product's state in it) as it was.
    return CheckedFiles::replaceWithXml (file, *document);
}

//==============================================================================
SaveRestore::SaveRestore (MarquenInterface* interface_, WindowContent* windowContent_, const ProductDefinition& definition_)
    : interface (interface_), windowContent (windowContent_), definition (definition_)
{
}

// The folder follows the display name while presets are matched by getName, so a changed display
// name makes presets and state be looked for in another folder.
juce::File SaveRestore::getProductFolder (const ProductDefinition& definition)
{
    const auto dataHome = CheckedFiles::userBaseFolder ("XDG_DATA_HOME", ".local/share");
    const auto displayName = definition.getResource (ProductDefinition::Resource::DisplayName).asText();
    return dataHome.getChildFile ("Marquen").getChildFile (juce::File::createLegalFileName (displayName));
}

juce::String SaveRestore::getPresetPath (const ProductDefinition& definition)
{
    return getProductFolder (definition).getChildFile ("presets").getFullPathName() + juce::File::getSeparatorString();
}

juce::String SaveRestore::getStateFilePath (const ProductDefinition& definition)
{
    return getProductFolder (definition).getChildFile ("state.xml").getFullPathName();
}

juce::String SaveRestore::presetFileStem (const juce::String& name)
{
    return legalStem (name.toLowerCase().removeCharacters (" "));
}

// Subfolders are searched too, but links are not followed. Files over the size limit are left out
// before anything parses them, and a missing folder gives an empty list.
juce::Array<juce::File> SaveRestore::discoverPresetFiles (const ProductDefinition& definition)
{
    const juce::File folder (getPresetPath (definition));
    juce::Array<juce::File> files;
    if (! folder.isDirectory())
        return files;
    for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*.xml", juce::File::FollowSymlinks::no))
        if (! f.isSymbolicLink() && CheckedFiles::isPlainFile (f) && f.getSize() <= maximumPresetFileSize)
            files.add (f);
    return files;
}

// Empty both for a file without a preset of this product and for a preset without a name, which is
// why savePreset also requires a non-empty name before it accepts a match.
juce::String SaveRestore::presetNameInFile (const juce::File& file, const ProductDefinition& definition)
{
    ZoPresetFile presetFile (file, false);
    auto* preset = presetFile.getPreset (definition);
    return preset != nullptr ? preset->getStringAttribute ("name") : juce::String();
}

// Tries live.xml, then live-2.xml, live-3.xml and so on. The allowed file counts as free although
// it exists, which lets a rename keep its own file; savePreset passes none.
juce::File SaveRestore::uniquePresetFile (const ProductDefinition& definition, const juce::String& stem,
                                          const juce::File& allowed)
{
    const juce::File folder (getPresetPath (definition));
    auto candidate = folder.getChildFile (stem + ".xml");
    // A link is taken too, one that leads nowhere as well: a preset written through it would
    // lie outside the folder's presets, and the link would be the user's no more.
    const auto taken = [] (const juce::File& f) { return f.exists() || f.isSymbolicLink(); };
    for (int n = 2; taken (candidate) && candidate != allowed; ++n)
        candidate = folder.getChildFile (stem + "-" + juce::String (n) + ".xml");
    return candidate;
}

//==============================================================================
juce::Result SaveRestore::saveToFile (juce::File file, const juce::String& name)
{
    ZoPresetFile presetFile (file, false);

    // Without a factory or serialiser this element is still saved, only empty. No gui is passed
    // on, so saving over a preset that had one drops it.
    auto device = std::make_unique<juce::XmlElement> ("device");
    if (auto factory = definition.build (interface))
        if (auto serialiser = factory->buildSettingsSerialiser())
            serialiser->serialiseDeviceSettings (*device);

    return presetFile.save (std::move (device), nullptr, definition,
                            name.isEmpty() ? file.getFileNameWithoutExtension() : name);
}

juce::Result SaveRestore::savePreset (const juce::String& name)
{
    // Presets are found by their content: a preset of this name keeps its file, whatever it
    // is called; a new one never takes the file of another.
    juce::File target;
    for (auto& f : discoverPresetFiles (definition))
        if (presetNameInFile (f, definition) == name && name.isNotEmpty())
        {
            target = f;
            break;
        }
    // An empty name matches no file: it yields the stem "preset", and saveToFile then names the
    // preset after the file, such as "preset-2" when preset.xml is taken.
    if (target == juce::File())
        target = uniquePresetFile (definition, presetFileStem (name), {});
    return saveToFile (target, name);
}

void SaveRestore::restoreDeviceElement (juce::XmlElement* preset)
{
    if (preset == nullptr || interface == nullptr)
        return;
    auto* device = firstChildNamed (*preset, "device");
    if (device == nullptr)
        return;
    if (auto factory = interface->getDefinition().build (interface))
        if (auto deserialiser = factory->buildSettingsDeserialiser())
            deserialiser->deserialiseDeviceSettings (*device);
}

// The result tells only whether the file could be read: one without a preset for this product also
// gives ok, and nothing is changed.
juce::Result SaveRestore::restoreFromFile (juce::File file)
{
    ZoPresetFile presetFile (file, false);
    restoreFromPreset (presetFile.getPreset (definition));
    return presetFile.getReadFailure();
}

void SaveRestore::restoreFromPreset (juce::XmlElement* preset)
{
    if (preset == nullptr)
        return;

    restoreDeviceElement (preset);
    // Presets written by saveToFile have no gui element, so restoring them leaves the window as it
    // is. The window gets a copy, not the element inside the document.
    if (auto* gui = firstChildNamed (*preset, "gui"); gui != nullptr && windowContent != nullptr)
        windowContent->restoreSerialisedSettings (juce::XmlElement (*gui));
}

void SaveRestore::restorePreset (const juce::String& name)
{
    for (auto& f : discoverPresetFiles (definition))
    {
        // presetFile owns the element, so the restore has to finish within this loop body. The
        // first match ends the search, and an unknown name changes nothing.
        ZoPresetFile presetFile (f, false);
        if (auto* preset = presetFile.getPreset (definition); isPresetNamed (preset, name))
            return restoreFromPreset (preset);
    }
}

//==============================================================================
void SaveRestore::listPresets (const ProductDefinition& definition, juce::Array<juce::String>& names)
{
    for (auto& f : discoverPresetFiles (definition))
    {
        ZoPresetFile presetFile (f, false);
        if (auto* preset = presetFile.getPreset (definition); preset != nullptr && preset->hasAttribute ("name"))
            names.add (preset->getStringAttribute ("name"));
    }
    if (names.size() >= 2)
        names.sort();
}

bool SaveRestore::presetExists (const juce::String& name, const ProductDefinition& definition)
{
    juce::Array<juce::String> names;
    listPresets (definition, names);
    return names.contains (name);
}

// Removes every file whose preset has this name. A failure does not stop the loop, and the first
// one is what the caller gets; no match at all gives ok.
juce::Result SaveRestore::deletePreset (const juce::String& name, const ProductDefinition& definition)
{
    auto result = juce::Result::ok();
    for (auto& f : discoverPresetFiles (definition))
    {
        ZoPresetFile presetFile (f, false);
        if (isPresetNamed (presetFile.getPreset (definition), name))
            if (auto removed = CheckedFiles::remove (f); removed.failed() && result.wasOk())
                result = removed;
    }
    return result;
}

// False with told ok means a refusal: the new name is empty or in use, which includes the old name
// itself, or the old name does not exist. False with told failed means that a file operation went
// wrong.
bool SaveRestore::renamePreset (juce::String oldName, juce::String newName, const ProductDefinition& definition,
                                juce::Result* told)
{
    auto unasked = juce::Result::ok();
    auto& problem = told != nullptr ? *told : unasked;
    problem = juce::Result::ok();
    // The name that will be stored is the one tested, so that no two presets end up sharing it.
    newName = newName.substring (0, maximumFileNameLength);
    if (newName.isEmpty() || ! presetExists (oldName, definition) || presetExists (newName, definition))
        return false;

    for (auto& f : discoverPresetFiles (definition))
    {
        ZoPresetFile presetFile (f, false);
        auto* preset = presetFile.getPreset (definition);
        if (! isPresetNamed (preset, oldName))
            continue;

        // The renamed preset is written whole under its new file name (named as a save names
        // it) before the old file goes, so a failure at either step leaves one preset, under
        // one of its names.
        preset->setAttribute ("name", newName);
        // Passing f lets the preset stay where it is when f already has the wanted file name, as
        // liveset.xml has for a change from "Live Set" to "liveset"; the file is then replaced in
        // place.
        const auto target = uniquePresetFile (definition, presetFileStem (newName), f);
        problem = CheckedFiles::replaceWithXml (target, *presetFile.getDocument());
        if (problem.failed())
            return false;
        if (target != f)
        {
            problem = CheckedFiles::remove (f);
            if (problem.failed())
            {
                // The old file is still there, so the new copy goes again; otherwise two files
                // would hold the preset.
                CheckedFiles::remove (target);
                return false;
            }
        }
        return true;
    }
    return false;
}

juce::Result SaveRestore::saveToStateFile (std::unique_ptr<juce::XmlElement> device, std::unique_ptr<juce::XmlElement> gui,
                                           const ProductDefinition& definition)
{
    ZoPresetFile stateFile (juce::File (getStateFilePath (definition)), true);
    return stateFile.save (std::move (device), std::move (gui), definition, {});
}

// A damaged state file passes this check; setAsideDamagedStateFile deals with that case.
juce::Result SaveRestore::checkStateFileReadable (const ProductDefinition& definition)
{
    return ZoPresetFile (juce::File (getStateFilePath (definition)), true).getReadFailure();
}

// saveToStateFile refuses a damaged file, so this has to run before saving can work again. Without
// damage the result keeps its default values and nothing is moved.
SaveRestore::DamagedState SaveRestore::setAsideDamagedStateFile (const ProductDefinition& definition)
{
    DamagedState result;
    const ZoPresetFile stateFile (juce::File (getStateFilePath (definition)), true);
    if (stateFile.getDamage().isEmpty())
        return result;
    const auto& file = stateFile.getFile();
    result.problem = CheckedFiles::failure (file, stateFile.getDamage()).getErrorMessage();
    // The size is taken before the move, since afterwards the file no longer stands at this path.
    result.tooLarge = file.getSize() > maximumPresetFileSize;
    result.notMoved = CheckedFiles::moveAside (file, ".damaged", result.keptAs);
    return result;
}

// Returns a copy, because the parsed document goes away with presetFile. Null covers a file that
// cannot be read, one without this product's preset and one without a device element.
std::unique_ptr<juce::XmlElement> SaveRestore::getDeviceElementFromFile (const juce::String& path,
                                                                        const ProductDefinition& definition)
{
    ZoPresetFile presetFile (fileFromPath (path), true);
    if (auto* preset = presetFile.getPreset (definition))
        if (auto* device = firstChildNamed (*preset, "device"))
            return std::make_unique<juce::XmlElement> (*device);
    return nullptr;
}

std::unique_ptr<juce::XmlElement> SaveRestore::getGuiElementFromPreviousState (const ProductDefinition& definition)
{
    ZoPresetFile stateFile (juce::File (getStateFilePath (definition)), true);
    if (auto* preset = stateFile.getPreset (definition))
        if (auto* gui = firstChildNamed (*preset, "gui"))
            return std::make_unique<juce::XmlElement> (*gui);
    return nullptr;
}
