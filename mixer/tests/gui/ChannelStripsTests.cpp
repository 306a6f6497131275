/*
 * Tests the channel strips, their fader and the container that swaps them, over a simulated audio
 * interface. The fixture builds the models on the simulated hardware, and the tests construct
 * strips on those models directly or let a container build them through StripFactory. Changes are
 * driven from both ends: clicks and slider values must reach the models, and model changes must
 * show in the strips. The request log tells whether an action wrote to the mixer, so it is cleared
 * after the set-up and before the action that is measured. Strips are locals of their tests, so
 * they are gone before TearDown takes the models away.
 */
#include "../LyrelSimFixture.h"
#include "ModernGuiFixture.h"

#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/windows/ModernChannelStripContainer.h>
#include <mixer/windows/MonoChannelComponent.h>
#include <mixer/windows/StereoChannelComponent.h>
#include <mixer/windows/TalkbackChannelComponent.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <vector>

using namespace mixertest;
using testsupport::InputInjector;
using testsupport::Snapshot;
using P = InputChannelModel::Parameters;
using R = juce::Rectangle<int>;

namespace
{
// Indexes for getInputChannel: two pairs of neighbours that can be linked, and one channel that is
// used without a partner.
constexpr int mic1 = 0, mic2 = 1, single = 2, daw1 = 11, daw2 = 12;

/** Builds the strips as the product's factory does. */
struct StripFactory : ProductFactory
{
    // Not owned. The fixture sets it in SetUp, before any container can ask for a talkback strip.
    MonitorControllerModel* monitor = nullptr;
    int built = 0;

    StripFactory() : ProductFactory (nullptr) {}

    std::unique_ptr<ModernChannelStripComponent> buildModernChannelStrip (int mix, InputChannelModel* a,
                                                                          InputChannelModel* b) override
    {
        ++built;
        // A second channel is what makes the strip a stereo one; its mode is not looked at here.
        if (b != nullptr)
            return std::make_unique<StereoChannelComponent> (mix, a, b, true);
        return std::make_unique<MonoChannelComponent> (mix, a, true);
    }

    std::unique_ptr<ModernChannelStripComponent> buildModernTalkbackStrip (int mix, InputChannelModel* a) override
    {
        ++built;
        return std::make_unique<TalkbackChannelComponent> (mix, a, monitor);
    }
};

/** The modern look and feel over a simulated Lyrel with all its models. */
class ChannelStripsTest : public LyrelSimTest
{
protected:
    // The order matters. The look and feel is the default before any component is made, the
    // simulated hardware stands before the interface opens on it, and the models are fetched from
    // the finished interface. The log is cleared last, so that a test does not count the requests
    // of the set-up.
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        installSimulatedAudioHardware (48000);
        interface = std::make_unique<MarquenInterface> (definition, *audio);
        // Runs one tick of the system model by hand instead of waiting for its timer.
        interface->getSystemModel()->timerCallback();
        mixer = interface->getMixerModel();
        monitor = interface->getMonitorController();
        factory.monitor = monitor;
        window.setBounds (50, 50, 400, 700);
        lyrel->clearRequestLog();
    }

    // Undoes SetUp from the end. The interface goes while its hardware is still installed, and the
    // default look and feel is reset before the member it points to is destroyed. After the
    // interface is reset, mixer and monitor point to nothing that exists.
    void TearDown() override
    {
        window.removeAllChildren();
        interface.reset();
        uninstallSimulatedAudioHardware();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        LyrelSimTest::TearDown();
    }

    InputChannelModel* channel (int i) const { return mixer->getInputChannel (i); }

    /** SET CUR requests to the mixer unit since the log was cleared. */
    int mixerRequests() const
    {
        int n = 0;
        // In a USB audio class request the high byte of wIndex holds the unit and the low byte the
        // interface, so the shift leaves the unit to compare.
        for (auto& r : setRequests())
            if ((r.wIndex >> 8) == SimulatedInterface::mixerUnitId)
                ++n;
        return n;
    }

    /** Links a pair as the link button does. */
    void link (int a, int b)
    {
        // The right channel is set first and the left one second, the order that the linking test
        // records from the button.
        channel (b)->setMode (InputChannelModel::StereoRight);
        channel (a)->setMode (InputChannelModel::StereoLeft);
    }

