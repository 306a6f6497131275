#pragma once

#include <mixer/gui/PictureButton.h>

/** The SAVE picture button; it looks the same whether toggled or not. Drawn 120 x 60. */
class LargeSaveButton : public PictureButton<juce::Button>
{
public:
    explicit LargeSaveButton (const juce::String& unused = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LargeSaveButton)
};
