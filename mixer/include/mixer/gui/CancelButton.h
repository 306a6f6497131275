#pragma once

#include <mixer/gui/PictureButton.h>

/** The CANCEL picture button of the dialogs; a press shows it lit. Drawn 120 x 60. */
class CancelButton : public PictureButton<juce::Button>
{
public:
    explicit CancelButton (const juce::String& unused = {});

    /** The same button captioned LATER (named "Later Button"): a notice declined for now. */
    struct Later
    {
    };
    explicit CancelButton (Later);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CancelButton)
};