    // Members are destroyed in reverse order, so the look and feel and the definition stand above
    // the interface and the window that use them.
    ZoModernLookAndFeel lookAndFeel;
    lyrelProductDefinition definition;
    std::unique_ptr<MarquenInterface> interface;
    // The interface owns both models; these pointers are valid from SetUp until it is reset.
    MixerModel* mixer = nullptr;
    MonitorControllerModel* monitor = nullptr;
    StripFactory factory;
    juce::Component window;
};

/** Records mode changes of channels in the order they come. */
struct ModeRecorder : InputChannelModel::Listener
{
    std::vector<std::pair<int, int>> modes;
    // Off at first, so that mode changes made while a test sets up can be left out.
    bool recording = false;
    void parameterChanged (InputChannelModel* c, InputChannelModel::Parameters p, const juce::var& v) override
    {
        if (recording && p == P::Mode)
            modes.emplace_back (c->getIndex(), (int) v);
    }
};
} // namespace

//==============================================================================
TEST (CustomScaledFaderTest, TheLongScaleHasItsEntriesAtTheirDecimalValues)
{
    // 179 entries make 178 steps, the divisor in the proportions of the next test.
    ASSERT_EQ (longFaderScale.size(), 179u);
    // The steps grow finer towards the top: from entry 13 to 23 it is 10 dB in 10 entries, from 23
    // to 63 it is 20 dB in 40, from 63 to 123 it is 15 dB in 60, and from there on 0.2 dB an
    // entry. The values are compared exactly, so a table filled by adding up 0.2 could fail on the
    // rounding.
    const std::pair<int, double> marks[] = { { 0, -128.0 }, { 13, -50.0 }, { 23, -40.0 }, { 63, -20.0 },
                                             { 123, -5.0 }, { 124, -4.8 }, { 148, 0.0 }, { 178, 6.0 } };
    for (auto [index, value] : marks)
        EXPECT_EQ (longFaderScale[(size_t) index], value) << index;
    EXPECT_TRUE (std::is_sorted (longFaderScale.begin(), longFaderScale.end()));
    // is_sorted accepts equal neighbours. This rules them out, so that each value has one
    // position.
    EXPECT_EQ (std::adjacent_find (longFaderScale.begin(), longFaderScale.end()), longFaderScale.end());
}

TEST (CustomScaledFaderTest, MapsPositionsToEntriesAndValuesToTheNearestEntry)
{
    CustomScaledFader fader;
    // An empty scale has no entry to look up, so both directions answer 0.
    EXPECT_EQ (fader.valueToProportionOfLength (3.0), 0.0); // no scale
    EXPECT_EQ (fader.proportionOfLengthToValue (0.7), 0.0);

    fader.scale = longFaderScale;
    // The interval of 0 leaves the slider without snapping of its own, so the scale alone decides
    // the values.
    fader.setRange (-128.0, 6.0, 0.0);
    struct Case
    {
        double value, proportion;
    };
    // Values outside the scale go to its ends, and -127 is nearer to -128 than to the next entry.
    // -52 goes up to -50 at entry 13. Entries 17 and 18 are -46 and -45: the tie at -45.5 goes to
    // the lower one, and -45.4 is nearer to the upper.
    for (auto c : { Case { -127.0, 0.0 }, Case { -200.0, 0.0 }, Case { 6.0, 1.0 }, Case { 7.0, 1.0 },
                    Case { 0.0, 148.0 / 178.0 }, Case { -52.0, 13.0 / 178.0 }, Case { -45.5, 17.0 / 178.0 },
                    Case { -45.4, 18.0 / 178.0 } })
        EXPECT_EQ (fader.valueToProportionOfLength (c.value), c.proportion) << c.value;

    // 0.5 x 178 is entry 89, which lies 26 quarter-dB steps above entry 63: -20 + 6.5 = -13.5.
    EXPECT_EQ (fader.proportionOfLengthToValue (0.5), -13.5);
    EXPECT_EQ (fader.proportionOfLengthToValue (0.0), -128.0);
    EXPECT_EQ (fader.proportionOfLengthToValue (1.0), 6.0);
    EXPECT_EQ (fader.proportionOfLengthToValue (148.4 / 178.0), 0.0);
    // Halfway between two entries goes to the even one.
    EXPECT_EQ (fader.proportionOfLengthToValue (148.5 / 178.0), 0.0);
    // 147.5 rounds up to 148 and 148.5 rounds down to it. Rounding halves upwards would turn the
    // second into entry 149, which is 0.2 dB.
    EXPECT_EQ (fader.proportionOfLengthToValue (147.5 / 178.0), 0.0);
}

