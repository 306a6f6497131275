/*
 * Switches the analogue, digital and DAW inputs on and off with a row of toggle buttons above the
 * monitor controls, and offers the same switches as application commands. A click and a command
 * both end in buttonClicked(), which hands the button's new state to the window content. The
 * content's answer comes back through WindowContentVisibilityChanged(), which sets the buttons
 * silently, so the round ends there. Moving the pointer over a button shows the channel info for
 * as long as it stays. The content may be null, in which case the buttons control nothing.
 */
#include <mixer/MarquenInterface.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/MonitorSectionComponent.h>

namespace
{
// Ties a command to the property it switches, to its texts, which are translated on use, and to
// the key pressed together with the command modifier.
struct ShowCommand
{
    juce::CommandID id;
    WindowContent::GuiProperty property;
    const char* name;
    const char* description;
    char key;
};

// Rows are found by id, so their order matters only for the order in which commands are listed. A
// new row also needs its own case in buttonFor(), where the default is the DAW button.
const ShowCommand showCommands[] = {
    { marquen::CommandIDs::showAnalogueInputs, WindowContent::analogueInputsVisible, "Show Analogue Inputs",
      "Show analogue inputs.", '1' },
    { marquen::CommandIDs::showDigitalInputs, WindowContent::digitalInputsVisible, "Show Digital Inputs",
      "Show digital inputs.", '2' },
    { marquen::CommandIDs::showDawReturns, WindowContent::dawInputsVisible, "Show DAW Returns", "Show DAW returns.",
      '3' },
};

// The result points into the static table, so it stays valid and nobody has to free it. It is null
// for an id that is not in the table.
const ShowCommand* findShowCommand (juce::CommandID id)
{
    for (auto& command : showCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}
} // namespace

MonitorSectionComponent::MonitorSectionComponent (MarquenInterface* interfaceToUse,
                                                  std::unique_ptr<lyrelMonitorControls> controlsToOwn,
                                                  WindowContent* contentToUse)
    : juce::Component ("Monitor Section"),
      interface (interfaceToUse),
      controls (std::move (controlsToOwn)),
      content (contentToUse)
{
    analogueButton.setButtonText (juce::translate ("MIC"));
    digitalButton.setButtonText (juce::translate ("OPT"));
    dawButton.setButtonText (juce::translate ("DAW"));
    // The button flips its state before it reports the click, so buttonClicked() can read the new
    // state from it.
    for (auto* button : { &analogueButton, &digitalButton, &dawButton })
        button->setClickingTogglesState (true);

    // The definition is read without a test, so the interface must not be null.
    const auto& definition = interface->getDefinition();
    hasAnalogueInputs = definition.getNumberOfAnalogueInputs() != 0;
    hasDigitalInputs = definition.getNumberOfOpticalInputs() != 0;

    // Only buttons that pass through here become children and get a listener. One for inputs the
    // product lacks still exists and takes a toggle state, but is neither seen nor heard.
    const auto present = [this] (ChannelFilterButton& button) {
        addAndMakeVisible (button);
        button.addListener (this);
        button.addMouseListener (&mouseRelay, true);
    };
    if (hasAnalogueInputs)
        present (analogueButton);
    if (hasDigitalInputs)
        present (digitalButton);
    present (dawButton);

    if (controls != nullptr)
        addAndMakeVisible (*controls);

    // Registering calls getAllCommands() and getCommandInfo() at once, so `content` has to be set
    // by now.
    if (auto* manager = marquen::getApplicationCommandManager())
        manager->registerAllCommandsForTarget (this);
    mouseRelay.addListener (this);

    setComponentID ("ChannelView-master");
    // This calls resized(), which needs the two input flags and the controls in place.
    setSize (width, height);
}

MonitorSectionComponent::~MonitorSectionComponent()
{
    // Covers the buttons that were not presented too, since removing a listener that was never
    // added does nothing.
    for (auto* button : { &analogueButton, &digitalButton, &dawButton })
        button->removeMouseListener (&mouseRelay);
    // The content must still be alive here, so whoever owns both has to delete this section first.
    if (content != nullptr)
        content->removeListener (this);
}

//==============================================================================
void MonitorSectionComponent::parentHierarchyChanged()
{
    if (content == nullptr)
        return;
    // Changes made before this point were not heard, so the buttons are brought up to date right
    // after registering.
    content->addListener (this);
    showContentVisibility();
}

void MonitorSectionComponent::WindowContentVisibilityChanged()
{
    showContentVisibility();
}

void MonitorSectionComponent::showContentVisibility()
{
    if (content == nullptr)
        return;
    // Without dontSendNotification the button would report a click, and buttonClicked() would send
    // the state straight back to the content.
    dawButton.setToggleState (content->getVisibility (WindowContent::dawInputsVisible), juce::dontSendNotification);
    analogueButton.setToggleState (content->getVisibility (WindowContent::analogueInputsVisible),
                                   juce::dontSendNotification);
    digitalButton.setToggleState (content->getVisibility (WindowContent::digitalInputsVisible),
                                  juce::dontSendNotification);
}

void MonitorSectionComponent::buttonClicked (juce::Button* button)
{
    if (content == nullptr)
        return;
    if (button == &analogueButton)
        content->setVisibility (WindowContent::analogueInputsVisible, analogueButton.getToggleState());
    else if (button == &digitalButton)
        content->setVisibility (WindowContent::digitalInputsVisible, digitalButton.getToggleState());
    else if (button == &dawButton)
        content->setVisibility (WindowContent::dawInputsVisible, dawButton.getToggleState());
}

void MonitorSectionComponent::componentMouseEnter (const juce::MouseEvent& e)
{
    const auto* c = e.eventComponent;
    if (content != nullptr && (c == &analogueButton || c == &digitalButton || c == &dawButton))
        content->setVisibility (WindowContent::channelInfoVisible, true);
}

// Moving from one button to the next hides the info and then shows it again, as the exit comes
// before the enter.
void MonitorSectionComponent::componentMouseExit (const juce::MouseEvent& e)
{
    if (content != nullptr && dynamic_cast<juce::Button*> (e.eventComponent) != nullptr)
        content->setVisibility (WindowContent::channelInfoVisible, false);
}

//==============================================================================
juce::ApplicationCommandTarget* MonitorSectionComponent::getNextCommandTarget()
{
    // Commands this section does not know are passed on to the interface.
    return interface;
}

void MonitorSectionComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (auto& command : showCommands)
        commands.add (command.id);
}

void MonitorSectionComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* command = findShowCommand (id);
    if (command == nullptr)
        return;
    info.setInfo (juce::translate (command->name), juce::translate (command->description), "General", 0);
    // The tick follows the content and not the button. Without a content nothing is ticked.
    info.setTicked (content != nullptr && content->getVisibility (command->property));
    info.addDefaultKeypress (command->key, juce::ModifierKeys::commandModifier);
    info.setActive (true);
}

// Writes `property` only when the id is known; otherwise it returns null and leaves the caller's
// value alone.
juce::Button* MonitorSectionComponent::buttonFor (juce::CommandID id, WindowContent::GuiProperty& property)
{
    const auto* command = findShowCommand (id);
    if (command == nullptr)
        return nullptr;
    property = command->property;
    switch (property)
    {
        case WindowContent::analogueInputsVisible: return &analogueButton;
        case WindowContent::digitalInputsVisible: return &digitalButton;
        default: return &dawButton;
    }
}

bool MonitorSectionComponent::perform (const InvocationInfo& info)
{
    // The value is only a start: it is replaced when the command is found and not used when it is
    // not.
    auto property = WindowContent::dawInputsVisible;
    auto* button = buttonFor (info.commandID, property);
    if (button == nullptr)
        return false;

    // The click notification lets buttonClicked hand the new state to the content.
    const auto shown = content != nullptr && content->getVisibility (property);
    // The new state is the opposite of what the content shows. With the analogue inputs visible,
    // the button goes to off and buttonClicked() then hides them. If the button already has the
    // wanted state, no click is reported.
    button->setToggleState (! shown, juce::sendNotification);
    return true;
}

//==============================================================================
void MonitorSectionComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (ZoModernLookAndFeel::monitorPanelColourId));
    g.fillRect (g.getClipBounds());
}

void MonitorSectionComponent::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    // The top margin and the row shrink before they can leave the component: at a height of 40 the
    // margin is 25 and the row 15 instead of 30.
    const auto t = juce::jmin (H, 25);
    const auto r = juce::jmax (0, juce::jmin (H - t, 30));
    const auto u = juce::jmax (0, W - 50);

    // The DAW button is always there, so n is at least 1 and the division below cannot be by zero.
    const auto n = 1 + (hasAnalogueInputs ? 1 : 0) + (hasDigitalInputs ? 1 : 0);
    auto x = 25;
    auto left = u;
    for (auto [shown, button] : { std::pair<bool, juce::Button*> { hasAnalogueInputs, &analogueButton },
                                  std::pair<bool, juce::Button*> { hasDigitalInputs, &digitalButton } })
    {
        if (! shown)
            continue;
        const auto w = juce::jmin (u / n, left);
        button->setBounds (x, t, w, r);
        x += w;
        left -= w;
    }
    // The last button takes what is left, including the remainder of the division. At a width of
    // 250 with three buttons, 200 is split into 66, 66 and 68.
    dawButton.setBounds (x, t, left, r);

    if (controls != nullptr)
        controls->setBounds (0, t + r, W, juce::jmax (0, H - t - r));
}
