/*
 * Turns raw mouse events into taps, swipes and drags, and lets one gesture win when several
 * recognizers watch the same press. A press starts as possible; a subclass then inspects the
 * movement and calls recognize() or fail(). The winner is stored in a static pointer shared by all
 * recognizers, and the others find themselves blocked until its release clears it. Subclasses
 * differ in their thresholds, and the phased ones can run start, drag and end actions.
 */
#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/UITheme.h>

namespace gui
{
GestureRecognizer* GestureRecognizer::recognizedGesture_ = nullptr;

GestureRecognizer::GestureRecognizer (juce::Component* component)
{
    listenTo (component);
}

GestureRecognizer::~GestureRecognizer()
{
    *alive_ = false;
    // listenTo() stores no null, so a null entry is a component that has gone since and needs no
    // removal.
    for (auto& component : listenedTo_)
        if (component != nullptr)
            component->removeMouseListener (this);
    // A claim left behind would be a dangling pointer that blocks the others.
    if (recognizedGesture_ == this)
        recognizedGesture_ = nullptr;
}

void GestureRecognizer::listenTo (juce::Component* component)
{
    component_ = component;
    if (component == nullptr)
        return;
    // Events from nested children count too. Earlier components stay listened to; component_ is
    // just the latest one.
    component->addMouseListener (this, true);
    listenedTo_.emplace_back (component);
}

void GestureRecognizer::setEnabled (bool shouldBeEnabled)
{
    enabled_ = shouldBeEnabled;
    if (! enabled_)
    {
        // While disabled, mouseUp() returns early, so the state and the shared claim must be
        // dropped here or other gestures would stay blocked.
        state_ = possible;
        if (recognizedGesture_ == this)
            recognizedGesture_ = nullptr;
    }
}

void GestureRecognizer::recognize()
{
    state_ = recognized;
    recognizedGesture_ = this;
}

void GestureRecognizer::mouseDown (const juce::MouseEvent& e)
{
    if (! enabled_)
        return;
    // onStart() runs on the press itself, before anything is recognized, so a start action can
    // happen without an end action following.
    state_ = isBlockedByAnother() ? blocked : possible;
    if (state_ != blocked)
        onStart (e);
}

void GestureRecognizer::mouseDrag (const juce::MouseEvent& e)
{
    if (! enabled_)
        return;
    // Checked on each move, since another recognizer may have won after this press began. Failed
    // and blocked both last until the release.
    if (isBlockedByAnother())
        state_ = blocked;
    if (state_ != failed && state_ != blocked)
        onMouseDrag (e);
}

void GestureRecognizer::mouseUp (const juce::MouseEvent& e)
{
    if (! enabled_)
        return;
    if (isBlockedByAnother())
        state_ = blocked;
    if (state_ != failed && state_ != blocked)
    {
        // Watches alive_, which goes with the recognizer, so the check after onEnd() touches no
        // member.
        const std::weak_ptr<bool> alive = alive_;
        onEnd (e);
        // The end action may have deleted this recognizer, which released the press then.
        if (alive.expired())
            return;
        // Reached by the winner or an undecided press; a blocked one leaves the other's claim
        // alone.
        recognizedGesture_ = nullptr;
    }
    state_ = possible;
}

//==============================================================================
TapAndClickGestureRecognizer::TapAndClickGestureRecognizer (juce::Component* component, Action onTap)
    : GestureRecognizer (component), onTap_ (std::move (onTap))
{
    setCursor();
}

void TapAndClickGestureRecognizer::attach (juce::Component* component, Action onTap)
{
    listenTo (component);
    onTap_ = std::move (onTap);
    setCursor();
}

void TapAndClickGestureRecognizer::setCursor()
{
    if (auto* component = getComponent())
        UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (
            *component, juce::MouseCursor::PointingHandCursor,
            { juce::MouseCursor::DraggingHandCursor, juce::MouseCursor::UpDownResizeCursor });
}

void TapAndClickGestureRecognizer::onMouseDrag (const juce::MouseEvent& e)
{
    if (distance (e) > 10 && ! isRecognized())
        fail();
}

void TapAndClickGestureRecognizer::onEnd (const juce::MouseEvent& e)
{
    auto* component = getComponent();
    // Measured again because the release may lie farther away than the last reported move. The
    // pointer must also still be over the component.
    if (distance (e) > 10 || component == nullptr || ! component->contains (juce::Point<int> (e.x, e.y)))
        return;
    if (! isRecognized())
        recognize();
    if (component->isEnabled() && onTap_)
        onTap_ (e);
}

//==============================================================================
PhasedGestureRecognizer::PhasedGestureRecognizer (juce::Component* component, Action onStart, Action onDrag, Action onEnd)
    : GestureRecognizer (component), start_ (std::move (onStart)), drag_ (std::move (onDrag)), end_ (std::move (onEnd))
{
}

void PhasedGestureRecognizer::setActions (Action onStart, Action onDrag, Action onEnd)
{
    start_ = std::move (onStart);
    drag_ = std::move (onDrag);
    end_ = std::move (onEnd);
}

void PhasedGestureRecognizer::onStart (const juce::MouseEvent& e)
{
    if (start_)
        start_ (e);
}

void PhasedGestureRecognizer::runDrag (const juce::MouseEvent& e)
{
    if (drag_)
        drag_ (e);
}

void PhasedGestureRecognizer::recognizeAndDrag (const juce::MouseEvent& e)
{
    if (! isRecognized())
        recognize();
    runDrag (e);
}

void PhasedGestureRecognizer::onEnd (const juce::MouseEvent& e)
{
    // A press that was never recognized gets no end action.
    if (isRecognized() && end_)
        end_ (e);
}

//==============================================================================
HorizontalSwipeGestureRecognizer::HorizontalSwipeGestureRecognizer (juce::Component* component, Action onSwipe)
    : PhasedGestureRecognizer (component, {}, {}, std::move (onSwipe))
{
    setCursor();
}

void HorizontalSwipeGestureRecognizer::attach (juce::Component* component, Action onSwipe)
{
    listenTo (component);
    setActions ({}, {}, std::move (onSwipe));
    setCursor();
}

void HorizontalSwipeGestureRecognizer::setCursor()
{
    if (auto* component = getComponent())
        UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (*component, juce::MouseCursor::UpDownResizeCursor);
}

void HorizontalSwipeGestureRecognizer::onMouseDrag (const juce::MouseEvent& e)
{
    // Up to 20 pixels nothing is decided. After that 30 across and 5 down wins, as 30 > 15; 30
    // across and 20 down stays open; 40 by 40 fails, being over 50 pixels long.
    if (isRecognized())
        runDrag (e);
    else if (distance (e) <= 20)
        return;
    else if (distanceX (e) > 3 * distanceY (e))
        recognizeAndDrag (e);
    else if (distanceY (e) > 3 * distanceX (e) || distance (e) > 50)
        fail();
}

//==============================================================================
void VerticalSwipeGestureRecognizer::onMouseDrag (const juce::MouseEvent& e)
{
    // No minimum length here: 9 down and 4 across wins at once, as 9 > 8, while 60 across and 10
    // down fails.
    if (isRecognized())
        runDrag (e);
    else if (distanceY (e) > 2 * distanceX (e))
        recognizeAndDrag (e);
    else if (distanceX (e) > 2 * distanceY (e) && distance (e) > 50)
        fail();
}

//==============================================================================
DragGestureRecognizer::DragGestureRecognizer (juce::Component* component, Action onStart, Action onDrag, Action onEnd)
    : PhasedGestureRecognizer (component, std::move (onStart), std::move (onDrag), std::move (onEnd))
{
    if (component != nullptr)
        UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (
            *component, juce::MouseCursor::DraggingHandCursor, { juce::MouseCursor::UpDownResizeCursor });
}

void DragGestureRecognizer::onMouseDrag (const juce::MouseEvent& e)
{
    // The slightest movement starts the drag, in whatever direction.
    if (isRecognized())
        runDrag (e);
    else if (distance (e) > 0)
        recognizeAndDrag (e);
}

} // namespace gui
