#pragma once

#include <JuceHeader.h>

/** Why a Next chose no firmware, for the user: the words, then what follows them as it stands
    (a path and a reason, which capitals would change); empty when it chose one. */
struct FirmwareSourceProblem
{
    juce::String message;
    juce::String keptAsGiven;

    bool isEmpty() const noexcept { return message.isEmpty(); }
};

/** What the firmware-source dialogue asks of its content, in either style. */
class UpdateSourceInterface
{
public:
    virtual ~UpdateSourceInterface() = default;

    /** The firmware image chosen by the last Next; empty when none was (or the download
        failed). */
    virtual juce::String getFilePath() = 0;

    /** Why the last Next chose no firmware; empty when it chose one. */
    virtual FirmwareSourceProblem getProblem() { return {}; }
};
