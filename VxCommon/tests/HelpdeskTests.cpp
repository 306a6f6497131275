/*
 * Drives the help desk client against a fake web server and checks both the requests it sends and
 * how it reads the answers. The fixture pushes a service scope holding a message library whose
 * texts name the chosen error, so that a test can compare plain strings, and pops that scope
 * afterwards. A test usually adds routes, builds a service and a ticket, calls the service, and
 * then inspects the requests the server recorded. Routes must be added before the call that needs
 * them. The last test stands outside the fixture, because it only varies the environment variable
 * and the developer mode, both shared by the whole process.
 */
#include <VxCommon/Helpdesk.h>
#include <VxCommon/Logger.h>
#include <VxCommon/Observer.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>

using common::helpdesk::HelpdeskService;
using common::helpdesk::HelpdeskSettings;
using common::helpdesk::VelaruneHelpdeskService;
using testsupport::WebReply;
using testsupport::WebRequestRecord;

namespace
{
class Helpdesk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each error id shows as "<id>!" so the tests see which one was chosen.
        juce::String xml ("<strings><group id=\"Helpdesk\"><group id=\"Errors\">");
        for (auto* id : { "Name", "Email", "Subject", "Message", "ServerError", "InvalidServerResponse", "FailedToLogin" })
            xml << "<string id=\"" << id << "\">" << id << "!</string>";
        xml << "</group></group></strings>";
        // The library is held by a unique_ptr until it has loaded, so a failed assertion, which
        // returns at once, still frees it. Once released it has to be owned by the locator.
        auto library = std::make_unique<common::DefaultUserMessageLibrary>();
        ASSERT_TRUE (library->load ({ juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()) }));
        // The scope is pushed before the registration, so that TearDown's popScope takes the
        // test's message library away again.
        common::ServiceLocator::instance().pushScope();
        common::ServiceLocator::instance().registerServiceInstance<common::UserMessageLibrary> (
            common::UserMessageLibrary::serviceKey, library.release(), true);
        // The form test expects this version back as "3.1.4" in the field custom4.
        common::RuntimeEnvironment::instance().setVersion (common::VersionNumber (3, 1, 4));
    }

    void TearDown() override { common::ServiceLocator::instance().popScope(); }

    // The address passed to the constructor takes precedence over settings.baseUrl, so even
    // default settings reach the fake server. A test that wants baseUrl to count must build the
    // service from the settings alone, as the configuration test does.
    VelaruneHelpdeskService makeService (HelpdeskSettings settings = {})
    {
        VelaruneHelpdeskService service (juce::URL (server.urlFor ("/hesk/")), settings);
        service.setTimeoutMs (5000);
        return service;
    }

    // Passes every check as it stands, so a test can spoil one field and know which error must
    // follow. The blanks around the name, address, subject and message are deliberate: the form
    // must carry them trimmed.
    static HelpdeskService::Ticket validTicket()
    {
        HelpdeskService::Ticket ticket;
        ticket.userName = "  Ada  ";
        ticket.emailAddress = " ada@example.com ";
        ticket.deviceNames = "Orvel, Lunet";
        ticket.subjectText = " No sound ";
        ticket.messageText = " It stopped. ";
        return ticket;
    }

    // The recorded body is a block of bytes without a promised terminating zero, so its size is
    // passed along.
    static juce::String bodyOf (const WebRequestRecord& request)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (request.body.getData()), (int) request.body.getSize());
    }

    // GoogleTest builds a new fixture for each test, so routes and recorded requests do not carry
    // over from one test to the next.
    testsupport::FakeWebServer server;
};
} // namespace

