/*
 * Tests how the mixer, monitor controller and system state of an interface is written to XML, read
 * back and reset to defaults. The fixture builds a complete MarquenInterface on the simulated
 * device; tests change its models, pass a device element through the serialiser or deserialiser,
 * and check both the models and the control values the simulated device then holds. Rebuilding
 * replaces the interface and its models but keeps the simulated device, so the request log has to
 * be cleared where only later requests matter. The last test covers how the factory finds a
 * command target among nested components.
 */
#include "LyrelSimFixture.h"

#include <mixer/LyrelFactory.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/LyrelSettings.h>
#include <mixer/MarquenInterface.h>
#include <uaclib/ClockManager.h>
#include <uaclib_sim/SimulatedAudioHardware.h>

using namespace mixertest;
using I = SimulatedInterface;
using ZoTypes::RoutingSource;
using ZoTypes::RoutingSourceType;

namespace
{
// Zero-based input channels. In the defaults tested below, the two DAW channels are the only ones
// at unity in the main mix.
constexpr int mic1 = 0, mic2 = 1, daw1 = 11, daw2 = 12;

class LyrelSettingsTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because build() needs the audio object it provides, and the
        // simulated audio hardware is installed before an interface is built.
        LyrelSimTest::SetUp();
        installSimulatedAudioHardware (48000);
        build();
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the interface goes while the audio object
        // it was built on and the simulated hardware still exist.
        interface.reset();
        uninstallSimulatedAudioHardware();
        LyrelSimTest::TearDown();
    }

    void build()
    {
        // The old interface is destroyed before the new one is constructed; assigning alone would
        // have both alive on the same device for a moment.
        interface.reset();
        interface = std::make_unique<MarquenInterface> (definition, *audio);
        // Polls the system model once by hand, so that tests need not run the message loop for the
        // first poll.
        interface->getSystemModel()->timerCallback();
        // These pointers belong to the interface and must be fetched again after each rebuild. A
        // test that keeps a model pointer of its own across build() would be left with a dangling
        // one.
        mixer = interface->getMixerModel();
        monitor = interface->getMonitorController();
        system = interface->getSystemModel();
    }

    std::unique_ptr<juce::XmlElement> serialise()
    {
        auto device = std::make_unique<juce::XmlElement> ("device");
        Product::lyrelSettingsSerialiser (interface.get()).serialiseDeviceSettings (*device);
        return device;
    }

    void deserialise (const juce::XmlElement& device)
    {
        Product::lyrelSettingsDeserialiser (interface.get()).deserialiseDeviceSettings (device);
    }

    static std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }

    // Declared before the interface and so destroyed after it, since the interface is constructed
    // from it.
    lyrelProductDefinition definition;
    std::unique_ptr<MarquenInterface> interface;
    MixerModel* mixer = nullptr;
    MonitorControllerModel* monitor = nullptr;
    SystemModel* system = nullptr;
};

/** Every control the interface was sent, with the value it holds now. */
std::map<std::tuple<uint8_t, uint8_t, uint8_t>, std::vector<uint8_t>> sentControls (const SimulatedInterface& sim,
                                                                                    const std::vector<RecordedRequest>& log)
{
    std::map<std::tuple<uint8_t, uint8_t, uint8_t>, std::vector<uint8_t>> controls;
    for (auto& r : log)
    {
        // Keeps class requests from the host to the device that set a current value; reads are
        // skipped.
        if (r.bmRequestType != 0x21 || r.bRequest != 0x01)
            continue;
        // Unit, control selector and channel number together identify a control.
        const auto key = std::make_tuple ((uint8_t) (r.wIndex >> 8), (uint8_t) (r.wValue >> 8), (uint8_t) (r.wValue & 0xff));
        // The value is taken from the device, not from the recorded request, so a control written
        // several times appears once, with what it holds at the time of this call.
        controls[key] = sim.getControl (std::get<0> (key), std::get<1> (key), std::get<2> (key));
    }
    return controls;
}

