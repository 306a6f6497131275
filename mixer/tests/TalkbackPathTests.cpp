/*
 * Checks the talkback route from a capture device through a ring buffer and a resampler to one
 * output of the audio interface. The first tests call the channel mask, the buffer capacity and
 * AudioCircularBuffer directly, one of them with a writer thread racing the reader. The
 * TalkbackPathTest cases then drive a MixerModel over fake devices: setTalkbackInput makes the
 * monitor controller open playback and then capture, or arm a retry timer when the output is not
 * found. Tests that start with other devices change the fake lists before build(), and timers are
 * fired by calling timerCallback().
 */
#include "FakeAudioDevices.h"
#include "LyrelSimFixture.h"

#include <mixer/LyrelProductDefinition.h>
#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/MultiAudioDeviceManager.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace mixertest;
using utility::AudioCircularBuffer;
using utility::CaptureAudioSource;
using utility::MultiAudioDeviceManager;

namespace
{
// Talkback inputs by channel number. The DAW ones begin at 11, so 13 - 11 = 2 gives both the mixer
// input and the output to play on.
constexpr int mic1 = 0;
constexpr int daw1 = 11; // enters the mixer at input 0, played on output 0
constexpr int daw3 = 13; // enters at input 2

//==============================================================================
TEST (TalkbackOutputMask, OnlyTheChosenChannelIsSet)
{
    // The mask is a 16-digit binary string with channel 0 at the right. Channels 16 and 255 lie
    // outside it and set no bit, rather than wrapping round to another output.
    const std::pair<int, const char*> cases[] = {
        { 0, "0000000000000001" },
        { 2, "0000000000000100" },
        { 15, "1000000000000000" },
        { 16, "0000000000000000" },
        { 255, "0000000000000000" },
    };
    for (auto& [channel, mask] : cases)
        EXPECT_EQ (MultiAudioDeviceManager::outputChannelMask (channel), mask) << channel;
}

TEST (TalkbackCapacity, CoversTheConsumerBlockPlusOneCaptureBlock)
{
    // Taking one capture block off each capacity leaves 512, 512, 1024 and 512. So 300 and 1000
    // are raised to a larger size, and a consumer block of 64 still gets 512.
    const std::tuple<int, int, int> cases[] = {
        { 512, 256, 768 },
        { 300, 256, 768 },
        { 1000, 128, 1152 },
        { 64, 256, 768 },
    };
    for (auto& [expected, block, capacity] : cases)
        EXPECT_EQ (CaptureAudioSource::capacityFor (expected, block), capacity) << expected << " " << block;
}

//==============================================================================
class CircularBufferTest : public ::testing::Test
{
protected:
    // Small enough for a few pushes to wrap and overflow. With this size the tests show 7 samples
    // being held, while a block of 8 is not stored.
    void SetUp() override { ring.reset (1, 8); }

    void push (std::vector<float> samples)
    {
        const float* channels[] = { samples.data() };
        ring.pushAudioBlock (channels, 1, (int) samples.size());
    }

    std::vector<float> read (int n, bool* complete = nullptr)
    {
        juce::AudioBuffer<float> out (1, n);
        out.clear();
        const bool ok = ring.readAudioBlock (out, 0, n);
        if (complete != nullptr)
            *complete = ok;
        return std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + n);
    }

    AudioCircularBuffer ring;
};

TEST_F (CircularBufferTest, OverflowDiscardsExactlyTheOldestSamples)
{
    push ({ 1, 2, 3, 4, 5 });
    EXPECT_EQ (ring.getNumHeld(), 5);
    // 5 held plus 4 new would be 9. As many old samples go as new ones arrive, not just the
    // excess: 1 to 4 are dropped, leaving 5 - 4 + 4 = 5.
    push ({ 6, 7, 8, 9 });
    EXPECT_EQ (ring.getNumHeld(), 5) << "four of the oldest made room";
    EXPECT_EQ (read (5), (std::vector<float> { 5, 6, 7, 8, 9 })) << "and the read wraps around the end";

    push ({ 10, 11 });
    // 7 new samples meet only 2 held ones, so the discard stops at those 2.
    push ({ 12, 13, 14, 15, 16, 17, 18 });
    EXPECT_EQ (ring.getNumHeld(), 7) << "all held (fewer than the block) were discarded";
    EXPECT_EQ (read (7), (std::vector<float> { 12, 13, 14, 15, 16, 17, 18 }));
}

