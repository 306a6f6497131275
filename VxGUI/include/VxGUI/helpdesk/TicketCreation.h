#pragma once

#include <VxGUI/dialogs/DialogFrames.h>

#include <VxCommon/Helpdesk.h>
#include <VxCommon/ProgressBar.h>
#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>
#include <VxCommon/UserMessages.h>
#include <VxModel/ASyncCommand.h>

#include <JuceHeader.h>

#include <vector>

namespace gui::helpdesk
{
/** The helpdesk's remembered choices: the name and e-mail last typed in the ticket form and
    whether the log file goes with a ticket (group "helpdesk" of the preferences). */
class Preferences : public common::PropertySet
{
public:
    static constexpr const char* serviceKey = "gui::helpdesk::Preferences";
    static constexpr const char* groupName = "helpdesk";

    Preferences();

    common::PropertyImpl<juce::String> email_;
    common::PropertyImpl<juce::String> name_;
    common::PropertyImpl<bool> sendLogFile_ { true };
};

class TicketCreationCommand;

/** The ticket form: name, e-mail (only when the ticket has none), subject, message and the
    choice to send the log file, with Submit and Cancel. Submit checks the fields and writes
    them into the ticket; Cancel remembers the subject and message for the next form. Both
    write the name and e-mail into the preferences. */
class TicketCreationComponent : public juce::Component
{
public:
    using Ticket = common::helpdesk::HelpdeskService::Ticket;

    explicit TicketCreationComponent (Ticket& ticket);
    ~TicketCreationComponent() override;

    void resized() override;

    /** 1 (Submit): validates, and on success fills the ticket and ends the hosting dialog
        window with 1; invalid input shows one warning listing every failing field and keeps
        the form open. 0 (Cancel): remembers subject and message and ends the window with 0. */
    void exitModalState (int result);

    bool isEmailRequested() const noexcept { return emailRequested_; }
    juce::TextEditor& getEmailEditor() noexcept { return emailEditor_; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor_; }
    juce::TextEditor& getSubjectEditor() noexcept { return subjectEditor_; }
    juce::TextEditor& getMessageEditor() noexcept { return messageEditor_; }
    juce::Label& getNameLabel() noexcept { return nameLabel_; }
    juce::ToggleButton& getAddLogToggle() noexcept { return addLogToggle_; }

    /** The subject and message of the last form cancelled with its Cancel button. */
    static juce::String previousSubject_;
    static juce::String previousMessage_;

private:
    Ticket& ticket_;
    juce::Label emailLabel_;
    juce::TextEditor emailEditor_;
    juce::Label nameLabel_;
    juce::TextEditor nameEditor_;
    juce::Label subjectLabel_;
    juce::TextEditor subjectEditor_;
    juce::Label messageLabel_;
    juce::TextEditor messageEditor_;
    juce::ToggleButton addLogToggle_;
    DialogButton submitButton_;
    DialogButton cancelButton_;
    bool emailRequested_;
};

/** The form as a command input: started, it shows the form in a branded dialog window over
    the component of the command's model; done when the window closes, accepted when it
    closed with Submit. */
class TicketCreationInput : public model::edition::Input
{
public:
    explicit TicketCreationInput (TicketCreationCommand& command);
    ~TicketCreationInput() override;

    void start() override;

    /** The window's modal callback. */
    static void windowClosed (int result, TicketCreationInput* input);

    bool isAccepted() const noexcept { return accepted_; }
    /** The window while it shows; null before and after. */
    juce::Component* getWindow() const noexcept { return window_.getComponent(); }

private:
    TicketCreationCommand& command_;
    bool accepted_ = false;
    juce::Component::SafePointer<juce::Component> window_;
    std::shared_ptr<TicketCreationInput*> self_;
};

/** Creates a helpdesk ticket: the form, then the upload to the helpdesk with a progress
    message, then the ticket id or the error, each acknowledged by the user. Every path ends
    finished. */
class TicketCreationCommand : public model::CommandSequenceCommand
{
public:
    using Ticket = common::helpdesk::HelpdeskService::Ticket;

    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    explicit TicketCreationCommand (const Ticket& ticket);
    ~TicketCreationCommand() override;

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

    /** After the form: sends an accepted ticket, else finishes. */
    Status tickectDataReady (bool accepted);
    Status ticketSubmitted (const juce::MemoryBlock& reply);
    Status submissionError (const juce::String& error);

    Ticket& getTicket() noexcept { return ticket_; }
    const juce::URL& getTicketUrl() const noexcept { return ticketUrl_; }

private:
    Status showWarning (const juce::String& message);
    Status viewTicket();
    Status finish();

    Ticket ticket_;
    common::UserMessageAccessor messages_ { "Widget/Helpdesk" };
    common::UserMessageAccessor words_ { "Words" };
    juce::URL ticketUrl_;
    juce::String helpdeskHost_;
};
} // namespace gui::helpdesk
