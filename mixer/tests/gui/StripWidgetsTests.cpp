/*
 * Checks a channel strip's name field, its colour indicator and a fading overlay. The indicator
 * and the overlay are stepped by calling timerCallback() directly, which makes the number of fade
 * steps exact, while the name's slide and the closing of its editor are awaited on the message
 * loop. The overlay shares the MeterTimer singleton with the tests: activating it pauses the
 * meters and freezes the covered picture, and both are undone when the fade-out reports its end.
 * Drawing is judged on snapshots, by comparing or counting pixels.
 */
#include "ModernGuiFixture.h"

#include <mixer/gui/ChannelIndicatorColour.h>
#include <mixer/gui/ChannelStripName.h>
#include <mixer/gui/OverlayComponent.h>
#include <mixer/windows/MeterTimer.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <vector>

using namespace mixertest;
using testsupport::InputInjector;
using testsupport::Snapshot;
using LF = ZoModernLookAndFeel;
using ZoTypes::ChannelType;

namespace
{
struct Window : juce::Component
{
    Window() { setBounds (100, 100, 300, 200); }
};

/** A component that paints itself red. */
struct Red : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
};
} // namespace

TEST_F (ModernLookAndFeelTest, StripNameTakesSixteenAllowedCharacters)
{
    Window window;
    ChannelStripName name ("Scribble Strip", ChannelType::Analogue);
    name.setBounds (10, 10, 200, 60);
    window.addAndMakeVisible (name);
    InputInjector input (window);

    auto& label = name.getNameLabel();
    EXPECT_EQ (name.getName(), "Scribble Strip");
    EXPECT_EQ (juce::String (ChannelStripName::allowedNameCharacters).length(), 78);
    EXPECT_EQ (label.getFont().getTypefaceName(), "T-Star Pro Bold");
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_TRUE (label.isEditableOnDoubleClick());

    // Types at the end of the name, or over the whole of it.
    const auto type = [&] (const juce::String& text, bool overAll = true) {
        // The clock moves on a second so that this double-click isn't run together with the clicks
        // of the call before.
        input.advanceClock (1000);
        // The label opens its editor on a double-click alone; the point is the middle of the 200
        // by 60 name field.
        input.doubleClick (label, { 100.0f, 30.0f });
        auto* editor = label.getCurrentTextEditor();
        if (editor == nullptr)
            return juce::String ("(no editor)");
        if (overAll)
            editor->selectAll();
        else
            editor->moveCaretToEnd();
        input.typeText (*editor, text);
        // The editor hands Return on through the message loop.
        input.keyPress (*editor, juce::KeyPress (juce::KeyPress::returnKey));
        // The label's text is read after its editor has gone, since the typed name reaches the
        // label when the editor closes.
        testsupport::runMessageLoopUntil ([&] { return label.getCurrentTextEditor() == nullptr; });
        return label.getText();
    };

    label.setText ("MIC 1", juce::dontSendNotification);
    // Typed at the end, a refused character leaves the name as it was; typed over a selection it
    // would have emptied it.
    EXPECT_EQ (type ("#", false), "MIC 1");
    EXPECT_EQ (type (juce::CharPointer_UTF8 ("\xc3\xa9"), false), "MIC 1");
    EXPECT_EQ (type ("2", false), "MIC 12");
    // The "#" is dropped and the rest kept, which makes 14 characters, still under the limit of
    // sixteen.
    EXPECT_EQ (type ("Vocal #1 (lead)"), "Vocal 1 (lead)");
    EXPECT_EQ (type ("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOP");
}

TEST_F (ModernLookAndFeelTest, StripNameKindLines)
{
    struct Case
    {
        ChannelType type;
        const char* text;
    };
    for (auto c : { Case { ChannelType::Analogue, "ANALOGUE" }, Case { ChannelType::Digital, "DIGITAL" },
                    Case { ChannelType::Daw, "DAW" }, Case { ChannelType::Talkback, "TALKBACK" },
                    Case { ChannelType::Master, "" }, Case { ChannelType::LoopbackMix, "" } })
    {
        ChannelStripName name ("Scribble Strip", c.type);
        EXPECT_EQ (name.getInfoLabel().getText(), c.text);
        // The kind line is hidden by its alpha, not by its visibility, so that it can be faded in
        // later without being shown first.
        EXPECT_EQ (name.getInfoLabel().getAlpha(), 0.0f);
        EXPECT_TRUE (name.getInfoLabel().isVisible());
        // The name lies above the kind line.
        EXPECT_EQ (name.getIndexOfChildComponent (&name.getNameLabel()), 1);
    }
}

TEST_F (ModernLookAndFeelTest, StripNameLaysOutItsAreas)
{
    ChannelStripName name ("Scribble Strip", ChannelType::Daw);
    name.setBounds (0, 0, 80, 30);
    EXPECT_EQ (name.getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, 80, 30));
    // The kind line is 24 pixels high and stands on the lower edge: 30 - 24 puts it at 6, and in
    // the taller strip below 60 - 24 puts it at 36. While it is hidden the name takes the full
    // height.
    EXPECT_EQ (name.getInfoLabel().getBounds(), juce::Rectangle<int> (0, 6, 80, 24));

    name.setBounds (0, 0, 80, 60);
    EXPECT_EQ (name.getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, 80, 60));
    EXPECT_EQ (name.getInfoLabel().getBounds(), juce::Rectangle<int> (0, 36, 80, 24));
}

