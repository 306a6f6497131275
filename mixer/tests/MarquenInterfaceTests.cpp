/*
 * Drives MarquenInterface against a simulated Lyrel and checks the command list, ticks, routing
 * and talkback rules it offers the application. The fixture puts a 48000 Hz platform device behind
 * the clock manager, then a test calls build() with a product definition to get an interface whose
 * models have read that state. Commands go in through perform(), and results come back through the
 * command flags, the models' getters or the log of USB requests. The rate belongs to the simulated
 * hardware, so a test that changes it runs the system model's timerCallback() by hand before
 * expecting the models to follow.
 */
#include "LyrelSimFixture.h"

#include <mixer/ApplicationCommands.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <uaclib/ClockManager.h>
#include <uaclib_sim/SimulatedAudioHardware.h>

using namespace mixertest;
using I = SimulatedInterface;
namespace ids = marquen::CommandIDs;

namespace
{
// Keeps the changed parameters in order of arrival, so a test can count notifications. The one
// test using it has it on the stack, while the interface lives on until TearDown(), so it must be
// removed from the model before the test ends.
struct SystemRecorder : SystemModel::Listener
{
    void parameterChanged (SystemModel::Parameter p) override { plain.push_back ((int) p); }
    std::vector<int> plain;
};

/** A Lyrel variant: optical inputs, standalone operation and hardware loopback as given. */
struct Variant : lyrelProductDefinition
{
    // The last argument may be left out, so { 2, true, true, 2 } is a product that does require
    // the mixer override, and only a fifth value of false turns it off.
    Variant (int optical_, bool standalone_, bool loopback_, int analogueOutputs_, bool override_ = true)
        : optical (optical_), standalone (standalone_), loopback (loopback_), analogueOutputs (analogueOutputs_),
          mixerOverride (override_)
    {
    }

    int getNumberOfOpticalInputs() const override { return optical; }
    bool supportsStandaloneOperation() const override { return standalone; }
    bool hasHardwareLoopback() const override { return loopback; }
    int getNumberOfAnalogueOutputs() const override { return analogueOutputs; }
    bool mixerRequiresOverride() const override { return mixerOverride; }
    int getLoopbackOutput() const override { return 2; }
    int getLoopbackInput() const override { return 3; }

    int optical;
    bool standalone, loopback;
    int analogueOutputs;
    bool mixerOverride;
};

class MarquenInterfaceTest : public LyrelSimTest
{
protected:
    // The base class comes first because it creates the simulated Lyrel that the audio hardware is
    // then built around.
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        hardware = installSimulatedAudioHardware (48000);
    }

    // The interface is built on *audio and registers with the command manager, so it goes first,
    // while the audio device, the clock manager's hardware and the simulated bus still exist.
    // Calling the base class earlier would destroy the audio device under it.
    void TearDown() override
    {
        interface.reset();
        marquen::setApplicationCommandManager (nullptr);
        uninstallSimulatedAudioHardware();
        LyrelSimTest::TearDown();
    }

    // The reference is handed straight to the interface, so a definition made inside a test has to
    // be alive while the interface is in use.
    void build (const ProductDefinition& def)
    {
        interface = std::make_unique<MarquenInterface> (def, *audio);
        // One timer pass by hand makes the system model read the simulated hardware now, without a
        // running message loop. A product may have no system model, hence the check.
        if (auto* system = interface->getSystemModel())
            system->timerCallback();
        // Requests sent while the models were being built are dropped, so setRequests() shows just
        // what the test itself causes.
        lyrel->clearRequestLog();
    }

    // The order is kept, so comparing with an expected vector checks the sequence of the commands
    // as well as their presence.
    std::vector<int> commands()
    {
        juce::Array<juce::CommandID> list;
        interface->getAllCommands (list);
        return std::vector<int> (list.begin(), list.end());
    }

    // A new info starts with no flags, so a tick found here was set by this very call to
    // getCommandInfo().
    bool ticked (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        interface->getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    }

