/*
 * Turns version numbers into text and back. Parsing accepts two or three whole numbers separated
 * by dots and returns a juce::Result beside the version, which is default-constructed on failure,
 * so callers have to check the result first.
 */
#include <VxCommon/VersionNumber.h>

#include <VxCommon/Converter.h>

namespace common
{
juce::String VersionNumber::toString() const
{
    return juce::String (major_) + "." + juce::String (minor_) + "." + juce::String (release_);
}

juce::String VersionNumber::toFirmwareString() const
{
    return juce::String (major_) + "." + juce::String (minor_).paddedLeft ('0', 2);
}

std::pair<juce::Result, VersionNumber> VersionNumber::fromString (const juce::String& text)
{
    // Every "." separates, so "5..2" has an empty middle token; nothing is trimmed.
    const auto tokens = juce::StringArray::fromTokens (text, ".", "");

    const auto fail = [&text] (const char* reason)
    {
        return std::make_pair (juce::Result::fail (text + reason), VersionNumber());
    };

    if (tokens.size() < 2 || tokens.size() > 3)
        return fail (" is not a valid version number");

    bool ok = false;
    const auto major = vx::Converter::stringToInt (tokens[0], ok);
    if (! ok)
        return fail (": invalid major number");

    const auto minor = vx::Converter::stringToInt (tokens[1], ok);
    if (! ok)
        return fail (": invalid minor number");

    auto release = 0;
    if (tokens.size() == 3)
    {
        release = vx::Converter::stringToInt (tokens[2], ok);
        if (! ok)
            return fail (": invalid release number");
    }

    return std::make_pair (juce::Result::ok(), VersionNumber (major, minor, release));
}
} // namespace common
