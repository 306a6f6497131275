/*
 * Drives AccountCreationWorkflow through a LegacyAPI pointed at a fake web server, so that both
 * the requests sent and the handling of the replies are tested. The fixture routes an accepting
 * reply for each request of the normal path; a test swaps single replies, then checks the step
 * result, the state counter, which runs from 0 to 4, and the requests the server recorded. Stages
 * have to run in order, and reach() performs the earlier ones so that a test can begin at the
 * stage it covers.
 */
#include "WebServiceFixture.h"

#include <VxEcosystem/AccountCreationWorkflow.h>

#include <gtest/gtest.h>

using namespace ecosystem;
using ecosystem::testing::LogCapture;
using Workflow = ecosystem::AccountCreationWorkflow;

namespace
{
// Packs the parser's edge cases into one list: element names vary because the attributes are what
// counts, Nowhere lacks countryHasStates, France appears twice with different contents, and one
// child of United States has no state attribute.
const char* const countriesXml = "<countries>"
                                 "<country countryName=\"France\" countryHasStates=\"0\"><s state=\"ignored\"/></country>"
                                 "<c countryName=\"United States\" countryHasStates=\"1\">"
                                 "<state state=\"Ohio\"/><x state=\"Texas\"/><y other=\"1\"/></c>"
                                 "<country countryName=\"Nowhere\"/>"
                                 "<country countryName=\"France\" countryHasStates=\"1\"><s state=\"Second\"/></country>"
                                 "</countries>";

class AccountCreationTest : public ::testing::Test
{
protected:
    // The two iev routes can be changed separately. In the tests below, a refusal on the pwdR
    // route gives InvalidEmail and one on the email route gives EmailAlreadyRegistered.
    AccountCreationTest()
    {
        VxCommonLibrary::use();
        api.setBaseURI (common::URIInfo (server.urlFor ("/ws/")));
        route ({ { "opt", "gac" } }, countriesXml);
        route ({ { "opt", "iev" }, { "pwdR", "dummy" } }, "Email not registered");
        route ({ { "opt", "iev" }, { "email", "jo@example.com" } }, "Email not registered");
        route ({ { "opt", "cnc" } }, "Customer OK");
        route ({ { "opt", "cna" } }, "Pending registration");
    }

    // Tests call this again with the same parameters to change a reply midway, even while a
    // workflow is in progress.
    void route (std::initializer_list<std::pair<const char*, const char*>> parameters, const juce::String& reply)
    {
        juce::StringPairArray query;
        for (const auto& [name, value] : parameters)
            query.set (name, value);
        server.addRoute ("GET", "/ws/api.php", query, testsupport::WebReply::text (reply));
    }

    // Counts the recorded requests by their opt parameter. A count of 0 proves that a step was
    // refused locally, before anything was sent.
    int requestsWith (const juce::String& opt) const
    {
        int count = 0;
        for (const auto& request : server.getRequests())
            count += request.params["opt"] == opt ? 1 : 0;
        return count;
    }

    // Valid personal data sitting on the lower limits: day 1, month 0 and year 1900 pass, while
    // day 0, month -1 and year 1899 are refused below. The two passwords share the MD5 form but
    // not the RSA form, so this step passes only if the confirmation is compared by MD5.
    static Workflow::Step2 step2()
    {
        Workflow::Step2 step;
        step.email = "jo@example.com";
        step.password = Password::fromForms ("md5", "rsa");
        step.firstName = "Jo";
        step.lastName = "Doe";
        step.birthDay = 1;
        step.birthMonth = 0;
        step.birthYear = 1900;
        step.passwordConfirmation = Password::fromForms ("md5", "other rsa form");
        return step;
    }

    static Workflow::Step3 step3 (const juce::String& country, const juce::String& state)
    {
        Workflow::Step3 step;
        // Copies just the Identity part shared by both steps, so the account stage repeats the
        // personal data of the stage before it.
        static_cast<Workflow::Identity&> (step) = step2();
        step.address1 = "1 Main St";
        step.city = "Paris";
        step.postcode = "75001";
        step.phone = "+33 1";
        step.country = country;
        step.state = state;
        step.newsletter = true;
        return step;
    }

    /** Runs the stages before the given state. */
    void reach (Workflow& workflow, int state)
    {
        // The conditions add up, so reach (workflow, 3) runs all three stages on a workflow that
        // must still be at 0. A failed ASSERT leaves this helper but not the calling test, which
        // goes on with the workflow where it stopped.
        if (state >= 1)
        {
            ASSERT_TRUE (workflow.start (Workflow::Step1 { "jo@example.com" }).ok);
        }
        if (state >= 2)
        {
            ASSERT_TRUE (workflow.start (step2()).ok);
        }
        if (state >= 3)
        {
            ASSERT_TRUE (workflow.start (step3 ("France", "")).ok);
        }
    }

