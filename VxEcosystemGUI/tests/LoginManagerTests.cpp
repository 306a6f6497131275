/*
 * Runs the sign-in dialogs from start to end and checks what they show, what they answer and what
 * they leave for the next dialog. A test first queues its answers on a modal driver, one per
 * expected dialog and in order of appearance, then calls the manager, which opens the dialogs, and
 * finally checks that the queue was used up. The answer's action is 0 for a closed dialog, 1 for
 * signing in and 2 for a guest. E-mail and "remember" choice of the last dialog live in static
 * fields, so they pass from one manager to the next and tests that depend on them set them first.
 */
#include "AccountTestSupport.h"

#include <VxEcosystemGUI/LoginManager.h>

#include <VxGUI/dialogs/LoginDialogComponent.h>

using accounttest::AccountEnvironment;
using accounttest::choose;
using ecosystemgui::LoginManager;
using testsupport::ModalDriver;
using testsupport::ModalView;

namespace
{
const char* const folder = "dialogs/common";

// Puts the entry into a known state: an old element is removed first so that texts do not add up,
// and a null text stops there and leaves the entry missing. An empty text is different, as it
// leaves an entry that exists without a value.
void setWelcomeEntry (AccountEnvironment& env, const char* text)
{
    auto& section = env.configuration.getSection (LoginManager::welcomeSection);
    if (auto* entry = const_cast<juce::XmlElement*> (section.findElement (LoginManager::welcomeEntry)))
        section.removeChildElement (entry, true);
    if (text != nullptr)
        section.getElement (LoginManager::welcomeEntry).addTextElement (text);
}

juce::String welcomeEntry (AccountEnvironment& env)
{
    // The fallback text keeps a missing entry apart from one that holds "0" in the checks.
    return env.configuration.getSection (LoginManager::welcomeSection).getValue<juce::String> (LoginManager::welcomeEntry, "(none)");
}

/** Checks what the login dialog starts with. */
ModalDriver::Action expectLoginPrefill (juce::String email, bool remember)
{
    // Captures copies, because the action runs later, when the dialog is open and this call has
    // long returned.
    return [email, remember] (ModalView& view)
    {
        ASSERT_FALSE (view.getTextEditors().empty());
        // Field 0 is the e-mail and field 1 the password; other tests type into them by these
        // numbers.
        EXPECT_EQ (view.getTextEditors()[0]->getText(), email);
        auto* toggle = view.findButton ("Remember me");
        ASSERT_NE (toggle, nullptr);
        EXPECT_EQ (toggle->getToggleState(), remember);
    };
}

// Counts back from the current year, so the resulting age does not drift as the years pass.
juce::String thisYearMinus (int years)
{
    return juce::String (juce::Time::getCurrentTime().getYear() - years);
}
} // namespace

TEST (LoginManagerWelcome, ComesWhileTheEntryIsMissingOrNotZeroAndIsThenSetToZero)
{
    AccountEnvironment env;
    struct Case { const char* entry; bool shown; };
    // Only "0" keeps the welcome dialog away; missing, empty, non-numeric and other numeric values
    // all bring it up.
    const Case cases[] = { { nullptr, true }, { "abc", true }, { "", true }, { "2", true }, { "0", false } };
    for (const auto& c : cases)
    {
        const juce::String name = c.entry == nullptr ? "(missing)" : c.entry;
        setWelcomeEntry (env, c.entry);
        LoginManager manager (folder, nullptr);
        {
            // One driver at a time answers the modals.
            ModalDriver driver;
            // The welcome answer is queued only when that dialog is due. Otherwise it would be
            // spent on the login dialog, and the order of answers would no longer fit.
            if (c.shown)
                driver.answer().then ([] (ModalView& view)
                {
                    EXPECT_TRUE (view.showsText ("Your account is ready."));
                    EXPECT_TRUE (view.showsText ("First column"));
                    EXPECT_TRUE (view.showsText ("Second column"));
                }).click ("Continue");
            driver.answer().close();

            EXPECT_EQ (manager.inputLoginInfos().action, 0) << name;
            EXPECT_TRUE (driver.runUntilAnswered()) << name;
            const auto& records = driver.getRecords();
            // Two dialogs with the welcome, one without. This has to hold before the records are
            // read by index.
            ASSERT_EQ (records.size(), c.shown ? 2u : 1u) << name;
            if (c.shown)
            {
                EXPECT_EQ (records[0].title, "Welcome") << name;
            }
            EXPECT_EQ (records.back().title, "Log in") << name;
            // The entry must be "0" after the first request whatever it held before, which is what
            // makes the second request below skip the welcome.
            EXPECT_EQ (welcomeEntry (env), "0") << name;
        }

        // The next request goes straight to the login dialog.
        ModalDriver again;
        again.answer().close();
        EXPECT_EQ (manager.inputLoginInfos().action, 0) << name;
        EXPECT_TRUE (again.runUntilAnswered()) << name;
        ASSERT_EQ (again.getRecords().size(), 1u) << name;
        EXPECT_EQ (again.getRecords()[0].title, "Log in") << name;
    }
}