// Starts each case from a valid ticket and changes it. The first case empties the whole ticket and
// leaves a blank name, so all four required fields are bad and "Name!" shows which check comes
// first. Blank text counts as missing, and an address needs more than an @ sign: "ada@example." is
// refused.
TEST_F (Helpdesk, ChecksTheTicketFieldsInOrder)
{
    auto service = makeService();
    struct Case { std::function<void (HelpdeskService::Ticket&)> change; const char* error; };
    const Case cases[] = {
        { [] (auto& t) { t = {}; t.userName = "   "; }, "Name!" }, // the name is checked first
        { [] (auto& t) { t.emailAddress = "   "; }, "Email!" },
        { [] (auto& t) { t.emailAddress = "ada.example.com"; }, "Email!" },
        { [] (auto& t) { t.emailAddress = "ada@example."; }, "Email!" },
        { [] (auto& t) { t.subjectText = "\t"; }, "Subject!" },
        { [] (auto& t) { t.messageText = ""; }, "Message!" },
    };
    for (const auto& c : cases)
    {
        auto ticket = validTicket();
        c.change (ticket);
        // The same check has to guard both ways in: getCreationURL returns an empty URL with the
        // error, and create returns the same error.
        const auto [result, url] = service.getCreationURL (ticket);
        EXPECT_EQ (result.getErrorMessage(), c.error);
        EXPECT_TRUE (url.isEmpty());
        EXPECT_EQ (service.create (ticket).result.getErrorMessage(), c.error);
    }
    // No case may get as far as the network, so the checks have to run before the form is posted.
    EXPECT_EQ (server.getRequestCount(), 0);
}

TEST_F (Helpdesk, PostsTheFormFieldsInOrderAndReadsTheTrackingId)
{
    // The answer holds two well-formed tracking ids. The first one must win, so ZZZ-ZZZ-ZZZZ must
    // not appear in the result.
    server.addRoute ("POST", "/hesk/submit_ticket.php", {},
                     WebReply::text ("<p>Your ticket has been submitted.</p><p>Ticket ID: <b>ABC-DEF-GHIJ</b></p>"
                                     "<p>Ticket ID: <b>ZZZ-ZZZ-ZZZZ</b></p>"));
    auto service = makeService();
    const auto created = service.create (validTicket());
    ASSERT_TRUE (created.result.wasOk()) << created.result.getErrorMessage();
    EXPECT_EQ (created.trackingId, "ABC-DEF-GHIJ");
    // toString (false) leaves the parameters out, so the page address and the parameters are
    // compared separately.
    EXPECT_EQ (created.ticketUrl.toString (false), server.urlFor ("/hesk/ticket.php"));
    EXPECT_EQ (created.ticketUrl.getParameterNames(), juce::StringArray ({ "track", "e" }));
    // The link keeps the address as it was typed, blanks included, while the posted form has it
    // trimmed.
    EXPECT_EQ (created.ticketUrl.getParameterValues(), juce::StringArray ({ "ABC-DEF-GHIJ", " ada@example.com " }));

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_TRUE (requests[0].getHeader ("Content-Type").startsWith ("application/x-www-form-urlencoded"));
    // The body is split by hand into two parallel lists because order matters and "submit" occurs
    // twice, as first and last field. A map keyed by name would lose both facts.
    juce::StringArray names, values;
    for (const auto& field : juce::StringArray::fromTokens (bodyOf (requests[0]), "&", ""))
    {
        names.add (juce::URL::removeEscapeChars (field.upToFirstOccurrenceOf ("=", false, false)));
        // Plus signs are turned into blanks before the percent escapes are decoded, so an escaped
        // plus (%2B) would remain a plus.
        values.add (juce::URL::removeEscapeChars (field.fromFirstOccurrenceOf ("=", false, false).replace ("+", " ")));
    }
    EXPECT_EQ (names, juce::StringArray ({ "submit", "name", "email", "email2", "priority", "subject", "message", "custom1", "custom2",
                                           "custom3", "custom4", "question", "hx", "hy", "category", "token", "submit" }));
    // The checks below address values by position, so the test stops here if the number of fields
    // is different.
    ASSERT_EQ (values.size(), 17);
    EXPECT_EQ (values[0], "1");
    EXPECT_EQ (values[1], "Ada");
    EXPECT_EQ (values[2], "ada@example.com");
    EXPECT_EQ (values[3], "ada@example.com");
    EXPECT_EQ (values[5], "No sound");
    EXPECT_EQ (values[6], "It stopped.");
    EXPECT_EQ (values[7], "Orvel, Lunet");
    // The first check ties the field to the service's own description. The second tests that
    // description against JUCE, so that an empty text could not pass both.
    EXPECT_EQ (values[8], VelaruneHelpdeskService::describeOperatingSystem());
    EXPECT_TRUE (values[8].startsWith (juce::SystemStats::getOperatingSystemName()));
    EXPECT_EQ (values[10], "3.1.4");
    EXPECT_EQ (values[11], HelpdeskSettings().antiSpamAnswer);
    // The token differs from one request to the next, so only its form can be tested: 32
    // lower-case hexadecimal digits.
    EXPECT_EQ (values[15].length(), 32);
    EXPECT_TRUE (values[15].containsOnly ("0123456789abcdef"));
    EXPECT_EQ (values[16], "Submit ticket");

    // A fresh token for every request.
    const auto first = service.getCreationURL (validTicket()).second.getParameterValues()[15];
    // Parameter 15 of the creation URL is the token, at the same position as in the posted body. A
    // field inserted before it would shift this index as well as those above.
    const auto second = service.getCreationURL (validTicket()).second.getParameterValues()[15];
    EXPECT_NE (first, second);
}

