#pragma once

#include <VxGUI/ImageWidgets.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <functional>
#include <vector>

namespace gui
{
/** An image button with a fixed number of states, one picture each: a click goes to the next
    state, the wheel steps forwards or backwards, both wrapping around. It may show a pressed
    picture while held and a picture of its own while disabled. Pictures are file names in the
    image folder. */
class MultiStateKnob : public BackgroundImage, public juce::SettableTooltipClient
{
public:
    MultiStateKnob (juce::String folder, std::vector<juce::String> stateImages, std::vector<juce::String> pressedImages,
                    juce::String disabledImage);

    /** Called with the knob after each change of state made by the user or the parameter. */
    std::function<void (const MultiStateKnob&)> onStateChange;

    /** Goes to the state (a state the knob has no picture for shows none); the state-change
        callback only with a notification. The current state changes nothing. */
    void setState (int state, juce::NotificationType notification);

    /** -1 before the first picture, and while the state asked for has no picture. */
    int getState() const noexcept { return state_; }
    int getNumStates() const noexcept { return (int) stateImages_.size(); }

    /** The folder, "/" and the file name; the file name alone without a folder. */
    juce::String getResourcePath (const juce::String& fileName) const;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;

protected:
    /** Called after every change to a state that has a picture. */
    virtual void valueChanged() {}

    /** Goes to the state (when it differs), then tells valueChanged() and, if asked, the
        callback. */
    void changeState (int state, bool notify);

private:
    bool hasState (int state) const noexcept { return state >= 0 && state < getNumStates(); }
    void showStateImage();
    void setActiveCursor();

    juce::String folder_;
    std::vector<juce::String> stateImages_;
    std::vector<juce::String> pressedImages_;
    juce::String disabledImage_;
    int state_ = -1;
    bool sized_ = false;
    bool normalCursorSetWhenDisabled_ = false;
};

/** A multi-state knob whose state is an integer parameter's value, both ways. A value without
    a picture (values come from the unit) shows none and is never written back. */
class IntParameterMultiStateKnob : public MultiStateKnob, public common::Observer<model::ParameterValueChangedEvent>
{
public:
    IntParameterMultiStateKnob (model::NumericalParameter<int>& parameter, juce::String folder,
                                std::vector<juce::String> stateImages, std::vector<juce::String> pressedImages,
                                juce::String disabledImage);

    common::observer::ObserveResult observe (const model::ParameterValueChangedEvent&) override;

protected:
    void valueChanged() override;

private:
    model::NumericalParameter<int>& parameter_;
    bool updating_ = false;
};

/** A toggle button that is on exactly when its integer parameter holds 1; a click writes 1
    over 0 and 0 over anything else. */
class IntParameterToggleButton : public juce::ToggleButton
{
public:
    IntParameterToggleButton (model::NumericalParameter<int>& parameter, const juce::String& text);

private:
    void showParameter();

    model::NumericalParameter<int>& parameter_;
    common::ObserverFunction<model::ParameterValueChangedEvent> paramChangedCallback_;
};
} // namespace gui