//==============================================================================
TEST_F (ChannelStripsTest, StripsLayTheirPartsOutAtTheStandardSizes)
{
    MonoChannelComponent mono (0, channel (mic1), true);
    EXPECT_EQ (mono.getName(), "Mono Channel");
    EXPECT_EQ (mono.getBounds().getWidth(), 100);
    // The name ends at 4 + 51 = 55, where the base begins, while the colour band reaches down to
    // 80 and so lies partly behind or over the base. Base, fader and meters share the bottom edge
    // at 632.
    EXPECT_EQ (mono.getBase().getBounds(), R (0, 55, 100, 577));
    // The fader is a child of the base, so its bounds are converted to the strip's coordinates;
    // 311 here is 256 in the base.
    EXPECT_EQ (mono.getLocalArea (&mono.getBase(), mono.getBase().getFader().getBounds()), R (43, 311, 57, 321));
    EXPECT_EQ (mono.getSoloButton().getBounds(), R (10, 263, 40, 32));
    EXPECT_EQ (mono.getMuteButton().getBounds(), R (50, 263, 40, 32));
    EXPECT_EQ (mono.getMeters().getBounds(), R (8, 311, 31, 321));
    EXPECT_EQ (mono.getColourIndicator().getBounds(), R (0, 0, 100, 80));
    EXPECT_EQ (mono.getStripName().getBounds(), R (0, 4, 100, 51));
    EXPECT_TRUE (mono.isOpaque());

    // The channels are linked before the strip is made, so that it is built on a real pair.
    link (mic1, mic2);
    StereoChannelComponent stereo (0, channel (mic1), channel (mic2), true);
    EXPECT_EQ (stereo.getName(), "Stereo Channel Component");
    EXPECT_EQ (stereo.getWidth(), 200);
    EXPECT_EQ (stereo.getFirstBase().getBounds(), R (0, 55, 100, 577));
    EXPECT_EQ (stereo.getSecondBase().getBounds(), R (100, 55, 100, 577));
    // A stereo strip shows one fader for the pair, the second base's, and hides the first.
    EXPECT_FALSE (stereo.getFirstBase().getFader().isVisible());
    EXPECT_EQ (stereo.getLocalArea (&stereo.getSecondBase(), stereo.getSecondBase().getFader().getBounds()),
               R (100, 311, 100, 321));
    EXPECT_EQ (stereo.getSoloButton().getBounds(), R (20, 263, 80, 32));
    EXPECT_EQ (stereo.getMuteButton().getBounds(), R (100, 263, 80, 32));
    EXPECT_EQ (stereo.getMeters().getBounds(), R (27, 311, 57, 321));
    EXPECT_EQ (stereo.getSoloButton().getButtonText(), "SOLO");

    TalkbackChannelComponent talkback (0, channel (daw1), monitor);
    EXPECT_EQ (talkback.getName(), "Talkback Channel");
    EXPECT_EQ (talkback.getTalkbackButton().getBounds(), R (30, 263, 40, 32));
    EXPECT_EQ (talkback.getMeters().getBounds(), R (27, 311, 45, 321));
    EXPECT_EQ (talkback.getTalkbackLabel().getBounds(), R (0, 224, 100, 50));
    // In mix 0 the microphone takes the place of the fader and the pan knob.
    EXPECT_FALSE (talkback.getBase().getFader().isVisible());
    EXPECT_FALSE (talkback.getBase().getPanSlider().isVisible());
    EXPECT_TRUE (talkback.getMicrophone().isVisible());

    // Another mix turns the strip into a cue view, with fader and pan back and the meters at the
    // same place as in a mono strip.
    talkback.setMixNodeView (1);
    EXPECT_TRUE (talkback.isCueView());
    EXPECT_TRUE (talkback.getBase().getFader().isVisible());
    EXPECT_TRUE (talkback.getBase().getPanSlider().isVisible());
    EXPECT_FALSE (talkback.getMicrophone().isVisible());
    EXPECT_EQ (talkback.getMeters().getBounds(), R (8, 311, 31, 321));
}

