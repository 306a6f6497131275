#pragma once

#include <mixer/gui/IlluminatedButton.h>

/** The stereo-link switch: an illuminated button, a third and a half of the width, on a
    horizontal line. Clicking does not toggle it; its owner does. */
class ModernLinkButton : public juce::Component
{
public:
    ModernLinkButton();

    IlluminatedButton& getButton() noexcept { return *button; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<IlluminatedButton> button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernLinkButton)
};