//==============================================================================
TEST_F (LyrelSettingsTest, RestoringResendsEveryValueAndGivesTheSameState)
{
    mixer->getInputChannel (mic1)->setMode (InputChannelModel::StereoLeft);
    mixer->getInputChannel (mic2)->setMode (InputChannelModel::StereoRight);
    mixer->getInputChannel (mic1)->getMixNode (0)->setVolumeDB (-6.5);
    mixer->getInputChannel (mic1)->getMixNode (1)->setPan (0.25);
    mixer->getInputChannel (3)->setName ("Synth");
    mixer->getInputChannel (4)->setCut (true);
    mixer->getOutputChannel (2)->setVolume (-20.0);
    mixer->getOutputChannel (1)->setName ("Left Monitors");
    monitor->setDim (true);
    monitor->setDimAttenuation (-30.25);
    monitor->setAltMonTrim (3.5);
    monitor->setMonoMode (MonitorControllerModel::Right);
    monitor->setHeadphoneCut (0, true);
    monitor->setTalkbackInput (5);
    // Two different sources put this pair in mono, so both sides have to survive the round trip
    // separately.
    system->getRoutingModel (1)->setSource ({ RoutingSourceType::CueMix, 1 }, { RoutingSourceType::Daw, 3 });
    system->setOpticalInputMode (0, SystemModel::Adat);

    auto saved = serialise();
    // Has to be taken before the rebuild and the defaults below overwrite the device's values. The
    // log has not been cleared in this test, so the map also covers what building the interface
    // sent.
    const auto expected = sentControls (*lyrel, lyrel->getRequestLog());

    // A fresh interface in its default state ensures that the saved values can only come back
    // through deserialise, and clearing the log leaves only the requests it sends.
    build();
    Product::lyrelDefaults (interface.get()).restore();
    lyrel->clearRequestLog();
    deserialise (*saved);

    // The false argument makes the order of attributes count as well.
    EXPECT_TRUE (serialise()->isEquivalentTo (saved.get(), false)) << serialise()->toString();
    const auto now = sentControls (*lyrel, lyrel->getRequestLog());
    for (auto& [key, value] : expected)
    {
        // A control that already held the right value would pass the comparison below without
        // having been sent, so sending is checked separately. Controls sent in addition to the
        // expected ones are not reported.
        EXPECT_TRUE (now.count (key) == 1) << "not sent again: " << (int) std::get<0> (key) << "/" << (int) std::get<1> (key)
                                           << "/" << (int) std::get<2> (key);
        EXPECT_EQ (lyrel->getControl (std::get<0> (key), std::get<1> (key), std::get<2> (key)), value);
    }
}

TEST_F (LyrelSettingsTest, WritesTheDocumentedForm)
{
    system->getRoutingModel (0)->setSource ({ RoutingSourceType::CueMix, 1 });
    system->setPreferredClockSource (SystemModel::optical2);
    auto device = serialise();

    ASSERT_EQ (device->getNumChildElements(), 2);
    auto* mixerElement = device->getChildElement (0);
    EXPECT_EQ (mixerElement->getTagName(), "mixer");
    EXPECT_EQ (device->getChildElement (1)->getTagName(), "system");
    // Fifteen inputs, four outputs and the monitor controller.
    EXPECT_EQ (mixerElement->getNumChildElements(), 15 + 4 + 1);

    auto* mic = mixerElement->getChildElement (0);
    EXPECT_EQ (mic->getTagName(), "input");
    EXPECT_EQ (mic->getAttributeName (0), "channel");
    EXPECT_EQ (mic->getStringAttribute ("cut"), "0");
    EXPECT_TRUE (mic->hasAttribute ("polarity")) << "the Lyrel's microphone inputs can invert";
    EXPECT_FALSE (mixerElement->getChildElement (3)->hasAttribute ("polarity"));
    // Levels and pans are written with two decimals; 0.50 is the centre position.
    EXPECT_EQ (mic->getChildElement (0)->getStringAttribute ("volume"), "-128.00");
    EXPECT_EQ (mic->getChildElement (0)->getStringAttribute ("pan"), "0.50");

    auto* monitorElement = mixerElement->getChildByName ("monitor-controller");
    ASSERT_NE (monitorElement, nullptr);
    const juce::StringArray monitorAttributes { "monitor-mix-mode", "cut", "dim", "dim-attenuation", "active-monitor-output",
                                                "talkback-input", "alt-monitor-trim", "mono-mode", "headphone-cut" };
    // Number and order of the attributes are both fixed, so adding or moving one in the serialiser
    // fails here.
    ASSERT_EQ (monitorElement->getNumAttributes(), monitorAttributes.size());
    for (int i = 0; i < monitorAttributes.size(); ++i)
        EXPECT_EQ (monitorElement->getAttributeName (i), monitorAttributes[i]);
    EXPECT_EQ (monitorElement->getStringAttribute ("dim-attenuation"), "-15.00");
    auto* key = monitorElement->getChildByName ("function-key");
    ASSERT_NE (key, nullptr);
    EXPECT_EQ (key->getStringAttribute ("mode"), "0") << "no function keys: 0";

    auto* systemElement = device->getChildElement (1);
    EXPECT_EQ (systemElement->getStringAttribute ("optical-input-mode"), "spdif");
    // The written name carries no number, so the choice of optical input 2 is lost on saving.
    EXPECT_EQ (systemElement->getStringAttribute ("preferred-clock"), "optical");
    auto* routing = systemElement->getChildElement (0);
    EXPECT_EQ (routing->getStringAttribute ("id"), "0");
    EXPECT_EQ (routing->getStringAttribute ("mode"), "stereo");
    EXPECT_EQ (routing->getStringAttribute ("source"), "cueb");
    // The id is the number of the pair's left output, not its index: the second pair drives
    // outputs 2 and 3.
    EXPECT_EQ (systemElement->getChildElement (1)->getStringAttribute ("id"), "2");

    // Optical input 1 is what "optical" restores, whichever optical input was preferred.
    system->getRoutingModel (0)->setSource ({ RoutingSourceType::MainMix, 0 });
    deserialise (*device);
    EXPECT_EQ (system->getPreferredClockSource(), SystemModel::optical1);
    EXPECT_EQ (system->getRoutingModel (0)->leftSource, (RoutingSource { RoutingSourceType::CueMix, 1 }));
}

