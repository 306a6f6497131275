/*
 * Runs the support ticket command from its form to the last message box against a fake web server
 * on this machine. Helpdesk registers the services the command looks up, launches it on a ticket
 * and pumps messages until it ends. As the dialogs are modal, a test first queues its answers in a
 * ModalDriver, in the order the boxes will appear, then calls run, then checks that all of them
 * were used. Results are read from the server's requests, the remembered preferences and texts,
 * the opened pages and the log.
 */
#include "DialogTestSupport.h"

#include <VxGUI/helpdesk/TicketCreation.h>

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/ServiceLocator.h>
#include <VxModel/ComponentModelService.h>
#include <VxModel/ExecutionContext.h>
#include <VxModel/ModelCommandRunner.h>
#include <VxModel/ParameterSet.h>

#include <testsupport/FakeWebServer.h>
#include <testsupport/FakeXdgOpen.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/TempFolder.h>
#include <gtest/gtest.h>

using gui::helpdesk::TicketCreationCommand;
using gui::helpdesk::TicketCreationComponent;
using testsupport::ModalDriver;
using testsupport::ModalView;
using testsupport::WebReply;

namespace
{
// The tests press buttons and compare boxes by these texts, so a change here has to be made there
// too. The {1} is where the ticket's number, the error or the page's address goes.
juce::String helpdeskMessages()
{
    return guitest::DialogTestEnvironment::userMessages (R"(
  <group id="Widget"><group id="Helpdesk">
    <string id="Title">Support ticket</string>
    <string id="Email">E-mail</string><string id="Name">Name</string>
    <string id="Subject">Subject</string><string id="Message">Message</string>
    <string id="AddLog">Add the log file</string><string id="AddLogTooltip">Helps us find the fault</string>
    <string id="Submit">Submit</string><string id="Sending">Sending the ticket...</string>
    <string id="ServerError">The helpdesk failed: {1}</string>
    <string id="TicketCreated">Your ticket {1} was created.</string>
    <string id="ViewTicket">View ticket</string><string id="Close">Close</string>
    <group id="Errors">
      <string id="Title">Please check the form</string>
      <string id="Email">no e-mail</string><string id="Name">no name</string>
      <string id="Subject">no subject</string><string id="Message">no message</string>
    </group>
  </group></group>
  <group id="Helpdesk"><group id="Errors"><string id="ServerError">It could not be reached.</string></group></group>
  <group id="Dialogs"><group id="WebPage">
    <string id="Title">Web page</string><string id="NotOpened">Open it yourself at this address: {1}</string>
  </group></group>
  <group id="Words"><string id="OK">OK</string><string id="Cancel">Cancel</string></group>)");
}

/** The services of the ticket command, a model with its runner and a fake helpdesk. */
struct Helpdesk : guitest::DialogTestEnvironment
{
    Helpdesk()
    {
        setUserMessages (helpdeskMessages());
        // These two are static and outlive a form, so without clearing them a test would start
        // with what an earlier one left behind.
        TicketCreationComponent::previousSubject_ = {};
        TicketCreationComponent::previousMessage_ = {};
        // Well below the 20000 that run waits, so a request that gets no answer ends as a failure
        // of the ticket and not of the wait.
        helpdesk.setTimeoutMs (5000);
        auto& locator = common::ServiceLocator::instance();
        // The last argument is false for services that are members here and die with this object,
        // and true for the loader factory, made with new and kept by nobody here.
        locator.registerServiceInstance<common::helpdesk::HelpdeskService> (common::helpdesk::HelpdeskService::serviceKey,
                                                                             &helpdesk, false);
        locator.registerServiceInstance<common::AsyncURILoaderFactory> (common::AsyncURILoaderFactory::serviceKey,
                                                                          new common::DefaultURILoaderFactory<true>(), true);
        locator.registerServiceInstance<gui::helpdesk::Preferences> (gui::helpdesk::Preferences::serviceKey, &preferences, false);
        locator.registerServiceInstance<model::ComponentModelService> (model::ComponentModelService::serviceKey, &components, false);
        view.setBounds (0, 0, 200, 200);
        components.registerComponentModel (&model, &view);
        // Lets the tests see when the command's progress ends in relation to its last box.
        model.setProgressBarProvider (&progress);
        runner.setEnabled (true);
        logFile = temp.getFolder().getChildFile ("orrinet.log");
        // Both the name and this one line come back in the test that looks at the posted
        // attachment. The line break at the end is why the content is trimmed there.
        logFile.replaceWithText ("log line\n");
    }

