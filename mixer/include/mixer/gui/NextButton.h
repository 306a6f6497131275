#pragma once

#include <mixer/gui/PictureButton.h>

/** The NEXT picture button of the dialogs; a press shows it lit. Drawn 120 x 60. */
class NextButton : public PictureButton<juce::Button>
{
public:
    explicit NextButton (const juce::String& unused = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NextButton)
};
