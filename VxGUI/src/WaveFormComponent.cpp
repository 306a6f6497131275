#include <VxGUI/WaveFormComponent.h>

#include <VxCommon/UserMessages.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gui
{
namespace
{
bool hasDrawableSegment (const juce::Path& path)
{
    juce::Path::Iterator it (path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo
            || it.elementType == juce::Path::Iterator::cubicTo)
            return true;
    return false;
}
} // namespace

WaveFormComponent::WaveFormComponent()
    : noIRMessage_ (common::UserMessageAccessor ("AudioComponents/IRLoader") ("noIR")),
      memoryCardMessage_ (common::UserMessageAccessor ("AudioComponents/IRLoader") ("IROnMemoryCard")),
      noDataMessage_ (common::UserMessageAccessor ("AudioComponents/IRLoader") ("IROnNoDataDravon"))
{
    path_.setUsingNonZeroWinding (true);
}

juce::String WaveFormComponent::getStatusText() const
{
    switch (status)
    {
        case 1:
        case 2: return {};
        case IROnMemoryCard: return memoryCardMessage_;
        case IROnNoDataDravon: return noDataMessage_;
        default: return noIRMessage_;
    }
}

void WaveFormComponent::updatePath()
{
    path_.clear();
    if (samples.empty())
        return;

    // Sizes in 64 bits: an offset or maximum near the limits of int must not wrap around.
    const auto n = static_cast<long long> (samples.size());
    const long long pad = std::min (n, startOffset < 0 ? -static_cast<long long> (startOffset) : 0LL);
    const long long start = startOffset > 0 ? static_cast<long long> (startOffset) : 0LL;
    const long long count = std::max (0LL, std::min (static_cast<long long> (std::max (0, maximumSamples)), n - pad - start));

    // The peak of the whole impulse response, not only of the drawn part, so that the scale
    // does not change with the window.
    const auto [smallest, largest] = std::minmax_element (samples.begin(), samples.end());
    const double peak = std::max (std::abs (static_cast<double> (*smallest)), std::abs (static_cast<double> (*largest)));

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    // Value v at (peak - v) * height / (2 * peak); with every sample 0 there is no scale, and
    // the zero line is drawn through the middle.
    auto yFor = [&] (long long k) {
        double value = 0.0;
        if (k >= pad && k < pad + count)
            value = samples[static_cast<size_t> (start + k - pad)];
        if (peak <= 0.0)
            return height * 0.5f;
        return static_cast<float> ((peak - value) * height / (2.0 * peak));
    };

    if (n == 1)
    {
        // A single sample has no length to spread over: a short mark in the middle at its height.
        const auto y = yFor (0);
        const auto x = width * 0.5f;
        path_.startNewSubPath (x - 1.0f, y);
        path_.lineTo (x + 1.0f, y);
    }
    else
    {
        path_.preallocateSpace (static_cast<int> (3 * n));
        const auto xScale = static_cast<double> (width) / static_cast<double> (n - 1);
        path_.startNewSubPath (0.0f, yFor (0));
        for (long long k = 1; k < n; ++k)
            path_.lineTo (static_cast<float> (static_cast<double> (k) * xScale), yFor (k));
    }

    repaint();
}

void WaveFormComponent::resized()
{
    updatePath();
}

void WaveFormComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);

    if (hasDrawableSegment (path_))
    {
        g.strokePath (path_, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }

    g.setFont (juce::Font (32.0f, juce::Font::plain));
    g.drawText (getStatusText(), getLocalBounds(), juce::Justification::centred, true);
}
} // namespace gui
