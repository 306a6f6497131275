#pragma once

#include <JuceHeader.h>

/** What the firmware-source dialogue asks of its content, in either style. */
class UpdateSourceInterface
{
public:
    virtual ~UpdateSourceInterface() = default;

    /** The firmware image chosen by the last Next; empty when none was (or the download
        failed). */
    virtual juce::String getFilePath() = 0;

    /** Why the last Next chose no firmware, in words for the user; empty when it chose one. */
    virtual juce::String getProblem() { return {}; }
};
