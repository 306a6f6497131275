/*
 * Drives the main window's menu as a menu bar would: a test looks an item up by its message text,
 * selects it by id, then checks what followed in dialogs, user status, files, web requests or
 * browser calls. Dialogs are modal, so answers are queued on the driver first, the item is chosen
 * next, and the driver is then run until the queue is used up. The driver's records pile up over a
 * whole test, which is why checks read the last one or count from a remembered size. The fixture
 * puts its own session in the process-wide service locator and points the process-wide logger at a
 * temporary file, so its destructor has to undo both.
 */
#include "../ShellFixture.h"
#include "BoxOwners.h"

#include <OrrinetShell/MainMenu.h>

#include <FakeWebService.h>

#include <VxEcosystemGUI/LoginManager.h>

#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/UserSession.h>

#include <VxGUI/dialogs/AlertWindow.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/LoginDialogComponent.h>

#include <VxCommon/Logger.h>

#include <testsupport/FakeXdgOpen.h>
#include <testsupport/InputInjector.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
/** Where a chooser opened on the desktop starts: the desktop, or the home folder without one. */
juce::File desktopOrHome()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // A special location can be a path that does not exist, so the folder itself is tested before
    // it is expected as a chooser's root.
    return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

using vx::MainMenu;

juce::String text (const char* id)
{
    return common::UserMessageAccessor (MainMenu::messageGroup) (id);
}

// Takes each element as a juce::String, so literals such as "-" and texts built with + can stand
// in one list.
juce::StringArray list (std::initializer_list<juce::String> texts)
{
    juce::StringArray array;
    for (const auto& t : texts)
        array.add (t);
    return array;
}

juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}

juce::String saveText (const char* id)
{
    return common::UserMessageAccessor (MainMenu::saveLogsGroup) (id);
}

/** Counts the tickets asked for and the parent each was asked over. */
struct RecordingTicketService : gui::helpdesk::TicketCreationService
{
    void createTicket (juce::Component* parent) override { parents.push_back (parent); }
    // A null entry is a ticket asked for without a parent; no entry at all means that nothing was
    // asked.
    std::vector<juce::Component*> parents;
};

/** The main window's menu over the shell's services and a user session of its own, the
    owner window on the test display; the log file is the test's own while it lives. */
