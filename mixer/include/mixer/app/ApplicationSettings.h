#pragma once

#include <JuceHeader.h>

namespace marquen
{
/** Lyrel's own settings: $XDG_CONFIG_HOME (default ~/.config)/Marquen/Lyrel/settings.xml, a
    JUCE properties file in XML. A missing file or key keeps the default; the environment
    variables LYREL_FIRMWARE_FEED_URL and LYREL_SOFTWARE_FEED_URL, when set, win over the
    file (for development and tests). The program only reads the file; what stands there
    but cannot be read (a named pipe, a folder, a file it may not read) keeps the defaults and
    is told on the standard error stream. */
class ApplicationSettings
{
public:
    static constexpr const char* firmwareFeedKey = "firmware-feed-url";
    static constexpr const char* softwareFeedKey = "software-feed-url";
    static constexpr const char* manualPathKey = "manual-path";
    static const char* const defaultSoftwareFeedUrl;
    /** A settings file above this size is not read. */
    static constexpr juce::int64 maximumFileSize = 1024 * 1024;

    static juce::File getDefaultFile();

    explicit ApplicationSettings (const juce::File& file = getDefaultFile());

    /** The firmware feed (the firmware updater's default when not set). */
    juce::String getFirmwareFeedUrl() const;
    /** The feed of new versions of the program itself. */
    juce::String getSoftwareFeedUrl() const;
    /** Where the user manual is; empty for the default. */
    juce::String getManualPath() const;

    /** Hands the firmware feed to the firmware updater. */
    void apply() const;

private:
    juce::String get (const char* key, const char* environmentVariable, const juce::String& fallback) const;

    juce::StringPairArray values;
};
} // namespace marquen
