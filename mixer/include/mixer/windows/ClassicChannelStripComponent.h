#pragma once

#include <JuceHeader.h>

/** What a classic strip container needs of the strips a product factory builds for it
    (mono, stereo or talkback): a component that says where the stereo-link button goes. */
class ClassicChannelStripComponent : public juce::Component
{
public:
    using juce::Component::Component;

    /** The y at which the container places its link button over this strip. */
    virtual int getLinkButtonY() const = 0;
};
