#pragma once

#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/gui/ComponentMouseEvent.h>
#include <mixer/gui/HistoryMeter.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/ModernCombinedMeterComponent.h>
#include <mixer/gui/ModernMeterComponent.h>
#include <mixer/gui/ModernSlider.h>
#include <mixer/gui/RestrictableLabel.h>
#include <mixer/gui/utility/ComponentAnimatorExtended.h>

#include <array>
#include <functional>

namespace MixMasterView
{
enum State
{
    collapsed = 0,
    expanded = 1
};
} // namespace MixMasterView

/** One strip of the master section: a stereo mix (main or cue) with its editable name, its
    title, a cue-solo button (cue mixes, with a monitor controller), a level knob (cue
    outputs), a meter per channel, a scrolling history and, while collapsed, a thin level
    line. Collapsed it is 100 pixels high, expanded 253; the section animates the height and
    the strip moves and fades its children over timed steps, fades its name to the mix's
    colour and lets its background follow the height. A click on a collapsed strip asks the
    section to select it. */
class MixMasterComponent : public juce::Component,
                           public ComponentMouseEvent::Listener,
                           public juce::Slider::Listener,
                           public ModifierKeyButton::Listener,
                           public MixerOutputChannelModel::Listener,
                           public MonitorControllerModel::Listener,
                           public juce::Label::Listener,
                           private juce::Timer
{
public:
    static constexpr int width = 220;
    static constexpr int collapsedHeight = 100;
    static constexpr int expandedHeight = 253;
    static constexpr int fadeIntervalMs = 50;
    static constexpr int nameMaxLength = 16;
    static const char* const nameCharacters;

    /** The animated children, in the order of the layout table and the steps. */
    enum Child
    {
        soloChild,
        nameChild,
        typeChild,
        knobChild,
        leftMeterChild,
        rightMeterChild,
        historyChild,
        lineChild,
        numChildren
    };

    /** `monitor` may be null; `onSelect` is called with the height the strip asks for. */
    MixMasterComponent (MixerOutputChannelModel* left, MixerOutputChannelModel* right, MonitorControllerModel* monitor,
                        std::function<void (int)> onSelect);
    ~MixMasterComponent() override;

    /** Collapses or expands with the animated transition; the current state does nothing. */
    void setViewState (MixMasterView::State);
    MixMasterView::State getViewState() const noexcept { return viewState; }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    void labelTextChanged (juce::Label*) override;
    void parameterChanged (MixerOutputChannelModel*, MixerOutputChannelModel::Parameter, const juce::var&) override;
    void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) override {}
    void parameterChanged (MonitorControllerModel::Parameter, int, const juce::var&) override;
    void sliderValueChanged (juce::Slider*) override;

    /** One step of the name fade (the 50 ms timer). */
    void timerCallback() override;

    //==============================================================================
    bool hasSoloButton() const noexcept { return soloButton.getParentComponent() == this; }
    bool hasLevelKnob() const noexcept { return levelKnob.getParentComponent() == this; }
    bool isFading() const noexcept { return isTimerRunning(); }
    double getFadePosition() const noexcept { return fadePosition; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    juce::Colour getNameColour() const { return nameLabel.findColour (juce::Label::textColourId); }
    juce::Rectangle<int> getLayout (Child child, MixMasterView::State state) const;
    juce::Component& getChild (Child);

    RestrictableLabel& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getTypeLabel() noexcept { return typeLabel; }
    IlluminatedButton& getSoloButton() noexcept { return soloButton; }
    ModernSlider& getLevelKnob() noexcept { return levelKnob; }
    ModernCombinedMeterComponent& getLeftMeter() noexcept { return leftMeter; }
    ModernCombinedMeterComponent& getRightMeter() noexcept { return rightMeter; }
    ModernMeterComponent& getLineMeter() noexcept { return lineMeter; }
    HistoryMeter& getHistoryMeter() noexcept { return historyMeter; }
    utility::ComponentAnimatorExtended& getAnimator() noexcept { return animator; }

private:
    void makeMetersTransparent();
    void restoreOpacity();
    juce::Colour mixColour() const;
    void setNameFont (bool bold);
    void showNameColour();

    MixerOutputChannelModel* leftOutput;
    MixerOutputChannelModel* rightOutput;
    MonitorControllerModel* monitor;
    RestrictableLabel nameLabel;
    juce::Label typeLabel;
    IlluminatedButton soloButton;
    ModernSlider levelKnob;
    ModernCombinedMeterComponent leftMeter, rightMeter;
    ModernMeterComponent lineMeter;
    HistoryMeter historyMeter;
    utility::ComponentAnimatorExtended animator;
    MixMasterView::State viewState = MixMasterView::collapsed;
    std::array<std::array<juce::Rectangle<int>, 2>, numChildren> layout;
    std::function<void (int)> selectCallback;
    juce::Colour backgroundColour;
    juce::Colour expandedBackgroundColour;
    juce::ColourGradient nameColours;
    double fadePosition = 0.0;
    utility::ComponentAnimatorExtended::Schedule stepsToCollapsed, stepsToExpanded;
    std::array<bool, 2> metersMadeTransparent { false, false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixMasterComponent)
};
