#pragma once

#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

#include <functional>
#include <list>

namespace gui
{
/** The name of a variant of a picture: the suffix goes before the extension, which starts at
    the last "." unless that is the first character ("close.png" + "_over" = "close_over.png");
    a name without extension gets the suffix appended ("close" + "_over" = "close_over"). */
juce::String getImageVariantName (const juce::String& imageName, const juce::String& suffix);

/** One picture, stretched to the component. */
class BackgroundImage : public juce::Component
{
public:
    /** Decides whether a point falls on an opaque part of the picture. */
    struct PixelTester
    {
        /** (x, y) in the coordinates of component (the screen for null): true when it lies in
            the image widget on a pixel of alpha 127 or more. */
        static bool hitTest (const juce::Component* component, int x, int y, const BackgroundImage& image);
    };

    /** Loads the picture of the address and takes its size; an empty address shows nothing
        and stays 0 by 0. */
    explicit BackgroundImage (const common::URIInfo& uri);

    /** The same for "resource://" + resourcePath. */
    explicit BackgroundImage (const juce::String& resourcePath);
    explicit BackgroundImage (const char* resourcePath) : BackgroundImage (juce::String (resourcePath)) {}

    void setImage (const juce::String& resourcePath, bool resize);
    /** Takes the picture; with resize, also its size (0 by 0 for a null image). */
    void setImage (juce::Image image, bool resize);

    const juce::Image& getImage() const noexcept { return image_; }

    void paint (juce::Graphics& g) override;

    /** The transform that stretches a picture over the area (identity for an empty picture). */
    static juce::AffineTransform getStretchTransform (const juce::Image& image, int width, int height);

private:
    juce::Image image_;
};

/** An image button: normal, "_over" and "_down" pictures of one name (or one picture for
    all three), drawn at their own size, with the pointing hand. */
class Button : public juce::DrawableButton
{
public:
    explicit Button (juce::StringRef imageName, bool singleImage = false);
    ~Button() override;

    /** Loads the three pictures and takes the normal one's size, position kept. */
    void initializeImages (const juce::String& normal, const juce::String& over, const juce::String& down);

private:
    juce::DrawableImage normalImage_;
    juce::DrawableImage overImage_;
    juce::DrawableImage downImage_;
};

/** A label that runs a function when clicked (and never starts editing). */
class ClickableLabel : public juce::Label
{
public:
    ClickableLabel (juce::StringRef text, std::function<void()> onClick, bool underlined);

    void mouseUp (const juce::MouseEvent&) override;

private:
    std::function<void()> onClick_;
};

/** One picture whose file is chosen by a state word: "mic.png" in the state "dyn" shows
    "mic_dyn.png", in the empty state "mic.png". Keeps the size it took at construction. */
class MultiStateImage : public juce::Component
{
public:
    MultiStateImage (const std::list<juce::String>& states, juce::StringRef imagePath);

    /** Reloads the picture when the state changes. */
    void setState (const juce::String& state);
    const juce::String& getState() const noexcept { return state_; }
    const std::list<juce::String>& getStates() const noexcept { return states_; }
    const juce::Image& getImage() const noexcept { return image_; }

    /** Loads the picture of the current state and repaints; does not resize. */
    void refreshImage();

    void paint (juce::Graphics& g) override;

private:
    juce::String imagePath_;
    juce::String state_;
    juce::Image image_;
    std::list<juce::String> states_;
};
} // namespace gui
