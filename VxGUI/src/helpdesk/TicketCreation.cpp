/*
 * Collects a support request in a modal form and sends it to the helpdesk through a command that
 * moves from one input to the next. The form checks the fields and writes them into the command's
 * ticket, and the input around its window reports whether it was accepted. The command then loads
 * the creation URL, reads the reply and offers to open the new ticket. Each step returns the
 * status of the next wait, whose callback carries on. Two static texts keep subject and message
 * from form to form until a submission succeeds.
 */
#include <VxGUI/helpdesk/TicketCreation.h>

#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/dialogs/UserInput.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>
#include <VxModel/ComponentModelService.h>

namespace gui::helpdesk
{
namespace
{
Preferences* findPreferences()
{
    // Callers treat null as having no preferences: the fields then start from the ticket alone and
    // nothing is remembered.
    return common::ServiceLocator::instance().getServiceInstance<Preferences> (Preferences::serviceKey);
}

/** A row of n pixels (at most what is left) from the top or the bottom of the area. */
juce::Rectangle<int> takeRow (juce::Rectangle<int>& area, int n, bool fromBottom = false)
{
    // The area is shortened in place, so the order of the calls makes the layout. Once nothing is
    // left, further rows have height 0.
    return fromBottom ? area.removeFromBottom (std::min (n, area.getHeight())) : area.removeFromTop (std::min (n, area.getHeight()));
}

/** Where a widget of a row goes: inset by 2 pixels on each side of the row. */
juce::Rectangle<int> insetInRow (juce::Rectangle<int> row, int x, int width)
{
    // For x 20, width 560 and a row 24 high, the widget starts at 22 and is 556 wide and 20 high.
    // The floor of 0 prevents negative sizes in a tiny row.
    return { x + 2, row.getY() + 2, std::max (width - 4, 0), std::max (row.getHeight() - 4, 0) };
}
} // namespace

Preferences::Preferences()
{
    registerProperty ("email", email_, "vx::String");
    registerProperty ("name", name_, "vx::String");
    registerProperty ("sendLogFile", sendLogFile_, "bool");
    // Every preference starts defined: the first save stores the defaults as values.
    for (auto* property : { static_cast<common::Property*> (&email_), static_cast<common::Property*> (&name_),
                            static_cast<common::Property*> (&sendLogFile_) })
        property->setDefined (true);
}

//==============================================================================
juce::String TicketCreationComponent::previousSubject_;
// Static like the subject, so both outlive the form and are shared by all forms. exitModalState()
// fills them, resized() shows them and TicketCreationCommand::ticketSubmitted() empties them.
juce::String TicketCreationComponent::previousMessage_;

// Whether an address is asked for is settled once, from the incoming ticket; an address made of
// blanks counts as missing. Layout, checks and write-back test emailRequested_ and not the ticket,
// so they agree with each other.
TicketCreationComponent::TicketCreationComponent (Ticket& ticket)
    : ticket_ (ticket), submitButton_ ({}), cancelButton_ ({}), emailRequested_ (ticket.emailAddress.trim().isEmpty())
{
    const common::UserMessageAccessor messages ("Widget/Helpdesk");
    const common::UserMessageAccessor words ("Words");
    auto* preferences = findPreferences();
    if (auto* lookAndFeel = UITheme::getInstance().getLookAndFeel())
        setLookAndFeel (lookAndFeel);

    nameLabel_.setText (messages ("Name"), juce::dontSendNotification);
    // The ticket's own name wins over the remembered one; with neither, the field starts empty.
    nameEditor_.setText (ticket_.userName.isNotEmpty() || preferences == nullptr ? ticket_.userName : preferences->name_.get(),
                         juce::dontSendNotification);
    subjectLabel_.setText (messages ("Subject"), juce::dontSendNotification);
    messageLabel_.setText (messages ("Message"), juce::dontSendNotification);
    messageEditor_.setMultiLine (true, true);
    messageEditor_.setReturnKeyStartsNewLine (true);

    addLogToggle_.setButtonText (messages ("AddLog"));
    addLogToggle_.setTooltip (messages ("AddLogTooltip"));
    // Starts ticked, so attachments go along unless the user unticks it.
    addLogToggle_.setToggleState (true, juce::dontSendNotification);

    if (emailRequested_)
    {
        emailLabel_.setText (messages ("Email"), juce::dontSendNotification);
        addAndMakeVisible (emailLabel_);
        addAndMakeVisible (emailEditor_);
        // Untrimmed on purpose: blanks the user gave are shown back, so the form can point at them.
        emailEditor_.setText (ticket_.emailAddress.isNotEmpty() || preferences == nullptr ? ticket_.emailAddress
                                                                                         : preferences->email_.get(),
                              juce::dontSendNotification);
    }
    else
    {
        emailLabel_.setVisible (false);
        emailEditor_.setVisible (false);
    }

    submitButton_.setButtonText (messages ("Submit"));
    cancelButton_.setButtonText (words ("Cancel"));
    // The component names are fixed, while the button texts vary with the message catalogue.
    submitButton_.setName ("Submit");
    cancelButton_.setName ("Cancel");
    // Calls the form's own exitModalState(), which can keep the window open after a failed check.
    submitButton_.onClick = [this] { exitModalState (1); };
    cancelButton_.onClick = [this] { exitModalState (0); };

    // Escape reaches the window from a field, which would otherwise keep it, and the window
    // closes on it as the other dialogs do.
    for (auto* editor : { &emailEditor_, &nameEditor_, &subjectEditor_, &messageEditor_ })
        editor->setEscapeAndReturnKeysConsumed (false);

    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel_, &nameEditor_, &subjectLabel_, &subjectEditor_,
                                                                &messageLabel_, &messageEditor_, &addLogToggle_,
                                                                &submitButton_, &cancelButton_ })
        addAndMakeVisible (child);

    // Stays last: setSize() calls resized() at once, which places the finished set of children and
    // fills in the remembered texts.
    setSize (600, 400);
}