struct MainMenuTest : ::testing::Test, shelltest::ShellFixture
{
    // The members, the menu among them, are already built when this body runs. The menu therefore
    // has to look up the session and the texts when it is asked for its entries, not keep what it
    // found at construction.
    MainMenuTest()
    {
        // The session is a member of this fixture, so the locator must forget it before the
        // fixture is gone; the destructor sees to that.
        common::ServiceLocator::instance().registerServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey, &user, false);
        // The program's own texts and dialog pictures, as the shell loads them.
        const juce::File staged { VX_ORRINET_RESOURCE_FOLDER };
        gui.setUserMessages (staged.getChildFile ("config/usermessages.xml").loadFileAsString());
        const auto dialogs = gui.getResourceFolder().getChildFile ("ui/default/dialogs");
        dialogs.createDirectory();
        // EXPECT and not ASSERT: gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE (staged.getChildFile ("ui/default/dialogs").copyDirectoryTo (dialogs));
        gui.initialiseTheme();
        auto& logger = common::Logger::instance();
        // Both logger settings are read before either is changed, so that the destructor can put
        // back what was there.
        previousLogPath = logger.getFilePath();
        wasWriting = logger.isWritingToFile();
        // Writing stops before the path moves, so the test's file holds just the line put in below
        // until a test turns writing on again.
        logger.setWriteToFile (false);
        logger.setFilePath (logFile.getFullPathName());
        logFile.getParentDirectory().createDirectory();
        // Ends in CR LF like the logger's records: the concurrent copy test takes that ending as
        // the sign of a whole record, and an early copy may hold this line alone.
        logFile.replaceWithText ("first record\r\n");
    }

    ~MainMenuTest() override
    {
        // The path goes back before the writing flag. The other way round, a record logged between
        // the two calls could still land in the test's file. This also covers a test that turned
        // writing on and left early.
        common::Logger::instance().setFilePath (previousLogPath);
        common::Logger::instance().setWriteToFile (wasWriting);
        common::ServiceLocator::instance().unregisterService (ecosystem::UserSession::serviceKey);
    }

    /** The entries of the menu titled with that message: "text" or "text (disabled)", "-"
        for a separator. */
    juce::StringArray entriesOf (const char* title)
    {
        const auto names = menu.getMenuBarNames();
        const int index = names.indexOf (text (title));
        juce::StringArray entries;
        const auto popup = menu.getMenuForIndex (index, names[index]);
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            const auto& item = it.getItem();
            EXPECT_FALSE (item.isTicked) << item.text;
            // A separator is reduced to "-" whatever its text or enabled state, so expected lists
            // need to say nothing more about it.
            entries.add (item.isSeparator ? juce::String ("-") : item.text + (item.isEnabled ? "" : " (disabled)"));
        }
        return entries;
    }

    /** Picks the item as the menu bar does. */
    bool choose (const char* title, const char* item)
    {
        // Returns false when the title or the item is not found, so callers wrap it in
        // ASSERT_TRUE. The match is on text alone, whether or not the item is enabled: a test that
        // wants Logout as a user would reach it sets the status to LoggedIn first.
        const auto names = menu.getMenuBarNames();
        const int index = names.indexOf (text (title));
        if (index < 0)
            return false;
        const auto popup = menu.getMenuForIndex (index, names[index]);
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
            if (it.getItem().text == text (item))
            {
                // The item's id and the index of its menu are the two values a JUCE menu bar hands
                // to its model. The call can return before a dialog it opened is answered, so the
                // driver is run afterwards.
                menu.menuItemSelected (it.getItem().itemID, index);
                return true;
            }
        return false;
    }

    /** Remembers which component the next box belongs to, then clicks the button. */
    void answerBox (const juce::String& button) { menutest::answerNotingOwner (driver, attachedTo, button); }

    // Replaces the entry instead of adding to it: addTextElement appends a child, so without the
    // removal a "1" followed by a "0" would read back as "10".
    void setWelcomeEntry (const char* value)
    {
        auto& section = configuration.getSection (ecosystemgui::LoginManager::welcomeSection);
        // findElement gives a const pointer while removeChildElement needs a mutable one, hence
        // the cast; the true deletes the element as well as detaching it.
        if (auto* entry = const_cast<juce::XmlElement*> (section.findElement (ecosystemgui::LoginManager::welcomeEntry)))
            section.removeChildElement (entry, true);
        section.getElement (ecosystemgui::LoginManager::welcomeEntry).addTextElement (value);
    }

    struct Window : juce::Component
    {
        Window() { setBounds (0, 0, 640, 480); }
    };

    // The order of these members matters: owner comes before the injector and the menu that are
    // given it, and since members are destroyed in reverse it also outlives them.
    ecosystem::UserSession user;
    Window owner;
    testsupport::InputInjector input { owner };
    MainMenu menu { owner };
    testsupport::ModalDriver driver;
    // One entry for each box answered through answerBox, in order. File choosers are answered on
    // the driver directly and add nothing here.
    std::vector<const juce::Component*> attachedTo;
    juce::File logFile = temp.getChildFile ("logs/LogFile.txt");
    juce::String previousLogPath;
    bool wasWriting = false;
};

// Whole lists are compared, so an item added, dropped, moved or wrongly enabled fails the test.
// The session is the fixture's fresh one, with nobody logged in.
TEST_F (MainMenuTest, TheFourMenusInOrderWithTheirItemsAndSeparators)
{
    EXPECT_EQ (menu.getMenuBarNames(), list ({ text ("File"), text ("User"), text ("Folder"), text ("Help") }));
    EXPECT_EQ (entriesOf ("File"), juce::StringArray (text ("Quit")));
    EXPECT_EQ (entriesOf ("User"), list ({ text ("Login"), text ("Logout") + " (disabled)", "-", text ("GoToMyAccount") }));
    EXPECT_EQ (entriesOf ("Folder"), list ({ text ("Preset"), text ("Impulse"), text ("Backup") }));
    EXPECT_EQ (entriesOf ("Help"), list ({ text ("KB"), text ("CreateTicket"), text ("SaveLogs/Menu"), "-", text ("WebSite"), "-",
                                                         text ("About") }));
}

