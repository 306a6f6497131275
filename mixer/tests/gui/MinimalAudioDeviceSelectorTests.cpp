/*
 * Exercises the small input device selector against a real juce::AudioDeviceManager whose device
 * types are fakes. Tests that build a selector first call useTypes(), which registers the types
 * and leaves no device open. A device chosen in the box reaches the manager at once, but the panel
 * follows the manager's change message, which comes asynchronously; that is why tests run the
 * message loop before they check what the panel made of a change.
 */
#include "DialogueFixture.h"
#include "../FakeAudioDevices.h"

#include <mixer/gui/utility/MinimalAudioDeviceSelectorComponent.h>
#include <testsupport/InputInjector.h>
#include <testsupport/ModalDriver.h>

using namespace mixertest;
using utility::MinimalAudioDeviceSelectorComponent;
using utility::MinimalAudioDeviceSettingsPanel;

namespace
{
const juce::String longName = "A capture device with a name of fifty characters!!";

/** A capture device manager with fake inputs of one or two device types. */
class DeviceSelector : public ModernLookAndFeelTest
{
protected:
    DeviceSelector()
    {
        // The fifth value is the number of inputs, and the final true makes opening fail. The
        // order matters too: an item's id is the device's position plus one, so the ids 2, 3 and 4
        // in the tests stand for the last three of these.
        system->add ({ "Marquen Lyrel", true, { 48000.0 }, { 256 }, 2 });
        system->add ({ "USB Microphone", true, { 48000.0 }, { 256 }, 3 });
        system->add ({ longName, true, { 48000.0 }, { 256 }, 1 });
        system->add ({ "Broken", true, { 48000.0 }, { 256 }, 2, true });
    }

    void useTypes (int count)
    {
        // The fakes go in before the manager is used: JUCE creates the platform's own types when
        // it finds the list empty.
        manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("ALSA", system));
        // JACK gets a system of its own with no devices, so its panel has nothing but the none
        // item.
        if (count > 1)
            manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("JACK", std::make_shared<FakeAudioSystem>()));
        manager.setCurrentAudioDeviceType ("ALSA", true);
        // Two inputs, as the talkback path asks for; then nothing open.
        manager.initialise (2, 0, nullptr, false);
        open ({});
        // Delivers the change messages queued by the setup now, so they do not arrive in the
        // middle of a test.
        testsupport::drainMessageQueue();
    }

    juce::String open (const juce::String& name)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = name;
        setup.outputDeviceName = {};
        // With the default on, the manager picks as many inputs as initialise() asked for, so the
        // first two: bits 0b011.
        setup.useDefaultInputChannels = true;
        return manager.setAudioDeviceSetup (setup, true);
    }

    static juce::StringArray itemsOf (juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (juce::String (box.getItemId (i)) + "=" + box.getItemText (i));
        return items;
    }

    /** Chooses the item with that identifier as a user would, through the box's menu. */
    static void choose (juce::ComboBox& box, int id)
    {
        // A synchronous notification runs the box's change handler before this returns, so a test
        // may check the manager on its next line.
        box.setSelectedId (id, juce::sendNotificationSync);
    }

    std::shared_ptr<FakeAudioSystem> system = std::make_shared<FakeAudioSystem>();
    juce::AudioDeviceManager manager;
};
} // namespace

TEST_F (DeviceSelector, PairNamesKeepTheCommonWordsOnce)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* name;
    };
    // Cutting at the common letters would turn Input 11 and Input 12 into 11 + 2; the cut falls at
    // a word, giving 11 + 12. Case is ignored in the comparison, the first name's spelling is
    // kept, and outer spaces go.
    const Case table[] = {
        { "Input 1", "Input 2", "Input 1 + 2" },
        { "Left", "Right", "Left + Right" },
        { "Input 11", "Input 12", "Input 11 + 12" },
        { "mic L", "MIC R", "mic L + R" },
        { " In 3 ", " In 4 ", "In 3 + 4" },
    };
    for (const auto& c : table)
        EXPECT_EQ (MinimalAudioDeviceSettingsPanel::InputChannelSelectorComboBox::pairName (c.first, c.second),
                   juce::String (c.name))
            << c.first << " / " << c.second;
}

TEST_F (DeviceSelector, ListsTheDevicesButTheMakersAndOpensTheChosenOneByItsFullName)
{
    ASSERT_EQ (longName.length(), 50);
    useTypes (1);
    MinimalAudioDeviceSelectorComponent selector (manager, 0, 256, true, false);
    selector.setSize (300, 200);
    EXPECT_EQ (selector.getDeviceTypeBox(), nullptr) << "one device type: no type box";
    EXPECT_EQ (selector.getDeviceTypeLabel(), nullptr);

    auto* panel = selector.getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    auto* devices = panel->getDeviceBox();
    ASSERT_NE (devices, nullptr);
    // The first fake is left out of the list but still uses up id 1, so the ids start at 2. The
    // 50-character name is cut to 42 for display.
    EXPECT_EQ (itemsOf (*devices).joinIntoString ("|"),
               "2=USB Microphone|3=" + longName.substring (0, 42) + "|4=Broken|-1=<< none >>");
    EXPECT_EQ (devices->getSelectedId(), -1) << "no device open";
    EXPECT_EQ (panel->getChannelBox(), nullptr);
    EXPECT_EQ (panel->getDeviceLabel()->getText(), "DEVICE");
    EXPECT_EQ (panel->getDeviceLabel()->findColour (juce::Label::textColourId), juce::Colours::white);

    // Only 42 characters are shown but all 50 must reach the manager, so the item's text cannot
    // serve to look up the device.
    choose (*devices, 3);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), longName);
    EXPECT_EQ (devices->getSelectedId(), 3);
    // The boxes follow the manager's change message.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return panel->getChannelBox() != nullptr; }));
    EXPECT_FALSE (panel->getChannelBox()->isVisible()) << "one input: one item, no box";

    // The choice is the manager's explicit setting.
    auto state = manager.createStateXml();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("audioInputDeviceName"), longName);

    choose (*devices, -1);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr) << "the none item closes the device";
    testsupport::drainMessageQueue();
    EXPECT_EQ (devices->getSelectedId(), -1);
}

