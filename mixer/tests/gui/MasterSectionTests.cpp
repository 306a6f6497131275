/*
 * Exercises the console's master section, the column of mix strips, against a simulated device.
 * The fixture builds the interface object, its models and the product factory; a test then uses a
 * single strip, the section made by the factory, or the whole window. Input goes in as injected
 * mouse and keyboard events, direct model calls or hand-made notifications, and results are read
 * from the strips, the models and the device's request log. Strips fade and move over time, so
 * tests that look at a finished layout run the message loop first.
 */
#include "../LyrelSimFixture.h"
#include "ModernGuiFixture.h"

#include <mixer/LyrelFactory.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/MasterSectionComponent.h>
#include <mixer/windows/ModernWindowContent.h>
#include <mixer/windows/MonoChannelComponent.h>
#include <mixer/windows/StereoChannelComponent.h>
#include <mixer/windows/TalkbackChannelComponent.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <vector>

using namespace mixertest;
using testsupport::InputInjector;
using testsupport::Snapshot;
using I = SimulatedInterface;
using LF = ZoModernLookAndFeel;
using MM = MixMasterComponent;
using O = MixerOutputChannelModel;

namespace
{
// Output channel indices, a left and a right one for each mix. The cue here is mix 1 when sends
// are addressed but cue 0 for the monitor controller.
constexpr int mainLeft = 0, mainRight = 1, cueLeft = 2, cueRight = 3;

/** A simulated Lyrel with its interface object and the real product factory. */
class MasterSectionTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        installSimulatedAudioHardware (48000);
        interface = std::make_unique<MarquenInterface> (definition, *audio);
        // Runs the system model's timer callback by hand, so set-up doesn't depend on a running
        // message loop.
        interface->getSystemModel()->timerCallback();
        mixer = interface->getMixerModel();
        monitor = interface->getMonitorController();
        factory = std::make_unique<lyrelFactory> (interface.get());
        // Forgets the requests sent during set-up, so a test sees only its own.
        lyrel->clearRequestLog();
    }

    void TearDown() override
    {
        // Components go before the factory and the interface they were built with, and the
        // simulated hardware goes after the interface. The look and feel is a member, so JUCE must
        // let go of it before the fixture is destroyed.
        window.reset();
        section.reset();
        factory.reset();
        interface.reset();
        uninstallSimulatedAudioHardware();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        LyrelSimTest::TearDown();
    }

    O* output (int i) const { return mixer->getOutputChannel (i); }

    MasterSectionComponent& buildSection()
    {
        auto built = factory->buildModernMasterSection (nullptr);
        section.reset (dynamic_cast<MasterSectionComponent*> (built.release()));
        EXPECT_NE (section, nullptr);
        return *section;
    }

    // Must run before content() and windowSection(), which read the window made here. The content
    // is initialised in a separate step after construction.
    ConsoleWindow& makeWindow()
    {
        window = std::make_unique<ConsoleWindow> (interface.get(), factory.get(), ZoTypes::GUI_STYLE::Modern);
        content().initialise();
        return *window;
    }

    ModernWindowContent& content() { return *dynamic_cast<ModernWindowContent*> (window->getContent()); }
    MasterSectionComponent& windowSection() { return *dynamic_cast<MasterSectionComponent*> (content().getMasterSection()); }

    /** Runs the message loop until the strip's transition and the section's heights have
        settled (or a generous bound has passed). */
    static void settle (MasterSectionComponent& s)
    {
        // Separate motions can be in progress: the section animates strip heights, while each
        // strip fades its children and moves them with its own animator. The wait ends early only
        // when none is active. A time-out is not reported here but shows up in the checks that
        // follow.
        testsupport::runMessageLoopUntil (
            [&s] {
                if (s.getItemAnimator().isAnimating())
                    return false;
                for (int i = 0; i < s.getNumStrips(); ++i)
                {
                    auto* strip = s.getStrip (i);
                    if (strip->isFading() || strip->getAnimator().isPlaying()
                        || strip->getAnimator().getAnimator().isAnimating())
                        return false;
                }
                return true;
            },
            5000);
    }

    /** SET CUR requests to the mixes' feature unit, as (control selector, channel). */
    std::vector<std::pair<int, int>> mixVolumeRequests() const
    {
        // A USB audio request carries the unit's id in the high byte of wIndex, the control
        // selector in the high byte of wValue and the channel in its low byte. A wValue of 0x0203
        // thus becomes (2, 3). The order sent is kept, and requests to other units are left out.
        std::vector<std::pair<int, int>> out;
        for (auto& r : setRequests())
            if ((r.wIndex >> 8) == I::mixFeatureUnitId)
                out.emplace_back (r.wValue >> 8, r.wValue & 0xff);
        return out;
    }

    ZoModernLookAndFeel lookAndFeel;
    lyrelProductDefinition definition;
    std::unique_ptr<MarquenInterface> interface;
    MixerModel* mixer = nullptr;
    MonitorControllerModel* monitor = nullptr;
    std::unique_ptr<lyrelFactory> factory;
    std::unique_ptr<MasterSectionComponent> section;
    std::unique_ptr<ConsoleWindow> window;
};