TEST_F (MainMenuTest, LoginIsEnabledAndLogoutDisabledUntilTheUserIsLoggedThenTheReverse)
{
    using S = ecosystem::UserSession;
    struct Case
    {
        int status;
        // Whether Logout should be the enabled one of the two. Just LoggedIn counts: a guest, a
        // banned or an offline user is offered Login, as is one not logged in.
        bool logged;
    };
    // The state is read each time the menu opens: one menu, the status changed between openings.
    for (const auto& c : { Case { S::NotLoggedIn, false }, Case { S::LoggedIn, true }, Case { S::Guest, false }, Case { S::Banned, false },
                           Case { S::LoggedIn, true }, Case { S::Offline, false } })
    {
        SCOPED_TRACE (S::serviceKey + juce::String (" status ") + juce::String (c.status));
        user.setUserStatus (c.status);
        const auto entries = entriesOf ("User");
        // Entry 2 is the separator; the size is asserted first because the entries are then read
        // by index.
        ASSERT_EQ (entries.size(), 4);
        EXPECT_EQ (entries[0], text ("Login") + (c.logged ? " (disabled)" : ""));
        EXPECT_EQ (entries[1], text ("Logout") + (c.logged ? "" : " (disabled)"));
        EXPECT_EQ (entries[3], text ("GoToMyAccount"));
    }
}

TEST_F (MainMenuTest, LoginRunsTheLoginDialogAndLogoutSignsOut)
{
    setWelcomeEntry ("0");
    const common::UserMessageAccessor login (gui::LoginDialogComponent::messageGroup);
    driver.answer().click (login ("Guest"));
    ASSERT_TRUE (choose ("User", "Login"));
    ASSERT_TRUE (driver.runUntilAnswered());
    // A single record means that the login dialog was the one modal shown: no box came before it
    // or after it.
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_TRUE (driver.getRecords()[0].texts.contains (login ("Guest")));
    EXPECT_EQ (user.getUserStatus(), ecosystem::UserSession::Guest);

    // The status is set before the observer is registered, so `published` counts the change made
    // by Logout and not this one.
    user.setUserStatus (ecosystem::UserSession::LoggedIn);
    int published = 0;
    common::ObserverFunction<ecosystem::UserStatusChangedEvent> observer (user, [&] (const ecosystem::UserStatusChangedEvent&) { ++published; });
    ASSERT_TRUE (choose ("User", "Logout"));
    EXPECT_EQ (user.getUserStatus(), ecosystem::UserSession::NotLoggedIn);
    EXPECT_EQ (published, 1);
    EXPECT_EQ (driver.getRecords().size(), 1u) << "signing out asks nothing";
    // The session belongs to the fixture and outlives this local observer, so it must let go of it
    // before the test returns.
    user.unregisterObserver (&observer);
}

/** Selects the item of a visible combo box of the modal by its text, as a user's choice does. */
testsupport::ModalDriver::Action chooseItem (const juce::String& comboName, const juce::String& itemText)
{
    // The names are captured by value because the action runs later, once the modal is open, when
    // the caller's temporary strings are gone.
    return [comboName, itemText] (testsupport::ModalView& view)
    {
        // Held in a std::function so that the lambda can call itself. The search goes depth first
        // and skips a hidden component with everything inside it, so a combo box of the same name
        // on a page not on show is not picked.
        std::function<juce::ComboBox* (juce::Component&)> find = [&] (juce::Component& root) -> juce::ComboBox*
        {
            for (auto* child : root.getChildren())
            {
                if (! child->isVisible())
                    continue;
                if (auto* combo = dynamic_cast<juce::ComboBox*> (child); combo != nullptr && child->getName() == comboName)
                    return combo;
                if (auto* found = find (*child))
                    return found;
            }
            return nullptr;
        };
        auto* combo = find (view.getComponent());
        if (combo == nullptr)
            throw std::runtime_error (("no combo box " + comboName).toStdString());
        for (int i = 0; i < combo->getNumItems(); ++i)
            if (combo->getItemText (i) == itemText)
            {
                // The synchronous notification runs the box's listeners before this returns, so
                // the next queued step already sees the effect of the choice.
                combo->setSelectedItemIndex (i, juce::sendNotificationSync);
                return;
            }
        throw std::runtime_error (("no item " + itemText + " in " + comboName).toStdString());
    };
}

