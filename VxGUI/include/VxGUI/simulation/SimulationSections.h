#pragma once

#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/FrontPanelSection.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <array>

namespace gui
{
class GenericKnob;
class IntParameterThresholdedImage;

/** The equalizer: the given mockup, at (0, 0) with the size of its child "background". */
class Equalizer : public ParameterSetComponent
{
public:
    Equalizer (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup);
};

/** The master volume: the given mockup, at (0, 0) with the size of its child "background". */
class MasterVolume : public ParameterSetComponent
{
public:
    MasterVolume (const model::ParameterSet& parameterSet, juce::String resourceFolder, const juce::String& mockup);
};

/** The preset level ("preset_level.vxcd"), with the position and size of its "background". */
class PresetLevel : public ParameterSetComponent
{
public:
    PresetLevel (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
};

/** A column of lamps: a clip lamp over "clipping" at the top, then nine level lamps over
    "volume", from the loudest down; sized to its lamps. */
class LevelBarGraph : public ParameterSetComponent, public frontpanel::LevelLamps
{
public:
    static constexpr const auto& thresholds = frontpanel::levelLampThresholds;
    static constexpr const auto& colours = frontpanel::levelLampColours;
    static constexpr int lampSpacing = 14;

    LevelBarGraph (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
};

/** The input level meter of a mono input: its picture with a level bar graph in it. */
class MonoInputMonitor : public ParameterSetComponent
{
public:
    MonoInputMonitor (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);

    LevelBarGraph& getBarGraph() const noexcept { return *barGraph_; }

private:
    LevelBarGraph* barGraph_ = nullptr;
};

/** The window over the tubes that names the simulated amplifier ("model"). While the amplifier
    is on ("on-off" not 0) the wheel and, on tablets and phones, a horizontal swipe step
    through the amplifiers, wrapping around; a tap lists them all. */
class TubeWindow : public ParameterSetComponent
{
public:
    TubeWindow (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);

    /** The user message "Common/PowerAmpNames/<n>". */
    juce::String getAmplifierName (int n) const;

    /** Lists the amplifiers in a menu; the one chosen becomes the model. */
    void selectPowerAmp();

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

    juce::Label& getLabel() const noexcept { return *label_; }
    const HorizontalSwipeGestureRecognizer& getSwipeRecognizer() const noexcept { return swipeGestureRecognizer_; }

private:
    bool isOn() const;
    void swiped (const juce::MouseEvent& e);
    void showAmplifierName();

    model::NumericalParameter<int>* amplifier_ = nullptr;
    model::NumericalParameter<int>* onOff_ = nullptr;
    juce::Label* label_ = nullptr;
    common::ObserverFunction<model::ParameterValueChangedEvent> onAmplifierChanged_;
    HorizontalSwipeGestureRecognizer swipeGestureRecognizer_;
    TapAndClickGestureRecognizer tapGestureRecognizer_;
};

namespace simulation
{
/** The compressor of a channel ("compressor.vxcd"), sized to its children. */
class Compressor : public ParameterSetComponent
{
public:
    Compressor (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
};

/** The exciter of a channel ("exciter.vxcd"), sized to its children. */
class Exciter : public ParameterSetComponent
{
public:
    Exciter (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder);
};

/** The power amplifier of the simulation: its mockup, a tube window in the mockup's
    placeholder "tube-window", and the presence knob ("buttons/presence") shown only for the
    models above 3. */
class PowerAmplifier : public ParameterSetComponent
{
public:
    PowerAmplifier (const model::ParameterSet& parameterSet, const juce::String& resourceFolder, const juce::String& mockup);

    TubeWindow* getTubeWindow() const noexcept { return tubeWindow_; }

private:
    model::NumericalParameter<int>* model_ = nullptr;
    common::ObserverFunction<model::ParameterValueChangedEvent> presenceFollowsModel_;
    TubeWindow* tubeWindow_ = nullptr;
};
} // namespace simulation
} // namespace gui
