/*
 * Drives a compare knob with injected clicks and wheel turns and checks what its manager does:
 * entering state 1 sends one command, then the knob blinks back to 0 while ignoring the mouse. The
 * fixture puts a recording knob in a small window, attaches the manager and counts the commands
 * the session receives. Blinking advances only while the message loop runs, so the tests run the
 * loop until a condition holds or a time limit passes. The last test repeats the click on the
 * knobs of the real preset panels.
 */
#include "OrvelFixtures.h"

#include <OrrinetShell/SaveCompareButtonManager.h>

#include <VxOrrinet/PresetPanel.h>

#include <VxGUI/MultiStateKnob.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <memory>

using testsupport::InputInjector;

namespace
{
constexpr int compareSave = 117;

/** A knob that writes down every state it shows, notified or not. */
struct RecordingKnob : gui::MultiStateKnob
{
    explicit RecordingKnob (int states) : gui::MultiStateKnob ("knob", names (states), {}, {}) { shown.clear(); }

    // Names one picture per state, so 3 gives s0.png to s2.png. SetUp writes just these three,
    // which makes 3 the largest count with pictures.
    static std::vector<juce::String> names (int states)
    {
        std::vector<juce::String> result;
        for (int i = 0; i < states; ++i)
            result.push_back ("s" + juce::String (i) + ".png");
        return result;
    }

    // Runs for silent changes too, so the blink's own steps are recorded beside those made by the
    // user.
    void valueChanged() override { shown.push_back (getState()); }

    std::vector<int> shown;
};

struct SaveCompareButtonManagerTest : ::testing::Test, orveltest::OrvelSession
{
    // The pictures give the knob its 30 by 20 size; from (10, 10) it fits inside the 100 by 60
    // window, where injected clicks can hit it.
    void SetUp() override
    {
        ASSERT_TRUE (opened);
        for (int i = 0; i < 3; ++i)
            environment.getGui().writeImage ("ui/default/knob/s" + juce::String (i) + ".png",
                                             testsupport::makeImage (30, 20, juce::Colour::greyLevel ((float) i / 3.0f)));
        window.setBounds (0, 0, 100, 60);
    }

    // The manager works on the knob, so it has to go first; the knob goes last.
    void TearDown() override
    {
        manager.reset();
        input.reset();
        knob.reset();
    }

    // Call this once per test: a second call would destroy the knob while the earlier manager is
    // still attached to it.
    RecordingKnob& makeKnob (int states = 2)
    {
        knob = std::make_unique<RecordingKnob> (states);
        knob->setTopLeftPosition (10, 10);
        window.addAndMakeVisible (*knob);
        manager = std::make_unique<vx::SaveCompareButtonManager> (*session, *knob);
        input = std::make_unique<InputInjector> (window);
        return *knob;
    }

    void click()
    {
        InputInjector::advanceClock (1000); // single clicks, never a double click
        input->click (*knob);
    }

    // Only the knob's own flag matters here; the one for its children is read because the call
    // returns both.
    bool acceptsMouse() const
    {
        bool self = false, children = false;
        knob->getInterceptsMouseClicks (self, children);
        return self;
    }

    // Returns false if the knob still blinks after ten seconds, so callers assert the result
    // before checking the final state.
    bool waitForIdle() { return testsupport::runMessageLoopUntil ([this] { return ! manager->isBlinking(); }, 10000); }

    gui::CompositeComponent window;
    std::unique_ptr<RecordingKnob> knob;
    std::unique_ptr<vx::SaveCompareButtonManager> manager;
    std::unique_ptr<InputInjector> input;
};
} // namespace

