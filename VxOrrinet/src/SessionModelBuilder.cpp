/*
 * Chooses the resource directory that describes a unit from its type, and loads the XML model
 * found there. The templates of the directory go into the library first, then the root description
 * is parsed and returned, or null if it is absent.
 */
#include <VxOrrinet/EventManager.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/ResourceManager.h>

namespace remote::session
{
namespace
{
std::unique_ptr<juce::XmlElement> parseResource (const juce::String& path)
{
    const auto data = common::ResourceManager::instance().getResource (path);
    if (data.isEmpty())
        return {};
    return common::GuardedXml::parse (data, { path });
}
} // namespace

std::unique_ptr<juce::XmlElement> ModelBuilder::loadXmlModel (const juce::String& directory,
                                                              model::DefaultParameterSetTemplateLibrary& templates) const
{
    for (const auto& path : common::ResourceManager::instance().listResources (directory + "/*.vxmt"))
    {
        const auto root = parseResource (path);
        if (root == nullptr)
            break;
        const auto name = root->getStringAttribute ("type");
        // A template already in the library is kept, so on a repeated type the first one loaded
        // wins.
        if (! templates.existsTemplate (name))
            templates.addTemplate (name, *root);
    }
    return parseResource (directory + "/dravon.xml");
}

juce::String ModelBuilder::getModelDirectory (const juce::String& root, juce::int32 type, juce::int32 embeddedProductType)
{
    switch (type)
    {
        case 3: return root + "/lunet";
        case 4: return root + "/tessel";
        case 6: return root + "/orvel";
        case 7: return root + "/pivar";
        case 14: return root + "/marquenlyrel";
        case 9:
            if (embeddedProductType == 9)
                return root + "/embedded/ffffffff";
            // Going through uint32 prevents sign extension: -2 gives "fffffffe" and not sixteen
            // digits. Product type 26 gives "1a".
            return root + "/embedded/" + juce::String::toHexString ((juce::int64) (juce::uint32) embeddedProductType);
        default: return {};
    }
}
} // namespace remote::session