/** A new user creates an account against the program's fake web service, born on 25 May
    1990, through the three pages and the confirmation page, and is signed in with it. */
TEST_F (MainMenuTest, AnAccountCreatedAgainstTheFakeWebServiceSignsTheNewUserIn)
{
    fakewebservice::FakeWebService service ((juce::File (VX_FAKE_SERVICE_RESOURCES)));
    // Set before `newcomer` is built: the fixture's own session was made without this flag, which
    // is why the test needs a second one.
    gui.getFeatureFlags().set ("WebServiceUrl", service.getServiceAddress());
    setWelcomeEntry ("0");
    // A user session made now talks to the fake service; the fixture's goes back when done.
    ecosystem::UserSession newcomer;
    auto& locator = common::ServiceLocator::instance();
    locator.registerServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey, &newcomer, false);
    // Declared after `newcomer`, so it is destroyed first: the locator stops pointing at that
    // session before it is gone, also when an ASSERT leaves the test early. The fixture's
    // destructor then finds its own session registered again.
    struct Restore
    {
        ecosystem::UserSession& previous;
        ~Restore()
        {
            common::ServiceLocator::instance().registerServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey, &previous, false);
        }
    } restore { user };

    const common::UserMessageAccessor login (gui::LoginDialogComponent::messageGroup);
    const common::UserMessageAccessor signUp ("Dialogs/UserAccount/SignUp");
    // The button is clicked by its full label, trailing space included.
    const auto next = word ("Next") + " > ";
    // The address typed here is the one the account gets. The pages that follow are not given it
    // again, yet the checks at the end expect it as the new user's login.
    driver.answer().typeInto (0, "new@example.com").click (login ("Sign up"));
    // The account pages are one modal whose content changes, so a single answer covers them all.
    // The title checks after each Next show which page was reached; without them a refused page
    // would show up later as a field that cannot be found.
    driver.answer()
        .typeInto ("FirstName", "Ada")
        .typeInto ("LastName", "Lovelace")
        .typeInto ("Password", "secret1")
        .typeInto ("ConfirmPassword", "secret1")
        .then (chooseItem ("BirthDay", "25"))
        .then (chooseItem ("BirthMonth", "May"))
        .then (chooseItem ("BirthYear", "1990"))
        .click (next)
        .then ([&] (testsupport::ModalView& view) { EXPECT_TRUE (view.showsText (signUp ("StepTwo/Title"))) << "still on the first page"; })
        .typeInto ("Address1", "1 Main St")
        .typeInto ("Zip", "75001")
        .typeInto ("City", "Paris")
        .then (chooseItem ("Country", "France"))
        .typeInto ("Phone", "+33 1 23 45 67 89")
        .click (next) // the confirmation page comes
        .then ([&] (testsupport::ModalView& view) { EXPECT_TRUE (view.showsText (signUp ("StepThree/Title"))) << "the account was not created"; })
        .click (next);
    // Queued last but answered while the pages are still open: the confirmation comes up on the
    // second Next, and the pages reach their third step once it has been accepted.
    driver.answer().click (signUp ("Validation/Create"));

    ASSERT_TRUE (choose ("User", "Login"));
    // Not an ASSERT: when the sign-up stalls, the checks below still run and print what the boxes
    // said.
    EXPECT_TRUE (driver.runUntilAnswered (60000));

    // Three answered modals: the login, the account pages and the confirmation page; no box.
    const auto& records = driver.getRecords();
    EXPECT_EQ (records.size(), 3u);
    for (const auto& record : records)
        EXPECT_FALSE (record.message.contains (": OK")) << record.title << ": " << record.message;
    EXPECT_EQ (newcomer.getUserStatus(), ecosystem::UserSession::LoggedIn);
    EXPECT_EQ (newcomer.getLogin(), "new@example.com");

    // Sorts the recorded requests by their opt parameter, since the sign-up makes several kinds of
    // call to one server. The last kind is also filtered by login, so that just the calls about
    // the new address are counted.
    std::vector<testsupport::WebRequestRecord> customer, created, confirmed;
    for (const auto& request : service.getServer().getRequests())
    {
        if (request.params["opt"] == "cnc")
            customer.push_back (request);
        if (request.params["opt"] == "cna")
            created.push_back (request);
        if (request.params["opt"] == "iev" && request.params["login"] == "new@example.com")
            confirmed.push_back (request);
    }
    ASSERT_EQ (customer.size(), 1u);
    EXPECT_EQ (customer[0].params["birthDay"], "25");
    // The month is chosen by name and sent as a number counted from 1, so May goes out as 5.
    EXPECT_EQ (customer[0].params["birthMonth"], "5");
    EXPECT_EQ (customer[0].params["birthYear"], "1990");
    ASSERT_EQ (created.size(), 1u);
    EXPECT_EQ (created[0].params["city"], "Paris");
    EXPECT_EQ (created[0].params["country"], "France");
    EXPECT_EQ (confirmed.size(), 2u) << "the address is checked before the sign-up and confirmed after it";
}