TEST_F (CircularBufferTest, ABlockLargerThanTheRingIsDropped)
{
    push ({ 1, 2 });
    // The block is not stored, yet it still costs the held samples: 1 and 2 are gone afterwards.
    push (std::vector<float> (8, 9.0f));
    EXPECT_EQ (ring.getNumHeld(), 0);
    bool complete = true;
    EXPECT_EQ (read (1, &complete), std::vector<float> { 0 });
    EXPECT_FALSE (complete);

    push ({ 3 });
    push ({});
    EXPECT_EQ (read (1), std::vector<float> { 3 }) << "an empty block changes nothing";
}

TEST_F (CircularBufferTest, AnUnderrunGivesSilenceAndKeepsTheHeldSamples)
{
    push ({ 1, 2, 3 });
    bool complete = true;
    // A read is all or nothing. Asking for 4 with 3 held consumes none, so the read of 3 below
    // still gets them in order.
    EXPECT_EQ (read (4, &complete), (std::vector<float> { 0, 0, 0, 0 }));
    EXPECT_FALSE (complete);
    EXPECT_EQ (ring.getNumHeld(), 3);
    EXPECT_EQ (read (3, &complete), (std::vector<float> { 1, 2, 3 }));
    EXPECT_TRUE (complete);
}

TEST_F (CircularBufferTest, ExtraChannelsAreIgnoredOrSilent)
{
    ring.reset (2, 8);
    std::vector<float> a { 1, 2 }, b { 3, 4 }, c { 5, 6 };
    const float* three[] = { a.data(), b.data(), c.data() };
    ring.pushAudioBlock (three, 3, 2);

    juce::AudioBuffer<float> out (3, 2);
    // Filled with -1 so that the 0 expected in channel 2 can only come from the read writing it.
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), -1.0f, 2);
    ASSERT_TRUE (ring.readAudioBlock (out, 0, 2));
    EXPECT_EQ (out.getSample (0, 1), 2.0f);
    EXPECT_EQ (out.getSample (1, 0), 3.0f);
    EXPECT_EQ (out.getSample (2, 0), 0.0f) << "a channel the capture does not deliver is silent";
}

TEST (CircularBufferThreads, EveryBlockReadIsOneUnbrokenRunWhileTheWriterOverflows)
{
    AudioCircularBuffer ring;
    ring.reset (1, 256);
    std::atomic<bool> done { false };
    // The highest sample value is 20000 * 64 = 1280000, under 2^24, up to which a float holds
    // every whole number. The exact + 1 comparison below depends on that.
    constexpr int blocks = 20000, block = 64;

    std::thread writer ([&] {
        std::vector<float> samples (block);
        float next = 1.0f;
        for (int b = 0; b < blocks; ++b)
        {
            for (auto& v : samples)
                v = next++;
            const float* channels[] = { samples.data() };
            ring.pushAudioBlock (channels, 1, block);
        }
        // Set after the last push, so the reader cannot stop while blocks are still to come.
        done = true;
    });

    juce::AudioBuffer<float> out (1, 48);
    float last = 0.0f;
    int broken = 0, reads = 0;
    // Once the writer is done, the rest is drained in full reads. A remainder below 48 could never
    // satisfy a read, so it must end the loop.
    while (! done.load() || ring.getNumHeld() >= 48)
    {
        if (! ring.readAudioBlock (out, 0, 48))
            continue;
        ++reads;
        const float* r = out.getReadPointer (0);
        // Overflow may drop samples between two reads, so a jump forward is allowed here; a
        // repeated or older sample is not.
        broken += r[0] <= last ? 1 : 0;
        for (int i = 1; i < 48; ++i)
            broken += r[i] != r[i - 1] + 1.0f ? 1 : 0;
        last = r[47];
    }
    writer.join();
    EXPECT_EQ (broken, 0) << "over " << reads << " reads";
}

