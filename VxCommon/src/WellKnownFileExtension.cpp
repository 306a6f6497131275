/*
 * Finds the description of a file extension among the "FileExtensions" user messages.
 */
#include <VxCommon/WellKnownFileExtension.h>

#include <VxCommon/UserMessages.h>

namespace vx
{
juce::String WellKnownFileExtension::getDescription() const
{
    return common::UserMessageAccessor ("FileExtensions") (extension_);
}
} // namespace vx
