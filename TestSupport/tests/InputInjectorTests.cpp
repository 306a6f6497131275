/*
 * Sends injected mouse, touch, wheel and key input to small JUCE windows and compares the
 * callbacks that arrive with the exact list expected. Most tests use a recorder component, which
 * writes each callback as a line of text and keeps the mouse events for closer questions; others
 * use real buttons, editors and draggers to see that these react as they do to a user. Creating an
 * injector for a window puts the window on the desktop, so it has to exist before any input is
 * sent. Click counts depend on the time between events, so tests advance the injector's clock
 * where clicks must stay apart.
 */
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TestDisplay.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace testsupport;

namespace
{
/** Records every mouse and key callback as a line: "down 10,5 left ctrl touch0". */
struct Recorder : juce::Component
{
    // Has the same indexes as mouse only while no key or modifier callback has come in: those add
    // a line here and nothing there. Tests that look up an event by the index of its line rely on
    // this.
    std::vector<juce::String> events;
    std::vector<juce::MouseEvent> mouse;

    // The words come in a fixed order, buttons before modifier keys before the touch index, and
    // the expected lists must follow it. The position is relative to the component called and
    // rounded to whole pixels.
    static juce::String describe (const juce::String& what, const juce::MouseEvent& e)
    {
        juce::String s = what + " " + juce::String (juce::roundToInt (e.position.x)) + ","
                       + juce::String (juce::roundToInt (e.position.y));
        if (e.mods.isLeftButtonDown())   s << " left";
        if (e.mods.isRightButtonDown())  s << " right";
        if (e.mods.isShiftDown())        s << " shift";
        if (e.mods.isCtrlDown())         s << " ctrl";
        if (e.mods.isAltDown())          s << " alt";
        if (e.source.isTouch())          s << " touch" << e.source.getIndex();
        return s;
    }

    void record (const juce::String& what, const juce::MouseEvent& e)
    {
        events.push_back (describe (what, e));
        mouse.push_back (e);
    }