TEST_F (DeviceSelector, ListsInputPairsAndUsesTheChosenPairOnly)
{
    useTypes (1);
    // Opened before the selector is built, so the channel box exists at once, without waiting for
    // a change message.
    ASSERT_EQ (open ("USB Microphone"), "");
    MinimalAudioDeviceSelectorComponent selector (manager, 0, 256, true, false);
    selector.setSize (300, 200);
    auto* panel = selector.getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getDeviceBox()->getSelectedId(), 2);

    auto* channels = panel->getChannelBox();
    ASSERT_NE (channels, nullptr);
    EXPECT_EQ (channels->getName(), "Channel Selector ComboBox");
    EXPECT_EQ (channels->getItems().joinIntoString ("|"), "In 1 + 2|In 3");
    EXPECT_TRUE (channels->isVisible());
    EXPECT_EQ (channels->getSelectedId(), 1);
    EXPECT_EQ (panel->getChannelsLabel()->getText(), "CHANNELS");

    // Takes the item's position counted from zero: 1 is In 3, which gives channel bit 2, or 0b100,
    // and the box's id 2.
    channels->setActiveChannels (1);
    testsupport::runMessageLoopUntil ([&] {
        return manager.getAudioDeviceSetup().inputChannels.toInteger() == 0b100 && panel->getChannelBox()->getSelectedId() == 2;
    });
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toInteger(), 0b100) << "the third input alone";
    EXPECT_FALSE (manager.getAudioDeviceSetup().useDefaultInputChannels);
    EXPECT_EQ (panel->getChannelBox()->getSelectedId(), 2);

    // Two items leave 0 and 1 as valid positions.
    channels->setActiveChannels (5);
    channels->setActiveChannels (-1);
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toInteger(), 0b100) << "out of range changes nothing";

    // Labels above: device label row, box, gap, channel label row, box.
    EXPECT_EQ (panel->getDeviceBox()->getBounds(), juce::Rectangle<int> (0, 24, 300, 24));
    // The device box ends at 48; a gap of 12 and a label row of 24 put this one at 84.
    EXPECT_EQ (channels->getBounds(), juce::Rectangle<int> (0, 84, 300, 24));
}

TEST_F (DeviceSelector, ADeviceThatFailsToOpenIsReportedInAWarning)
{
    useTypes (1);
    MinimalAudioDeviceSelectorComponent selector (manager, 0, 256, true, true);
    selector.setSize (300, 200);
    testsupport::InputInjector shown (selector);
    auto* devices = selector.getSettingsPanel()->getDeviceBox();
    EXPECT_EQ (selector.getSettingsPanel()->getDeviceLabel()->getText(), "Device:");

    testsupport::ModalDriver driver;
    driver.answer().then ([] (testsupport::ModalView& v) {
        EXPECT_EQ (v.getTitle(), "Error when trying to open audio device!");
        EXPECT_TRUE (v.getMessage().contains ("Cannot open Broken")) << v.getMessage();
    }).pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    choose (*devices, 4);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices->getSelectedId(), -1);
    EXPECT_EQ (devices->getBounds(), juce::Rectangle<int> (0, 0, 300, 24)) << "labels on the left take no row";
}

TEST_F (DeviceSelector, SeveralTypesGetATypeBoxThatSwitchesThePanel)
{
    useTypes (2);
    MinimalAudioDeviceSelectorComponent selector (manager, 0, 256, true, false);
    selector.setSize (300, 200);
    auto* types = selector.getDeviceTypeBox();
    ASSERT_NE (types, nullptr);
    EXPECT_EQ (itemsOf (*types).joinIntoString ("|"), "1=ALSA|2=JACK");
    EXPECT_EQ (types->getSelectedId(), 1);
    EXPECT_EQ (selector.getDeviceTypeLabel()->getText(), "DEVICE TYPE");
    EXPECT_EQ (types->getBounds(), juce::Rectangle<int> (0, 24, 300, 24));
    // The type box ends at 48 and the gap of 12 gives 60, which leaves 140 of the 200 for the
    // panel.
    EXPECT_EQ (selector.getSettingsPanel()->getBounds(), juce::Rectangle<int> (0, 60, 300, 140));

    choose (*types, 2);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    // Fetched anew after the switch, as a pointer from before would dangle if the panel was
    // rebuilt.
    ASSERT_NE (selector.getSettingsPanel(), nullptr);
    EXPECT_EQ (itemsOf (*selector.getSettingsPanel()->getDeviceBox()).joinIntoString ("|"), "-1=<< none >>");
}
