#pragma once

#include <mixer/gui/ButtonPictures.h>

/** A button drawn as one of its state pictures (at twice the drawn size), chosen by its
    rule; its text is not drawn. Base is juce::Button or a kind of it. */
template <typename Base>
class PictureButton : public Base
{
public:
    PictureButton (const juce::String& componentName, int width, int height, ButtonPictures::Rule ruleToUse,
                   ButtonPictures picturesToUse)
        : Base (componentName), drawnWidth (width), drawnHeight (height), rule (ruleToUse),
          pictures (std::move (picturesToUse))
    {
        this->setSize (drawnWidth, drawnHeight);
    }

    const ButtonPictures& getPictures() const noexcept { return pictures; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        pictures.draw (g, ButtonPictures::choose (rule, this->getToggleState(), highlighted, down), drawnWidth,
                       drawnHeight);
    }

    void resized() override {}

private:
    const int drawnWidth;
    const int drawnHeight;
    const ButtonPictures::Rule rule;
    const ButtonPictures pictures;
};