TEST_F (ChannelStripsTest, PolarityAndGainBoostFollowTheFeatureUnit)
{
    ChannelBaseComponent mic (channel (mic1), true);
    EXPECT_TRUE (mic.getPolarityButton().isVisible());
    EXPECT_EQ (mic.getPolarityButton().getParentComponent(), &mic);
    // The simulated channel offers polarity but no gain boost. The hidden button has its text all
    // the same.
    EXPECT_FALSE (mic.getGainButton().isVisible());
    EXPECT_EQ (mic.getGainButton().getButtonText(), "10\ndB");
    mic.setBounds (0, 0, 100, 577);
    EXPECT_EQ (mic.getPolarityButton().getBounds(), R (50, 0, 50, 30));
    EXPECT_EQ (mic.getPanSlider().getBounds(), R (4, 4, 92, 184));

    ChannelBaseComponent daw (channel (daw1), true);
    EXPECT_FALSE (daw.getPolarityButton().isVisible());
    EXPECT_FALSE (daw.getGainButton().isVisible());

    // The first channel of a linked pair has its polarity button on the left.
    link (mic1, mic2);
    // Linking does not change the bounds, so the layout is run again by hand to pick up the new
    // mode.
    mic.resized();
    EXPECT_EQ (mic.getPolarityButton().getBounds(), R (0, 0, 50, 30));

    // Clicking it switches the channel's polarity; the model switches it back.
    window.addAndMakeVisible (mic);
    // Clicks are sent through the window, which is why the component has to be inside it.
    InputInjector input (window);
    input.click (mic.getPolarityButton());
    EXPECT_TRUE (channel (mic1)->getPolarity());
    channel (mic1)->setPolarity (false);
    EXPECT_FALSE (mic.getPolarityButton().getToggleState());
}

TEST_F (ChannelStripsTest, TheStereoFaderDrivesBothChannelsAndEachPanItsOwn)
{
    link (mic1, mic2);
    StereoChannelComponent stereo (0, channel (mic1), channel (mic2), true);
    window.addAndMakeVisible (stereo);
    // Building and linking may write to the mixer; only the fader's own requests are to be
    // counted.
    lyrel->clearRequestLog();

    auto& fader = stereo.getSecondBase().getFader();
    // Sent synchronously, so the models have changed by the next line.
    fader.setValue (-10.0, juce::sendNotificationSync);
    EXPECT_EQ (mixerRequests(), 4) << "two nodes, two controls each";
    EXPECT_EQ (channel (mic1)->getMixNode (0)->getVolumeDB(), -10.0);
    EXPECT_EQ (channel (mic2)->getMixNode (0)->getVolumeDB(), -10.0);
    EXPECT_EQ (channel (mic1)->getMixNode (1)->getVolumeDB(), channel (mic2)->getMixNode (1)->getVolumeDB());

    // Remembered rather than assumed, since the second channel's starting pan is not set here.
    const auto secondPan = channel (mic2)->getMixNode (0)->getPan();
    stereo.getFirstBase().getPanSlider().setValue (0.2, juce::sendNotificationSync);
    EXPECT_EQ (channel (mic1)->getMixNode (0)->getPan(), 0.2);
    EXPECT_EQ (channel (mic2)->getMixNode (0)->getPan(), secondPan);

    // Alt-click on the visible fader: both channels to 0 dB; on a pan knob: that channel
    // and the channels it drives to the centre.
    InputInjector input (window);
    input.click (fader, juce::ModifierKeys::altModifier);
    EXPECT_EQ (channel (mic1)->getMixNode (0)->getVolumeDB(), 0.0);
    EXPECT_EQ (channel (mic2)->getMixNode (0)->getVolumeDB(), 0.0);
    // The fader was at -10, so this shows that the reset also came back to the control.
    EXPECT_EQ (fader.getValue(), 0.0);
    input.advanceClock (1000);
    input.click (stereo.getFirstBase().getPanSlider(), juce::ModifierKeys::altModifier);
    EXPECT_EQ (channel (mic1)->getMixNode (0)->getPan(), 0.5);
    EXPECT_EQ (channel (mic2)->getMixNode (0)->getPan(), secondPan);

    // A plain click leaves the level alone.
    input.advanceClock (1000);
    // The level is 0 dB already, so a fader that jumped to the mouse would show up as a change.
    input.click (fader);
    EXPECT_EQ (channel (mic2)->getMixNode (0)->getVolumeDB(), 0.0);
}

