/*
 * Drives the sign-up dialog, its confirmation page and the welcome page as a user would, against a
 * fake server. Running a dialog blocks, so a test first queues on a ModalDriver one answer for
 * each window it expects, in the order the windows open, and then starts the dialog. Afterwards it
 * compares the windows recorded, the requests the server received and the workflow's state. In
 * those records index 0 is the dialog itself, and the boxes and confirmation pages it opened
 * follow.
 */
#include "AccountTestSupport.h"

#include <VxEcosystemGUI/AccountCreationConfirmationComponent.h>
#include <VxEcosystemGUI/AccountCreationDialogComponent.h>
#include <VxEcosystemGUI/LoginManager.h>

#include <VxGUI/dialogs/DialogFrames.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>
#include <testsupport/WindowManager.h>
#include <testsupport/XWindows.h>

#include <algorithm>

using accounttest::AccountEnvironment;
using accounttest::choose;
using accounttest::findIn;
using ecosystemgui::AccountCreationConfirmationComponent;
using ecosystemgui::AccountCreationDialogComponent;
using ecosystemgui::LoginManager;
using testsupport::ModalDriver;
using testsupport::ModalView;
using Workflow = ecosystem::AccountCreationWorkflow;

namespace
{
// Gives a birth year as the list shows it. It is counted back from the clock because the page
// builds its list from the current year: a fixed year would drop out of the list as time passes.
juce::String thisYearMinus (int years)
{
    return juce::String (juce::Time::getCurrentTime().getYear() - years);
}

/** A workflow on the fake server whose start check passed (counter 1). */
struct SignUpFixture
{
    SignUpFixture()
    {
        // Checked with EXPECT, not ASSERT, because a failed ASSERT returns from its function
        // without a value, which a constructor does not allow.
        const auto started = workflow.start (Workflow::Step1 { "new@example.com" });
        EXPECT_TRUE (started.ok) << started.errorCode;
    }

    // The order of these members matters: the environment exists before the service is created,
    // and the service before the workflow that refers to it. They are destroyed in the reverse
    // order.
    AccountEnvironment env;
    std::unique_ptr<ecosystem::VelaruneWebService> service = ecosystem::createWebService();
    Workflow workflow { *service };
};

/** Puts the dialog on its second page as an accepted first page leaves it. */
void toStepTwo (AccountCreationDialogComponent& dialog, Workflow& workflow)
{
    // Filled by hand because the first page never runs here. The address request later carries
    // this data too, which is why a test can expect the first name "Ada" in it. The text fields of
    // the first page itself stay empty.
    dialog.stepOneData_.email = "new@example.com";
    dialog.stepOneData_.password = ecosystem::Password ("secret1");
    dialog.stepOneData_.firstName = "Ada";
    dialog.stepOneData_.lastName = "Lovelace";
    dialog.stepOneData_.birthDay = 5;
    dialog.stepOneData_.birthMonth = 3;
    dialog.stepOneData_.birthYear = 1990;
    // The workflow's state and the visible page have to agree: state 2 belongs to the address
    // page, and the tests expect it to be still 2 after a refusal.
    workflow.setState (2);
    dialog.stepOne_->setVisible (false);
    dialog.stepTwo_->setVisible (true);
}

// Makes a script step that types over a combo box without choosing from its list, so a text the
// list lacks can be entered. No change notification is sent, so the page does not react to the
// typing itself.
ModalDriver::Action setText (const juce::String& comboName, const juce::String& text)
{
    return [comboName, text] (ModalView& view)
    {
        auto* combo = findIn<juce::ComboBox> (view.getComponent(), comboName);
        // A failed assertion here leaves this lambda, not the test: the rest of the script still
        // runs, but the test is marked as failed.
        ASSERT_NE (combo, nullptr);
        combo->setText (text, juce::dontSendNotification);
    };
}

bool isRed (const juce::TextEditor& editor)
{
    // A field without an outline colour of its own reports the look-and-feel's, so this is true
    // just when the colour in effect is pure red.
    return editor.findColour (juce::TextEditor::outlineColourId) == juce::Colours::red;
}

/** The id, else the name, of the component with the keyboard; empty when none has it. */
juce::String focusedField()
{
    auto* component = juce::Component::getCurrentlyFocusedComponent();
    if (component == nullptr)
        return {};
    return component->getComponentID().isNotEmpty() ? component->getComponentID() : component->getName();
}
} // namespace

/** The refusals of the account page: the box says why, names the missing fields as the page
    shows them, and the first of them has the keyboard once the box was answered. */