TEST_F (LyrelSettingsTest, RoutingSourceNamesRoundTrip)
{
    // Names do not keep everything: the index of a DAW source is dropped, and a hardware input,
    // which has no name of its own, is written as main-speakers.
    const std::pair<RoutingSource, const char*> cases[] = {
        { { RoutingSourceType::Daw, 3 }, "direct" },       { { RoutingSourceType::MainMix, 0 }, "main-speakers" },
        { { RoutingSourceType::AltSpeakers, 0 }, "alt-speakers" }, { { RoutingSourceType::CueMix, 0 }, "cuea" },
        { { RoutingSourceType::CueMix, 1 }, "cueb" },      { { RoutingSourceType::Input, 2 }, "main-speakers" },
    };
    for (auto& [source, name] : cases)
        EXPECT_EQ (Product::lyrelSettingsSerialiser::routingSourceName (source), name);

    RoutingSource parsed;
    EXPECT_TRUE (Product::lyrelSettingsDeserialiser::parseRoutingSource ("direct", parsed));
    // Index 0 comes back although DAW 3 was written under the same name above.
    EXPECT_EQ (parsed, (RoutingSource { RoutingSourceType::Daw, 0 }));
    // Source names are matched with regard to case.
    EXPECT_FALSE (Product::lyrelSettingsDeserialiser::parseRoutingSource ("Direct", parsed));
}

TEST_F (LyrelSettingsTest, MissingValuesTakeTheDefaults)
{
    // Both levels are set away from their defaults, -40 where 0 is expected and 0 where -128 is
    // expected, so a restore that did nothing would fail.
    mixer->getInputChannel (daw2)->getMixNode (0)->setVolumeDB (-40.0);
    mixer->getInputChannel (mic1)->getMixNode (0)->setVolumeDB (0.0);
    // The capitals are deliberate input: the elements are still found, so tag names are matched
    // without regard to case.
    juce::String text ("<device><MIXER>");
    for (int c = 0; c < 15; ++c)
        text << "<Input channel=\"" << c << "\"><mix index=\"0\"/></Input>";
    text << "</MIXER></device>";
    deserialise (*juce::parseXML (text));

    for (int c = 0; c < 15; ++c)
    {
        const bool dawPair = c == daw1 || c == daw2;
        EXPECT_DOUBLE_EQ (mixer->getInputChannel (c)->getMixNode (0)->getVolumeDB(), dawPair ? 0.0 : -128.0) << c;
    }
    EXPECT_DOUBLE_EQ (mixer->getInputChannel (daw1)->getMixNode (0)->getPan(), 0.0) << "pan follows the stereo mode";
    EXPECT_DOUBLE_EQ (mixer->getInputChannel (daw2)->getMixNode (0)->getPan(), 1.0);
}