TEST_F (ModernLookAndFeelTest, StripNameSlidesAndFadesTheKindLineOnce)
{
    ChannelStripName name ("Scribble Strip", ChannelType::Digital);
    name.setBounds (0, 0, 80, 60);

    name.showChannelInfo (false); // hidden already: nothing
    EXPECT_FALSE (name.isAnimating());

    name.showChannelInfo (true);
    EXPECT_TRUE (name.isInfoShown());
    EXPECT_TRUE (name.isAnimating());
    // The slide runs on the message loop, so the final bounds can be checked only once the
    // animation has ended.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! name.isAnimating(); }));
    // The name gives up the 24 pixels of the kind line: 60 - 24 leaves 36. The kind line itself
    // doesn't move, it just fades in.
    EXPECT_EQ (name.getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, 80, 36));
    EXPECT_EQ (name.getInfoLabel().getBounds(), juce::Rectangle<int> (0, 36, 80, 24));
    EXPECT_EQ (name.getInfoLabel().getAlpha(), 1.0f);

    name.showChannelInfo (true); // shown already: no second animation
    EXPECT_FALSE (name.isAnimating());

    // Laid out again while shown, the name keeps its upper place.
    name.setBounds (0, 0, 90, 60);
    EXPECT_EQ (name.getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, 90, 36));

    name.showChannelInfo (false);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! name.isAnimating(); }));
    EXPECT_EQ (name.getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, 90, 60));
    EXPECT_EQ (name.getInfoLabel().getAlpha(), 0.0f);
}

TEST_F (ModernLookAndFeelTest, IndicatorFadesToTheNewMixColourInFiveSteps)
{
    ChannelIndicatorColour indicator ("Mono Channel Colour Indicator", 2);
    EXPECT_EQ (indicator.getName(), "Mono Channel Colour Indicator");
    EXPECT_EQ (indicator.getCurrentColour(), juce::Colour (0xff068fd3));
    // Both flags start as true, so the check below passes only if the call really writes false to
    // them.
    bool self = true, children = true;
    indicator.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    indicator.fadeToColourIndex (4);
    EXPECT_TRUE (indicator.isFading());
    // The expected colours come from a gradient between the old and the new mix colour, read at
    // 0.2, 0.4 and so on up to 1.0, so the blending is rounded as ColourGradient rounds it.
    const juce::ColourGradient transition (juce::Colour (0xff068fd3), 0.0f, 0.0f, juce::Colour (0xffffe500), 1.0f, 0.0f, false);
    for (int tick = 1; tick <= 5; ++tick)
    {
        indicator.timerCallback();
        EXPECT_EQ (describe (indicator.getCurrentColour()), describe (transition.getColourAtPosition (tick * 0.2))) << tick;
        // The fade is still on after ticks 1 to 4 and has ended with the fifth, which lands on the
        // target colour itself.
        EXPECT_EQ (indicator.isFading(), tick < 5);
    }
    EXPECT_EQ (describe (indicator.getCurrentColour()), describe (juce::Colour (0xffffe500)));

    // A new index during a fade starts from the colour reached.
    indicator.fadeToColourIndex (1);
    indicator.timerCallback();
    indicator.timerCallback();
    const auto reached = indicator.getCurrentColour();
    indicator.fadeToColourIndex (3);
    indicator.timerCallback();
    // Two ticks towards colour 1 give the colour reached; the fade to colour 3 then starts over
    // from there with five steps of its own, so its first tick is at 0.2 and not at 0.6.
    const juce::ColourGradient onward (reached, 0.0f, 0.0f, juce::Colour (0xfffa005a), 1.0f, 0.0f, false);
    EXPECT_EQ (describe (indicator.getCurrentColour()), describe (onward.getColourAtPosition (0.2)));
}