    /** Launches the command on a ticket as the application does; returns once it has ended. */
    int run (const common::helpdesk::HelpdeskService::Ticket& ticket)
    {
        // Stands for "not ended yet", which the wait below relies on: a command ending with this
        // very status would look as if it were still running.
        int status = -1;
        auto* context = new model::ExecutionContext (model, TicketCreationCommand::progressContexts_);
        context->launch<TicketCreationCommand> ({}, [&] (const TicketCreationCommand& command)
        {
            status = command.getStatus();
            // The callback gets a const command, while the ticket is fetched through a non-const
            // one. It is kept in a member so that a test can look at it after the command has
            // gone.
            sentTicket = const_cast<TicketCreationCommand&> (command).getTicket();
        }, ticket);
        // The command goes on in the message loop after the launch, so the loop has to run here
        // until the callback has set the status.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return status != -1; }, 20000));
        return status;
    }

    // Without an e-mail the form asks for one; with one it leaves that row out. Tests choose
    // between the two forms by this argument.
    common::helpdesk::HelpdeskService::Ticket ticketWithLog (const juce::String& email = {}) const
    {
        common::helpdesk::HelpdeskService::Ticket ticket;
        ticket.emailAddress = email;
        ticket.deviceNames = "Orvel";
        ticket.attachments.push_back ({ logFile, "text/plain" });
        return ticket;
    }

    static void fill (ModalView& view, const juce::String& email, const juce::String& name, const juce::String& subject,
                      const juce::String& message)
    {
        // The modal view is the dialog window, and the form is its content. Casting to references
        // makes a wrong kind of box throw instead of yielding a null pointer.
        auto& form = dynamic_cast<TicketCreationComponent&> (dynamic_cast<gui::DialogWindow&> (view.getComponent()).getContent());
        // The message comes last, so it is the last field typed into, and the Escape test counts
        // on the keyboard focus being there afterwards.
        const std::pair<juce::TextEditor*, juce::String> fields[] = {
            { &form.getEmailEditor(), email }, { &form.getNameEditor(), name },
            { &form.getSubjectEditor(), subject }, { &form.getMessageEditor(), message } };
        testsupport::InputInjector input;
        // A field is left alone if its text is empty or if it is not on screen, as the e-mail
        // field is when the ticket already has an address. So an empty argument means "leave as it
        // is", not "make empty".
        for (const auto& field : fields)
            if (field.first->isShowing() && field.second.isNotEmpty())
            {
                // The field may hold a remembered text, to which the typed one would otherwise be
                // added.
                field.first->clear();
                input.typeText (*field.first, field.second);
            }
    }

    static TicketCreationComponent& formOf (ModalView& view)
    {
        return dynamic_cast<TicketCreationComponent&> (dynamic_cast<gui::DialogWindow&> (view.getComponent()).getContent());
    }

    // Declared before the helpdesk service, whose initializer asks this server for its address;
    // members are initialized in the order they are declared.
    testsupport::FakeWebServer server;
    common::helpdesk::VelaruneHelpdeskService helpdesk { juce::URL (server.urlFor ("/hesk/")) };
    gui::helpdesk::Preferences preferences;
    model::DefaultComponentModelService components;

    /** Counts the times the command says its progress is over, as a progress window would hear. */
    struct EndCountingProvider : common::DefaultProgressBarProvider
    {
        // Set back to 0 by tests that run the command more than once and check it each time.
        int ends = 0;
        void progressEnded() override { ++ends; }
    } progress;
    model::ParameterSetModel model;
    model::ModelCommandRunner runner { model };
    juce::Component view;
    testsupport::TempFolder temp;
    juce::File logFile;
    common::helpdesk::HelpdeskService::Ticket sentTicket;
};

// The smallest page from which the service can read a ticket number; the tests expect that number
// in the last box and in the address of the ticket's page.
constexpr const char* createdPage = "<p>Ticket ID: <b>ABC-DEF-GHIJ</b></p>";
} // namespace