TEST (LoginManager, AnswersWithTheLoginDialogsChoiceAndPrefillsTheNextDialog)
{
    AccountEnvironment env;
    setWelcomeEntry (env, "0");
    LoginManager manager (folder, nullptr);

    ModalDriver driver;
    // Types an address and then closes: the next dialog is expected to be empty, so a closed
    // dialog hands nothing on.
    driver.answer().typeInto (0, "ada@example.com").close();
    driver.answer()
        .then (expectLoginPrefill ("", false))
        .typeInto (0, "ada@example.com")
        .typeInto (1, "secret1")
        .click ("Remember me")
        .click ("Sign in");
    // The sign-in before it was to be remembered, so address and tick are back. Choosing "Guest"
    // clears both, as the following dialog shows.
    driver.answer().then (expectLoginPrefill ("ada@example.com", true)).click ("Guest");
    driver.answer().then (expectLoginPrefill ("", false)).close();

    // Each call uses up one queued answer, so the four calls have to come in the order of the
    // queue.
    const auto closed = manager.inputLoginInfos();
    EXPECT_EQ (closed.action, 0);
    EXPECT_TRUE (closed.email.isEmpty());

    const auto signIn = manager.inputLoginInfos();
    EXPECT_EQ (signIn.action, 1);
    EXPECT_EQ (signIn.email, "ada@example.com");
    EXPECT_TRUE (signIn.password.isValid());
    // Passwords are compared through their hashed form, by building one from the same text.
    EXPECT_EQ (signIn.password.getMD5Form(), ecosystem::Password ("secret1").getMD5Form());
    EXPECT_TRUE (signIn.remember);

    const auto guest = manager.inputLoginInfos();
    EXPECT_EQ (guest.action, 2);
    EXPECT_TRUE (guest.email.isEmpty());
    EXPECT_FALSE (guest.remember);

    EXPECT_EQ (manager.inputLoginInfos().action, 0);
    EXPECT_TRUE (driver.runUntilAnswered());
    // Nothing may remain in the static fields after the guest choice and a closed dialog.
    EXPECT_TRUE (LoginManager::previousEmail_.isEmpty());
    EXPECT_FALSE (LoginManager::previousRemember_);
}

