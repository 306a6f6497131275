/*
 * Shows the transfer length and latency choices as two radio groups and keeps them in step with
 * two integer parameters of the unit model. A click writes the parameter, and a parameter change,
 * from whatever source, comes back through an observer that sets the buttons without notification,
 * so the two directions do not feed each other. The lengths on offer are fixed at construction
 * from the unit's hardware description. Before a transfer, settleDefinition makes sure that the
 * length in force is one of them.
 */
#include <OrrinetShell/user_ir_manager/UserIROptionComponent.h>

#include <VxOrrinet/DravonSession.h>

#include <VxDravonHardware/Dravon.h>

#include <algorithm>

namespace vx
{
namespace
{
/** The unit model's options set; a set of nothing when the model has none, so that the panel
    shows its buttons and changes nothing. */
const model::ParameterSet& optionsSet (const remote::DravonSession& session)
{
    // Static because the caller receives a reference and the panel goes on using the set after
    // this function returns.
    static const auto none = std::make_shared<model::ParameterSet>();
    if (auto* model = session.getDravonModel())
        if (auto root = model->getParameterSet())
            if (auto set = root->getParameterSetReference (UserIROptionComponent::parameterSetPath))
                return *set;
    return *none;
}

int definitionLevel (const remote::DravonSession& session)
{
    // With no unit the level is -1, which offeredDefinitions treats as its default case: 20 ms
    // alone.
    const auto* unit = session.getDravon();
    return unit != nullptr ? unit->getHardwareDescription().userIRLayout : -1;
}

model::NumericalParameter<int>* intParameter (const model::ParameterSet& set, const char* name)
{
    return dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (name).get());
}
} // namespace

// Each list is non-empty and runs from short to long; settleDefinition takes the front as the
// shortest and relies on both.
std::vector<UserIROptionComponent::Definition> UserIROptionComponent::offeredDefinitions (int level)
{
    using D = remote::SendIROptions;
    switch (level)
    {
        case 0: return { D::ms20, D::ms40 };
        case 1: return { D::ms20, D::ms40, D::ms100 };
        case 2: return { D::ms40, D::ms100, D::ms200 };
        default: return { D::ms20 };
    }
}

UserIROptionComponent::UserIROptionComponent (remote::DravonSession& session)
    : gui::ParameterSetComponent ("", optionsSet (session)), offered_ (offeredDefinitions (definitionLevel (session)))
{
    // Either pointer may be null when the set lacks the parameter. The buttons are still built,
    // and each later use tests for this.
    definition_ = intParameter (getParameterSet(), "definition");
    latency_ = intParameter (getParameterSet(), "latency");

    definitionParameterChanged_.setFunction ([this] (const model::ParameterValueChangedEvent&)
    {
        if (definition_ != nullptr)
            showDefinition (definition_->getValue());
    });
    latencyParameterChanged_.setFunction ([this] (const model::ParameterValueChangedEvent&)
    {
        if (latency_ != nullptr)
            showLatency (latency_->getValue());
    });
    if (definition_ != nullptr)
        definition_->registerObserver (&definitionParameterChanged_);
    if (latency_ != nullptr)
        latency_->registerObserver (&latencyParameterChanged_);

    const common::UserMessageAccessor messages (messageGroup);
    title_ = &addChild<juce::Label> ("", messages ("Title"));
    definitionHeading_ = &addChild<juce::Label> ("", messages ("Definition"));
    offsetHeading_ = &addChild<juce::Label> ("", messages ("Offset/Title"));
    offsetHeading_->setTooltip (messages ("Offset/Tooltip"));

    for (const auto definition : offered_)
        addDefinitionOption (messages, definition);

    addLatencyOption (minPhase_, messages ("MinPhase/Label"), messages ("MinPhase/Tooltip"));
    addLatencyOption (minLatency_, messages ("MinLatency/Label"), messages ("MinLatency/Tooltip"));
    addLatencyOption (original_, messages ("Original/Label"), messages ("Original/Tooltip"));

    // The starting values are shown only now because the buttons have to exist first.
    if (definition_ != nullptr)
        showDefinition (definition_->getValue());
    if (latency_ != nullptr)
        showLatency (latency_->getValue());
}

UserIROptionComponent::~UserIROptionComponent() = default;

bool UserIROptionComponent::offers (int definition) const
{
    return std::find (offered_.begin(), offered_.end(), (Definition) definition) != offered_.end();
}

