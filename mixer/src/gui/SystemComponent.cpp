/*
 * Builds the system settings panel: a sidebar for optical formats, clock source, mono mode,
 * function key and trims, beside tabs for output routing and talkback. The constructor creates the
 * sections that the interface definition calls for and adds up their heights, which resized() uses
 * to stack them. User actions write to the system or monitor model; the parameterChanged()
 * overloads bring model state back and set the controls without notification, so an update does
 * not loop. initTabbedComponents() rebuilds the tabs when the channel layout of the optical
 * outputs may have changed.
 */
#include <mixer/gui/SystemComponent.h>

#include <mixer/MixerModel.h>
#include <mixer/gui/OutputRoutingComponent.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

#include <iterator>

namespace
{
constexpr int panelWidth = 740;
constexpr int minimumPanelHeight = 660;
constexpr int sidebarWidth = 160;
constexpr int rowHeight = 20;
// Column order of the mono buttons and labels. buttonClicked() maps a column to a mode through it
// and parameterChanged() maps a mode back to a column, so it must match the order of monoButtons.
constexpr int monoModeForColumn[] = { MonitorControllerModel::Left, MonitorControllerModel::Centre,
                                      MonitorControllerModel::Right };

juce::Colour lookAndFeelColour (int id)
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (id);
}