TEST (AccountCreationStepOne, RefusedFieldsShowTheirErrorAndSendNothing)
{
    // One fixture serves all the cases, because a refusal leaves nothing behind: no request is
    // sent and the state stays 1. If a case did send something, the count of requests would be
    // wrong for it and for the cases after it.
    SignUpFixture f;
    struct Case
    {
        const char* name;
        const char* firstName;
        const char* lastName;
        const char* password;
        const char* confirmation;
        const char* day;   // chosen; null: none
        const char* month; // chosen; null: none
        bool year;
        const char* error;
        const char* focused; // the field with the keyboard after the box; null: not checked
    };
    // The expected text is the error, then on a new line the labels of the missing fields, joined
    // by a comma. The birth date counts as one field in the text, yet the keyboard goes to the
    // very box that lacks a choice: with no month the box says "Birth date" and "BirthMonth" is
    // focused.
    const Case cases[] = {
        { "4-character password", "Ada", "Lovelace", "abcd", "abcd", "5", "March", true, "Bad password.", nullptr },
        { "no first name", "", "Lovelace", "secret1", "secret1", "5", "March", true, "Empty field.\nFirst name", "FirstName" },
        { "no names", "", "", "secret1", "secret1", "5", "March", true, "Empty field.\nFirst name, Last name", "FirstName" },
        { "no last name", "Ada", "", "secret1", "secret1", "5", "March", true, "Empty field.\nLast name", "LastName" },
        { "no day", "Ada", "Lovelace", "secret1", "secret1", nullptr, "March", true, "Bad birth date.\nBirth date", "BirthDay" },
        { "no month", "Ada", "Lovelace", "secret1", "secret1", "5", nullptr, true, "Bad birth date.\nBirth date", "BirthMonth" },
        { "no year", "Ada", "Lovelace", "secret1", "secret1", "5", "March", false, "Bad birth date.\nBirth date", "BirthYear" },
        { "other confirmation", "Ada", "Lovelace", "secret1", "secret2", "5", "March", true, "Passwords differ.", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
        juce::String focused;
        ModalDriver driver;
        auto& answer = driver.answer();
        // An empty name is left untyped, so the field stays as the page created it.
        if (juce::String (c.firstName).isNotEmpty())
            answer.typeInto ("FirstName", c.firstName);
        if (juce::String (c.lastName).isNotEmpty())
            answer.typeInto ("LastName", c.lastName);
        answer.typeInto ("Password", c.password).typeInto ("ConfirmPassword", c.confirmation);
        if (c.day != nullptr)
            answer.then (choose ("BirthDay", c.day));
        if (c.month != nullptr)
            answer.then (choose ("BirthMonth", c.month));
        if (c.year)
            answer.then (choose ("BirthYear", thisYearMinus (13)));
        // The click opens the refusal box, which the second answer deals with, and the next step
        // runs once that box has gone. That makes it the moment to read where the keyboard went.
        // The page is still open then, so the script has to close it.
        answer.click ("Next > ")
            .then ([&focused] (ModalView&) { focused = focusedField(); })
            .close();
        driver.answer().click ("OK");

        // Closing the dialog gives 0; finishing the last page gives 1, as the resend test shows.
        EXPECT_EQ (LoginManager::runDialog (dialog, "Create an account"), 0);
        EXPECT_TRUE (driver.runUntilAnswered());
        // An ASSERT, since the lines below index the second record, which would not exist had no
        // box come.
        ASSERT_EQ (driver.getRecords().size(), 2u);
        EXPECT_EQ (driver.getRecords()[1].title, "Your account");
        EXPECT_EQ (driver.getRecords()[1].message, c.error);
        if (c.focused != nullptr)
        {
            EXPECT_EQ (focused, c.focused) << "has the keyboard once the box was answered";
        }
        EXPECT_EQ (f.env.requests ("cnc").size(), 0u);
        EXPECT_EQ (f.workflow.getState(), 1);
        // The outline has to follow each name alone: with just the last name missing, the first
        // name must not be red, and a missing day must leave both names unmarked.
        EXPECT_EQ (isRed (*dialog.stepOne_->firstName_), juce::String (c.firstName).isEmpty());
        EXPECT_EQ (isRed (*dialog.stepOne_->lastName_), juce::String (c.lastName).isEmpty());
    }
}

TEST (AccountCreationStepOne, TheServersRefusalIsShownWithoutItsMarkup)
{
    SignUpFixture f;
    // Replaces the reply to the request of the first page, so the page's own checks pass and the
    // refusal comes from the server.
    f.env.route ({ { "opt", "cnc" } }, "<b>Too young</b>");
    AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
    ModalDriver driver;
    driver.answer()
        .typeInto ("FirstName", "Ada")
        .typeInto ("LastName", "Lovelace")
        .typeInto ("Password", "secret1")
        .typeInto ("ConfirmPassword", "secret1")
        .then (choose ("BirthDay", "5"))
        .then (choose ("BirthMonth", "March"))
        .then (choose ("BirthYear", thisYearMinus (14)))
        .click ("Next > ")
        .close();
    driver.answer().click ("OK");

    EXPECT_EQ (LoginManager::runDialog (dialog, "Create an account"), 0);
    EXPECT_TRUE (driver.runUntilAnswered());
    ASSERT_EQ (driver.getRecords().size(), 2u);
    // The reply is appended to the page's error text with a colon and a space, after its tags were
    // removed. The error text keeps its full stop, hence the ".:" in the middle.
    EXPECT_EQ (driver.getRecords()[1].message, "Bad birth date.: Too young");
    const auto sent = f.env.requests ("cnc");
    ASSERT_EQ (sent.size(), 1u);
    // The month goes out as a plain number counted from 1, without a leading zero: March is "3".
    EXPECT_EQ (sent[0].params["birthMonth"], "3");
    // Although a request went out this time, the refusal must not move the workflow on.
    EXPECT_EQ (f.workflow.getState(), 1);
}

TEST (AccountCreationStepOne, BuildsItsFieldsAndTheBirthYearsFromTheMessages)
{
    const int year = juce::Time::getCurrentTime().getYear();
    struct Case { const char* fromNow; const char* count; std::vector<int> years; };
    // The first number says how many years back the list starts, the second how many more years
    // follow. So 13 and 2 give three years, 13 and 0 give one, and a count of -1 gives an empty
    // list. Text that is no number acts as 0, so "x" and "y" leave just the current year.
    const Case cases[] = {
        { "13", "2", { year - 13, year - 14, year - 15 } },
        { "13", "0", { year - 13 } },
        { "13", "-1", {} },
        { "x", "y", { year } },
    };
    for (const auto& c : cases)
    {
        // Built anew for each case and before the dialog, because the dialog's page fills its year
        // list while it is constructed.
        AccountEnvironment env (c.fromNow, c.count);
        ecosystem::LegacyAPI api;
        Workflow workflow (api);
        AccountCreationDialogComponent dialog ("ada@example.com", workflow);
        auto& page = *dialog.stepOne_;
        std::vector<int> years;
        for (int i = 0; i < page.birthYear_->getNumItems(); ++i)
        {
            // The id of an item is the year itself, so the selected id can be used as the birth
            // year without reading the text back.
            years.push_back (page.birthYear_->getItemId (i));
            EXPECT_EQ (page.birthYear_->getItemText (i), juce::String (page.birthYear_->getItemId (i)));
        }
        EXPECT_EQ (years, c.years) << c.fromNow << " " << c.count;

        EXPECT_EQ (page.birthDay_->getNumItems(), 31);
        // Indexes count from 0 while days and month ids count from 1: index 30 is day 31, and
        // index 11 is December with the id 12. A combo box keeps the id 0 for "nothing selected",
        // so the months could not start there.
        EXPECT_EQ (page.birthDay_->getItemText (30), "31");
        EXPECT_EQ (page.birthMonth_->getNumItems(), 12);
        EXPECT_EQ (page.birthMonth_->getItemText (0), "January");
        EXPECT_EQ (page.birthMonth_->getItemId (11), 12);
        EXPECT_EQ (page.birthMonth_->getItemText (11), "December");
        EXPECT_EQ (page.email_->getText(), "ada@example.com");
        // The address is shown but cannot be edited here, as it was given to the dialog from
        // outside.
        EXPECT_FALSE (page.email_->isEnabled());
        EXPECT_EQ (page.password_->getPasswordCharacter(), (juce::juce_wchar) 0x25cf);
        EXPECT_EQ (page.passwordConfirmation_->getPasswordCharacter(), (juce::juce_wchar) 0x25cf);
        // Rows of 20 px every 25 px below the title, fields at x 200.
        EXPECT_EQ (page.lastName_->getBounds(), juce::Rectangle<int> (200, 80, 350, 20));
        // Three rows below the last name: 80 + 3 * 25 = 155. The box ends at x 490, inside the 550
        // where the name fields end.
        EXPECT_EQ (page.birthYear_->getBounds(), juce::Rectangle<int> (380, 155, 110, 20));
    }
}

TEST (AccountCreationStepTwo, ChecksItsAddressAfterTheConfirmationPage)
{
    struct Case
    {
        const char* name;
        const char* country;   // chosen from the list
        const char* stateText; // typed over the state box; null: left as it is
        bool confirm;
        const char* error;     // null: accepted
    };
    // A country without states is accepted with the state left empty. For a country that has a
    // list the typed text must be in it, so "Atlantis" is refused, and this happens after the user
    // pressed Create on the confirmation page, not before it.
    const Case cases[] = {
        { "cancelled", "France", nullptr, false, nullptr },
        { "country without states", "France", nullptr, true, nullptr },
        { "listed state", "United States", "Texas", true, nullptr },
        { "unlisted state", "United States", "Atlantis", true, "Bad state." },
    };
    for (const auto& c : cases)
    {
        // New for each case, unlike in the refusals of the first page, because an accepted address
        // moves the workflow on and leaves a request behind.
        SignUpFixture f;
        AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
        toStepTwo (dialog, f.workflow);

        ModalDriver driver;
        auto& answer = driver.answer().typeInto ("Address1", "1 Main St").typeInto ("Zip", "75001").typeInto ("City", "Paris");
        if (c.country != nullptr)
            answer.then (choose ("Country", c.country));
        // Comes after the country on purpose: choosing a country refills the state box, which
        // would undo a text typed earlier.
        if (c.stateText != nullptr)
            answer.then (setText ("State", c.stateText));
        answer.typeInto ("Phone", "+33 1").click ("Next > ").close();
        driver.answer().click (c.confirm ? "Create" : "Cancel");
        // A third window comes just for a refused state, so its answer is queued just there.
        if (c.error != nullptr)
            driver.answer().click ("OK");

        EXPECT_EQ (LoginManager::runDialog (dialog, "Create an account"), 0) << c.name;
        EXPECT_TRUE (driver.runUntilAnswered()) << c.name;
        const auto& records = driver.getRecords();
        // The dialog and the confirmation page make two records; the error box adds a third.
        ASSERT_EQ (records.size(), c.error != nullptr ? 3u : 2u) << c.name;
        EXPECT_EQ (records[1].title, "Check your details") << c.name;
        if (c.error != nullptr)
        {
            EXPECT_EQ (records[2].title, "Your address") << c.name;
            EXPECT_EQ (records[2].message, c.error) << c.name;
        }

        // An address is accepted when the user confirmed it and the page found no error. In that
        // case one request is sent, the state goes from 2 to 3 and the third page shows; otherwise
        // nothing is sent and the state stays 2.
        const bool accepted = c.confirm && c.error == nullptr;
        const auto sent = f.env.requests ("cna");
        ASSERT_EQ (sent.size(), accepted ? 1u : 0u) << c.name;
        EXPECT_EQ (f.workflow.getState(), accepted ? 3 : 2) << c.name;
        EXPECT_EQ (dialog.stepThree_->isVisible(), accepted) << c.name;
        if (accepted)
        {
            // For France the request still carries the "state" parameter's value as an empty text,
            // since nothing was chosen or typed.
            EXPECT_EQ (sent[0].params["state"], c.stateText != nullptr ? c.stateText : "") << c.name;
            // The data of the first page travels with the address in this request.
            EXPECT_EQ (sent[0].params["firstName"], "Ada") << c.name;
            EXPECT_EQ (dialog.stepTwoData_.city, "Paris") << c.name;
            EXPECT_EQ (dialog.stepTwoData_.country, c.country) << c.name;
        }
    }
}

/** Next on the address page checks the page's own fields before anything else comes: a
    missing one is named in the page's box, no confirmation page comes and nothing is sent, and
    the first missing field has the keyboard, so that what the user types next fills it; once
    it is filled, Next goes on to the confirmation page. */
TEST (AccountCreationStepTwo, NextRefusesTheMissingFieldsOfThePageAndGivesTheFirstTheKeyboard)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> empty; // the text fields left empty
        bool country;                   // a country chosen
        const char* error;
        const char* focused; // the control with the keyboard after the box
        const char* typed;   // typed then, key by key, into whatever has the keyboard; null: nothing
    };
    // Empty text fields are reported before the country: in the third case the country is missing
    // too, yet the box names just "Zip, City, Phone". The country gets its own error once the text
    // fields are filled. That last case types nothing, because its focused control is a combo box
    // and not a text field.
    const Case cases[] = {
        { "no phone", { "Phone" }, true, "Empty field.\nPhone", "Phone", "+33 1" },
        { "no zip and no phone", { "Zip", "Phone" }, true, "Empty field.\nZip, Phone", "Zip", "75001" },
        { "only the address", { "Zip", "City", "Phone" }, false, "Empty field.\nZip, City, Phone", "Zip", "75001" },
        { "no country", {}, false, "Bad country.\nCountry", "Country", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SignUpFixture f;
        AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
        toStepTwo (dialog, f.workflow);
        // Compares the texts through juce::String, since comparing two const char pointers would
        // compare addresses.
        const auto isEmpty = [&c] (const char* field)
        { return std::find_if (c.empty.begin(), c.empty.end(), [&] (const char* e) { return juce::String (e) == field; }) != c.empty.end(); };

        // Declared outside the script, whose steps write to them while the dialog runs, so that
        // they can be checked after it has closed.
        juce::String focused, got;
        bool phoneRed = false;
        ModalDriver driver;
        auto& answer = driver.answer();
        const std::pair<const char*, const char*> fields[] = { { "Address1", "1 Main St" }, { "Zip", "75001" }, { "City", "Paris" } };
        for (const auto& [field, text] : fields)
            if (! isEmpty (field))
                answer.typeInto (field, text);
        if (c.country)
            answer.then (choose ("Country", "France"));
        if (! isEmpty ("Phone"))
            answer.typeInto ("Phone", "+33 1");
        // This first Next is refused. The focus and the outline are read right after its box was
        // answered, before the rest of the script fills the missing fields.
        answer.click ("Next > ")
            .then ([&] (ModalView&)
            {
                focused = focusedField();
                phoneRed = isRed (*dialog.stepTwo_->phone_);
            });
        // The keys are sent without naming a field, so the text lands wherever the keyboard really
        // is. Typing into a named field would pass even if the page had focused another one.
        if (c.typed != nullptr)
            answer
                .then ([typed = juce::String (c.typed)] (ModalView& view)
                {
                    // Sends one key press per character, so "+33 1" makes five. Each carries the
                    // character as its text as well as its key code, which the text editor needs
                    // to insert it.
                    for (auto ch = typed.getCharPointer(); ! ch.isEmpty();)
                    {
                        const auto character = ch.getAndAdvance();
                        view.pressKey (juce::KeyPress ((int) character, {}, character));
                    }
                })
                .then ([&] (ModalView& view)
                {
                    // Without such a field the text stays empty, and the comparison after the
                    // dialog fails.
                    if (auto* field = view.findTextEditor (c.focused))
                        got = field->getText();
                });
        // The rest filled as a user would, the page goes on to the confirmation page.
        for (const auto& [field, text] : fields)
            if (isEmpty (field) && juce::String (field) != c.focused)
                answer.typeInto (field, text);
        if (! c.country)
            answer.then (choose ("Country", "France"));
        // The focused field is left out, here and in the loop above, because the key presses have
        // already filled it. With Zip and Phone missing, the keys fill Zip and this line fills
        // Phone.
        if (isEmpty ("Phone") && juce::String (c.focused) != "Phone")
            answer.typeInto ("Phone", "+33 1");
        answer.click ("Next > ").close();
        // The answers follow the order of the windows: OK for the refusal of the first Next,
        // Cancel for the confirmation page that the second Next opens.
        driver.answer().click ("OK");
        driver.answer().click ("Cancel");

        EXPECT_EQ (LoginManager::runDialog (dialog, "Create an account"), 0);
        EXPECT_TRUE (driver.runUntilAnswered());
        const auto& records = driver.getRecords();
        ASSERT_EQ (records.size(), 3u);
        EXPECT_EQ (records[1].title, "Your address");
        EXPECT_EQ (records[1].message, c.error);
        EXPECT_EQ (focused, c.focused) << "has the keyboard once the box was answered";
        if (c.typed != nullptr)
        {
            EXPECT_EQ (got, c.typed) << "what was typed landed in " << c.focused;
        }
        EXPECT_EQ (phoneRed, isEmpty ("Phone"));
        EXPECT_EQ (records[2].title, "Check your details") << "the page filled goes on";
        // The second Next did reach the confirmation page, but Cancel there must send nothing and
        // keep the address page and state 2.
        EXPECT_EQ (f.env.requests ("cna").size(), 0u);
        EXPECT_EQ (f.workflow.getState(), 2);
        EXPECT_TRUE (dialog.stepTwo_->isVisible());
    }
}