/** Records the section's selections through a strip built on its own. */
struct SelectRecorder
{
    std::vector<int> heights;
    // The callback holds a pointer to this recorder, which must therefore outlive the strip and
    // stay where it is.
    std::function<void (int)> callback() { return [this] (int h) { heights.push_back (h); }; }
};
} // namespace

//==============================================================================
TEST_F (MasterSectionTest, TheLyrelShowsAnExpandedMainMixOverACollapsedCueMix)
{
    auto& s = buildSection();
    EXPECT_EQ (s.getBounds(), juce::Rectangle<int> (0, 0, 220, 653));
    EXPECT_TRUE (s.isOpaque());
    ASSERT_EQ (s.getNumStrips(), 2);

    auto& main = *s.getStrip (0);
    auto& cue = *s.getStrip (1);
    EXPECT_EQ (main.getViewState(), MixMasterView::expanded);
    EXPECT_EQ (cue.getViewState(), MixMasterView::collapsed);
    EXPECT_EQ (main.getTypeLabel().getText(), "MIX MASTER");
    EXPECT_EQ (cue.getTypeLabel().getText(), "CUE MASTER");
    EXPECT_EQ (main.getNameLabel().getText(), output (mainLeft)->getName());
    EXPECT_EQ (cue.getNameLabel().getText(), output (cueLeft)->getName());
    EXPECT_FALSE (main.hasSoloButton());
    EXPECT_FALSE (main.hasLevelKnob());
    EXPECT_TRUE (cue.hasSoloButton());
    EXPECT_TRUE (cue.hasLevelKnob());
    EXPECT_EQ (cue.getSoloButton().getButtonText(), "S");

    // Lays the strips out directly rather than through the message loop. The expanded strip takes
    // 253 and the collapsed one 100, so 353 of the section's 653 pixels are used.
    s.resized();
    EXPECT_EQ (main.getBounds(), juce::Rectangle<int> (0, 0, 220, 253));
    EXPECT_EQ (cue.getBounds(), juce::Rectangle<int> (0, 253, 220, 100));
    EXPECT_EQ (main.getHeight() + cue.getHeight(), 353);
}

