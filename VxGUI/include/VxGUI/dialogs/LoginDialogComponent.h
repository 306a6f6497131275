#pragma once

#include <VxGUI/CompositeComponent.h>

#include <VxCommon/UserMessages.h>

#include <JuceHeader.h>

namespace gui
{
class VelaruneDialogWindowComponent;

/** The content of the login dialog inside the dialog frame: a title, the e-mail and password
    fields, a check box to remember the login, the forgotten-password link and the sign-in,
    sign-up and guest buttons. A button records the user's choice in result_ and ends the
    modal state of the window that hosts the dialog with its action code; a window closed
    otherwise ends with 0 and leaves the record as it was. */
class LoginDialogComponent : public CompositeComponent
{
public:
    static constexpr const char* messageGroup = "Dialogs/UserAccount/Login";
    static constexpr const char* invalidLoginGroup = "Dialogs/UserAccount/Login/InvalidLoginPassword";
    static constexpr int contentHeight = 225;
    static constexpr juce::juce_wchar passwordCharacter = 0x25cf;

    enum Action
    {
        cancelled = 0,
        signIn = 1,
        signUp = 2,
        guest = 3
    };

    struct Result
    {
        int action = cancelled;
        juce::String email;
        juce::String password;
        bool remember = false;
    };

    LoginDialogComponent (juce::StringRef resourceFolder, juce::StringRef email, bool remember);
    ~LoginDialogComponent() override;

    juce::TextEditor& getEmailEditor() noexcept { return emailEditor_; }
    juce::TextEditor& getPasswordEditor() noexcept { return passwordEditor_; }
    juce::ToggleButton& getRememberToggle() noexcept { return rememberToggle_; }
    VelaruneDialogWindowComponent& getFrame() const noexcept { return *frame_; }

    /** What the last button recorded; {0, "", "", false} before any. */
    Result result_;

    /** The dialog passes the keyboard focus on to its first empty field when its window hands
        it the focus as it opens, so the user types at once; it then takes the focus no more,
        and Tab and Shift+Tab walk the fields as the framework orders them. */
    void focusGained (FocusChangeType cause) override;

private:
    void setupButtons (common::UserMessageAccessor& messages, const juce::Rectangle<int>& area);
    void signInClicked();
    void finish (Result result);

    juce::TextEditor emailEditor_;
    juce::TextEditor passwordEditor_ { {}, passwordCharacter };
    juce::ToggleButton rememberToggle_;
    VelaruneDialogWindowComponent* frame_ = nullptr;
};
} // namespace gui