TEST_F (ChannelStripsTest, SwitchingTheMixMovesTheControlsWithoutARequest)
{
    link (mic1, mic2);
    channel (mic1)->getMixNode (1)->setVolumeDB (-20.0);
    channel (mic1)->getMixNode (1)->setPan (0.25);
    // The two channels get different levels on purpose: -30 on the fader below shows that it
    // displays the second channel, not the first at -20.
    channel (mic2)->getMixNode (1)->setVolumeDB (-30.0);
    StereoChannelComponent stereo (0, channel (mic1), channel (mic2), true);
    lyrel->clearRequestLog();

    stereo.setMixNodeView (1);
    // Moving the controls to the new mix's values must not send those values back as if the user
    // had set them.
    EXPECT_TRUE (setRequests().empty());
    EXPECT_EQ (stereo.getFirstBase().getPanSlider().getValue(), 0.25);
    EXPECT_EQ (stereo.getSecondBase().getFader().getValue(), -30.0);
    // The second base works on its own node and on the ones linked to it, here the first channel's
    // node in the mix now shown. That link is how one fader reaches both channels, and it has to
    // change with the mix.
    EXPECT_EQ (stereo.getSecondBase().getLinkedMixNodes(), juce::Array<MixerNode*> (channel (mic1)->getMixNode (1)));

    // The fader now drives both channels in that mix only.
    stereo.getSecondBase().getFader().setValue (-6.0, juce::sendNotificationSync);
    EXPECT_EQ (channel (mic1)->getMixNode (1)->getVolumeDB(), -6.0);
    // The fader was tied to mix 0 before the switch, so a link left behind would have changed this
    // node as well.
    EXPECT_NE (channel (mic1)->getMixNode (0)->getVolumeDB(), -6.0);

    // The colour band fades to the mix's colour.
    auto& indicator = stereo.getColourIndicator();
    EXPECT_TRUE (indicator.isFading());
    // The fade is stepped by hand until it reports its end, so the number of steps is not fixed
    // here.
    while (indicator.isFading())
        indicator.timerCallback();
    // The colour ids follow each other by mix number, so mix 1 is the first id plus 1.
    EXPECT_EQ (indicator.getCurrentColour(), stereo.findColour (ZoModernLookAndFeel::channelColourId + 1));
}

