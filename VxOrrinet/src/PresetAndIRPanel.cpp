/*
 * Builds a panel for the unit's two user impulse response slots and its presets. One on-off
 * parameter lights both screens and decides whether the menus may open, from the screens' selector
 * helpers or from the layout's buttons. Each slot has its own handler, whose change events rewrite
 * that slot's caption. When the model lacks the on-off parameter the panel owns a fallback, so the
 * rest of the code has a parameter to refer to either way. A slot without a handler keeps its
 * screen but gets no helper.
 */
#include <VxOrrinet/PresetAndIRPanel.h>

#include <VxOrrinet/DefaultIRPopupMenu.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/DravonUserIRHandler.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

#include <VxModel/ParameterValue.h>

#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/Logger.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
namespace
{
using SwitchParameter = model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>;
constexpr const char* switchPath = "user-ir/user-ir/on-off";

// Empty when the model has the switch, which tells switchOf to use the model's own. Otherwise the
// result is a parameter the panel must keep for as long as userIRSwitch_ refers to it.
std::unique_ptr<model::NumericalParameter<int>> fallbackSwitch (const model::ParameterSet& set)
{
    if (dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (switchPath).get()) != nullptr)
        return {};
    common::Logger::instance().log (common::Logger::Error, "PresetAndIRPanel: the unit's model has no " + juce::String (switchPath)
                                                               + "; its user IRs are shown as switched off");
    return std::make_unique<SwitchParameter> ("on-off", "int", "");
}

// With a null fallback the set must hold the switch, as the cast is dereferenced unchecked;
// fallbackSwitch has tested just that for the same set. Members are initialised in declaration
// order, so missingSwitch_ has to be declared before userIRSwitch_.
model::NumericalParameter<int>& switchOf (const model::ParameterSet& set, model::NumericalParameter<int>* fallback)
{
    if (fallback != nullptr)
        return *fallback;
    return *dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (switchPath).get());
}

// Null when the session's handler for that slot is missing or of another type; the constructor
// then leaves the slot without a menu builder.
DravonUserIRHandler* userIRHandler (const DravonSession& session, int index)
{
    return dynamic_cast<DravonUserIRHandler*> (session.getUserIRHandler (0, index));
}

/** Whether the unit can take a computer file for preview. */
bool allowsLargeTransfers (const DravonSession& session)
{
    // A missing unit or channel counts as not allowed.
    auto* unit = session.getDravon();
    auto* channel = unit != nullptr ? unit->getChannel() : nullptr;
    return channel != nullptr && channel->allowLargeTransfers();
}
} // namespace

