#pragma once

#include <VxGUI/CompositeComponent.h>

#include <VxEcosystem/AccountCreationWorkflow.h>

#include <VxCommon/UserMessages.h>

#include <JuceHeader.h>

#include <functional>
#include <list>
#include <vector>

namespace gui
{
class DialogButton;
}

namespace ecosystemgui
{
class AccountCreationDialogComponent;

namespace account_creation
{
/** One page of the account-creation dialog: a title, rows of captioned fields and the
    Previous and Next buttons. Next runs the page's next(), which checks the fields, sends the
    page's request through the workflow and calls onNext_ when it was accepted; Previous lowers
    the workflow's counter and calls onPrevious_. */
class StepBase : public gui::CompositeComponent
{
public:
    static constexpr const char* errorGroup = "Dialogs/UserAccount/SignUp/Errors";
    static constexpr int replyDisplayLimit = 500;

    /** A required field the page found missing: its caption as the page shows it, and the
        control that gets the keyboard when it is the first one missing. */
    struct MissingField
    {
        juce::String caption;
        juce::Component* control = nullptr;
    };

    explicit StepBase (AccountCreationDialogComponent& dialog);
    ~StepBase() override;

    void resized() override;

    /** The page's work; the base calls onNext_ when it is set. */
    virtual void next();

    /** A caption label in row `row` and the field right of it (the field is taken over). */
    void addFieldComponent (const juce::String& caption, juce::Component* field, int row);

    /** Outlines each editor whose trimmed text is empty in red, the others in the theme's
        colour. It only marks fields. */
    void checkFields (const std::list<juce::TextEditor*>& editors);

    /** The error's message, followed by ": " and the text of the server's reply when the
        result carries one (its markup removed when it reads as XML). */
    juce::String getErrorText (const ecosystem::AccountCreationWorkflow::StepResult& result) const;

    /** The reply as it may be shown: control characters removed, at most replyDisplayLimit
        characters. */
    static juce::String sanitiseReply (const juce::String& reply);

    gui::DialogButton& getPreviousButton() const noexcept { return *previousButton_; }
    gui::DialogButton& getNextButton() const noexcept { return *nextButton_; }
    juce::Label& getTitle() const noexcept { return *title_; }

    std::function<void()> onNext_;
    std::function<void()> onPrevious_;

protected:
    /** The page's error box: warning icon, the page group's title, the error text and OK.
        When the refusal concerns missing fields, the box names them, one line below the text,
        and once it is answered the first of them has the keyboard. */
    void showError (const juce::String& title, const ecosystem::AccountCreationWorkflow::StepResult& result,
                    const std::vector<MissingField>& missing = {});

    AccountCreationDialogComponent& dialog_;
    ecosystem::AccountCreationWorkflow& workflow_;
    const int titleHeight_ = 25;
    const int titleGap_ = 5;
    const int rowHeight_ = 20;
    const int rowGap_ = 5;
    const int bottomMargin_ = 10;
    gui::DialogButton* previousButton_ = nullptr;
    gui::DialogButton* nextButton_ = nullptr;
    common::UserMessageAccessor words_ { "Words" };
    juce::Label* title_ = nullptr;
};

/** Identity: e-mail (fixed), names, password twice and birth date. */
class StepOne : public StepBase
{
public:
    static constexpr const char* messageGroup = "Dialogs/UserAccount/SignUp/StepOne";

    explicit StepOne (AccountCreationDialogComponent& dialog);

    void next() override;

    juce::TextEditor* email_ = nullptr;
    juce::TextEditor* firstName_ = nullptr;
    juce::TextEditor* lastName_ = nullptr;
    juce::TextEditor* password_ = nullptr;
    juce::TextEditor* passwordConfirmation_ = nullptr;
    juce::ComboBox* birthDay_ = nullptr;
    juce::ComboBox* birthMonth_ = nullptr;
    juce::ComboBox* birthYear_ = nullptr;

private:
    common::UserMessageAccessor messages_ { messageGroup };
};

/** Postal contact data; Next checks the page's fields, then shows the confirmation page and
    creates the account. */
class StepTwo : public StepBase
{
public:
    static constexpr const char* messageGroup = "Dialogs/UserAccount/SignUp/StepTwo";
    static constexpr const char* validationGroup = "Dialogs/UserAccount/SignUp/Validation";

    explicit StepTwo (AccountCreationDialogComponent& dialog);

    void next() override;

    /** Fills the state box with the states of the country named in the country box, and
        disables it when no country of the list has that name. */
    void fillStates();

    juce::TextEditor* address1_ = nullptr;
    juce::TextEditor* address2_ = nullptr;
    juce::TextEditor* zip_ = nullptr;
    juce::TextEditor* city_ = nullptr;
    juce::ComboBox* country_ = nullptr;
    juce::ComboBox* state_ = nullptr;
    juce::TextEditor* phone_ = nullptr;

private:
    common::UserMessageAccessor messages_ { messageGroup };
};

/** The e-mail confirmation: two messages and a button that opens the page resending the
    confirmation e-mail; Next checks that the address was confirmed. */
class StepThree : public StepBase
{
public:
    static constexpr const char* messageGroup = "Dialogs/UserAccount/SignUp/StepThree";

    explicit StepThree (AccountCreationDialogComponent& dialog);

    void next() override;
    void resized() override;

    juce::Label* firstMessage_ = nullptr;
    juce::Label* secondMessage_ = nullptr;
    gui::DialogButton* resend_ = nullptr;

private:
    common::UserMessageAccessor messages_ { messageGroup };
};
} // namespace account_creation
} // namespace ecosystemgui
