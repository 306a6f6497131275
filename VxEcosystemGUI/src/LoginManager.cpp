/*
 * Leads the user through the sign-in dialogs and returns the outcome as an answer for the session.
 * inputLoginInfos shows the welcome dialog when it is due, then repeats the login dialog until the
 * user signs in, goes on as a guest, closes it or completes a sign-up. A sign-up runs through the
 * account workflow and its own dialog. The dialogs go through runDialog, which blocks until they
 * close. The last e-mail and remember choice are static, so they prefill the next login dialog of
 * whichever instance opens it.
 */
#include <VxEcosystemGUI/AccountCreationDialogComponent.h>
#include <VxEcosystemGUI/LoginManager.h>

#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/desktop/WindowPlacement.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/LoginDialogComponent.h>
#include <VxGUI/UITheme.h>

#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/Preferences.h>

#include <VxCommon/Configuration.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <exception>

namespace ecosystemgui
{
namespace
{
const char* const loginGroup = "Dialogs/UserAccount/Login";
const char* const loginErrorGroup = "Dialogs/UserAccount/Login/ErrorWindow";
const char* const loginOfflineGroup = "Dialogs/UserAccount/Login/Offline";
const char* const signUpGroup = "Dialogs/UserAccount/SignUp";
const char* const signUpErrorGroup = "Dialogs/UserAccount/SignUp/Errors";

/** Keeps [start, start + length) inside [low, high): where centring pushes it out, it is
    aligned with the owner's own edge instead, so it stays over the owner. */
int placeAlong (int start, int length, int low, int high, int ownerStart, int ownerEnd)
{
    // In a range of 0 to 1000, a dialog 400 long centred on an owner at 50 to 250 would start at
    // -50, so it starts at 50. Over an owner at 800 to 1000 it would end at 1100, so it starts at
    // 600.
    if (start < low)
        start = ownerStart;
    else if (start + length > high)
        start = ownerEnd - length;
    // The owner itself may reach outside the range, hence the last clamp. A dialog longer than the
    // range starts at low, which keeps its top or left edge in view.
    return juce::jmax (low, juce::jmin (start, high - length));
}
} // namespace

juce::Rectangle<int> LoginManager::placeDialog (juce::Rectangle<int> dialog, const juce::Component* parent)
{
    const auto& desktop = gui::DesktopService::get();
    // With no visible parent the dialog goes to the middle of the safe area, or stays where it is
    // if that area is empty.
    if (parent == nullptr || ! parent->isShowing())
    {
        const auto screen = desktop.getSafeArea();
        return screen.isEmpty() ? dialog : dialog.withCentre (screen.getCentre());
    }

    // Over the window it was asked from: centred on it, on its screen, and where the window
    // is too near the screen's edge for that, aligned with the window's edge.
    auto* window = parent->getTopLevelComponent();
    auto owner = window->getScreenBounds();
    // A dialog not yet on the screen is placed by its frame: it lines up with the window's.
    if (auto* peer = window->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            owner = frame->addedTo (owner);
    const auto screen = desktop.getDisplayArea (window);
    // Without a display area there are no edges to keep to, so plain centring has to do.
    if (screen.isEmpty())
        return dialog.withCentre (owner.getCentre());
    const auto centred = dialog.withCentre (owner.getCentre());
    return dialog.withPosition (placeAlong (centred.getX(), dialog.getWidth(), screen.getX(), screen.getRight(), owner.getX(), owner.getRight()),
                                placeAlong (centred.getY(), dialog.getHeight(), screen.getY(), screen.getBottom(), owner.getY(), owner.getBottom()));
}

juce::String LoginManager::previousEmail_;
bool LoginManager::previousRemember_ = false;

LoginManager::LoginManager (const juce::String& resourceFolder, juce::Component* parent)
    : parent_ (parent), resourceFolder_ (resourceFolder)
{
    // The remembered login prefills the driver's record, as the views expect it at start-up.
    auto& preferences = ecosystem::Preferences::getInstance();
    // Both values must be defined; otherwise the record keeps its defaults. The password is not
    // filled in here.
    if (preferences.rememberMe.isDefined() && preferences.rememberedLogin.isDefined())
    {
        lastInfos_.email = preferences.rememberedLogin.get();
        lastInfos_.remember = preferences.rememberMe.get();
    }

    // Created first, because the workflow is built on a reference to it.
    webService_ = ecosystem::createWebService();
    workflow_ = std::make_unique<ecosystem::AccountCreationWorkflow> (*webService_);
}

LoginManager::~LoginManager()
{
    // The workflow refers to the web service.
    workflow_.reset();
    webService_.reset();
}

// Shows the content in a modal window and returns the value the window was closed with. The
// content stays the caller's, so it can be a local object that is read after the call. The window
// is created here and deletes itself once dismissed.
int LoginManager::runDialog (juce::Component& content, const juce::String& title, const juce::Component* parent)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&content);
    options.dialogTitle = title;
    if (auto* lookAndFeel = gui::UITheme::getInstance().getLookAndFeel())
        options.dialogBackgroundColour = lookAndFeel->findColour (juce::ResizableWindow::backgroundColourId);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // Placed by hand: the framework would centre it around whichever window is active, and
    // push it into the screen's corner when that window stands near it.
    auto* window = options.create();
    window->setBounds (placeDialog (window->getBounds(), parent));
    gui::WorkAreaKeeper keeper (*window);
    keeper.keepInside();
    // The window would keep the keyboard to itself, and what the user types at once would go
    // nowhere: a content that takes the keyboard gets it as the window opens.
    window->setWantsKeyboardFocus (! content.getWantsKeyboardFocus());
    window->enterModalState (true, nullptr, true);
    return window->runModalLoop();
}