    testsupport::FakeWebServer server;
    LegacyAPI api;
};

// With serverText left out, the check also demands that the result carries no server text, as for
// refusals made without asking the server.
void expectFailure (const Workflow::StepResult& result, const juce::String& code, const juce::String& serverText = {})
{
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.errorCode, code);
    EXPECT_EQ (result.serverText, serverText);
}
} // namespace

TEST_F (AccountCreationTest, TheStagesPassWithTheAcceptedReplies)
{
    Workflow workflow (api);
    EXPECT_EQ (workflow.getState(), 0);

    reach (workflow, 3);
    EXPECT_EQ (workflow.getState(), 3);
    // The credentials are already known to the workflow but stay hidden until state 4, when the
    // e-mail address has been confirmed.
    EXPECT_EQ (workflow.getEmail(), "");
    EXPECT_FALSE (workflow.getPassword().isValid());

    // Not validated yet: the stage may be tried again.
    route ({ { "opt", "iev" }, { "pwdR", "dummy" } }, "Email not registered");
    // The reply that let the first stage pass is a refusal here: the same text means the address
    // has not been confirmed yet.
    expectFailure (workflow.checkEmailValidation (step2()), Workflow::EmailNotValidated, "Email not registered");
    route ({ { "opt", "iev" }, { "pwdR", "dummy" } }, "Email validated, welcome");
    EXPECT_TRUE (workflow.checkEmailValidation (step2()).ok);
    EXPECT_EQ (workflow.getState(), 4);
    EXPECT_EQ (workflow.getEmail(), "jo@example.com");
    EXPECT_EQ (workflow.getPassword().getRSAForm(), "rsa");

    // The creation request carried the contact and the newsletter choice.
    bool created = false;
    // All the values must appear in one and the same request. The phone number has a plus and a
    // space, which would come back changed if the query were encoded wrongly, and pwdR must be the
    // password's RSA form, not the confirmation's.
    for (const auto& request : server.getRequests())
        created |= request.params["opt"] == "cna" && request.params["country"] == "France" && request.params["phone"] == "+33 1"
                   && request.params["pwdR"] == "rsa" && request.params["birthYear"] == "1900" && request.params["newsletter"] == "1";
    EXPECT_TRUE (created);
    // One load of the country list serves the whole workflow, through all stages.
    EXPECT_EQ (requestsWith ("gac"), 1);
}

TEST_F (AccountCreationTest, TheCountryListKeepsCountriesWithBothAttributes)
{
    Workflow workflow (api);
    reach (workflow, 1);
    const auto& countries = workflow.getCountries();
    // France and United States remain; Nowhere is dropped for its missing attribute, and the
    // second France adds no entry.
    ASSERT_EQ (countries.size(), 2u);
    EXPECT_FALSE (countries.at ("France").hasStates()); // the first entry of a name counts
    std::vector<juce::String> states;
    for (const auto& state : countries.at ("United States").states)
        states.push_back (state.name);
    // The child without a state attribute adds nothing, not even an empty name.
    EXPECT_EQ (states, (std::vector<juce::String> { "Ohio", "Texas" }));
}

TEST_F (AccountCreationTest, PersonalDataIsCheckedBeforeAnyRequest)
{
    struct Case
    {
        const char* what;
        std::function<void (Workflow::Step2&)> change;
        juce::String code;
    };
    // Each case spoils one rule of an otherwise valid step. The short password is set in both
    // fields, so that the confirmation matches and the length alone can be the reason.
    const Case cases[] = {
        { "4-character password", [] (auto& s) { s.password = Password ("abcd"); s.passwordConfirmation = Password ("abcd"); }, Workflow::InvalidPassword },
        { "no first name", [] (auto& s) { s.firstName = ""; }, Workflow::EmptyField },
        { "no last name", [] (auto& s) { s.lastName = ""; }, Workflow::EmptyField },
        { "day 0", [] (auto& s) { s.birthDay = 0; }, Workflow::InvalidBirthDate },
        { "month -1", [] (auto& s) { s.birthMonth = -1; }, Workflow::InvalidBirthDate },
        { "year 1899", [] (auto& s) { s.birthYear = 1899; }, Workflow::InvalidBirthDate },
        { "other confirmation", [] (auto& s) { s.passwordConfirmation = Password::fromForms ("other", "rsa"); }, Workflow::InvalidPasswordConfirmation },
    };

    Workflow workflow (api);
    reach (workflow, 1);
    for (const auto& c : cases)
    {
        // Starts from a fresh valid step, so one case's change can't leak into the next.
        auto step = step2();
        c.change (step);
        expectFailure (workflow.start (step), c.code);
        EXPECT_EQ (requestsWith ("cnc"), 0) << c.what;
        // A refused step leaves the counter alone, which is why one workflow can serve all the
        // cases.
        EXPECT_EQ (workflow.getState(), 1) << c.what;
    }

    // The server's refusal of the customer is a birth-date error with its text.
    route ({ { "opt", "cnc" } }, "Too young");
    expectFailure (workflow.start (step2()), Workflow::InvalidBirthDate, "Too young");
}

