/*
 * Fetches a visibility rules document from the resources by path and parses it under a size limit.
 * Either failure ends in a logged warning and a null result, so a caller needs rules of its own to
 * fall back on.
 */
#include <OrrinetShell/vostrel/VisibilityDocument.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ResourceManager.h>

namespace vx::vostrel
{
std::unique_ptr<juce::XmlElement> readVisibilityDocument (const juce::String& path)
{
    const auto bytes = common::ResourceManager::instance().getResource (path);
    if (bytes.isEmpty())
    {
        common::Logger::instance().log (common::Logger::Warning,
                                        "The visibility rules \"" + path + "\" are missing: every editor of the mockup shows");
        return nullptr;
    }

    juce::String error;
    // The parser's own logging is off because the warning below reports its error together with
    // the consequence.
    auto document = common::GuardedXml::parse (bytes, common::GuardedXml::Options (path).withMaxBytes (maxVisibilityDocumentBytes).withoutLog(),
                                               &error);
    if (document == nullptr)
        common::Logger::instance().log (common::Logger::Warning, "The visibility rules \"" + path + "\" cannot be read (" + error
                                                                     + "): every editor of the mockup shows");
    return document;
}
} // namespace vx::vostrel