// Returns a length this unit is offered and corrects the parameter on the way. At level 2, which
// offers 40, 100 and 200 ms, a parameter holding 20 ms is set to 40 ms. Without a parameter the
// shortest length is returned and nothing is stored.
UserIROptionComponent::Definition UserIROptionComponent::settleDefinition()
{
    const auto shortest = offered_.front();
    if (definition_ == nullptr)
        return shortest;
    if (! offers (definition_->getValue()))
        definition_->setValue ((int) shortest);
    // Read again rather than assumed, so that a parameter which did not take the new value still
    // yields an offered length.
    const auto value = definition_->getValue();
    return offers (value) ? (Definition) value : shortest;
}

// Gives null for a length that has no button on this unit.
juce::ToggleButton* UserIROptionComponent::getDefinitionButton (Definition definition) const
{
    const auto found = definitionButtons_.find (definition);
    return found != definitionButtons_.end() ? found->second : nullptr;
}

void UserIROptionComponent::addDefinitionOption (const common::UserMessageAccessor& messages, Definition definition)
{
    const auto id = "definition_id_" + juce::String ((int) definition);
    auto& button = addChild<juce::ToggleButton> (messages (id + "/Label"));
    button.setClickingTogglesState (true);
    button.setTooltip (messages (id + "/Tooltip"));
    button.setRadioGroupId (definitionRadioGroup);
    // The state callback also runs for hovering and pressing, and for the button the radio group
    // switches off. Only a button that is on, with a value differing from the parameter's, writes.
    button.onStateChange = [this, &button, definition]
    {
        if (button.getToggleState() && definition_ != nullptr && definition_->getValue() != (int) definition)
            definition_->setValue ((int) definition);
    };
    definitionButtons_[definition] = &button;
}

void UserIROptionComponent::addLatencyOption (juce::ToggleButton*& slot, const juce::String& text, const juce::String& tooltip)
{
    auto& button = addChild<juce::ToggleButton> (text);
    button.setClickingTogglesState (true);
    // The slot is a reference to the member pointer, filled before the callback is set, so the
    // shared handler can tell the three buttons apart.
    slot = &button;
    button.setTooltip (tooltip);
    button.setRadioGroupId (latencyRadioGroup);
    button.onStateChange = [this] { latencyButtonChanged(); };
}

void UserIROptionComponent::latencyButtonChanged()
{
    if (latency_ == nullptr)
        return;
    // The stored values are 0 for minimum latency, 1 for minimum phase and 2 for original, which
    // is not the order on screen. If no button is on, -1 remains and nothing is written.
    int value = -1;
    if (minLatency_ != nullptr && minLatency_->getToggleState())
        value = 0;
    else if (minPhase_ != nullptr && minPhase_->getToggleState())
        value = 1;
    else if (original_ != nullptr && original_->getToggleState())
        value = 2;
    if (value >= 0 && latency_->getValue() != value)
        latency_->setValue (value);
}

// Sets each button on or off without notification, so showing a value does not write it back to
// the parameter.
void UserIROptionComponent::showDefinition (int value)
{
    // A value this unit is not offered (a template default, a preference of another model)
    // shows no button on.
    for (const auto& [definition, button] : definitionButtons_)
        button->setToggleState ((int) definition == value, juce::dontSendNotification);
}

void UserIROptionComponent::showLatency (int value)
{
    // The same numbering as in latencyButtonChanged; change both together. Any other value leaves
    // the buttons as they were, and switching one on turns the rest of its radio group off.
    juce::ToggleButton* on = value == 0 ? minLatency_ : value == 1 ? minPhase_ : value == 2 ? original_ : nullptr;
    if (on != nullptr)
        on->setToggleState (true, juce::dontSendNotification);
}

void UserIROptionComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 5.0f, 2.0f);
}

void UserIROptionComponent::resized()
{
    // Two columns under a title. At 400 by 200, the headings sit at y 20, the first buttons at y
    // 40 and the latency buttons at x 230, 120 wide. At a width of 250, that column shrinks to 50.
    constexpr int line = 20;
    const int w = getWidth();
    const int h = getHeight();
    const int h1 = juce::jmin (h, line);
    const int c = juce::jmin (w, 200);
    const int h2 = juce::jmin (h - h1, line);
    const int w2 = juce::jmin (w - c, 120);

    title_->setBounds (0, 0, juce::jmin (w, 120), h1);
    definitionHeading_->setBounds (20, h1, c, h2);
    int y = h1 + h2;
    for (const auto definition : offered_)
    {
        // Buttons keep the full line height even when the panel is too short, whereas the title
        // and headings shrink with it.
        definitionButtons_[definition]->setBounds (50, y, c, line);
        y += line;
    }

    offsetHeading_->setBounds (c, h1, w2, h2);
    y = h1 + h2;
    for (auto* button : { minPhase_, minLatency_, original_ })
    {
        button->setBounds (c + 30, y, w2, line);
        y += line;
    }
}
} // namespace vx
