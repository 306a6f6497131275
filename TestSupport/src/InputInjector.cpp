/*
 * Plays a user's mouse, touch and keyboard by handing events straight to JUCE's window peers, with
 * the real pointer moved along for the mouse. Pointer events other than the wheel end in
 * sendPointerToPeer, which sets the modifier state, stamps the event with a rising time and then
 * puts the held state back. pressedButtons_ and pressKeys_ carry a press from mouseDown to its
 * release, while heldKeys_ lasts until holdModifierKeys changes it. Handlers may delete the target
 * or its window, so gestures of several events check that the peer is still valid before they go
 * on.
 */
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TestDisplay.h>

#include <stdexcept>

namespace testsupport::xpointer
{
bool grab();
bool warp (int x, int y);
} // namespace testsupport::xpointer

namespace testsupport
{
namespace
{
using SourceType = juce::MouseInputSource::InputSourceType;

constexpr int keyboardModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

// Added to the real time of events, so a test can let time pass without waiting. It is shared by
// all injectors and outlives them.
juce::int64 clockOffset = 0;
juce::int64 lastEventTime = 0;
/** While a click or a tap is under way, its events keep the time it started at: how long the
    program took to handle the press is no part of the user's click. */
int clockHolds = 0;
juce::int64 heldAt = 0;

// Times rise strictly, even within one millisecond or while the clock is held: with a held time of
// 1000, no offset and a last event at 1000, the next one gets 1001. This also keeps time from
// running backwards when the offset is lowered.
juce::int64 nextEventTime()
{
    const auto now = clockHolds > 0 ? heldAt : juce::Time::currentTimeMillis();
    lastEventTime = juce::jmax (now + clockOffset, lastEventTime + 1);
    return lastEventTime;
}

/** A quick press and release, as a user's: on a busy machine the handling of the press alone
    may outlast the interval after which the framework takes the release for the end of a long
    press, which is no click. */
struct QuickPress
{
    QuickPress()
    {
        // Holds are counted, so a press nested in another one keeps the time of the outermost, and
        // the clock runs again once the last has ended.
        if (clockHolds++ == 0)
            heldAt = juce::Time::currentTimeMillis();
    }
    ~QuickPress() { --clockHolds; }
    QuickPress (const QuickPress&) = delete;
    QuickPress& operator= (const QuickPress&) = delete;
};

// A private display must let its pointer be grabbed. Any other display is accepted only if it has
// a name and VX_TEST_DISPLAY is exactly "shared"; otherwise this throws before any input is sent.
void requireTestDisplay()
{
    if (TestDisplay::isPrivate())
    {
        if (! xpointer::grab())
            throw std::runtime_error ("InputInjector cannot hold the pointer of the test display " + TestDisplay::getName());
        return;
    }
    const char* mode = std::getenv ("VX_TEST_DISPLAY");
    if (mode != nullptr && juce::String (mode) == "shared" && ! TestDisplay::getName().empty())
        return;
    throw std::runtime_error ("InputInjector needs a display of the test's own: register the test binary with "
                              "vx_add_tests(... NEEDS_DISPLAY), or set VX_TEST_DISPLAY=private (or =shared to watch)");
}

juce::ModifierKeys onlyButtons (juce::ModifierKeys m)   { return m.withOnlyMouseButtons(); }
// Strips mouse button flags, so that a caller's key modifiers cannot press a button by the way.
juce::ModifierKeys onlyKeys (juce::ModifierKeys m)      { return juce::ModifierKeys (m.getRawFlags() & keyboardModifiers); }
} // namespace

InputInjector::InputInjector()
{
    requireTestDisplay();
}

// The delegated constructor checks the display before the window is touched. A window that is
// already on the desktop keeps its peer and the style flags are ignored; only a window added here
// is taken off again by the destructor.
InputInjector::InputInjector (juce::Component& window, int desktopStyleFlags)
    : InputInjector()
{
    window_ = &window;
    if (! window.isOnDesktop())
    {
        // Moved out of the way first, so a window that comes up does not find the pointer
        // over it.
        movePointerTo (getParkingPosition().toFloat());
        window.addToDesktop (desktopStyleFlags);
        addedToDesktop_ = true;
    }
    window.setVisible (true);
    if (window.getPeer() == nullptr)
        throw std::runtime_error ("InputInjector: the window has no peer on the desktop");
}

InputInjector::~InputInjector()
{
    // The modifier state is global to the framework, so a key or button still down here would leak
    // into whatever runs next.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    if (addedToDesktop_ && window_ != nullptr)
        window_->removeFromDesktop();
}

// The last pixel at the bottom right: a screen of 800 by 600 gives (799, 599).
juce::Point<int> InputInjector::getParkingPosition()
{
    return { TestDisplay::screenWidth - 1, TestDisplay::screenHeight - 1 };
}

// Only the times stamped on events move on; timers and the system clock are untouched. Negative
// amounts count as 0.
void InputInjector::advanceClock (int milliseconds)
{
    clockOffset += juce::jmax (0, milliseconds);
}

void InputInjector::followAtOnce()
{
    // Lowers the offset so that an event sent now comes right after the last one. With the last
    // event at 5000, a real time of 5300 and no offset, the offset becomes -299 and the next event
    // gets 5001. An offset that is already lower stays.
    clockOffset = juce::jmin (clockOffset, lastEventTime + 1 - juce::Time::currentTimeMillis());
}

juce::ComponentPeer& InputInjector::peerOf (juce::Component& target)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        throw std::runtime_error ("InputInjector: the target component is not inside a window on the desktop");
    return *peer;
}

