#pragma once

#include <mixer/gui/PictureButton.h>

/** The UPDATE picture button of the firmware dialogs. Drawn 120 x 60. */
class UpdateButton : public PictureButton<juce::Button>
{
public:
    explicit UpdateButton (const juce::String& unused = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateButton)
};