TEST_F (LyrelSettingsTest, PositionsThatDoNotExistAreSkipped)
{
    // The positions lie just outside the valid ranges, such as channels -1 and 15 for inputs 0 to
    // 14, or are left out altogether. The volumes differ from the defaults, so a bad index that
    // fell back to 0 would show up as 3.00 on the first microphone.
    auto device = parse (R"(<device><mixer>
        <input channel="-1" name="x"><mix index="0" volume="3.00"/></input>
        <input channel="15" name="y"><mix index="0" volume="3.00"/></input>
        <input name="z"/>
        <input channel="0"><mix index="-1" volume="3.00"/><mix index="9" volume="3.00"/><mix volume="3.00"/></input>
        <output channel="4" volume="-5.00"/><output channel="-2" volume="-5.00"/>
      </mixer>
      <system><routing id="8" mode="stereo" source="direct"/><routing id="-2" mode="stereo" source="direct"/>
              <routing id="2" mode="mono" left-source="cuea" right-source="nonsense"/></system></device>)");
    deserialise (*device);

    for (int c = 0; c < 15; ++c)
        EXPECT_NE (mixer->getInputChannel (c)->getName(), "x");
    auto* mic = mixer->getInputChannel (mic1);
    EXPECT_DOUBLE_EQ (mic->getMixNode (0)->getVolumeDB(), -128.0) << "mix children of a skipped position stay unread";
    for (int o = 0; o < 4; ++o)
        EXPECT_DOUBLE_EQ (mixer->getOutputChannel (o)->getVolume(), 0.0);
    EXPECT_EQ (system->getRoutingModel (0)->leftSource, (RoutingSource { RoutingSourceType::MainMix, 0 }));
    // The third routing element names id 2, which is the second pair's own id, yet the pair stays
    // in stereo. With two pairs only the first two elements are read, whatever their ids.
    EXPECT_EQ (system->getRoutingModel (1)->mode, RoutingModel::Stereo) << "routing elements beyond the number of pairs are not read";
}

TEST_F (LyrelSettingsTest, MonitorControllerRestoreHandlesCaptureSettingsAndTheHardwareMode)
{
    // Any word starting with y counts as true for a JUCE boolean attribute, so cut="yes" switches
    // the cut on.
    deserialise (*parse (R"(<device><mixer><monitor-controller monitor-mix-mode="1" cut="yes" active-monitor-output="2">
        <DEVICESETUP deviceType="ALSA" audioInputDeviceName="USB Mic"/></monitor-controller></mixer></device>)"));
    ASSERT_NE (monitor->getSavedCaptureSettings(), nullptr);
    EXPECT_EQ (monitor->getSavedCaptureSettings()->getStringAttribute ("audioInputDeviceName"), "USB Mic");
    EXPECT_TRUE (monitor->getHwMonitorMode());
    EXPECT_TRUE (monitor->getCut());
    EXPECT_EQ (monitor->getActiveMonitorOutput(), 2);
    // The choice must reach the device as well as the model.
    EXPECT_EQ (lyrel->getControl (I::monitorUnitId, 0x0C, 0), std::vector<uint8_t> { 2 });

    // Switched off from the GUI: the restore that follows does not switch it back on.
    monitor->setHwMonitorMode (false, false);
    // This element has only the mode attribute, which lets one restore show three things: the
    // skipped mode, the emptied capture settings and the defaults for the other attributes.
    deserialise (*parse (R"(<device><mixer><monitor-controller monitor-mix-mode="1"/></mixer></device>)"));
    EXPECT_FALSE (monitor->getHwMonitorMode());
    EXPECT_EQ (monitor->getSavedCaptureSettings(), nullptr) << "no DEVICESETUP: the saved settings are emptied";
    EXPECT_FALSE (monitor->getCut()) << "missing attributes take their defaults";
    EXPECT_DOUBLE_EQ (monitor->getDimAttenuation(), -15.0);
    // Delivers messages still queued while the interface exists, ahead of the teardown.
    testsupport::drainMessageQueue();
}

TEST_F (LyrelSettingsTest, DefaultsPutTheUnitInItsFactoryState)
{
    // Moves several values off their defaults first, so that the checks below cannot pass on the
    // state left by build().
    monitor->setDim (true);
    monitor->setTalkbackInput (mic1);
    mixer->getInputChannel (4)->getMixNode (1)->setVolumeDB (0.0);
    lyrel->clearRequestLog();

    lyrelFactory (interface.get()).buildDefaults()->restore();

    for (int c = 0; c < 15; ++c)
        for (int k = 0; k < 2; ++k)
        {
            // Unity applies to the two DAW channels in mix 0 only; in mix 1 they are silent like
            // the rest.
            const bool loud = k == 0 && (c == daw1 || c == daw2);
            EXPECT_DOUBLE_EQ (mixer->getInputChannel (c)->getMixNode (k)->getVolumeDB(), loud ? 0.0 : -128.0) << c << "/" << k;
        }
    // The DAW channels alternate between hard left at 0.0 and hard right at 1.0, while the
    // microphone sits at the centre, 0.5.
    const std::pair<int, double> pans[] = { { 11, 0.0 }, { 12, 1.0 }, { 13, 0.0 }, { 14, 1.0 }, { 0, 0.5 } };
    for (auto& [c, pan] : pans)
        for (int k = 0; k < 2; ++k)
            EXPECT_DOUBLE_EQ (mixer->getInputChannel (c)->getMixNode (k)->getPan(), pan) << c << "/" << k;
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (0)->getVolume(), 0.0);
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (1)->getVolume(), 0.0);
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (2)->getVolume(), -128.0);
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (3)->getVolume(), -128.0);

    EXPECT_FALSE (monitor->getDim());
    EXPECT_DOUBLE_EQ (monitor->getDimAttenuation(), -15.0);
    EXPECT_EQ (monitor->getTalkbackInput(), -1);
    EXPECT_DOUBLE_EQ (monitor->getDeviceLevel(), -128.0);
    // Levels go out as little-endian signed 16-bit values in steps of 1/256 dB: 0x8000 is -32768,
    // which is -128 dB and matches the model's level above.
    EXPECT_EQ (lyrel->getControl (I::monitorUnitId, 0x12, 0), (std::vector<uint8_t> { 0x00, 0x80 }));
    EXPECT_TRUE (monitor->getHwMonitorMode());
    EXPECT_EQ (lyrel->getControl (I::monitorUnitId, 0x19, 0), std::vector<uint8_t> { 1 });
    // DAW 1 hard left at unity in the main mix: control 4 * 11 is its left side.
    EXPECT_EQ (lyrel->getControl (I::mixerUnitId, 0x01, 44), (std::vector<uint8_t> { 0x00, 0x00 }));
    // Control 45 is the other side of the same node. With the pan hard left it gets -128 dB, while
    // the left side stays at 0 dB.
    EXPECT_EQ (lyrel->getControl (I::mixerUnitId, 0x01, 45), (std::vector<uint8_t> { 0x00, 0x80 }));
}