TicketCreationComponent::~TicketCreationComponent()
{
    setLookAndFeel (nullptr);
}

void TicketCreationComponent::resized()
{
    // At 600 by 400 the margins leave 560 by 360. Without the address rows the fixed rows take 176
    // of the height and the message editor gets 184; with them it gets 136.
    auto area = juce::Rectangle<int> (20, 20, std::max (getWidth() - 40, 0), std::max (getHeight() - 40, 0));
    const int x = area.getX(), w = area.getWidth();
    auto place = [&] (juce::Component& widget, juce::Rectangle<int> row) { widget.setBounds (insetInRow (row, x, w)); };

    if (emailRequested_)
    {
        place (emailLabel_, takeRow (area, 24));
        place (emailEditor_, takeRow (area, 24));
    }
    place (nameLabel_, takeRow (area, 24));
    place (nameEditor_, takeRow (area, 24));
    place (subjectLabel_, takeRow (area, 24));
    place (subjectEditor_, takeRow (area, 24));
    // Every layout pass shows the remembered texts again, as the form has always done.
    subjectEditor_.setText (previousSubject_, juce::dontSendNotification);

    // The button strip and the toggle are cut from the bottom and the label from the top before
    // the message editor takes the rest, so a change of height falls on the editor first.
    const auto buttonStrip = takeRow (area, 32, true);
    place (addLogToggle_, takeRow (area, 24, true));
    place (messageLabel_, takeRow (area, 24));
    messageEditor_.setBounds (x, area.getY(), w, area.getHeight());
    messageEditor_.setText (previousMessage_, juce::dontSendNotification);

    // Makes two equal columns: of 560 pixels each button gets (560 - 20) / 2 = 270.
    juce::Grid grid;
    grid.autoFlow = juce::Grid::AutoFlow::column;
    grid.autoRows = grid.autoColumns = juce::Grid::TrackInfo (juce::Grid::Fr (1));
    grid.rowGap = grid.columnGap = juce::Grid::Px (20);
    grid.items.add (juce::GridItem (submitButton_), juce::GridItem (cancelButton_));
    grid.performLayout (juce::Rectangle<int> (x, buttonStrip.getY(), w, buttonStrip.getHeight()));
}

