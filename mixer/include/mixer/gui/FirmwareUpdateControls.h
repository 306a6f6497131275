#pragma once

#include <JuceHeader.h>

/** The states both firmware-update contents go through, over their own controls: ready
    (Update and Cancel, an empty bar), updating ("INITIALISING" until the first progress
    above 0), then complete or failed with OK in Update's place. */
class FirmwareUpdateControls
{
public:
    FirmwareUpdateControls (double& progress, juce::ProgressBar& bar, juce::Button& cancel, juce::Button& update,
                            juce::Button& ok);

    void setUpdateButtonEnabled (bool);
    void setCancelButtonEnabled (bool);
    void setFailed();
    void setUpdating();
    void setProgress (double);
    void setComplete();

private:
    void finish (const juce::String& text);

    double& progress;
    juce::ProgressBar& bar;
    juce::Button& cancel;
    juce::Button& update;
    juce::Button& ok;
};