/** Takes up to `height` pixels from the top of `area`. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    // The area shrinks by the amount returned. Asking for 80 from an area 50 high yields 50 and
    // leaves nothing, and a negative height counts as 0, so sections that no longer fit get zero
    // height instead of overlapping.
    return area.removeFromTop (juce::jmin (juce::jmax (0, height), area.getHeight()));
}

juce::Rectangle<int> columnOf (const juce::Rectangle<int>& row, int x, int width)
{
    return { row.getX() + x, row.getY(), juce::jmax (0, width), row.getHeight() };
}
} // namespace

// interfaceToUse must not be null, since the initialisers already call it, and a system model is
// required. The monitor controller may be null, so the sections that depend on it are left out in
// that case.
SystemComponent::SystemComponent (MarquenInterface* interfaceToUse)
    : interface (interfaceToUse),
      systemModel (interfaceToUse->getSystemModel()),
      monitorModel (interfaceToUse->getMonitorController())
{
    jassert (systemModel != nullptr);
    // The talkback path belongs to the monitor controller: an interface without one has no
    // talkback page, and no mono mode, function key or trims either.
    if (monitorModel != nullptr)
        talkbackSetup = std::make_unique<TalkbackSetupComponent> (interfaceToUse->getMixerModel(), systemModel);

    setName ("System Component");
    const auto& definition = interface->getDefinition();
    numOpticalInputs = definition.getNumberOfOpticalInputs();
    numOpticalOutputs = definition.getNumberOfOpticalOutputs();
    numAltTrims = definition.getNumberOfAltTrims();
    hasDimAttenuation = definition.hasDimAttenuation();

    const auto textColour = lookAndFeelColour (ZoModernLookAndFeel::textColourId);

    routingHeading.setFont (juce::Font (48.0f).withExtraKerningFactor (0.1f));
    routingHeading.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (routingHeading);

    sampleRateFactor = computeSampleRateFactor();

    if (numOpticalInputs > 0)
    {
        // 60 covers the 30 pixel group title, the 20 pixel heading row and 10 pixels below the
        // rows. addPortRows() adds 20 per port, so two ports make 100.
        digitalInHeight = 60;
        addPortRows (numOpticalInputs, digitalInGroup, inputAdatHeading, inputSpdifHeading, inputPortLabels,
                     inputFormatButtons, "Optical Input Label", digitalInHeight);
    }
    if (numOpticalOutputs > 0)
    {
        digitalOutHeight = 60;
        addPortRows (numOpticalOutputs, digitalOutGroup, outputAdatHeading, outputSpdifHeading, outputPortLabels,
                     outputFormatButtons, "Optical Output Label", digitalOutHeight);
    }

    if (numOpticalInputs > 0 || numOpticalOutputs > 0)
    {
        addAndMakeVisible (clockSourceGroup);
        clockSourceHeight = 60;
        auto addClockButton = [&] (const juce::String& text) {
            auto* button = clockSourceButtons.add (new juce::ToggleButton (text));
            button->setColour (juce::ToggleButton::textColourId, textColour);
            button->setClickingTogglesState (false);
            button->addListener (this);
            addAndMakeVisible (button);
            clockSourceHeight += rowHeight;
        };
        // Button 0 is the internal clock and button n is optical input n. clockSourceIds,
        // selectedClockButton and the LED rows rely on this order.
        addClockButton ("INTERN");

        const std::map<int, juce::Colour> lampColours { { 0, juce::Colour (0xFFFA005A) },
                                                        { 1, juce::Colours::orange },
                                                        { 2, juce::Colour (0xFF1BC388) } };
        for (int n = 1; n <= numOpticalInputs; ++n)
        {
            addClockButton ("DIG " + juce::String (n));
            auto* led = clockStatusLEDs.add (new IndicatorLED (lampColours));
            led->setName ("Indicator LED Compoent");
            led->setState (0);
            addAndMakeVisible (led);
        }
    }

    if (monitorModel != nullptr)
    {
        addAndMakeVisible (monoModeGroup);
        monoModeHeight = 80;
        for (auto* label : { &monoLeftLabel, &monoCentreLabel, &monoRightLabel })
        {
            label->setJustificationType (juce::Justification::centred);
            label->setFont (juce::Font (12.0f));
            label->setColour (juce::Label::textColourId, textColour);
            addAndMakeVisible (label);
        }
        for (auto* button : monoButtons)
        {
            // Within a radio group, switching one button on switches the others off, so
            // parameterChanged() only needs to set the active one.
            button->setRadioGroupId (4);
            button->setClickingTogglesState (false);
            button->addListener (this);
            addAndMakeVisible (button);
        }
    }

    const auto* keys = definition.getFunctionKeysDefinition();
    if (monitorModel != nullptr && keys != nullptr && keys->getNumFunctionKeys() == 1)
    {
        addAndMakeVisible (functionKeyGroup);
        functionKeyHeight = 70;
        // The ids must agree with itemForFunctionKeyMode() and functionKeyModeForItem(). They
        // start at 1 because a combo box uses 0 for no selection.
        functionKeyBox.addItem ("ScrollControl", 1);
        functionKeyBox.addSeparator();
        functionKeyBox.addItem ("Mono", 2);
        functionKeyBox.addItem ("Mono + Polarity", 3);
        functionKeyBox.addItem ("Dim", 4);
        functionKeyBox.addItem ("Talkback", 5);
        functionKeyBox.addListener (this);
        addAndMakeVisible (functionKeyBox);
        const auto item = monitorModel->getNumFunctionKeys() > 0
                              ? itemForFunctionKeyMode (monitorModel->getFunctionKeyMode (0))
                              : 2;
        // The listener is already attached, so comboBoxChanged() runs later from the message loop
        // and writes the shown mode to the model.
        functionKeyBox.setSelectedId (item, juce::sendNotificationAsync);
    }

    if (monitorModel == nullptr)
    {
        numAltTrims = 0;
        hasDimAttenuation = false;
    }
    if (numAltTrims > 0 || hasDimAttenuation)
    {
        addAndMakeVisible (trimGroup);
        // 35 is the 25 pixel title plus 10 spare. Each knob adds 106, 92 for the slider and 14 for
        // its label, as resized() takes them, so dim and alt together give 247.
        trimHeight = 35;
        auto addKnob = [&] (ModernSlider& knob, juce::Label& label) {
            label.setJustificationType (juce::Justification::centred);
            label.setColour (juce::Label::textColourId, textColour);
            label.setFont (juce::Font (10.0f).withExtraKerningFactor (0.1f));
            knob.addListener (this);
            trimHeight += 106;
            addAndMakeVisible (label);
            addAndMakeVisible (knob);
        };
        if (hasDimAttenuation)
            addKnob (dimSlider, dimLabel);
        if (numAltTrims > 0)
            addKnob (altSlider, altLabel);
    }

    initTabbedComponents();

    // setSize() calls resized() at once, so the section heights must be final by now. With two
    // optical inputs, two outputs, one function key and both trims the sum is 100 + 100 + 120 + 80
    // + 70 + 247 = 717, which exceeds the 660 minimum.
    setSize (panelWidth, juce::jmax (minimumPanelHeight, digitalInHeight + digitalOutHeight + clockSourceHeight
                                                             + monoModeHeight + functionKeyHeight + trimHeight));

    mouseRelay.addListener (this);
    dimSlider.addMouseListener (&mouseRelay, true);
    altSlider.addMouseListener (&mouseRelay, true);
    // The models are attached last, so that their callbacks find the sections and tabs in place.
    systemModel->addListener (this);
    if (monitorModel != nullptr)
        monitorModel->addListener (this);
}

SystemComponent::~SystemComponent()
{
    systemModel->removeListener (this);
    if (monitorModel != nullptr)
        monitorModel->removeListener (this);
    dimSlider.removeMouseListener (&mouseRelay);
    altSlider.removeMouseListener (&mouseRelay);
    // The tabs hold a plain pointer to the talkback page, so they are destroyed here while
    // talkbackSetup still exists, whatever the order of the members.
    tabbedComponent.reset();
}

// Appends one label and two buttons per port, ADAT first, so port p owns buttons 2p and 2p + 1.
// layOutDigitalSection(), buttonClicked() and showFormat() compute their indices this way. The
// caller's height grows by 20 per port.
void SystemComponent::addPortRows (int ports, juce::GroupComponent& group, juce::Label& adatHeading,
                                   juce::Label& spdifHeading, juce::OwnedArray<juce::Label>& labels,
                                   juce::OwnedArray<juce::ToggleButton>& buttons, const juce::String& labelName,
                                   int& height)
{
    const auto textColour = lookAndFeelColour (ZoModernLookAndFeel::textColourId);
    addAndMakeVisible (group);
    for (auto* heading : { &adatHeading, &spdifHeading })
    {
        heading->setFont (juce::Font (12.0f));
        heading->setJustificationType (juce::Justification::centred);
        heading->setColour (juce::Label::textColourId, textColour);
        // The columns are only 40 pixels wide: "S/PDIF" is narrowed rather than cut.
        heading->setMinimumHorizontalScale (0.5f);
        addAndMakeVisible (heading);
    }

    for (int n = 1; n <= ports; ++n)
    {
        auto* label = labels.add (new juce::Label (labelName, juce::String (n)));
        label->setFont (juce::Font (12.0f));
        label->setColour (juce::Label::textColourId, textColour);
        label->setJustificationType (juce::Justification::centredRight);
        label->setBorderSize ({});
        addAndMakeVisible (label);
        for (int format = 0; format < 2; ++format)
        {
            auto* button = buttons.add (new juce::ToggleButton());
            button->setClickingTogglesState (false);
            button->addListener (this);
            addAndMakeVisible (button);
        }
        height += rowHeight;
    }
}

int SystemComponent::computeSampleRateFactor() const
{
    // 44100 and 48000 give 1; anything above, 96000 and 192000 alike, gives 2. The factor halves
    // the channels counted per ADAT port from 8 to 4.
    return systemModel->getHostSampleRate() <= 48000 ? 1 : 2;
}

int SystemComponent::itemForFunctionKeyMode (int mode)
{
    switch (mode)
    {
        case 0: return 2;
        case 3: return 3;
        case 5: return 4;
        case 7: return 5;
        default: return 1;
    }
}

// Inverse of itemForFunctionKeyMode() for items 2 to 5: mode 5 shows item 4, and item 4 gives 5
// again. Item 1, which stands for all other modes, gives -1.
int SystemComponent::functionKeyModeForItem (int itemId)
{
    switch (itemId)
    {
        case 2: return 0;
        case 3: return 3;
        case 4: return 5;
        case 5: return 7;
        default: return -1;
    }
}

// Rebuilds the tabs from the current optical modes and sampleRateFactor, so that factor must be
// set first. The routing pages belong to the tabbed component and are deleted with it, while the
// talkback page is reused.
void SystemComponent::initTabbedComponents()
{
    int previousTab = 0;
    if (tabbedComponent != nullptr)
        previousTab = juce::jmax (0, tabbedComponent->getCurrentTabIndex());
    tabbedComponent.reset();

    tabbedComponent = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabbedComponent->setTabBarDepth (50);
    static const auto tabColour = lookAndFeelColour (ZoModernLookAndFeel::backgroundColourId);

    std::vector<ZoTypes::OutputChannelType> analogueTypes { ZoTypes::OutputChannelType::Speaker,
                                                            ZoTypes::OutputChannelType::Headphone };
    std::vector<int> noFilter;
    tabbedComponent->addTab ("ANALOGUE OUTPUTS", tabColour,
                             new OutputRoutingComponent (systemModel, analogueTypes, noFilter), true);

    if (numOpticalOutputs > 0)
    {
        // Collects the first channel of each output pair. An S/PDIF port adds one entry at 8 *
        // port at any rate; an ADAT port adds every second channel of a block starting at perPort
        // * port. At 96 kHz with port 0 on ADAT and port 1 on S/PDIF this gives 0, 2 and 8.
        std::vector<int> offsets;
        const int perPort = 8 / sampleRateFactor;
        for (int port = 0; port < numOpticalOutputs; ++port)
        {
            if (systemModel->getOpticalOutputMode (port) == SystemModel::Spdif)
                offsets.push_back (8 * port);
            else
                for (int j = 0; j < perPort; j += 2)
                    offsets.push_back (perPort * port + j);
        }
        int largest = 0;
        for (auto offset : offsets)
            largest = juce::jmax (largest, offset);

        std::vector<ZoTypes::OutputChannelType> digitalTypes { ZoTypes::OutputChannelType::Digital };
        // One page per block of eight channels, up to the largest offset. Offsets 0, 2 and 8 give
        // two pages: 1-8 with 0 and 2, and 9-16 with 8.
        for (int v = 0; v <= largest / 8; ++v)
        {
            std::vector<int> filter;
            for (auto offset : offsets)
                if (offset >= 8 * v && offset < 8 * v + 8)
                    filter.push_back (offset);
            tabbedComponent->addTab ("DIGITAL\nOUTPUTS " + juce::String (8 * v + 1) + "-" + juce::String (8 * v + 8),
                                     tabColour, new OutputRoutingComponent (systemModel, digitalTypes, filter), true);
        }
    }

    // The false argument leaves ownership with talkbackSetup, so the page and its state survive a
    // rebuild.
    if (talkbackSetup != nullptr)
        tabbedComponent->addTab ("TALKBACK", tabColour, talkbackSetup.get(), false);

    addAndMakeVisible (*tabbedComponent);
    // During construction tabArea is still empty; the resized() call made by setSize() then
    // supplies the real bounds.
    tabbedComponent->setBounds (tabArea);
    // The index is restored, not the page. If index 3 was open and only three tabs remain, the
    // first tab stays selected.
    if (previousTab < tabbedComponent->getNumTabs())
        tabbedComponent->setCurrentTabIndex (previousTab);
}

// A lamp with status 0 is shown only beside the selected source. With selectedClockButton at 1,
// lamp 0 stays visible at status 0 while lamp 1 is hidden until its status is nonzero. With INTERN
// selected, a lamp shows only for a nonzero status.
void SystemComponent::setClockStatusLED()
{
    for (int i = 0; i < clockStatusLEDs.size(); ++i)
    {
        auto* led = clockStatusLEDs[i];
        const int status = systemModel->getClockStatus (i);
        led->setState (status);
        led->setVisible (status != 0 || selectedClockButton == i + 1);
    }
}

void SystemComponent::paint (juce::Graphics& g)
{
    static const auto background = findColour (ZoModernLookAndFeel::backgroundColourId);
    static const auto sidebarBackground = findColour (ZoModernLookAndFeel::sidebarBackgroundColourId);
    g.fillAll (background);
    g.setColour (sidebarBackground);
    g.fillRect (sidebar);
}

// Divides the width by priority: margins first, then the number column, S/PDIF and ADAT, so in a
// narrower sidebar ADAT is the first column to shrink. At 160 pixels the margins take 30 each, the
// number sits at 30 to 45, ADAT at 50 to 90 and S/PDIF at 90 to 130.
void SystemComponent::layOutDigitalSection (juce::Rectangle<int> section, juce::GroupComponent& group,
                                            juce::Label& adatHeading, juce::Label& spdifHeading,
                                            juce::OwnedArray<juce::Label>& labels,
                                            juce::OwnedArray<juce::ToggleButton>& buttons)
{
    group.setBounds (section);
    const int c = section.getWidth();
    const int r = juce::jmin (c, 30);
    const int l = juce::jmin (c - r, 30);
    const int f = c - r - l;
    const int n = juce::jmin (f, 15);
    const int s = juce::jmin (f - n, 40);
    const int a = juce::jmin (f - n - s, 40);
    const int spdifX = l + f - s;
    const int adatX = spdifX - a;

    takeTop (section, 30);
    const auto headingRow = takeTop (section, rowHeight);
    adatHeading.setBounds (columnOf (headingRow, adatX, a));
    spdifHeading.setBounds (columnOf (headingRow, spdifX, s));

    for (int port = 0; port < labels.size(); ++port)
    {
        const auto row = takeTop (section, rowHeight);
        labels[port]->setBounds (columnOf (row, l, n));
        buttons[2 * port]->setBounds (columnOf (row, adatX, a));
        buttons[2 * port + 1]->setBounds (columnOf (row, spdifX, s));
    }
}

// Recomputes the geometry from the panel size and the section heights. At 740 by 660 the sidebar
// is 160 wide and the content starts at x 180 with a width of 540; the heading takes 80, leaving a
// tab area 540 high.
void SystemComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    sidebar = { 0, 0, juce::jmin (w, sidebarWidth), h };
    content = { sidebar.getWidth() + 20, 20, juce::jmax (0, w - sidebar.getWidth() - 40), juce::jmax (0, h - 40) };
    auto rest = content;
    routingHeading.setBounds (takeTop (rest, 80));
    tabArea = rest;
    if (tabbedComponent != nullptr)
        tabbedComponent->setBounds (tabArea);

    // Sections are cut from the top in a fixed order, and each condition has to match the one
    // under which the constructor built the controls.
    auto area = sidebar;
    const int c = sidebar.getWidth();

    if (numOpticalInputs > 0)
        layOutDigitalSection (takeTop (area, digitalInHeight), digitalInGroup, inputAdatHeading, inputSpdifHeading,
                              inputPortLabels, inputFormatButtons);
    if (numOpticalOutputs > 0)
        layOutDigitalSection (takeTop (area, digitalOutHeight), digitalOutGroup, outputAdatHeading,
                              outputSpdifHeading, outputPortLabels, outputFormatButtons);

    if (numOpticalInputs > 0 || numOpticalOutputs > 0)
    {
        auto section = takeTop (area, clockSourceHeight);
        clockSourceGroup.setBounds (section);
        takeTop (section, 50);
        const int right = juce::jmin (c, 20);
        const int left = juce::jmin (c - right, 30);
        const int ledWidth = juce::jmin (c - right - left, 20);
        const int buttonWidth = c - right - left - ledWidth;
        // The lamp column starts one row lower than the buttons, because INTERN has no lamp. This
        // puts lamp i beside button i + 1.
        auto ledArea = section;
        takeTop (ledArea, rowHeight);
        for (int i = 0; i < clockSourceButtons.size(); ++i)
            clockSourceButtons[i]->setBounds (columnOf (takeTop (section, rowHeight), left, buttonWidth));
        for (auto* led : clockStatusLEDs)
            led->setBounds (columnOf (takeTop (ledArea, rowHeight), left + buttonWidth, ledWidth));
    }

    if (monoModeHeight != 0)
    {
        auto section = takeTop (area, monoModeHeight);
        monoModeGroup.setBounds (section);
        takeTop (section, 30);
        const int r = juce::jmin (c, 30);
        const int l = juce::jmin (c - r, 30);
        // At 160 pixels f is 100, so the three columns are 33 wide and start at 30, 63 and 96.
        const int f = c - r - l;
        const auto labelRow = takeTop (section, rowHeight);
        const auto buttonRow = takeTop (section, rowHeight);
        juce::Label* labels[] = { &monoLeftLabel, &monoCentreLabel, &monoRightLabel };
        for (int column = 0; column < 3; ++column)
        {
            const int x = l + column * (f / 3);
            const int width = juce::jmin (f / 3, juce::jmax (0, c - x));
            labels[column]->setBounds (columnOf (labelRow, x, width));
            monoButtons[column]->setBounds (columnOf (buttonRow, x, width));
        }
    }

    if (functionKeyHeight != 0)
    {
        auto section = takeTop (area, functionKeyHeight);
        functionKeyGroup.setBounds (section);
        takeTop (section, 25);
        // Of the section's 70 pixels, 45 remain below the title, so the 25 pixel box is centred
        // with 10 above and below.
        const int boxHeight = juce::jmin (25, section.getHeight());
        functionKeyBox.setBounds (section.getX() + 5, section.getY() + (section.getHeight() - boxHeight) / 2,
                                  juce::jmax (0, c - 10), boxHeight);
    }

    if (numAltTrims > 0 || hasDimAttenuation)
    {
        auto section = takeTop (area, trimHeight);
        trimGroup.setBounds (section);
        takeTop (section, 25);
        if (hasDimAttenuation)
        {
            dimSlider.setBounds (takeTop (section, 92));
            dimLabel.setBounds (takeTop (section, 14));
        }
        if (numAltTrims > 0)
        {
            altSlider.setBounds (takeTop (section, 92));
            altLabel.setBounds (takeTop (section, 14));
        }
    }
}

// parameterChanged() moves the knobs with dontSendNotification, so values coming from the model
// are not written back through here.
void SystemComponent::sliderValueChanged (juce::Slider* slider)
{
    if (monitorModel == nullptr)
        return;
    if (slider == &dimSlider)
        monitorModel->setDimAttenuation (dimSlider.getValue());
    else if (slider == &altSlider)
        monitorModel->setAltMonTrim (altSlider.getValue());
}

// Identifies the button by its position in the arrays; indexOf() gives -1 when it is not in one,
// and the search moves on to the next group. For the format buttons the index is split again:
// button 3 is port 1, format 1.
void SystemComponent::buttonClicked (juce::Button* button)
{
    for (int column = 0; column < 3; ++column)
        if (button == monoButtons[column] && monitorModel != nullptr)
            return monitorModel->setMonoMode (monoModeForColumn[column]);

    if (const auto i = inputFormatButtons.indexOf (dynamic_cast<juce::ToggleButton*> (button)); i >= 0)
        return systemModel->setOpticalInputMode (i / 2, i % 2);
    if (const auto i = outputFormatButtons.indexOf (dynamic_cast<juce::ToggleButton*> (button)); i >= 0)
        return systemModel->setOpticalOutputMode (i / 2, i % 2);

    const auto i = clockSourceButtons.indexOf (dynamic_cast<juce::ToggleButton*> (button));
    // Choosing the current source again is not sent to the model.
    if (i >= 0 && i < (int) std::size (clockSourceIds) && clockSourceIds[i] != systemModel->getPreferredClockSource())
        systemModel->setPreferredClockSource (clockSourceIds[i]);
}

void SystemComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &functionKeyBox && monitorModel != nullptr)
        monitorModel->setFunctionKeyMode (0, functionKeyModeForItem (functionKeyBox.getSelectedId()));
}

// An Alt-click sets a fixed value: -15 for the dim attenuation, 0 for the alt trim. The knob is
// not moved here; parameterChanged() does that when the model reports the new value.
void SystemComponent::componentClicked (const juce::MouseEvent& event)
{
    if (! event.mods.isAltDown() || monitorModel == nullptr)
        return;
    if (event.eventComponent == &dimSlider)
        monitorModel->setDimAttenuation (-15.0);
    else if (event.eventComponent == &altSlider)
        monitorModel->setAltMonTrim (0.0);
}

void SystemComponent::showFormat (juce::OwnedArray<juce::ToggleButton>& buttons, int port, int mode)
{
    // Rejects ports without a full button pair, which also covers an interface with no optical
    // ports, where the arrays are empty.
    if (port < 0 || 2 * port + 1 >= buttons.size())
        return;
    buttons[2 * port]->setToggleState (false, juce::dontSendNotification);
    buttons[2 * port + 1]->setToggleState (false, juce::dontSendNotification);
    // mode must be 0 or 1, which the callers ensure with jlimit(); a 2 would light the first
    // button of the next port.
    if (auto* on = buttons[2 * port + mode])
        on->setToggleState (true, juce::dontSendNotification);
}

void SystemComponent::parameterChanged (SystemModel::Parameter p)
{
    switch (p)
    {
        case SystemModel::Input1ClockStatus:
        case SystemModel::Input2ClockStatus:
            setClockStatusLED();
            break;

        case SystemModel::PreferredClockSource:
        {
            auto set = [this] (int index, bool on) {
                if (auto* button = clockSourceButtons[index])
                    button->setToggleState (on, juce::dontSendNotification);
            };
            // The clock buttons have no radio group, so each case switches the other buttons off
            // itself.
            switch (systemModel->getPreferredClockSource())
            {
                case SystemModel::internalClock:
                    set (0, true);
                    selectedClockButton = 0;
                    if (numOpticalInputs >= 1) set (1, false);
                    if (numOpticalInputs >= 2) set (2, false);
                    break;
                case SystemModel::optical1:
                    set (0, false);
                    if (numOpticalInputs >= 1)
                    {
                        set (1, true);
                        selectedClockButton = 1;
                    }
                    if (numOpticalInputs >= 2) set (2, false);
                    break;
                case SystemModel::optical2:
                    if (numOpticalInputs >= 2)
                    {
                        set (0, false);
                        set (1, false);
                        set (2, true);
                        selectedClockButton = 2;
                    }
                    break;
                default:
                    break;
            }
            // Lamp visibility depends on selectedClockButton, so the lamps are refreshed after it
            // may have changed.
            setClockStatusLED();
            break;
        }

        case SystemModel::SampleRate:
        {
            const auto factor = computeSampleRateFactor();
            // The tabs depend on the factor, not on the exact rate: going from 44100 to 48000
            // keeps them, going from 48000 to 96000 rebuilds them.
            if (factor != sampleRateFactor)
            {
                sampleRateFactor = factor;
                initTabbedComponents();
            }
            break;
        }

        default:
            break;
    }
}

void SystemComponent::parameterChanged (SystemModel::Parameter p, int port)
{
    if (p == SystemModel::OpticalInputMode)
    {
        showFormat (inputFormatButtons, port, juce::jlimit (0, 1, systemModel->getOpticalInputMode (port)));
    }
    else if (p == SystemModel::OpticalOutputMode)
    {
        showFormat (outputFormatButtons, port, juce::jlimit (0, 1, systemModel->getOpticalOutputMode (port)));
        // The output format decides which channel pairs a port offers, so the digital tabs are
        // rebuilt. Input formats do not affect them.
        initTabbedComponents();
    }
}

void SystemComponent::parameterChanged (MonitorControllerModel::Parameter p, const juce::var& value)
{
    switch (p)
    {
        case MonitorControllerModel::MonoMode:
            for (int column = 0; column < 3; ++column)
                if (monoModeForColumn[column] == monitorModel->getMonoMode())
                    monoButtons[column]->setToggleState (true, juce::dontSendNotification);
            break;
        case MonitorControllerModel::DimAttenuation:
            // A value of another type, including an integer, is ignored and the knob keeps its
            // position.
            if (value.isDouble())
                dimSlider.setValue ((double) value, juce::dontSendNotification);
            break;
        case MonitorControllerModel::AltMonitorTrim:
            if (value.isDouble())
                altSlider.setValue ((double) value, juce::dontSendNotification);
            break;
        default:
            break;
    }
}
