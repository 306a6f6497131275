#pragma once

#include <VxGUI/ParameterSetComponent.h>

#include <VxOrrinet/ReadIRDataFromFileCommand.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>
#include <VxCommon/UserMessages.h>

#include <map>
#include <vector>

namespace remote
{
class DravonSession;
}

namespace vx
{
/** The transfer options heading the local column of the user impulse-response tab: the
    length ("definition") of the IRs sent, among those the unit's user-IR level accepts, and
    the latency treatment. The buttons and the parameters "definition" and "latency" of
    "options/ir-manager" follow each other both ways; a parameter change lights its button
    without calling back. */
class UserIROptionComponent : public gui::ParameterSetComponent
{
public:
    using Definition = remote::SendIROptions::Definition;

    static constexpr const char* parameterSetPath = "options/ir-manager";
    static constexpr const char* messageGroup = "Windows/DravonWindow/UserIRManager/Options";
    static constexpr int definitionRadioGroup = 4097;
    static constexpr int latencyRadioGroup = 4098;

    explicit UserIROptionComponent (remote::DravonSession& session);
    ~UserIROptionComponent() override;

    /** The definitions a unit of the user-IR level accepts, in display order. */
    static std::vector<Definition> offeredDefinitions (int level);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const std::vector<Definition>& getOfferedDefinitions() const noexcept { return offered_; }
    bool offers (int definition) const;

    /** Makes the definition parameter hold a length this unit is offered, the shortest when it
        holds another (a template's default, a stored choice of another model), so that its
        button shows ticked; returns that length. */
    Definition settleDefinition();
    /** Null for a definition this unit is not offered. */
    juce::ToggleButton* getDefinitionButton (Definition definition) const;
    juce::ToggleButton* getMinPhaseButton() const noexcept { return minPhase_; }
    juce::ToggleButton* getMinLatencyButton() const noexcept { return minLatency_; }
    juce::ToggleButton* getOriginalButton() const noexcept { return original_; }
    juce::Label* getTitleLabel() const noexcept { return title_; }
    juce::Label* getDefinitionHeading() const noexcept { return definitionHeading_; }
    juce::Label* getOffsetHeading() const noexcept { return offsetHeading_; }

private:
    void addDefinitionOption (const common::UserMessageAccessor& messages, Definition definition);
    void addLatencyOption (juce::ToggleButton*& slot, const juce::String& text, const juce::String& tooltip);
    void latencyButtonChanged();
    void showDefinition (int value);
    void showLatency (int value);

    juce::Label* title_ = nullptr;
    juce::Label* definitionHeading_ = nullptr;
    juce::Label* offsetHeading_ = nullptr;
    juce::ToggleButton* minPhase_ = nullptr;
    juce::ToggleButton* minLatency_ = nullptr;
    juce::ToggleButton* original_ = nullptr;
    model::NumericalParameter<int>* definition_ = nullptr;
    model::NumericalParameter<int>* latency_ = nullptr;
    common::ObserverFunction<model::ParameterValueChangedEvent> definitionParameterChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> latencyParameterChanged_;
    std::vector<Definition> offered_;
    std::map<Definition, juce::ToggleButton*> definitionButtons_;
};
} // namespace vx