TEST_F (MasterSectionTest, ClickingTheCueStripShowsTheCueMixOnEveryChannelStrip)
{
    // A send of mix 1 that differs from the main mix, to see the faders follow.
    mixer->getInputChannel (0)->getMixNode (1)->setVolumeDB (-20.0);
    // Set before the window is built. Two different levels for the same channel reveal which mix
    // its fader is showing.
    mixer->getInputChannel (0)->getMixNode (0)->setVolumeDB (-5.0);

    auto& w = makeWindow();
    InputInjector input (w);
    auto& s = windowSection();
    settle (s);
    ASSERT_EQ (s.getNumStrips(), 2);
    auto& main = *s.getStrip (0);
    auto& cue = *s.getStrip (1);

    // A spot on the strip's own background: the name label ends at y 90 and the line meter starts
    // at 98.
    input.click (cue, { 100.0f, 95.0f });
    // The selection and both view states change at once; the heights need the message loop to get
    // there.
    EXPECT_EQ (content().getMixMasterView(), 1);
    EXPECT_EQ (main.getViewState(), MixMasterView::collapsed);
    EXPECT_EQ (cue.getViewState(), MixMasterView::expanded);
    settle (s);
    EXPECT_EQ (main.getHeight(), 100);
    EXPECT_EQ (cue.getHeight(), 253);
    EXPECT_EQ (cue.getY(), 100);

    const juce::Colour cueColour (0xff1dc288);
    // Counts the strips really inspected, so the loop can't pass by skipping them all.
    int strips = 0;
    for (auto& [key, container] : content().getContainers())
    {
        EXPECT_EQ (container->mixIndex, 1);
        // An empty slot or a strip of another type fails all three casts, leaves the indicator
        // null and is passed over.
        for (auto* strip : { container->getFirstStrip(), container->getSecondStrip(), container->getStereoStrip() })
        {
            ChannelIndicatorColour* indicator = nullptr;
            if (auto* mono = dynamic_cast<MonoChannelComponent*> (strip))
                indicator = &mono->getColourIndicator();
            else if (auto* stereo = dynamic_cast<StereoChannelComponent*> (strip))
                indicator = &stereo->getColourIndicator();
            else if (auto* talkback = dynamic_cast<TalkbackChannelComponent*> (strip))
                indicator = &talkback->getColourIndicator();
            if (indicator == nullptr)
                continue;
            ++strips;
            // Each indicator fades to the new mix colour by itself, so its end colour is read only
            // after its own fade.
            testsupport::runMessageLoopUntil ([indicator] { return ! indicator->isFading(); }, 10000);
            EXPECT_EQ (describe (indicator->getCurrentColour()), describe (cueColour)) << strip->getName();
        }
    }
    EXPECT_GT (strips, 0);

    auto* first = dynamic_cast<MonoChannelComponent*> (content().getContainers().begin()->second->getFirstStrip());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getBase().getCurrentMixNode(), mixer->getInputChannel (0)->getMixNode (1));
    EXPECT_NEAR (first->getBase().getFader().getValue(), -20.0, 0.05);

    // The expanded strip ignores clicks; the main strip still selects back.
    input.click (cue, { 100.0f, 120.0f });
    EXPECT_EQ (content().getMixMasterView(), 1);
    EXPECT_FALSE (s.getItemAnimator().isAnimating());
    input.click (main, { 200.0f, 80.0f });
    EXPECT_EQ (content().getMixMasterView(), 0);
    settle (s);
    EXPECT_EQ (main.getHeight(), 253);
    EXPECT_EQ (cue.getHeight(), 100);
    EXPECT_NEAR (first->getBase().getFader().getValue(), -5.0, 0.05);
}

TEST_F (MasterSectionTest, AClickOnAnyChildOfACollapsedStripSelectsIt)
{
    SelectRecorder selects;
    MM strip (output (cueLeft), output (cueRight), monitor, selects.callback());
    strip.setTopLeftPosition (10, 10);
    InputInjector input (strip);

    input.click (strip.getNameLabel());
    ASSERT_EQ (selects.heights, std::vector<int> { 253 });
    // The strip only reports a selection and stays collapsed until setViewState is called, so a
    // second click, now on bare background, reports again.
    input.click (strip, { 200.0f, 90.0f });
    EXPECT_EQ (selects.heights.size(), 2u);

    // Plays the part of the section, which expands the strip that was selected.
    strip.setViewState (MixMasterView::expanded);
    input.click (strip, { 200.0f, 90.0f });
    EXPECT_EQ (selects.heights.size(), 2u) << "an expanded strip is selected already";
}

TEST_F (MasterSectionTest, TheCueKnobSetsTheLeftThenTheRightCueOutput)
{
    MM strip (output (cueLeft), output (cueRight), monitor, {});
    auto& knob = strip.getLevelKnob();
    EXPECT_EQ (knob.getValue(), 0.0) << "the model's volume, replayed at registration";

    lyrel->clearRequestLog();
    knob.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_EQ (output (cueLeft)->getVolume(), -12.0);
    EXPECT_EQ (output (cueRight)->getVolume(), -12.0);
    const auto sent = mixVolumeRequests();
    ASSERT_EQ (sent.size(), 2u);
    // 0x02 is the volume control of a USB audio feature unit. Channel 0 there means the master, so
    // output n is addressed as channel n + 1. The left output goes first.
    EXPECT_EQ (sent[0], std::make_pair (0x02, output (cueLeft)->getUnitOutput() + 1));
    EXPECT_EQ (sent[1], std::make_pair (0x02, output (cueRight)->getUnitOutput() + 1));

    // The model's volume comes back to the knob without being sent again.
    lyrel->clearRequestLog();
    output (cueLeft)->setVolume (-30.0);
    EXPECT_EQ (knob.getValue(), -30.0);
    // The one request is the model's own for the left output. A knob that sent its value back
    // would add more.
    EXPECT_EQ (mixVolumeRequests().size(), 1u);
    output (cueRight)->setVolume (-3.0);
    EXPECT_EQ (knob.getValue(), -30.0) << "the right output's volume is not shown";
}