// Tells whether the welcome dialog is due, and uses that answer up: the entry is set to 0 in the
// same call. Without a configuration service nothing can be remembered, so the answer is yes each
// time.
bool LoginManager::takeWelcomeDecision()
{
    auto* configuration = common::ServiceLocator::instance().getServiceInstance<common::Configuration> ("common::Configuration");
    if (configuration == nullptr)
        return true;

    auto& section = configuration->getSection (welcomeSection);
    const int value = section.getValue<int> (welcomeEntry, 1);

    // Written before anything shows, so the dialog comes once per configuration.
    auto& entry = section.getElement (welcomeEntry);
    // The old text is removed first; otherwise the entry would hold the old value and the new 0
    // side by side.
    entry.deleteAllChildElements();
    entry.addTextElement ("0");
    return value != 0;
}

ecosystem::LoginManager::LoginInfosResult LoginManager::inputLoginInfos()
{
    if (takeWelcomeDecision())
    {
        // The result is ignored: however the welcome dialog is closed, the login dialog follows.
        WelcomeDialogComponent welcome (resourceFolder_);
        runDialog (welcome, common::UserMessageAccessor (WelcomeDialogComponent::messageGroup) ("Title"), parent_);
    }

    // A login still to be remembered that did not sign in by itself (its password could not
    // be read) keeps its e-mail, and the choice, on a sign-in page with nothing typed before.
    if (previousEmail_.isEmpty())
    {
        const auto& preferences = ecosystem::Preferences::getInstance();
        if (preferences.rememberMe.get() && preferences.rememberedLogin.isDefined())
        {
            previousEmail_ = preferences.rememberedLogin.get();
            previousRemember_ = true;
        }
    }

    LoginInfosResult answer;
    const common::UserMessageAccessor login (loginGroup);
    for (;;)
    {
        // A new dialog is built for each round, prefilled from the static values that the round
        // before has updated.
        gui::LoginDialogComponent dialog (resourceFolder_, previousEmail_, previousRemember_);
        const int result = runDialog (dialog, login ("Title"), parent_);

        // Kept whatever the result, so an e-mail typed before choosing guest or closing the window
        // is there next time.
        const auto reported = dialog.result_;
        previousEmail_ = reported.email;
        previousRemember_ = reported.remember;

        switch (result)
        {
            // The credentials are only handed on here. A login that fails later is reported
            // through errorCallback.
            case gui::LoginDialogComponent::signIn:
                answer.action = signInAction;
                answer.email = reported.email;
                answer.password = ecosystem::Password (reported.password);
                answer.remember = reported.remember;
                return answer;

            case gui::LoginDialogComponent::guest:
                answer.action = guestAction;
                return answer;

            case gui::LoginDialogComponent::signUp:
                // An abandoned or failed sign-up leaves the switch but not the loop, so the login
                // dialog opens again with the same e-mail.
                if (signUp (reported.email, reported.remember, answer))
                    return answer;
                break;

            // Other results, such as closing the window, end with action 0 and no credentials.
            default:
                answer.action = 0;
                return answer;
        }
    }
}