void InputInjector::movePointerTo (juce::Point<float> screenPosition)
{
    // Screen positions are logical, while the warp takes physical pixels: at a scale of 2, (10,
    // 20) becomes (20, 40). The framework's own call in the other branch takes the logical
    // position.
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (screenPosition).roundToInt();
    if (TestDisplay::isPrivate())
        xpointer::warp (physical.x, physical.y);
    else
        juce::Desktop::setMousePosition (screenPosition.roundToInt());
}

// The position is relative to the target and is turned into a screen position before the event
// goes out, so the target is not needed once its handlers run.
void InputInjector::sendPointer (juce::Component& target, juce::Point<float> position, SourceType type,
                                 int finger, juce::ModifierKeys buttons, juce::ModifierKeys keys)
{
    auto& peer = peerOf (target);
    sendPointerToPeer (peer, target.localPointToGlobal (position), type, finger, buttons, keys);
}

void InputInjector::sendPointerToPeer (juce::ComponentPeer& peer, juce::Point<float> screenPosition, SourceType type,
                                       int finger, juce::ModifierKeys buttons, juce::ModifierKeys keys)
{
    // A touch leaves the mouse pointer where it is.
    if (type != SourceType::touch)
        movePointerTo (screenPosition);

    // withFlags adds bits, so both arguments are first cut down to their own kind. Handlers that
    // read the global state then see the same keys and buttons as the event carries.
    juce::ModifierKeys::currentModifiers = onlyKeys (keys).withFlags (onlyButtons (buttons).getRawFlags());
    // The event may delete the target, its window and the peer: nothing is read afterwards.
    peer.handleMouseEvent (type, peer.globalToLocal (screenPosition), juce::ModifierKeys::currentModifiers,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           nextEventTime(), {}, finger);
    // Goes back to what is held between events. This reads the injector's own fields, so a handler
    // must not destroy the injector.
    juce::ModifierKeys::currentModifiers = heldKeys_.withFlags (pressedButtons_.getRawFlags());
}

//==============================================================================
void InputInjector::mouseMove (juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys)
{
    // The given keys join the held ones for this move alone. While a button is down, the move
    // counts as a drag.
    sendPointer (target, position, SourceType::mouse, 0, pressedButtons_, heldKeys_.withFlags (keys.getRawFlags()));
}

