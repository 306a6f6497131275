#pragma once

#include <VxEcosystem/AccountCreationWorkflow.h>
#include <VxEcosystem/LoginManager.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <JuceHeader.h>

#include <memory>

namespace gui
{
class DialogButton;
class VelaruneDialogWindowComponent;
} // namespace gui

namespace ecosystemgui
{
/** The graphical side of logging in: the welcome dialog once per configuration, then the login
    dialog in a loop, the first sign-up check and the account-creation dialog when the user asks
    for a new account, and a warning box for each failed login.

    A caller makes one for one action of the driver and destroys it afterwards. Every dialog
    runs in its own nested modal loop on the message thread. */
class LoginManager : public ecosystem::LoginManager
{
public:
    static constexpr const char* welcomeSection = "PostInstaller";
    static constexpr const char* welcomeEntry = "ShouldDisplayWelcomeScreen";

    /** Takes a web service from the provider service and starts the sign-up workflow on it
        (which loads the country list at once). */
    LoginManager (const juce::String& resourceFolder, juce::Component* parent);
    ~LoginManager() override;

    LoginInfosResult inputLoginInfos() override;
    void errorCallback (const ecosystem::UserSession::LoginResult& result) override;
    void offlineCallback (const ecosystem::UserSession::LoginResult& result) override;

    ecosystem::AccountCreationWorkflow& getWorkflow() const noexcept { return *workflow_; }

    /** What the last login dialog of the process reported; prefills the next one. */
    static juce::String previousEmail_;
    static bool previousRemember_;

    /** Shows the content in a modal framework dialog window (native title bar, not resizable,
        Escape and close give 0) that does not own it, placed by placeDialog over the parent and
        kept on the work area, and returns the modal result. A content that takes the keyboard
        focus has it as the window opens. */
    static int runDialog (juce::Component& content, const juce::String& title, const juce::Component* parent = nullptr);

    /** Where a dialog of these bounds opens: centred on the main screen's work area when there
        is no parent on screen; else centred over the parent's window, kept on the work area of
        that window's screen, and aligned with the window's edge where centring would push it
        off the area. */
    static juce::Rectangle<int> placeDialog (juce::Rectangle<int> dialog, const juce::Component* parent);

private:
    /** Reads the welcome entry and replaces it with 0; true when the dialog is due. */
    static bool takeWelcomeDecision();

    /** The sign-up from the login dialog's address: true with the answer filled in when the
        account was created and confirmed. */
    bool signUp (const juce::String& email, bool remember, LoginInfosResult& answer);

    void showWarning (const juce::String& title, const juce::String& message, const juce::String& button) const;

    juce::Component* parent_;
    juce::String resourceFolder_;
    std::unique_ptr<ecosystem::VelaruneWebService> webService_;
    std::unique_ptr<ecosystem::AccountCreationWorkflow> workflow_;
};

/** The content of the welcome dialog: the branded frame with a title, a subtitle, two columns
    of text and a continue button that ends the window with 0. */
class WelcomeDialogComponent : public juce::Component
{
public:
    static constexpr const char* messageGroup = "Dialogs/UserAccount/Welcome";
    static constexpr int contentHeight = 320;

    /** A smaller content height serves tests of the layout's limits. */
    explicit WelcomeDialogComponent (const juce::String& resourceFolder, int contentHeight = WelcomeDialogComponent::contentHeight);
    ~WelcomeDialogComponent() override;

    void resized() override;

    gui::VelaruneDialogWindowComponent& getFrame() const noexcept { return *frame_; }
    juce::Label& getTitle() noexcept { return title_; }
    juce::Label& getSubtitle() noexcept { return subtitle_; }
    juce::Label& getFirstColumn() noexcept { return firstColumn_; }
    juce::Label& getSecondColumn() noexcept { return secondColumn_; }
    gui::DialogButton& getContinueButton() const noexcept { return *continueButton_; }

private:
    std::unique_ptr<gui::VelaruneDialogWindowComponent> frame_;
    juce::Label title_;
    juce::Label subtitle_;
    juce::Label firstColumn_;
    juce::Label secondColumn_;
    std::unique_ptr<gui::DialogButton> continueButton_;
};
} // namespace ecosystemgui
