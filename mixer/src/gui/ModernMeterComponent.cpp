/*
 * Shows a level in decibels as a segmented bar, with a held peak mark in style 0. pushLevel
 * gathers the loudest value between ticks, and timerCallback turns it into positions with a steady
 * fall and repaints only on a visible change. resized() renders the full bar once into an image,
 * and paint() reveals the part up to the drawn level. The state to keep in step is the pair of
 * drawn positions, which paint() uses instead of the latest ones.
 */
#include <mixer/gui/ModernMeterComponent.h>

namespace
{
constexpr float floorDecibels = -66.0f;
constexpr float fallPerTick = 2.0f;
constexpr int peakHoldTickCount = 50; // two seconds
constexpr float peakFallPerTick = 0.02f;
// In positions from 0 to 1, so 0.01 is 0.66 dB. One tick of either fall is larger and therefore
// gets drawn.
constexpr float repaintThreshold = 0.01f;
} // namespace

ModernMeterComponent::ModernMeterComponent (ModernMeterstyle styleToUse)
    : showsPeak (styleToUse == 0), style (styleToUse)
{
    setName ("Modern Meter Component");
    MeterTimer::getInstance()->addListener (this);
    // An opaque component must cover its whole bounds in paint(), as nothing behind it is drawn.
    setOpaque (true);
}

ModernMeterComponent::~ModernMeterComponent()
{
    // The timer is shared between meters, so it must not keep a pointer to this one.
    MeterTimer::getInstance()->removeListener (this);
}

// The first value after a tick replaces the old one, and later values can only raise it, so a
// short burst between ticks is not lost. With no new value, the last one stands.
void ModernMeterComponent::pushLevel (float decibels)
{
    if (resetPending)
    {
        inputLevel = decibels;
        resetPending = false;
    }
    else
    {
        inputLevel = juce::jmax (inputLevel, decibels);
    }
}

float ModernMeterComponent::positionOf (float decibels)
{
    // Maps -66 to 0, -33 to 0.5 and 0 to 1. Levels above 0 dB give more than 1, as there is no
    // upper limit here.
    return decibels < floorDecibels ? 0.0f : (decibels - floorDecibels) / -floorDecibels;
}

void ModernMeterComponent::timerCallback()
{
    auto atRest = false;
    if (inputLevel >= displayedLevel)
    {
        // Rises are immediate while falls take 2 dB a tick, so silence after 0 dB needs 33 ticks
        // to reach the floor.
        displayedLevel = inputLevel;
    }
    else if (displayedLevel > floorDecibels)
    {
        displayedLevel -= fallPerTick;
    }
    else
    {
        displayedLevel = floorDecibels;
        if (peakPosition <= 0.0f)
        {
            // Resting at the floor with no peak to move: nothing to draw.
            resetPending = true;
            return;
        }
        // The level is down but the peak mark still has to fall, so the tick goes on.
        atRest = true;
    }

    levelPosition = atRest ? 0.0f : positionOf (displayedLevel);

    if (showsPeak)
    {
        if (levelPosition >= peakPosition)
        {
            peakPosition = levelPosition;
            peakHoldTicks = peakHoldTickCount;
        }
        else if (peakHoldTicks > 0)
        {
            --peakHoldTicks;
        }
        else if (peakPosition > 0.0f)
        {
            // The last step may end just below 0, which the resting test above accepts through its
            // <=.
            peakPosition -= peakFallPerTick;
        }
    }

    if (std::abs (peakPosition - drawnPeak) > repaintThreshold || std::abs (levelPosition - drawnLevel) > repaintThreshold)
    {
        drawnPeak = peakPosition;
        drawnLevel = levelPosition;
        repaint();
    }

    resetPending = true;
}

void ModernMeterComponent::resized()
{
    const auto low = findColour (ZoModernLookAndFeel::meterLowColourId);
    const auto mid = findColour (ZoModernLookAndFeel::meterMidColourId);
    const auto high = findColour (ZoModernLookAndFeel::meterHighColourId);
    const auto width = getWidth();
    const auto height = getHeight();

    if (style == 0)
        gradient = juce::ColourGradient (low, 0.0f, (float) height, high, 0.0f, 0.0f, false);
    else
        gradient = juce::ColourGradient (low, 0.0f, 0.0f, high, (float) width, 0.0f, false);
    // Measured from the low end: in a bar 100 high, mid lies at y = 60.
    gradient.addColour (0.4, mid);

    if (width <= 0 || height <= 0)
    {
        // An image needs a real size. Left invalid, it makes paint() skip the drawing.
        segmentImage = {};
        return;
    }

    segmentImage = juce::Image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (segmentImage);
    g.setGradientFill (gradient);
    g.fillAll();

    // Covers every second pixel row or column, which leaves lit segments one pixel thick.
    g.setColour (findColour (ZoModernLookAndFeel::meterBackgroundColourId));
    if (style == 0)
        for (int y = 0; y < height; y += 2)
            g.fillRect (0, y, width, 1);
    else
        for (int x = 0; x < width; x += 2)
            g.fillRect (x, 0, 1, height);
}

void ModernMeterComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    auto* modern = dynamic_cast<ZoModernLookAndFeel*> (&getLookAndFeel());
    if (segmentImage.isValid())
    {
        // The mask hides the picture beyond the level: only what shows is drawn.
        juce::Graphics::ScopedSaveState state (g);
        if (modern == nullptr || g.reduceClipRegion (ZoModernLookAndFeel::litMeterArea (getWidth(), getHeight(), drawnLevel, style)))
            g.drawImageAt (segmentImage, 0, 0);
    }

    if (modern != nullptr)
        modern->drawLevelMeter (g, getWidth(), getHeight(), drawnLevel, drawnPeak, gradient, style);
}