// Remembers the buttons and keys for the rest of the gesture, so a drag begun with shift keeps
// shift until its release.
void InputInjector::mouseDown (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    auto buttons = onlyButtons (modifiers);
    // Modifiers that name no button, such as ctrl alone, mean the left button; a right button flag
    // is kept as it is.
    if (! buttons.isAnyMouseButtonDown())
        buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    pressKeys_ = heldKeys_.withFlags (onlyKeys (modifiers).getRawFlags());

    // The pointer reaches the press position first, as a hand moves before it presses.
    sendPointer (target, position, SourceType::mouse, 0, {}, pressKeys_);
    // Set only after the move, so that the state put back behind the move still has no button
    // down.
    pressedButtons_ = buttons;
    sendPointer (target, position, SourceType::mouse, 0, pressedButtons_, pressKeys_);
}

void InputInjector::mouseDrag (juce::Component& target, juce::Point<float> position)
{
    // Without a press before it, this is a plain move, as no buttons are remembered.
    sendPointer (target, position, SourceType::mouse, 0, pressedButtons_, pressKeys_);
}

void InputInjector::mouseUp (juce::Component& target, juce::Point<float> position)
{
    // The peer and the screen position are taken before any event, because the drag below may move
    // or delete the target.
    auto& peer = peerOf (target);
    const auto screenPosition = target.localPointToGlobal (position);
    // Copied before the field is cleared, so that the release still carries the keys of the press.
    const auto keys = pressKeys_;

    // A release elsewhere than the last drag position moves there with the buttons down first.
    if (pressedButtons_.isAnyMouseButtonDown())
        sendPointerToPeer (peer, screenPosition, SourceType::mouse, 0, pressedButtons_, keys);

    // Cleared before the release goes out, so the state put back after it has no button down, and
    // cleared even if the window has gone, so no press is left over.
    pressedButtons_ = {};
    pressKeys_ = {};
    if (juce::ComponentPeer::isValidPeer (&peer))
        sendPointerToPeer (peer, screenPosition, SourceType::mouse, 0, {}, keys);
}

void InputInjector::click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    juce::Component::SafePointer<juce::Component> safeTarget (&target);
    // Spans both press and release. Held at 1000, with no offset and no later event before it, the
    // move, press, closing drag and release get 1000 to 1003, even if the press takes seconds to
    // handle.
    const QuickPress quick;
    mouseDown (target, position, modifiers);
    // mouseUp needs the target for its position and its peer, so a click cannot be finished
    // without it.
    if (safeTarget == nullptr)
        throw std::runtime_error ("InputInjector: the target was deleted by the press of a click");
    mouseUp (target, position);
}

void InputInjector::click (juce::Component& target, juce::ModifierKeys modifiers)
{
    click (target, target.getLocalBounds().toFloat().getCentre(), modifiers);
}

void InputInjector::doubleClick (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    juce::Component::SafePointer<juce::Component> safeTarget (&target);
    click (target, position, modifiers);
    if (safeTarget == nullptr)
        throw std::runtime_error ("InputInjector: the target was deleted by the first click of a double click");
    // A user's second click follows at once, however long the first took to handle: on a busy
    // machine the handling alone may outlast the double-click interval.
    followAtOnce();
    click (target, position, modifiers);
}

void InputInjector::drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to,
                          int steps, juce::ModifierKeys modifiers)
{
    // The hand moves across the screen: every point is placed where the target was at the
    // press, even when the target follows the mouse.
    auto& peer = peerOf (target);
    const auto screenFrom = target.localPointToGlobal (from);
    const auto screenTo = target.localPointToGlobal (to);

    mouseDown (target, from, modifiers);
    steps = juce::jmax (1, steps);
    // Starts at 1, as the press was already made at the start point: from x = 0 to 40 in 4 steps
    // the pointer visits 10, 20, 30 and 40. The last step lands on the end point, so the release
    // does not jump. Step counts below 1 were raised to 1.
    for (int i = 1; i <= steps; ++i)
    {
        if (! juce::ComponentPeer::isValidPeer (&peer))
            throw std::runtime_error ("InputInjector: the window went away during a drag");
        // Goes to the peer rather than through the target, so the drag carries on if the target is
        // deleted while its window stays.
        sendPointerToPeer (peer, screenFrom + (screenTo - screenFrom) * ((float) i / (float) steps),
                           SourceType::mouse, 0, pressedButtons_, pressKeys_);
    }
    // Ends the press as mouseUp does, but at the stored screen position, since the target may have
    // moved or gone by now.
    const auto keys = pressKeys_;
    pressedButtons_ = {};
    pressKeys_ = {};
    if (juce::ComponentPeer::isValidPeer (&peer))
        sendPointerToPeer (peer, screenTo, SourceType::mouse, 0, {}, keys);
}

