#pragma once

#include <VxCommon/Configuration.h>
#include <VxCommon/VersionNumber.h>

#include <JuceHeader.h>

namespace remote
{
class PostInstaller;
}

namespace vx
{
/** The program's identity as the running environment, the log header and the configuration
    gate see it. */
struct OrrinetIdentity
{
    static constexpr const char* applicationName = "Orrinet";
    static constexpr const char* productIdentifier = "remote";
    static constexpr const char* configurationName = "remote";
    static common::VersionNumber version() noexcept { return { 5, 1, 2 }; }
};

/** Prepares what the whole program stands on; called once by the application object's
    constructor, on the message thread, before any worker thread exists:

    - the running environment's application name "Orrinet", identifier "remote", the presets,
      impulses and backups folders in the documents root (one changed event), version 5.1.2
      without suffix;
    - "LogFile.txt" in the application-data folder: created when missing, cut to its last
      quarter of the logger's limit when larger than the limit, file logging on, then the
      header block (see createLogHeader);
    - the configuration registered as "common::Configuration" (not owned, replacing an entry
      of that name) and loaded from "app.config" in the application-data folder, where a file
      saved by a newer version or carrying an invalid version is ignored with a warning and
      first kept as "app.config.<its version>.bak", so the first save does not lose it;
    - the post-installer made an observer of the configuration's saves. */
void initializeRunningEnvironment (common::ConfigurationFile& configuration, remote::PostInstaller& postInstaller);

/** The lines of the log header, each written with the logger's writeLineInFile (which ends
    each line and turns every line feed into CR LF). */
juce::StringArray createLogHeader();

/** The copy initializeRunningEnvironment keeps of a configuration file it will not read:
    "app.config.<version text>.bak" beside it, the version text made safe as a file name; an
    empty file when the configuration is read as it is. */
juce::File findIgnoredConfigurationBackup (const juce::File& configurationFile, const juce::String& rootElementName,
                                           const common::VersionNumber& programVersion);
} // namespace vx
