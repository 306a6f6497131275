#pragma once

#include <JuceHeader.h>

namespace vx
{
/** A file type of the application, made from its extension without dot ("vxtb"): the
    extension, the dotted extension (".vxtb") and the wildcard pattern ("*.vxtb"). */
class WellKnownFileExtension
{
public:
    explicit WellKnownFileExtension (const juce::String& extension)
        : extension_ (extension), dottedExtension_ ("." + extension), wildcard_ ("*." + extension)
    {
    }

    const juce::String& getExtension() const noexcept { return extension_; }
    const juce::String& getDottedExtension() const noexcept { return dottedExtension_; }
    const juce::String& getWildcard() const noexcept { return wildcard_; }

    /** The user-facing name of the file type: the user message of group "FileExtensions"
        whose id is the extension. */
    juce::String getDescription() const;

private:
    juce::String extension_;
    juce::String dottedExtension_;
    juce::String wildcard_;
};

namespace public_file_extension
{
    inline const WellKnownFileExtension DravonBackup { "vxtb" };
    inline const WellKnownFileExtension CipheredFirmwarePackage { "vxfc" };
} // namespace public_file_extension

namespace private_file_extension
{
    inline const WellKnownFileExtension FirmwarePackage { "vxf" };
    inline const WellKnownFileExtension FirmwareKFU { "kfu" };
} // namespace private_file_extension
} // namespace vx