void InputInjector::moveMouseAway()
{
    const auto parking = getParkingPosition().toFloat();
    // The window under the mouse gets the event, so that its component learns that the mouse has
    // left. Failing that, the first window takes it, and with no window at all only the pointer
    // moves.
    auto* peer = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != nullptr
                     ? juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse()->getPeer()
                     : nullptr;
    if (peer == nullptr && juce::ComponentPeer::getNumPeers() > 0)
        peer = juce::ComponentPeer::getPeer (0);
    if (peer == nullptr)
    {
        movePointerTo (parking);
        return;
    }
    sendPointerToPeer (*peer, parking, SourceType::mouse, 0, pressedButtons_, heldKeys_);
}

void InputInjector::wheel (juce::Component& target, juce::Point<float> position, float deltaX, float deltaY,
                           juce::ModifierKeys keys)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    wheel (target, position, details, keys);
}

void InputInjector::wheel (juce::Component& target, juce::Point<float> position,
                           const juce::MouseWheelDetails& details, juce::ModifierKeys keys)
{
    auto& peer = peerOf (target);
    const auto screenPosition = target.localPointToGlobal (position);
    // Wheel events do not pass through sendPointerToPeer, so the pointer move and the setting and
    // restoring of the modifiers are done here.
    movePointerTo (screenPosition);
    juce::ModifierKeys::currentModifiers = heldKeys_.withFlags (onlyKeys (keys).getRawFlags())
                                                    .withFlags (pressedButtons_.getRawFlags());
    peer.handleMouseWheel (SourceType::mouse, peer.globalToLocal (screenPosition), nextEventTime(), details);
    juce::ModifierKeys::currentModifiers = heldKeys_.withFlags (pressedButtons_.getRawFlags());
}

//==============================================================================
void InputInjector::touchDown (juce::Component& target, juce::Point<float> position, int finger)
{
    // A finger lands where it presses: the touch source arrives over the component and presses
    // in the same place.
    sendPointer (target, position, SourceType::touch, finger, {}, heldKeys_);
    sendPointer (target, position, SourceType::touch, finger,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), heldKeys_);
}

// A finger on the screen counts as the left button held down, so this arrives as a drag of that
// finger's own source.
void InputInjector::touchMove (juce::Component& target, juce::Point<float> position, int finger)
{
    sendPointer (target, position, SourceType::touch, finger,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), heldKeys_);
}

// Sends a last move with the finger down, then the lift, then the departure. Each handler may
// close the window, hence the check before each further event.
void InputInjector::touchUp (juce::Component& target, juce::Point<float> position, int finger)
{
    auto& peer = peerOf (target);
    const auto screenPosition = target.localPointToGlobal (position);
    sendPointerToPeer (peer, screenPosition, SourceType::touch, finger,
                       juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), heldKeys_);
    if (juce::ComponentPeer::isValidPeer (&peer))
        sendPointerToPeer (peer, screenPosition, SourceType::touch, finger, {}, heldKeys_);
    // The lifted finger is nowhere: it leaves whatever it was over, as touch screens report it.
    if (juce::ComponentPeer::isValidPeer (&peer))
        sendPointerToPeer (peer, peer.localToGlobal (juce::MouseInputSource::offscreenMousePos),
                           SourceType::touch, finger, {}, heldKeys_);
}