TEST_F (SaveCompareButtonManagerTest, AClickIntoStateOneSendsTheCommandOnceThenBlinksAndIgnoresTheMouseUntilTheLastTick)
{
    auto& k = makeKnob();
    click();
    EXPECT_EQ (commandsReceived (compareSave), 1) << "sent before the callback returns";
    EXPECT_EQ (k.getState(), 1);
    EXPECT_FALSE (acceptsMouse());
    EXPECT_TRUE (manager->isBlinking());

    // A click in the middle of the blink reaches the window, not the knob.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return manager->getBlinkCount() >= 2; }, 10000));
    click();

    ASSERT_TRUE (waitForIdle());
    // The first 1 is the click itself; the five ticks then show 0, 1, 0, 1, 0, and an odd number
    // of ticks is what ends the blink at rest.
    EXPECT_EQ (k.shown, (std::vector<int> { 1, 0, 1, 0, 1, 0 }));
    EXPECT_EQ (k.getState(), 0);
    EXPECT_TRUE (acceptsMouse());
    EXPECT_EQ (manager->getBlinkCount(), 0);
    EXPECT_EQ (commandsReceived (compareSave), 1) << "neither the ticks nor the ignored click sent anything";

    // Idle again: the next click starts a new sequence of five ticks.
    k.shown.clear();
    click();
    EXPECT_EQ (commandsReceived (compareSave), 2);
    ASSERT_TRUE (waitForIdle());
    EXPECT_EQ (k.shown, (std::vector<int> { 1, 0, 1, 0, 1, 0 }));
}

TEST_F (SaveCompareButtonManagerTest, TheWheelSendsLikeAClickAndOtherStatesSendNothing)
{
    // Three states are needed to change the knob without entering state 1: down from 0 reaches 2,
    // and a click from 2 wraps to 0.
    auto& k = makeKnob (3);
    k.onStateChange (k); // state 0: the callback itself does nothing
    input->wheel (k, { 5, 5 }, 0.0f, -1.0f); // down from 0 wraps to 2
    EXPECT_EQ (k.getState(), 2);
    click(); // 2 → 0
    EXPECT_EQ (k.getState(), 0);
    EXPECT_EQ (commandsReceived (compareSave), 0);
    EXPECT_FALSE (manager->isBlinking());
    EXPECT_TRUE (acceptsMouse());

    input->wheel (k, { 5, 5 }, 0.0f, 1.0f); // up from 0 into 1
    EXPECT_EQ (commandsReceived (compareSave), 1);
    EXPECT_TRUE (manager->isBlinking());
    ASSERT_TRUE (waitForIdle());
    // The blink ends in state 0 with three states as well.
    EXPECT_EQ (k.getState(), 0);
}

TEST_F (SaveCompareButtonManagerTest, TheManagerGoingStopsTheBlink)
{
    auto& k = makeKnob();
    click();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return manager->getBlinkCount() >= 1; }, 10000));
    manager.reset();
    // Copied after the manager is gone, so a tick during the three periods that follow would make
    // the lists differ.
    const auto shown = k.shown;
    testsupport::runMessageLoopFor (3 * vx::SaveCompareButtonManager::blinkPeriodMs);
    EXPECT_EQ (k.shown, shown) << "no tick after the manager went";
}

TEST_F (SaveCompareButtonManagerTest, BothOrvelPresetPanelsCarryATwoStateCompareKnobTheManagerDrives)
{
    for (const auto* mockup : { "orvel/preset_orvel.vxcd", "orvel/preset_arcade_orvel.vxcd" })
    {
        SCOPED_TRACE (mockup);
        remote::PresetPanel panel (*session, set ("preset"), "cab-preset-panel", mockup);
        auto* compare = panel.findChildByName<gui::MultiStateKnob> ("compare-snap");
        ASSERT_NE (compare, nullptr);
        EXPECT_EQ (compare->getNumStates(), 2);
        EXPECT_EQ (compare->getState(), 0);
        EXPECT_GT (compare->getWidth(), 0) << "its pictures are in the pack";
        EXPECT_TRUE (panel.getLocalBounds().contains (compare->getBoundsInParent()));

        window.addAndMakeVisible (panel);
        window.setSize (panel.getWidth(), panel.getHeight());
        // The count runs on across both panels, so each pass compares with its own starting value.
        const auto before = commandsReceived (compareSave);
        {
            // The inner scope ends the manager and the injector before the panel leaves the window
            // and is destroyed with its knob.
            vx::SaveCompareButtonManager driver (*session, *compare);
            InputInjector injector (window);
            InputInjector::advanceClock (1000);
            injector.click (*compare);
            EXPECT_EQ (commandsReceived (compareSave), before + 1);
            EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! driver.isBlinking(); }, 10000));
            EXPECT_EQ (compare->getState(), 0);
        }
        // The window outlives this pass while the panel does not, so it is taken out before the
        // next one is added.
        window.removeChildComponent (&panel);
    }
}
