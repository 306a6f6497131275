/*
 * Lets the user choose the talkback source: internal, picked from a list of the mixer's analogue
 * and digital inputs, or external, which uses one particular channel and shows the capture device
 * settings. The monitor controller holds the chosen input; updateSelectedSource() reads it back
 * and sets the buttons, list and mode to match. When names, modes, optical formats or the sample
 * rate change, updateChannels() runs first, because refilling the list clears its selection, and
 * updateSelectedSource() then restores it.
 */
#include <mixer/gui/TalkbackSetupComponent.h>

#include <mixer/gui/ZoModernLookAndFeel.h>

namespace
{
using ChannelType = ZoTypes::ChannelType;

bool isExternalSource (ChannelType type)
{
    return type == ChannelType::Daw || type == ChannelType::Talkback;
}
} // namespace

// Both pointers are used without a null test, and the mixer must have a monitor controller.
TalkbackSetupComponent::TalkbackSetupComponent (MixerModel* mixerToUse, SystemModel* systemToUse)
    : mixer (mixerToUse), system (systemToUse), monitor (mixerToUse->getMonitorController())
{
    setName ("Talkback Setup COmponent");

    const auto labelFont = juce::Font (ZoModernLookAndFeel::boldName, 10.0f, juce::Font::plain)
                               .withPointHeight (10.0f)
                               .withExtraKerningFactor (0.1f);
    const auto textColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (ZoModernLookAndFeel::textColourId);

    addAndMakeVisible (sourceGroup);
    addChildComponent (audioSettingsGroup);

    for (auto pair : { std::make_pair (&internalLabel, &internalButton), std::make_pair (&externalLabel, &externalButton) })
    {
        pair.first->setJustificationType (juce::Justification::centredRight);
        pair.first->setFont (labelFont);
        pair.first->setColour (juce::Label::textColourId, textColour);
        // An attached label follows its component, so resized() does not place the labels.
        pair.first->attachToComponent (pair.second, true);
        pair.second->setClickingTogglesState (false);
        pair.second->addListener (this);
        addAndMakeVisible (pair.second);
    }
    internalButton.setToggleState (true, juce::dontSendNotification);

    inputSourceLabel.setJustificationType (juce::Justification::centredLeft);
    inputSourceLabel.setFont (labelFont);
    inputSourceLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    inputSourceLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    inputSourceLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    inputSourceLabel.attachToComponent (&inputSourceBox, false);

    inputSourceBox.setEditableText (false);
    inputSourceBox.setJustificationType (juce::Justification::centredLeft);
    inputSourceBox.setTextWhenNothingSelected ({});
    inputSourceBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    inputSourceBox.addListener (this);
    addAndMakeVisible (inputSourceBox);

    deviceSelector = std::make_unique<utility::MinimalAudioDeviceSelectorComponent> (
        monitor->getTalkbackPath().getCaptureDeviceManager(), 0, 256, true, false);
    addAndMakeVisible (*deviceSelector);

    // Has to come before the loop, which listens only to channels of the types visible at this
    // point.
    updateVisibleChannelTypes();

    for (int i = 0; i < mixer->getNumInputChannels(); ++i)
        if (auto* channel = mixer->getInputChannel (i); isVisibleType (channel->getType()))
            channel->addListener (this);
    monitor->addListener (this);
    system->addListener (this);
}

TalkbackSetupComponent::~TalkbackSetupComponent()
{
    monitor->removeListener (this);
    system->removeListener (this);
    // Goes through all input channels, since visibleChannelTypes may have changed after the
    // constructor registered.
    for (int i = 0; i < mixer->getNumInputChannels(); ++i)
        mixer->getInputChannel (i)->removeListener (this);
    deviceSelector.reset();
}

bool TalkbackSetupComponent::isVisibleType (ChannelType type) const
{
    return visibleChannelTypes.contains ((int) type);
}

void TalkbackSetupComponent::updateVisibleChannelTypes()
{
    visibleChannelTypes.clear();
    if (! externalMode)
    {
        visibleChannelTypes.add ((int) ChannelType::Analogue, (int) ChannelType::Digital);
        return;
    }

    // External mode uses the Talkback type if the channel layout defines such a channel, and Daw
    // otherwise, also when there is no layout.
    bool hasTalkbackChannel = false;
    if (auto* layout = monitor->getDefinition().getChannelLayoutDefinition())
        for (auto& definition : layout->getChannelDefinitions())
            hasTalkbackChannel = hasTalkbackChannel || definition.type == ChannelType::Talkback;
    visibleChannelTypes.add ((int) (hasTalkbackChannel ? ChannelType::Talkback : ChannelType::Daw));
}

