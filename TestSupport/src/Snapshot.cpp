/*
 * Keeps a picture of a component or of a piece of the screen as an ARGB image, with the position
 * of its top left corner, and answers questions about its pixels. Callers give points and regions
 * in the coordinates of the captured area; origin_ is subtracted to reach the image and added
 * again for results. Region queries run through one clipping loop, so pixels outside the picture
 * are not visited.
 */
#include <testsupport/Snapshot.h>
#include <testsupport/ImageFixtures.h>
#include <testsupport/XWindows.h>

#include <cstdlib>
#include <set>
#include <stdexcept>

namespace testsupport
{
Snapshot::Snapshot (juce::Component& component)
    : Snapshot (component, component.getLocalBounds())
{
}

// An empty area leaves the image null. The scale of 1.0 keeps one image pixel per component unit,
// which the plain origin arithmetic of the queries relies on.
Snapshot::Snapshot (juce::Component& component, juce::Rectangle<int> area)
    : image_ (area.isEmpty() ? juce::Image() : component.createComponentSnapshot (area, true, 1.0f)),
      origin_ (area.getPosition())
{
    // A software image, so pixels are read directly whatever the snapshot was painted with.
    if (image_.isValid())
        image_ = image_.convertedToFormat (juce::Image::ARGB);
}

Snapshot::Snapshot (juce::Image image, juce::Point<int> origin)
    : image_ (image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : juce::Image()),
      origin_ (origin)
{
}

Snapshot Snapshot::ofScreen (juce::Rectangle<int> area)
{
    const auto pixels = xwindows::screenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (pixels.empty())
        return Snapshot (juce::Image(), area.getPosition());
    // Left uncleared because the loops below write each pixel.
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // The pixels come row by row: with a width of 10, the one at (3, 2) has index 23.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint32) pixels[(size_t) (y * area.getWidth() + x)]));
    return Snapshot (image, area.getPosition());
}

template <typename Visit>
void Snapshot::forEachPixel (juce::Rectangle<int> region, Visit&& visit) const
{
    // With an origin of (10, 20), the pixel at (12, 25) is read from the image at (2, 5).
    const auto inside = region.getIntersection (getArea());
    if (inside.isEmpty())
        return;
    const juce::Image::BitmapData data (image_, juce::Image::BitmapData::readOnly);
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            visit (data.getPixelColour (x - origin_.x, y - origin_.y));
}

juce::Colour Snapshot::pixelAt (int x, int y) const
{
    // Outside the picture the answer is transparent black, which a caller cannot tell from a
    // captured pixel of that colour.
    if (! getArea().contains (x, y))
        return juce::Colour();
    return image_.getPixelAt (x - origin_.x, y - origin_.y);
}

juce::Colour Snapshot::averageColour (juce::Rectangle<int> region) const
{
    juce::uint64 sums[4] {};
    juce::uint64 count = 0;
    forEachPixel (region, [&] (juce::Colour c)
    {
        sums[0] += c.getAlpha();
        sums[1] += c.getRed();
        sums[2] += c.getGreen();
        sums[3] += c.getBlue();
        ++count;
    });
    if (count == 0)
        return juce::Colour();
    // Adding half the count rounds to nearest: a sum of 8 over 3 pixels gives (8 + 1) / 3 = 3, not
    // 2. Each channel is averaged by itself, without weighting by alpha.
    auto mean = [&] (int i) { return (juce::uint8) ((sums[i] + count / 2) / count); };
    return juce::Colour (mean (1), mean (2), mean (3), mean (0));
}

int Snapshot::countPixelsWhere (juce::Rectangle<int> region, const std::function<bool (juce::Colour)>& predicate) const
{
    int count = 0;
    forEachPixel (region, [&] (juce::Colour c) { count += predicate (c) ? 1 : 0; });
    return count;
}

int Snapshot::countPixels (juce::Rectangle<int> region, juce::Colour colour, int tolerance) const
{
    return countPixelsWhere (region, [&] (juce::Colour c) { return coloursMatch (c, colour, tolerance); });
}

bool Snapshot::regionIs (juce::Rectangle<int> region, juce::Colour colour, int tolerance) const
{
    // An empty region would otherwise pass, since its count of 0 equals its size of 0.
    if (region.isEmpty() || ! getArea().contains (region))
        return false;
    return countPixels (region, colour, tolerance) == region.getWidth() * region.getHeight();
}

bool Snapshot::regionContains (juce::Rectangle<int> region, juce::Colour colour, int tolerance) const
{
    return countPixels (region, colour, tolerance) > 0;
}

int Snapshot::countDistinctColours (juce::Rectangle<int> region) const
{
    // Alpha is part of the key, so equal RGB with different alpha counts as two colours.
    std::set<juce::uint32> seen;
    forEachPixel (region, [&] (juce::Colour c) { seen.insert (c.getARGB()); });
    return (int) seen.size();
}

juce::Rectangle<int> Snapshot::boundsOfPixelsOtherThan (juce::Colour background, int tolerance) const
{
    // Stays empty when the whole image matches the background. With an origin of (10, 20), odd
    // pixels at image (1, 1) and (4, 2) give x 11, y 21, width 4, height 2.
    juce::Rectangle<int> bounds;
    bool any = false;
    const juce::Image::BitmapData data (image_, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image_.getHeight(); ++y)
        for (int x = 0; x < image_.getWidth(); ++x)
            if (! coloursMatch (data.getPixelColour (x, y), background, tolerance))
            {
                const juce::Rectangle<int> pixel (x + origin_.x, y + origin_.y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    return bounds;
}

juce::File Snapshot::saveAsPng (const juce::File& file) const
{
    return writePng (file, image_);
}

bool Snapshot::coloursMatch (juce::Colour a, juce::Colour b, int tolerance) noexcept
{
    // The tolerance is inclusive and holds for each channel separately, alpha too: with 2, 100
    // matches 102 but not 103.
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
        && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

juce::String Snapshot::describe (juce::Colour colour)
{
    // Alpha comes first, so opaque red reads "ffff0000".
    return colour.toDisplayString (true).toLowerCase();
}
} // namespace testsupport
