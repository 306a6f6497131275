#include <VxOrrinet/PostInstaller.h>

#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ReplaceFile.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserFileProblems.h>

#include <sys/stat.h>

namespace remote
{
namespace
{
void log (common::Logger::LogType type, const char* function, int line, const juce::String& text)
{
    common::Logger::instance().log (type, juce::String (function) + "@" + juce::String (line) + ": " + text);
}

void inform (const juce::String& text)
{
    common::Logger::instance().log (common::Logger::Information, text);
}

void replaceContent (common::Configuration::Section& section, juce::StringRef name, const juce::String& text)
{
    auto& element = section.getElement (name);
    element.deleteAllChildElements();
    element.addTextElement (text);
}

/** Whether something stands at this place, a link that leads nowhere too. */
bool isTaken (const juce::File& entry)
{
    return entry.exists() || entry.isSymbolicLink();
}

/** The folder's entry that stands for this name: the one of that very name (a link that leads
    nowhere too), else one whose name differs only in case, which a file system that ignores
    case takes for the same; when there is none, the child of that name, which does not exist. */
juce::File entryNamed (const juce::File& folder, const juce::String& name)
{
    const auto exact = folder.getChildFile (name);
    if (isTaken (exact))
        return exact;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().equalsIgnoreCase (name))
            return entry.getFile();
    return exact;
}

/** Whether the name is one the copy gives the file it writes before renaming it into the
    file's place (juce::TemporaryFile, hidden): "." + the file's name without its extension +
    "_temp" + up to eight hexadecimal digits (+ a number when that name was taken) + its
    extension. */
bool isTemporaryNameFor (const juce::String& name, const juce::File& shipped)
{
    const auto prefix = "." + shipped.getFileNameWithoutExtension() + "_temp";
    const auto extension = shipped.getFileExtension();
    if (! name.startsWith (prefix) || ! name.endsWith (extension) || name.length() <= prefix.length() + extension.length())
        return false;
    const auto middle = name.substring (prefix.length(), name.length() - extension.length());
    const auto underscore = middle.indexOfChar ('_');
    const auto hex = underscore < 0 ? middle : middle.substring (0, underscore);
    const auto number = underscore < 0 ? juce::String() : middle.substring (underscore + 1);
    // Eight digits at most, then the number of a name that was taken (after "_" when the
    // digits end in one).
    return hex.isNotEmpty() && hex.length() <= 12 && hex.containsOnly ("0123456789abcdef")
           && (underscore < 0 || (number.isNotEmpty() && number.length() <= 4 && number.containsOnly ("0123456789")));
}

/** Removes from the destination folder what a copy of these shipped files ended midway (the
    program killed) left there: its own temporaries, plain files of its naming, nothing else. */
void removeTemporariesOf (const juce::Array<juce::File>& shipped, const juce::File& destination)
{
    for (const auto& entry : destination.findChildFiles (juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no))
    {
        struct stat st {};
        if (::lstat (entry.getFullPathName().toRawUTF8(), &st) != 0 || ! S_ISREG (st.st_mode))
            continue;
        for (const auto& file : shipped)
            if (isTemporaryNameFor (entry.getFileName(), file))
            {
                if (! entry.deleteFile())
                    log (common::Logger::Warning, "copyFolder", __LINE__, "Cannot remove " + entry.getFullPathName());
                break;
            }
    }
}

/** Copies into the destination folder what of the source's tree it lacks, leaving every entry
    it has as it is. A file comes in whole or not at all: a part left by a failed copy would
    count as the user's from then on. Goes on past a failure; false when there was one. The
    shipped files that could not be written (a folder closed to writing) are counted in
    `unwritten`; an entry of the user's where a shipped folder goes is the user's, as one where
    a shipped file goes, and counts as no such file. */
bool copyMissing (const juce::File& source, const juce::File& destination, PostInstaller::Unwritten& unwritten)
{
    bool copied = true;
    // What is no plain file in the installation is nothing to copy.
    auto files = source.findChildFiles (juce::File::findFiles, false);
    files.removeIf ([] (const juce::File& file) { return ! common::isPlainFile (file); });
    removeTemporariesOf (files, destination);
    for (const auto& file : files)
    {
        const auto target = entryNamed (destination, file.getFileName());
        if (isTaken (target))
            continue;
        const bool written = common::replaceFileThroughTemporary (target, [&file] (juce::OutputStream& out)
                             {
                                 juce::FileInputStream in (file);
                                 return in.openedOk() && out.writeFromInputStream (in, -1) == in.getTotalLength();
                             });
        if (! written)
            unwritten.add (target, 1);
        copied = written && copied;
    }
    for (const auto& folder : source.findChildFiles (juce::File::findDirectories, false))
    {
        const auto target = entryNamed (destination, folder.getFileName());
        if (! target.isDirectory())
        {
            // A file of the user's where the folder goes bars what the folder holds.
            if (isTaken (target))
            {
                copied = false;
                continue;
            }
            if (! target.createDirectory().wasOk())
            {
                unwritten.add (target, folder.findChildFiles (juce::File::findFiles, true).size());
                copied = false;
                continue;
            }
        }
        copied = copyMissing (folder, target, unwritten) && copied;
    }
    return copied;
}
} // namespace

PostInstaller::PostInstaller() : PostInstaller (findSourceFolder (juce::File::getSpecialLocation (juce::File::currentExecutableFile)))
{
}

PostInstaller::PostInstaller (const juce::File& sourceFolder) : sourceFolder_ (sourceFolder)
{
}

