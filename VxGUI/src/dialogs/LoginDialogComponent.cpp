/*
 * Lays out the sign-in dialog by cutting strips off the frame's content area: a title, two input
 * rows, a row with the remember toggle and the password link, and three buttons at the bottom.
 * Each button's way out is finish(), which stores a Result and ends the enclosing window's modal
 * state with the chosen action as the code. Sign-in alone checks the input first and keeps the
 * dialog open when the check fails. The modal code carries just the action; the typed text is
 * found in the stored Result.
 */
#include <VxGUI/dialogs/LoginDialogComponent.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/StringValidator.h>

namespace gui
{
LoginDialogComponent::LoginDialogComponent (juce::StringRef resourceFolder, juce::StringRef email, bool remember)
    : CompositeComponent (resourceFolder)
{
    common::UserMessageAccessor messages (messageGroup);
    auto& theme = UITheme::getInstance();

    frame_ = &addChild<VelaruneDialogWindowComponent> (resourceFolder, contentHeight);
    // The frame decides the size of the dialog, so it has to exist before anything is laid out.
    setBounds (frame_->getBounds());
    setLookAndFeel (theme.getLookAndFeel());

    auto area = frame_->getContentArea();
    area.removeFromLeft (60);
    area.removeFromRight (60);

    auto* title = new juce::Label ("title", messages ("Title"));
    addNamedChild ("title", title);
    title->setBounds (area.removeFromTop (40));
    title->setJustificationType (juce::Justification::centred);
    title->setFont (getLookAndFeel().getAlertWindowTitleFont());

    addAndMakeVisible (emailEditor_);
    emailEditor_.setText (juce::String (email), false);
    addAndMakeVisible (passwordEditor_);
    // Escape still reaches the window, which it closes, while a field has the keyboard.
    emailEditor_.setEscapeAndReturnKeysConsumed (false);
    passwordEditor_.setEscapeAndReturnKeysConsumed (false);
    // Lets the dialog itself take the keyboard once, which is what calls focusGained().
    setWantsKeyboardFocus (true);

    area.removeFromTop (20);
    const int labelWidth = juce::jmin (120, area.getWidth());
    // Cuts 40 from the top of the captured area at each call, so the order of the calls is the
    // order of the rows. The margin of 8 leaves a field 24 high.
    auto addRow = [&] (const juce::String& name, const juce::String& text, juce::TextEditor& editor)
    {
        auto row = area.removeFromTop (40);
        auto* label = new juce::Label (name, text);
        addNamedChild (name, label);
        label->setFont (theme.getMediumFont());
        label->setBounds (row.removeFromLeft (labelWidth).reduced (8));
        editor.setBounds (row.reduced (8));
    };
    addRow ("email", messages ("Email"), emailEditor_);
    addRow ("password", messages ("Password"), passwordEditor_);

    auto rest = area;
    auto toggleRow = rest.removeFromTop (40).reduced (8);
    rememberToggle_.setButtonText (messages ("Remember"));
    rememberToggle_.setToggleState (remember, juce::dontSendNotification);
    addAndMakeVisible (rememberToggle_);
    // The toggle is served first and the link gets what remains: in a row 300 wide they take 200
    // and 100, in one 500 wide 200 each with a gap of 100.
    rememberToggle_.setBounds (toggleRow.removeFromLeft (juce::jmin (200, toggleRow.getWidth())));

    auto& forgot = addChild<ClickableLabel> (messages ("Forgot"), []
    {
        UrlLauncher::open (common::RuntimeEnvironment::instance().getPasswordResetPage());
    }, true);
    auto linkFont = theme.getMediumFont();
    linkFont.setUnderline (true);
    forgot.setFont (linkFont);
    forgot.setJustificationType (juce::Justification::centredRight);
    forgot.setBounds (toggleRow.removeFromRight (juce::jmin (200, toggleRow.getWidth())));

    setupButtons (messages, rest.removeFromBottom (juce::jmin (32, rest.getHeight())));
}

LoginDialogComponent::~LoginDialogComponent()
{
    // Undoes the constructor's setLookAndFeel() before the members are destroyed.
    setLookAndFeel (nullptr);
}

void LoginDialogComponent::focusGained (FocusChangeType)
{
    // Only as the dialog opens: from then on the framework walks the fields, and the dialog
    // itself is no stop on that walk (Shift+Tab from the first field would land on it, and it
    // would hand the keyboard to the first empty field again).
    DialogHelper::focusFirstEmptyField (*this);
    setWantsKeyboardFocus (false);
}

void LoginDialogComponent::setupButtons (common::UserMessageAccessor& messages, const juce::Rectangle<int>& area)
{
    auto& signInButton = addChild<DialogButton> (messages ("Sign in"));
    auto& signUpButton = addChild<DialogButton> (messages ("Sign up"));
    auto& guestButton = addChild<DialogButton> (messages ("Guest"));

    signInButton.onClick = [this] { signInClicked(); };
    // Sign-up passes on whatever has been typed, unchecked, and never asks to be remembered.
    signUpButton.onClick = [this] { finish ({ signUp, emailEditor_.getText(), passwordEditor_.getText(), false }); };
    guestButton.onClick = [this] { finish ({ guest, {}, {}, false }); };

    // One row of equal columns: an area 340 wide loses 40 to the two gaps and gives each button
    // 100.
    juce::Grid grid;
    grid.autoRows = grid.autoColumns = juce::Grid::TrackInfo (juce::Grid::Fr (1));
    grid.autoFlow = juce::Grid::AutoFlow::column;
    grid.rowGap = grid.columnGap = juce::Grid::Px (20);
    grid.items = { juce::GridItem (signInButton), juce::GridItem (signUpButton), juce::GridItem (guestButton) };
    grid.performLayout (area);
}

// Needs a well-formed address and a password that is not empty. Otherwise the dialog stays open
// with its fields untouched, and a message box is shown without blocking.
void LoginDialogComponent::signInClicked()
{
    const auto password = passwordEditor_.getText();
    const auto email = emailEditor_.getText();
    if (common::StringValidator::isValidEmailAddress (email) && password.isNotEmpty())
    {
        finish ({ signIn, email, password, rememberToggle_.getToggleState() });
        return;
    }

    common::UserMessageAccessor invalid (invalidLoginGroup);
    DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, invalid ("Title"), invalid ("Message"),
                                       invalid ("Button"), this, {});
}

void LoginDialogComponent::finish (Result result)
{
    // Stored before the modal state ends, so that whoever is told of the end can already read it.
    // The action is then taken from the member, because the argument has been moved from. Without
    // an enclosing top-level window the result is stored and nothing closes.
    result_ = std::move (result);
    if (auto* window = findParentComponentOfClass<juce::TopLevelWindow>())
        window->exitModalState (result_.action);
}
} // namespace gui