TEST_F (ChannelStripsTest, StereoSoloMuteAndNameActOnThePair)
{
    link (mic1, mic2);
    StereoChannelComponent stereo (0, channel (mic1), channel (mic2), true);
    window.addAndMakeVisible (stereo);
    InputInjector input (window);

    // Another channel is soloed first, to tell adding to the solos from replacing them.
    channel (daw1)->setSolo (true, false);
    input.click (stereo.getSoloButton());
    EXPECT_TRUE (channel (daw1)->getSolo());
    EXPECT_TRUE (channel (mic1)->getSolo());
    EXPECT_TRUE (channel (mic2)->getSolo());

    // A second of simulated time keeps the next click on the same button from being taken as part
    // of a double-click.
    input.advanceClock (1000);
    input.click (stereo.getSoloButton());
    EXPECT_FALSE (channel (mic1)->getSolo());
    EXPECT_FALSE (channel (mic2)->getSolo());

    input.advanceClock (1000);
    // With ctrl the solo is exclusive: the other channel loses its solo, but the two halves of the
    // pair must not clear each other.
    input.click (stereo.getSoloButton(), juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (channel (daw1)->getSolo());
    EXPECT_TRUE (channel (mic1)->getSolo());
    EXPECT_TRUE (channel (mic2)->getSolo());

    input.advanceClock (1000);
    input.click (stereo.getMuteButton());
    EXPECT_TRUE (channel (mic1)->getCut());
    EXPECT_TRUE (channel (mic2)->getCut());

    // A new name goes to the first channel only.
    auto& label = stereo.getStripName().getNameLabel();
    const auto secondName = channel (mic2)->getName();
    label.setText ("Vocals", juce::sendNotificationSync);
    EXPECT_EQ (channel (mic1)->getName(), "Vocals");
    EXPECT_EQ (channel (mic2)->getName(), secondName);

    // The second channel's name, cut and solo do not show.
    channel (mic2)->setName ("Other");
    // Both channels are cut and soloed at this point, so switching off the second alone would turn
    // the buttons off if they listened to it.
    channel (mic2)->setCut (false);
    channel (mic2)->setSolo (false, false);
    EXPECT_EQ (label.getText(), "Vocals");
    EXPECT_TRUE (stereo.getMuteButton().getToggleState());
    EXPECT_TRUE (stereo.getSoloButton().getToggleState());
}

TEST_F (ChannelStripsTest, MetersShowLevelsAndKeepTheClipLampUntilCleared)
{
    MonoChannelComponent mono (0, channel (mic1), true);
    auto& meter = *mono.getMeters().getMeter (0);
    struct Step
    {
        MixerModel::PeakStatus status;
        bool clipped;
    };
    // The lamp holds: NoPeak after Peak leaves it on, PeakCleared is what puts it out, and a
    // further NoPeak does not light it again.
    for (auto s : { Step { MixerModel::Peak, true }, Step { MixerModel::NoPeak, true }, Step { MixerModel::PeakCleared, false },
                    Step { MixerModel::NoPeak, false } })
    {
        // The notification is handed straight to the strip, so the model's own peak state plays no
        // part.
        mono.parameterChanged (channel (mic1), P::PeakStatus, (int) s.status);
        EXPECT_EQ (meter.isClipped(), s.clipped) << (int) s.status;
    }

    // Other channels' notifications are not this strip's.
    mono.parameterChanged (channel (mic2), P::PeakStatus, (int) MixerModel::Peak);
    // The lamp was out after the last step, so a strip that took the other channel's peak would
    // show it here.
    EXPECT_FALSE (meter.isClipped());

    link (mic1, mic2);
    StereoChannelComponent stereo (0, channel (mic1), channel (mic2), true);
    stereo.parameterChanged (channel (mic2), P::PeakStatus, (int) MixerModel::Peak);
    // The meters stand in the order of the channels, so the second channel's peak lights meter 1
    // alone.
    EXPECT_FALSE (stereo.getMeters().getMeter (0)->isClipped());
    EXPECT_TRUE (stereo.getMeters().getMeter (1)->isClipped());
}

TEST_F (ChannelStripsTest, TheTalkbackStripFollowsTalkbackAndLightsItsMicrophone)
{
    TalkbackChannelComponent talkback (0, channel (daw1), monitor);
    window.addAndMakeVisible (talkback);
    const auto microphoneArea = talkback.getMicrophone().getBoundsInParent();
    // Each call takes a new picture. The area is in the strip's coordinates because it is the
    // strip that is drawn, and a tolerance of 8 allows for colours close to white.
    const auto whitePixels = [&] { return Snapshot (talkback).countPixels (microphoneArea, juce::Colours::white, 8); };
    EXPECT_EQ (whitePixels(), 0);

    monitor->setTalkback (true);
    EXPECT_TRUE (talkback.getTalkbackButton().getToggleState());
    // Only a lower bound, as the exact number depends on how the edges of the shape are drawn.
    EXPECT_GT (whitePixels(), 100);

    monitor->setTalkback (false);
    EXPECT_FALSE (talkback.getTalkbackButton().getToggleState());
    EXPECT_EQ (whitePixels(), 0);

    // Its button switches talkback on the monitor controller.
    InputInjector input (window);
    input.click (talkback.getTalkbackButton());
    EXPECT_TRUE (monitor->getTalkback());
}

//==============================================================================
TEST_F (ChannelStripsTest, LinkingAndUnlinkingAPairSwapsItsStrips)
{
    ModeRecorder recorder;
    channel (mic1)->addListener (&recorder);
    channel (mic2)->addListener (&recorder);
    // Only the first channel gets levels, one for each mix, so that linking can be seen to carry
    // both over to the second.
    channel (mic1)->getMixNode (0)->setVolumeDB (-12.0);
    channel (mic1)->getMixNode (1)->setVolumeDB (-24.0);

    ModernChannelStripContainer container (channel (mic1), channel (mic2), monitor, &factory, 0, {});
    window.addAndMakeVisible (container);
    EXPECT_EQ (container.getName(), "Stereo Channel Container");
    EXPECT_EQ (container.getBounds().getWidth(), 200);
    EXPECT_EQ (container.getViewFormat(), ModernChannelStripContainer::monoPair);
    EXPECT_EQ (container.getLinkButton().getButtonText(), "MONO");
    EXPECT_EQ (container.getLinkHolder().getBounds(), R (0, 217, 200, 25));
    // The last child is drawn in front, so the link button stays above the strips that slide past
    // it.
    EXPECT_EQ (container.getIndexOfChildComponent (&container.getLinkHolder()), container.getNumChildComponents() - 1);

    InputInjector input (window);
    // From here on only the changes made by the button are recorded.
    recorder.recording = true;
    input.click (container.getLinkButton());
    // The second channel becomes the right one (2) before the first becomes the left one (1).
    EXPECT_EQ (recorder.modes, (std::vector<std::pair<int, int>> { { mic2, 2 }, { mic1, 1 } }));
    EXPECT_EQ (channel (mic2)->getMixNode (0)->getVolumeDB(), -12.0);
    EXPECT_EQ (channel (mic2)->getMixNode (1)->getVolumeDB(), -24.0);
    // The format and the button text change at once, while the strips are still sliding.
    EXPECT_EQ (container.getViewFormat(), ModernChannelStripContainer::stereoPair);
    ASSERT_NE (container.getStereoStrip(), nullptr);
    EXPECT_EQ (container.getStereoStrip()->getName(), "Stereo Channel Component");
    EXPECT_EQ (container.getLinkButton().getButtonText(), "STEREO");
    EXPECT_FALSE (container.getLinkButton().getToggleState());
    // The positions are final only after the animation, which needs the message loop to run. The
    // mono strips then stand just outside the container of 200: one at -100, its own width to the
    // left, the other at 200.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! container.isAnimating(); }));
    EXPECT_EQ (container.getFirstStrip()->getX(), -100);
    EXPECT_EQ (container.getSecondStrip()->getX(), 200);

    recorder.modes.clear();
    input.advanceClock (1000);
    input.click (container.getLinkButton());
    // Unlinking sets both back to 0, again with the second channel first.
    EXPECT_EQ (recorder.modes, (std::vector<std::pair<int, int>> { { mic2, 0 }, { mic1, 0 } }));
    EXPECT_EQ (container.getViewFormat(), ModernChannelStripContainer::monoPair);
    EXPECT_EQ (container.getLinkButton().getButtonText(), "MONO");
    // Straight after the click the mono strips are still outside; they slide in to 0 and 100 from
    // there.
    EXPECT_EQ (container.getFirstStrip()->getX(), -100);
    EXPECT_EQ (container.getSecondStrip()->getX(), 200);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! container.isAnimating(); }));
    EXPECT_EQ (container.getFirstStrip()->getX(), 0);
    EXPECT_EQ (container.getSecondStrip()->getX(), 100);
    EXPECT_EQ (container.getFirstStrip()->getName(), "Mono Channel");

    // The channels live on in the fixture after the recorder is gone.
    channel (mic1)->removeListener (&recorder);
    channel (mic2)->removeListener (&recorder);
}

