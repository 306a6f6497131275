/*
 * Lets the user choose an audio device type, an input device of that type and a pair of its input
 * channels, and applies each choice to the shared device manager. The outer component owns one
 * settings panel per current type and rebuilds it when the type changes; the panel owns the device
 * box and the channel box. Choices flow down through comboBoxChanged into the manager's setup. The
 * manager's change messages flow back through updateAllControls, which refills the boxes from what
 * is really open, so the manager holds the state and the boxes mirror it.
 */
#include <mixer/gui/utility/MinimalAudioDeviceSelectorComponent.h>

#include <iostream>

namespace utility
{
namespace
{
std::unique_ptr<juce::Label> makeLabel (bool labelsOnLeft, const char* above, const char* left, juce::Component& box)
{
    auto label = std::make_unique<juce::Label> (juce::String(), labelsOnLeft ? left : above);
    label->setJustificationType (labelsOnLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    // An attached label follows its box to the left or above, so the resized methods place the
    // boxes and leave the labels alone.
    label->attachToComponent (&box, labelsOnLeft);
    return label;
}

/** Takes one row of a box from the top of `area`: a label row above it when the labels are
    above, then the box, each the item height or what is left. */
juce::Rectangle<int> takeBoxRow (juce::Rectangle<int>& area, bool labelsOnLeft, int itemHeight)
{
    // With an item height of 24 and 30 left, a label above takes 24 and the box gets the remaining
    // 6; in an exhausted area the box has no height.
    if (! labelsOnLeft)
        area.removeFromTop (juce::jmin (itemHeight, area.getHeight()));
    return area.removeFromTop (juce::jmin (itemHeight, area.getHeight()));
}

void takeGap (juce::Rectangle<int>& area, int itemHeight)
{
    area.removeFromTop (juce::jmin (itemHeight / 2, area.getHeight()));
}
} // namespace

//==============================================================================
using ChannelBox = MinimalAudioDeviceSettingsPanel::InputChannelSelectorComboBox;

ChannelBox::InputChannelSelectorComboBox (juce::AudioDeviceManager& manager, int minInputs, int maxInputs, bool pairs)
    : juce::ComboBox ("Channel Selector ComboBox"), deviceManager (manager), minInputChannels (minInputs),
      maxInputChannels (maxInputs), showChannelsAsStereoPairs (pairs)
{
    // The box listens to itself, so a user's choice reaches comboBoxChanged without help from the
    // panel.
    addListener (this);
}

ChannelBox::~InputChannelSelectorComboBox()
{
    removeListener (this);
}

juce::String ChannelBox::pairName (const juce::String& first, const juce::String& second)
{
    juce::String common;
    // Looks for the longest shared beginning, ignoring case, that is shorter than the first name.
    // "Input 1" and "Input 2" share "Input ", which gives "Input 1 + 2"; "Left" and "Right" share
    // nothing and are joined whole.
    for (int j = first.length(); --j >= 0;)
    {
        if (first.substring (0, j).equalsIgnoreCase (second.substring (0, j)))
        {
            common = first.substring (0, j);
            break;
        }
    }
    // Cut back to a word boundary, so "Input 11" and "Input 12" keep their numbers whole.
    while (common.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (common.getLastCharacter()))
        common = common.dropLastCharacters (1);

    return first.trim() + " + " + second.substring (common.length()).trim();
}

// Rebuilds the list from the open device, one item for each two channels. Without a device the
// list is empty and the box hides.
void ChannelBox::refresh()
{
    items.clear();
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        const auto names = device->getInputChannelNames();
        // Five channels give three items: two pairs, then the fifth channel under its own name.
        for (int i = 0; i < names.size(); i += 2)
            items.add (i + 1 < names.size() ? pairName (names[i], names[i + 1]) : names[i].trim());
    }

    // If this drops a selection, the notice arrives after this method has ended. comboBoxChanged
    // then reads the id chosen below and asks the manager for that pair.
    clear (juce::sendNotificationAsync);
    // Ids are the item index plus one, because a combo box uses 0 for no selection.
    for (int i = 0; i < items.size(); ++i)
        addItem (items[i], i + 1);
    setVisible (items.size() > 1);

