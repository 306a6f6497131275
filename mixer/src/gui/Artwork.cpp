#include <mixer/gui/Artwork.h>

extern const char* const lyrelArtworkNames[];
extern const unsigned char* const lyrelArtworkData[];
extern const size_t lyrelArtworkSizes[];
extern const size_t lyrelArtworkCount;

namespace artwork
{
juce::Image get (const juce::String& resourceName)
{
    for (size_t i = 0; i < lyrelArtworkCount; ++i)
        if (resourceName == lyrelArtworkNames[i])
            return juce::ImageCache::getFromMemory (lyrelArtworkData[i], (int) lyrelArtworkSizes[i]);
    return {};
}

juce::StringArray getNames()
{
    juce::StringArray names;
    for (size_t i = 0; i < lyrelArtworkCount; ++i)
        names.add (lyrelArtworkNames[i]);
    return names;
}
} // namespace artwork