TEST_F (ModernLookAndFeelTest, IndicatorToItsOwnColourStillRepaintsFiveTimes)
{
    ChannelIndicatorColour indicator ("Stereo Channel Colour Indicator", 2);
    indicator.setBounds (0, 0, 60, 80);
    // Attached after setBounds(), so that repaints caused by the resize aren't counted.
    auto& repaints = RepaintCounter::attachTo (indicator);
    indicator.fadeToColourIndex (2);
    while (indicator.isFading())
        indicator.timerCallback();
    // One repaint for each of the five ticks, even though start and target colour are the same.
    EXPECT_EQ (repaints.count, 5);
    EXPECT_EQ (indicator.getCurrentColour(), juce::Colour (0xff068fd3));
}

TEST_F (ModernLookAndFeelTest, IndicatorDrawsItsBandAndAFaintGlow)
{
    ChannelIndicatorColour indicator ("Mono Channel Colour Indicator", 4);
    indicator.setBounds (0, 0, 60, 80);
    Snapshot shot (indicator);
    const juce::Colour band (0xffffe500);

    // The solid band covers columns 1 to 59 and rows 1 to 4. Column 0 and row 0 lie outside it and
    // carry just the glow, at about a quarter of full alpha (0x3f of 0xff), which has almost faded
    // out by row 60.
    EXPECT_TRUE (shot.regionIs ({ 1, 1, 59, 4 }, band, 2)) << describe (shot.pixelAt (2, 2));
    EXPECT_FALSE (shot.regionContains ({ 0, 0, 1, 80 }, band, 8));
    EXPECT_NEAR (shot.pixelAt (0, 2).getAlpha(), 0x3f, 2);
    EXPECT_NEAR (shot.pixelAt (30, 0).getAlpha(), 0x3f, 2);
    EXPECT_LT (shot.pixelAt (30, 60).getAlpha(), 0x10);
}

// Lays an overlay over a red component in one window and records what the overlay reports. The
// order of the members matters: the meter comes first and so goes last, which keeps the timer
// listened to for the overlay's whole life, and the overlay goes before the component it covers.
struct OverlayTest : ModernLookAndFeelTest
{
    /** A meter of the covered window: the shared timer ticks only while one listens. */
    struct Meter final : MeterTimer::Listener
    {
        Meter() { MeterTimer::getInstance()->addListener (this); }
        ~Meter() override { MeterTimer::getInstance()->removeListener (this); }
        void timerCallback() override {}
    };

    Meter meter;
    Window window;
    Red covered;
    OverlayComponent overlay { &covered };
    std::vector<bool> finished;
    int backClicks = 0;

    OverlayTest()
    {
        covered.setBounds (0, 0, 300, 200);
        overlay.setBounds (0, 0, 300, 200);
        window.addAndMakeVisible (covered);
        window.addAndMakeVisible (overlay);
        overlay.onFadeFinished = [this] (bool active) { finished.push_back (active); };
        overlay.onBackClicked = [this] { ++backClicks; };
    }