TEST_F (ChannelStripsTest, ContainersStartFromTheChannelsModes)
{
    struct Case
    {
        int first, second;
        ModernChannelStripContainer::ViewFormat format;
    };
    using F = ModernChannelStripContainer;
    // Modes as numbers: 0 mono, 1 left, 2 right, 3 talkback. A right channel counts as stereo only
    // beside a left one, so 0 with 2 is a mono pair, and 3 with 2 is decided by the talkback
    // channel.
    for (auto c : { Case { 0, 0, F::monoPair }, Case { 1, 2, F::stereoPair }, Case { 3, 0, F::talkbackFirst },
                    Case { 0, 3, F::talkbackSecond }, Case { 3, 2, F::talkbackFirst }, Case { 0, 2, F::monoPair } })
    {
        // Both channels go back to mono first, so that no case starts from the pairing of the one
        // before.
        channel (daw1)->setMode (0);
        channel (daw2)->setMode (0);
        channel (daw2)->setMode (c.second);
        channel (daw1)->setMode (c.first);
        // Setting one channel's mode could affect the other, so the modes are checked before the
        // container reads them.
        ASSERT_EQ (channel (daw1)->getMode(), c.first);
        ASSERT_EQ (channel (daw2)->getMode(), c.second);
        F container (channel (daw1), channel (daw2), monitor, &factory, 0, {});
        EXPECT_EQ (container.getViewFormat(), c.format) << c.first << c.second;
        EXPECT_EQ (container.getWidth(), 200);
    }
}

