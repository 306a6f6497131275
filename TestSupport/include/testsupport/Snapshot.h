#pragma once

#include <JuceHeader.h>
#include <functional>

namespace testsupport
{
/** What a component shows, as Component::createComponentSnapshot paints it, with the probes
    GUI tests need: single pixels, region colours, pixel counts and the bounds of what was
    drawn. Positions are in the coordinates of the component (also for a snapshot of part of
    it). Colours are compared per channel (alpha, red, green, blue) within a tolerance.

    Tests check what matters in a region, never a whole picture against a stored file;
    saveAsPng() is there to look at a picture while writing a test. Works without a display. */
class Snapshot
{
public:
    /** The whole component with its children at scale 1. */
    explicit Snapshot (juce::Component& component);

    /** A part of the component (its coordinates) at scale 1. */
    Snapshot (juce::Component& component, juce::Rectangle<int> area);

    /** An image taken elsewhere, whose top-left pixel stands at `origin`. */
    explicit Snapshot (juce::Image image, juce::Point<int> origin = {});

    /** What the X display shows now in the area of the screen (as a user sees it, whichever
        window lies on top there); positions are then screen coordinates. An empty snapshot
        when the area cannot be read. */
    static Snapshot ofScreen (juce::Rectangle<int> area);

    const juce::Image& getImage() const noexcept { return image_; }

    /** The area of the component the snapshot covers. */
    juce::Rectangle<int> getArea() const noexcept { return { origin_.x, origin_.y, image_.getWidth(), image_.getHeight() }; }

    /** Transparent black outside the snapshot. */
    juce::Colour pixelAt (int x, int y) const;
    juce::Colour pixelAt (juce::Point<int> position) const { return pixelAt (position.x, position.y); }

    /** The mean of each channel over the part of the region inside the snapshot. */
    juce::Colour averageColour (juce::Rectangle<int> region) const;

    int countPixels (juce::Rectangle<int> region, juce::Colour colour, int tolerance = 0) const;
    int countPixelsWhere (juce::Rectangle<int> region, const std::function<bool (juce::Colour)>& predicate) const;
    int countPixels (juce::Colour colour, int tolerance = 0) const { return countPixels (getArea(), colour, tolerance); }

    /** Every pixel of the region (which must lie inside the snapshot) has the colour. */
    bool regionIs (juce::Rectangle<int> region, juce::Colour colour, int tolerance = 0) const;

    /** At least one pixel of the region has the colour. */
    bool regionContains (juce::Rectangle<int> region, juce::Colour colour, int tolerance = 0) const;

    /** The number of different ARGB values in the region. */
    int countDistinctColours (juce::Rectangle<int> region) const;
    int countDistinctColours() const { return countDistinctColours (getArea()); }

    /** The smallest rectangle holding every pixel that differs from `background`; empty when
        there is none. */
    juce::Rectangle<int> boundsOfPixelsOtherThan (juce::Colour background, int tolerance = 0) const;

    /** Writes the picture as PNG (parent folders created); returns the file. */
    juce::File saveAsPng (const juce::File& file) const;

    static bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance = 0) noexcept;

    /** "ff746192": what test messages show for a colour. */
    static juce::String describe (juce::Colour colour);

private:
    template <typename Visit>
    void forEachPixel (juce::Rectangle<int> region, Visit&& visit) const;

    juce::Image image_;
    juce::Point<int> origin_;
};
} // namespace testsupport
