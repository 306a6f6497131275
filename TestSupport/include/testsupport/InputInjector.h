#pragma once

#include <JuceHeader.h>

namespace testsupport
{
/** Drives components as a user would: mouse, touch, wheel and key events enter through the
    window's juce::ComponentPeer, exactly where the platform's own events enter, so mouse
    listeners, gesture code, drag and double-click detection, hover state, touch sources and
    key listeners all behave as they do for a person at the screen.

    Positions are given in the coordinates of the target component, which must be showing
    inside a window on the desktop (the injector can put one there). Mouse events also move the
    X pointer there, since JUCE asks the X server where the mouse is (hover state, component
    dragging); the test display's pointer is held by the injector, so the X server itself sends
    no mouse events that could interleave with the injected ones.

    Needs the test binary's own display (vx_add_tests ... NEEDS_DISPLAY, see TestDisplay);
    throws std::runtime_error otherwise, or when a target is not on the desktop.

    Event times come from one clock for the whole process that never runs backwards: two
    clicks in a row at one place make a double click, as for a user; advanceClock() lets
    time pass without waiting. Everything runs on the message thread. */
class InputInjector
{
public:
    /** An injector for components that are on the desktop already (dialogs, menus). */
    InputInjector();

    /** Puts the window on the desktop at its bounds (unless it is on it already) and shows
        it; takes it off the desktop again when the injector goes, if it put it there. */
    explicit InputInjector (juce::Component& window, int desktopStyleFlags = 0);

    ~InputInjector();

    InputInjector (const InputInjector&) = delete;
    InputInjector& operator= (const InputInjector&) = delete;

    //==============================================================================
    // Mouse. Button modifiers choose the buttons (left when none is given); keyboard
    // modifiers (shift, ctrl, alt) are held for the duration of that one gesture. As on the
    // platform, a component the mouse enters gets mouseEnter then mouseMove, and mouseUp
    // carries the buttons just released. Each single call places its point where the target
    // is at that moment.

    void mouseMove (juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys = {});
    void mouseDown (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers = {});
    /** Moves with the buttons of the last mouseDown still pressed. */
    void mouseDrag (juce::Component& target, juce::Point<float> position);
    void mouseUp (juce::Component& target, juce::Point<float> position);

    void click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers = {});
    /** Clicks the centre of the target. */
    void click (juce::Component& target, juce::ModifierKeys modifiers = {});
    void doubleClick (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers = {});

    /** Press at `from`, `steps` drag events on the straight line to `to` (the last one at
        `to`), release at `to`. The points are taken where the target is at the press, so a
        target that follows the mouse (a dragged component) is dragged by to - from. */
    void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to,
               int steps = 4, juce::ModifierKeys modifiers = {});

    /** Moves the mouse out of every window (components under it get their mouseExit). */
    void moveMouseAway();

    void wheel (juce::Component& target, juce::Point<float> position, float deltaX, float deltaY,
                juce::ModifierKeys keys = {});
    void wheel (juce::Component& target, juce::Point<float> position,
                const juce::MouseWheelDetails& details, juce::ModifierKeys keys = {});

    //==============================================================================
    // Touch: each finger is its own touch input source (MouseInputSource::isTouch()).
    // A finger that leaves the glass also leaves the component under it, as on a touch screen.

    void touchDown (juce::Component& target, juce::Point<float> position, int finger = 0);
    void touchMove (juce::Component& target, juce::Point<float> position, int finger = 0);
    void touchUp (juce::Component& target, juce::Point<float> position, int finger = 0);
    void tap (juce::Component& target, juce::Point<float> position, int finger = 0);

    //==============================================================================
    // Keys go to the component with the keyboard focus (or to the window when none has it)
    // and travel up through its parents as platform key events do. Returns whether a
    // component used the key.

    bool keyPress (const juce::KeyPress& key);
    /** Gives the target the keyboard focus first (see focus()). */
    bool keyPress (juce::Component& target, const juce::KeyPress& key);
    /** One key press per character, sent to the target. */
    void typeText (juce::Component& target, const juce::String& text);

    /** Holds (or, with {}, releases) shift, ctrl and alt, telling the component under the
        mouse (else the focused one) as the platform does (Component::modifierKeysChanged).
        Held keys join every later event. */
    void holdModifierKeys (juce::ModifierKeys keys);

    /** Gives the target the keyboard focus, retrying within a bound while the window comes
        up; returns whether it has the focus. */
    bool focus (juce::Component& target);

    //==============================================================================
    /** Lets event time pass without waiting, e.g. past the double-click interval. */
    static void advanceClock (int milliseconds);
    /** The next event comes a millisecond after the last one, however long the test took in
        between: a user's second click of a double click that lands on another window. */
    static void followAtOnce();

    /** Where the mouse rests when it is away from every window (screen coordinates). */
    static juce::Point<int> getParkingPosition();

private:
    void sendPointer (juce::Component& target, juce::Point<float> position,
                      juce::MouseInputSource::InputSourceType type, int finger,
                      juce::ModifierKeys buttons, juce::ModifierKeys keys);
    void sendPointerToPeer (juce::ComponentPeer& peer, juce::Point<float> screenPosition,
                            juce::MouseInputSource::InputSourceType type, int finger,
                            juce::ModifierKeys buttons, juce::ModifierKeys keys);
    static void movePointerTo (juce::Point<float> screenPosition);
    static juce::ComponentPeer& peerOf (juce::Component& target);
    juce::ComponentPeer* keyboardPeer() const;

    juce::Component::SafePointer<juce::Component> window_;
    bool addedToDesktop_ = false;
    juce::ModifierKeys pressedButtons_;
    juce::ModifierKeys pressKeys_;
    juce::ModifierKeys heldKeys_;
};
} // namespace testsupport