    // The result says whether the id was recognised, not whether anything changed: choosing the
    // same clock source twice gives true both times, and the unknown id 0x20099 gives false.
    bool perform (juce::CommandID id) { return interface->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    lyrelProductDefinition definition;
    // Not owned: the clock manager holds the object, and the pointer is dead once
    // uninstallSimulatedAudioHardware() has run.
    UacSim::SimulatedAudioHardware* hardware = nullptr;
    std::unique_ptr<MarquenInterface> interface;
};

//==============================================================================
TEST_F (MarquenInterfaceTest, BuildsTheModelsTheLyrelHasUnitsFor)
{
    build (definition);
    ASSERT_NE (interface->getMixerModel(), nullptr);
    ASSERT_NE (interface->getMonitorController(), nullptr);
    EXPECT_EQ (interface->getMonitorController()->getMonitorUnit()->getUnitId(), I::monitorUnitId);
    EXPECT_NE (interface->getSystemModel(), nullptr);
    EXPECT_EQ (interface->getMixerModel()->getOwner(), interface.get());
    EXPECT_NE (interface->getBlendMixerModel(), nullptr);
    ASSERT_NE (interface->getInputControlModel(), nullptr);
    ASSERT_NE (interface->getOutputControlModel(), nullptr);
    EXPECT_EQ (interface->getInputControlModel()->numChannels, 3) << "the three analogue inputs";
    EXPECT_EQ (interface->getOutputControlModel()->numChannels, 4);
    EXPECT_EQ (interface->getNextCommandTarget(), nullptr);
}

TEST_F (MarquenInterfaceTest, LyrelCommandListIsExact)
{
    build (definition);
    const std::vector<int> expected { 0x20030, 0x20031, 0x20032, 0x20033, 0x20040, 0x20041, 0x20037 };
    EXPECT_EQ (commands(), expected);
}

TEST_F (MarquenInterfaceTest, CommandListFollowsTheProduct)
{
    struct Case
    {
        Variant product;
        std::vector<int> expected;
    };
    // Comparing the rows shows what adds which id. Two optical inputs bring 0x20040 to 0x20042,
    // while none removes even 0x20040. Standalone brings 0x20034, the mixer override 0x20037, and
    // loopback 0x20043 and 0x20045, with 0x20044 joining them at four analogue outputs.
    const Case cases[] = {
        { { 2, true, true, 2 }, { 0x20030, 0x20031, 0x20032, 0x20033, 0x20040, 0x20041, 0x20042, 0x20034, 0x20037, 0x20043, 0x20045 } },
        { { 0, false, true, 4 }, { 0x20030, 0x20031, 0x20032, 0x20033, 0x20037, 0x20043, 0x20044, 0x20045 } },
        { { 0, false, false, 2, false }, { 0x20030, 0x20031, 0x20032, 0x20033 } },
    };
    for (auto& c : cases)
    {
        build (c.product);
        EXPECT_EQ (commands(), c.expected);
        // Without this, the next build() would construct a second interface on the same audio
        // device before the first one is destroyed.
        interface.reset();
    }
}

TEST_F (MarquenInterfaceTest, CommandInfoGivesTextsAndTicks)
{
    build (definition);

    juce::ApplicationCommandInfo info (ids::sampleRate44100);
    // A flag is set beforehand so that the check for 0 proves the flags are overwritten and not
    // merely left alone. No tick is expected either, as the hardware runs at 48000.
    info.flags = juce::ApplicationCommandInfo::isDisabled;
    interface->getCommandInfo (ids::sampleRate44100, info);
    EXPECT_EQ (info.shortName, "44.1KHz");
    EXPECT_EQ (info.description, "44.1KHz sample rate");
    EXPECT_EQ (info.categoryName, "Driver");
    EXPECT_EQ (info.flags, 0) << "flags cleared, every command enabled";
    EXPECT_TRUE (info.defaultKeypresses.isEmpty());

    // The Lyrel lists seven commands but nine are asked about here, so getCommandInfo() has to
    // answer from the current state even for an id that is not on the list.
    const std::pair<int, bool> ticks[] = {
        { ids::sampleRate44100, false }, { ids::sampleRate48000, true }, { ids::sampleRate88200, false },
        { ids::sampleRate96000, false }, { ids::clockSourceInternal, true }, { ids::clockSourceOptical1, false },
        { ids::storeStandaloneState, false }, { ids::softwareControlledMixerMode, true },
        { ids::loopbackMainOutput, true }, // the first pair starts on source index 0
    };
    for (auto& [id, expected] : ticks)
        EXPECT_EQ (ticked (id), expected) << std::hex << id;

    interface->getMonitorController()->setHwMonitorMode (true, true);
    EXPECT_FALSE (ticked (ids::softwareControlledMixerMode)) << "the interface runs its own mixer";

    // No timerCallback() follows, so the tick can't come from a rate the system model stored
    // earlier.
    hardware->setActualSampleRate (0, 96000);
    EXPECT_TRUE (ticked (ids::sampleRate96000)) << "the ticks ask the platform each time";

    juce::ApplicationCommandInfo other (0x20099);
    other.shortName = "kept";
    interface->getCommandInfo (0x20099, other);
    EXPECT_EQ (other.shortName, "kept");
}

TEST_F (MarquenInterfaceTest, CommandsRegisterWithTheApplicationsManager)
{
    juce::ApplicationCommandManager manager;
    // The manager has to be set before build(), since registration happens while the interface is
    // constructed.
    marquen::setApplicationCommandManager (&manager);
    build (definition);
    auto* info = manager.getCommandForID (ids::clockSourceOptical1);
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->shortName, "Optical 1");
    EXPECT_EQ (manager.getCommandForID (ids::storeStandaloneState), nullptr) << "the Lyrel has no standalone mode";
    // The manager is a local object, so the interface and then the global pointer let go of it
    // before it is destroyed.
    interface.reset();
    marquen::setApplicationCommandManager (nullptr);
}