// An ADAT port covers 8 channels up to 48 kHz and 4 above, so two of them at 96 kHz cover 0 to 3
// and 4 to 7. An S/PDIF port covers just two, starting at 8 * port at any rate: port 1 gives 8 and
// 9.
bool TalkbackSetupComponent::isInActiveOpticalRange (int e) const
{
    const int block = system->getHostSampleRate() <= 48000 ? 8 : 4;
    int start = 0;
    for (int port = 0; port < monitor->getDefinition().getNumberOfOpticalInputs(); ++port)
    {
        if (system->getOpticalInputMode (port) == SystemModel::Spdif)
        {
            start = 8 * port;
            if (e >= start && e <= start + 1)
                return true;
        }
        else if (e >= start && e < start + block)
        {
            return true;
        }
        start += block;
    }
    return false;
}

void TalkbackSetupComponent::updateChannels()
{
    // The change message is delivered later, so comboBoxChanged() then reads the id selected after
    // the refill.
    inputSourceBox.clear (juce::sendNotificationAsync);
    listEntries.clearQuick();
    // listEntries is indexed by combo box item id: 0 stands for no selection, 1 is None, and
    // sources start at 2. With inputs 0 and 3 listed it holds -2, -1, 0, 3, so id 3 means input 3.
    // Adding an item below without its matching entry would shift this mapping.
    listEntries.add (-2, -1);
    inputSourceBox.addItem (TRANS ("None"), 1);

    int nextItem = 2;
    int lastType = -1;
    for (int i = 0; i < mixer->getNumInputChannels(); ++i)
    {
        auto* channel = mixer->getInputChannel (i);
        const auto type = channel->getType();
        if (! isVisibleType (type))
            continue;

        if (isExternalSource (type))
        {
            // The external channel is remembered rather than listed; if several match, the last
            // one is kept.
            externalChannel = i;
            continue;
        }
        if (type == ChannelType::Digital && ! isInActiveOpticalRange (channel->getIndex()))
            continue;
        if (type != ChannelType::Analogue && type != ChannelType::Digital)
            continue;
        if (channel->getMode() == InputChannelModel::StereoRight)
            continue;

        if ((int) type != lastType)
        {
            inputSourceBox.addSeparator();
            lastType = (int) type;
        }
        inputSourceBox.addItem (channel->getName(), nextItem++);
        listEntries.add (i);
    }
}

void TalkbackSetupComponent::showExternalSettings (bool shouldShow)
{
    audioSettingsGroup.setVisible (shouldShow);
    deviceSelector->setVisible (shouldShow);
}

// Makes the page match the monitor controller's input, changing mode if needed.
// switchToExternalMode() calls back into this method, but it sets externalMode first, so the
// nested call does not switch to external again.
void TalkbackSetupComponent::updateSelectedSource()
{
    const int k = monitor->getTalkbackInput();
    if (k < 0)
        showExternalSettings (false);

    auto* channel = k >= 0 ? mixer->getInputChannel (k) : nullptr;
    if (channel != nullptr && isExternalSource (channel->getType()))
    {
        if (! externalMode)
            switchToExternalMode();
        externalButton.setToggleState (true, juce::dontSendNotification);
        internalButton.setToggleState (false, juce::dontSendNotification);
        showExternalSettings (true);
        if (externalMode)
            return;
    }
    else
    {
        if (externalMode)
            switchToInternalMode();
        internalButton.setToggleState (true, juce::dontSendNotification);
        externalButton.setToggleState (false, juce::dontSendNotification);
        showExternalSettings (false);
    }

    const auto item = listEntries.indexOf (k);
    // No input, and an input missing from the list, such as a digital channel outside the active
    // range, both show as None.
    if (item >= 0 && k >= 0)
    {
        inputSourceBox.setSelectedId (item, juce::dontSendNotification);
    }
    else
    {
        showExternalSettings (false);
        inputSourceBox.setSelectedId (1, juce::dontSendNotification);
    }
}

// The order matters: the flag decides the visible types, updateChannels() needs those to find
// externalChannel, and only then can that channel be set as the talkback input.
void TalkbackSetupComponent::switchToExternalMode()
{
    externalMode = true;
    updateVisibleChannelTypes();
    updateChannels();
    monitor->setTalkbackInput (externalChannel);
    updateSelectedSource();
    inputSourceBox.setVisible (false);
}

