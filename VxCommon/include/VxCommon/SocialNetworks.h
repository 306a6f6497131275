#pragma once

#include <JuceHeader.h>

#include <utility>
#include <vector>

namespace common
{
namespace SocialNetwork
{
    /** The names of the networks the maker has pages on. */
    struct WellKnown
    {
        static constexpr const char* Facebook = "facebook";
        static constexpr const char* Youtube = "youtube";
        static constexpr const char* Twitter = "twitter";
        static constexpr const char* Soundcloud = "soundcloud";
    };
} // namespace SocialNetwork

/** The maker's pages on social networks, as (name, link) entries in display order. */
class SocialNetworkService
{
public:
    static constexpr const char* serviceKey = "common::SocialNetworkService";

    using Entry = std::pair<juce::String, juce::String>;

    virtual ~SocialNetworkService() = default;

    /** The first entry of exactly that name; an entry with empty name and link when there is
        none (callers ask hasSocialNetwork first). */
    virtual const Entry& getSocialNetwork (const juce::String& name) const = 0;
    virtual bool hasSocialNetwork (const juce::String& name) const = 0;
    /** Every entry's name in list order, duplicates kept. */
    virtual juce::StringArray getSocialNetworkNames() const = 0;
};

class DefaultSocialNetworkService : public SocialNetworkService
{
public:
    explicit DefaultSocialNetworkService (std::vector<Entry> entries = {}) : entries_ (std::move (entries)) {}

    /** The four well-known networks in the order the dialogs show them: facebook, youtube,
        twitter, soundcloud, each with the maker's page. */
    static std::vector<Entry> makerPages();

    void addSocialNetwork (const juce::String& name, const juce::String& link) { entries_.emplace_back (name, link); }

    const Entry& getSocialNetwork (const juce::String& name) const override;
    bool hasSocialNetwork (const juce::String& name) const override;
    juce::StringArray getSocialNetworkNames() const override;

private:
    const Entry* find (const juce::String& name) const;

    std::vector<Entry> entries_;
};
} // namespace common