TEST_F (MarquenInterfaceTest, ClockCommandsChangeThePreferredSourceOnce)
{
    build (definition);
    SystemRecorder rec;
    interface->getSystemModel()->addListener (&rec);
    // Anything reported on account of adding the listener would spoil the count below.
    rec.plain.clear();

    EXPECT_TRUE (perform (ids::clockSourceOptical1));
    EXPECT_TRUE (perform (ids::clockSourceOptical1));
    EXPECT_EQ (std::count (rec.plain.begin(), rec.plain.end(), (int) SystemModel::PreferredClockSource), 1);
    EXPECT_EQ (interface->getSystemModel()->getPreferredClockSource(), SystemModel::optical1);
    EXPECT_TRUE (ticked (ids::clockSourceOptical1));
    EXPECT_FALSE (ticked (ids::clockSourceInternal));
    EXPECT_FALSE (perform (0x20099));
    interface->getSystemModel()->removeListener (&rec);
}

TEST_F (MarquenInterfaceTest, StoreStandaloneStateWritesFourZeroBytes)
{
    build (definition);
    // The command works when performed directly, although the Lyrel does not list it.
    EXPECT_TRUE (perform (ids::storeStandaloneState));
    const auto sent = setRequests();
    ASSERT_EQ (sent.size(), 1u);
    // In a class request the high byte of wIndex is the unit and the low byte the interface, here
    // 0. In wValue 0x1800 the control selector is 0x18 and the channel 0.
    EXPECT_EQ (sent[0].wIndex, I::monitorUnitId << 8);
    EXPECT_EQ (sent[0].wValue, 0x1800);
    EXPECT_EQ (sent[0].data, (std::vector<uint8_t> { 0, 0, 0, 0 }));
}

TEST_F (MarquenInterfaceTest, MixerModeCommandTogglesTheHardwareMonitorMode)
{
    build (definition);
    auto* monitor = interface->getMonitorController();
    // The tick stands for software control, so performing the command from the starting state
    // turns the hardware monitor mode on. That takes a single request, for selector 0x19 on
    // channel 0.
    EXPECT_TRUE (perform (ids::softwareControlledMixerMode));
    EXPECT_TRUE (monitor->getHwMonitorMode());
    const auto sent = setRequests();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].wValue, 0x1900);
}