TEST (AccountCreationStepTwo, TheStateBoxFollowsTheChosenCountry)
{
    SignUpFixture f;
    AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
    auto& page = *dialog.stepTwo_;
    ASSERT_EQ (page.country_->getNumItems(), 2);
    EXPECT_EQ (page.country_->getItemText (0), "France");
    EXPECT_EQ (page.country_->getItemText (1), "United States");
    EXPECT_FALSE (page.state_->isEnabled()) << "no country chosen yet";

    // The ids count from 1, so 2 is "United States". The notification is synchronous, which lets
    // the page fill the state box before the next line looks at it.
    page.country_->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (page.state_->isEnabled());
    ASSERT_EQ (page.state_->getNumItems(), 2);
    EXPECT_EQ (page.state_->getItemText (0), "Ohio");
    EXPECT_EQ (page.state_->getItemId (1), 2);

    page.country_->setSelectedId (1, juce::sendNotificationSync);
    // The box is enabled for a listed country even when it has no states to offer. The list must
    // also be emptied, or the states of the country chosen before would remain.
    EXPECT_TRUE (page.state_->isEnabled());
    EXPECT_EQ (page.state_->getNumItems(), 0);

    // A typed country that is not in the list disables the box again, as when none is chosen.
    page.country_->setText ("Atlantis", juce::sendNotificationSync);
    EXPECT_FALSE (page.state_->isEnabled());
}

