#include <VxGUI/ImageLoader.h>
#include <VxGUI/ImageCache.h>
#include <VxGUI/ResourceLoader.h>

#include <VxCommon/GuardedPicture.h>
#include <VxCommon/URILoader.h>

namespace gui
{
static_assert (ImageLoader::maxURIBytes == common::GuardedPicture::maxFileBytes
               && ImageLoader::maxImageSide == common::GuardedPicture::maxImageSide
               && ImageLoader::maxImagePixels == common::GuardedPicture::maxImagePixels,
               "the GUI shows the pictures the common decoder lets through");

juce::Image ImageLoader::decode (const juce::MemoryBlock& bytes)
{
    return common::GuardedPicture::decode (bytes);
}

juce::Image ImageLoader::loadFromResource (juce::StringRef path)
{
    const juce::String resourcePath (path);
    const ResourceLoader loader;
    const auto realPath = loader.getRealPath (resourcePath);

    auto& cache = ResourceImageCache::getInstance();
    const auto& cached = cache.getImage (realPath);
    if (cached.isValid())
        return cached;

    auto image = decode (loader.load (resourcePath));
    cache.addImage (realPath, image);
    return image;
}

juce::Image ImageLoader::loadFromURI (const common::URIInfo& uri)
{
    const auto scheme = uri.getScheme().toLowerCase();
    if (scheme == "resource")
        return uri.isExternal() ? juce::Image() : loadFromResource (uri.getWithoutScheme());

    const bool allowed = (scheme == "file" && ! uri.isExternal()) || common::URILoader::isAllowedExternalAddress (uri);
    if (! allowed)
        return {};

    common::URILoader loader (uri);
    loader.setLogErrors (false);
    loader.setMaxContentBytes (maxURIBytes);
    if (! loader.open())
        return {};
    return decode (loader.loadAll());
}
} // namespace gui
