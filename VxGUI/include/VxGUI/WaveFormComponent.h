#pragma once

#include <JuceHeader.h>

#include <vector>

namespace gui
{
/** The waveform of an impulse response read back from a unit, or, when there is nothing to
    draw, a text saying why.

    The owner writes the samples and the status, then calls updatePath(). The drawing covers
    the whole length of the impulse response: up to `maximumSamples` samples from the start
    offset, followed by zeros, scaled so that the impulse response's peak reaches the edges. */
class WaveFormComponent : public juce::Component
{
public:
    /** What the status shows while there is nothing to draw. */
    enum Status
    {
        noIR = 0,
        IROnMemoryCard = 3,
        IROnNoDataDravon = 4
    };

    WaveFormComponent();

    /** Rebuilds the drawing from the samples at the component's current size; repaints when
        there are samples. */
    void updatePath();

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The drawing as the last updatePath() left it, in the component's coordinates. */
    const juce::Path& getPath() const noexcept { return path_; }

    /** The text paint() shows for the current status while the path is empty (empty for the
        statuses that show nothing). */
    juce::String getStatusText() const;

    /** One signed value per sample, in the unit's scale. */
    std::vector<int> samples;
    /** 0 no impulse response, 3 on the memory card, 4 no data from the unit; 1 and 2 show
        nothing. */
    int status = noIR;
    /** How many samples are drawn at most; the rest of the length is drawn as zeros. */
    int maximumSamples = 4096;
    /** A positive offset skips that many samples, a negative one shifts the drawing right by
        that many zeros. */
    int startOffset = 0;

private:
    juce::Path path_;
    const juce::String noIRMessage_;
    const juce::String memoryCardMessage_;
    const juce::String noDataMessage_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveFormComponent)
};
} // namespace gui
