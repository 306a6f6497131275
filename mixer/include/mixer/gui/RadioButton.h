#pragma once

#include <mixer/gui/PictureButton.h>

/** A small round knob that shows a choice. Drawn 25 x 25. */
class RadioButton : public PictureButton<juce::Button>
{
public:
    RadioButton();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButton)
};