TEST (AccountCreationStepThree, ResendOpensThePageEachTimeAndNextWantsTheConfirmedAddress)
{
    SignUpFixture f;
    AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
    dialog.stepOneData_.email = "new@example.com";
    // Puts the dialog on its third page by hand: the state, the visible page and the e-mail
    // address have to match what the first two pages would have left.
    f.workflow.setState (3);
    dialog.stepOne_->setVisible (false);
    dialog.stepThree_->setVisible (true);
    // There is no way back from here, because the address page has already been accepted.
    EXPECT_FALSE (dialog.stepThree_->getPreviousButton().isVisible());

    ModalDriver driver;
    // The first Next finds the address unconfirmed and is refused. Setting the server's flag then
    // plays the user following the link in the mail, and the second Next succeeds. The script has
    // no closing step, since that Next ends the dialog itself with the result 1.
    driver.answer()
        .click ("Resend")
        .click ("Resend")
        .then ([&dialog] (ModalView&) { EXPECT_TRUE (dialog.stepThree_->isVisible()); })
        .click ("Next > ") // not confirmed yet: the box comes and is answered below
        .then ([&f] (ModalView&) { f.env.created = true; })
        .click ("Next > ");
    driver.answer().click ("OK");

    EXPECT_EQ (LoginManager::runDialog (dialog, "Create an account"), 1);
    EXPECT_TRUE (driver.runUntilAnswered());
    ASSERT_EQ (driver.getRecords().size(), 2u);
    EXPECT_EQ (driver.getRecords()[1].title, "Confirm your e-mail");
    EXPECT_EQ (driver.getRecords()[1].message, "Not confirmed.: Email not registered");
    EXPECT_EQ (f.workflow.getState(), 4);

    // The "@" of the address must be percent-encoded as "%40" in the query. The expected page is
    // listed twice, once for each click on Resend.
    const auto expected = f.env.server.urlFor ("/modules/emailverify/resend.php?&email=new%40example.com");
    EXPECT_EQ (f.env.getLauncher().opened, (std::vector<juce::String> { expected, expected }));
}