TEST_F (ChannelStripsTest, ASingleChannelChangesItsWidthAndTellsTheWindow)
{
    int layoutChanges = 0;
    // Without a second channel the container takes one of the single formats, and there is nothing
    // to link.
    ModernChannelStripContainer container (channel (single), nullptr, monitor, &factory, 0, [&] { ++layoutChanges; });
    EXPECT_EQ (container.getViewFormat(), ModernChannelStripContainer::singleMono);
    EXPECT_EQ (container.getWidth(), 100);
    EXPECT_FALSE (container.getLinkHolder().isVisible());

    // Only the model is told; the container follows by listening to the channel.
    channel (single)->setMode (InputChannelModel::Talkback);
    EXPECT_EQ (container.getViewFormat(), ModernChannelStripContainer::singleTalkback);
    EXPECT_EQ (container.getFirstStrip()->getName(), "Talkback Channel");

    // How many calls came from building and from the first change is left open. What counts is
    // exactly one more for each change below.
    const auto changesBefore = layoutChanges;
    channel (single)->setMode (InputChannelModel::Mono);
    EXPECT_EQ (container.getViewFormat(), ModernChannelStripContainer::singleMono);
    EXPECT_EQ (container.getFirstStrip()->getName(), "Mono Channel");
    EXPECT_EQ (container.getWidth(), 100);
    EXPECT_EQ (layoutChanges, changesBefore + 1);

    // This format removes the strip, which leaves nothing to give the container a width.
    container.setViewFormat (ModernChannelStripContainer::none);
    EXPECT_EQ (container.getWidth(), 0);
    EXPECT_EQ (container.getFirstStrip(), nullptr);
    EXPECT_EQ (layoutChanges, changesBefore + 2);

    // Without a layout callback the width still changes.
    ModernChannelStripContainer quiet (channel (daw1), nullptr, monitor, &factory, 0, {});
    // Calling an empty std::function throws, so the container has to check for a callback before
    // it uses it.
    quiet.setViewFormat (ModernChannelStripContainer::none);
    EXPECT_EQ (quiet.getWidth(), 0);
}

TEST_F (ChannelStripsTest, ContainersDrawTheirRightEdge)
{
    ModernChannelStripContainer container (channel (single), nullptr, monitor, &factory, 0, {});
    // Without strips only the container's own drawing is left. The format also sets the width to
    // 0, so the size is given by hand afterwards.
    container.setViewFormat (ModernChannelStripContainer::none);
    container.setSize (200, 640);
    const auto shot = Snapshot (container);
    const auto line = container.findColour (ZoModernLookAndFeel::outlineColourId);
    // The line is the last column, x = 199, over the full height, and the 199 columns to its left
    // must not contain its colour.
    EXPECT_TRUE (shot.regionIs ({ 199, 0, 1, 640 }, line));
    EXPECT_FALSE (shot.regionContains ({ 0, 0, 199, 640 }, line));
}
