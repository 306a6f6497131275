/*
 * Switches the play mode parameter to a target value, asking the user first where the preferences
 * want a warning. start either finishes at once through switchMode or opens a question through
 * confirm, whose Continue button leads to the same switchMode and whose Cancel button ends the
 * command as failed.
 */
#include <VxOrrinet/ChangePlayModeCommand.h>

#include <VxOrrinet/DravonSession.h>

#include <VxEcosystemGUI/preference/PlayingModePreferences.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
using ecosystemgui::preference::PlayingModePreferences;

ChangePlayModeCommand::ChangePlayModeCommand (DravonSession& session, model::NumericalParameter<int>& playMode, int target)
    : session_ (session), playMode_ (playMode), target_ (target)
{
}

model::Command::Status ChangePlayModeCommand::start()
{
    const int current = playMode_.getValue();
    // Choosing the mode already set finishes without a question and without ending a preview.
    if (current == target_)
        return status_ = statusFinished;

    auto* preferences = common::ServiceLocator::instance().getServiceInstance<PlayingModePreferences> (PlayingModePreferences::serviceKey);
    if (target_ == 1)
    {
        if (preferences == nullptr || ! preferences->warnWhenSwitchToArcade_.get())
            return switchMode();
        return confirm (current == 0 ? "ConfirmArcadeModeFromSimulation" : "ConfirmArcadeModeFromUserIR", true);
    }

    // Only leaving mode 1 can raise this question: going from 2 to 0 switches at once, while going
    // from 1 to 0 asks with "ConfirmSimulationMode" if the preference is on.
    if (current != 1 || preferences == nullptr || ! preferences->warnWhenSwitchToSimulationOrUserIR_.get())
        return switchMode();
    return confirm (target_ == 0 ? "ConfirmSimulationMode" : "ConfirmUserIRMode", false);
}

model::Command::Status ChangePlayModeCommand::switchMode()
{
    // The end of the preview is requested before the value changes, so whoever observes playMode_
    // reacts after that request.
    session_.requestEndOfPreview();
    playMode_.setValue (target_);
    return status_ = statusFinished;
}

model::Command::Status ChangePlayModeCommand::confirm (const juce::String& messageId, bool arcadeQuestion)
{
    const common::UserMessageAccessor messages (messageGroup);
    const common::UserMessageAccessor words ("Words");
    const common::UserMessageAccessor commonMessages ("Common/Messages");

    gui::UserInput::Options options;
    options.title = messages ("Title");
    options.message = messages (messageId);
    // Both button functions capture this, so the command must outlive the window's answer.
    options.buttons.push_back ({ words ("Continue"), [this] { return switchMode(); } });
    options.buttons.push_back ({ words ("Cancel"), [this] { return failed (cancelReason); } });
    options.toggleButtonText = commonMessages ("DontAskAgain");
    // Captures the flag alone and looks the preferences up again when called, so it depends
    // neither on the command nor on an earlier pointer.
    options.toggleButtonCallback = [arcadeQuestion] (bool dontAskAgain)
    {
        auto* preferences = common::ServiceLocator::instance().getServiceInstance<PlayingModePreferences> (PlayingModePreferences::serviceKey);
        if (preferences == nullptr)
            return;
        auto& property = arcadeQuestion ? preferences->warnWhenSwitchToArcade_ : preferences->warnWhenSwitchToSimulationOrUserIR_;
        // The property stores whether to warn, the opposite of the toggle: a ticked box passes
        // true, false is stored, and the next start switches without asking.
        property.set (! dontAskAgain);
    };
    return waitForInput (gui::UserInput::userInputWindow (std::move (options)));
}
} // namespace remote