TEST (HelpdeskTicket, TheFormHasItsRowsAndNoEmailRowWhenTheTicketHasOne)
{
    Helpdesk env;
    // Set before the form is made, as the form takes the remembered name when it is constructed.
    env.preferences.name_.set ("Remembered");
    auto withEmail = env.ticketWithLog ("ada@example.com");
    TicketCreationComponent form (withEmail);
    EXPECT_EQ (form.getWidth(), 600);
    EXPECT_EQ (form.getHeight(), 400);
    EXPECT_FALSE (form.isEmailRequested());
    // The field is not just hidden but has no parent, so it takes up no place in the layout.
    EXPECT_FALSE (form.getEmailEditor().isShowing() || form.getEmailEditor().getParentComponent() != nullptr);
    // The label is inset by 2 from the margin of 20: it starts at 20 + 2 and is 600 - 2 * 22 = 556
    // wide. The message editor below fills the margins, from 20 and 560 wide.
    EXPECT_EQ (form.getNameLabel().getBounds(), juce::Rectangle<int> (22, 22, 556, 20));
    EXPECT_EQ (form.getNameEditor().getText(), "Remembered");
    EXPECT_TRUE (form.getAddLogToggle().getToggleState());
    // Counted up from the bottom edge, which gives 326.
    EXPECT_EQ (form.getAddLogToggle().getY(), 400 - 20 - 32 - 24 + 2);
    EXPECT_EQ (form.getMessageEditor().getX(), 20);
    EXPECT_EQ (form.getMessageEditor().getWidth(), 560);

    // An e-mail of blanks counts as none, and is shown as it was given.
    auto blanks = env.ticketWithLog ("   ");
    TicketCreationComponent asking (blanks);
    EXPECT_TRUE (asking.isEmailRequested());
    EXPECT_EQ (asking.getEmailEditor().getText(), "   ");
    // The e-mail row pushes the name down by 48, from 22 to 70.
    EXPECT_EQ (asking.getNameLabel().getY(), 22 + 48);
}