TEST_F (MainMenuTest, SaveLogsCopiesTheLogAndSaysWhereOrThatItFailed)
{
    // This folder is apart from the log's own and receives nothing but copies, so counting its
    // files later shows whether a temporary one was left behind.
    const auto target = temp.getChildFile ("saved/dravon copy.log");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());

    driver.answer()
        .then ([] (testsupport::ModalView& view)
        {
            EXPECT_EQ (view.getTitle(), saveText ("Menu"));
            auto* browser = view.findFileBrowser();
            // Inside a lambda ASSERT leaves the lambda alone, which is enough to keep the lines
            // below from using a null browser; the queued pickFile still follows.
            ASSERT_NE (browser, nullptr);
            EXPECT_EQ (browser->getRoot(), desktopOrHome());
            EXPECT_TRUE (view.getTexts().contains (MainMenu::logFileName)) << "the proposed name";
            // The chooser's filter goes by name, so these files need not exist. It takes .log and
            // refuses .txt, although the log being copied is itself a .txt here.
            EXPECT_TRUE (browser->isFileSuitable (juce::File ("/x/a.log")));
            EXPECT_FALSE (browser->isFileSuitable (juce::File ("/x/a.txt")));
        })
        .pickFile (target);
    // The chooser's answer was queued first and this one second, the order in which the two modals
    // open. Record 0 is then the chooser and record 1 the box.
    answerBox (saveText ("Button"));
    ASSERT_TRUE (choose ("Help", "SaveLogs/Menu"));
    ASSERT_TRUE (driver.runUntilAnswered());

    ASSERT_EQ (driver.getRecords().size(), 2u);
    EXPECT_EQ (driver.getRecords()[1].title, saveText ("SuccessTitle"));
    EXPECT_EQ (driver.getRecords()[1].message, common::UserMessageAccessor (MainMenu::saveLogsGroup) ("Success", target.getFullPathName()));
    EXPECT_EQ (attachedTo, std::vector<const juce::Component*> { &owner });
    EXPECT_TRUE (target.loadFileAsString().startsWith ("first record\r\n"));
    EXPECT_EQ (target.loadFileAsString(), logFile.loadFileAsString()) << "the whole log, as it was when copied";

    // Without a log file: the failure box, and no file made.
    const auto second = temp.getChildFile ("saved/second.log");
    // Writing is still off, so nothing creates this file and the copy has no source.
    common::Logger::instance().setFilePath (temp.getChildFile ("logs/missing.txt").getFullPathName());
    driver.answer().pickFile (second);
    answerBox (saveText ("Button"));
    ASSERT_TRUE (choose ("Help", "SaveLogs/Menu"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().title, saveText ("ErrorTitle"));
    EXPECT_EQ (driver.getRecords().back().message, common::UserMessageAccessor (MainMenu::saveLogsGroup) ("Error", second.getFullPathName()));
    EXPECT_EQ (attachedTo.back(), &owner);
    EXPECT_FALSE (second.exists());
    // The one file is the copy from the first save; a half-made second.log or a temporary file
    // would make it 2.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";

    // Cancelled: nothing else.
    const auto boxes = driver.getRecords().size();
    driver.answer().cancelFileChooser();
    ASSERT_TRUE (choose ("Help", "SaveLogs/Menu"));
    ASSERT_TRUE (driver.runUntilAnswered());
    // The cancelled chooser is itself recorded, hence the one more; a success or error box after
    // it would make it two.
    EXPECT_EQ (driver.getRecords().size(), boxes + 1);
}

