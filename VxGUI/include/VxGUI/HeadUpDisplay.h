#pragma once

#include <VxModel/ParameterEditor.h>

#include <VxCommon/Observer.h>
#include <VxCommon/Timer.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace gui
{
/** The small value pop-up shown over a control while the user points at it or drags it.
    One per application, registered as a service under serviceKey; controls look it up once
    when they are built. */
class HeadUpDisplay
{
public:
    static constexpr const char* serviceKey = "gui::HeadUpDisplay";

    virtual ~HeadUpDisplay() = default;

    /** The pop-up's label while the component is the attached one, else null. */
    virtual juce::Label* getLabel (const juce::Component& component) = 0;
    virtual void setDefaultCenterPosition (juce::Point<int> position) = 0;
    /** Arms the pop-up for the component and its parameter (both non-null). */
    virtual void attachTo (juce::Component* component, model::Parameter* parameter) = 0;
    virtual void detachFrom (juce::Component* component) = 0;
    virtual void setVisible (bool shouldBeVisible) = 0;
};

/** A label over the attached control that fades in 700 ms after the control was attached
    (100 ms fade) and out when it is detached (200 ms), showing the parameter's value through
    the parameter editor of its converter type (or "DEFAULT_PARAMETER_EDITOR_<TYPE>"). While
    shown, the text follows the parameter and a click lets the user type a value.

    Detaching while the pointer is on the label leaves it shown until the pointer leaves it.
    The display listens to one control at a time and forgets a control or a parameter that is
    being deleted, so it never refers to either afterwards. Message thread only. */
class DefaultHeadUpDisplay : public HeadUpDisplay, private juce::ComponentListener
{
public:
    static constexpr int showDelayMilliseconds = 700;
    static constexpr int fadeInMilliseconds = 100;
    static constexpr int fadeOutMilliseconds = 200;
    static constexpr int labelHeight = 15;
    static constexpr int bottomMargin = 5;

    DefaultHeadUpDisplay();
    ~DefaultHeadUpDisplay() override;

    juce::Label* getLabel (const juce::Component& component) override;
    void setDefaultCenterPosition (juce::Point<int>) override {}
    void attachTo (juce::Component* component, model::Parameter* parameter) override;
    void detachFrom (juce::Component* component) override;
    void setVisible (bool shouldBeVisible) override;

    /** Whether the pop-up waits to be shown. */
    bool isDisplayPending() const { return startDisplayTimer_.isTimerRunning(); }
    juce::Component* getAttachedComponent() const noexcept { return component_; }
    model::Parameter* getAttachedParameter() const noexcept { return parameter_; }
    const model::ParameterEditor* getEditor() const noexcept { return editor_.get(); }
    /** The label, attached or not. */
    juce::Label& getLabelComponent() noexcept { return label_; }

    /** The component the label is placed in for a control: the content of the control's
        window when that is a resizable window, else the control's top-level component. */
    static juce::Component* getOutermostContainer (juce::Component& component);

private:
    /** Watches the label: leaving it (while not typing) hides a pop-up whose control has gone. */
    class LabeMouseListener : public juce::MouseListener, public juce::Label::Listener
    {
    public:
        LabeMouseListener (juce::Label& label, std::function<void()> callback);
        ~LabeMouseListener() override;

        void mouseExit (const juce::MouseEvent&) override;
        void editorHidden (juce::Label*, juce::TextEditor&) override;
        void labelTextChanged (juce::Label*) override {}

    private:
        std::function<void()> callback_;
        juce::Label* label_;
    };

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;

    void adjustSizeAndPosition (juce::Component& component);
    void refreshText();
    void forgetParameter (model::Parameter& parameter);

    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    common::ObserverFunction<model::Parameter::ParameterDeletedEvent> parameterDeleted_;
    juce::Label label_;
    LabeMouseListener labelMouseListener_;
    std::unique_ptr<model::ParameterEditor> editor_;
    model::Parameter* editorParameter_ = nullptr; // the parameter the editor works on
    model::Parameter* parameter_ = nullptr;
    juce::Component* component_ = nullptr;
    common::Timer startDisplayTimer_;
};
} // namespace gui
