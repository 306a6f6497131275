#pragma once

#include <mixer/gui/PictureButton.h>

/** The folder picture button that opens a file chooser. Drawn 40 x 45. */
class BrowseButton : public PictureButton<juce::Button>
{
public:
    explicit BrowseButton (const juce::String& unused = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowseButton)
};