TEST_F (MasterSectionTest, TheCueSoloButtonFollowsItsOwnCueOnly)
{
    ASSERT_NE (monitor, nullptr);
    MM strip (output (cueLeft), output (cueRight), monitor, {});
    strip.setTopLeftPosition (10, 10);
    InputInjector input (strip);
    auto& solo = strip.getSoloButton();
    EXPECT_FALSE (solo.getToggleState());

    input.click (solo);
    EXPECT_TRUE (solo.getToggleState());
    EXPECT_TRUE (monitor->getCueSolo (0));

    // Another cue's notification and values that are no state leave the button alone.
    strip.parameterChanged (MonitorControllerModel::CueSolo, 1, false);
    // juce::var (0) holds an integer, not a bool, so it isn't taken for off. Each of the three
    // calls would switch the lit button off if it were accepted.
    strip.parameterChanged (MonitorControllerModel::CueSolo, 0, juce::var (0));
    strip.parameterChanged (MonitorControllerModel::Mono, 0, false);
    EXPECT_TRUE (solo.getToggleState());

    monitor->setCueSolo (0, false);
    EXPECT_FALSE (solo.getToggleState());
}

TEST_F (MasterSectionTest, WithoutAMonitorControllerNoStripHasASoloButton)
{
    // A null monitor controller is allowed and costs only the solo button; the cue strip keeps its
    // knob.
    MM cue (output (cueLeft), output (cueRight), nullptr, {});
    MM main (output (mainLeft), output (mainRight), nullptr, {});
    EXPECT_FALSE (cue.hasSoloButton());
    EXPECT_TRUE (cue.hasLevelKnob());
    EXPECT_FALSE (main.hasSoloButton());
    EXPECT_FALSE (main.hasLevelKnob());

    // A main mix's volume has no knob to show it on.
    output (mainLeft)->setVolume (-7.0);
    main.setViewState (MixMasterView::expanded);
    EXPECT_FALSE (main.getLevelKnob().isShowing());
}

TEST_F (MasterSectionTest, EditingTheNameRenamesTheLeftOutputOnly)
{
    MM strip (output (mainLeft), output (mainRight), monitor, {});
    const auto rightName = output (mainRight)->getName();
    auto& name = strip.getNameLabel();
    EXPECT_EQ (name.maxLength, 16);
    EXPECT_EQ (juce::String (MM::nameCharacters).length(), 78);

    name.setText ("Studio A", juce::sendNotificationSync);
    EXPECT_EQ (output (mainLeft)->getName(), "Studio A");
    EXPECT_EQ (output (mainRight)->getName(), rightName);

    // Names come from the left output alone; an empty one brings back the default.
    output (mainRight)->setName ("Other");
    EXPECT_EQ (name.getText(), "Studio A");
    // The empty name is replaced by the model's default, and that default comes back into the
    // label.
    name.setText ({}, juce::sendNotificationSync);
    EXPECT_EQ (name.getText(), output (mainLeft)->getDefaultName());
}

