#include <VxEcosystemGUI/AccountCreationDialogComponent.h>

#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/UITheme.h>

namespace ecosystemgui
{
AccountCreationDialogComponent::AccountCreationDialogComponent (const juce::String& email, ecosystem::AccountCreationWorkflow& workflow)
    : email_ (email), workflow_ (workflow)
{
    setLookAndFeel (gui::UITheme::getInstance().getLookAndFeel());

    frame_ = &addChild<gui::VelaruneDialogWindowComponent> (resourceFolder, contentHeight);
    const auto pages = frame_->getContentArea() + frame_->getPosition();

    stepOne_ = &addChild<account_creation::StepOne> (pages, *this);
    stepTwo_ = &addChild<account_creation::StepTwo> (pages, *this);
    stepThree_ = &addChild<account_creation::StepThree> (pages, *this);

    const auto show = [this] (account_creation::StepBase* visible)
    {
        for (auto* page : std::initializer_list<account_creation::StepBase*> { stepOne_, stepTwo_, stepThree_ })
            page->setVisible (page == visible);
        // The control that moved on went with its page, and with it the keyboard: what the user
        // types next goes into the new page's first empty field.
        if (isShowing())
            gui::DialogHelper::focusFirstEmptyField (*visible);
    };

    stepOne_->onPrevious_ = [this] { exitWindow (0); };
    stepOne_->onNext_ = [this, show] { show (stepTwo_); };
    stepTwo_->onPrevious_ = [this, show] { show (stepOne_); };
    stepTwo_->onNext_ = [this, show] { show (stepThree_); };
    stepThree_->onNext_ = [this] { exitWindow (1); };
    stepThree_->getPreviousButton().setEnabled (false);
    stepThree_->getPreviousButton().setVisible (false);

    setBoundsToChildrenBounds();
    show (stepOne_);
    setWantsKeyboardFocus (true);
}

AccountCreationDialogComponent::~AccountCreationDialogComponent()
{
    setLookAndFeel (nullptr);
}

void AccountCreationDialogComponent::focusGained (FocusChangeType)
{
    // Only as the dialog opens: from then on the framework walks the fields, and the dialog
    // itself is no stop on that walk (Shift+Tab from the first field would land on it, and it
    // would hand the keyboard to the first empty field again).
    gui::DialogHelper::focusFirstEmptyField (*this);
    setWantsKeyboardFocus (false);
}

void AccountCreationDialogComponent::exitWindow (int result)
{
    if (auto* window = findParentComponentOfClass<juce::TopLevelWindow>())
        window->exitModalState (result);
}
} // namespace ecosystemgui