// One thread keeps logging while this one copies the file 20 times. Each copy must end at the end
// of a record and must match the beginning of the live log.
TEST_F (MainMenuTest, ACopyTakenWhileOthersLogHoldsWholeRecordsOnly)
{
    auto& logger = common::Logger::instance();
    logger.setWriteToFile (true);
    const auto copy = temp.getChildFile ("saved/concurrent.log");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());

    // Long records make a copy taken in the middle of one visible as a cut line.
    std::atomic<bool> stop { false };
    // At most 3000 records of a little over 2000 characters, so the writer adds some 6 MB at the
    // most; `stop` ends it sooner when the copies are done first.
    std::thread writer ([&] {
        for (int i = 0; i < 3000 && ! stop.load(); ++i)
            logger.log (common::Logger::Information, "record " + juce::String (i) + " " + juce::String::repeatedString ("y", 2000));
    });
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        // The target is the same each time, so from the second attempt on the copy also has to
        // replace an existing file.
        ASSERT_TRUE (MainMenu::copyLog (copy));
        const auto copied = copy.loadFileAsString();
        ASSERT_TRUE (copied.endsWith ("\r\n")) << "attempt " << attempt << " ends with a whole record";
        // A prefix and not the whole: the writer may have added records between the copy and this
        // read, and the log grows at its end.
        EXPECT_TRUE (logFile.loadFileAsString().startsWith (copied));
    }
    // The writer uses both `stop` and the logger, so it is told to end and joined before writing
    // is turned off.
    stop = true;
    writer.join();
    logger.setWriteToFile (false);

    EXPECT_EQ (copy.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left beside the copy";
    EXPECT_FALSE (MainMenu::copyLog (copy.getParentDirectory())) << "a folder is never replaced";
}

TEST_F (MainMenuTest, WebPagesOpenInTheBrowser)
{
    testsupport::FakeXdgOpen browser;
    struct Case
    {
        const char* title;
        const char* item;
        juce::String address;
    };
    const Case cases[] = {
        { "Help", "KB", common::RuntimeEnvironment::instance().getKnowledgeBasePage() },
        { "Help", "WebSite", ecosystem::LegacyAPI::defaultStoreURI },
        { "User", "GoToMyAccount", ecosystem::createWebService()->getUserAccountURI().getURI() },
    };
    // The fake keeps its calls for the whole test, so the count to wait for goes 1, 2, 3 and the
    // newest call is the last. The wait is needed because the browser is started as a separate
    // process.
    int calls = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        ASSERT_TRUE (c.address.startsWith ("https://"));
        ASSERT_TRUE (choose (c.title, c.item));
        ++calls;
        ASSERT_TRUE (browser.waitForCalls (calls));
        // Compares the whole argument list: the address must be passed as one argument, with
        // nothing beside it.
        EXPECT_EQ (browser.getCalls().back(), juce::StringArray (c.address));
    }
}

/** The launcher's warnings the logger records while it lives. */
struct WarningRecorder : common::Observer<common::Logger::Event>
{
    WarningRecorder() { common::Logger::instance().registerObserver (this); }
    ~WarningRecorder() override { common::Logger::instance().unregisterObserver (this); }

