#pragma once

#include <VxEcosystemGUI/account_creation/Steps.h>

#include <VxGUI/CompositeComponent.h>

#include <VxEcosystem/AccountCreationWorkflow.h>

#include <JuceHeader.h>

namespace gui
{
class VelaruneDialogWindowComponent;
}

namespace ecosystemgui
{
/** The account-creation dialog: three pages inside the branded frame, one visible at a time.
    Its window ends with 1 once the third page confirmed the new account, with 0 when the user
    went back from the first page or closed the window. The workflow keeps the progress. */
class AccountCreationDialogComponent : public gui::CompositeComponent
{
public:
    static constexpr const char* resourceFolder = "dialogs/common";
    static constexpr int contentHeight = 250;

    AccountCreationDialogComponent (const juce::String& email, ecosystem::AccountCreationWorkflow& workflow);
    ~AccountCreationDialogComponent() override;

    ecosystem::AccountCreationWorkflow::Step2 stepOneData_;
    ecosystem::AccountCreationWorkflow::Step3 stepTwoData_;
    const juce::String email_;
    ecosystem::AccountCreationWorkflow& workflow_;
    account_creation::StepOne* stepOne_ = nullptr;
    account_creation::StepTwo* stepTwo_ = nullptr;
    account_creation::StepThree* stepThree_ = nullptr;

    gui::VelaruneDialogWindowComponent& getFrame() const noexcept { return *frame_; }

    /** As the dialog opens, it passes the keyboard focus on to the first empty field of the
        page shown; it then takes the focus no more, and the framework walks the fields. A page
        that comes in place of another gives its own first empty field the focus. */
    void focusGained (FocusChangeType cause) override;

private:
    /** Ends the modal state of the window around the dialog. */
    void exitWindow (int result);

    gui::VelaruneDialogWindowComponent* frame_ = nullptr;
};
} // namespace ecosystemgui
