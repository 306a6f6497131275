#pragma once

#include <VxGUI/GestureRecognizer.h>

#include <VxCommon/Timer.h>

#include <JuceHeader.h>

#include <functional>

namespace gui
{
/** A text label over a component, shown while the mouse is over it (or a finger touches it):
    it fades in, and fades out one second after the mouse left, the finger lifted or the text
    last changed. On tablet and phone hosts it appears and goes without fading. */
class MouseOverLabel : public juce::Component
{
public:
    static constexpr int fadeMilliseconds = 300;
    static constexpr int hideDelayMilliseconds = 1000;

    /** With an observed component, follows that component's mouse events (its children's
        too) and lets every click through; without one, follows its own. The observed
        component must outlive the label (users make the label its child). */
    MouseOverLabel (juce::StringRef text, juce::Component* observed);
    ~MouseOverLabel() override;

    /** Shows a new text; the same text again changes nothing. */
    void setText (juce::StringRef text);

    juce::Label& getLabel() noexcept { return label_; }
    bool isFadeOutPending() const { return fadeOutTimer_.isTimerRunning(); }

    void resized() override;

private:
    struct MouseListener : juce::MouseListener
    {
        explicit MouseListener (MouseOverLabel& owner) : owner_ (owner) {}
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        MouseOverLabel& owner_;
    };

    void showLabel();
    void hideLabel();

    juce::DropShadowEffect shadow_;
    juce::Label label_;
    MouseListener mouseListener_ { *this };
    bool touchHost_ = false;
    common::Timer fadeOutTimer_;
    juce::Component::SafePointer<juce::Component> listenedTo_;
};

/** Shows one content component scaled to the wrapper's size (the content's own bounds stay). */
class ResizableComponent : public juce::Component
{
public:
    /** Takes the content's size; with ownsContent the wrapper deletes the content. */
    ResizableComponent (juce::Component* content, bool ownsContent);
    ~ResizableComponent() override;

    juce::Component* getContent() const noexcept { return content_; }

    void resized() override;

private:
    juce::Component* content_;
    bool ownsContent_;
};

/** Lets the user drag a content component around its parent. The hot point (x from the
    content's left, y from its bottom) is reported in parent coordinates after each drag
    step, and may be constrained by the owner. */
class DraggableComponent : public juce::Component, public juce::ComponentBoundsConstrainer
{
public:
    DraggableComponent (juce::Component& content, juce::Point<int> hotPoint,
                        std::function<void (juce::Point<int>&)> constrainHotPoint,
                        std::function<void (juce::Point<int>)> onHotPointMoved,
                        std::function<void()> onDragEnded);

    /** Places the wrapper so that its hot point lies on the parent point; no constraint, no
        callback. */
    void moveHotPointTo (juce::Point<int> position);

    /** The hot point's position in the parent for the given wrapper bounds. */
    juce::Point<int> getHotPointPosition (juce::Rectangle<int> bounds) const;
    juce::Point<int> getHotPointPosition() const { return getHotPointPosition (getBounds()); }

    /** Cleared, the wrapper stays where it is when dragged; the end of a drag is still told. */
    void setDraggingEnabled (bool enabled) noexcept { draggingEnabled_ = enabled; }
    bool isDraggingEnabled() const noexcept { return draggingEnabled_; }

    /** The drag gesture, which the owner may disable to block it. */
    DragGestureRecognizer& getDragRecognizer() noexcept { return dragRecognizer_; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    void startDrag (const juce::MouseEvent& e);
    void drag (const juce::MouseEvent& e);
    void endDrag();

    bool draggingEnabled_ = true;
    juce::Component* content_;
    juce::Point<int> hotPoint_;
    std::function<void (juce::Point<int>&)> constrainHotPoint_;
    std::function<void (juce::Point<int>)> onHotPointMoved_;
    std::function<void()> onDragEnded_;
    juce::ComponentDragger dragger_;
    DragGestureRecognizer dragRecognizer_;
};
} // namespace gui