TEST_F (AccountCreationTest, RepliesAreComparedByTheirBeginningAndHtmlIsAServerError)
{
    struct Case
    {
        const char* reply;
        bool ok;
        juce::String code;
        juce::String serverText;
    };
    // A good beginning is enough, so text may follow it, but its case has to match. An html tag in
    // upper, lower or mixed case overrides even a good beginning, and the page is not passed on as
    // server text.
    const Case cases[] = {
        { "Email not registered", true, {}, {} },
        { "Email validated, thanks", true, {}, {} },
        { "email not registered", false, Workflow::InvalidEmail, "email not registered" },
        { "Email not registered<HTML><body>proxy</body></HTML>", false, Workflow::ServerError, {} },
        { "<!DOCTYPE html><Html>error</Html>", false, Workflow::ServerError, {} },
    };
    for (const auto& c : cases)
    {
        route ({ { "opt", "iev" }, { "pwdR", "dummy" } }, c.reply);
        // Needs a new workflow for each case, because an accepted reply moves the counter to 1 and
        // the e-mail stage would then be out of order.
        Workflow workflow (api);
        const auto result = workflow.start (Workflow::Step1 { "jo@example.com" });
        EXPECT_EQ (result.ok, c.ok) << c.reply;
        EXPECT_EQ (result.errorCode, c.code) << c.reply;
        EXPECT_EQ (result.serverText, c.serverText) << c.reply;
    }

    LogCapture log;
    route ({ { "opt", "iev" }, { "pwdR", "dummy" } }, "<html></html>");
    Workflow workflow (api);
    workflow.start (Workflow::Step1 { "jo@example.com" });
    EXPECT_TRUE (log.contains ("load@108: Server error: HTML received"));
}

TEST_F (AccountCreationTest, TheEmailStage)
{
    Workflow workflow (api);
    expectFailure (workflow.start (Workflow::Step1 { "not an address" }), Workflow::InvalidEmail);
    // The malformed address is refused before the server is asked about it.
    EXPECT_EQ (requestsWith ("iev"), 0);

    route ({ { "opt", "iev" }, { "email", "jo@example.com" } }, "Email registered");
    expectFailure (workflow.start (Workflow::Step1 { "jo@example.com" }), Workflow::EmailAlreadyRegistered, "Email registered");
    EXPECT_EQ (workflow.getState(), 0);

    // Stages out of order change nothing and send nothing.
    const auto before = server.getRequestCount();
    expectFailure (workflow.start (step2()), Workflow::InvalidState);
    expectFailure (workflow.start (step3 ("France", "")), Workflow::InvalidState);
    expectFailure (workflow.checkEmailValidation (step2()), Workflow::InvalidState);
    EXPECT_EQ (server.getRequestCount(), before);
}

TEST_F (AccountCreationTest, AMissingCountryListFailsTheEmailStageAndIsLoadedAgain)
{
    // Has to be set before the workflow exists, because the workflow starts loading the list in
    // the background when it is constructed.
    route ({ { "opt", "gac" } }, "");
    {
        Workflow workflow (api);
        expectFailure (workflow.start (Workflow::Step1 { "jo@example.com" }), Workflow::ServerError);
        // The list is needed before the address is checked, so its failure stops the stage ahead
        // of the iev request.
        EXPECT_EQ (requestsWith ("iev"), 0);

        route ({ { "opt", "gac" } }, countriesXml);
        // Waits for the failed load and the restarted one to reach the server.
        ASSERT_TRUE (server.waitForRequests (2));
        // The restarted load may have run before the list came back; a third one surely sees it.
        auto result = workflow.start (Workflow::Step1 { "jo@example.com" });
        if (! result.ok)
            result = workflow.start (Workflow::Step1 { "jo@example.com" });
        EXPECT_TRUE (result.ok);
    }

    // Destroying a workflow whose list was never collected waits for its worker.
    {
        Workflow workflow (api);
    }
    // The check is that the destructor above returns; a hang or a crash would be the failure.
    SUCCEED();
}