TEST (AccountCreationDialog, ErrorTextsShowTheServersReplyAsBoundedPlainText)
{
    SignUpFixture f;
    AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
    // A document that declares an external entity pointing at a local file. It must be shown as
    // the plain text it is, with the entity left unexpanded, so that no file content gets into the
    // message.
    const juce::String entity = "<!DOCTYPE t [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>";
    struct Case { juce::String reply; juce::String shown; };
    // An empty reply adds neither colon nor space. Tags are removed, but a lone "<" stays. Control
    // characters vanish without a space in their place, the line break too, so "one" and "two"
    // join. The reply is cut at 500 characters, not counting the error text before it.
    const Case cases[] = {
        { "", "Bad birth date." },
        { "<b>x</b>", "Bad birth date.: x" },
        { "a < b", "Bad birth date.: a < b" },
        { "one\ntwo\x01\x7f three", "Bad birth date.: onetwo three" },
        { juce::String::repeatedString ("y", 600), "Bad birth date.: " + juce::String::repeatedString ("y", 500) },
        { entity, "Bad birth date.: " + entity },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dialog.stepOne_->getErrorText (Workflow::StepResult::failure (Workflow::InvalidBirthDate, c.reply)), c.shown)
            << c.reply;
}

TEST (AccountCreationDialog, EachPageShowsItsTitleAndFieldsInsideTheFramesContentArea)
{
    SignUpFixture f;
    AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
    const auto content = dialog.getFrame().getContentArea();
    EXPECT_EQ (content.getHeight(), 250);
    // The union with a single pixel at 0, 0 makes the expected area reach the dialog's origin even
    // if the frame starts further right or down.
    EXPECT_EQ (dialog.getLocalBounds(), dialog.getFrame().getBounds().getUnion ({ 0, 0, 1, 1 }));

    struct Page { ecosystemgui::account_creation::StepBase* page; const char* title; };
    const Page pages[] = { { dialog.stepOne_, "Your account" }, { dialog.stepTwo_, "Your address" }, { dialog.stepThree_, "Confirm your e-mail" } };
    for (const auto& p : pages)
    {
        // The pages share the same place, so the others have to be hidden before the snapshot, or
        // they could be drawn in it too.
        for (const auto& other : pages)
            other.page->setVisible (other.page == p.page);
        EXPECT_EQ (p.page->getBounds(), content) << p.title;
        EXPECT_EQ (p.page->getTitle().getText(), p.title);

        const testsupport::Snapshot snapshot (dialog);
        // A child's bounds are relative to its page. Adding the page's position turns them into
        // the dialog's coordinates, in which the content area and the snapshot are given.
        const auto titleArea = p.page->getTitle().getBounds() + p.page->getPosition();
        EXPECT_TRUE (content.contains (titleArea)) << p.title;
        // An area with nothing drawn on it would have a single colour; drawn text adds at least
        // one more.
        EXPECT_GT (snapshot.countDistinctColours (titleArea), 1) << p.title << ": the title is drawn";
        for (auto* child : p.page->getChildren())
        {
            if (child->isVisible())
            {
                EXPECT_TRUE (content.contains (child->getBounds() + p.page->getPosition()))
                    << p.title << ": " << child->getName() << " " << child->getBounds().toString();
            }
        }

        // The buttons sit 10 px above the bottom of a page taller than the title row.
        EXPECT_EQ (p.page->getNextButton().getBottom(), content.getHeight() - 25 - 10 + 31) << p.title;
        EXPECT_EQ (p.page->getNextButton().getRight(), content.getWidth() - 50) << p.title;
    }

    auto& three = *dialog.stepThree_;
    // The two messages are stacked without a gap: the first ends at 30 + 80 = 110, where the
    // second begins.
    EXPECT_EQ (three.firstMessage_->getBounds(), juce::Rectangle<int> (30, 30, content.getWidth() - 60, 80));
    EXPECT_EQ (three.secondMessage_->getBounds(), juce::Rectangle<int> (30, 110, content.getWidth() - 60, 80));
    // The button keeps the same distance of 170 px from both sides of the page.
    EXPECT_EQ (three.resend_->getX(), 50 + 120);
    EXPECT_EQ (three.resend_->getRight(), content.getWidth() - 50 - 120);
}

/** Once the dialog has moved to another page, the keyboard is in that page's first empty
    field, and what the user types goes there: the control that moved on went with its page,
    and a field filled before (the user came back) is passed over. */