TEST (LoginManager, ItsDialogsOpenOverTheWindowThatAskedOrMidScreenWithoutOne)
{
    AccountEnvironment env;
    setWelcomeEntry (env, "0");
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The dialogs are kept on the desktop's area: here the whole display.
    env.getDesktop().setArea (screen);

    // One window serves all cases; each pass moves it and shows or hides it, and only its address
    // goes to the manager.
    juce::DocumentWindow owner ("Owner", juce::Colours::darkgrey, juce::DocumentWindow::closeButton);
    struct Case
    {
        const char* what;
        bool withOwner;
        juce::Rectangle<int> ownerBounds;
    };
    // The two corner cases mirror each other: x at the right edge less 368 with a width of 318
    // leaves 50 pixels, and y at the bottom less 285 with a height of 225 leaves 60, the same gaps
    // as at the top left.
    const Case cases[] = {
        { "no window", false, {} },
        { "a window mid-screen", true, screen.withSizeKeepingCentre (318, 225).translated (60, 40) },
        // Centred on it, the dialog would leave the screen: it stays over the window instead
        // of going to the screen's corner.
        { "a small window near the top-left corner", true, { screen.getX() + 50, screen.getY() + 60, 318, 225 } },
        { "a small window near the bottom-right corner", true, { screen.getRight() - 368, screen.getBottom() - 285, 318, 225 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        owner.setBounds (c.ownerBounds);
        owner.setVisible (c.withOwner);
        LoginManager manager (folder, c.withOwner ? &owner : nullptr);

        juce::Rectangle<int> dialog;
        ModalDriver driver;
        // The bounds have to be read while the dialog is open, before close() takes it away.
        driver.answer().then ([&] (ModalView& view) { dialog = view.getComponent().getTopLevelComponent()->getScreenBounds(); }).close();
        manager.inputLoginInfos();
        ASSERT_TRUE (driver.runUntilAnswered());

        EXPECT_TRUE (screen.contains (dialog)) << dialog.toString();
        if (! c.withOwner)
        {
            // Allows one pixel, since halving an odd width or height rounds.
            EXPECT_LE (std::abs (dialog.getCentreX() - screen.getCentreX()), 1) << dialog.toString();
            EXPECT_LE (std::abs (dialog.getCentreY() - screen.getCentreY()), 1) << dialog.toString();
            continue;
        }
        const auto window = owner.getScreenBounds();
        EXPECT_TRUE (dialog.contains (window.getCentre())) << "over the window: " << dialog.toString() << " " << window.toString();
        // Decides which rule applies: if the dialog would fit the screen when centred on the
        // window, it must be centred, otherwise it must share the window's left or right edge. For
        // example, a window 50 from the left and 318 wide has its centre at 209, so a dialog 500
        // wide would start at -41 and has to line up instead.
        if (screen.reduced (1).contains (dialog.withCentre (window.getCentre())))
            EXPECT_EQ (dialog.getCentre(), window.getCentre());
        else
            EXPECT_TRUE (dialog.getX() == window.getX() || dialog.getRight() == window.getRight()) << dialog.toString() << " " << window.toString();
    }
}

TEST (LoginManager, WhatIsTypedAsADialogOpensGoesIntoItsFirstEmptyField)
{
    AccountEnvironment env;
    setWelcomeEntry (env, "0");
    // Keys pressed the moment the dialog shows, one by one, to whatever has the keyboard.
    const auto typeAtOnce = [] (juce::String text)
    {
        return [text] (ModalView& view)
        {
            // Steps through whole characters rather than bytes, sending each as a key press of its
            // own, so focus that moves midway would split the text.
            for (auto c = text.getCharPointer(); ! c.isEmpty();)
            {
                const auto character = c.getAndAdvance();
                view.pressKey (juce::KeyPress ((int) character, {}, character));
            }
        };
    };
    const auto fieldTexts = [] (std::vector<juce::String>& texts)
    {
        // Fills the caller's list by reference, so the list has to outlive the driver's run; the
        // callers declare it ahead of the driver.
        return [&texts] (ModalView& view)
        {
            for (auto* editor : view.getTextEditors())
                texts.push_back (editor->getText());
        };
    };

    {
        SCOPED_TRACE ("nothing remembered: the e-mail field, and Escape still closes the dialog from there");
        // The static field may still hold an address from an earlier test; only when it is empty
        // is the e-mail the first empty field.
        LoginManager::previousEmail_ = {};
        LoginManager manager (folder, nullptr);
        std::vector<juce::String> texts;
        ModalDriver driver;
        driver.answer().then (typeAtOnce ("ada@example.com")).then (fieldTexts (texts)).pressEscape();
        EXPECT_EQ (manager.inputLoginInfos().action, 0);
        EXPECT_TRUE (driver.runUntilAnswered());
        // All keys landed in the e-mail field and the password stayed empty, so the keyboard was
        // there from the first key on.
        EXPECT_EQ (texts, (std::vector<juce::String> { "ada@example.com", "" }));
    }
    {
        SCOPED_TRACE ("an e-mail remembered: the password field");
        LoginManager::previousEmail_ = "ada@example.com";
        LoginManager manager (folder, nullptr);
        ModalDriver driver;
        // No field is selected before typing. The sign-in can only carry the right password if the
        // keyboard started in the second field.
        driver.answer().then (typeAtOnce ("secret1")).click ("Sign in");
        const auto signIn = manager.inputLoginInfos();
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_EQ (signIn.action, 1);
        EXPECT_EQ (signIn.email, "ada@example.com");
        EXPECT_EQ (signIn.password.getMD5Form(), ecosystem::Password ("secret1").getMD5Form());
    }
    {
        SCOPED_TRACE ("the account creation: its first name, the e-mail being given");
        LoginManager::previousEmail_ = {};
        LoginManager manager (folder, nullptr);
        std::vector<juce::String> texts;
        ModalDriver driver;
        driver.answer().typeInto (0, "new@example.com").click ("Sign up");
        driver.answer().then (typeAtOnce ("Ada")).then (fieldTexts (texts)).close();
        // Closing the account window brings the login dialog back, which needs an answer of its
        // own.
        driver.answer().close();
        EXPECT_EQ (manager.inputLoginInfos().action, 0);
        EXPECT_TRUE (driver.runUntilAnswered());
        // The account page may have more fields than the three looked at here, so only a lower
        // bound is required.
        ASSERT_GE (texts.size(), 3u);
        EXPECT_EQ (texts[0], "new@example.com");
        EXPECT_EQ (texts[1], "Ada");
        EXPECT_EQ (texts[2], "");
    }
}

/** The first empty field has the keyboard as a dialog opens; from there Shift+Tab goes back
    through the controls as the framework orders them: from the second field to the first, and
    from there not forward again to the first empty one. */
TEST (LoginManager, ShiftTabFromTheFirstFieldGoesBackRatherThanToTheFirstEmptyOne)
{
    AccountEnvironment env;
    setWelcomeEntry (env, "0");
    const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    // The index of the field with the keyboard after each Shift+Tab; -1 for none of them.
    const auto walkBack = [shiftTab] (std::vector<int>& steps)
    {
        return [&steps, shiftTab] (ModalView& view)
        {
            // Looks for the focused field anew at each step and gives -1 when the keyboard is on
            // something else, such as a button.
            const auto focused = [&view]
            {
                const auto editors = view.getTextEditors();
                for (size_t i = 0; i < editors.size(); ++i)
                    if (editors[i]->hasKeyboardFocus (false))
                        return (int) i;
                return -1;
            };
            // Records the starting field and then the field after each of two key presses, which
            // makes three entries.
            steps.push_back (focused());
            for (int i = 0; i < 2; ++i)
            {
                view.pressKey (shiftTab);
                steps.push_back (focused());
            }
        };
    };

    {
        SCOPED_TRACE ("sign in, an e-mail remembered");
        LoginManager::previousEmail_ = "ada@example.com";
        LoginManager manager (folder, nullptr);
        std::vector<int> steps;
        ModalDriver driver;
        driver.answer().then (walkBack (steps)).close();
        EXPECT_EQ (manager.inputLoginInfos().action, 0);
        EXPECT_TRUE (driver.runUntilAnswered());
        ASSERT_EQ (steps.size(), 3u);
        EXPECT_EQ (steps[0], 1) << "the first empty field: the password";
        EXPECT_EQ (steps[1], 0) << "back to the e-mail";
        // Where the keyboard goes from the first field is left open, even out of the fields
        // altogether (-1); only a jump forward to the password is ruled out.
        EXPECT_NE (steps[2], 1) << "back from the first field went forward to the first empty one";
    }
    {
        SCOPED_TRACE ("the account creation, the e-mail being given");
        // With no remembered address the sign-in page starts empty, and the one typed below is
        // what the account page receives.
        LoginManager::previousEmail_ = {};
        LoginManager manager (folder, nullptr);
        std::vector<int> steps;
        ModalDriver driver;
        driver.answer().typeInto (0, "new@example.com").click ("Sign up");
        driver.answer().then (walkBack (steps)).close();
        driver.answer().close();
        EXPECT_EQ (manager.inputLoginInfos().action, 0);
        EXPECT_TRUE (driver.runUntilAnswered());
        ASSERT_EQ (steps.size(), 3u);
        // The page lays its controls out in rows: what comes before the first name is the
        // framework's to say; never the first empty field again.
        EXPECT_EQ (steps[0], 1) << "the first empty field: the first name";
        // Starting at index 1, the keyboard has to leave that field with the first key press and
        // must not have come back after the second.
        EXPECT_NE (steps[1], 1) << "Shift+Tab handed the keyboard back to the first empty field";
        EXPECT_NE (steps[2], 1) << "Shift+Tab handed the keyboard back to the first empty field";
    }
}

TEST (LoginManager, ErrorCallbackShowsItsBoxEvenForAnEmptyMessage)
{
    AccountEnvironment env;
    LoginManager manager (folder, nullptr);
    for (const juce::String message : { "", "Wrong password" })
    {
        // A new driver per message, so its record list starts empty and has to hold exactly one
        // box each time.
        ModalDriver driver;
        driver.answer().click ("Close");
        manager.errorCallback ({ 3, message });
        EXPECT_TRUE (driver.runUntilAnswered());
        ASSERT_EQ (driver.getRecords().size(), 1u);
        EXPECT_EQ (driver.getRecords()[0].title, "Sign-in failed");
        // An empty message leaves the prefix with a trailing space, which the box may or may not
        // keep, so both sides are trimmed at the end.
        EXPECT_EQ (driver.getRecords()[0].message.trimEnd(), ("Not signed in: " + message).trimEnd());
    }
}

TEST (LoginManager, AnOfflineSignInShowsThatThereIsNoConnection)
{
    AccountEnvironment env;
    LoginManager manager (folder, nullptr);
    ModalDriver driver;
    driver.answer().click ("OK");
    // The box shows a fixed text, "Working offline.", and not the message handed in here, unlike
    // the error callback, which builds the given message into its own.
    manager.offlineCallback ({ 6, "No internet connection." });
    EXPECT_TRUE (driver.runUntilAnswered());
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, "No internet connection");
    EXPECT_EQ (driver.getRecords()[0].message, "Working offline.");
}

TEST (LoginManagerSignUp, ARefusedAddressShowsItsErrorAndBringsTheLoginDialogBackWithIt)
{
    AccountEnvironment env;
    setWelcomeEntry (env, "0");
    // Prepares the reply to a request with these two parameters. The box is expected to show
    // "Already registered.", so the reply's text is not displayed as it comes.
    env.route ({ { "opt", "iev" }, { "email", "taken@example.com" } }, "Email already registered");
    LoginManager manager (folder, nullptr);

    ModalDriver driver;
    driver.answer().typeInto (0, "taken@example.com").click ("Sign up");
    driver.answer().click ("OK");
    // After the refusal the user finds the login dialog again with the address still in it, ready
    // to be corrected.
    driver.answer().then (expectLoginPrefill ("taken@example.com", false)).close();

    EXPECT_EQ (manager.inputLoginInfos().action, 0);
    EXPECT_TRUE (driver.runUntilAnswered());
    const auto& records = driver.getRecords();
    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (records[1].title, "Create an account");
    EXPECT_EQ (records[1].message, "Already registered.");
    // A refused address must leave the workflow at its initial state, so that another sign-up can
    // start.
    EXPECT_EQ (manager.getWorkflow().getState(), 0);
}

TEST (LoginManagerSignUp, PreviousAllowsAnotherSignUpButAClosedAccountWindowLeavesAnInvalidState)
{
    AccountEnvironment env;
    setWelcomeEntry (env, "0");
    LoginManager manager (folder, nullptr);
    auto& workflow = manager.getWorkflow();

    ModalDriver driver;
    driver.answer().typeInto (0, "new@example.com").click ("Sign up");
    // The account window opens only after the workflow has moved from 0 to 1, which the action
    // checks while the window is open.
    driver.answer()
        .then ([&workflow] (ModalView& view)
        {
            EXPECT_EQ (workflow.getState(), 1);
            EXPECT_TRUE (view.showsText ("Your account"));
        })
        .click (" < Previous");
    // "Previous" takes the workflow back to 0 before the login dialog returns, and that is what
    // lets the second sign-up through.
    driver.answer()
        .then ([&workflow] (ModalView&) { EXPECT_EQ (workflow.getState(), 0); })
        .then (expectLoginPrefill ("new@example.com", false))
        .click ("Sign up");
    driver.answer().then ([] (ModalView& view) { EXPECT_TRUE (view.showsText ("Your account")); }).close();
    // Closing the account window has left the workflow at 1, so this sign-up is turned down with a
    // box instead of opening the window again.
    driver.answer().click ("Sign up");
    driver.answer().click ("OK");
    driver.answer().close();

    EXPECT_EQ (manager.inputLoginInfos().action, 0);
    EXPECT_TRUE (driver.runUntilAnswered());
    const auto& records = driver.getRecords();
    // In order: login, account, login, account, login, the refusal at index 5, and the last login,
    // which is closed.
    ASSERT_EQ (records.size(), 7u);
    EXPECT_EQ (records[5].title, "Create an account");
    EXPECT_EQ (records[5].message, "Bad state.");
    EXPECT_EQ (workflow.getState(), 1);
    // Neither visit to the account window got as far as sending the account's data.
    EXPECT_EQ (env.requests ("cnc").size(), 0u);
}

TEST (LoginManagerSignUp, ACompletedSignUpLogsInWithTheNewAccount)
{
    AccountEnvironment env;
    setWelcomeEntry (env, "0");
    LoginManager manager (folder, nullptr);

    ModalDriver driver;
    driver.answer().typeInto (0, "new@example.com").click ("Remember me").click ("Sign up");
    // All pages of the account creation share one window, so a single answer fills them in turn;
    // each "Next > " has to come before the fields of the following page. The check of the details
    // is a dialog of its own and takes the next answer.
    driver.answer()
        .typeInto ("FirstName", "Ada")
        .typeInto ("LastName", "Lovelace")
        .typeInto ("Password", "secret1")
        .typeInto ("ConfirmPassword", "secret1")
        .then (choose ("BirthDay", "5"))
        .then (choose ("BirthMonth", "May"))
        .then (choose ("BirthYear", thisYearMinus (13)))
        .click ("Next > ")
        .then ([] (ModalView& view) { EXPECT_TRUE (view.showsText ("Your address")); })
        .typeInto ("Address1", "1 Main St")
        .typeInto ("Zip", "75001")
        .typeInto ("City", "Paris")
        .then (choose ("Country", "France"))
        .typeInto ("Phone", "+33 1")
        .click ("Next > ") // the confirmation page comes
        .then ([] (ModalView& view) { EXPECT_TRUE (view.showsText ("We sent you an e-mail.")); })
        .click ("Resend")
        .click ("Resend")
        .click ("Next > ");
    driver.answer()
        .then ([] (ModalView& view) { EXPECT_TRUE (view.showsText ("Check your details")); })
        .click ("Subscribe")
        .click ("Create");

    const auto answer = manager.inputLoginInfos();
    EXPECT_TRUE (driver.runUntilAnswered());
    // A finished sign-up answers like an ordinary sign-in, so the caller needs no separate path
    // for new accounts.
    EXPECT_EQ (answer.action, 1);
    EXPECT_EQ (answer.email, "new@example.com");
    EXPECT_EQ (answer.password.getMD5Form(), ecosystem::Password ("secret1").getMD5Form());
    // "Remember me" was ticked in the login dialog, but the answer after an account creation comes
    // without it.
    EXPECT_FALSE (answer.remember);
    EXPECT_EQ (manager.getWorkflow().getState(), 4);

    const auto customer = env.requests ("cnc");
    ASSERT_EQ (customer.size(), 1u);
    EXPECT_EQ (customer[0].params["birthDay"], "5");
    // The month is picked by its name, "May", and sent as its number.
    EXPECT_EQ (customer[0].params["birthMonth"], "5");
    EXPECT_EQ (customer[0].params["birthYear"], thisYearMinus (13));
    const auto created = env.requests ("cna");
    ASSERT_EQ (created.size(), 1u);
    EXPECT_EQ (created[0].params["country"], "France");
    EXPECT_EQ (created[0].params["city"], "Paris");
    // The tick on "Subscribe" in the details dialog is sent as "1".
    EXPECT_EQ (created[0].params["newsletter"], "1");

    const auto& opened = env.getLauncher().opened;
    // Each click on "Resend" opens the page again, twice in all, with the same address both times.
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_TRUE (opened[0].contains ("resend.php")) << opened[0];
    EXPECT_EQ (opened[0], opened[1]);
}

/** The remembered login prefills the driver's record; while it is to be remembered, also a
    sign-in page with nothing typed before: one that comes because the password could not be
    read (from a keyring that could not be asked) shows its e-mail, still to be remembered. */
TEST (LoginManager, TheRememberedLoginPrefillsTheDriversRecordAndTheFirstSignInPage)
{
    AccountEnvironment env;
    setWelcomeEntry (env, "0");
    // This record is static and may be filled from an earlier test, so it is emptied before
    // checking what a new manager puts there.
    ecosystem::LoginManager::lastInfos_ = {};
    auto& preferences = ecosystem::Preferences::getInstance();
    {
        // Constructing the manager is what copies the remembered login into the record; no dialog
        // is needed for it.
        LoginManager manager (folder, nullptr);
        EXPECT_TRUE (ecosystem::LoginManager::lastInfos_.email.isEmpty()) << "no login remembered";
    }

    struct Case { bool remember; };
    for (const auto& c : { Case { false }, Case { true } })
    {
        // Each pass clears the record and both fields of the previous dialog, as the pass before
        // has filled them and they would hide what this manager does.
        ecosystem::LoginManager::lastInfos_ = {};
        LoginManager::previousEmail_ = {};
        LoginManager::previousRemember_ = false;
        preferences.rememberedLogin.set ("ada@example.com");
        preferences.rememberMe.set (c.remember);
        LoginManager manager (folder, nullptr);
        // The record receives the address in both cases and only its "remember" flag follows the
        // preference, whereas the dialog shows the address only when it is to be remembered.
        EXPECT_EQ (ecosystem::LoginManager::lastInfos_.email, "ada@example.com") << c.remember;
        EXPECT_EQ (ecosystem::LoginManager::lastInfos_.remember, c.remember);

        ModalDriver driver;
        driver.answer().then (expectLoginPrefill (c.remember ? "ada@example.com" : "", c.remember)).close();
        EXPECT_EQ (manager.inputLoginInfos().action, 0);
        EXPECT_TRUE (driver.runUntilAnswered());
    }

    // Signed in by itself, then signed out: the page that comes then has nothing of it.
    LoginManager::previousEmail_ = {};
    LoginManager::previousRemember_ = false;
    preferences.rememberMe.set (true);
    {
        LoginManager manager (folder, nullptr);
        // Cleared after the manager was constructed and before it opens a dialog. The page must
        // come up empty, so the preference as it stands when the dialog opens counts, not the one
        // seen at construction.
        preferences.rememberMe.set (false);
        ModalDriver driver;
        driver.answer().then (expectLoginPrefill ("", false)).close();
        manager.inputLoginInfos();
        EXPECT_TRUE (driver.runUntilAnswered());
    }

    // What the user typed in an earlier page of the process comes before it.
    LoginManager::previousEmail_ = "bob@example.com";
    LoginManager::previousRemember_ = false;
    {
        LoginManager manager (folder, nullptr);
        ModalDriver driver;
        // The preferences still hold the other address from the steps above, yet the page has to
        // show the one kept from the earlier dialog.
        driver.answer().then (expectLoginPrefill ("bob@example.com", false)).close();
        manager.inputLoginInfos();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    // The record outlives this test, so it is emptied again to keep the address out of whatever
    // runs next in the process.
    ecosystem::LoginManager::lastInfos_ = {};
}
