#include <VxOrrinet/PostInstaller.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ReplaceFile.h>
#include <VxCommon/RuntimeEnvironment.h>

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

/** Copies into the destination folder what of the source's tree it lacks, leaving every entry
    it has as it is. A file comes in whole or not at all: a part left by a failed copy would
    count as the user's from then on. Goes on past a failure; false when there was one. */
bool copyMissing (const juce::File& source, const juce::File& destination)
{
    bool copied = true;
    for (const auto& file : source.findChildFiles (juce::File::findFiles, false))
    {
        const auto target = entryNamed (destination, file.getFileName());
        if (isTaken (target))
            continue;
        copied = common::replaceFileThroughTemporary (target, [&file] (juce::OutputStream& out)
                 {
                     juce::FileInputStream in (file);
                     return in.openedOk() && out.writeFromInputStream (in, -1) == in.getTotalLength();
                 })
                 && copied;
    }
    for (const auto& folder : source.findChildFiles (juce::File::findDirectories, false))
    {
        // A file of the user's where the folder goes bars what the folder holds.
        const auto target = entryNamed (destination, folder.getFileName());
        const bool usable = target.isDirectory() || (! isTaken (target) && target.createDirectory().wasOk());
        copied = usable && copyMissing (folder, target) && copied;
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
    if (! copyFolder (sourceFolder_.getChildFile ("Presets"), presetsFolder, Existing::keep))
        log (common::Logger::Warning, "run", __LINE__, "Failed to copy presets to " + presetsFolder.getFullPathName());

    inform ("Post-installer done");
    installFolder_ = {};
    recordedSourceFolder_ = sourceFolder_.getFullPathName();
    installDone_ = true;
    version_ = environment.getFullVersion();
    return true;
}

bool PostInstaller::copyFolder (const juce::File& source, const juce::File& destination, Existing existing)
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
            return false;
        }
    }
    if (! (existing == Existing::keep ? copyMissing (source, destination) : source.copyDirectoryTo (destination)))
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