// Returns true only after the account dialog has finished with 1, and fills the answer only then.
// On false the answer is untouched and the caller's loop can go on with it.
bool LoginManager::signUp (const juce::String& email, bool remember, LoginInfosResult& answer)
{
    ecosystem::AccountCreationWorkflow::StepResult started;
    try
    {
        // Exceptions are turned into a failed step result, so they are reported by the same branch
        // as an ordinary failure.
        started = workflow_->start (ecosystem::AccountCreationWorkflow::Step1 { email });
    }
    catch (const std::exception& e)
    {
        // The country-list worker failed: the user sees a sign-up error and may try again.
        common::Logger::instance().log (common::Logger::LogType::Error, juce::String ("LoginManager: the country list failed: ") + e.what());
        started = ecosystem::AccountCreationWorkflow::StepResult::failure (ecosystem::AccountCreationWorkflow::UnexpectedError);
    }
    catch (...)
    {
        common::Logger::instance().log (common::Logger::LogType::Error, "LoginManager: the country list failed");
        started = ecosystem::AccountCreationWorkflow::StepResult::failure (ecosystem::AccountCreationWorkflow::UnexpectedError);
    }

    const common::UserMessageAccessor signUpMessages (signUpGroup);
    if (! started.ok)
    {
        // The step's error code serves as the key of the message in the error group.
        showWarning (signUpMessages ("Title"), common::UserMessageAccessor (signUpErrorGroup) (started.errorCode),
                     common::UserMessageAccessor ("Words") ("Ok"));
        return false;
    }

    AccountCreationDialogComponent creation (email, *workflow_);
    if (runDialog (creation, signUpMessages ("Title"), parent_) != 1)
        return false;

    // The e-mail and password come from the workflow, which the account dialog worked on, not from
    // the login dialog. Only the remember choice is carried over from there.
    answer.action = signInAction;
    answer.email = workflow_->getEmail();
    answer.password = workflow_->getPassword();
    answer.remember = remember;
    return true;
}

void LoginManager::errorCallback (const ecosystem::UserSession::LoginResult& result)
{
    const common::UserMessageAccessor messages (loginErrorGroup);
    showWarning (messages ("Title"), messages ("Message", result.message), messages ("Button"));
}

// Unlike errorCallback, this shows a fixed text and takes nothing from the result.
void LoginManager::offlineCallback (const ecosystem::UserSession::LoginResult&)
{
    const common::UserMessageAccessor messages (loginOfflineGroup);
    showWarning (messages ("Title"), messages ("Message"), messages ("Button"));
}

void LoginManager::showWarning (const juce::String& title, const juce::String& message, const juce::String& button) const
{
    // Blocks until the user dismisses it, so after a failed sign-up the login dialog returns only
    // once the warning is gone.
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message, button, parent_);
}