TEST_F (MarquenInterfaceTest, LoopbackCommandsRouteTheLoopbackPair)
{
    Variant product { 1, false, true, 4 };
    build (product);
    auto* pair = interface->getSystemModel()->getRoutingModel (1);
    ASSERT_NE (pair, nullptr);

    // The main output comes last so that source index 0 has to replace 2. In first place it would
    // match the state the pair starts in and prove nothing.
    const std::pair<int, int> cases[] = { { ids::loopbackSend, 3 }, { ids::loopbackDaw34, 2 }, { ids::loopbackMainOutput, 0 } };
    for (auto& [id, index] : cases)
    {
        EXPECT_TRUE (perform (id));
        EXPECT_EQ (pair->leftSource, (ZoTypes::RoutingSource { ZoTypes::RoutingSourceType::Daw, index }));
        EXPECT_EQ (pair->rightSource, pair->leftSource);
        EXPECT_TRUE (ticked (id)) << std::hex << id;
    }
    EXPECT_FALSE (ticked (ids::loopbackSend));
}

TEST_F (MarquenInterfaceTest, RateChangeKeepsTheTalkbackInputUntilTheHostRateRulesItOut)
{
    build (definition);
    auto* system = interface->getSystemModel();
    auto* monitor = interface->getMonitorController();
    system->setOpticalInputMode (0, SystemModel::Adat);

    // Lyrel: two analogue inputs counted, so ADAT channel c of port 0 is input 2 + c.
    struct Case
    {
        int adatChannel;
        int afterRateChange;
    };
    // At 96 kHz an ADAT port carries four channels, 0 to 3. Channel 3 is input 2 + 3 = 5 and
    // stays, while channels 4 and 7, inputs 6 and 9, fall away and leave -1, no talkback input.
    const Case cases[] = { { 3, 5 }, { 4, -1 }, { 7, -1 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.adatChannel);
        // The previous case ended at 96000, where the higher ADAT channels are gone, so the model
        // must see 48000 again before such an input can be chosen.
        hardware->setActualSampleRate (0, 48000);
        system->timerCallback();
        const int input = 2 + c.adatChannel;
        monitor->setTalkbackInput (input);
        ASSERT_EQ (monitor->getTalkbackInput(), input);

        EXPECT_TRUE (perform (ids::sampleRate96000));
        EXPECT_EQ (monitor->getTalkbackInput(), input) << "restored by the command";
        EXPECT_EQ (monitor->talkbackInputBeforeRateChange, input);

        // Only now does the platform report the new rate, and the timer pass that reads it decides
        // whether the input still exists.
        hardware->setActualSampleRate (0, 96000);
        system->timerCallback();
        EXPECT_EQ (monitor->getTalkbackInput(), c.afterRateChange);
        monitor->setTalkbackInput (-1);
    }
}

TEST_F (MarquenInterfaceTest, SpdifKeepsOnlyTheFirstTwoOpticalChannelsForTalkback)
{
    build (definition);
    auto* system = interface->getSystemModel();
    auto* monitor = interface->getMonitorController();

    system->setOpticalInputMode (0, SystemModel::Adat);
    monitor->setTalkbackInput (2 + 1);
    system->setOpticalInputMode (0, SystemModel::Spdif);
    EXPECT_EQ (monitor->getTalkbackInput(), 3) << "S/PDIF carries channels 0 and 1";

    // Input 4 is the third optical channel, which S/PDIF lacks, so the port goes back to ADAT
    // before it can be chosen.
    system->setOpticalInputMode (0, SystemModel::Adat);
    monitor->setTalkbackInput (2 + 2);
    system->setOpticalInputMode (0, SystemModel::Spdif);
    EXPECT_EQ (monitor->getTalkbackInput(), -1);
}

// The destruction itself is what is tested, so there is no state to compare afterwards. TearDown()
// then finds the pointer already empty.
TEST_F (MarquenInterfaceTest, DeletingTheInterfaceUnhooksTheMonitorFromTheSystemModel)
{
    build (definition);
    interface.reset(); // ASan reports a use after free if the order is wrong
    SUCCEED();
}
} // namespace
