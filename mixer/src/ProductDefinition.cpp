/*
 * Supplies default product resources and the shared values for an invalid routing and for no
 * routing. The methods return references to statics made on first use, so callers may keep them
 * while the program runs.
 */
#include <mixer/ProductDefinition.h>

namespace
{
// The family logo: the word "Zo" in white, 238 x 190 points.
const char familyLogo[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"238\" height=\"190\" viewBox=\"0 0 238 190\">"
    "<path fill=\"#ffffff\" d=\"M20 30h100v18L46 142h74v18H14v-18l74-94H20z\"/>"
    "<path fill=\"#ffffff\" fill-rule=\"evenodd\" d=\"M176 70a48 48 0 1 1 0 96a48 48 0 1 1 0-96zm0 18a30 30 0 1 0 0 60a30 30 0 1 0 0-60z\"/>"
    "</svg>";
} // namespace

// An id without an entry gives the shared empty resource, so the caller gets a usable reference
// and has no null to test for.
const ProductDefinition::Resource& ProductDefinition::getResource (Resource::Id id) const
{
    static const ResourceMap baseResources {
        { Resource::DisplayName, Resource::text ("Zo") },
        { Resource::Logo, Resource::text (familyLogo) },
        { Resource::MixerMenuText, Resource::text ("Show Mixer") },
    };
    static const Resource empty;

    auto it = baseResources.find (id);
    return it != baseResources.end() ? it->second : empty;
}

const RoutingDefinition& ProductRoutingDefinition::getInvalidRoutingDefinition()
{
    static const RoutingDefinition invalid { "INVALID", { (ZoTypes::RoutingSourceType) -1, 0 }, false };
    return invalid;
}

const ZoTypes::RoutingSource& ProductRoutingDefinition::getNoRouting()
{
    static const ZoTypes::RoutingSource none { ZoTypes::RoutingSourceType::None, 0 };
    return none;
}