    common::observer::ObserveResult observe (const common::Logger::Event& event) override
    {
        // Other warnings may be logged meanwhile; keeping just those that begin with "openUrl"
        // lets the test expect exactly one line for each page.
        if (event.type == common::Logger::Warning && event.message.startsWith ("openUrl"))
        {
            // A record can be logged from a thread other than the test's, so lines are added and
            // taken under the same lock.
            const std::lock_guard<std::mutex> guard (lock);
            lines.add (event.message);
        }
        return {};
    }

    // Copies and clears under one lock, so a line that arrives meanwhile is neither lost nor
    // returned twice.
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto taken = lines;
        lines.clear();
        return taken;
    }

    std::mutex lock;
    juce::StringArray lines;
};

/** Without xdg-open, and with one that fails, every page the menus and the login dialog open
    ends in a box that gives the page's address, and in a warning in the log that names it. */
TEST_F (MainMenuTest, PagesThatCannotOpenTellTheUserTheirAddressAndAreLogged)
{
    const auto knowledgeBase = common::RuntimeEnvironment::instance().getKnowledgeBasePage();
    const auto passwordReset = common::RuntimeEnvironment::instance().getPasswordResetPage();
    const common::UserMessageAccessor login (gui::LoginDialogComponent::messageGroup);
    const common::UserMessageAccessor common ("Dialogs/Common");
    const common::UserMessageAccessor webPage ("Dialogs/WebPage");
    setWelcomeEntry ("0");

    for (const auto behaviour : { testsupport::FakeXdgOpen::Behaviour::missing, testsupport::FakeXdgOpen::Behaviour::fails })
    {
        const bool missing = behaviour == testsupport::FakeXdgOpen::Behaviour::missing;
        SCOPED_TRACE (missing ? "xdg-open missing" : "xdg-open failing");
        testsupport::FakeXdgOpen browser (behaviour);
        WarningRecorder warnings;
        // The fake browser and the recorder are new in each round and start empty, but the driver
        // belongs to the fixture and still holds the first round's records. The second round's
        // boxes are counted from here.
        const auto firstRecord = driver.getRecords().size();

        // Each page, and the box the user should see for it; the login dialog's two links are
        // followed from the dialog, which stays until the user goes on as a guest.
        struct Case
        {
            const char* title;
            const char* item;
            juce::String address;
        };
        const Case menuCases[] = {
            { "Help", "KB", knowledgeBase },
            { "Help", "WebSite", ecosystem::LegacyAPI::defaultStoreURI },
            { "User", "GoToMyAccount", ecosystem::createWebService()->getUserAccountURI().getURI() },
        };
        // Addresses in the order the pages are opened, three from the menus and then two from the
        // login dialog. The boxes and the log lines are compared with it index by index.
        std::vector<juce::String> expected;
        for (const auto& c : menuCases)
        {
            SCOPED_TRACE (c.item);
            ASSERT_TRUE (c.address.startsWith ("https://"));
            driver.answer().click (TRANS ("OK"));
            ASSERT_TRUE (choose (c.title, c.item));
            ASSERT_TRUE (driver.runUntilAnswered (20000));
            expected.push_back (c.address);
        }

        // Five answers for one menu choice: the login dialog stays open under the boxes, so its
        // own steps (the forgotten password link, the knowledge base link, then guest) alternate
        // with an OK for each box on top of it. A changed order would give a click to the wrong
        // modal.
        driver.answer().click (login ("Forgot"));
        driver.answer().click (TRANS ("OK"));
        driver.answer().click (common ("VelaruneKB"));
        driver.answer().click (TRANS ("OK"));
        driver.answer().click (login ("Guest"));
        ASSERT_TRUE (choose ("User", "Login"));
        ASSERT_TRUE (driver.runUntilAnswered (20000));
        expected.push_back (passwordReset);
        expected.push_back (knowledgeBase);

        std::vector<juce::String> shown;
        // The login dialog leaves records of its own among these, so the boxes are picked out by
        // their title.
        for (size_t i = firstRecord; i < driver.getRecords().size(); ++i)
            if (driver.getRecords()[i].title == webPage ("Title"))
                shown.push_back (driver.getRecords()[i].message);
        ASSERT_EQ (shown.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (shown[i], webPage ("NotOpened", expected[i]));

        const auto logged = warnings.take();
        ASSERT_EQ (logged.size(), (int) expected.size()) << logged.joinIntoString ("\n");
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // The log names the page without its query (the knowledge base's ends in "?").
            EXPECT_TRUE (logged[(int) i].endsWith (": " + expected[i].upToFirstOccurrenceOf ("?", false, false))) << logged[(int) i];
            // The two causes are told apart in the log alone; the box shown to the user has the
            // same text for both.
            EXPECT_TRUE (logged[(int) i].contains (missing ? "xdg-open was not found" : "xdg-open failed (exit status 4)")) << logged[(int) i];
        }
        // A missing xdg-open leaves no call to record. The failing one is started once for each
        // page, five in all, so a failure is not tried again.
        EXPECT_EQ (browser.getCalls().size(), missing ? 0u : expected.size());
    }
}

