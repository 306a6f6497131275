/*
 * Looks up social network pages by name in a list of name and address pairs, and supplies the
 * maker's own pages as such a list. The lookups share one linear search with exact comparison, so
 * the first entry wins if a name occurs twice.
 */
#include <VxCommon/SocialNetworks.h>

namespace common
{
std::vector<SocialNetworkService::Entry> DefaultSocialNetworkService::makerPages()
{
    using Names = SocialNetwork::WellKnown;
    return { { Names::Facebook, "https://www.facebook.com/velarune" },
             { Names::Youtube, "https://www.youtube.com/user/velarune" },
             { Names::Twitter, "https://twitter.com/velarune" },
             { Names::Soundcloud, "https://soundcloud.com/velarune" } };
}

const SocialNetworkService::Entry* DefaultSocialNetworkService::find (const juce::String& name) const
{
    for (const auto& entry : entries_)
        if (entry.first == name)
            return &entry;
    return nullptr;
}

// An unknown name gives a reference to one shared empty entry that lives as long as the program,
// so callers need no null test; hasSocialNetwork tells the cases apart.
const SocialNetworkService::Entry& DefaultSocialNetworkService::getSocialNetwork (const juce::String& name) const
{
    static const Entry none;
    const auto* entry = find (name);
    return entry != nullptr ? *entry : none;
}

bool DefaultSocialNetworkService::hasSocialNetwork (const juce::String& name) const
{
    return find (name) != nullptr;
}

juce::StringArray DefaultSocialNetworkService::getSocialNetworkNames() const
{
    juce::StringArray names;
    for (const auto& entry : entries_)
        names.add (entry.first);
    return names;
}
} // namespace common