TEST_F (LyrelSettingsTest, DefaultsOnlyClearAPendingHardwareModeSkip)
{
    monitor->setHwMonitorMode (true, true);
    monitor->setHwMonitorMode (false, false); // from the GUI: the next mode change is skipped
    lyrel->clearRequestLog();
    // The defaults would normally switch the hardware mode on, as the test before this one shows.
    // Here the pending skip absorbs that change, so no request for control 0x19 may go out and the
    // mode stays off.
    Product::lyrelDefaults (interface.get()).restore();
    for (auto& r : setRequests())
        EXPECT_FALSE ((r.wIndex >> 8) == I::monitorUnitId && (r.wValue >> 8) == 0x19);
    EXPECT_FALSE (monitor->getHwMonitorMode());
    testsupport::drainMessageQueue();
}

//==============================================================================
struct TargetComponent : juce::Component, juce::ApplicationCommandTarget
{
    // Returning null ends the command chain at this component, so a lookup cannot wander on to
    // another target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }
};

TEST_F (LyrelSettingsTest, CommandTargetIsTheMasterViewOrTheInterface)
{
    lyrelFactory factory (interface.get());
    juce::Component content, plainMaster, inner;
    TargetComponent innerMaster, directMaster;
    // Without a master view, or without any content, the interface itself is the target.
    EXPECT_EQ (factory.getNextCommandTarget (&content), interface.get());
    EXPECT_EQ (factory.getNextCommandTarget (nullptr), interface.get());

    plainMaster.setComponentID ("ChannelView-master");
    inner.setComponentID ("Console Window Content");
    innerMaster.setComponentID ("ChannelView-master");
    // Children added this way are not made visible, so the lookup must work without regard to
    // visibility.
    content.addChildComponent (plainMaster);
    content.addChildComponent (inner);
    inner.addChildComponent (innerMaster);
    EXPECT_EQ (factory.getNextCommandTarget (&content), &innerMaster) << "a master view that is no target: look inside";

    content.removeChildComponent (&plainMaster);
    directMaster.setComponentID ("ChannelView-master");
    // Inserted at index 0, ahead of the inner component, which still contains its own master view.
    // The direct child that is a command target wins over the nested one.
    content.addChildComponent (directMaster, 0);
    EXPECT_EQ (factory.getNextCommandTarget (&content), &directMaster);
}
} // namespace