TEST (TalkbackDeviceType, TheEnvironmentNamesAnotherType)
{
    // Needs the variable to be unset. These checks are EXPECT and not ASSERT, so a failure still
    // reaches the unsetenv, and build() in later tests counts on the default type.
    EXPECT_EQ (MultiAudioDeviceManager().getDeviceTypeName(), "ALSA");
    ::setenv ("LYREL_TALKBACK_DEVICE_TYPE", "JACK", 1);
    EXPECT_EQ (MultiAudioDeviceManager().getDeviceTypeName(), "JACK");
    ::unsetenv ("LYREL_TALKBACK_DEVICE_TYPE");
}

//==============================================================================
class TalkbackPathTest : public LyrelSimTest
{
protected:
    static constexpr const char* interfaceOutput = "Marquen lyrel USB Audio";

    void SetUp() override
    {
        LyrelSimTest::SetUp();
        playbackDevices = std::make_shared<FakeAudioSystem>();
        captureDevices = std::make_shared<FakeAudioSystem>();
        // The tests expect a device to open at its first listed rate. The interface has to stay at
        // index 1, where some tests erase it or make it fail.
        playbackDevices->add ({ "Onboard Speakers", false, { 44100, 48000 }, { 512 }, 2 });
        playbackDevices->add ({ interfaceOutput, false, { 48000, 96000 }, { 512 }, 4 });
        captureDevices->add ({ "Built-in Mic", true, { 44100 }, { 256 }, 2 });
        captureDevices->add ({ "USB Mic", true, { 48000 }, { 128 }, 1 });
    }

    // Kept out of SetUp() so that a test can alter the fake devices before the model exists. The
    // fakes are registered under the type name the path searches by; under another name they would
    // not be found.
    void build()
    {
        mixer = std::make_unique<MixerModel> (nullptr, *audio, definition);
        monitor = mixer->getMonitorController();
        ASSERT_NE (monitor, nullptr);
        path = &monitor->getTalkbackPath();
        EXPECT_EQ (path->getDeviceTypeName(), "ALSA") << "the platform type by default";
        path->getPlaybackDeviceManager().addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("ALSA", playbackDevices));
        path->getCaptureDeviceManager().addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("ALSA", captureDevices));
    }

    void TearDown() override
    {
        // The model goes first, because closing its devices is what the two checks look at.
        // monitor and path must not be used after this.
        mixer.reset();
        EXPECT_TRUE (playbackDevices->live.isEmpty()) << "closed with the model";
        EXPECT_TRUE (captureDevices->live.isEmpty());
        testsupport::drainMessageQueue();
        LyrelSimTest::TearDown();
    }

    lyrelProductDefinition definition;
    std::unique_ptr<MixerModel> mixer;
    MonitorControllerModel* monitor = nullptr;
    MultiAudioDeviceManager* path = nullptr;
    std::shared_ptr<FakeAudioSystem> playbackDevices, captureDevices;
};

