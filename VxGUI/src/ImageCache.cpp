/*
 * Stores images by key and, when given a budget in bytes, throws out the ones used longest ago. A
 * map holds the images, and a list ordered from latest to oldest use holds each key with its size.
 * A capacity of 0 means no limit, and then the list stays empty. Two shared caches are made on
 * first use, one of them unlimited.
 */
#include <VxGUI/ImageCache.h>

#include <algorithm>

namespace gui
{
ImageCache::ImageCache (juce::uint64 capacityInBytes)
    : capacity_ (capacityInBytes)
{
    images_.max_load_factor (1.0f);
}

juce::uint64 ImageCache::getImageSize (const juce::Image& image)
{
    if (! image.isValid())
        return 0;
    juce::uint64 bytesPerPixel = 0;
    switch (image.getFormat())
    {
        case juce::Image::RGB:            bytesPerPixel = 3; break;
        case juce::Image::ARGB:           bytesPerPixel = 4; break;
        case juce::Image::SingleChannel:  bytesPerPixel = 1; break;
        case juce::Image::UnknownFormat:
        default:                          bytesPerPixel = 0; break;
    }
    // Widened before multiplying, so large images do not overflow int; 100 x 50 in ARGB counts
    // 20000.
    return (juce::uint64) image.getWidth() * (juce::uint64) image.getHeight() * bytesPerPixel;
}

void ImageCache::markUsed (const juce::String& key)
{
    if (capacity_ == 0)
        return;
    const auto used = std::find_if (recency_.begin(), recency_.end(), [&] (const auto& entry) { return entry.first == key; });
    if (used != recency_.end())
        recency_.splice (recency_.begin(), recency_, used);
}

const juce::Image& ImageCache::getImage (const juce::String& key)
{
    const auto found = images_.find (key);
    if (found == images_.end())
        return nullImage_;
    // A lookup counts as use. The reference returned lasts until the image is evicted or cleared,
    // so a later addImage() can end it.
    markUsed (key);
    return found->second;
}

void ImageCache::clear()
{
    images_.clear();
    recency_.clear();
    size_ = 0;
}

void ImageCache::addImage (juce::String key, juce::Image image)
{
    const auto inserted = images_.emplace (key, std::move (image));
    if (! inserted.second)
    {
        // The first image of a key stays. It is counted once: counting it again would make
        // the budget evict images that still fit.
        markUsed (key);
        return;
    }

    // Read from the stored image, since the argument has been moved from.
    const auto size = getImageSize (inserted.first->second);
    size_ += size;

    if (capacity_ == 0)
        return;

    recency_.emplace_front (std::move (key), size);
    // With a budget of 100, adding 50 to a stored 60 makes 110, so the 60 goes. The newest image
    // stays even if it alone is over budget, as one is always kept.
    while (size_ > capacity_ && images_.size() >= 2)
    {
        // Copied, because pop_back() destroys the entry whose key and size are needed next.
        const auto oldest = recency_.back();
        recency_.pop_back();
        size_ -= oldest.second;
        images_.erase (oldest.first);
    }
}

//==============================================================================
ImageCache* ResourceImageCache::instance_ = nullptr;

ImageCache& ResourceImageCache::getInstance()
{
    if (instance_ == nullptr)
        instance_ = new ImageCache (0); // lives until the process ends
    return *instance_;
}

ImageCache* CabinetImageCache::instance_ = nullptr;

ImageCache& CabinetImageCache::getInstance()
{
    if (instance_ == nullptr)
        instance_ = new ImageCache (capacity);
    return *instance_;
}
} // namespace gui