TEST (AccountCreationDialog, WhatIsTypedOnThePageMovedToGoesIntoItsFirstEmptyField)
{
    // Keys pressed one by one to whatever has the keyboard.
    const auto typeKeys = [] (juce::String text)
    {
        // The text is captured by value, because the returned step runs later, inside the dialog's
        // loop, when the parameter is long gone.
        return [text] (ModalView& view)
        {
            for (auto c = text.getCharPointer(); ! c.isEmpty();)
            {
                const auto character = c.getAndAdvance();
                view.pressKey (juce::KeyPress ((int) character, {}, character));
            }
        };
    };
    struct Case
    {
        const char* move;
        bool fromStepTwo;
        const char* filledBefore; // a field of the page moved to, filled before it left; null: none
        const char* field;        // the first empty field of the page moved to
        const char* typed;
    };
    // The first empty field counts even if it may stay empty: with "Address1" filled, the keyboard
    // goes to "Address2", which the other tests leave out without an error. On the first page the
    // e-mail address is fixed, so "FirstName" comes first there.
    const Case cases[] = {
        { "Next from the account page", false, nullptr, "Address1", "1 Main St" },
        { "Next again, the address begun", false, "Address1", "Address2", "Flat 2" },
        { "Previous from the address page", true, nullptr, "FirstName", "Ada" },
        { "Previous, the first name given", true, "FirstName", "LastName", "Lovelace" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.move);
        SignUpFixture f;
        AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
        if (c.fromStepTwo)
            toStepTwo (dialog, f.workflow);
        if (c.filledBefore != nullptr)
        {
            // The page moved to is the other one, so a start on the second page prepares the
            // first. The cast gives both branches a common type.
            auto* page = c.fromStepTwo ? static_cast<juce::Component*> (dialog.stepOne_) : dialog.stepTwo_;
            auto* field = dynamic_cast<juce::TextEditor*> (page->findChildWithID (c.filledBefore));
            ASSERT_NE (field, nullptr);
            // The page is still hidden at this point; the text has to be there before the move,
            // because the choice of the field is made when the page comes.
            field->setText ("given before", false);
        }

        bool focused = false;
        juce::String got;
        ModalDriver driver;
        auto& answer = driver.answer();
        if (c.fromStepTwo)
            answer.click (" < Previous");
        else
            answer.typeInto ("FirstName", "Ada")
                .typeInto ("LastName", "Lovelace")
                .typeInto ("Password", "secret1")
                .typeInto ("ConfirmPassword", "secret1")
                .then (choose ("BirthDay", "5"))
                .then (choose ("BirthMonth", "March"))
                .then (choose ("BirthYear", thisYearMinus (14)))
                .click ("Next > ");
        // The focus is read before any key is sent, so the two checks stay apart: one that the
        // right field has the keyboard, the other that what is typed arrives in it.
        answer
            .then ([&] (ModalView& view)
            {
                auto* field = view.findTextEditor (c.field);
                // A missing field leaves the flag false, so the check after the dialog fails as
                // well.
                ASSERT_NE (field, nullptr) << "the page moved to shows " << c.field;
                focused = field->hasKeyboardFocus (false);
            })
            .then (typeKeys (c.typed))
            .then ([&] (ModalView& view)
            {
                if (auto* field = view.findTextEditor (c.field))
                    got = field->getText();
            })
            .close();

        EXPECT_EQ (LoginManager::runDialog (dialog, "Create an account"), 0);
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_TRUE (focused) << c.field << " has no keyboard once the page came";
        EXPECT_EQ (got, c.typed);
    }
}

/** Under a window manager, with the program's main window beneath it: the account page stays
    above the main window while its boxes come and go, a missing field's and an address the
    service refuses (after the confirmation page), and once a box has gone the screen shows the
    page's own pixels where it lies over the main window, the box's place included, and the main
    window's own around it. */
