#pragma once

#include <JuceHeader.h>

#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace gui
{
/** Where resources that no skin holds are looked for next: a service registered by the
    application under serviceKey once its resources were found. */
class ResourceLoaderFallbackService
{
public:
    static constexpr const char* serviceKey = "gui::ResourceLoaderFallbackService";

    virtual ~ResourceLoaderFallbackService() = default;

    /** The bytes of path (already under the loader's folder) for the skin; empty when none. */
    virtual juce::MemoryBlock getResource (const juce::String& skin, const juce::String& path) = 0;

    /** The real path of path for the skin; empty when none. */
    virtual juce::String getResourceRealPath (const juce::String& skin, const juce::String& path) = 0;
};

/** One way of finding a resource elsewhere than where it was asked for. */
class ResourceLoaderFallbackStrategy
{
public:
    virtual ~ResourceLoaderFallbackStrategy() = default;

    /** Candidate resource paths, best first. */
    virtual std::list<juce::String> getFallbackPath (const juce::String& skin, const juce::String& path) = 0;
    virtual bool canHandle (juce::StringRef path) = 0;
};

/** Consults its strategies in the order they were added. */
class DefaultResourceLoaderFallbackService : public ResourceLoaderFallbackService
{
public:
    /** Only the first strategy that handles the path is asked. */
    juce::MemoryBlock getResource (const juce::String& skin, const juce::String& path) override;

    /** Every strategy that handles the path is asked, in order. */
    juce::String getResourceRealPath (const juce::String& skin, const juce::String& path) override;

    template <class Strategy, class... Args>
    Strategy& addStrategy (Args&&... args)
    {
        auto strategy = std::make_unique<Strategy> (std::forward<Args> (args)...);
        auto& added = *strategy;
        strategies_.push_back (std::move (strategy));
        return added;
    }

private:
    std::list<std::unique_ptr<ResourceLoaderFallbackStrategy>> strategies_;
};

/** Files of some types (extensions, compared case-sensitively) live in one folder of the
    skin: fonts in "common/fonts", pictures in "common/images". A file asked for under
    sub-folders is looked for there from its full sub-path down to the folder itself. */
class FolderForTypeFallbackStrategy : public ResourceLoaderFallbackStrategy
{
public:
    FolderForTypeFallbackStrategy (juce::String folder, std::list<juce::String> types);

    std::list<juce::String> getFallbackPath (const juce::String& skin, const juce::String& path) override;
    bool canHandle (juce::StringRef path) override;

private:
    juce::String folder_;
    std::list<juce::String> types_;
};

/** Reads GUI resources by a path relative to the resource root, under "ui/<skin>/": the
    theme's skin first, then "default", each followed by the fallback service. */
class ResourceLoader
{
public:
    /** A loader that puts folder in front of every path it is given. */
    explicit ResourceLoader (juce::StringRef folder = {});

    /** The resource's bytes; empty, with an error line in the log, when no skin has it. */
    juce::MemoryBlock load (const juce::String& path) const;

    /** The resource's location as the resource manager knows it; empty, with an error line in
        the log, when no skin has it. */
    juce::String getRealPath (const juce::String& path) const;

    /** "default", then the theme's skin when it is another. */
    static std::vector<juce::String> getSkins();

    /** "ui/" + skin + "/" + getPath (path). */
    juce::String getSkinedPath (const juce::String& skin, const juce::String& path) const;

    /** The folder, "/" and path; path alone without a folder. */
    juce::String getPath (const juce::String& path) const;

private:
    template <typename Result, typename Find>
    Result searchSkins (const juce::String& path, Find&& find, const juce::String& failure) const;

    juce::String folder_;
};
} // namespace gui
