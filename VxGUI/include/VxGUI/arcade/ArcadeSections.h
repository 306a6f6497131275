#pragma once

#include <VxGUI/FrontPanelSection.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <array>
#include <optional>

namespace gui
{
class IntParameterThresholdedImage;

namespace arcade
{
/** The boost switch of one channel; its mockup ("boost_a.vxcd" for channel 0, "boost_b.vxcd"
    for the others) is chosen once, by the parameter "channel" at construction. Takes the
    bounds of its child "background". */
class Boost : public ParameterSetComponent
{
public:
    Boost (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
};

/** The compressor of one channel ("compressor.vxcd"), with the bounds of its "background". */
class CompressorArcade : public ParameterSetComponent
{
public:
    CompressorArcade (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
};

/** A section built from the given mockup, with the bounds of its child "background". */
class MockupSection : public ParameterSetComponent
{
public:
    MockupSection (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup,
                   const juce::String& sectionName);
};

class Contour : public MockupSection
{
public:
    Contour (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup);
};

class DistancePanel : public MockupSection
{
public:
    DistancePanel (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup);
};

class ToneSelector : public MockupSection
{
public:
    ToneSelector (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup);
};

/** The harmonics section ("harmonics.vxcd"): its child "background_destroy" shows while
    "linked-data/destroy" is 1, its child "background" otherwise. */
class Harmonics : public ParameterSetComponent
{
public:
    Harmonics (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);

    /** Applies the background switch for the current value. */
    void updateVisibility();

private:
    model::NumericalParameter<int>* harmonics_ = nullptr;
    common::ObserverFunction<model::ParameterValueChangedEvent> parameterValueChanged_;
};

/** The rack behind the master level: its picture and the VU frame lamp. Draws nothing itself. */
class Background : public ParameterSetComponent
{
public:
    Background (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
    void paint (juce::Graphics&) override {}
};

/** The parts of the VU meter that move: the needle and the clip lamp. Draws nothing itself. */
class VuMeterMovingParts : public ParameterSetComponent
{
public:
    VuMeterMovingParts (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
    void paint (juce::Graphics&) override {}
};

/** The master level: from the given mockup (bounds of its "background"), or, for an empty
    mockup name, built in code: rack, VU meter with its frame and clip lamps, mute button and
    level fader. */
class MasterLevel : public ParameterSetComponent
{
public:
    /** Where the code-built VU meter sits in the section. */
    static constexpr int vuX = 25, vuY = 32;

    MasterLevel (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup);
    void paint (juce::Graphics&) override {}

private:
    void buildInCode();
};

/** The power amplifier: from the given mockup (sized to its children), or, for an empty mockup
    name, built in code: background, lit and dark tubes in their window and the on-off knob. */
class PowerAmplifier : public ParameterSetComponent
{
public:
    /** The tube window of the code-built background: the tubes' left edge and vertical box. */
    static constexpr int tubeBoxX = 165, tubeBoxY = 16, tubeBoxWidth = 144, tubeBoxHeight = 74;

    PowerAmplifier (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup);

    /** Where a tube picture of that size goes: left edge on the box, centred in its height;
        (0, 0) for an empty picture. */
    static juce::Point<int> tubePosition (int imageWidth, int imageHeight) noexcept;

private:
    void buildInCode();
};

/** The input level meter: nine level lamps over "volume" and a clip lamp over "clipping". */
class InputMonitor : public ParameterSetComponent, public frontpanel::LevelLamps
{
public:
    static constexpr const auto& thresholds = frontpanel::levelLampThresholds;
    static constexpr const auto& colours = frontpanel::levelLampColours;

    InputMonitor (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
};

/** The preset level: the rack picture and a fader on "arcade/output-level". */
class PresetLevel : public ParameterSetComponent
{
public:
    PresetLevel (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
};
} // namespace arcade
} // namespace gui