TEST (HelpdeskTicket, AnEmptySubmitListsEveryFaultInOneAlertAndKeepsTheForm)
{
    Helpdesk env;
    ModalDriver driver;
    driver.answer().click ("Submit");
    // The faults are joined in the order of the form's rows. After the alert the same form is up
    // again, so the next answer goes to the form.
    driver.answer().then ([] (ModalView& view)
    {
        EXPECT_EQ (view.getTitle(), "Please check the form");
        EXPECT_EQ (view.getMessage(), "no e-mail, no name, no subject, no message");
    }).click ("OK");
    // Back in the form, only the message is missing now.
    driver.answer().then ([] (ModalView& view) { Helpdesk::fill (view, "ada@example.com", "Ada", "Hum", {}); }).click ("Submit");
    // This time one fault is left, so the fields filled in the step before have kept their texts
    // through the alert.
    driver.answer().then ([] (ModalView& view) { EXPECT_EQ (view.getMessage(), "no message"); }).click ("OK");
    // The form returns after the second alert as well and would stay open, so it takes one more
    // answer for the command to end.
    driver.answer().close();

    // The status is the same whether a ticket was sent, failed or was given up, so it only shows
    // that the command ended; the checks after it tell the outcomes apart.
    EXPECT_EQ (env.run (env.ticketWithLog()), model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (env.server.getRequestCount(), 0);
    // The typed name and e-mail are remembered even though nothing was sent.
    EXPECT_EQ (env.preferences.email_.get(), "ada@example.com");
    EXPECT_EQ (env.preferences.name_.get(), "Ada");
    // Closed without its buttons: the remembered texts stay as they were.
    EXPECT_TRUE (TicketCreationComponent::previousSubject_.isEmpty());
}

TEST (HelpdeskTicket, ASubmittedTicketIsPostedWithItsLogAndItsPageOpened)
{
    Helpdesk env;
    env.server.addRoute ("POST", "/hesk/submit_ticket.php", {}, WebReply::text (createdPage));
    ModalDriver driver;
    // The blanks around the address are deliberate: the ticket gets it trimmed, while the
    // preference keeps it as typed.
    driver.answer().then ([] (ModalView& view) { Helpdesk::fill (view, " ada@example.com ", "Ada", "Hum", "It hums."); })
        .click ("Submit");
    driver.answer().then ([&env] (ModalView& view)
    {
        // The number was read out of the server's page, so this box also shows that the reply was
        // understood.
        EXPECT_EQ (view.getMessage(), "Your ticket ABC-DEF-GHIJ was created.");
        EXPECT_EQ (env.progress.ends, 1) << "the last word comes after the progress";
    }).click ("View ticket");

    EXPECT_EQ (env.run (env.ticketWithLog()), model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_TRUE (TicketCreationComponent::previousSubject_.isEmpty()) << "a created ticket is not offered again";
    EXPECT_TRUE (TicketCreationComponent::previousMessage_.isEmpty());

    const auto requests = env.server.getRequests();
    // Stops here if the count is wrong, as the lines below use the first element.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    // Only the beginning is compared, because the boundary between the parts follows it.
    EXPECT_TRUE (requests[0].getHeader ("Content-Type").startsWith ("multipart/form-data"));
    juce::StringArray parts;
    // Each part becomes "name|filename|content", so that one comparison covers all three and a
    // failure can print the whole list.
    for (const auto& part : requests[0].formParts)
        parts.add (part.name + "|" + part.filename + "|" + part.content.toString().trim());
    EXPECT_TRUE (parts.contains ("attachment[1]|orrinet.log|log line")) << parts.joinIntoString (", ");
    EXPECT_EQ (env.sentTicket.emailAddress, "ada@example.com");
    EXPECT_EQ (env.sentTicket.subjectText, "Hum");

    ASSERT_EQ (env.getLauncher().opened.size(), 1u);
    // The page lies on the same host as the helpdesk; the test with a page elsewhere shows what
    // happens otherwise.
    EXPECT_TRUE (env.getLauncher().opened[0].startsWith (env.server.urlFor ("/hesk/ticket.php")));
    EXPECT_TRUE (env.getLauncher().opened[0].contains ("track=ABC-DEF-GHIJ"));
    EXPECT_EQ (env.preferences.email_.get(), " ada@example.com ");
}

TEST (HelpdeskTicket, WithTheToggleOffNothingIsAttached)
{
    Helpdesk env;
    env.server.addRoute ("POST", "/hesk/submit_ticket.php", {}, WebReply::text (createdPage));
    ModalDriver driver;
    driver.answer().then ([] (ModalView& view)
    {
        Helpdesk::fill (view, {}, "Ada", "Hum", "It hums.");
        // Sends the notification as a click would, so that listeners of the toggle hear of the
        // change.
        Helpdesk::formOf (view).getAddLogToggle().setToggleState (false, juce::sendNotification);
    }).click ("Submit");
    driver.answer().click ("Close");

    EXPECT_EQ (env.run (env.ticketWithLog ("ada@example.com")), model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());
    const auto requests = env.server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    // Empty altogether, not just without the log: with nothing attached, the subject and the
    // message do not travel as form parts either.
    EXPECT_TRUE (requests[0].formParts.empty());
    EXPECT_TRUE (env.sentTicket.attachments.empty());
    // Close ends the command without opening the ticket's page, although one was created.
    EXPECT_TRUE (env.getLauncher().opened.empty());
}

TEST (HelpdeskTicket, AnUnusableReplyOrARefusedConnectionShowsAPlainErrorAndKeepsTheTypedText)
{
    Helpdesk env;
    struct Case { WebReply reply; bool refused; };
    // Three ways to get no ticket number: an empty page, a page without a number, and a connection
    // closed without a reply. Only for the last is the full text of the box checked.
    const Case cases[] = { { WebReply::text ({}), false }, { WebReply::text ("<p>Thanks</p>"), false }, { WebReply::closed(), true } };
    for (const auto& c : cases)
    {
        // All cases use the same path, so the route of the case before has to go first.
        env.server.clearRoutes();
        env.server.addRoute ("POST", "/hesk/submit_ticket.php", {}, c.reply);
        // A failed ticket leaves its texts here. Without clearing them, the checks at the end of a
        // round could pass on what the round before had stored.
        TicketCreationComponent::previousSubject_ = {};
        TicketCreationComponent::previousMessage_ = {};
        ModalDriver driver;
        driver.answer().then ([] (ModalView& view) { Helpdesk::fill (view, {}, "Ada", "Hum", "It hums."); }).click ("Submit");
        juce::String shown;
        env.progress.ends = 0;
        driver.answer().then ([&shown, &env] (ModalView& view)
        {
            EXPECT_EQ (view.getTitle(), "Support ticket");
            EXPECT_EQ (env.progress.ends, 1) << "the last word comes after the progress";
            shown = view.getMessage();
        }).click ("OK");
        EXPECT_EQ (env.run (env.ticketWithLog ("ada@example.com")), model::Command::statusFinished);
        EXPECT_TRUE (driver.runUntilAnswered());

        EXPECT_TRUE (shown.startsWith ("The helpdesk failed: ")) << shown;
        // The prefix alone would satisfy the check before, so this one asks for a reason after it.
        EXPECT_GT (shown.length(), juce::String ("The helpdesk failed: ").length());
        // Neither the request's address nor what it carries.
        EXPECT_FALSE (shown.containsIgnoreCase ("http") || shown.contains ("127.0.0.1") || shown.contains ("hesk")) << shown;
        if (c.refused)
        {
            // The reason comes from the message table and not from the network layer, whose own
            // wording could name the address.
            EXPECT_EQ (shown, "The helpdesk failed: It could not be reached.");
        }

        // What was typed waits in the next form.
        EXPECT_EQ (TicketCreationComponent::previousSubject_, "Hum");
        EXPECT_EQ (TicketCreationComponent::previousMessage_, "It hums.");
    }
}

TEST (HelpdeskTicket, AFailedTicketIsLoggedOnceWithItsAddressButNotWhatItCarries)
{
    Helpdesk env;
    const auto address = env.server.urlFor ("/hesk/submit_ticket.php");
    struct Case { const char* what; WebReply reply; };
    const Case cases[] = { { "refused", WebReply::closed() }, { "server error", WebReply::withStatus (500) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        env.server.clearRoutes();
        env.server.addRoute ("POST", "/hesk/submit_ticket.php", {}, c.reply);
        // Made anew in each round, so that the count of failure lines below covers one case only.
        guitest::LogRecorder warnings (common::Logger::Warning);
        guitest::LogRecorder errors (common::Logger::Error);
        ModalDriver driver;
        // Subject and message share no searched word, "Humming" in one and "hums" in the other, so
        // a leak of either shows by itself.
        driver.answer().then ([] (ModalView& view) { Helpdesk::fill (view, {}, "Ada", "Humming amp", "It hums at night."); }).click ("Submit");
        driver.answer().click ("OK");
        EXPECT_EQ (env.run (env.ticketWithLog ("ada@example.com")), model::Command::statusFinished);
        EXPECT_TRUE (driver.runUntilAnswered());

        int failures = 0;
        // Other warnings may occur as well; only those with this prefix count as the report of the
        // failure, and there has to be exactly one.
        for (const auto& line : warnings.getLines())
            if (line.startsWith ("submissionError: "))
            {
                ++failures;
                EXPECT_TRUE (line.contains (address)) << line;
                // A question mark right after the address would mean that the query was logged
                // with it.
                EXPECT_FALSE (line.contains (address + "?")) << line;
            }
        EXPECT_EQ (failures, 1);
        // The words of the user are looked for in both levels together, as a leak may come from a
        // line other than the failure's own.
        auto lines = warnings.getLines();
        for (const auto& line : errors.getLines())
            lines.push_back (line);
        // The comparison minds upper and lower case, so the name "Ada" and the address "ada@" are
        // both listed, the latter also as it looks when encoded in a URL.
        for (const auto& line : lines)
            for (const auto* secret : { "Humming", "hums", "Ada", "ada%40", "ada@" })
                EXPECT_FALSE (line.contains (secret)) << line;
    }
}

TEST (HelpdeskTicket, CancelRemembersSubjectAndMessageForTheNextForm)
{
    Helpdesk env;
    ModalDriver driver;
    // Cancel stores subject and message for later, unlike closing the window or pressing Escape,
    // which leave the stored texts alone.
    driver.answer().then ([] (ModalView& view) { Helpdesk::fill (view, {}, "Ada", "Hum", "It hums."); }).click ("Cancel");
    EXPECT_EQ (env.run (env.ticketWithLog ("ada@example.com")), model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (TicketCreationComponent::previousSubject_, "Hum");
    EXPECT_EQ (env.preferences.name_.get(), "Ada");

    // A second run makes a new form from a new ticket, so the texts found in it can only come from
    // what the first one stored.
    driver.answer().then ([] (ModalView& view)
    {
        auto& form = Helpdesk::formOf (view);
        EXPECT_EQ (form.getSubjectEditor().getText(), "Hum");
        EXPECT_EQ (form.getMessageEditor().getText(), "It hums.");
        EXPECT_EQ (form.getNameEditor().getText(), "Ada");
    }).close();
    EXPECT_EQ (env.run (env.ticketWithLog ("ada@example.com")), model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());
    // Covers both runs: neither Cancel nor closing sends anything.
    EXPECT_EQ (env.server.getRequestCount(), 0);
}

/** Escape closes the form as it closes the other dialogs, from a field too, as its close
    button does: nothing is sent, and the remembered texts stay as they were. */
TEST (HelpdeskTicket, EscapeClosesTheFormFromAFieldAsItsCloseButtonDoes)
{
    Helpdesk env;
    ModalDriver driver;
    bool closed = false;
    driver.answer().then ([] (ModalView& view) { Helpdesk::fill (view, {}, "Ada", "Hum", "It hums."); })
        .then ([&] (ModalView& view)
        {
            // Without the focus in a field, Escape would be tried on the window only, which is not
            // the case this test is for.
            ASSERT_TRUE (Helpdesk::formOf (view).getMessageEditor().hasKeyboardFocus (false));
            // Turns null when the window is deleted, so the wait can go on asking about a window
            // that may vanish meanwhile.
            juce::Component::SafePointer<juce::Component> window (&view.getComponent());
            view.pressEscape();
            // Either sign of closing will do: the window is gone, or it is no longer modal. The
            // false makes JUCE look through the whole stack of modal components and not just at
            // the foremost.
            closed = testsupport::runMessageLoopUntil ([&] { return window == nullptr || ! window->isCurrentlyModal (false); }, 5000);
            // Left open: closed as the user then would, so that the test ends.
            if (! closed && window != nullptr)
                view.close();
        });
    EXPECT_EQ (env.run (env.ticketWithLog ("ada@example.com")), model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_TRUE (closed) << "Escape left the form open";
    EXPECT_TRUE (TicketCreationComponent::previousSubject_.isEmpty());
    EXPECT_EQ (env.server.getRequestCount(), 0);
}

TEST (HelpdeskTicket, ATicketPageOnAnotherHostIsNotOpened)
{
    Helpdesk env;
    // Replaces only the reading of the reply. The request still goes to the fake server, but its
    // page is ignored and the created ticket always points to another host.
    struct ForeignPage : common::helpdesk::VelaruneHelpdeskService
    {
        using VelaruneHelpdeskService::VelaruneHelpdeskService;
        CreationResult parseSubmissionResult (const juce::String&, const juce::String&) override
        {
            return { juce::Result::ok(), "ABC-DEF-GHIJ", juce::URL ("https://elsewhere.example/ticket?token=secret") };
        }
    } foreign { juce::URL (env.server.urlFor ("/hesk/")) };
    // Takes the place of the service that Helpdesk registered under the same key, so it must be
    // done before the command runs.
    common::ServiceLocator::instance().registerServiceInstance<common::helpdesk::HelpdeskService> (
        common::helpdesk::HelpdeskService::serviceKey, &foreign, false);
    env.server.addRoute ("POST", "/hesk/submit_ticket.php", {}, WebReply::text (createdPage));

    guitest::LogRecorder warnings (common::Logger::Warning);
    ModalDriver driver;
    driver.answer().then ([] (ModalView& view) { Helpdesk::fill (view, {}, "Ada", "Hum", "It hums."); }).click ("Submit");
    driver.answer().click ("View ticket");
    EXPECT_EQ (env.run (env.ticketWithLog ("ada@example.com")), model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());
    // The user asked for the page, so an empty list shows that the command itself refused the
    // foreign host.
    EXPECT_TRUE (env.getLauncher().opened.empty());
    // The logged address stops before the query, which holds the token; the loop below makes sure
    // that no other warning carries it.
    EXPECT_TRUE (warnings.contains ("viewTicket@87: Failed to open https://elsewhere.example/ticket"));
    for (const auto& line : warnings.getLines())
        EXPECT_FALSE (line.contains ("secret")) << line;
}

/** The page of a created ticket names it and the user's e-mail address in its query. When it
    cannot be opened, the box gives the user the whole address, to open it by hand; no line of
    the log holds more than the page. */
TEST (HelpdeskTicket, ATicketPageThatCannotOpenIsLoggedWithoutItsQuery)
{
    Helpdesk env;
    gui::DefaultUrlLauncher launcher;
    // The recording launcher of the environment would accept any page, so the real one takes its
    // place here to meet a system that has no browser.
    common::ServiceLocator::instance().registerServiceInstance<gui::UrlLauncher> (gui::UrlLauncher::serviceKey, &launcher, false);
    testsupport::FakeXdgOpen noBrowser (testsupport::FakeXdgOpen::Behaviour::missing);
    env.server.addRoute ("POST", "/hesk/submit_ticket.php", {}, WebReply::text (createdPage));
    // The page without its query: the part a log line may name, and the part the box has to go on
    // from.
    const auto page = env.server.urlFor ("/hesk/ticket.php");

    guitest::LogRecorder warnings (common::Logger::Warning);
    guitest::LogRecorder information (common::Logger::Information);
    ModalDriver driver;
    driver.answer().then ([] (ModalView& view) { Helpdesk::fill (view, {}, "Ada", "Hum", "It hums."); }).click ("Submit");
    driver.answer().click ("View ticket");
    juce::String shown;
    // A third box, which appears only because the page could not be opened; its text is kept for
    // the checks after the run.
    driver.answer().then ([&shown] (ModalView& view) { shown = view.getMessage(); }).click ("OK");
    EXPECT_EQ (env.run (env.ticketWithLog ("ada@example.com")), model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());

    // The question mark shows that the box carries the query as well, unlike the log.
    EXPECT_TRUE (shown.startsWith ("Open it yourself at this address: " + page + "?")) << shown;
    // Inside a query the @ of the address is written as %40.
    EXPECT_TRUE (shown.contains ("ada%40example.com")) << shown;

    juce::StringArray naming;
    // Both levels are searched together, since the page may be named in either.
    auto lines = warnings.getLines();
    for (const auto& line : information.getLines())
        lines.push_back (line);
    for (const auto& line : lines)
    {
        // Lines naming the page are gathered so that they can be counted, and printed if the count
        // is wrong.
        if (line.contains (page))
            naming.add (line);
        EXPECT_FALSE (line.contains (page + "?")) << line;
        // Each line is searched, not only those with the page, for the user's address, any encoded
        // @ and the ticket's number.
        for (const auto* secret : { "ada", "%40", "ABC-DEF-GHIJ" })
            EXPECT_FALSE (line.contains (secret)) << line;
    }
    // The launcher's warning, the box's line and the ticket's own warning.
    EXPECT_EQ (naming.size(), 3) << naming.joinIntoString ("\n");
}