void TicketCreationComponent::exitModalState (int result)
{
    if (auto* preferences = findPreferences())
    {
        // Name and address are stored before the result is looked at, so they are kept after a
        // cancel or a failed check too. Without this test the hidden, empty field would overwrite
        // the stored address.
        if (emailRequested_)
            preferences->email_.set (emailEditor_.getText());
        preferences->name_.set (nameEditor_.getText());
    }

    if (result == 1)
    {
        const common::UserMessageAccessor errors ("Widget/Helpdesk/Errors");
        // All failures are gathered first, so that one message names every field to correct.
        juce::StringArray failures;
        if (emailRequested_ && ! juce::URL::isProbablyAnEmailAddress (emailEditor_.getText()))
            failures.add (errors ("Email"));
        if (nameEditor_.getText().isEmpty())
            failures.add (errors ("Name"));
        if (subjectEditor_.getText().isEmpty())
            failures.add (errors ("Subject"));
        if (messageEditor_.getText().isEmpty())
            failures.add (errors ("Message"));

        if (! failures.isEmpty())
        {
            // The box is asynchronous and this call returns at once. The return below leaves the
            // form open, with the ticket and the remembered texts unchanged.
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, errors ("Title"),
                                                    failures.joinIntoString (", "),
                                                    common::UserMessageAccessor ("Words") ("OK"), nullptr, nullptr);
            return;
        }

        // Reached only when all checks have passed, so a rejected form never leaves the ticket
        // half filled. The command reads these fields after the window has closed.
        if (emailRequested_)
            ticket_.emailAddress = emailEditor_.getText().trim();
        ticket_.userName = nameEditor_.getText();
        ticket_.subjectText = subjectEditor_.getText();
        ticket_.messageText = messageEditor_.getText();
        // Drops every attachment the ticket came with, not just one kind.
        if (! addLogToggle_.getToggleState())
            ticket_.attachments.clear();
    }

    // Kept until the ticket is created: a ticket that cannot be sent is typed only once.
    previousSubject_ = subjectEditor_.getText();
    previousMessage_ = messageEditor_.getText();

    // The result passes through the window's modal callback to
    // TicketCreationInput::windowClosed(). Outside such a window nothing is closed.
    if (auto* window = findParentComponentOfClass<DialogWindow>())
        window->exitModalState (result);
}

//==============================================================================
TicketCreationInput::TicketCreationInput (TicketCreationCommand& command)
    : command_ (command), self_ (std::make_shared<TicketCreationInput*> (this))
{
    // Reads accepted_ when complete() runs and not now, so windowClosed() has to set it first.
    setCompletion ([this] { return command_.tickectDataReady (accepted_); });
}

TicketCreationInput::~TicketCreationInput()
{
    // self_ is the sign of life for the modal callback, which holds only a weak reference to it.
    // Dropping it before the window is dismissed keeps the callback from reaching a destroyed
    // input.
    self_.reset();
    if (auto* window = window_.getComponent())
    {
        // Dismissed by the modal manager, which deletes it; its callback finds no input.
        window->setVisible (false);
        window->exitModalState (0);
    }
}

void TicketCreationInput::start()
{
    // Stays null if the service is missing or returns no component for the model; the window is
    // then created without a parent.
    juce::Component* parent = nullptr;
    if (auto* models = common::ServiceLocator::instance().getServiceInstance<model::ComponentModelService> (
            model::ComponentModelService::serviceKey))
        parent = models->getComponent (getModel());

    auto form = std::make_unique<TicketCreationComponent> (command_.getTicket());
    auto window = std::make_unique<DialogWindow> ("dialogs/common", common::UserMessageAccessor ("Widget/Helpdesk") ("Title"),
                                                  form.get(), parent, false);
    // The window was constructed with a plain pointer to the form. Here it takes ownership, so the
    // form lives as long as the window that shows it.
    window->setOwnedContent (std::move (form));
    DialogHelper::fitToDialogArea (*window);
    // Noted before release() below, which empties the smart pointer.
    window_ = window.get();

    std::weak_ptr<TicketCreationInput*> target (self_);
    // From here the modal manager owns the window and deletes it on dismissal, as the final true
    // asks. The input may be destroyed earlier, so the callback captures the weak reference
    // instead of this.
    window.release()->enterModalState (true, juce::ModalCallbackFunction::create ([target] (int result)
    {
        if (auto self = target.lock())
            windowClosed (result, *self);
    }), true);
}

void TicketCreationInput::windowClosed (int result, TicketCreationInput* input)
{
    // Only 1, sent by a submission that passed the checks, counts as accepted; any other result is
    // a cancel. complete() comes last because it runs the completion that reads accepted_, and the
    // input is not touched afterwards.
    input->accepted_ = result == 1;
    input->window_ = nullptr;
    input->complete();
}

//==============================================================================
const common::ProgressBarContext TicketCreationCommand::overallProgressContextName_ { "overall" };
const std::vector<common::ProgressBarContext> TicketCreationCommand::progressContexts_ { "overall" };

TicketCreationCommand::TicketCreationCommand (const Ticket& ticket) : ticket_ (ticket) {}

TicketCreationCommand::~TicketCreationCommand() = default;

model::Command::Status TicketCreationCommand::start()
{
    // The input refers back to this command and its ticket, so the command has to outlive it.
    return waitForInput (std::make_unique<TicketCreationInput> (*this));
}

model::Command::Status TicketCreationCommand::showWarning (const juce::String& message)
{
    // The progress display ends before the window appears. Confirming the warning leads to
    // finish(), so a problem the user has been told about ends with statusFinished and not through
    // failed().
    endProgressDisplay();
    return waitForInput (UserInput::messageWindow (juce::MessageBoxIconType::WarningIcon, messages_ ("Title"), message,
                                                   words_ ("OK"), [this] { return finish(); }));
}

