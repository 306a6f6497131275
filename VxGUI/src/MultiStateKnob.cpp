/*
 * Knobs that show one picture per state, and a toggle button, with one of the knobs and the button
 * bound to an integer parameter. Clicks and wheel moves work out the next state and hand it to
 * changeState(), which swaps the picture, stores the index and then calls valueChanged() and the
 * listener. The bound knob writes the index to its parameter there and takes outside changes back
 * through the same function, with a flag to break the loop. The toggle button redraws itself from
 * its parameter after a click or a change.
 */
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/UITheme.h>

namespace gui
{
MultiStateKnob::MultiStateKnob (juce::String folder, std::vector<juce::String> stateImages,
                                std::vector<juce::String> pressedImages, juce::String disabledImage)
    : BackgroundImage (common::URIInfo {}),
      folder_ (std::move (folder)),
      stateImages_ (std::move (stateImages)),
      pressedImages_ (std::move (pressedImages)),
      disabledImage_ (std::move (disabledImage))
{
    setActiveCursor();
    // The valueChanged() reached from this constructor is the base version, since the derived part
    // does not exist yet. A derived class has to bring its own value in line afterwards.
    changeState (0, false);
}

juce::String MultiStateKnob::getResourcePath (const juce::String& fileName) const
{
    return folder_.isEmpty() ? fileName : folder_ + "/" + fileName;
}

void MultiStateKnob::setState (int state, juce::NotificationType notification)
{
    changeState (state, notification != juce::dontSendNotification);
}

void MultiStateKnob::changeState (int state, bool notify)
{
    if (! hasState (state))
    {
        // Nothing to show for it: no picture, and nothing to tell.
        setImage (juce::Image(), false);
        // -1 stands for no valid state. A later call with a valid index differs from it and so
        // brings a picture back.
        state_ = -1;
        return;
    }
    if (state == state_)
        return;

    // sized_ lets the first state picture alone pass true here; later state, pressed and disabled
    // pictures pass false.
    setImage (getResourcePath (stateImages_[(size_t) state]), ! sized_);
    sized_ = true;
    // Stored before the calls below, because valueChanged() may read it through getState(), as the
    // parameter knob does.
    state_ = state;
    valueChanged();
    if (notify && onStateChange)
        onStateChange (*this);
}

void MultiStateKnob::showStateImage()
{
    if (hasState (state_))
        setImage (getResourcePath (stateImages_[(size_t) state_]), false);
}

void MultiStateKnob::setActiveCursor()
{
    // The arrow this knob took while disabled is its own, so it goes again once enabled.
    std::initializer_list<juce::MouseCursor::StandardCursorType> replaceable = {
        juce::MouseCursor::DraggingHandCursor, juce::MouseCursor::UpDownResizeCursor
    };
    std::initializer_list<juce::MouseCursor::StandardCursorType> replaceableAfterDisabling = {
        juce::MouseCursor::DraggingHandCursor, juce::MouseCursor::UpDownResizeCursor, juce::MouseCursor::NormalCursor
    };
    // A cursor of another type that was registered for this knob stays. The normal arrow may be
    // replaced if enablementChanged() put it there; otherwise somebody else chose it.
    UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (
        *this, juce::MouseCursor::PointingHandCursor, normalCursorSetWhenDisabled_ ? replaceableAfterDisabling : replaceable);
    normalCursorSetWhenDisabled_ = false;
}

void MultiStateKnob::mouseDown (const juce::MouseEvent&)
{
    // The pressed list may be shorter than the state list; a state beyond its end keeps its normal
    // picture.
    if (! pressedImages_.empty() && state_ >= 0 && (size_t) state_ < pressedImages_.size())
        setImage (getResourcePath (pressedImages_[(size_t) state_]), false);
}

void MultiStateKnob::mouseExit (const juce::MouseEvent&)
{
    if (! pressedImages_.empty())
        showStateImage();
}

void MultiStateKnob::mouseUp (const juce::MouseEvent&)
{
    const auto count = getNumStates();
    if (count == 0)
        return;
    // Wraps round: with 3 states, state 2 goes to (2 + 1) % 3 = 0. Without a valid state, -1 goes
    // to 0.
    const auto next = (state_ + 1) % count;
    if (next != state_)
        changeState (next, true);
    else
        showStateImage(); // a single state: undo the pressed look
}

void MultiStateKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto count = getNumStates();
    if (count == 0)
        return;
    // Wraps both ways: with 3 states, wheel down from 0 gives -1 and so 2, and wheel up from 2
    // gives 3 % 3 = 0. The negative case is handled apart because % would keep the sign.
    auto candidate = state_ + (wheel.deltaY < 0.0f ? -1 : 1);
    if (candidate < 0)
        candidate = count - 1;
    const auto next = candidate % count;
    if (next != state_)
        changeState (next, true);
}