// An attachment changes the encoding of the whole form from urlencoded to multipart, while the
// ordinary fields stay the same 17.
TEST_F (Helpdesk, AttachesTheLogAsAMultipartForm)
{
    testsupport::TempFolder temp;
    const auto log = temp.writeFile ("LogFile.txt", "line one\n");
    server.addRoute ("POST", "/hesk/submit_ticket.php", {}, WebReply::text ("Ticket ID: <b>A1B-C2D-E3F4</b>"));

    auto ticket = validTicket();
    ticket.attachments.push_back ({ log, "text/plain" });
    auto service = makeService();
    const auto created = service.create (ticket);
    EXPECT_EQ (created.trackingId, "A1B-C2D-E3F4");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_TRUE (requests[0].getHeader ("Content-Type").startsWith ("multipart/form-data"));
    // Points into the local copy of the requests, so it is valid only as long as that vector lives
    // and is not changed.
    const testsupport::WebFormPart* attachment = nullptr;
    juce::StringArray names;
    for (const auto& part : requests[0].formParts)
    {
        names.add (part.name);
        // Attachments are numbered from 1, so the first file is sent as "attachment[1]".
        if (part.name == "attachment[1]")
            attachment = &part;
    }
    ASSERT_NE (attachment, nullptr) << names.joinIntoString (",");
    EXPECT_EQ (attachment->filename, "LogFile.txt");
    EXPECT_EQ (attachment->contentType, "text/plain");
    EXPECT_EQ (attachment->content.toString(), "line one\n");
    EXPECT_EQ (names.size(), 18); // 17 fields, "submit" twice, and the file
}

// An id counts only directly after "Ticket ID: <b>" and in the form 3-3-4, such as ABC-DEF-GHIJ.
// The closing tag is not needed. A line break inside the id or a last group of three characters
// spoils it. A bad candidate does not end the search: after AB-CDE-FGHIJ, which is 2-3-5, the
// reader goes on and finds KLM-NOP-QRST.
TEST_F (Helpdesk, ReadsOnlyTheBoldTrackingIdAndReportsEmptyAnswers)
{
    auto service = makeService();
    struct Case { const char* answer; const char* id; const char* error; };
    const Case cases[] = {
        { "Ticket ID: <b>ABC-DEF-GHIJ", "ABC-DEF-GHIJ", "" },
        { "xx Ticket ID: <b>123-456-7890</b> Ticket ID: <b>AAA-BBB-CCCC</b>", "123-456-7890", "" },
        { "Ticket ID: ABC-DEF-GHIJ", "", "InvalidServerResponse!" },
        { "Ticket ID: <b>ABC-D\nF-GHIJ", "", "InvalidServerResponse!" },
        { "Ticket ID: <b>AB-CDE-FGHIJ Ticket ID: <b>KLM-NOP-QRST", "KLM-NOP-QRST", "" },
        { "Ticket ID: <b>ABC-DEF-GHI", "", "InvalidServerResponse!" },
    };
    for (const auto& c : cases)
    {
        const auto result = service.parseSubmissionResult (c.answer, "a@b.cd");
        EXPECT_EQ (result.trackingId, c.id) << c.answer;
        EXPECT_EQ (result.result.getErrorMessage(), c.error) << c.answer;
    }

    // Answers of any length are read in one pass.
    const auto longAnswer = juce::String::repeatedString ("Ticket ID: <b>", 5000) + juce::String::repeatedString ("x", 60000) + "Ticket ID: <b>ABC-DEF-GHIJ";
    // The text opens with 5000 markers that lead to no id, 70,000 characters in all, followed by
    // 60,000 characters of filler. The one real id stands at the very end, so the reader has to
    // get past every false start.
    EXPECT_EQ (service.parseSubmissionResult (longAnswer, "a@b.cd").trackingId, "ABC-DEF-GHIJ");

    server.addRoute ("POST", "/hesk/submit_ticket.php", {}, WebReply::text ("   \n"));
    // An answer of nothing but white space is reported as a server error, the same as a closed
    // connection below. InvalidServerResponse is for answers that have text but no id.
    EXPECT_EQ (service.create (validTicket()).result.getErrorMessage(), "ServerError!");
    server.addRoute ("POST", "/hesk/submit_ticket.php", {}, WebReply::closed());
    EXPECT_EQ (service.create (validTicket()).result.getErrorMessage(), "ServerError!");
}