    /** Steps the fade until it reports its end; returns the number of steps that moved it. */
    int fade()
    {
        const auto reported = finished.size();
        int steps = 0;
        // The step that reports the end is not counted, so a result of 11 stands for 12 calls of
        // timerCallback(). The limit of 100 turns a fade that never ends into a failed check
        // instead of a hang.
        while (finished.size() == reported && steps < 100)
        {
            overlay.timerCallback();
            if (finished.size() == reported)
                ++steps;
        }
        return steps;
    }
};

TEST_F (OverlayTest, FadesInOverAFrozenPictureWithTheMetersPaused)
{
    auto& meters = *MeterTimer::getInstance();
    EXPECT_EQ (overlay.getName(), "Overlay Component");
    EXPECT_TRUE (overlay.isOpaque());
    EXPECT_EQ (overlay.getBackButton().getName(), "Overlay Back Button");
    EXPECT_EQ (overlay.getBackButton().getBounds(), juce::Rectangle<int> (10, 10, 40, 40));
    EXPECT_EQ (overlay.getBackButton().getAlpha(), 0.0f);

    overlay.setActive (true);
    EXPECT_FALSE (meters.isRunning());
    EXPECT_FALSE (meters.isTimerRunning());
    EXPECT_NE (covered.getCachedComponentImage(), nullptr);
    EXPECT_TRUE (overlay.isFading());

    EXPECT_EQ (fade(), 11);
    // This is 0.1 added eleven times from zero in doubles, which gives slightly less than 1.1. The
    // comparison is exact, so adding the steps up in another way would break it.
    EXPECT_EQ (overlay.getFadePosition(), 1.0999999999999999);
    EXPECT_EQ (finished, (std::vector<bool> { true }));
    EXPECT_FALSE (overlay.isFading());
    EXPECT_EQ (overlay.getBackButton().getAlpha(), 1.0f);

    // The covered picture shows through the dark tint.
    const auto tinted = Snapshot (overlay).pixelAt (200, 150);
    // The tint leaves about 22 of the red's 255. Green stays at zero, so the tint adds none of its
    // own.
    EXPECT_NEAR (tinted.getRed(), 255 - 233, 3);
    EXPECT_EQ (tinted.getGreen(), 0);

    // Asked again while active, it reports the end again at the next step.
    overlay.setActive (true);
    EXPECT_TRUE (overlay.isFading());
    overlay.timerCallback();
    EXPECT_EQ (finished, (std::vector<bool> { true, true }));

    overlay.setActive (false);
    // The meters stay paused during the fade-out as well; they start again when it has ended.
    EXPECT_FALSE (meters.isTimerRunning());
    // From 1.1 down to -0.1 takes twelve steps of 0.1, one more than the first fade, which began
    // at 0. The next fade-in starts at -0.1 and so takes twelve too.
    EXPECT_EQ (fade(), 12);
    EXPECT_NEAR (overlay.getFadePosition(), -0.1, 1e-9);
    EXPECT_EQ (finished, (std::vector<bool> { true, true, false }));
    EXPECT_EQ (covered.getCachedComponentImage(), nullptr);
    EXPECT_TRUE (meters.isRunning());
    EXPECT_TRUE (meters.isTimerRunning());
    EXPECT_EQ (meters.getTimerInterval(), 40);
    EXPECT_EQ (overlay.getBackButton().getAlpha(), 0.0f);

    // Later fades take twelve steps.
    overlay.setActive (true);
    EXPECT_EQ (fade(), 12);
}

TEST_F (OverlayTest, AMeterTimerStoppedBehindItsBackStaysStopped)
{
    auto& meters = *MeterTimer::getInstance();
    overlay.setActive (true);
    fade();
    meters.resume();
    meters.stopTimer(); // stopped without clearing its running mark
    overlay.setActive (false);
    fade();
    // The end of the fade-out must not start the timer again when the meters already count as
    // running.
    EXPECT_FALSE (meters.isTimerRunning());
}