model::Command::Status TicketCreationCommand::finish()
{
    setStatus (statusFinished);
    return statusFinished;
}

model::Command::Status TicketCreationCommand::tickectDataReady (bool accepted)
{
    // Cancelling the form is a normal end, not a failure.
    if (! accepted)
        return finish();

    auto* helpdesk = common::ServiceLocator::instance().getServiceInstance<common::helpdesk::HelpdeskService> (
        common::helpdesk::HelpdeskService::serviceKey);
    if (helpdesk == nullptr)
        return failed ("No helpdesk service");

    // The URL is used only if the accompanying result is good; otherwise its message is shown and
    // nothing is sent.
    const auto [checked, url] = helpdesk->getCreationURL (ticket_);
    if (checked.failed())
        return showWarning (checked.getErrorMessage());

    // Kept for viewTicket(), which compares the host of the returned ticket URL with it.
    helpdeskHost_ = url.getDomain();
    auto* provider = getProgressBarProvider();
    // Without a provider there is no progress bar, and the null is passed on to the input below.
    auto* progressBar = provider != nullptr ? &provider->getProgressBar (overallProgressContextName_) : nullptr;
    if (progressBar != nullptr)
        progressBar->putMessage (messages_ ("Sending"));

    // The reply goes to ticketSubmitted() and a loading error to submissionError(); the one that
    // is called decides the next status.
    return waitForInput (std::make_unique<model::edition::URIInput> (
        url, true, juce::String(), [this] (const juce::MemoryBlock& reply) { return ticketSubmitted (reply); },
        [this] (const juce::String& error) { return submissionError (error); }, progressBar));
}

model::Command::Status TicketCreationCommand::ticketSubmitted (const juce::MemoryBlock& reply)
{
    // Looked up again instead of being kept from the previous step, because the request has run in
    // between.
    auto* helpdesk = common::ServiceLocator::instance().getServiceInstance<common::helpdesk::HelpdeskService> (
        common::helpdesk::HelpdeskService::serviceKey);
    if (helpdesk == nullptr)
        return failed ("No helpdesk service");

    const auto answer = juce::String::createStringFromData (reply.getData(), (int) reply.getSize());
    const auto created = helpdesk->parseSubmissionResult (answer, ticket_.emailAddress);
    // A refusal leaves the remembered texts alone, so the next form shows them again.
    if (created.result.failed())
        return showWarning (messages_ ("ServerError", created.result.getErrorMessage()));

    ticketUrl_ = created.ticketUrl;
    // Cleared only now that the reply has been accepted, so the next form starts empty.
    TicketCreationComponent::previousSubject_ = {};
    TicketCreationComponent::previousMessage_ = {};
    endProgressDisplay();
    // The first button leads to viewTicket() and the second to finish(); either way the command
    // ends.
    return waitForInput (UserInput::okCancelAlertWindow (juce::MessageBoxIconType::InfoIcon, messages_ ("Title"),
                                                         messages_ ("TicketCreated", created.trackingId),
                                                         messages_ ("ViewTicket"), messages_ ("Close"),
                                                         [this] { return viewTicket(); }, [this] { return finish(); }));
}

model::Command::Status TicketCreationCommand::submissionError (const juce::String& error)
{
    // The loader's text names the request with its parameters, which hold what the user wrote
    // and who the user is: the log gets the ticket's address without them, the user a plain
    // sentence.
    common::Logger::instance().log (common::Logger::Warning,
                                    "submissionError: " + common::LogRedaction::redact (common::LogRedaction::withoutQueries (error)));
    return showWarning (messages_ ("ServerError", common::UserMessageAccessor ("Helpdesk/Errors") ("ServerError")));
}

model::Command::Status TicketCreationCommand::viewTicket()
{
    // The page comes from the helpdesk's answer: open it only on the helpdesk's own host.
    const bool ownHost = helpdeskHost_.isNotEmpty() && ticketUrl_.getDomain().equalsIgnoreCase (helpdeskHost_);
    // The host test comes first, so the launcher is not called for a different host, a sub-domain
    // included. Requiring a non-empty host keeps two URLs without one from counting as equal.
    // Either failure only adds a log line and the command still finishes, since the ticket already
    // exists.
    if (! ownHost || ! UrlLauncher::open (ticketUrl_.toString (true)))
        common::Logger::instance().log (common::Logger::Warning,
                                        "viewTicket@87: Failed to open "
                                            + common::LogRedaction::redact (common::LogRedaction::withoutQueries (ticketUrl_.toString (true))));
    return finish();
}
} // namespace gui::helpdesk
