/*
 * Prepares what the rest of the start relies on: the program's identity and user folders, the log
 * file with its header, and the loaded configuration. The order matters: the log is opened before
 * the configuration is touched, so that the outcome of a backup can be logged, and the backup is
 * made before the load. A configuration whose version is newer than the program's, or is no
 * version at all, is copied beside itself first.
 */
#include <OrrinetShell/RunningEnvironment.h>

#include <VxOrrinet/PostInstaller.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ReplaceFile.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <sys/utsname.h>

namespace vx
{
namespace
{
juce::String operatingSystemText()
{
    auto text = juce::SystemStats::getOperatingSystemName();
    utsname name {};
    // The kernel release is added only to a plain "Linux", giving for example "Linux 6.1.0"; if
    // uname fails, the name stands alone.
    if (::uname (&name) == 0 && text.equalsIgnoreCase ("Linux"))
        text << " " << juce::String (name.release);
    return text;
}

juce::String bitCount (int platformKind)
{
    switch (platformKind)
    {
        case common::RuntimeEnvironment::platformWin64:
        case common::RuntimeEnvironment::platformMacOSX:
        case common::RuntimeEnvironment::platformIOS:
        case common::RuntimeEnvironment::platformLinux: // only 64-bit builds are made for Linux
        case 6:
            return "64";
        // A platform kind not listed above is reported as 32-bit, so a new 64-bit kind needs its
        // own case.
        default:
            return "32";
    }
}

/** The first of the user's preferred languages: $LANGUAGE lists them in order; else the
    locale's language; "en" for the C locale, whose messages are English. */
juce::String preferredLanguage()
{
    // Empty entries and "C" are passed over: ":C:de:en" gives "de".
    const auto preferences = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LANGUAGE", {}), ":", {});
    for (const auto& language : preferences)
        if (language.trim().isNotEmpty() && language.trim() != "C")
            return language.trim();
    const auto display = juce::SystemStats::getDisplayLanguage();
    // The test for "C" respects case: "C.UTF-8" falls through to "en", while "cs-CZ" is returned.
    if (display.isNotEmpty() && display != "-" && ! display.startsWith ("C"))
        return display;
    return "en";
}

// Copies the bytes as they are, without parsing. A failure is only logged, and the start goes on
// to load the configuration all the same.
void keepCopy (const juce::File& configurationFile, const juce::File& backup)
{
    juce::MemoryBlock content;
    // An empty block counts as written without calling write, so an empty file would give an empty
    // copy, not an error.
    const bool copied = configurationFile.loadFileAsData (content)
                        && common::replaceFileThroughTemporary (backup, [&content] (juce::OutputStream& out)
                                                                { return content.isEmpty() || out.write (content.getData(), content.getSize()); });
    if (copied)
        common::Logger::instance().log (common::Logger::Information, "The unread configuration is kept as " + backup.getFullPathName());
    else
        common::Logger::instance().log (common::Logger::Error, "Cannot keep the unread configuration as " + backup.getFullPathName());
}
} // namespace

juce::StringArray createLogHeader()
{
    const auto& environment = common::RuntimeEnvironment::instance();
    const auto bits = bitCount (environment.getPlatformKind());
    juce::StringArray lines;
    lines.add ("\n\n" + juce::String::repeatedString ("*", 38));
    lines.add (environment.getApplicationName() + " " + environment.getVersion().toString() + " (" + bits + " bit)");
    lines.add ("Build date: " + environment.getBuildDateAndTimeString());
    lines.add ("Log started: " + juce::Time::getCurrentTime().formatted ("%d/%m/%Y %H:%M:%S"));
    lines.add ("Operating System: " + operatingSystemText() + " (64 bit)");
    lines.add ("Display language: " + preferredLanguage());
    lines.add ("Num CPUs: " + juce::String (juce::SystemStats::getNumCpus()));
    lines.add ("Num physical CPUs: " + juce::String (juce::SystemStats::getNumPhysicalCpus()));
    lines.add ("Velarune Platform: " + environment.getPlatformKindName());
    lines.add ({}); // the block ends with one empty line
    return lines;
}

// Returns where to keep a copy of the configuration, or an empty File when none is needed: the
// file is missing, cannot be parsed, has another root element or carries no version. It writes
// nothing itself; keepCopy does that.
juce::File findIgnoredConfigurationBackup (const juce::File& configurationFile, const juce::String& rootElementName,
                                           const common::VersionNumber& programVersion)
{
    if (! configurationFile.existsAsFile())
        return {};
    const auto root = common::GuardedXml::parse (configurationFile, common::GuardedXml::Options {}.withoutLog());
    if (root == nullptr || root->getTagName() != rootElementName || ! root->hasAttribute ("version"))
        return {};

    const auto versionText = root->getStringAttribute ("version");
    const auto [result, fileVersion] = common::VersionNumber::fromString (versionText);
    // An equal or older version needs no copy. With the program at 2.5.0, a file of 2.5.0 stops
    // here, while 3.0.0 goes on, as does text that is no version.
    if (result.wasOk() && ! (fileVersion > programVersion))
        return {};

    // The text comes from the file: it must name a file beside it, nothing else.
    const auto safeVersion = juce::File::createLegalFileName (versionText).replaceCharacters ("/\\", "__").substring (0, 64);
    // Version 3.0.0 of app.config gives "app.config.3.0.0.bak". With the version cut to 64
    // characters, that name has at most 79.
    return configurationFile.getSiblingFile (configurationFile.getFileName() + "." + safeVersion + ".bak");
}

void initializeRunningEnvironment (common::ConfigurationFile& configuration, remote::PostInstaller& postInstaller)
{
    auto& environment = common::RuntimeEnvironment::instance();
    environment.setApplicationName (OrrinetIdentity::applicationName);
    environment.setProductIdentifier (OrrinetIdentity::productIdentifier);
    const juce::File documents (environment.getCompanyDocumentsFolder());
    environment.setUserDirectoryPaths (documents.getChildFile ("Presets").getFullPathName(),
                                       documents.getChildFile ("Impulses").getFullPathName(),
                                       documents.getChildFile ("Backups").getFullPathName());
    environment.setVersion (OrrinetIdentity::version());
    environment.setVersionSuffix ({});

    auto& logger = common::Logger::instance();
    const auto dataFolder = environment.getApplicationDataDirectory();
    // Without a log file the header is skipped and the start continues.
    if (logger.openLogFile (dataFolder.getChildFile ("LogFile.txt")))
        for (const auto& line : createLogHeader())
            logger.writeLineInFile (line);

    // Registered by address and not owned: the caller must keep the configuration alive until it
    // is unregistered, as the destructor of OrrinetApplication does. The post-installer's run
    // later fetches it by this key.
    common::ServiceLocator::instance().registerServiceInstance<common::Configuration> ("common::Configuration", &configuration, false);

    const auto file = dataFolder.getChildFile ("app.config");
    const auto backup = findIgnoredConfigurationBackup (file, configuration.getRootElementName(), environment.getVersion());
    if (backup != juce::File())
        keepCopy (file, backup);
    // Loaded only after the copy is made, since shutdown() saves this configuration again.
    configuration.load (file);

    // Observes only from here on, so the load above cannot notify the installer through this
    // registration.
    configuration.getNeedUpdateSubject().registerObserver (&postInstaller);
}
} // namespace vx