// Deletion takes two requests: a login whose answer sets a session cookie, then the delete request
// carrying that cookie. The login counts as successful when it is answered with a redirect, so the
// client must look at the 302 itself and not follow it.
TEST_F (Helpdesk, DeletesThroughTheAdministrationPagesWithTheLoginCookie)
{
    server.addRoute ("POST", "/hesk/admin/index.php", {},
                     WebReply::withStatus (302).withHeader ("Location", "/hesk/admin/admin_main.php").withHeader ("Set-Cookie", "HESK=s3ss10n"));
    // The redirect's target exists, so a client that followed it would get a page and show up as a
    // third request.
    server.addRoute ("/hesk/admin/admin_main.php", WebReply::text ("followed"));
    server.addRoute ("POST", "/hesk/admin/delete_tickets.php", {}, WebReply::text ("deleted"));

    HelpdeskSettings settings;
    // The service address is not part of the login checks below; it travels in a second cookie
    // next to the session cookie.
    settings.serviceEmail = "svc@example.com";
    auto service = makeService (settings);
    const auto result = service.remove ("ABC-DEF-GHIJ");
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u); // the redirect is not followed
    EXPECT_EQ (requests[0].params["user"], "WebService");
    EXPECT_EQ (requests[0].params["pass"], HelpdeskSettings().servicePassword);
    EXPECT_EQ (requests[0].params["remember_user"], "AUTOLOGIN");
    EXPECT_EQ (requests[0].params["a"], "do_login");
    EXPECT_EQ (requests[1].path, "/hesk/admin/delete_tickets.php");
    // Sent as "svc%40example.com": the fake server decodes percent escapes in header values.
    EXPECT_EQ (requests[1].getHeader ("Cookie"), "HESK=s3ss10n; hesk_myemail = svc%40example.com");
    EXPECT_EQ (requests[1].params["track"], "ABC-DEF-GHIJ");
    EXPECT_EQ (requests[1].params["delete_ticket"], "1");
    EXPECT_EQ (requests[1].params["token"].length(), 32);
}

// A login needs both the 302 status and a cookie, and each of the first two cases leaves one of
// them out.
TEST_F (Helpdesk, ARefusedLoginOrAMissingAccountFailsToLogin)
{
    server.addRoute ("POST", "/hesk/admin/index.php", {}, WebReply::text ("login page").withHeader ("Set-Cookie", "HESK=x"));
    auto service = makeService();
    EXPECT_EQ (service.remove ("ABC-DEF-GHIJ").getErrorMessage(), "FailedToLogin!"); // 200, even with a cookie

    server.addRoute ("POST", "/hesk/admin/index.php", {}, WebReply::withStatus (302).withHeader ("Location", "/x"));
    EXPECT_EQ (service.remove ("ABC-DEF-GHIJ").getErrorMessage(), "FailedToLogin!"); // no cookie
    // After a failed login the delete page must not be requested at all.
    EXPECT_EQ (server.getRequestCount ("/hesk/admin/delete_tickets.php"), 0);

    HelpdeskSettings noAccount;
    // An empty password means there is no account, even though the user name still has its
    // default. The service gives up without sending anything, and the earlier logins are cleared
    // first so that the count can show it.
    noAccount.servicePassword = {};
    server.clearRequests();
    EXPECT_EQ (makeService (noAccount).remove ("ABC-DEF-GHIJ").getErrorMessage(), "FailedToLogin!");
    EXPECT_EQ (server.getRequestCount(), 0);

    // The login worked but the deletion got no answer.
    server.addRoute ("POST", "/hesk/admin/index.php", {}, WebReply::withStatus (302).withHeader ("Set-Cookie", "HESK=y"));
    server.addRoute ("POST", "/hesk/admin/delete_tickets.php", {}, WebReply::closed());
    // This result also depends on the newest login route replacing the two earlier ones. With
    // either of those the answer would be "FailedToLogin!" and the delete route would not be
    // reached.
    EXPECT_EQ (service.remove ("ABC-DEF-GHIJ").getErrorMessage(), "ServerError!");
}

