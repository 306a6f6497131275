/*
 * Loads the program's settings from an XML file once, at construction, and answers look-ups from
 * that copy. A feed address is taken from its environment variable first, then from the file, then
 * from a built-in default. Apply hands the firmware address on to MarquenUpdate, so it has to run
 * before that address is used.
 */
#include <mixer/app/ApplicationSettings.h>

#include <mixer/CheckedFiles.h>
#include <mixer/GuardedXml.h>
#include <mixer/MarquenUpdate.h>

#include <iostream>

namespace marquen
{
const char* const ApplicationSettings::defaultSoftwareFeedUrl = "https://update.marquen.com/lyrel/linux/latest.json";

juce::File ApplicationSettings::getDefaultFile()
{
    return CheckedFiles::userBaseFolder ("XDG_CONFIG_HOME", ".config").getChildFile ("Marquen").getChildFile ("Lyrel").getChildFile ("settings.xml");
}

ApplicationSettings::ApplicationSettings (const juce::File& file)
{
    // Read as a JUCE properties file in XML, never waiting on what stands there (a pipe would
    // hold the start for good): what cannot be read keeps the defaults, and says why.
    CheckedFiles::Reading reading;
    const auto document = GuardedXml::parseFile (file, maximumFileSize, reading);
    // Only these two outcomes are reported. Anything else that leaves no document keeps the
    // defaults without a message.
    if (reading.outcome == CheckedFiles::Reading::Outcome::notAFile || reading.outcome == CheckedFiles::Reading::Outcome::unreadable)
        std::cerr << "Lyrel: the settings were not read: " << CheckedFiles::failure (file, reading.reason).getErrorMessage()
                  << std::endl;
    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return;
    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");
        if (name.isEmpty())
            continue;
        // A value may hold a nested element instead of a val attribute; it is then kept as one
        // line of XML text, without the header.
        auto* inner = value->getFirstChildElement();
        values.set (name, inner != nullptr ? inner->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                           : value->getStringAttribute ("val"));
    }
}

// Text is trimmed before it is tested, so a variable or stored value of spaces alone counts as
// unset and the next choice is tried.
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
    // No environment variable overrides this one, and an empty result means that no path is set.
    return get (manualPathKey, nullptr, {});
}

void ApplicationSettings::apply() const
{
    MarquenUpdate::setUpdateServerURL (getFirmwareFeedUrl());
}
} // namespace marquen
