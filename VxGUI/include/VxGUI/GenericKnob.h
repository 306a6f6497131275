#pragma once

#include <VxGUI/FlexConstraintProvider.h>
#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/editors/ScreenOffsetParameterEditor.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace gui
{
class HeadUpDisplay;

/** The rotary control of the front panels: a film strip (all positions of the knob stacked
    vertically, the frame size in its file name as "_<W>x<H>.", else 100 x 100) drawn one frame
    at a time, bound to one parameter through a screen-offset editor. Dragging vertically turns
    it (measured from where the drag began), the wheel steps it, a double click resets it; the
    head-up display shows the value while the pointer is over it or a drag runs.

    A strip without frames, a frame height of 0 or a screen range of 0 draw nothing; the knob
    still edits. Message thread only. */
class GenericKnob : public juce::Component, public FlexConstraintProvider
{
public:
    /** The film strip and disabled picture (empty for none) are resource paths. */
    GenericKnob (model::Parameter& parameter, const juce::String& filmStripPath, const juce::String& disabledImagePath,
                 int screenRange);
    ~GenericKnob() override;

    /** Called with the knob after every change of the parameter's value. */
    std::function<void (const GenericKnob&)> onValueChange;

    /** Makes the editor the knob's (the old one goes), initialised with the knob's parameter and
        screen range; the drag origin follows it. A null editor changes nothing. */
    void setEditor (std::unique_ptr<ScreenOffsetParameterEditor> editor);

    /** The same with the editor registered under the name; false, logged, when there is none. */
    bool setEditor (const juce::String& registeredName);

    ScreenOffsetParameterEditor& getEditor() const noexcept { return *editor_; }
    model::Parameter& getParameter() const noexcept { return parameter_; }
    int getScreenRange() const noexcept { return screenRange_; }
    /** The offset the current (or next) drag is measured from. */
    int getScreenOffset() const noexcept { return screenOffset_; }
    int getFrameCount() const noexcept { return frameCount_; }
    juce::Point<int> getFrameSize() const noexcept { return frameSize_; }
    bool isDragging() const noexcept { return dragging_; }
    const juce::Image& getFilmStrip() const noexcept { return filmStrip_; }

    /** The frame size a film-strip path names (its last "_<W>x<H>." part), else 100 x 100. */
    static juce::Point<int> frameSizeFromPath (const juce::String& filmStripPath);

    float getFlexGrowValue() const override { return 3.0f; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;

protected:
    /** Called after every value change, before onValueChange. */
    virtual void valueChanged() {}

private:
    void startDrag();
    void drag (const juce::MouseEvent& e);
    void endDrag();
    void parameterChanged();
    void detachHeadUpDisplay();
    void setActiveCursor();

    model::Parameter& parameter_;
    juce::Image filmStrip_;
    juce::Image disabledImage_;
    int screenOffset_ = 0;
    int screenRange_;
    int frameCount_ = 0;
    juce::Point<int> frameSize_;
    bool dragging_ = false;
    bool normalCursorSetWhenDisabled_ = false;
    std::unique_ptr<ScreenOffsetParameterEditor> editor_;
    HeadUpDisplay* headUpDisplay_ = nullptr;
    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    VerticalSwipeGestureRecognizer gesture_;
};
} // namespace gui
