/*
 * Finds embedded pictures by name and turns SVG text into drawables and paths.
 */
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

std::unique_ptr<juce::Drawable> drawableFromSvg (const char* svgText)
{
    if (svgText != nullptr)
        if (auto svg = juce::parseXML (juce::String::fromUTF8 (svgText)))
            if (auto drawable = juce::Drawable::createFromSVG (*svg))
                return drawable;
    // Null text, bad XML or an SVG that yields no drawable ends here, so the result is never null
    // and unitSymbolFromSvg() can use it unchecked.
    return std::make_unique<juce::DrawableComposite>();
}

juce::Path unitSymbolFromSvg (const char* svgText)
{
    auto path = drawableFromSvg (svgText)->getOutlineAsPath();
    // A path without width or height cannot be scaled to fit and stays as it is. Others keep their
    // proportions: 100 by 50 becomes 0.6 by 0.3, centred in the unit square.
    if (! path.getBounds().isEmpty())
        path.applyTransform (path.getTransformToScaleToFit (0.2f, 0.2f, 0.6f, 0.6f, true, juce::Justification::centred));
    return path;
}
} // namespace artwork
