#pragma once

#include <JuceHeader.h>

#include <list>
#include <unordered_map>

namespace gui
{
/** Decoded images by key, with an optional byte budget. With a budget, the least recently
    used images are dropped once the total passes it, never the last one left. */
class ImageCache
{
public:
    /** 0: no budget (and no bookkeeping of use). */
    explicit ImageCache (juce::uint64 capacityInBytes = 0);

    /** The cached image, or a null image; counts as a use. */
    const juce::Image& getImage (const juce::String& key);

    /** Adds the image unless the key is cached already: the first image of a key stays, and
        adding the key again counts as a use of it. */
    void addImage (juce::String key, juce::Image image);

    /** Drops every image. */
    void clear();

    juce::uint64 getCapacity() const noexcept { return capacity_; }
    juce::uint64 getSize() const noexcept { return size_; }
    size_t getNumImages() const noexcept { return images_.size(); }
    bool contains (const juce::String& key) const { return images_.count (key) != 0; }

    /** Width x height x bytes per pixel (3 RGB, 4 ARGB, 1 single channel; 0 for a null image). */
    static juce::uint64 getImageSize (const juce::Image& image);

private:
    void markUsed (const juce::String& key);

    struct KeyHash
    {
        size_t operator() (const juce::String& key) const noexcept { return (size_t) key.hash(); }
    };

    std::unordered_map<juce::String, juce::Image, KeyHash> images_;
    juce::Image nullImage_;
    juce::uint64 capacity_ = 0;
    juce::uint64 size_ = 0;
    std::list<std::pair<juce::String, juce::uint64>> recency_; // most recently used first
};

/** The process-wide cache of resource images: no budget, kept until the process ends. */
class ResourceImageCache
{
public:
    static ImageCache& getInstance();

private:
    static ImageCache* instance_;
};

/** The process-wide cache of cabinet pictures, with a budget of 10 MiB. */
class CabinetImageCache
{
public:
    static constexpr juce::uint64 capacity = 10485760;

    static ImageCache& getInstance();

private:
    static ImageCache* instance_;
};
} // namespace gui
