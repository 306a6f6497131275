#pragma once

#include <JuceHeader.h>

/** The classic strips' stereo-link button: drawn at 35 x 35 from one of six pictures (stored
    at 70 x 70), two separate dots while the pair is unlinked (not toggled), one centred dot
    while it is linked (toggled), each with a hover and a pressed variant. */
class ChannelLinkButton : public juce::Button
{
public:
    static constexpr int drawnSize = 35;

    ChannelLinkButton();

    /** The picture painted for a state; a press wins over the pointer being over it. */
    const juce::Image& pictureFor (bool toggled, bool isMouseOver, bool isButtonDown) const noexcept;

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void resized() override {}

private:
    enum Picture
    {
        unlinkedNormal,
        unlinkedOver,
        unlinkedDown,
        linkedNormal,
        linkedOver,
        linkedDown
    };

    juce::Image pictures[6];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelLinkButton)
};
