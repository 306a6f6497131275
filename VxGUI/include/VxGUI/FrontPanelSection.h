#pragma once

#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <JuceHeader.h>

#include <array>

namespace gui
{
class BackgroundImage;
class IntParameterThresholdedImage;
}

namespace gui::frontpanel
{
/** The level lamps of the input meters, from the loudest down: the value each lights at and
    its colour (the colour names the lamp's picture). */
inline constexpr std::array<int, 9> levelLampThresholds { 190, 170, 110, 80, 70, 60, 30, 10, 3 };
inline constexpr std::array<const char*, 9> levelLampColours { "yellow", "yellow", "yellow", "yellow", "green",
                                                               "green",  "green",  "green",  "green" };

/** What the front-panel sections share while they build themselves: a section that misses a
    child of its mockup or a parameter of its set logs the section, the mockup and the name,
    and builds the rest without that piece. */
class SectionBuilder
{
public:
    /** section names the class in log lines; mockup is the mockup's file name (empty for a
        section built in code). */
    SectionBuilder (ParameterSetComponent& component, juce::String section, juce::String mockup = {});

    /** Builds the mockup (the section's resource folder, then its file name) into the section. */
    void buildMockup();

    /** The integer parameter at the path of the section's set; null, logged, when there is none. */
    model::NumericalParameter<int>* findIntParameter (const juce::String& path) const;

    /** The child at the path of the section; null, logged, when there is none. */
    juce::Component* findChild (const juce::String& path) const;

    template <class T>
    T* findChildAs (const juce::String& path) const
    {
        auto* child = findChild (path);
        if (child == nullptr)
            return nullptr;
        auto* typed = dynamic_cast<T*> (child);
        if (typed == nullptr)
            logMissing ("the child \"" + path + "\" is not of the kind the section needs");
        return typed;
    }

    /** Adds the picture (a file of the section's folder) at (0, 0); the section takes its
        bounds. */
    BackgroundImage& addBackgroundPicture (const juce::String& name);

    /** The section takes the position and size of the child "background". */
    void takeBoundsOfBackground();

    /** The section goes to (0, 0) with the size of the child "background". */
    void takeSizeOfBackground();

    void logMissing (const juce::String& what) const;

private:
    ParameterSetComponent& component_;
    juce::String section_;
    juce::String mockup_;
};

/** The lamps of a level meter: the level lamps from the loudest down, and the clip lamp. */
class LevelLamps
{
public:
    /** The level lamp of row i (0 the loudest), or null when it could not be built. */
    IntParameterThresholdedImage* getLevelLamp (int i) const noexcept { return levelLamps_[(size_t) i]; }
    IntParameterThresholdedImage* getClipLamp() const noexcept { return clipLamp_; }

protected:
    std::array<IntParameterThresholdedImage*, 9> levelLamps_ {};
    IntParameterThresholdedImage* clipLamp_ = nullptr;
};

/** The value after v, stepping forwards or backwards through min..max and wrapping around at
    either end. */
int stepWrapped (int value, int min, int max, bool forward) noexcept;

/** Steps the parameter one value, wrapping around. */
void stepParameter (model::NumericalParameter<int>& parameter, bool forward);

/** The horizontal distance of a swipe, rounded to whole pixels. */
int swipeDistance (const juce::MouseEvent& e);
} // namespace gui::frontpanel