void MultiStateKnob::enablementChanged()
{
    const auto enabled = isEnabled();
    if (enabled)
    {
        setActiveCursor();
        showStateImage();
    }
    else
    {
        UITheme::getInstance().getMouseCursorHandler().registerAndSetMouseCursor (*this, juce::MouseCursor::NormalCursor);
        normalCursorSetWhenDisabled_ = true;
        if (disabledImage_.isNotEmpty())
            setImage (getResourcePath (disabledImage_), false);
    }
    // While disabled, the knob lets clicks through to whatever lies behind it.
    setInterceptsMouseClicks (enabled, enabled);
    repaint();
}

//==============================================================================
IntParameterMultiStateKnob::IntParameterMultiStateKnob (model::NumericalParameter<int>& parameter, juce::String folder,
                                                        std::vector<juce::String> stateImages,
                                                        std::vector<juce::String> pressedImages, juce::String disabledImage)
    : MultiStateKnob (std::move (folder), std::move (stateImages), std::move (pressedImages), std::move (disabledImage)),
      parameter_ (parameter)
{
    // The base constructor has already tried state 0. A parameter value that has no picture gives
    // state -1 and leaves the parameter alone, since changeState() returns before valueChanged().
    const auto value = parameter_.getValue();
    if (value != getState())
        changeState (value, false);
    parameter_.registerObserver (this);
}

void IntParameterMultiStateKnob::valueChanged()
{
    // While the flag is set, observe() ignores the event this write causes. The old value is put
    // back instead of false, so that a nested call does not end the outer call's protection.
    const auto wasUpdating = std::exchange (updating_, true);
    parameter_.setValue (getState());
    updating_ = wasUpdating;
}

common::observer::ObserveResult IntParameterMultiStateKnob::observe (const model::ParameterValueChangedEvent&)
{
    if (updating_)
        return {};
    const auto value = parameter_.getValue();
    // A change from outside also reaches onStateChange, unlike the first reading in the
    // constructor.
    if (value != getState())
        changeState (value, true);
    return {};
}

//==============================================================================
IntParameterToggleButton::IntParameterToggleButton (model::NumericalParameter<int>& parameter, const juce::String& text)
    : juce::ToggleButton (text),
      parameter_ (parameter),
      paramChangedCallback_ (parameter, [this] (const model::ParameterValueChangedEvent&) { showParameter(); })
{
    setClickingTogglesState (true);
    showParameter();
    onClick = [this] {
        // 0 becomes 1 and other values become 0: a parameter at 2, which is shown as off, goes to
        // 0 on a click.
        parameter_.setValue (parameter_.getValue() == 0 ? 1 : 0);
        // The state the click gave the button is the parameter's to decide.
        showParameter();
    };
}

void IntParameterToggleButton::showParameter()
{
    // Silent, because a notification would count as a click and run onClick again.
    setToggleState (parameter_.getValue() == 1, juce::dontSendNotification);
}
} // namespace gui