juce::File PostInstaller::findSourceFolder (const juce::File& executable)
{
    const auto programFolder = executable.getParentDirectory();
    const auto installed = programFolder.getParentDirectory().getChildFile ("share").getChildFile ("orrinet");
    return installed.isDirectory() ? installed : programFolder;
}

bool PostInstaller::run (const common::Configuration* configuration)
{
    if (configuration != nullptr && configuration->hasSection (sectionName))
    {
        const auto& section = configuration->getSection (sectionName);
        installDone_ = section.getValue<int> ("InstallDone", 0) != 0;
        // Kept as written: any folder recorded, even one not written as an absolute path,
        // differs from this installation's (none) and runs the copy.
        installFolder_ = section.getValue<juce::String> ("InstallFolder", {});
        recordedSourceFolder_ = section.getValue<juce::String> ("SourceFolder", {});
        version_ = section.getValue<juce::String> ("Version", "NoVersion");
    }

    started_ = true;
    auto& environment = common::RuntimeEnvironment::instance();
    const auto firmwareFolder = environment.getApplicationDataSubDirectory ("Firmware");

    if (installDone_ && installFolder_.isEmpty() && recordedSourceFolder_.equalsIgnoreCase (sourceFolder_.getFullPathName())
        && version_ == environment.getFullVersion())
        return true;

    // A run that stops early leaves "install done" as it was: an update that cannot copy
    // still lets the user in, with what an earlier run installed.
    inform ("Starting post-installer from " + sourceFolder_.getFullPathName());

    if (! firmwareFolder.isDirectory() && (firmwareFolder == juce::File() || firmwareFolder.createDirectory().failed()))
    {
        log (common::Logger::Error, "run", __LINE__, "Fail to create " + firmwareFolder.getFullPathName());
        return installDone_;
    }

    inform ("Copying firmwares to " + firmwareFolder.getFullPathName());
    if (! copyFolder (sourceFolder_.getChildFile ("Firmware"), firmwareFolder))
        return installDone_;

    auto presetsFolder = juce::File (environment.getCompanyDocumentsFolder()).getChildFile ("Presets");
    inform ("Copying presets to " + presetsFolder.getFullPathName());
    bool desktopTried = false;
    while (! presetsFolder.isDirectory())
    {
        if (presetsFolder.createDirectory().wasOk() && presetsFolder.isDirectory())
            break;
        if (desktopTried)
            break;
        log (common::Logger::Warning, "run", __LINE__, "Failed to copy presets to " + presetsFolder.getFullPathName());
        presetsFolder = desktopFolder_;
        desktopTried = true;
    }
    // A shipped preset the user edited stays as edited; one the user deleted comes back.
    Unwritten unwritten;
    if (! copyFolder (sourceFolder_.getChildFile ("Presets"), presetsFolder, Existing::keep, &unwritten))
        log (common::Logger::Warning, "run", __LINE__, "Failed to copy presets to " + presetsFolder.getFullPathName());
    if (unwritten.files > 0)
        tellPresetsNotCopied (presetsFolder, unwritten);

    inform ("Post-installer done");
    installFolder_ = {};
    // The program is used all the same, but this installation is not recorded as done while
    // shipped presets the user lacks could not be written: a later start copies them.
    recordedSourceFolder_ = unwritten.files > 0 ? juce::String() : sourceFolder_.getFullPathName();
    installDone_ = true;
    version_ = environment.getFullVersion();
    return true;
}

void PostInstaller::tellPresetsNotCopied (const juce::File& presetsFolder, const Unwritten& unwritten)
{
    auto why = common::UserFileProblems::whyUnwritable (unwritten.first);
    if (why.isEmpty())
        why = "the write failed";
    why << "; " << juce::String (unwritten.files) << (unwritten.files == 1 ? " shipped preset was" : " shipped presets were")
        << " not copied, a later start tries again";
    common::UserFileProblems::instance().report (common::UserFileProblems::Access::write, presetsFolder, why);
}

bool PostInstaller::copyFolder (const juce::File& source, const juce::File& destination, Existing existing, Unwritten* unwritten)
{
    if (! source.isDirectory())
    {
        log (common::Logger::Error, "copyFolder", __LINE__, source.getFullPathName() + " not found");
        return false;
    }
    if (! destination.isDirectory())
    {
        const auto created = destination.createDirectory();
        if (created.failed())
        {
            log (common::Logger::Error, "copyFolder", __LINE__,
                 "Failed to create " + destination.getFullPathName() + "because of the following error: " + created.getErrorMessage());
            if (unwritten != nullptr)
                unwritten->add (destination, source.findChildFiles (juce::File::findFiles, true).size());
            return false;
        }
    }
    Unwritten ignored;
    if (! (existing == Existing::keep ? copyMissing (source, destination, unwritten != nullptr ? *unwritten : ignored)
                                      : source.copyDirectoryTo (destination)))
    {
        log (common::Logger::Error, "copyFolder", __LINE__, "Failed to copy " + source.getFullPathName() + " in " + destination.getFullPathName());
        return false;
    }
    return true;
}

common::observer::ObserveResult PostInstaller::observe (const common::ConfigurationNeedUpdateEvent& event)
{
    auto& section = event.configuration.getSection (sectionName);
    replaceContent (section, "InstallDone", juce::String (installDone_ ? 1 : 0));
    replaceContent (section, "InstallFolder", installFolder_);
    replaceContent (section, "SourceFolder", recordedSourceFolder_);
    replaceContent (section, "Version", common::RuntimeEnvironment::instance().getFullVersion());
    return {};
}
} // namespace remote