TEST_F (MasterSectionTest, TheNameIsEditedByDoubleClickWithinItsCharactersAndLength)
{
    MM strip (output (mainLeft), output (mainRight), monitor, {});
    strip.setViewState (MixMasterView::expanded);
    strip.setTopLeftPosition (10, 10);
    InputInjector input (strip);
    auto& name = strip.getNameLabel();

    input.click (name);
    EXPECT_FALSE (name.isBeingEdited()) << "a single click does not edit";
    // Moves the injected clock on so that the earlier click isn't counted as part of the double
    // click.
    InputInjector::advanceClock (1000);
    input.doubleClick (name, { 20.0f, 10.0f });
    ASSERT_TRUE (name.isBeingEdited());
    auto* editor = name.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    // The hash and the angle brackets are not accepted, which leaves "Mix1 Long name over
    // sixteen"; its first 16 characters are "Mix1 Long name o".
    input.typeText (*editor, "Mix#1 <Long name> over sixteen");
    input.keyPress (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    testsupport::runMessageLoopUntil ([&name] { return ! name.isBeingEdited(); }, 10000);
    EXPECT_EQ (output (mainLeft)->getName(), "Mix1 Long name o");
}

TEST_F (MasterSectionTest, ATransitionEndsWithTheExpandedChildrenShownAndOpaque)
{
    MM strip (output (cueLeft), output (cueRight), monitor, {});
    // The children that only the expanded view shows. Collapsed, each is both invisible and at
    // alpha 0, so a fade-in starts from nothing.
    const juce::Component* expandedOnly[] = { &strip.getHistoryMeter(), &strip.getLevelKnob(), &strip.getLeftMeter(),
                                              &strip.getRightMeter(), &strip.getTypeLabel() };
    for (auto* c : expandedOnly)
    {
        EXPECT_FALSE (c->isVisible()) << c->getName();
        EXPECT_EQ (c->getAlpha(), 0.0f) << c->getName();
    }
    EXPECT_TRUE (strip.getLineMeter().isVisible());
    EXPECT_EQ (strip.getNameLabel().getBounds(), juce::Rectangle<int> (10, 10, 166, 80));
    EXPECT_EQ (describe (strip.getNameColour()), describe (lookAndFeel.findColour (LF::textColourId)));

    strip.setViewState (MixMasterView::collapsed);
    EXPECT_FALSE (strip.isFading()) << "the current state starts nothing";
    EXPECT_FALSE (strip.getAnimator().isPlaying());

    strip.setViewState (MixMasterView::expanded);
    EXPECT_TRUE (strip.isFading());
    // An opaque component promises to fill its whole area, which it can't do while partly
    // see-through, so the flag is off during the fade.
    EXPECT_FALSE (strip.getLeftMeter().isOpaque()) << "see-through while the alphas move";
    EXPECT_FALSE (strip.getLeftMeter().getMeter().isOpaque());
    EXPECT_FALSE (strip.getLineMeter().isOpaque());
    // Fade and movement are tracked separately, so all of them must be over before alphas and
    // bounds are compared.
    testsupport::runMessageLoopUntil (
        [&strip] { return ! strip.isFading() && ! strip.getAnimator().getAnimator().isAnimating()
                          && ! strip.getAnimator().isPlaying(); },
        5000);
    for (auto* c : expandedOnly)
    {
        EXPECT_TRUE (c->isVisible()) << c->getName();
        EXPECT_EQ (c->getAlpha(), 1.0f) << c->getName();
    }
    for (auto* meter : { &strip.getLeftMeter(), &strip.getRightMeter() })
    {
        EXPECT_TRUE (meter->isOpaque());
        EXPECT_TRUE (meter->getMeter().isOpaque());
    }
    EXPECT_FALSE (strip.getLineMeter().isVisible());
    EXPECT_TRUE (strip.getLineMeter().isOpaque());
    EXPECT_EQ (strip.getSoloButton().getBounds(), strip.getLayout (MM::soloChild, MixMasterView::expanded));
    EXPECT_EQ (strip.getNameLabel().getBounds(), juce::Rectangle<int> (10, 10, 166, 34));
    // When expanded, the name takes the colour of its mix, one past the base id for this cue;
    // collapsed, it has the plain text colour.
    EXPECT_EQ (describe (strip.getNameColour()), describe (lookAndFeel.findColour (LF::channelColourId + 1)));
    EXPECT_EQ (strip.getNameLabel().getFont().getTypefaceName(), "T-Star Pro Bold");

    strip.setViewState (MixMasterView::collapsed);
    testsupport::runMessageLoopUntil (
        [&strip] { return ! strip.isFading() && ! strip.getAnimator().getAnimator().isAnimating()
                          && ! strip.getAnimator().isPlaying(); },
        5000);
    for (auto* c : expandedOnly)
        EXPECT_FALSE (c->isVisible()) << c->getName();
    EXPECT_TRUE (strip.getLineMeter().isVisible());
    EXPECT_EQ (strip.getLineMeter().getBounds(), juce::Rectangle<int> (0, 98, 220, 2));
    // Centred in the collapsed height, (100 - 34) / 2 = 33, and ending 10 pixels from the right
    // edge, 220 - 176 - 34.
    EXPECT_EQ (strip.getSoloButton().getBounds(), juce::Rectangle<int> (176, 33, 34, 34));
    EXPECT_TRUE (strip.getLeftMeter().isOpaque());
    EXPECT_EQ (describe (strip.getNameColour()), describe (lookAndFeel.findColour (LF::textColourId)));
}

TEST_F (MasterSectionTest, SwitchingDuringATransitionFinishesItsFadesAndMovesFirst)
{
    MM strip (output (cueLeft), output (cueRight), monitor, {});
    strip.setViewState (MixMasterView::expanded);
    // Steps the fade by hand without running the message loop, so exactly three ticks pass. Each
    // adds 0.1, leaving the position at 0.3.
    for (int tick = 0; tick < 3; ++tick)
        strip.timerCallback();
    strip.setViewState (MixMasterView::collapsed);

    // The expansion's steps ended at once: the knob and the meters stand at full alpha in
    // their places, and the collapse starts from there.
    EXPECT_EQ (strip.getNameLabel().getBounds(), juce::Rectangle<int> (10, 10, 166, 34));
    EXPECT_EQ (strip.getLineMeter().getBounds(), juce::Rectangle<int> (0, 98, 12, 2));
    // Only the position is kept from the interrupted fade. Adding 0.1 three times doesn't give
    // exactly 0.3 in binary, hence the tolerance.
    EXPECT_NEAR (strip.getFadePosition(), 0.3, 1e-9) << "the fade goes on from where it stood";
    EXPECT_EQ (strip.getLeftMeter().getAlpha(), 1.0f);
    EXPECT_TRUE (strip.isFading());
    testsupport::runMessageLoopUntil ([&strip] { return ! strip.isFading(); }, 5000);
    // The last step may land a little below zero, so only the upper limit is checked.
    EXPECT_LE (strip.getFadePosition(), 0.0);
}

TEST_F (MasterSectionTest, MetersShowTheirOwnChannelAndClipStatesTurnLampsOnAndOff)
{
    MM strip (output (cueLeft), output (cueRight), monitor, {});
    using Notice = std::tuple<int, O::Parameter, juce::var>;
    // The louder level arrives first, so a line meter that simply showed the latest value would
    // stand at -40 instead of -6.
    const Notice notices[] = { { cueRight, O::MeterLevel, -6.0 }, { cueLeft, O::MeterLevel, -40.0 },
                               { cueRight, O::PeakStatus, MixerModel::Peak } };
    for (auto& [which, parameter, value] : notices)
        strip.parameterChanged (output (which), parameter, value);

    EXPECT_EQ (strip.getRightMeter().getMeter().getInputLevel(), -6.0f);
    EXPECT_EQ (strip.getLeftMeter().getMeter().getInputLevel(), -40.0f);
    EXPECT_EQ (strip.getLineMeter().getInputLevel(), -6.0f) << "the louder channel";
    EXPECT_TRUE (strip.getRightMeter().isClipped());
    EXPECT_FALSE (strip.getLeftMeter().isClipped());

    // 1 is the value a fresh output starts with: it changes nothing.
    strip.parameterChanged (output (cueRight), O::PeakStatus, MixerModel::NoPeak);
    EXPECT_TRUE (strip.getRightMeter().isClipped());
    strip.parameterChanged (output (cueRight), O::PeakStatus, MixerModel::PeakCleared);
    EXPECT_FALSE (strip.getRightMeter().isClipped());

    // Another mix's outputs are not this strip's business.
    strip.parameterChanged (output (mainLeft), O::MeterLevel, 0.0);
    // A level of 0 would have shown at once had the strip taken it for its own.
    EXPECT_EQ (strip.getLeftMeter().getMeter().getInputLevel(), -40.0f);
}

TEST_F (MasterSectionTest, TheBackgroundBrightensUnderThePointerAndFollowsTheHeight)
{
    MM strip (output (cueLeft), output (cueRight), monitor, {});
    strip.setTopLeftPosition (10, 10);
    InputInjector input (strip);
    const auto collapsed = lookAndFeel.findColour (LF::sidebarBackgroundColourId);
    EXPECT_EQ (describe (strip.getBackgroundColour()), describe (collapsed));

    input.mouseMove (strip, { 200.0f, 90.0f });
    EXPECT_EQ (describe (strip.getBackgroundColour()), describe (collapsed.brighter (0.01f)));
    input.mouseMove (strip.getNameLabel(), { 20.0f, 20.0f });
    EXPECT_EQ (describe (strip.getBackgroundColour()), describe (collapsed.brighter (0.01f)))
        << "a child counts as the strip";
    input.moveMouseAway();
    EXPECT_EQ (describe (strip.getBackgroundColour()), describe (collapsed));

    // Clear of the children: the solo button ends at x 210 and the line meter starts at y 98.
    EXPECT_EQ (describe (Snapshot (strip).pixelAt (215, 75)), describe (collapsed));
    // The size alone is changed and the view state stays collapsed, so the other colour can only
    // come from the height.
    strip.setSize (220, 253);
    EXPECT_EQ (describe (Snapshot (strip).pixelAt (215, 225)), describe (lookAndFeel.findColour (LF::darkBackgroundColourId)));
}
