/*
 * Builds models and installs resource packs for tests through the process-wide resource manager.
 * Both parts read from whichever handler is installed at the time, so a PackResources made first
 * lets buildPlainModel() read from the pack.
 */
#include "PackTestSupport.h"

#include <VxCommon/ResourceManager.h>
#include <VxCommon/ServiceLocator.h>

#include <VxModel/ParameterSetBuilder.h>

namespace guitest
{
std::shared_ptr<model::ParameterSet> buildPlainModel (const juce::String& directory)
{
    auto& resources = common::ResourceManager::instance();
    model::DefaultParameterSetTemplateLibrary templates;
    // Templates are gathered before the builder runs, as it takes the library as input. A file
    // that does not parse as XML is skipped.
    for (const auto& path : resources.listResources ("config/parameters/" + directory + "/*.vxmt"))
        if (auto root = juce::parseXML (resources.getResource (path).toString()))
            templates.addTemplate (*root);
    auto document = juce::parseXML (resources.getResource ("config/parameters/" + directory + "/dravon.xml").toString());
    if (document == nullptr)
        return {};

    model::ParameterFactory factory;
    // The plain and the "pod_" names map to the same implementation, so "int" and "pod_int"
    // parameters behave alike in this model.
    factory.registerParameterType<model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>> ("int");
    factory.registerParameterType<model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>> ("pod_int");
    factory.registerParameterType<model::StringParameterImpl<model::StringParameterValue>> ("string");
    factory.registerParameterType<model::StringParameterImpl<model::StringParameterValue>> ("pod_string");
    model::InitializationContext context;
    model::ParameterSet::Builder builder (*document, factory, templates, context, {});
    // A failed build gives null, just as an unreadable document does above.
    return builder.getResult().wasOk() ? builder.getParameterSet() : nullptr;
}

PackResources::PackResources (const juce::File& pack)
{
    auto handler = std::make_unique<common::CipheredResourceHandler> (std::make_unique<juce::FileInputStream> (pack));
    // The result is kept before the handler is moved away. The handler is installed even when this
    // fails, so check isOpen() first.
    opened_ = handler->initialize();
    // Replaces the environment's folder handler, and must precede the message load, which reads
    // through the manager.
    common::ResourceManager::instance().setHandler (std::move (handler));
    // The pack's own texts, as the program reads them at start-up.
    messagesLoaded_ = messages_.loadFromResources();
    common::ServiceLocator::instance().registerServiceInstance<common::UserMessageLibrary> (common::UserMessageLibrary::serviceKey,
                                                                                           &messages_, false);
}
} // namespace guitest