TEST (AccountCreationDialog, UnderAWindowManagerThePageStaysAboveTheMainWindowWhileItsBoxesComeAndGo)
{
    testsupport::WindowManager manager;
    ASSERT_TRUE (manager.isRunning());
    const juce::Colour mainColour (0xff1fa05a);
    // Turns the native handle, which on X11 is the window's id carried in a pointer, back into the
    // number the X11 helpers take.
    const auto windowOf = [] (juce::Component& window)
    { return (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (window.getWindowHandle()); };
    // Once the program's pending restacking has gone out and the manager has done it.
    const auto settled = []
    {
        // The first drain sends out what the program still has queued, and the second handles what
        // the window manager sent in return. Without it the stacking order could be read before
        // the program has reacted.
        testsupport::drainMessageQueue();
        EXPECT_TRUE (testsupport::xwindows::windowManagerCaughtUp (10));
        testsupport::drainMessageQueue();
    };
    // The share of the window's pixels the screen shows as the window paints them.
    const auto shownShare = [] (juce::Component& window)
    {
        // Compares what the window would paint with what the screen holds at the same place: pixel
        // 0, 0 of the window is set against its screen position. A window hidden in part by
        // another, or not yet repainted, gets a lower share. The divisor is at least 1, so an
        // empty window gives 0.
        const testsupport::Snapshot own (window);
        const auto screen = testsupport::Snapshot::ofScreen (window.getScreenBounds());
        const auto origin = window.getScreenPosition();
        int same = 0;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
                same += testsupport::Snapshot::coloursMatch (own.pixelAt (x, y), screen.pixelAt (origin.x + x, origin.y + y), 8) ? 1 : 0;
        return (double) same / (double) juce::jmax (1, window.getWidth() * window.getHeight());
    };

    struct Case
    {
        const char* name;
        bool address;
        const char* box;
    };
    const Case cases[] = { { "a missing field", false, "Your account" }, { "an address the service refuses", true, "Your address" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SignUpFixture f;
        // Affects the address case alone, as the missing names are refused by the page before
        // anything is sent.
        f.env.route ({ { "opt", "cna" } }, "Refused");
        juce::DocumentWindow mainWindow ("Main", mainColour, 0);
        mainWindow.setUsingNativeTitleBar (true);
        mainWindow.setBounds (40, 60, 960, 640);
        mainWindow.setVisible (true);
        mainWindow.toFront (true);
        // Read after the title bar was switched, because switching to the native one creates the
        // native window anew, with another id.
        const auto mainX = windowOf (mainWindow);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::xwindows::hasInputFocus (mainX); }, 10000));
        // Framed and placed by the manager before the page is placed over it.
        settled();

        AccountCreationDialogComponent dialog ("new@example.com", f.workflow);
        if (c.address)
            toStepTwo (dialog, f.workflow);
        // Becomes null by itself when the window is deleted, so pageAboveMain gives false then and
        // does not touch a window that has gone. It is set by the first script step, since the
        // window exists only once the dialog runs.
        juce::Component::SafePointer<juce::Component> page;
        const auto pageAboveMain = [&]
        {
            settled();
            return page != nullptr && testsupport::xwindows::isAbove (windowOf (*page), mainX);
        };
        // Written by the box's script while the box is up and read by the page's script after it
        // has closed.
        juce::Rectangle<int> boxArea;

        ModalDriver driver;
        auto& answer = driver.answer().then ([&] (ModalView& view)
        {
            page = view.getComponent().getTopLevelComponent();
            ASSERT_TRUE (mainWindow.getScreenBounds().contains (page->getScreenBounds())) << "the page lies over the main window";
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::xwindows::hasInputFocus (windowOf (*page)); }, 10000));
        });
        if (c.address)
        {
            answer.typeInto ("Address1", "1 Main St").typeInto ("Zip", "75001").typeInto ("City", "Paris").then (choose ("Country", "France"))
                .typeInto ("Phone", "+33 1");
            // Queued before the refusal box, since the confirmation page opens first. The page's
            // own answer is extended further below, so this call must leave the earlier reference
            // valid.
            driver.answer()
                .then ([&] (ModalView&) { EXPECT_TRUE (pageAboveMain()) << "under the confirmation page"; })
                .click ("Create");
        }
        else
            answer.typeInto ("Password", "secret1")
                .typeInto ("ConfirmPassword", "secret1")
                .then (choose ("BirthDay", "5"))
                .then (choose ("BirthMonth", "March"))
                .then (choose ("BirthYear", thisYearMinus (14)));
        answer.click ("Next > ")
            .then ([&] (ModalView&)
            {
                // The window manager returns the focus some time after the box has gone, so this
                // waits for it before the stacking is checked.
                ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::xwindows::hasInputFocus (windowOf (*page)); }, 10000));
                EXPECT_TRUE (pageAboveMain()) << "once the box has gone";
                // The main window's own colour around the page; the page's own pixels where it
                // covers the main window, where the box was too, once it has painted.
                const auto beside
                    = mainWindow.getScreenBounds().withTrimmedTop (40).removeFromLeft (page->getScreenX() - mainWindow.getScreenX() - 8);
                // An empty strip would show nothing about the main window. It spans from the main
                // window's left edge to 8 px short of the page: with the page 180 px further
                // right, it is 172 px wide.
                EXPECT_FALSE (beside.isEmpty());
                const auto mainShown = [&] { return testsupport::Snapshot::ofScreen (beside).regionIs (beside, mainColour, 8); };
                // Polled, since the main window repaints the uncovered part when its events are
                // handled, not at once.
                EXPECT_TRUE (testsupport::runMessageLoopUntil (mainShown, 10000))
                    << "other pixels in " << testsupport::Snapshot::ofScreen (beside).boundsOfPixelsOtherThan (mainColour, 8).toString();
                // Makes sure the next check means something: unless the box had covered part of
                // the page, intact pixels would not show that its place was repainted.
                EXPECT_TRUE (page->getScreenBounds().getIntersection (boxArea).getWidth() > 100) << "the box lay over the page";
                EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return shownShare (*page) > 0.98; }, 10000))
                    << "the screen shows " << shownShare (*page) << " of the page's pixels";
            })
            .close();
        driver.answer().then ([&] (ModalView& view)
        {
            auto& box = view.getComponent();
            // Both conditions are polled together, as the focus and the stacking change at
            // different moments after the box opens.
            EXPECT_TRUE (testsupport::runMessageLoopUntil ([&]
            {
                return testsupport::xwindows::hasInputFocus (windowOf (box)) && testsupport::xwindows::isAbove (windowOf (box), windowOf (*page));
            }, 10000)) << "the box shows over the page, with the keyboard";
            EXPECT_TRUE (pageAboveMain()) << "while the box is up";
            // Taken before OK is clicked, while the box still has a place on the screen.
            boxArea = box.getScreenBounds();
        }).click ("OK");

        EXPECT_EQ (LoginManager::runDialog (dialog, "Create an account", &mainWindow), 0);
        EXPECT_TRUE (driver.runUntilAnswered());
        const auto& records = driver.getRecords();
        ASSERT_EQ (records.size(), c.address ? 3u : 2u);
        // The refusal is the last window in both cases, the second one for the missing names and
        // the third one after the confirmation page.
        EXPECT_EQ (records.back().title, c.box);
        EXPECT_EQ (records.back().message, c.address ? "Server error.: Refused" : "Empty field.\nFirst name, Last name");
    }
}