// Does not touch the talkback input itself; after a click, buttonClicked() selects None, which
// clears it.
void TalkbackSetupComponent::switchToInternalMode()
{
    externalMode = false;
    updateVisibleChannelTypes();
    updateChannels();
    inputSourceBox.setVisible (true);
}

void TalkbackSetupComponent::buttonClicked (juce::Button* button)
{
    if (button == &internalButton)
    {
        if (externalMode)
            switchToInternalMode();
        internalButton.setToggleState (true, juce::dontSendNotification);
        externalButton.setToggleState (false, juce::dontSendNotification);
    }
    else if (button == &externalButton)
    {
        if (! externalMode)
            switchToExternalMode();
        externalButton.setToggleState (true, juce::dontSendNotification);
        internalButton.setToggleState (false, juce::dontSendNotification);
    }
    // Sent synchronously. In internal mode comboBoxChanged() turns None into input -1; in external
    // mode it returns early, so the external channel stays set.
    inputSourceBox.setSelectedId (1, juce::sendNotificationSync);
}

void TalkbackSetupComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &inputSourceBox || externalMode)
        return;
    const int n = inputSourceBox.getSelectedId();
    if (n <= 0)
        return;
    int channel = n < listEntries.size() ? listEntries[n] : 0;
    if (channel < 0)
        channel = -1;
    monitor->setTalkbackInput (channel);
    updateSelectedSource();
}

// Sizes are clamped so that a small page yields zero heights rather than negative ones. On a 540
// by 490 page the source group is 500 by 144, its rows start at y 72 and 96, and the source box
// spans x 193 to 500. The audio group then runs from y 184 to 470 and the device selector from 236
// to 450.
void TalkbackSetupComponent::resized()
{
    const int a = juce::jmax (0, getWidth() - 40);
    const int b = juce::jmax (0, getHeight() - 40);
    const int c = juce::jmin (b, 144);
    sourceGroup.setBounds (20, 20, a, c);

    const int m = juce::jmax (0, a - 40);
    const int l = m / 3;
    const int d = l - l / 3;
    const int e = juce::jmin (d, 24);
    const int titleBand = juce::jmin (c, 32);
    const int inner = juce::jmax (0, c - titleBand - 40);
    const int firstRowHeight = juce::jmin (24, inner);
    const int secondRowHeight = juce::jmin (24, juce::jmax (0, inner - firstRowHeight));
    const int firstRow = titleBand + 40;
    const int secondRow = firstRow + firstRowHeight;

    internalButton.setBounds (d - e + 40, firstRow, e, firstRowHeight);
    externalButton.setBounds (d - e + 40, secondRow, e, secondRowHeight);
    inputSourceBox.setBounds (l + 40, secondRow, m - l, secondRowHeight);

    const int g = juce::jmin (b - c, 20);
    audioSettingsGroup.setBounds (20, c + g + 20, a, b - c - g);
    const int o = juce::jmin (b - c - g, 32);
    deviceSelector->setBounds (40, c + g + o + 40, m, juce::jmax (0, b - c - g - o - 40));
}

void TalkbackSetupComponent::parameterChanged (MonitorControllerModel::Parameter p, const juce::var&)
{
    if (p == MonitorControllerModel::TalkbackInput)
        updateSelectedSource();
}

void TalkbackSetupComponent::parameterChanged (InputChannelModel*, InputChannelModel::Parameters p, const juce::var&)
{
    // A new name changes the item text, and a new mode can add or remove an entry, so the list is
    // refilled.
    if (p == InputChannelModel::Parameters::Name || p == InputChannelModel::Parameters::Mode)
    {
        updateChannels();
        updateSelectedSource();
    }
}

void TalkbackSetupComponent::parameterChanged (SystemModel::Parameter p)
{
    // The sample rate sets how many channels an optical port carries, so digital entries can
    // appear or vanish. Clock status changes refill the list as well.
    if (p == SystemModel::Input1ClockStatus || p == SystemModel::Input2ClockStatus || p == SystemModel::SampleRate)
    {
        updateChannels();
        updateSelectedSource();
    }
}

void TalkbackSetupComponent::parameterChanged (SystemModel::Parameter p, int)
{
    // Switching a port to S/PDIF leaves only two of its channels in the list.
    if (p == SystemModel::OpticalInputMode)
    {
        updateChannels();
        updateSelectedSource();
    }
}