    const auto active = deviceManager.getAudioDeviceSetup().inputChannels;
    int selected = 0;
    for (int i = 0; i < items.size(); ++i)
    {
        // Item i covers channels 2i and 2i + 1, so item 1 stands for channels 2 and 3 counted from
        // zero. The first item with an active channel wins; with none active the first item is
        // shown.
        if (active[2 * i] || active[2 * i + 1])
        {
            selected = i;
            break;
        }
    }
    if (! items.isEmpty())
        setSelectedId (selected + 1, juce::dontSendNotification);
    repaint();
}

void ChannelBox::setActiveChannels (int itemIndex)
{
    // An empty selection has id 0 and arrives here as -1, which leaves the device untouched.
    if (itemIndex < 0 || itemIndex >= items.size())
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputChannels.clear();
    setup.inputChannels.setBit (2 * itemIndex);
    setup.inputChannels.setBit (2 * itemIndex + 1);
    // A last channel without a partner is used alone: asking for the missing one too would
    // never match what the device opens, and each answer would ask again.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        setup.inputChannels.setRange (device->getInputChannelNames().size(), 2, false);
    // With the default flag on, the manager would put its own choice of channels in place of these
    // bits.
    setup.useDefaultInputChannels = false;

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        std::cerr << error << "\n";
}

void ChannelBox::comboBoxChanged (juce::ComboBox*)
{
    setActiveChannels (getSelectedId() - 1);
}

//==============================================================================
MinimalAudioDeviceSettingsPanel::MinimalAudioDeviceSettingsPanel (juce::AudioIODeviceType& type,
                                                                  juce::AudioDeviceManager& manager, int minInputs,
                                                                  int maxInputs, bool pairs, bool onLeft)
    : deviceType (type), deviceManager (manager), minInputChannels (minInputs), maxInputChannels (maxInputs),
      showChannelsAsStereoPairs (pairs), labelsOnLeft (onLeft)
{
    // A device type has to be scanned before it can be asked for its device names, which
    // updateAllControls does.
    deviceType.scanForDevices();
    deviceManager.addChangeListener (this);
}

MinimalAudioDeviceSettingsPanel::~MinimalAudioDeviceSettingsPanel()
{
    deviceManager.removeChangeListener (this);
}

// Brings the boxes in line with the manager, and may be called again at any time: boxes are made
// on first need, then refilled. The selection is set without notification, since otherwise a
// refresh would run comboBoxChanged and set up the device again.
void MinimalAudioDeviceSettingsPanel::updateAllControls()
{
    if (maxInputChannels > 0)
    {
        if (deviceBox == nullptr)
        {
            deviceBox = std::make_unique<juce::ComboBox>();
            addAndMakeVisible (*deviceBox);
            deviceBox->addListener (this);
            deviceLabel = makeLabel (labelsOnLeft, "DEVICE", "Device:", *deviceBox);
        }

        deviceNames = deviceType.getDeviceNames (true);
        deviceBox->clear (juce::dontSendNotification);
        // The id keeps the position in deviceNames even when a name is left out. If the second of
        // three is skipped, the ids are 1 and 3, and comboBoxChanged finds the third name at 3 - 1
        // = 2. The full name is read from there too, as the shown text may be cut short.
        for (int i = 0; i < deviceNames.size(); ++i)
            if (! deviceNames[i].contains ("Marquen"))
                deviceBox->addItem (deviceNames[i].substring (0, maxShownNameLength), i + 1);
        // This id must stay clear of the device ids: comboBoxChanged takes any id above zero for a
        // device.
        deviceBox->addItem ("<< " + TRANS ("none") + " >>", noneItemId);
        deviceBox->setSelectedId (noneItemId, juce::dontSendNotification);
    }

    if (deviceBox != nullptr)
        selectCurrentDevice();

    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        // A device with no more inputs than the minimum leaves nothing to choose: with a minimum
        // of 2 and two inputs, the channel box is removed.
        if (maxInputChannels >= 1 && minInputChannels < device->getInputChannelNames().size())
        {
            if (channelBox == nullptr)
            {
                channelBox = std::make_unique<InputChannelSelectorComboBox> (deviceManager, minInputChannels,
                                                                             maxInputChannels, showChannelsAsStereoPairs);
                addAndMakeVisible (*channelBox);
                channelsLabel = makeLabel (labelsOnLeft, "CHANNELS", "Channels:", *channelBox);
            }
            channelBox->refresh();
        }
        else
        {
            // The label goes first because it is attached to the box.
            channelsLabel.reset();
            channelBox.reset();
        }
    }
    else
    {
        if (deviceBox != nullptr)
            deviceBox->setSelectedId (noneItemId, juce::dontSendNotification);
        if (channelBox != nullptr)
            channelBox->refresh();
    }

    sendLookAndFeelChange();
    // Boxes may have come or gone while the panel kept its size, so the layout is run by hand.
    resized();
}

void MinimalAudioDeviceSettingsPanel::selectCurrentDevice()
{
    // The index is negative when no device is open or the open one is not of this type; the box
    // then shows the "none" item.
    const auto index = deviceType.getIndexOfDevice (deviceManager.getCurrentAudioDevice(), true);
    deviceBox->setSelectedId (index >= 0 ? index + 1 : noneItemId, juce::dontSendNotification);
}

void MinimalAudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void MinimalAudioDeviceSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box != deviceBox.get())
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    const auto id = deviceBox->getSelectedId();
    // An empty name asks the manager for no input device.
    setup.inputDeviceName = id > 0 ? deviceNames[id - 1] : juce::String();
    // Channel bits chosen for the previous device need not fit the new one, so the new device
    // starts with its defaults.
    setup.useDefaultInputChannels = true;

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);

    // Done before any error is shown: if opening failed, the box goes back to the device that is
    // really in use.
    selectCurrentDevice();
    resized();

    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("Error when trying to open audio device!"), error);
}

void MinimalAudioDeviceSettingsPanel::resized()
{
    constexpr auto h = MinimalAudioDeviceSelectorComponent::itemHeight;
    auto area = getLocalBounds();
    if (deviceBox != nullptr)
    {
        deviceBox->setBounds (takeBoxRow (area, labelsOnLeft, h));
        takeGap (area, h);
    }
    if (channelBox != nullptr)
        channelBox->setBounds (takeBoxRow (area, labelsOnLeft, h));
}

//==============================================================================
MinimalAudioDeviceSelectorComponent::MinimalAudioDeviceSelectorComponent (juce::AudioDeviceManager& manager,
                                                                          int minInputs, int maxInputs, bool pairs,
                                                                          bool onLeft)
    : deviceManager (manager), minInputChannels (minInputs), maxInputChannels (maxInputs),
      showChannelsAsStereoPairs (pairs), labelsOnLeft (onLeft)
{
    const auto& types = deviceManager.getAvailableDeviceTypes(); // scans them the first time

    // A single type needs no box; updateAllControls then takes the type at index 0.
    if (types.size() > 1)
    {
        deviceTypeBox = std::make_unique<juce::ComboBox>();
        for (int i = 0; i < types.size(); ++i)
            deviceTypeBox->addItem (types.getUnchecked (i)->getTypeName(), i + 1);
        addAndMakeVisible (*deviceTypeBox);
        deviceTypeBox->addListener (this);
        deviceTypeLabel = makeLabel (labelsOnLeft, "DEVICE TYPE", "Device Type:", *deviceTypeBox);
    }

    deviceManager.addChangeListener (this);
    updateAllControls();
}

MinimalAudioDeviceSelectorComponent::~MinimalAudioDeviceSelectorComponent()
{
    deviceManager.removeChangeListener (this);
}

void MinimalAudioDeviceSelectorComponent::updateAllControls()
{
    // Selecting the item by its text also sets the id that the index below is read from, so this
    // has to come first.
    if (deviceTypeBox != nullptr)
        deviceTypeBox->setText (deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    // A panel is bound to one device type. Comparing the type name keeps the panel, and the user's
    // place in it, through change messages that leave the type alone.
    if (settingsPanel == nullptr || settingsPanelType != deviceManager.getCurrentAudioDeviceType())
    {
        settingsPanelType = deviceManager.getCurrentAudioDeviceType();
        settingsPanel.reset();

        const auto& types = deviceManager.getAvailableDeviceTypes();
        const auto index = deviceTypeBox != nullptr ? deviceTypeBox->getSelectedId() - 1 : 0;
        // An index outside the array yields null, for example when there are no types. No panel is
        // shown then, and the next update tries again.
        if (auto* type = types[index])
        {
            settingsPanel = std::make_unique<MinimalAudioDeviceSettingsPanel> (
                *type, deviceManager, minInputChannels, maxInputChannels, showChannelsAsStereoPairs, labelsOnLeft);
            addAndMakeVisible (*settingsPanel);
            settingsPanel->updateAllControls();
        }
    }

    resized();
}

void MinimalAudioDeviceSelectorComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != deviceTypeBox.get())
        return;

    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeBox->getSelectedId() - 1])
    {
        // The panel refers to the old type and listens to the manager, so it goes before the
        // switch. Its absence also makes updateAllControls build a new one.
        settingsPanel.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls();
    }
}

void MinimalAudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void MinimalAudioDeviceSelectorComponent::resized()
{
    auto area = getLocalBounds();
    if (deviceTypeBox != nullptr)
    {
        deviceTypeBox->setBounds (takeBoxRow (area, labelsOnLeft, itemHeight));
        takeGap (area, itemHeight);
    }
    // The panel takes whatever height is left and divides it in its own resized.
    if (settingsPanel != nullptr)
        settingsPanel->setBounds (area);
}
} // namespace utility