TEST_F (TalkbackPathTest, DawTalkbackOpensBothDevicesAndFollowsTheirRates)
{
    build();
    monitor->setTalkbackInput (daw3);

    auto* playback = playbackDevices->findLive (interfaceOutput);
    auto* capture = captureDevices->findLive ("Built-in Mic");
    ASSERT_NE (playback, nullptr) << "the output device whose name contains the product name";
    ASSERT_NE (capture, nullptr) << "the default input without saved settings";
    EXPECT_EQ (playback->getActiveOutputChannels().toString (2), "100") << "only output 2, where DAW 3 enters";
    EXPECT_EQ (playback->getActiveInputChannels().countNumberOfSetBits(), 0);
    EXPECT_TRUE (path->isAttached());
    EXPECT_FALSE (monitor->isTimerRunning());

    // The ratio is capture rate over playback rate: 44100 / 48000 = 0.91875, and 44100 / 96000 =
    // 0.459375 after the change below.
    EXPECT_DOUBLE_EQ (path->getInputSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ (path->getPlaybackSampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ (path->getResamplingRatio(), 0.91875);
    // One playback block of 512 uses about 512 * 0.91875 = 470 captured samples, which fit in the
    // 512 left when a capture block of 256 is taken off 768.
    EXPECT_EQ (path->getCaptureSource().getCircularBuffer().getSize(), 768) << "sized for the resampler's blocks";

    // The interface changes rate: the path is prepared again and the capture restarted.
    const int capturesBefore = captureDevices->starts["Built-in Mic"];
    auto setup = path->getPlaybackDeviceManager().getAudioDeviceSetup();
    setup.sampleRate = 96000;
    // JUCE returns an error text here, so an empty string means the change was accepted.
    EXPECT_TRUE (path->getPlaybackDeviceManager().setAudioDeviceSetup (setup, true).isEmpty());
    EXPECT_DOUBLE_EQ (path->getResamplingRatio(), 0.459375);
    EXPECT_GT (captureDevices->starts["Built-in Mic"], capturesBefore);

    monitor->setTalkbackInput (mic1);
    EXPECT_FALSE (path->isAttached());
    EXPECT_TRUE (playbackDevices->live.isEmpty()) << "an analogue talkback input closes the path";
    EXPECT_TRUE (captureDevices->live.isEmpty());
}

TEST_F (TalkbackPathTest, CapturedAudioReachesTheInterfaceOutputAfterAnUnderrun)
{
    build();
    monitor->setTalkbackInput (daw1);
    auto* playback = playbackDevices->findLive (interfaceOutput);
    auto* capture = captureDevices->findLive ("Built-in Mic");
    ASSERT_NE (playback, nullptr);
    ASSERT_NE (capture, nullptr);

    auto out = playback->pump();
    ASSERT_EQ (out.size(), 1u);
    for (float s : out[0])
        ASSERT_EQ (s, 0.0f) << "nothing captured yet: silence";

    // 3 * 256 = 768 samples are more than the roughly 470 that one playback block uses, so the
    // underrun is over.
    for (int i = 0; i < 3; ++i)
        capture->pump (0.5f);
    out = playback->pump();
    // The last sample is the furthest from the silence played before, and the tolerance leaves
    // room for interpolation.
    EXPECT_NEAR (out[0].back(), 0.5f, 1.0e-3f);
    EXPECT_LT (path->getCaptureSource().getCircularBuffer().getNumHeld(), 3 * 256);
}

TEST_F (TalkbackPathTest, WithoutTheInterfaceOutputTheOpeningIsRetried)
{
    playbackDevices->devices.erase (playbackDevices->devices.begin() + 1);
    build();

    monitor->setTalkbackInput (daw1);
    EXPECT_FALSE (path->isAttached());
    EXPECT_TRUE (monitor->isTimerRunning());
    EXPECT_EQ (monitor->getTimerInterval(), MonitorControllerModel::talkbackRetryMs);
    EXPECT_EQ (monitor->getPendingTalkbackChannel(), 0);
    EXPECT_TRUE (captureDevices->live.isEmpty()) << "nothing opened";

    // Called directly, so the test need not wait for the interval.
    monitor->timerCallback();
    EXPECT_TRUE (monitor->isTimerRunning()) << "still missing: tried again later";

    // The device turns up after the first attempts, so the retry has to look at the device list
    // afresh.
    playbackDevices->add ({ interfaceOutput, false, { 48000 }, { 512 }, 4 });
    monitor->timerCallback();
    EXPECT_FALSE (monitor->isTimerRunning());
    EXPECT_TRUE (path->isAttached());
    ASSERT_NE (playbackDevices->findLive (interfaceOutput), nullptr);
    EXPECT_EQ (playbackDevices->findLive (interfaceOutput)->getActiveOutputChannels().toString (2), "1");
}

TEST_F (TalkbackPathTest, TheInterfaceIsFoundUnderItsDisplayName)
{
    playbackDevices->devices.erase (playbackDevices->devices.begin() + 1);
    playbackDevices->add ({ "Lyrel, USB Audio", false, { 48000 }, { 512 }, 4 });
    build();
    monitor->setTalkbackInput (daw1);
    EXPECT_TRUE (path->isAttached());
    EXPECT_NE (playbackDevices->findLive ("Lyrel, USB Audio"), nullptr);
}

TEST_F (TalkbackPathTest, AnotherTalkbackInputCancelsThePendingRetry)
{
    playbackDevices->devices.clear();
    build();
    monitor->setTalkbackInput (daw1);
    ASSERT_TRUE (monitor->isTimerRunning());

    monitor->setTalkbackInput (mic1);
    EXPECT_FALSE (monitor->isTimerRunning()) << "a later retry must not open the path for an input no longer chosen";
}

TEST_F (TalkbackPathTest, OtherDeviceTypesAreNotSearched)
{
    build();
    // Both fakes are registered as ALSA, so the interface counts as missing under this type name,
    // and a retry is armed.
    path->setDeviceTypeName ("CoreAudio");
    monitor->setTalkbackInput (daw1);
    EXPECT_FALSE (path->isAttached());
    EXPECT_TRUE (monitor->isTimerRunning());
}

TEST_F (TalkbackPathTest, AFailingPlaybackDeviceOpensNothingElse)
{
    // The interface is found but does not open. Playback comes first, so capture is never tried
    // and the ratio keeps its value of 1.0.
    playbackDevices->devices[1].failOpen = true;
    build();
    monitor->setTalkbackInput (daw1);
    EXPECT_FALSE (monitor->isTimerRunning()) << "the device was found: no retry";
    EXPECT_FALSE (path->isAttached());
    EXPECT_TRUE (captureDevices->live.isEmpty());
    EXPECT_DOUBLE_EQ (path->getResamplingRatio(), 1.0);
}

TEST_F (TalkbackPathTest, AFailingCaptureDeviceLeavesThePathDetached)
{
    // By reference, so the flag reaches the stored devices. Every input fails, so falling back to
    // another one cannot help, while playback, opened earlier, stays open.
    for (auto& d : captureDevices->devices)
        d.failOpen = true;
    build();
    monitor->setTalkbackInput (daw1);
    EXPECT_FALSE (path->isAttached());
    EXPECT_NE (playbackDevices->findLive (interfaceOutput), nullptr);
    EXPECT_DOUBLE_EQ (path->getResamplingRatio(), 1.0) << "no capture rate: the ratio stays";
}

TEST_F (TalkbackPathTest, SavedCaptureSettingsChooseTheDeviceAndComeBackInTheSnapshot)
{
    build();
    // This is the form in which JUCE's AudioDeviceManager saves its state. It has to be handed
    // over before setTalkbackInput opens the capture device.
    auto saved = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    saved->setAttribute ("deviceType", "ALSA");
    saved->setAttribute ("audioInputDeviceName", "USB Mic");
    monitor->setSavedCaptureSettings (std::move (saved));

    monitor->setTalkbackInput (daw1);
    ASSERT_NE (captureDevices->findLive ("USB Mic"), nullptr);
    EXPECT_DOUBLE_EQ (path->getResamplingRatio(), 1.0) << "48 kHz on both sides";

    EXPECT_TRUE (path->isTimerRunning()) << "armed by the capture start";
    EXPECT_EQ (path->getTimerInterval(), 500);
    EXPECT_EQ (path->getCaptureSettingsSnapshot(), nullptr);
    path->timerCallback();
    EXPECT_FALSE (path->isTimerRunning()) << "one snapshot per start";
    auto snapshot = path->getCaptureSettingsSnapshot();
    ASSERT_NE (snapshot, nullptr);
    EXPECT_EQ (snapshot->getStringAttribute ("audioInputDeviceName"), "USB Mic");
}

TEST_F (TalkbackPathTest, WithoutExplicitCaptureSettingsTheSnapshotIsEmpty)
{
    build();
    monitor->setTalkbackInput (daw1);
    // JUCE gives no state for a default device that was not chosen explicitly, so the snapshot
    // stays null even after the timer has fired.
    path->timerCallback();
    EXPECT_EQ (path->getCaptureSettingsSnapshot(), nullptr);
}
} // namespace
