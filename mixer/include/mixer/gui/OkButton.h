#pragma once

#include <mixer/gui/ModifierKeyButton.h>
#include <mixer/gui/PictureButton.h>

/** The OK picture button of the dialogs; it also tells its modifier-key listeners the keys
    held. Drawn 120 x 60. */
class OkButton : public PictureButton<ModifierKeyButton>
{
public:
    explicit OkButton (const juce::String& unused = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OkButton)
};