void InputInjector::tap (juce::Component& target, juce::Point<float> position, int finger)
{
    juce::Component::SafePointer<juce::Component> safeTarget (&target);
    // Keeps the touch and the lift close together in event time, as in click, so a slow handler
    // does not turn the tap into a long press.
    const QuickPress quick;
    touchDown (target, position, finger);
    if (safeTarget == nullptr)
        throw std::runtime_error ("InputInjector: the target was deleted by the touch of a tap");
    touchUp (target, position, finger);
}

//==============================================================================
juce::ComponentPeer* InputInjector::keyboardPeer() const
{
    // Key events come to the window with the keyboard focus.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (auto* peer = focused->getPeer())
            return peer;
    // Without a focused component in a window, the injector's own window takes the key, and after
    // it the first window on the desktop.
    if (window_ != nullptr)
        if (auto* peer = window_->getPeer())
            return peer;
    return juce::ComponentPeer::getNumPeers() > 0 ? juce::ComponentPeer::getPeer (0) : nullptr;
}

// Sends the key going down, the key press and the key going up to one window, and returns whether
// the press was used. The press may close that window, as escape often does in a dialog, so the
// peer is checked before each later call.
bool InputInjector::keyPress (const juce::KeyPress& key)
{
    auto* peer = keyboardPeer();
    if (peer == nullptr)
        throw std::runtime_error ("InputInjector: no window on the desktop takes the key press");

    juce::ModifierKeys::currentModifiers = heldKeys_.withFlags (onlyKeys (key.getModifiers()).getRawFlags())
                                                    .withFlags (pressedButtons_.getRawFlags());
    peer->handleKeyUpOrDown (true);
    bool used = false;
    if (juce::ComponentPeer::isValidPeer (peer))
        used = peer->handleKeyPress (key);
    if (juce::ComponentPeer::isValidPeer (peer))
        peer->handleKeyUpOrDown (false);
    juce::ModifierKeys::currentModifiers = heldKeys_.withFlags (pressedButtons_.getRawFlags());
    return used;
}

// A key goes to a window and from there to the focused component, so the target must have the
// focus before the press is sent.
bool InputInjector::keyPress (juce::Component& target, const juce::KeyPress& key)
{
    if (! focus (target))
        throw std::runtime_error ("InputInjector: the target cannot take the keyboard focus");
    return keyPress (key);
}

void InputInjector::typeText (juce::Component& target, const juce::String& text)
{
    if (! focus (target))
        throw std::runtime_error ("InputInjector: the target cannot take the keyboard focus");
    // Each character is a press of its own without shift, even for a capital letter, as the text
    // character says what to insert. The focus is asked for once, so if a handler moves it, the
    // remaining characters follow it.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        keyPress (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    }
}

void InputInjector::holdModifierKeys (juce::ModifierKeys keys)
{
    // Replaces the held keys rather than adding to them, so an empty set lets go of them all.
    heldKeys_ = onlyKeys (keys);
    juce::ModifierKeys::currentModifiers = heldKeys_.withFlags (pressedButtons_.getRawFlags());
    // The window with the focus hears of it, and tells the component under the mouse (else
    // the focused one), as for a key on the keyboard.
    if (auto* peer = keyboardPeer())
        peer->handleModifierKeysChange();
}

bool InputInjector::focus (juce::Component& target)
{
    juce::Component::SafePointer<juce::Component> safeTarget (&target);
    // The window system may grant the focus only after some messages have been handled, so the
    // grab is tried again between turns of the message loop, for up to 5000 milliseconds.
    return runMessageLoopUntil ([&]
    {
        if (safeTarget == nullptr)
            return false;
        if (! safeTarget->hasKeyboardFocus (false))
            safeTarget->grabKeyboardFocus();
        // Checked again because taking the focus runs handlers, which may delete the target.
        return safeTarget != nullptr && safeTarget->hasKeyboardFocus (false);
    }, 5000) && safeTarget != nullptr;
}
} // namespace testsupport
