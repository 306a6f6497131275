#pragma once

#include <mixer/gui/PictureButton.h>

/** The cross picture button that deletes. Drawn 40 x 40. */
class DeleteButton : public PictureButton<juce::Button>
{
public:
    explicit DeleteButton (const juce::String& unused = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteButton)
};