PresetAndIRPanel::PresetAndIRPanel (DravonSession& session, const model::ParameterSet& set, juce::StringRef name)
    : gui::ParameterSetComponent (name, set),
      session_ (session),
      missingSwitch_ (fallbackSwitch (set)),
      userIRSwitch_ (switchOf (set, missingSwitch_.get()))
{
    userIR1ChangedCallback_.setFunction ([this] (const ecosystemgui::UserIRHandler::UserIRChangedEvent& event)
                                         { updateIRScreen1 (event.handler.currentName()); });
    userIR2ChangedCallback_.setFunction ([this] (const ecosystemgui::UserIRHandler::UserIRChangedEvent& event)
                                         { updateIRScreen2 (event.handler.currentName()); });

    gui::layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, set, getResourceFolder(), getResource (layoutFile));
    setBoundsToChildrenBounds();

    // The unit model's sets live as long as the model, beyond the panel.
    auto* placeholder = findChildByName<gui::CompositeComponent> ("preset");
    const auto presetSet = set.getParameterSetReference ("preset");
    jassert (placeholder != nullptr && presetSet != nullptr); // the layout and the model must hold them
    // The assertion acts in debug builds only; a release build goes on without the preset panel.
    if (placeholder != nullptr && presetSet != nullptr)
        presetPanel_ = &addChild<PresetPanel> (session_, *presetSet, name, *placeholder);

    const std::vector<juce::String> pictures { "ir_screen_off.png", "ir_screen_on.png" };
    // Both screens are bound to the one switch, so they light and go dark together.
    irScreen1_ = &addChild<gui::IntParameterSwitchableScreen> (screenX, firstScreenY, name, userIRSwitch_, pictures, "");
    irScreen2_ = &addChild<gui::IntParameterSwitchableScreen> (screenX, secondScreenY, name, userIRSwitch_, pictures, "");
    // The unit plays its user IRs only while they are switched on; the switch sits beside the
    // screens it lights, as the miking switch does beside the cabinet screen.
    if (missingSwitch_ == nullptr)
        userIRSwitchKnob_ = &addChild<gui::IntParameterMultiStateKnob> (
            switchX, switchY, userIRSwitch_, getResourceFolder(), std::vector<juce::String> { "simu_on_up_off.png", "simu_on_up_on.png" },
            std::vector<juce::String> { "simu_on_down_off.png", "simu_on_down_on.png" }, juce::String());

    auto* h1 = userIRHandler (session_, 0);
    auto* h2 = userIRHandler (session_, 1);
    // Reads the switch when called, not now, so a helper that asks later gets the current state.
    const auto enabled = [this] { return userIRsOn(); };
    if (h1 != nullptr)
    {
        auto builder = std::make_unique<DravonUserIRMenuBuilder> (h1, allowsLargeTransfers (session_));
        // The raw pointer is taken before the move, which leaves builder empty. showMenu uses it
        // later, so it is good only while the helper keeps the builder.
        builder1_ = builder.get();
        irSelectorHelper1_ = std::make_unique<ecosystemgui::UserIRSelectorHelper> (*h1, *irScreen1_, std::move (builder), enabled);
    }
    if (h2 != nullptr)
    {
        // The second slot never previews a computer file.
        auto builder = std::make_unique<DravonUserIRMenuBuilder> (h2, false);
        builder2_ = builder.get();
        irSelectorHelper2_ = std::make_unique<ecosystemgui::UserIRSelectorHelper> (*h2, *irScreen2_, std::move (builder), enabled);
    }

    // The button is wired even when the slot has no handler, as showMenu returns at once for a
    // null builder.
    if (auto* button = findChildByName<gui::Button> ("selection/ir1"))
        button->onClick = [this] { showMenu (*irScreen1_, builder1_); };
    if (auto* button = findChildByName<gui::Button> ("selection/ir2"))
        button->onClick = [this] { showMenu (*irScreen2_, builder2_); };

    // Observers report later changes only, so the captions get their first text here. A missing
    // handler gives an empty name, which shows the prompt.
    updateIRScreen1 (h1 != nullptr ? h1->currentName() : juce::String());
    updateIRScreen2 (h2 != nullptr ? h2->currentName() : juce::String());

    if (h1 != nullptr)
        h1->getUserIRChangedSubject().registerObserver (&userIR1ChangedCallback_);
    if (h2 != nullptr)
        h2->getUserIRChangedSubject().registerObserver (&userIR2ChangedCallback_);
}

PresetAndIRPanel::~PresetAndIRPanel()
{
    // The helpers were built on the screens and on a lambda that reads this panel, so they go
    // first, while both still stand.
    irSelectorHelper2_.reset();
    irSelectorHelper1_.reset();
}

void PresetAndIRPanel::showMenu (gui::IntParameterSwitchableScreen& screen, const DravonUserIRMenuBuilder* builder)
{
    // The layout's buttons do not pass through the selector helpers, so the switch is checked here
    // as well.
    if (builder == nullptr || ! userIRsOn())
        return;
    if (auto menu = builder->createMenu())
    {
        menu->show (screen, true);
        menu.release(); // it deletes itself once used
    }
}

void PresetAndIRPanel::updateIRScreen1 (const juce::String& name)
{
    // An empty name is replaced by a prompt, so the screen is not left blank. The two slots use
    // different message keys.
    irScreen1_->getCaption().setText (name.isNotEmpty() ? name : common::UserMessageAccessor ("AudioComponents/IRPanel") ("SelectIRA"),
                                      juce::dontSendNotification);
}

void PresetAndIRPanel::updateIRScreen2 (const juce::String& name)
{
    irScreen2_->getCaption().setText (name.isNotEmpty() ? name : common::UserMessageAccessor ("AudioComponents/IRPanel") ("SelectIRB"),
                                      juce::dontSendNotification);
}
} // namespace remote