//==============================================================================
TEST (AccountCreationConfirmation, SummarisesTheRecordInItsLayout)
{
    AccountEnvironment env;
    // Most fields are left empty and the month is 0, to show that the page prints the record as it
    // stands: the date reads "5/0/1990", without padding or correction, and an empty value still
    // gets its line.
    Workflow::Step3 data;
    data.email = "ada@example.com";
    data.birthDay = 5;
    data.birthMonth = 0;
    data.birthYear = 1990;
    data.city = "Paris";
    AccountCreationConfirmationComponent page (data);
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 450));

    std::vector<juce::Label*> labels;
    // The labels are told apart by their order among the children alone, so adding one or moving
    // one changes the indexes used below. Index 2 is the account's text, 4 the address and 5 the
    // last line.
    for (auto* child : page.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            labels.push_back (label);
    ASSERT_EQ (labels.size(), 6u);
    EXPECT_EQ (labels[2]->getText(), "E-mail: ada@example.com\nFirst name: \nLast name: \nBirth date: 5/0/1990 (dd/mm/yyyy)\n");
    EXPECT_EQ (labels[4]->getText(), "Address: \nAddress 2: \nZip: \nCity: Paris\nState: \nCountry: \nPhone: \n");
    EXPECT_EQ (page.formatData ("A", ""), "A: \n");

    // From the second label to the fifth the blocks follow each other with gaps of 8 px: 80 + 20 +
    // 8 = 108, 108 + 64 + 8 = 180 and 180 + 20 + 8 = 208.
    const juce::Rectangle<int> expected[] = { { 5, 5, 590, 65 },   { 10, 80, 580, 20 },   { 20, 108, 560, 64 },
                                              { 10, 180, 580, 20 }, { 20, 208, 560, 104 }, { 3, 355, 594, 20 } };
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ (labels[i]->getBounds(), expected[i]) << i;
    // Ends at 335 + 20 = 355, exactly where the last label begins.
    EXPECT_EQ (page.getSubscribeToggle().getBounds(), juce::Rectangle<int> (10, 335, 580, 20));
    EXPECT_TRUE (labels[5]->getFont().isItalic());

    std::vector<juce::Rectangle<int>> buttons;
    for (auto* child : page.getChildren())
        if (dynamic_cast<gui::DialogButton*> (child) != nullptr)
            buttons.push_back (child->getBounds());
    // Both buttons keep 50 px from the sides of the 600 px page and end on its lower edge: 418 +
    // 32 = 450.
    EXPECT_EQ (buttons, (std::vector<juce::Rectangle<int>> { { 50, 418, 200, 32 }, { 350, 418, 200, 32 } }));
}

TEST (AccountCreationConfirmation, EitherButtonStoresTheSubscribeChoice)
{
    AccountEnvironment env;
    struct Case { const char* button; int result; };
    for (const auto& c : { Case { "Cancel", 0 }, Case { "Create", 1 } })
    {
        // Declared before the page and the window, so it outlives both: the page writes the choice
        // into it, and it is read after the window's loop has ended.
        Workflow::Step3 data;
        auto page = std::make_unique<AccountCreationConfirmationComponent> (data);
        // The window takes the content as a plain pointer first and its ownership in a second
        // call. The pointer is saved before the move, which leaves the unique_ptr null.
        auto* content = page.get();
        gui::DialogWindow window ("dialogs/common", "Check your details", content, nullptr, false);
        window.setOwnedContent (std::move (page));
        ModalDriver driver;
        driver.answer().click ("Subscribe").click (c.button);
        EXPECT_EQ (window.runModalLoop(), c.result) << c.button;
        EXPECT_TRUE (driver.runUntilAnswered());
        // Cancel has to store the choice too, so the tick is still known if the user returns to
        // the page.
        EXPECT_TRUE (data.newsletter) << c.button;
    }
}

//==============================================================================
TEST (WelcomeDialog, LaysOutItsColumnsBetweenSubtitleAndButtonNeverBelowZero)
{
    AccountEnvironment env;
    struct Case { int contentHeight; int subtitleHeight; int buttonHeight; int columnHeight; };
    // The title takes 40 px, the subtitle's row up to 40, and the button up to 32 of what is left.
    // For 100 px that leaves 100 - 80 = 20 for the button; for 50 px the subtitle's row shrinks to
    // 10, less its 4 px of margin makes 6, and the button gets 0. The columns get the rest less
    // two margins of 15: 320 - 80 - 32 - 30 = 178, and 0 where that would be negative.
    const Case cases[] = { { 320, 36, 32, 178 }, { 100, 36, 20, 0 }, { 50, 6, 0, 0 } };
    for (const auto& c : cases)
    {
        ecosystemgui::WelcomeDialogComponent welcome ("dialogs/common", c.contentHeight);
        const auto content = welcome.getFrame().getContentArea();
        const int x = content.getX(), y = content.getY(), w = content.getWidth();
        EXPECT_EQ (content.getHeight(), c.contentHeight);
        EXPECT_EQ (welcome.getBounds(), welcome.getFrame().getBounds());
        EXPECT_EQ (welcome.getTitle().getBounds(), juce::Rectangle<int> (x, y, w, 40));
        EXPECT_EQ (welcome.getSubtitle().getBounds(), juce::Rectangle<int> (x + 2, y + 42, w - 4, c.subtitleHeight));

        auto& button = welcome.getContinueButton();
        EXPECT_EQ (button.getHeight(), c.buttonHeight) << c.contentHeight;
        EXPECT_EQ (button.getBottom(), content.getBottom()) << c.contentHeight;
        EXPECT_EQ (button.getWidth(), button.getBestWidthForHeight (0));
        EXPECT_EQ (button.getX(), x + (w - button.getWidth()) / 2);

        // The second column takes the odd pixel: for a width of 601 the half is 290, the first
        // column is 280 wide and the second 281. Between them stay 10 px, and the second ends 15
        // px before the right edge.
        const int half = (w - 20) / 2;
        const int top = y + 40 + juce::jmin (40, c.contentHeight - 40) + 15;
        EXPECT_EQ (welcome.getFirstColumn().getBounds(), juce::Rectangle<int> (x + 15, top, half - 10, c.columnHeight)) << c.contentHeight;
        EXPECT_EQ (welcome.getSecondColumn().getBounds(), juce::Rectangle<int> (x + half + 15, top, w - 20 - half - 10, c.columnHeight))
            << c.contentHeight;
    }

    // Built without a height, so the drawing is checked at the component's default size.
    ecosystemgui::WelcomeDialogComponent welcome ("dialogs/common");
    const testsupport::Snapshot snapshot (welcome);
    EXPECT_GT (snapshot.countDistinctColours (welcome.getTitle().getBounds()), 1) << "the title is drawn";
    EXPECT_GT (snapshot.countDistinctColours (welcome.getFirstColumn().getBounds()), 1) << "the first column is drawn";
}
