/*
 * Finds resources by trying the theme's skin and then the default one, and returns either their
 * bytes or their real path. Both questions go through one search loop, which asks the resource
 * manager for the skinned path and then, if a fallback service is registered, asks that for the
 * same skin. The service passes the path to strategies that propose other places to look. Failure
 * is logged once, after the last skin, and yields an empty result.
 */
#include <VxGUI/ResourceLoader.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/ServiceLocator.h>

namespace gui
{
namespace
{
// May be null when no such service is registered; callers go on without a fallback then.
ResourceLoaderFallbackService* getFallbackService()
{
    return common::ServiceLocator::instance().getServiceInstance<ResourceLoaderFallbackService> (
        ResourceLoaderFallbackService::serviceKey);
}

juce::String getExtension (const juce::String& path)
{
    // The text after the last dot: "a/b.tar.gz" gives "gz", and a path without a dot gives an
    // empty string.
    const auto dot = path.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : path.substring (dot + 1);
}
} // namespace

//==============================================================================
juce::MemoryBlock DefaultResourceLoaderFallbackService::getResource (const juce::String& skin, const juce::String& path)
{
    for (auto& strategy : strategies_)
    {
        if (! strategy->canHandle (path))
            continue;
        for (const auto& candidate : strategy->getFallbackPath (skin, path))
        {
            auto bytes = common::ResourceManager::instance().getResource (candidate);
            if (! bytes.isEmpty())
                return bytes;
        }
        // The first strategy that accepts the path decides. Later ones are not asked, even if none
        // of its candidates had data.
        return {};
    }
    return {};
}

juce::String DefaultResourceLoaderFallbackService::getResourceRealPath (const juce::String& skin, const juce::String& path)
{
    for (auto& strategy : strategies_)
    {
        if (! strategy->canHandle (path))
            continue;
        // Unlike getResource(), a strategy whose candidates all fail is followed by the next one
        // that accepts the path.
        for (const auto& candidate : strategy->getFallbackPath (skin, path))
        {
            auto realPath = common::ResourceManager::instance().getResourceRealPath (candidate);
            if (realPath.isNotEmpty())
                return realPath;
        }
    }
    return {};
}

//==============================================================================
FolderForTypeFallbackStrategy::FolderForTypeFallbackStrategy (juce::String folder, std::list<juce::String> types)
    : folder_ (std::move (folder)), types_ (std::move (types))
{
}

bool FolderForTypeFallbackStrategy::canHandle (juce::StringRef path)
{
    const juce::String text (path);
    // Without this test, a path with no dot would match an empty entry in types_.
    if (! text.containsChar ('.'))
        return false;
    const auto extension = getExtension (text);
    for (const auto& type : types_)
        if (extension == type) // case-sensitive: "PNG" is not "png"
            return true;
    return false;
}

std::list<juce::String> FolderForTypeFallbackStrategy::getFallbackPath (const juce::String& skin, const juce::String& path)
{
    // A type this strategy does not cover gets its own path back as the sole candidate, without
    // the skin and folder in front.
    if (! canHandle (path))
        return { path };

    juce::StringArray parts;
    parts.addTokens (path, "/", {});
    const auto base = "ui/" + skin + "/" + folder_ + "/";
    const int n = parts.size();
    if (n == 1)
        return { base + path };

    const auto& fileName = parts[n - 1];
    std::list<juce::String> candidates;
    // Drops one more folder from the end at each turn, so the most specific place comes first. For
    // skin "dark", folder "images" and path "a/b/c.png" the candidates are
    // ui/dark/images/a/b/c.png, ui/dark/images/a/c.png and ui/dark/images/c.png.
    for (int i = 0; i < n; ++i)
    {
        juce::String candidate = base;
        for (int part = 0; part < n - 1 - i; ++part)
            candidate << parts[part] << "/";
        candidates.push_back (candidate + fileName);
    }
    return candidates;
}

//==============================================================================
ResourceLoader::ResourceLoader (juce::StringRef folder)
    : folder_ (folder)
{
}

std::vector<juce::String> ResourceLoader::getSkins()
{
    // The order matters: searchSkins() takes from the back. When the theme uses "default" itself,
    // the list has one entry, so the same place is not searched twice.
    std::vector<juce::String> skins { "default" };
    const auto& skin = UITheme::getInstance().getSkin();
    if (skin != "default")
        skins.push_back (skin);
    return skins;
}

juce::String ResourceLoader::getPath (const juce::String& path) const
{
    return folder_.isEmpty() ? path : folder_ + "/" + path;
}

juce::String ResourceLoader::getSkinedPath (const juce::String& skin, const juce::String& path) const
{
    // With skin "dark", folder "knobs" and path "a.png" this is "ui/dark/knobs/a.png".
    return "ui/" + skin + "/" + getPath (path);
}

// Result needs an isEmpty() and a default value, which stands for "not found". The find function
// receives the bare skin name for the fallback service as well as the finished path.
template <typename Result, typename Find>
Result ResourceLoader::searchSkins (const juce::String& path, Find&& find, const juce::String& failure) const
{
    // The theme's skin first (the last of the list), then "default".
    auto skins = getSkins();
    juce::String lastTried;
    while (! skins.empty())
    {
        const auto skin = skins.back();
        skins.pop_back();
        lastTried = getSkinedPath (skin, path);
        auto found = find (skin, lastTried);
        if (! found.isEmpty())
            return found;
    }
    // The path logged is the one under "default", since that skin is tried last.
    common::Logger::instance().log (common::Logger::Error, failure + lastTried);
    return {};
}

// Log readers know these two failures by their fixed prefixes ("load@84", "getRealPath@59").
juce::MemoryBlock ResourceLoader::load (const juce::String& path) const
{
    return searchSkins<juce::MemoryBlock> (path, [&] (const juce::String& skin, const juce::String& skinnedPath)
    {
        auto bytes = common::ResourceManager::instance().getResource (skinnedPath);
        // Asked before the next skin gets its turn, so a fallback hit in the theme's skin wins
        // over a direct hit in "default". It is given the path without "ui/" and the skin, which
        // the strategy adds itself.
        if (bytes.isEmpty())
            if (auto* fallback = getFallbackService())
                bytes = fallback->getResource (skin, getPath (path));
        return bytes;
    }, "load@84: Fail to load resource ");
}

juce::String ResourceLoader::getRealPath (const juce::String& path) const
{
    return searchSkins<juce::String> (path, [&] (const juce::String& skin, const juce::String& skinnedPath)
    {
        auto realPath = common::ResourceManager::instance().getResourceRealPath (skinnedPath);
        if (realPath.isEmpty())
            if (auto* fallback = getFallbackService())
                realPath = fallback->getResourceRealPath (skin, getPath (path));
        return realPath;
    }, "getRealPath@59: Fail to find resource ");
}
} // namespace gui