TEST_F (MainMenuTest, TicketBackupFolderAboutAndQuit)
{
    // The ticket form is the rack's, opened with no parent.
    RecordingTicketService tickets;
    common::ServiceLocator::instance().registerServiceInstance<gui::helpdesk::TicketCreationService> (
        gui::helpdesk::TicketCreationService::serviceKey, &tickets, false);
    ASSERT_TRUE (choose ("Help", "CreateTicket"));
    // Unregistered at once, because `tickets` is a local and because the next choice must find no
    // service.
    common::ServiceLocator::instance().unregisterService (gui::helpdesk::TicketCreationService::serviceKey);
    // A list holding one null pointer, not an empty one: exactly one ticket was asked for, and
    // with no parent.
    EXPECT_EQ (tickets.parents, std::vector<juce::Component*> { nullptr });
    // The true says just that the item was found and selected, which must also work when there is
    // nobody to take the ticket.
    ASSERT_TRUE (choose ("Help", "CreateTicket")) << "without the service nothing happens";

    // The backup folder, chosen from the current one, is kept and saved.
    auto& environment = common::RuntimeEnvironment::instance();
    // Read before the dialog opens, since picking a folder changes what the environment returns.
    const auto current = environment.getBackupDirectory();
    const auto chosen = documents.getChildFile ("Other backups");
    ASSERT_TRUE (chosen.createDirectory());
    driver.answer()
        .then ([&] (testsupport::ModalView& view)
        {
            EXPECT_EQ (view.getTitle(), common::UserMessageAccessor ("Dialogs/BackupDirectory") ("Title"));
            ASSERT_NE (view.findFileBrowser(), nullptr);
            EXPECT_EQ (view.findFileBrowser()->getRoot(), current);
        })
        .pickFile (chosen);
    ASSERT_TRUE (choose ("Folder", "Backup"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (environment.getBackupDirectoryPath(), chosen.getFullPathName());
    EXPECT_TRUE (configuration.getFile().existsAsFile()) << "the configuration was saved";

    // Cancelled after a successful choice, so the path to keep is the one just chosen and not the
    // default.
    driver.answer().cancelFileChooser();
    ASSERT_TRUE (choose ("Folder", "Backup"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (environment.getBackupDirectoryPath(), chosen.getFullPathName()) << "cancelled: unchanged";

    // About: the program's name, version and build over the owner window.
    answerBox (word ("Ok"));
    ASSERT_TRUE (choose ("Help", "About"));
    ASSERT_TRUE (driver.runUntilAnswered());
    const common::UserMessageAccessor about ("Dialogs/About");
    EXPECT_EQ (driver.getRecords().back().title, environment.getApplicationName());
    // The message is two texts joined by a line break, the first of them filled with the name,
    // version and build date.
    EXPECT_EQ (driver.getRecords().back().message,
               about ("Message1", environment.getApplicationName(), environment.getFullVersion(), environment.getBuildDateAndTimeString()) + "\n"
                   + about ("Message2"));
    EXPECT_EQ (attachedTo.back(), &owner);

    // No application object in a test: quitting does nothing.
    ASSERT_TRUE (choose ("File", "Quit"));
    // A dialog opened by Quit would still be here as the top modal, since no answer was queued for
    // one.
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr);
}
} // namespace
