#include <mixer/app/ApplicationSettings.h>

#include <mixer/CheckedFiles.h>
#include <mixer/MarquenUpdate.h>

namespace marquen
{
const char* const ApplicationSettings::defaultSoftwareFeedUrl = "https://update.marquen.com/lyrel/linux/latest.json";

juce::File ApplicationSettings::getDefaultFile()
{
    return CheckedFiles::userBaseFolder ("XDG_CONFIG_HOME", ".config").getChildFile ("Marquen").getChildFile ("Lyrel").getChildFile ("settings.xml");
}

ApplicationSettings::ApplicationSettings (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // read only: the file is the user's
    juce::PropertiesFile properties (file, options);
    values = properties.getAllProperties();
}

juce::String ApplicationSettings::get (const char* key, const char* environmentVariable,
                                       const juce::String& fallback) const
{
    if (environmentVariable != nullptr)
    {
        const auto overridden = juce::SystemStats::getEnvironmentVariable (environmentVariable, {}).trim();
        if (overridden.isNotEmpty())
            return overridden;
    }
    const auto stored = values[key].trim();
    return stored.isNotEmpty() ? stored : fallback;
}

juce::String ApplicationSettings::getFirmwareFeedUrl() const
{
    return get (firmwareFeedKey, "LYREL_FIRMWARE_FEED_URL", MarquenUpdate::defaultUpdateServerURL);
}

juce::String ApplicationSettings::getSoftwareFeedUrl() const
{
    return get (softwareFeedKey, "LYREL_SOFTWARE_FEED_URL", defaultSoftwareFeedUrl);
}

juce::String ApplicationSettings::getManualPath() const
{
    return get (manualPathKey, nullptr, {});
}

void ApplicationSettings::apply() const
{
    MarquenUpdate::setUpdateServerURL (getFirmwareFeedUrl());
}
} // namespace marquen