    void mouseEnter (const juce::MouseEvent& e) override       { record ("enter", e); }
    void mouseExit (const juce::MouseEvent& e) override        { record ("exit", e); }
    void mouseMove (const juce::MouseEvent& e) override        { record ("move", e); }
    void mouseDown (const juce::MouseEvent& e) override        { record ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override        { record ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override          { record ("up", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { record ("double", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        // Two decimals are always written, so a delta of -0.5 reads "-0.50".
        record ("wheel " + juce::String (w.deltaY, 2), e);
    }
    bool keyPressed (const juce::KeyPress& key) override
    {
        events.push_back ("key " + key.getTextDescription());
        // Returning false makes JUCE offer the key to the parent component; true ends its way
        // here.
        return key.getKeyCode() != juce::KeyPress::F5Key; // F5 is left to the parents
    }
    void modifierKeysChanged (const juce::ModifierKeys& m) override
    {
        events.push_back (juce::String ("modifiers") + (m.isShiftDown() ? " shift" : ""));
    }

    void clear() { events.clear(); mouse.clear(); }
};

/** A window with a recorder child at (20, 30, 100, 50). */
struct Window : juce::Component
{
    Recorder child;

    Window()
    {
        // With the window at the origin and the child at (20, 30), the child's point (10, 5) is
        // the window's (30, 35). A mix-up of the two coordinate systems therefore shows in the
        // recorded lines.
        setBounds (0, 0, 300, 200);
        child.setBounds (20, 30, 100, 50);
        addAndMakeVisible (child);
    }
};
} // namespace

TEST (InputInjector, ClickReachesTheComponentUnderThePointInItsOwnCoordinates)
{
    Window window;
    InputInjector input (window);

    input.click (window.child, { 10, 5 });

    // As on the platform: entering also moves, and the release carries the button released.
    EXPECT_EQ (window.child.events, (std::vector<juce::String> { "enter 10,5", "move 10,5", "down 10,5 left", "up 10,5 left" }));
    ASSERT_EQ (window.child.mouse.size(), 4u);
    // Index 3 is the release and index 2, used below, the press, in the order of the list above.
    EXPECT_EQ (window.child.mouse[3].getNumberOfClicks(), 1);
    EXPECT_TRUE (window.child.mouse[3].mouseWasClicked());
    EXPECT_EQ (window.child.mouse[2].getScreenPosition(), window.child.localPointToGlobal (juce::Point<int> (10, 5)));
}

TEST (InputInjector, ButtonsAndKeyboardModifiersTravelWithTheGesture)
{
    Window window;
    InputInjector input (window);

    input.click (window.child, { 4, 4 }, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    // Naming a button replaces the left one, which is pressed when the modifiers name none.
    input.click (window.child, { 6, 4 }, juce::ModifierKeys::rightButtonModifier);
    // Enough time passes that the last click cannot join an earlier one as a double click, which
    // would add a line to the list.
    InputInjector::advanceClock (1000);
    input.click (window.child, { 6, 4 });

    // There is one "enter" only, because the pointer stays over the child between clicks. The last
    // click has no "move" either, as the pointer is already at 6,4.
    const std::vector<juce::String> expected { "enter 4,4 shift ctrl", "move 4,4 shift ctrl", "down 4,4 left shift ctrl",
                                               "up 4,4 left shift ctrl",
                                               "move 6,4", "down 6,4 right", "up 6,4 right",
                                               "down 6,4 left", "up 6,4 left" };
    EXPECT_EQ (window.child.events, expected);
    // Nothing stays held after a gesture.
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isCtrlDown());
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

TEST (InputInjector, AJuceButtonIsClickedWithTheModifiersHeld)
{
    // A button decides a click by asking whether the mouse is over it, which JUCE answers from
    // the X pointer: the pointer must be where the events say.
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    juce::TextButton button ("ok");
    button.setBounds (50, 20, 80, 30);
    window.addAndMakeVisible (button);
    InputInjector input (window);

    std::vector<bool> ctrlAtClick;
    // The modifiers are read inside the callback, since they are released again once the gesture
    // is over.
    button.onClick = [&] { ctrlAtClick.push_back (juce::ModifierKeys::currentModifiers.isCtrlDown()); };

    input.click (button);
    input.click (button, juce::ModifierKeys::ctrlModifier);
    // Pressed on the button, released outside: no click.
    input.mouseDown (button, { 5, 5 });
    // The point is in the button's coordinates, and 150 lies beyond its width of 80.
    input.mouseUp (button, { 150, 5 });

    EXPECT_EQ (ctrlAtClick, (std::vector<bool> { false, true }));
}

TEST (InputInjector, TwoQuickClicksMakeADoubleClickUnlessTimePassesBetween)
{
    Window window;
    InputInjector input (window);

    input.doubleClick (window.child, { 10, 10 });
    InputInjector::advanceClock (2000);
    input.click (window.child, { 10, 10 });

    std::vector<juce::String> doubles;
    std::vector<int> clicksAtUp;
    // Only mouse callbacks are recorded here, so the same index finds the line and its event.
    for (size_t i = 0; i < window.child.events.size(); ++i)
    {
        if (window.child.events[i].startsWith ("double"))
            doubles.push_back (window.child.events[i]);
        if (window.child.events[i].startsWith ("up"))
            clicksAtUp.push_back (window.child.mouse[i].getNumberOfClicks());
    }
    EXPECT_EQ (doubles.size(), 1u);
    // The double click's releases count 1 and 2; after the two seconds the count starts again at
    // 1.
    EXPECT_EQ (clicksAtUp, (std::vector<int> { 1, 2, 1 }));
}

TEST (InputInjector, ADoubleClickStaysOneWhenItsFirstClickIsHandledSlowly)
{
    // As on a busy machine: the first release takes longer to handle than the whole interval.
    struct Slow : Recorder
    {
        void mouseUp (const juce::MouseEvent& e) override
        {
            Recorder::mouseUp (e);
            // Only the first release waits. The second has a click count of 2 if the double click
            // held together, so it passes at once.
            if (e.getNumberOfClicks() == 1)
                juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 200);
        }
    };
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    Slow child;
    child.setBounds (20, 20, 100, 50);
    window.addAndMakeVisible (child);
    InputInjector input (window);
    InputInjector::advanceClock (2000); // clear of any click before

    // By the real clock the second press comes too late. A "double" line therefore shows that the
    // time spent in the handler was not counted between the two clicks.
    input.doubleClick (child, { 10, 10 });
    EXPECT_EQ (std::count_if (child.events.begin(), child.events.end(), [] (const juce::String& e) { return e.startsWith ("double"); }), 1)
        << juce::StringArray (child.events.data(), (int) child.events.size()).joinIntoString ("|");

    // Later clicks still see time pass as it does.
    InputInjector::advanceClock (2000);
    child.clear();
    input.click (child, { 10, 10 });
    ASSERT_FALSE (child.mouse.empty());
    EXPECT_EQ (child.mouse.back().getNumberOfClicks(), 1);
}

TEST (InputInjector, AClickOrATapStaysOneWhenItsPressIsHandledSlowly)
{
    // As on a busy machine: the press takes longer to handle than the interval after which the
    // framework takes a release for the end of a long press, which components treat as a drag.
    struct Slow : Recorder
    {
        void mouseDown (const juce::MouseEvent& e) override
        {
            Recorder::mouseDown (e);
            juce::Thread::sleep (600);
        }
    };
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    Slow child;
    child.setBounds (20, 20, 100, 50);
    window.addAndMakeVisible (child);
    InputInjector input (window);

    for (const bool touch : { false, true })
    {
        SCOPED_TRACE (touch ? "tap" : "click");
        child.clear();
        if (touch)
            input.tap (child, { 10, 10 });
        else
            input.click (child, { 10, 10 });
        // The release is searched for because it need not be the last event: a lifted finger also
        // leaves the component, which adds an "exit" after the "up".
        const auto up = std::find_if (child.events.begin(), child.events.end(), [] (const juce::String& e) { return e.startsWith ("up"); });
        ASSERT_NE (up, child.events.end()) << juce::StringArray (child.events.data(), (int) child.events.size()).joinIntoString ("|");
        const auto& release = child.mouse[(size_t) (up - child.events.begin())];
        EXPECT_FALSE (release.mouseWasDraggedSinceMouseDown()) << "the release came " << release.getLengthOfMousePress() << " ms after the press";
        EXPECT_TRUE (release.mouseWasClicked());
        InputInjector::advanceClock (2000); // the tap is no second click of the click
    }

    // A press held on purpose is still a long one.
    child.clear();
    input.mouseDown (child, { 10, 10 });
    InputInjector::advanceClock (1000);
    input.mouseUp (child, { 10, 10 });
    ASSERT_FALSE (child.mouse.empty());
    // A mouse release is followed by no "exit" while the pointer stays put, so the last event is
    // the release.
    EXPECT_TRUE (child.mouse.back().mouseWasDraggedSinceMouseDown());
}

TEST (InputInjector, DragMovesAComponentDraggerAsTheHandMoves)
{
    struct Draggable : juce::Component
    {
        juce::ComponentDragger dragger;
        void mouseDown (const juce::MouseEvent& e) override { dragger.startDraggingComponent (this, e); }
        void mouseDrag (const juce::MouseEvent& e) override { dragger.dragComponent (this, e, nullptr); }
    };
    juce::Component window;
    window.setBounds (0, 0, 400, 300);
    Draggable piece;
    piece.setBounds (10, 20, 50, 40);
    window.addAndMakeVisible (piece);
    InputInjector input (window);

    // The points are relative to the piece as it stood at the press. The piece moves under the
    // pointer during the drag, so measuring later steps from its new place would carry it too far.
    input.drag (piece, { 5, 5 }, { 105, 65 }, 5);

    // The hand moves by (100, 60), which added to the start at (10, 20) gives (110, 80).
    EXPECT_EQ (piece.getPosition(), juce::Point<int> (110, 80));
}

TEST (InputInjector, DragEventsCarryTheDistanceFromThePressAndEndWithTheRelease)
{
    Window window;
    InputInjector input (window);

    input.drag (window.child, { 10, 10 }, { 40, 15 }, 3);

    std::vector<juce::String> kinds;
    // Only the first word of each line is kept: the three steps must give three drags, whatever
    // points they pass through.
    for (auto& e : window.child.events)
        kinds.push_back (e.upToFirstOccurrenceOf (" ", false, false));
    EXPECT_EQ (kinds, (std::vector<juce::String> { "enter", "move", "down", "drag", "drag", "drag", "up" }));
    const auto& last = window.child.mouse.back();
    EXPECT_EQ (last.getDistanceFromDragStartX(), 30);
    EXPECT_EQ (last.getDistanceFromDragStartY(), 5);
    EXPECT_TRUE (last.mouseWasDraggedSinceMouseDown());
}

TEST (InputInjector, HoverFollowsThePointerAndTheXServerAddsNothing)
{
    Window window;
    InputInjector input (window);

    input.mouseMove (window.child, { 5, 5 });
    EXPECT_TRUE (window.child.isMouseOver());
    // This point is in the window but outside the child, which ends at x 120 and y 80.
    input.mouseMove (window, { 200, 150 });
    EXPECT_FALSE (window.child.isMouseOver());
    input.mouseMove (window.child, { 6, 6 });
    input.moveMouseAway();
    EXPECT_FALSE (window.child.isMouseOver());

    // The message loop brings no stray pointer events from the X server.
    runMessageLoopFor (100);
    // An "exit" carries the pointer's new place in the child's coordinates: (200, 150) less the
    // child's offset of (20, 30) is 180,120. In the same way 1259,993 stands for the point (1279,
    // 1023) of the window.
    EXPECT_EQ (window.child.events, (std::vector<juce::String> { "enter 5,5", "move 5,5", "exit 180,120", "enter 6,6", "move 6,6", "exit 1259,993" }));
}

TEST (InputInjector, FingersAreTouchSourcesThatLeaveWhenLifted)
{
    Window window;
    InputInjector input (window);

    input.touchDown (window.child, { 10, 10 }, 0);
    input.touchDown (window.child, { 50, 20 }, 1);
    // The index ties the move to the first finger while the second is still down, so the drag must
    // carry touch0.
    input.touchMove (window.child, { 12, 10 }, 0);
    input.touchUp (window.child, { 50, 20 }, 1);
    input.touchUp (window.child, { 12, 10 }, 0);

    // Each finger enters and leaves by itself. After its "up" a finger is taken to (-10, -10) in
    // the window, which is -30,-40 for the child, and no button is held by then.
    const std::vector<juce::String> expected {
        "enter 10,10 touch0", "move 10,10 touch0", "down 10,10 left touch0",
        "enter 50,20 touch1", "move 50,20 touch1", "down 50,20 left touch1",
        "drag 12,10 left touch0",
        "up 50,20 left touch1", "exit -30,-40 touch1",
        "up 12,10 left touch0", "exit -30,-40 touch0" };
    EXPECT_EQ (window.child.events, expected);
    // The mouse never took part.
    EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), nullptr);
}

TEST (InputInjector, WheelGoesToTheComponentUnderThePoint)
{
    Window window;
    InputInjector input (window);

    input.wheel (window.child, { 30, 20 }, 0.0f, -0.5f, juce::ModifierKeys::shiftModifier);

    ASSERT_FALSE (window.child.events.empty());
    // Only the last line is compared, so events that bring the pointer to the place beforehand do
    // not matter.
    EXPECT_EQ (window.child.events.back(), "wheel -0.50 30,20 shift");
}

TEST (InputInjector, KeysReachTheFocusedComponentAndClimbToItsParents)
{
    struct Parent : juce::Component
    {
        std::vector<juce::String> keys;
        bool keyPressed (const juce::KeyPress& key) override { keys.push_back (key.getTextDescription()); return true; }
    } window;
    window.setBounds (0, 0, 300, 200);
    Recorder child;
    child.setBounds (0, 0, 50, 50);
    // A plain component does not take the keyboard focus unless it asks for it.
    child.setWantsKeyboardFocus (true);
    window.addAndMakeVisible (child);
    InputInjector input (window);

    EXPECT_TRUE (input.keyPress (child, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a')));
    // No target is named, so the key goes to the child that the call before gave the focus. The
    // child declines F5 and the window takes it, which is why the result is still true.
    EXPECT_TRUE (input.keyPress (juce::KeyPress (juce::KeyPress::F5Key)));

    EXPECT_EQ (child.events, (std::vector<juce::String> { "key ctrl + A", "key F5" }));
    EXPECT_EQ (window.keys, (std::vector<juce::String> { "F5" }));
}

TEST (InputInjector, TypedTextLandsInATextEditor)
{
    juce::Component window;
    window.setBounds (0, 0, 300, 100);
    juce::TextEditor editor;
    editor.setBounds (10, 10, 200, 30);
    window.addAndMakeVisible (editor);
    InputInjector input (window);

    input.typeText (editor, "Abc 1");
    input.keyPress (juce::KeyPress (juce::KeyPress::backspaceKey));

    // The backspace goes to the editor that still has the focus and removes the "1"; the space
    // before it stays.
    EXPECT_EQ (editor.getText(), "Abc ");
}

TEST (InputInjector, HeldModifierKeysAreAnnouncedAndJoinLaterEvents)
{
    Window window;
    InputInjector input (window);

    // The pointer is put over the child first, and the changes of the modifier keys are then
    // expected there. It also spares the click a "move" line.
    input.mouseMove (window.child, { 3, 3 });
    input.holdModifierKeys (juce::ModifierKeys::shiftModifier);
    // The click names no modifiers: the shift in its lines comes from the key held.
    input.click (window.child, { 3, 3 });
    input.holdModifierKeys ({});

    EXPECT_EQ (window.child.events,
               (std::vector<juce::String> { "enter 3,3", "move 3,3", "modifiers shift", "down 3,3 left shift",
                                            "up 3,3 left shift", "modifiers" }));
}

TEST (InputInjector, RefusesATargetThatIsNotOnTheDesktop)
{
    // Created without a window, so nothing has put the component on the desktop and it has no
    // place on the screen to click at.
    InputInjector input;
    juce::Component loose;
    loose.setBounds (0, 0, 10, 10);
    EXPECT_THROW (input.click (loose), std::runtime_error);
}

TEST (InputInjector, TakesTheWindowOffTheDesktopOnlyWhenItPutItThere)
{
    juce::Component window;
    window.setBounds (0, 0, 50, 50);
    {
        InputInjector input (window);
        EXPECT_TRUE (window.isOnDesktop());
    }
    EXPECT_FALSE (window.isOnDesktop());

    // This time the test puts the window there itself, so the injector must leave it when it ends,
    // and the test takes it off again.
    window.addToDesktop (0);
    {
        InputInjector input (window);
    }
    EXPECT_TRUE (window.isOnDesktop());
    window.removeFromDesktop();
}

TEST (TestDisplay, EachGuiTestProcessHasAnXServerOfItsOwn)
{
    EXPECT_TRUE (TestDisplay::isPrivate());
    EXPECT_EQ (juce::String (TestDisplay::getName()), juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}));
    auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    // The area starts at the origin and has the test display's own size, so a point of the desktop
    // is the same point of the X screen.
    EXPECT_EQ (display->totalArea, juce::Rectangle<int> (0, 0, TestDisplay::screenWidth, TestDisplay::screenHeight));
}
