#pragma once

#include <JuceHeader.h>

/** One strip of the modern window (mono, stereo or talkback): what every strip offers to the
    window content. */
class ModernChannelStripComponent : public juce::Component
{
public:
    explicit ModernChannelStripComponent (const juce::String& componentName) : juce::Component (componentName) {}

    /** Binds the strip to the mix nodes of mix `mixIndex` (0 the main mix, then the cues). */
    virtual void setMixNodeView (int mixIndex) = 0;
    /** Shows the channel's kind line under its name, or the name alone. */
    virtual void showChannelInfo (bool show) = 0;
};