TEST_F (AccountCreationTest, TheAccountStageChecksTheAddress)
{
    struct Case
    {
        Workflow::Step3 step;
        juce::String code;
    };
    // Three steps with one field emptied each. The phone and the first address line are required,
    // while the second line may be empty and is used among the accepted steps below.
    auto noPhone = step3 ("France", "");
    noPhone.phone = "";
    auto noAddress = step3 ("France", "");
    noAddress.address1 = "";
    auto noSecondLine = step3 ("France", "");
    noSecondLine.address2 = "";
    // The state has to match a listed name exactly, so "ohio" fails where "Ohio" is in the list.
    // InvalidState here means the address's state; elsewhere the same code reports a stage run out
    // of order.
    const Case cases[] = {
        { noPhone, Workflow::EmptyField },
        { noAddress, Workflow::EmptyField },
        { step3 ("Atlantis", ""), Workflow::InvalidCountry },
        { step3 ("United States", "Utopia"), Workflow::InvalidState },
        { step3 ("United States", "ohio"), Workflow::InvalidState },
    };

    Workflow workflow (api);
    reach (workflow, 2);
    for (const auto& c : cases)
    {
        expectFailure (workflow.start (c.step), c.code);
        EXPECT_EQ (requestsWith ("cna"), 0);
    }

    // Accepted: a country with states and no state given, one of its states, any text for a
    // country without states.
    for (const auto& step : { step3 ("United States", ""), step3 ("United States", "Texas"), step3 ("France", "Anything"), noSecondLine })
    {
        // An accepted step moves its workflow on to state 3, so each one gets its own.
        Workflow again (api);
        reach (again, 2);
        EXPECT_TRUE (again.start (step).ok) << step.country << " " << step.state;
    }

    route ({ { "opt", "cna" } }, "Account exists");
    // The first workflow is still at state 2 after its refusals, so it can take one more attempt.
    expectFailure (workflow.start (step3 ("France", "")), Workflow::ServerError, "Account exists");
}

TEST_F (AccountCreationTest, InvalidAddressesAndUnreachableServers)
{
    // Calls load() directly, with no stage before it. The InvalidEmail passed in is not the code
    // that comes back: an unusable address gives UnexpectedError and a failed connection
    // ServerError.
    LogCapture log;
    Workflow workflow (api);
    expectFailure (workflow.load (common::URIInfo(), "OK", Workflow::InvalidEmail), Workflow::UnexpectedError);
    EXPECT_TRUE (log.contains ("load@98: Invalid uri:"));

    expectFailure (workflow.load (common::URIInfo ("http://127.0.0.1:1/ws/api.php?opt=iev&login=jo%40example.com"), "OK", Workflow::InvalidEmail),
                   Workflow::ServerError);
    EXPECT_TRUE (log.contains ("load@103: Server error:"));
    // The failure is logged without the user's e-mail address, searched for here in the encoded
    // form it has in the request.
    EXPECT_FALSE (log.contains ("jo%40example.com"));
}

TEST_F (AccountCreationTest, PagesMoveTheCounterAndSetTheCredentialsReadBackOnceConfirmed)
{
    Workflow workflow (api);
    EXPECT_EQ (&workflow.getWebService(), &api);

    workflow.lowerState();
    EXPECT_EQ (workflow.getState(), 0) << "never below 0";

    workflow.setEmail ("jo@example.com");
    workflow.setPassword (Password::fromForms ("md5", "rsa"));
    // Stored credentials read back as empty in each state before confirmation, although the
    // setters accepted them at state 0.
    for (const int state : { 1, 2, 3 })
    {
        workflow.setState (state);
        EXPECT_EQ (workflow.getEmail(), "") << state;
        EXPECT_FALSE (workflow.getPassword().isValid()) << state;
    }

    workflow.setState (4);
    EXPECT_EQ (workflow.getEmail(), "jo@example.com");
    EXPECT_EQ (workflow.getPassword().getMD5Form(), "md5");
    // Steps back by one, from 4 to 3, and stops at 0 as checked above.
    workflow.lowerState();
    EXPECT_EQ (workflow.getState(), 3);

    // The stage operations follow the counter as the pages leave it.
    expectFailure (workflow.start (Workflow::Step1 { "jo@example.com" }), Workflow::InvalidState);
}