//==============================================================================
WelcomeDialogComponent::WelcomeDialogComponent (const juce::String& resourceFolder, int contentHeight)
{
    auto& theme = gui::UITheme::getInstance();
    setLookAndFeel (theme.getLookAndFeel());
    const common::UserMessageAccessor messages (messageGroup);

    // Added before the labels and the button, so that it lies behind them.
    frame_ = std::make_unique<gui::VelaruneDialogWindowComponent> (resourceFolder, contentHeight);
    addAndMakeVisible (*frame_);

    title_.setText (messages ("Title"), juce::dontSendNotification);
    title_.setFont (getLookAndFeel().getAlertWindowTitleFont());
    title_.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title_);

    subtitle_.setText (messages ("SubTitle"), juce::dontSendNotification);
    subtitle_.setJustificationType (juce::Justification::centred);
    // A minimum scale of 1 keeps the text from being squeezed horizontally to fit.
    subtitle_.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (subtitle_);

    for (auto [label, text] : { std::pair<juce::Label*, juce::String> { &firstColumn_, messages ("Message/Column1") },
                                std::pair<juce::Label*, juce::String> { &secondColumn_, messages ("Message/Column2") } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::topLeft);
        label->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (*label);
    }

    continueButton_ = std::make_unique<gui::DialogButton> (messages ("Continue"));
    // The window is looked up at the click, because the component is not yet inside one while it
    // is being built.
    continueButton_->onClick = [this]
    {
        if (auto* window = findParentComponentOfClass<juce::TopLevelWindow>())
            window->exitModalState (0);
    };
    addAndMakeVisible (*continueButton_);

    // Comes last: setting the size calls resized(), which needs the frame and the button.
    setBounds (frame_->getBounds());
}

WelcomeDialogComponent::~WelcomeDialogComponent()
{
    // JUCE requires a look-and-feel to be released before it is destroyed, so the component lets
    // go of it here.
    setLookAndFeel (nullptr);
}

void WelcomeDialogComponent::resized()
{
    if (frame_ == nullptr || continueButton_ == nullptr)
        return;

    // The content area is relative to the frame; adding the frame's position turns it into this
    // component's coordinates.
    const auto content = frame_->getContentArea() + frame_->getPosition();
    const int x = content.getX(), y = content.getY();
    const int w = content.getWidth(), h = content.getHeight();
    // Keeps sizes from going negative when the content area is too small for the fixed margins.
    const auto size = [] (int value) { return juce::jmax (0, value); };

    // Heights are given out in order: title, subtitle, button, then columns. With a content height
    // of 300, the first three take 40, 40 and 32 and leave 188. The columns start 95 below the top
    // and are 158 high, ending at 253, which is 15 above the button at 268.
    const int t = size (juce::jmin (h, 40));
    title_.setBounds (x, y, size (w), t);
    int remaining = size (h - t);

    const int s = size (juce::jmin (remaining, 40));
    subtitle_.setBounds (x + 2, y + t + 2, size (w - 4), size (s - 4));
    remaining = size (remaining - s);

    const int b = size (juce::jmin (remaining, 32));
    const int buttonWidth = continueButton_->getBestWidthForHeight (b);
    continueButton_->setBounds (x + (w - buttonWidth) / 2, y + h - b, buttonWidth, b);
    remaining = size (remaining - b);

    // The columns share the band between subtitle and button, 10 px in and 5 px apart.
    const int inner = size (w - 20);
    const int half = inner / 2;
    const int top = y + t + s + 15;
    const int columnHeight = size (remaining - 30);
    // For a content width of 600, inner is 580 and half is 290: the columns span 15 to 295 and 305
    // to 585. When inner is odd, the second column gets the extra pixel.
    firstColumn_.setBounds (x + 15, top, size (half - 10), columnHeight);
    secondColumn_.setBounds (x + half + 15, top, size (inner - half - 10), columnHeight);
}
} // namespace ecosystemgui