TEST_F (Helpdesk, SettingsComeFromTheConfigurationSection)
{
    // The configuration has no help desk section yet, so the values read here are the built-in
    // defaults.
    common::ConfigurationFile config ("remote");
    auto defaults = HelpdeskSettings::fromConfiguration (config);
    EXPECT_EQ (defaults.serviceUser, "WebService");
    EXPECT_EQ (defaults.servicePassword, "Wq7pBt3BoEr1PlAf");

    auto& section = config.getSection (HelpdeskSettings::sectionName);
    section.getElement ("url").addTextElement (server.urlFor ("/other/"));
    section.getElement ("service-password").addTextElement ("changed");
    section.getElement ("anti-spam-answer").addTextElement ("Q1w2E");
    const auto settings = HelpdeskSettings::fromConfiguration (config);
    EXPECT_EQ (settings.baseUrl, server.urlFor ("/other/"));
    EXPECT_EQ (settings.servicePassword, "changed");
    // The section gives no user name, so that one setting keeps its default while its neighbours
    // change. Each setting falls back separately.
    EXPECT_EQ (settings.serviceUser, "WebService");
    EXPECT_EQ (settings.antiSpamAnswer, "Q1w2E");

    // Built from the settings alone, unlike makeService, so the configured address decides where
    // the form goes.
    VelaruneHelpdeskService service (settings);
    EXPECT_EQ (service.getCreationURL (validTicket()).second.toString (false), server.urlFor ("/other/submit_ticket.php"));
}

TEST (HelpdeskSettingsTest, TheEnvironmentsAddressServesOnlyInDeveloperModeAndOnlyWhenSafe)
{
    // The last column tells whether a log line mentioning the help desk is expected. An address
    // that is taken is logged, and so is one that is refused; an empty one is passed over
    // silently, as is any address outside developer mode.
    struct Case { bool developer; const char* address; const char* expected; bool logged; };
    const Case cases[] = {
        { false, "http://127.0.0.1:8080/helpdesk/", "https://helpdesk.velarune.com/", false }, // an installed program
        { true, "http://127.0.0.1:8080/helpdesk/", "http://127.0.0.1:8080/helpdesk/", true },
        { true, "https://desk.example.com/", "https://desk.example.com/", true },
        { true, "http://desk.example.com/", "https://helpdesk.velarune.com/", true }, // plain http elsewhere: refused
        { true, "", "https://helpdesk.velarune.com/", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        common::RuntimeEnvironment::instance().setDeveloperMode (c.developer);
        ::setenv ("VX_HELPDESK_URL", c.address, 1);
        juce::StringArray lines;
        // The observer writes into a list local to this pass of the loop, so it is registered just
        // before the call and unregistered before the checks.
        common::ObserverFunction<common::Logger::Event> observer ([&] (const common::Logger::Event& event) { lines.add (event.message); });
        common::Logger::instance().registerObserver (&observer);
        HelpdeskSettings settings;
        settings.applyDeveloperAddress();
        common::Logger::instance().unregisterObserver (&observer);
        EXPECT_EQ (settings.baseUrl, c.expected);
        // Only lines containing "helpdesk" in lower case count, so unrelated messages cannot upset
        // the result.
        EXPECT_EQ (lines.joinIntoString ("\n").contains ("helpdesk"), c.logged) << lines.joinIntoString ("\n");
    }
    ::unsetenv ("VX_HELPDESK_URL");
    // The variable and the mode belong to the whole process and would leak into later tests. The
    // loop uses EXPECT and not ASSERT, so a failed case still gets to this reset.
    common::RuntimeEnvironment::instance().setDeveloperMode (false);
}
