#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

namespace gui
{
/** Turns the mouse or touch events of a component (and its children) into one gesture: a
    tap, a horizontal or vertical swipe, or a drag. Once a recognizer has recognised its
    gesture, every other recognizer of the program stands aside until the press ends.

    A disabled recognizer ignores every mouse event; disabling the one that holds the press
    releases it for the others. Message thread only. */
class GestureRecognizer : public juce::MouseListener
{
public:
    using Action = std::function<void (const juce::MouseEvent&)>;

    enum State
    {
        possible = 0,
        recognized = 1,
        failed = 2,
        blocked = 3 // another recognizer holds the press
    };

    explicit GestureRecognizer (juce::Component* component);
    ~GestureRecognizer() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled_; }

    int getState() const noexcept { return state_; }
    juce::Component* getComponent() const noexcept { return component_; }

    /** The recognizer that holds the current press, or null. */
    static GestureRecognizer* getRecognizedGesture() noexcept { return recognizedGesture_; }

protected:
    virtual void onStart (const juce::MouseEvent& e) = 0;
    virtual void onMouseDrag (const juce::MouseEvent& e) = 0;
    virtual void onEnd (const juce::MouseEvent& e) = 0;

    void recognize();
    void fail() noexcept { state_ = failed; }
    bool isRecognized() const noexcept { return recognizedGesture_ == this; }

    /** Makes component the recognizer's component and listens to it, with its children; the
        components listened to before stay listened to. */
    void listenTo (juce::Component* component);

    static int distance (const juce::MouseEvent& e) { return e.getDistanceFromDragStart(); }
    static int distanceX (const juce::MouseEvent& e) { return std::abs (e.getDistanceFromDragStartX()); }
    static int distanceY (const juce::MouseEvent& e) { return std::abs (e.getDistanceFromDragStartY()); }

private:
    bool isBlockedByAnother() const noexcept { return recognizedGesture_ != nullptr && recognizedGesture_ != this; }

    juce::Component* component_ = nullptr;
    int state_ = possible;
    bool enabled_ = true;
    std::vector<juce::Component::SafePointer<juce::Component>> listenedTo_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);

    static GestureRecognizer* recognizedGesture_;
};

/** A press and release within 10 pixels, released inside the component. The action runs only
    when the component and its parents are enabled. Sets the pointing hand. */
class TapAndClickGestureRecognizer : public GestureRecognizer
{
public:
    TapAndClickGestureRecognizer (juce::Component* component, Action onTap);

    /** Listens to another component too: its taps run the new action, and the hit test uses it. */
    void attach (juce::Component* component, Action onTap);

protected:
    void onStart (const juce::MouseEvent&) override {}
    void onMouseDrag (const juce::MouseEvent& e) override;
    void onEnd (const juce::MouseEvent& e) override;

private:
    void setCursor();

    Action onTap_;
};

/** The base of the recognizers whose owner follows the whole gesture: a start action at the
    press, a drag action on each movement of the recognised gesture, and an end action at the
    release of a recognised gesture. Each action may be empty. */
class PhasedGestureRecognizer : public GestureRecognizer
{
public:
    PhasedGestureRecognizer (juce::Component* component, Action onStart, Action onDrag, Action onEnd);

protected:
    void onStart (const juce::MouseEvent& e) override;
    void onEnd (const juce::MouseEvent& e) override;

    /** Recognises the gesture (unless it is already) and runs the drag action. */
    void recognizeAndDrag (const juce::MouseEvent& e);
    void runDrag (const juce::MouseEvent& e);
    void setActions (Action onStart, Action onDrag, Action onEnd);

private:
    Action start_, drag_, end_;
};

/** A drag more than 20 pixels long and more than three times as wide as high; it fails when it
    is three times as high as wide, or longer than 50 pixels before it was recognised. The swipe
    action runs at the release. Shows the mouse-wheel cursor. */
class HorizontalSwipeGestureRecognizer : public PhasedGestureRecognizer
{
public:
    HorizontalSwipeGestureRecognizer (juce::Component* component, Action onSwipe);

    /** Listens to another component too, with a new swipe action (start and drag do nothing). */
    void attach (juce::Component* component, Action onSwipe);

protected:
    void onMouseDrag (const juce::MouseEvent& e) override;

private:
    void setCursor();
};

/** A drag more than twice as high as wide, from the first pixel; a mostly horizontal drag
    longer than 50 pixels fails. */
class VerticalSwipeGestureRecognizer : public PhasedGestureRecognizer
{
public:
    using PhasedGestureRecognizer::PhasedGestureRecognizer;

protected:
    void onMouseDrag (const juce::MouseEvent& e) override;
};

/** Any movement of a pixel or more. Sets the dragging hand. */
class DragGestureRecognizer : public PhasedGestureRecognizer
{
public:
    DragGestureRecognizer (juce::Component* component, Action onStart, Action onDrag, Action onEnd);

protected:
    void onMouseDrag (const juce::MouseEvent& e) override;
};
} // namespace gui
