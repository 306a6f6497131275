#pragma once

#include <VxGUI/CompositeComponent.h>

#include <VxEcosystem/AccountCreationWorkflow.h>

#include <JuceHeader.h>

namespace ecosystemgui
{
/** The summary shown before the account is created: what the user entered, a subscribe
    option, and Create (1) and Cancel (0). Either button writes the option into the record. */
class AccountCreationConfirmationComponent : public gui::CompositeComponent
{
public:
    static constexpr const char* messageGroup = "Dialogs/UserAccount/SignUp/Validation";
    static constexpr int width = 600;
    static constexpr int height = 450;

    /** The record must outlive the page. */
    explicit AccountCreationConfirmationComponent (ecosystem::AccountCreationWorkflow::Step3& data);
    ~AccountCreationConfirmationComponent() override;

    /** label + ": " + value + "\n" */
    juce::String formatData (const juce::String& label, const juce::String& value) const;

    /** Stores the option into the record and ends the enclosing dialog window with the result. */
    void exitModalState (int result);

    juce::ToggleButton& getSubscribeToggle() const noexcept { return *subscribe_; }

private:
    ecosystem::AccountCreationWorkflow::Step3& data_;
    juce::ToggleButton* subscribe_ = nullptr;
};
} // namespace ecosystemgui