TEST_F (OverlayTest, BackButtonCallsTheOwnerWhateverTheModifiers)
{
    InputInjector input (window);
    auto& back = overlay.getBackButton();
    EXPECT_FALSE (back.getClickingTogglesState());
    EXPECT_TRUE (back.symbolOnly);

    input.click (back);
    input.advanceClock (1000);
    input.click (back, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    input.advanceClock (1000);
    input.click (back, juce::ModifierKeys::altModifier);
    // With the clock moved on between them, the three clicks count singly, and Ctrl, Shift or Alt
    // makes no difference to the callback.
    EXPECT_EQ (backClicks, 3);
    EXPECT_FALSE (back.getToggleState());
}

TEST_F (OverlayTest, TheOwnerMayTakeTheOverlayDownWhenTold)
{
    auto owned = std::make_unique<OverlayComponent> (&covered);
    // The overlay is destroyed here from within its own timerCallback(), so that method must not
    // touch the object once it has called onFadeFinished.
    owned->onFadeFinished = [&owned] (bool active) {
        if (! active)
            owned.reset();
    };
    owned->setActive (true);
    // Eleven steps that move the fade and one that reports its end.
    for (int i = 0; i < 12; ++i)
        owned->timerCallback();
    owned->setActive (false);
    // The fade-out needs twelve moving steps and one to report. The null check ends the loop as
    // soon as the callback has destroyed the overlay.
    for (int i = 0; i < 13 && owned != nullptr; ++i)
        owned->timerCallback();

    EXPECT_EQ (owned, nullptr);
    EXPECT_EQ (covered.getCachedComponentImage(), nullptr);
    EXPECT_TRUE (MeterTimer::getInstance()->isTimerRunning());
}

TEST_F (ModernLookAndFeelTest, ALongStripNameIsSqueezedNotCut)
{
    // The columns the name's ink spans in a 100-pixel strip: cut to "Mic ..." it loses its
    // last characters and much of its width.
    const auto inkColumns = [] (const juce::String& text, int width) {
        ChannelStripName name ("Strip", ChannelType::Analogue);
        name.getNameLabel().setColour (juce::Label::textColourId, juce::Colours::white);
        name.getNameLabel().setText (text, juce::dontSendNotification);
        name.setBounds (0, 0, width, 50);
        Snapshot shot (name);
        int columns = 0;
        // A column counts once if at least one of its 50 pixels is bright, so the sum measures the
        // width of the ink and not its amount.
        for (int x = 0; x < width; ++x)
            columns += shot.countPixelsWhere ({ x, 0, 1, 50 }, [] (juce::Colour p) { return p.getBrightness() > 0.5f; })
                               > 0 ? 1 : 0;
        return columns;
    };
    for (auto* text : { "Mic 1/DI", "No Tessel" })
    {
        SCOPED_TRACE (text);
        // The 300-pixel strip gives the natural width, and at least 60 percent of it must remain:
        // ink of 100 columns there needs 60 or more here.
        EXPECT_GE (inkColumns (text, 100) * 10, inkColumns (text, 300) * 6);
    }
    // A name that fits between the margins keeps its size.
    EXPECT_EQ (inkColumns ("Mic", 100), inkColumns ("Mic", 300));
}

TEST_F (ModernLookAndFeelTest, AStripNameKeepsClearOfTheStripsEdges)
{
    // Squeezed into a 100-pixel strip, a long name still leaves the strip's edges dark.
    for (auto* text : { "Mic 1/DI", "No Tessel", "Digi 1", "Talkback In 16ch" })
    {
        SCOPED_TRACE (text);
        ChannelStripName name ("Strip", ChannelType::Analogue);
        name.getNameLabel().setColour (juce::Label::textColourId, juce::Colours::white);
        name.getNameLabel().setText (text, juce::dontSendNotification);
        name.setBounds (0, 0, 100, 50);
        const Snapshot shot (name);
        // The threshold is lower than in the test above, so that faint edges of letters reaching
        // into the margins are noticed too.
        const auto bright = [] (juce::Colour p) { return p.getBrightness() > 0.3f; };
        // Guards against an empty picture, which would pass the two margin checks below.
        EXPECT_GT (shot.countPixelsWhere ({ 5, 0, 90, 50 }, bright), 50);
        EXPECT_EQ (shot.countPixelsWhere ({ 0, 0, 5, 50 }, bright), 0);
        EXPECT_EQ (shot.countPixelsWhere ({ 95, 0, 5, 50 }, bright), 0);
    }
}
