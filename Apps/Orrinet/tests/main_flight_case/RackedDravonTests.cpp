/*
 * Tests units in a rack against simulated hardware on a test bus, first one unit at a time and
 * then under a whole rack. In the single-unit tests a unit is plugged and racked, the scripted
 * answers to the windows that will come are queued, and then an opening is triggered. The tests
 * then run the message loop until log lines and the execution contexts of the models show that the
 * work has ended. Results are read from the log, the unit's session and model, the recorded boxes
 * and the contents of the simulated unit. The second fixture reuses the services and helpers of
 * the first, but lets the rack find and open the units itself. Answers have to be queued before
 * the action that brings up their window.
 */
#include "CabinetFixtures.h"
#include "DeclarativeTestSupport.h"
#include "LogLines.h"
#include "ProgramLayouts.h"
#include "ProgressWindows.h"
#include "SessionTestEnvironment.h"

#include <OrrinetShell/DravonWindow.h>
#include <OrrinetShell/main_flight_case/MainFlightCase.h>
#include <OrrinetShell/main_flight_case/RackedDravon.h>
#include <OrrinetShell/UnitSetupDialog.h>

#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/LoadBackupCommand.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>
#include <VxEcosystemGUI/preference/PlayingModePreferences.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/dialogs/AlertWindow.h>
#include <VxGUI/dialogs/ProgressComponents.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/PresetManager.h>

#include <VxModel/ComponentModelService.h>
#include <VxModel/ModelCommandRunner.h>

#include <VxCommon/Configuration.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using vx::RackedDravon;

// Button captions are looked up by id in the same user messages the program shows, so a test can
// name a button without spelling out its caption.
juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}

// The same lookup for any message group. It supplies the expected box titles and also finds menu
// entries and dialog rows by their visible text.
juce::String text (const char* group, const char* id)
{
    return common::UserMessageAccessor (group) (id);
}

/** A cabinet as the unit lists it in its bank. */
std::vector<std::uint8_t> listingEntry (const std::string& name)
{
    // The entry is 180 zero bytes with the name written from offset 3, so "A" sets byte 3 and
    // leaves zeros behind it. The name has to fit in the 177 bytes from there on, as std::copy
    // does not check the room.
    std::vector<std::uint8_t> block (180, 0);
    std::copy (name.begin(), name.end(), block.begin() + 3);
    return block;
}

/** The rack around racked units: its own model and runner, the services the units look up,
    simulated units on the bus and a window on the test display that holds the unit. */
struct RackedDravonTest : ::testing::Test
{
    RackedDravonTest()
    {
        // What the unit window is built from, as the program has it.
        environment.getGui().initialiseTheme();
        guitest::registerDeclarativeBuilders();
        environment.getGui().getFeatureFlags().set ("DisableOpenGL");
        runner.setEnabled (true);
        // The locator is shared by the whole process and is given the addresses of fixture
        // members. Each registration made here therefore has its counterpart in the destructor,
        // which runs before those members are destroyed.
        auto& locator = common::ServiceLocator::instance();
        locator.registerServiceInstance<PlayingModePreferences> (PlayingModePreferences::serviceKey, &playingModes, false);
        configuration.load (common::RuntimeEnvironment::instance().getApplicationDataDirectory().getChildFile ("app.config"));
        locator.registerServiceInstance<common::Configuration> ("common::Configuration", &configuration, false);
        locator.registerServiceInstance<ecosystemgui::preference::CabinetSearchPreferences> (
            ecosystemgui::preference::CabinetSearchPreferences::serviceKey, &preferences, false);
        locator.registerServiceInstance<model::ComponentModelService> (model::ComponentModelService::serviceKey, &componentModels, false);
        // Logged in is the starting point because a click without a valid status brings up a
        // message box instead of an opening. Tests about other statuses change it after racking.
        environment.getUserSession().setUserStatus (ecosystem::UserSession::LoggedIn);
        // Below where unit windows open.
        host.setBounds (40, 880, 600, 120);
    }

    // Takes things down in the order of their dependence: running work first, then the unit, then
    // the services. The results of the waits are not checked, so the tear-down goes on after their
    // time limit even if some work has not ended.
    ~RackedDravonTest() override
    {
        // Contexts still queued on the rack's model end before the units go.
        testsupport::runMessageLoopUntil ([this] { return rackModel.getExecutionContexts().empty(); }, 10000);
        // A session may have no unit model, so this is tested before the unit is asked about its
        // queued work.
        if (racked != nullptr && racked->getSession().getDravonModel() != nullptr)
            testsupport::runMessageLoopUntil ([this] { return ! racked->hasQueuedWork(); }, 10000);
        // The unit goes while the services are still registered, and the messages its end leaves
        // behind are delivered before the services are taken away.
        racked.reset();
        testsupport::drainMessageQueue();
        auto& locator = common::ServiceLocator::instance();
        locator.unregisterService (model::ComponentModelService::serviceKey);
        locator.unregisterService (ecosystemgui::preference::CabinetSearchPreferences::serviceKey);
        locator.unregisterService ("common::Configuration");
        locator.unregisterService (PlayingModePreferences::serviceKey);
    }

    /** Plugs a unit with a cabinet in its bank and named presets (an empty unit otherwise gets
        its factory content on opening). */
    void plug (const std::string& model, int major = 4, int minor = 22, int state = 2)
    {
        // A fatal assertion needs a function that returns void. It leaves this method only, not
        // the test that called it.
        plugged = environment.plug (model, major, minor, state);
        ASSERT_NE (plugged.unit, nullptr);
        plugged.unit->setPresetWriteAcknowledgements (-1);
        // One cabinet in bank 0 is enough for the bank not to count as empty. Tests that want an
        // empty bank call clearBank (0) after plug and before rack.
        plugged.unit->setBankSlot (0, 0, listingEntry ("A"));
    }

    /** Racks the unit last plugged, as the rack does once it identified itself. */
    RackedDravon& rack()
    {
        // Racking again replaces the unit held so far. The new one is built before the old one is
        // destroyed, so tests that rack in a loop reset the pointer themselves at the end of each
        // round.
        racked = std::make_unique<RackedDravon> (rackModel, plugged.device);
        // The hardware description comes from the session's device, so the simulated unit can be
        // sized only after the racked unit exists. A session that could not connect has no device,
        // and the sizing is then left out.
        if (auto* unit = racked->getSession().getDravon())
            orrinettest::SessionTestEnvironment::sizeToModel (*plugged.unit, unit->getHardwareDescription());
        // A place other than the origin lets the bounds checks tell the position the rack gives
        // from the size the picture gives.
        racked->setTopLeftPosition (10, 10);
        // The host shows the unit but does not own it. The fixture's pointer does, and a JUCE
        // component takes itself off its parent when it is destroyed.
        host.addAndMakeVisible (*racked);
        return *racked;
    }

    /** Puts the rack window on the display. */
    testsupport::InputInjector& input()
    {
        // The injector is made at the first call and kept, so tests without mouse input never
        // create one and the clicks of one test share the same one.
        if (! injector)
            injector.emplace (host);
        return *injector;
    }

    /** Gives the unit a size to click on when its picture is missing. */
    void giveClickableSize()
    {
        // A unit that got its size from a picture keeps it. Width 0 means there was none, and a
        // click would have nothing to hit.
        if (racked->getWidth() == 0)
            racked->setSize (300, 40);
    }

    /** The next box gets the click; progress windows coming first are noted and let be. */
    void answerBox (const juce::String& button)
    {
        // A queued answer is used up by one window, so after a progress window the method queues
        // itself again until another kind of box comes. The caption is captured by value because
        // the answer runs long after this call has returned.
        driver.answer().then ([this, button] (testsupport::ModalView& view)
        {
            if (passProgressWindow (view))
                answerBox (button);
            else
            {
                // This comes before the click because the click removes the box, and the driver
                // must already know by then which progress windows to leave alone.
                ignoreProgressWindowsBelow();
                view.click (button);
            }
        });
    }

    /** The next modal must be a progress window: noted and let be. */
    void expectProgressWindow()
    {
        // A box that comes instead fails the check with its title in the message, and it is not
        // clicked.
        driver.answer().then ([this] (testsupport::ModalView& view) { EXPECT_TRUE (passProgressWindow (view)) << view.getTitle(); });
    }

    /** A progress window that came up with the box, under it, shows once the box is gone:
        it is let be too. */
    void ignoreProgressWindowsBelow()
    {
        // Goes through the whole modal stack, since a progress window below the box is not the top
        // one the driver is looking at.
        auto& modals = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* progress = dynamic_cast<gui::ProgressWindow*> (modals.getModalComponent (i)))
                driver.ignore (*progress);
    }

    // Tells progress windows from other boxes by the type of the component, since both can carry
    // the same title. When it returns false the view is untouched and still waits for the caller's
    // answer.
    bool passProgressWindow (testsupport::ModalView& view)
    {
        if (dynamic_cast<gui::ProgressWindow*> (&view.getComponent()) == nullptr)
            return false;
        // The title and texts are kept as one line: title T with texts a and b becomes T|a|b.
        // Tests can then count the windows as well as search their wording.
        progressTexts.add (view.getTitle() + "|" + view.getTexts().joinIntoString ("|"));
        driver.ignore (view.getComponent());
        return true;
    }

    /** Opens the unit's window as a click does; its progress window is noted and let be. */
    void startOpening (RackedDravon& unit)
    {
        // Queued before the call, so that the answer is ready however early the window comes.
        expectProgressWindow();
        unit.showDravonWindow();
    }

    /** An opening started ran to its end: the progress window came, the unit window was
        created and nothing is left connecting. */
    ::testing::AssertionResult openingEnded()
    {
        // The three stages are awaited in the order of an opening, and the first one missing names
        // itself in the result. An answer for the progress window must have been queued before, as
        // startOpening does.
        if (! driver.runUntilAnswered (30000))
            return ::testing::AssertionFailure() << "no progress window came";
        if (! testsupport::runMessageLoopUntil ([this] { return windowCreationEnded(); }, 60000))
            return ::testing::AssertionFailure() << "the unit window was not created";
        if (! connectingEnded())
            return ::testing::AssertionFailure() << "connecting did not end";
        return ::testing::AssertionSuccess();
    }

    // Searches the whole log, so the line of an earlier opening satisfies it too. A test that
    // opens a second window clears the log in between.
    bool windowCreationEnded() const { return log.contains (common::Logger::Information, "Leaving: Dravon window creation"); }

    bool connectingEnded()
    {
        // Connecting runs as execution contexts on the rack's model, while the fill of an empty
        // unit runs on the unit's own model. An empty list here therefore says nothing about a
        // fill.
        return testsupport::runMessageLoopUntil ([this] { return rackModel.getExecutionContexts().empty(); }, 60000);
    }

    // May be called only while a unit is racked and its session has a model, as both are
    // dereferenced without a test.
    model::Model& unitModel() { return *racked->getSession().getDravonModel(); }

    using PlayingModePreferences = ecosystemgui::preference::PlayingModePreferences;

    // Members are built from top to bottom and destroyed in reverse. The log comes first, so it is
    // there for whatever the members after it write, both at their start and at their end.
    orrinettest::LogLines log;
    orrinettest::SessionTestEnvironment environment;
    orrinettest::ProgramLayouts layouts { environment, { "ui" } };
    ecosystemgui::preference::CabinetSearchPreferences preferences;
    PlayingModePreferences playingModes;
    common::ConfigurationFile configuration { "remote" };
    model::DefaultComponentModelService componentModels;
    model::ParameterSetModel rackModel { std::make_shared<model::ParameterSet>() };
    // Holds on to the rack's model, so it has to be declared after it.
    model::ModelCommandRunner runner { rackModel };
    orrinettest::PluggedUnit plugged;
    juce::Component host;
    // Empty until the first call of input(). It is declared after the host it works on and so goes
    // before it.
    std::optional<testsupport::InputInjector> injector;
    testsupport::ModalDriver driver;
    juce::StringArray progressTexts;
    // Declared last, so it would be destroyed before everything it uses. The destructor resets it
    // earlier still, while the services are registered.
    std::unique_ptr<RackedDravon> racked;
};

// Racks one unit with a picture, checks what can be known without opening it, and then counts the
// usage reports across a reconnection.
TEST_F (RackedDravonTest, APluggedTesselIsRackedWithItsPictureAndReportedOnce)
{
    // The picture has to be in place before the unit is racked, because path and bounds are
    // checked right after that without running the message loop.
    environment.getGui().writeImage ("ui/default/main-flightcase/rack_main_tessel.jpg", testsupport::makeImage (320, 44, juce::Colours::darkgrey));
    plug ("tessel", 4, 5);
    auto& unit = rack();

    EXPECT_EQ (unit.getRackPicturePath(), "main-flightcase/rack_main_tessel.jpg");
    EXPECT_EQ (unit.getBounds(), juce::Rectangle<int> (10, 10, 320, 44)) << "the unit takes its picture's size where the rack put it";
    EXPECT_TRUE (unit.getRackFace().isVisible());
    const auto& description = unit.getSession().getDravon()->getHardwareDescription();
    EXPECT_EQ (unit.getDravonName(), description.name + " #" + description.serialNumber);
    EXPECT_EQ (unit.getUsbSerialNumber(), plugged.device.serialNumber);
    EXPECT_EQ (unit.getSession().getDravonModel()->getParameterSet()->getType(), "generic-dravon");
    const auto lines = log.information();
    EXPECT_LT (lines.indexOf ("Entering: Dravon creation"), lines.indexOf ("Leaving: Dravon creation"));
    // A missing line has index -1, which would satisfy the comparison above if it were the
    // entering line. This check rules that case out.
    EXPECT_GE (lines.indexOf ("Entering: Dravon creation"), 0);

    ASSERT_TRUE (environment.getServer().waitForRequests (1));
    // The wait ends with the first request. Running on for a moment gives a second, unwanted
    // report the time to arrive before the reports are counted.
    testsupport::runMessageLoopFor (200);
    const auto reports = environment.requestsFor ("trk");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].params["idDravonType"], "4");
    // The unit was plugged with firmware 4 and 5, and the report writes the minor number with two
    // digits: 4.05.
    EXPECT_EQ (reports[0].params["fver"], "4.05");

    // A reconnection is not reported again; the unit reopens.
    expectProgressWindow();
    // These two calls, first true and then false, are how the tests stage a disconnection followed
    // by a reconnection.
    auto* device = unit.getSession().getDravon();
    device->setDisconnectionCanOccur (true, 0);
    device->setDisconnectionCanOccur (false, 3000);
    ASSERT_TRUE (driver.runUntilAnswered (30000));
    ASSERT_TRUE (connectingEnded());
    testsupport::runMessageLoopFor (200);
    // Still the one report from the racking. The reopening has ended and the loop has run on, so a
    // second report would have had time to come.
    EXPECT_EQ (environment.requestsFor ("trk").size(), 1u);
}

// Checks the picture in two ways: through units that are really racked, and through the static
// lookup for types that are not plugged here.
TEST_F (RackedDravonTest, TheRackPictureFollowsTheUnitType)
{
    struct Case
    {
        const char* model;
        const char* picture;
    };
    const Case cases[] = {
        { "zp110", "main-flightcase/rack_main_zp110.png" },
        { "lunet", "main-flightcase/rack_main_lunet.jpg" },
        { "orvel", "main-flightcase/rack_main_orvel.jpg" },
        { "pivar", "main-flightcase/rack_main_pivar.jpg" },
        { "lyrel", "main-flightcase/rack_main_marquen_lyrel.png" },
        { "embedded", "main-flightcase/embedded/7f.png" },
        { "osprinq1", "main-flightcase/embedded/4.png" },
        { "vostrel", "main-flightcase/embedded/8.png" },
        { "zp220", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        // Each case writes its own picture before the unit is racked. The width of 200 checked
        // below comes from this file.
        if (juce::String (c.picture).isNotEmpty())
            environment.getGui().writeImage (juce::String ("ui/default/") + c.picture, testsupport::makeImage (200, 30, juce::Colours::grey));
        plug (c.model);
        auto& unit = rack();
        EXPECT_EQ (unit.getRackPicturePath(), c.picture);
        if (juce::String (c.picture).isEmpty())
        {
            EXPECT_EQ (unit.getBounds(), juce::Rectangle<int> (10, 10, 0, 0)) << "a type without picture takes no room";
        }
        else
        {
            EXPECT_EQ (unit.getBounds().getWidth(), 200);
        }
        // The racked unit goes before its device leaves the bus, so that no unit reacts to a
        // disconnection while the next case is running.
        racked.reset();
        environment.getBus().unplug (plugged.unit->getSerialNumber());
    }
    // For type 9 the second number picks the file and is written in hexadecimal: 127 is 7 times 16
    // plus 15, hence 7f, while 9 stays 9.
    EXPECT_EQ (RackedDravon::rackPictureFor (9, 127), "main-flightcase/embedded/7f.png");
    EXPECT_EQ (RackedDravon::rackPictureFor (9, 9), "main-flightcase/embedded/9.png");
    for (const int type : { 2, 5, 8, 10, 11, 12, 13 })
        EXPECT_TRUE (RackedDravon::rackPictureFor (type, 0).isEmpty()) << type;
}

// A unit that fails to connect still becomes a component in the rack. It just has nothing to show
// and nothing to open.
TEST_F (RackedDravonTest, AUnitThatDoesNotConnectStaysWithoutNameNorPictureAndIgnoresClicks)
{
    plug ("tessel");
    // The device description stays in the fixture while the bus no longer has the unit, so the
    // session tries to connect to something that is gone.
    environment.getBus().unplug (plugged.unit->getSerialNumber());
    auto& unit = rack();

    EXPECT_TRUE (log.contains (common::Logger::Error, "Fail to connect to Dravon #" + plugged.device.serialNumber));
    EXPECT_TRUE (log.contains (common::Logger::Error, "createDravon@"));
    // The creation step is also left in the log when connecting fails, so the entering and leaving
    // lines stay paired.
    EXPECT_TRUE (log.information().contains ("Leaving: Dravon creation"));
    EXPECT_TRUE (unit.getDravonName().isEmpty());
    EXPECT_TRUE (unit.getRackPicturePath().isEmpty());

    // Without a picture the unit has no size. It gets one here so that the click really reaches it
    // and the silence that follows means something.
    unit.setSize (300, 40);
    input().click (unit);
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (driver.getTopModal(), nullptr) << "no box, no progress";
    EXPECT_TRUE (rackModel.getExecutionContexts().empty());
}

// An opening needs a valid user status. The test goes through the invalid statuses by click, then
// a pending reset, and at the end the statuses that count as valid.
TEST_F (RackedDravonTest, WithoutAValidUserStatusAClickShowsOnlyTheNotLoggedMessage)
{
    plug ("tessel");
    auto& unit = rack();
    giveClickableSize();
    // A click on a unit that did not connect opens nothing, by design: that would be the cause.
    const auto connected = [&unit] { return unit.getSession().getDravon() != nullptr && unit.getSession().getDravon()->isConnected(); };
    ASSERT_TRUE (connected()) << "the simulated unit did not connect";

    for (const int status : { ecosystem::UserSession::NotLoggedIn, ecosystem::UserSession::Banned })
    {
        environment.getUserSession().setUserStatus (status);
        EXPECT_FALSE (unit.isUserStatusValid());
        // Queued anew in every round, as each click brings one box and each box uses up one
        // answer.
        answerBox (word ("Ok"));
        input().click (unit);
        ASSERT_TRUE (driver.runUntilAnswered (10000)) << "status " << status << ", unit connected: " << connected();
        EXPECT_EQ (driver.getRecords().back().title, text ("Windows/DravonWindow/UserNotLogged", "Title"));
        EXPECT_EQ (driver.getRecords().back().message, text ("Windows/DravonWindow/UserNotLogged", "Message"));
    }
    EXPECT_TRUE (rackModel.getExecutionContexts().empty()) << "nothing connects";
    // The type is still unset, so the user status is checked before the session is touched. In the
    // firmware test below the type is already set when the box comes.
    EXPECT_EQ (unit.getSession().getType(), remote::DravonSession::unset);

    // A status change while logged out marks a reset that waits for a valid status.
    environment.getUserSession().publishStatusChange();
    ASSERT_TRUE (unit.isSessionResetPending());
    answerBox (word ("Ok"));
    unit.showDravonWindow();
    ASSERT_TRUE (driver.runUntilAnswered (10000));
    // The refused opening did not use up the reset. It stays pending until an opening gets past
    // the status check.
    EXPECT_TRUE (unit.isSessionResetPending());

    // Only the status check is asked here and no opening is started, so the pending reset plays no
    // part.
    for (const int status : { ecosystem::UserSession::LoggedIn, ecosystem::UserSession::Guest, ecosystem::UserSession::Offline })
    {
        environment.getUserSession().setUserStatus (status);
        EXPECT_TRUE (unit.isUserStatusValid()) << status;
    }
}

// The button is pressed and released over the same unit, but the movement in between must keep it
// from counting as a click.
TEST_F (RackedDravonTest, ADragOverTheUnitOpensNothing)
{
    plug ("tessel");
    auto& unit = rack();
    giveClickableSize();
    // With an invalid status a click would bring up a message box without any connecting, so a
    // drag taken for a click would show itself quickly.
    environment.getUserSession().setUserStatus (ecosystem::UserSession::NotLoggedIn);

    // The pointer moves 100 pixels sideways and 2 down before the button is released.
    input().drag (unit, { 20.0f, 20.0f }, { 120.0f, 22.0f });
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (driver.getTopModal(), nullptr) << "a drag is not a click";
}

// Follows a first click from connecting to the visible window, and then uses further clicks to
// show that they only toggle that window.
TEST_F (RackedDravonTest, OpeningConnectsBehindItsProgressAndCreatesTheWindow)
{
    plug ("tessel", 4, 5);
    auto& unit = rack();
    giveClickableSize();

    expectProgressWindow();
    input().click (unit);
    ASSERT_TRUE (driver.runUntilAnswered (30000));
    ASSERT_TRUE (connectingEnded());
    // Exactly one progress window is expected for the whole opening. A second one would add a line
    // here.
    ASSERT_EQ (progressTexts.size(), 1);
    EXPECT_TRUE (progressTexts[0].contains (RackedDravon::connectingTitle)) << progressTexts[0];
    EXPECT_TRUE (windowCreationEnded());
    EXPECT_EQ (unit.getSession().getType(), remote::DravonSession::opened);
    EXPECT_NE (unit.getSession().getSessionModel(), nullptr) << "the session was initialized";
    // A fill would show as a context on the unit's model. plug gave the unit a cabinet, so none is
    // started.
    EXPECT_TRUE (unitModel().getExecutionContexts().empty()) << "a unit with cabinets and named presets is not filled";

    // A safe pointer turns null when the window is deleted, so the checks further down cannot pass
    // on a window that was replaced.
    juce::Component::SafePointer<vx::DravonWindow> window (unit.getDravonWindow());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName().contains (unit.getDravonName()), true) << window->getName();
    // The service maps a unit's model to its window. Other tests check that the entry is gone once
    // the window is closed or the unit destroyed.
    EXPECT_EQ (componentModels.getComponent (&unitModel()), window.getComponent()) << "commands of the unit place their windows over it";

    // A second click hides the window, a third shows it: the same window each time.
    input().click (unit);
    // The click is handled through the message loop, so the change of visibility is waited for
    // instead of read at once.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! window->isVisible(); }, 5000));
    input().click (unit);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return window->isVisible(); }, 5000));
    EXPECT_EQ (unit.getDravonWindow(), window.getComponent());
    EXPECT_TRUE (rackModel.getExecutionContexts().empty()) << "toggling connects nothing";
}

// Runs through the four combinations of cabinets and named presets. The title of the fill has to
// name just the part that is missing, and a unit that lacks nothing is not filled.
TEST_F (RackedDravonTest, AnEmptyUnitIsFilledWithItsFactoryContentUnderTheTitleOfWhatIsMissing)
{
    struct Case
    {
        const char* label;
        bool userPresetsOnly;
        bool cabinet;
        const char* title;  // empty: no fill
    };
    // An empty bank 0 counts as no cabinets, and presets that are all called USER count as no
    // presets. With both missing the title names both, and with one missing it names that one.
    const Case cases[] = {
        { "no cabinet, only USER presets", true, false, "TitleCabinetsAndPresets" },
        { "cabinets, only USER presets", true, true, "TitlePresets" },
        { "no cabinet, named presets", false, false, "TitleCabinets" },
        { "cabinets, named presets", false, true, "" },
    };
    // The factory cabinet ships with the program: the fill can write it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        plug ("tessel");
        // plug put a cabinet into slot 0, so a case without cabinets has to clear the bank again
        // before the unit is racked.
        if (! c.cabinet)
            plugged.unit->clearBank (0);
        if (c.userPresetsOnly)
            for (int p = 0; p <= plugged.unit->getPresetCount(); ++p)
            {
                auto preset = plugged.unit->getPreset (p);
                preset.name = "USER";
                plugged.unit->setPreset (p, preset);
            }
        auto& unit = rack();

        // The fill's progress window is let be the moment it opens, just before the unit window
        // is created, so that only its question is answered however the two come up.
        juce::String fillTitle;
        int hiddenBoxes = 0;
        // The two log lines around the window creation serve as hooks. On entering, the watch
        // finds the fill on the unit's model and notes its title; on leaving, it compares the
        // stacking of the windows.
        common::ObserverFunction<common::Logger::Event> fillWatch ([&] (const common::Logger::Event& event)
        {
            if (event.message == "Leaving: Dravon window creation")
            {
                // What waits for the user stays above the window opened after it.
                // The desktop's list runs from the bottom window to the top one.
                auto stackIndex = [] (const juce::Component* c)
                {
                    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                        if (juce::Desktop::getInstance().getComponent (i) == c)
                            return i;
                    return -1;
                };
                const int windowAt = stackIndex (unit.getDravonWindow());
                auto& modals = *juce::ModalComponentManager::getInstance();
                // A modal window counts as hidden when its index is lower than that of the unit
                // window. With the unit window at 3, a box at 2 adds one and a box at 4 adds
                // nothing.
                for (int i = 0; i < modals.getNumModalComponents(); ++i)
                    if (auto* modal = modals.getModalComponent (i); modal != nullptr && modal->isOnDesktop())
                        hiddenBoxes += stackIndex (modal) < windowAt ? 1 : 0;
            }
            if (event.message != "Entering: Dravon window creation")
                return;
            for (auto* context : unitModel().getExecutionContexts())
                if (auto* modal = dynamic_cast<remote::ModalExecutionContext*> (context))
                {
                    // A context without a launch option gives an empty title, so a fill started
                    // without a title fails the comparison below.
                    fillTitle = modal->getLaunchOption() != nullptr ? modal->getLaunchOption()->text : juce::String();
                    if (auto* window = modal->getWindow())
                        driver.ignore (*window);
                }
        });
        common::Logger::instance().registerObserver (&fillWatch);
        expectProgressWindow();
        // Queued after the progress window of the connecting, which comes first. No ends the fill
        // without writing, which is enough here because the titles are what is checked.
        if (juce::String (c.title).isNotEmpty())
            answerBox (word ("No"));
        unit.showDravonWindow();
        // The window creation is awaited before the answers, as the unit window opens whether or
        // not the question has been answered yet.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return windowCreationEnded(); }, 60000));
        ASSERT_TRUE (driver.runUntilAnswered (30000));
        EXPECT_EQ (fillTitle, juce::String (c.title).isEmpty() ? juce::String() : text ("Dialogs/LoadBackup", c.title));
        EXPECT_EQ (hiddenBoxes, 0) << "no box of the fill is left below the unit window";
        if (juce::String (c.title).isNotEmpty())
        {
            EXPECT_EQ (driver.getRecords().back().title, text ("Dialogs/LoadBackup", c.title)) << "the fill asks under the same title";
        }
        // The refused fill has to leave the unit's model before the unit is destroyed at the end
        // of the round.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return unitModel().getExecutionContexts().empty(); }, 30000));

        ASSERT_TRUE (connectingEnded());
        // The watch refers to locals of this round, so it has to leave the logger before they go
        // out of scope.
        common::Logger::instance().unregisterObserver (&fillWatch);
        racked.reset();
        environment.getBus().unplug (plugged.unit->getSerialNumber());
        // The search for the creation line covers the whole log. Without this the next round would
        // find this round's line and stop waiting too early.
        log.clear();
    }
}

/** The fill of an empty unit asks before it shows any progress: no window waits at 0 % behind
    the question (a second entry in the task bar), and the progress comes once the user said
    Yes. */
TEST_F (RackedDravonTest, AnEmptyUnitsFillShowsItsProgressWindowOnlyAfterTheUserSaidYes)
{
    plug ("tessel");
    plugged.unit->clearBank (0);
    auto& unit = rack();
    const auto title = text ("Dialogs/LoadBackup", "TitleCabinets");

    // The answers below write into these locals by reference and queue themselves again by name.
    // All of them must stay alive until the driver has nothing left to answer.
    juce::String asked;
    juce::StringArray shownWithQuestion, cameAfterYes;
    std::function<void (testsupport::ModalView&)> question, afterYes;
    question = [&] (testsupport::ModalView& view)
    {
        if (passProgressWindow (view))
        {
            driver.answer().then (question);
            return;
        }
        asked = view.getTitle() + ": " + view.getMessage();
        // Read before the click, while the question is still on the screen. After Yes a progress
        // window is expected and would spoil the check.
        shownWithQuestion = orrinettest::visibleProgressWindowNames();
        // The next answer is queued before the click, since the click can bring up the window it
        // is meant for.
        driver.answer().then (afterYes);
        view.click (word ("Yes"));
    };
    // Keeps noting progress windows until another box comes, and closes that one. The order in
    // which the entries are added is the order in which the windows came.
    afterYes = [&] (testsupport::ModalView& view)
    {
        if (passProgressWindow (view))
        {
            cameAfterYes.add ("progress " + view.getTitle());
            driver.answer().then (afterYes);
            return;
        }
        cameAfterYes.add ("box " + view.getTitle());
        view.click (word ("Ok"));
    };
    expectProgressWindow();
    driver.answer().then (question);
    unit.showDravonWindow();
    ASSERT_TRUE (driver.runUntilAnswered (60000));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return windowCreationEnded(); }, 60000));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return unitModel().getExecutionContexts().empty(); }, 60000));
    ASSERT_TRUE (connectingEnded());

    EXPECT_TRUE (asked.startsWith (title + ": ")) << asked;
    EXPECT_TRUE (shownWithQuestion.isEmpty()) << "shown behind the question: " << shownWithQuestion.joinIntoString (", ");
    // Checks number and order together: one progress window after Yes, then one closing box, both
    // under the title of the question.
    EXPECT_EQ (cameAfterYes.joinIntoString (" | "), "progress " + title + " | box " + title);
    // The bank was cleared at the start, so anything in it now was written by the fill.
    EXPECT_FALSE (plugged.unit->getBank (0).empty()) << "the fill ran";
}

// The opening must not depend on the fill. Without the factory data the log gets a warning and the
// unit window still opens.
TEST_F (RackedDravonTest, AnEmptyUnitWithoutFactoryDataOpensAfterAWarning)
{
    // The archive carries the number that the first test sees reported as the type of this model.
    // It is deleted before the unit is opened, so the opening finds nothing to fill the unit with.
    environment.getGui().getResourceFolder().getChildFile ("factory_reset/4.klb.zip").deleteFile();
    plug ("tessel");
    plugged.unit->clearBank (0);
    auto& unit = rack();

    // Just the progress window gets an answer here. A question from a fill would be left
    // unanswered and its context would fail the last check.
    startOpening (unit);
    ASSERT_TRUE (openingEnded());
    const auto& description = unit.getSession().getDravon()->getHardwareDescription();
    EXPECT_TRUE (log.contains (common::Logger::Warning, "sessionInitializeCommandDone@"));
    EXPECT_TRUE (log.contains (common::Logger::Warning,
                               "Empty dravon but no factory reset data available for " + description.name + " #" + description.serialNumber));
    EXPECT_TRUE (unitModel().getExecutionContexts().empty());
}

// A failed initialization must leave the unit in a state from which the next opening starts over
// and succeeds.
TEST_F (RackedDravonTest, AFailedInitializationIsLoggedAndOpensNoWindowUntilTheNextClick)
{
    const auto modelFile = environment.getGui().getResourceFolder().getChildFile ("config/parameters/tessel/dravon.xml");
    const auto goodModel = modelFile.loadFileAsString();
    // A cut-off tag is not well-formed XML, so the unit's model cannot be read. The good text is
    // kept in a local and written back for the second attempt.
    modelFile.replaceWithText ("<parameter-set");
    plug ("tessel");
    auto& unit = rack();

    startOpening (unit);
    // The failure is told to the user once the progress window is gone.
    driver.answer().click (word ("OK"));
    ASSERT_TRUE (driver.runUntilAnswered (30000));
    ASSERT_TRUE (connectingEnded());
    // The message speaks of a disconnection although the unit is still on the bus. Here the broken
    // model file is what stops the initialization.
    EXPECT_TRUE (driver.getRecords().back().message.contains ("Device has been disconnected")) << driver.getRecords().back().message;
    EXPECT_TRUE (log.contains (common::Logger::Error, "Failed to initialize dravon session:Device has been disconnected"));
    EXPECT_FALSE (log.information().contains ("Entering: Dravon window creation"));
    EXPECT_EQ (unit.getDravonWindow(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the progress window went with the command";

    // The next opening starts over, the firmware check included.
    modelFile.replaceWithText (goodModel);
    // The log need not be cleared first. The failed opening wrote no line about a window creation,
    // as checked above, so openingEnded cannot be satisfied by an old one.
    startOpening (unit);
    ASSERT_TRUE (openingEnded());
}

// The check runs before any connecting, so cancelling its box leaves the rack's model without
// work.
TEST_F (RackedDravonTest, TheFirmwareCheckStopsTheOpeningOverTheRackedUnit)
{
    plug ("tessel", 3, 20);
    auto& unit = rack();
    // The version is also set in the description the session holds, so that the check finds
    // firmware 3.20.
    unit.getSession().getDravon()->getHardwareDescription().firmwareVersion = { 3, 20, 0 };

    // The box is gone by the time of the checks, so the answer stores the component it was
    // attached to while the box is still up, and then clicks.
    const juce::Component* attachedTo = nullptr;
    driver.answer()
        .then ([&] (testsupport::ModalView& view)
        {
            if (auto* alert = dynamic_cast<gui::AlertWindow*> (&view.getComponent()))
                attachedTo = alert->getOptions().associatedComponent;
        })
        .click (word ("Cancel"));
    unit.showDravonWindow();
    ASSERT_TRUE (driver.runUntilAnswered (20000));
    EXPECT_EQ (driver.getRecords().back().title, text ("Dialogs/FirmwareTooOld", "Title"));
    // The unit has no window of its own at this point, so the box belongs to the racked unit.
    EXPECT_EQ (attachedTo, &unit);
    EXPECT_TRUE (rackModel.getExecutionContexts().empty()) << "no connection after a firmware box";
    EXPECT_EQ (unit.getSession().getType(), remote::DravonSession::opened) << "the type is set before the check";
}

// A status change closes the window at once but only marks the session. The reset itself happens
// in the next opening.
TEST_F (RackedDravonTest, AUserStatusChangeMarksTheResetAndTheNextOpeningResetsTheSession)
{
    plug ("tessel");
    auto& unit = rack();
    startOpening (unit);
    ASSERT_TRUE (openingEnded());
    ASSERT_NE (unit.getSession().getSessionModel(), nullptr);
    // Serves as the key for the lookup after the window is closed. It is compared but not
    // dereferenced, so it does not matter whether the model still exists then.
    const auto* typedModel = &unitModel();

    // Guest is a valid status too, so the opening further down is let through.
    environment.getUserSession().setUserStatus (ecosystem::UserSession::Guest);
    environment.getUserSession().publishStatusChange();
    EXPECT_TRUE (unit.isSessionResetPending());
    EXPECT_EQ (unit.getDravonWindow(), nullptr) << "a login change closes the window";
    EXPECT_EQ (componentModels.getComponent (typedModel), nullptr);

    // The first opening already logged its window creation, and openingEnded would take that old
    // line for the new window.
    log.clear();
    startOpening (unit);
    // Checked straight after the call, before the message loop is run again: the reset and the new
    // session type are both done within showDravonWindow.
    EXPECT_FALSE (unit.isSessionResetPending());
    EXPECT_EQ (unit.getSession().getType(), remote::DravonSession::opened) << "set again after the reset";
    ASSERT_TRUE (openingEnded());
}

// The reconnection closes the window and marks a reset at once, but the reopening waits as long as
// the unit's own model has a running context.
TEST_F (RackedDravonTest, AfterAReconnectionTheUnitReopensOnceItsModelIsIdle)
{
    plug ("tessel");
    auto& unit = rack();
    startOpening (unit);
    ASSERT_TRUE (openingEnded());

    // A context holds the unit's model, as a firmware update does while the unit reboots.
    struct Hold : model::ExecutionContext
    {
        using model::ExecutionContext::ExecutionContext;
    };
    // The context does no work of its own and stays on the model until the test calls stop().
    // After that call the test does not touch it again.
    auto* hold = new Hold (unitModel(), {});
    unitModel().getExecutionContexts().push_back (hold);

    log.clear();
    auto* device = unit.getSession().getDravon();
    device->setDisconnectionCanOccur (true, 0);
    device->setDisconnectionCanOccur (false, 3000);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return unit.isSessionResetPending(); }, 5000));
    EXPECT_EQ (unit.getDravonWindow(), nullptr);
    // Long enough for a reopening that did not wait to show itself as a context on the rack's
    // model.
    testsupport::runMessageLoopFor (400);
    EXPECT_TRUE (rackModel.getExecutionContexts().empty()) << "no reopening while the model is busy";
    EXPECT_TRUE (unit.isSessionResetPending());

    // The expectation comes before stop(), since an idle model is what the reopening waits for and
    // its progress window can follow right away.
    expectProgressWindow();
    hold->stop();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! unit.isSessionResetPending(); }, 5000)) << "reopened with the session reset";
    ASSERT_TRUE (openingEnded());
}

// The exception to the reopening of the test before: with this firmware a reconnection neither
// marks a reset nor opens anything.
TEST_F (RackedDravonTest, AReconnectionOnFirmware329LeavesTheUnitAlone)
{
    plug ("tessel", 3, 29);
    auto& unit = rack();
    auto* device = unit.getSession().getDravon();
    device->setDisconnectionCanOccur (true, 0);
    device->setDisconnectionCanOccur (false, 3000);
    // Makes sure the device really reports 3.29.0. With another version the silence checked below
    // would prove nothing about the exception.
    ASSERT_EQ (device->getHardwareDescription().firmwareVersion, common::VersionNumber (3, 29, 0));
    testsupport::runMessageLoopFor (400);
    EXPECT_FALSE (unit.isSessionResetPending());
    EXPECT_TRUE (rackModel.getExecutionContexts().empty());
}

// Destroying a unit with an open window has to take the window along, log both ends of the step
// and remove the entry that ties the model to the window.
TEST_F (RackedDravonTest, DestructionLogsItsStepsAndLeavesTheUnitModelUnregistered)
{
    plug ("tessel");
    auto& unit = rack();
    startOpening (unit);
    ASSERT_TRUE (openingEnded());
    // Kept as a lookup key only, because the unit that owns the session is destroyed before it is
    // used.
    const auto* model = &unitModel();
    juce::Component::SafePointer<vx::DravonWindow> window (racked->getDravonWindow());
    ASSERT_NE (window, nullptr);

    racked.reset();
    EXPECT_EQ (window, nullptr) << "the window goes with the unit";
    const auto lines = log.information();
    EXPECT_GE (lines.indexOf ("Entering: Dravon deletion"), 0);
    EXPECT_GT (lines.indexOf ("Leaving: Dravon deletion"), lines.indexOf ("Entering: Dravon deletion"));
    EXPECT_EQ (componentModels.getComponent (model), nullptr);
}

//==============================================================================
/** The whole rack over the same services: its own scanner finds the simulated units on the
    bus, racks them and opens each, as the program does when units are plugged. */
struct RackOfUnitsTest : RackedDravonTest
{
    // Runs before the destructor of the base fixture, so the services are still registered while
    // the rack and its units go. These tests do not call rack(), so the base finds no single unit
    // left to take down.
    ~RackOfUnitsTest() override
    {
        // A box or dialog a failed test left goes before the units it shows.
        while (auto* modal = testsupport::ModalDriver::getTopModal())
        {
            // Leaving the modal state is completed through messages. They are delivered before the
            // next round asks for the top window again.
            modal->exitModalState (0);
            testsupport::drainMessageQueue();
        }
        if (flightCase != nullptr)
        {
            // What the units still run ends before they go.
            testsupport::runMessageLoopUntil ([this] { return flightCase->getModel().getExecutionContexts().empty(); }, 10000);
            // The rack's model covers the connecting. Each unit can still have work of its own,
            // such as a fill, so the units are asked one by one.
            for (const auto& entry : flightCase->getRackedDravons())
                testsupport::runMessageLoopUntil ([&] { return ! entry.second->hasQueuedWork(); }, 10000);
        }
        flightCase.reset();
        testsupport::drainMessageQueue();
    }

    /** Plugs a unit sized to its model, its cabinet bank empty: it arrives empty. */
    orrinettest::PluggedUnit plugEmpty (const std::string& model)
    {
        // Returns the plugged unit instead of storing it in the fixture, so that a test can have
        // several at once. A failed plug comes back with a null unit, which the caller has to
        // check.
        auto unit = environment.plug (model);
        if (unit.unit == nullptr)
            return unit;
        // The whole rack opens its units by itself, which leaves the test no moment between
        // racking and opening. The device is therefore opened here, ahead of the rack, to read the
        // description the size comes from.
        if (auto device = environment.openDevice (unit))
            orrinettest::SessionTestEnvironment::sizeToModel (*unit.unit, device->getHardwareDescription());
        unit.unit->setPresetWriteAcknowledgements (-1);
        unit.unit->clearBank (0);
        return unit;
    }

    vx::MainFlightCase& makeRack()
    {
        // Call it after the units are plugged and the first answer is queued, as the rack goes on
        // to connect and open what it finds without being asked.
        flightCase = std::make_unique<vx::MainFlightCase>();
        return *flightCase;
    }

    vx::RackedDravon* rackedUnit (const orrinettest::PluggedUnit& unit) const
    {
        // Looks the unit up by serial number. The result is null as long as the unit is not racked
        // and again after it has left, and tests wait on both.
        return flightCase->findRackedDravon (juce::String (unit.unit->getSerialNumber()));
    }

    /** Runs the action on the next box that is not a progress window; progress windows that
        come first are noted and let be. */
    void onNextBox (std::function<void (testsupport::ModalView&)> action)
    {
        // Works like answerBox, but leaves it to the action whether the box is clicked at all. The
        // action is copied into the answer so that it survives each new queueing.
        driver.answer().then ([this, action] (testsupport::ModalView& view)
        {
            if (passProgressWindow (view))
                onNextBox (action);
            else
                action (view);
        });
    }

    /** The questions of the fills of empty units on the screen now (their progress windows
        aside, which carry the same titles). */
    static int fillQuestionsShown()
    {
        // Counts visible alert boxes whose name is one of the three fill titles. Two units asking
        // at the same time give 2, where the test expects 1.
        int shown = 0;
        auto& modals = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<gui::AlertWindow*> (modals.getModalComponent (i)); box != nullptr && box->isVisible())
                for (const auto* title : { "TitleCabinets", "TitleCabinetsAndPresets", "TitlePresets" })
                    shown += box->getName() == text ("Dialogs/LoadBackup", title) ? 1 : 0;
        return shown;
    }

    std::unique_ptr<vx::MainFlightCase> flightCase;
};

/** Two units that arrive empty together: the second one's question comes only once the first
    one was answered and its fill ran, and each answer goes to the unit its question names. */
TEST_F (RackOfUnitsTest, UnitsArrivingEmptyTogetherAskOneAfterTheOtherEachForItself)
{
    const auto tessel = plugEmpty ("tessel");
    const auto vostrel = plugEmpty ("vostrel");
    ASSERT_NE (tessel.unit, nullptr);
    ASSERT_NE (vostrel.unit, nullptr);
    const juce::StringArray serials { tessel.unit->getSerialNumber(), vostrel.unit->getSerialNumber() };
    // Tells which of the two units a message is about by searching it for their serial numbers. A
    // message that names neither gives an empty string, which the checks below refuse for a
    // question.
    const auto serialNamedIn = [&] (const juce::String& message)
    {
        for (const auto& serial : serials)
            if (message.contains (serial))
                return serial;
        return juce::String();
    };

    // Plays the user: reads the first question until both units are racked and connected
    // (the other unit then had every chance to ask over it), answers Yes, closes the box that
    // ends that fill, then answers No to the next question. Its answers reach it only while
    // the test runs.
    struct User
    {
        // The phases follow each other in this order: Yes leads to firstAnswered, closing the
        // final box to firstDone, and No to the second question to finished. The next box is
        // interpreted by the phase alone.
        enum Phase
        {
            readingFirst,
            firstAnswered,
            firstDone,
            finished
        };
        Phase phase = readingFirst;
        juce::Component::SafePointer<juce::Component> firstBox;
        juce::String firstAsked, secondAsked, doneMessage;
        juce::StringArray askedOverFirst;
        // Starting at -1 keeps a value that was never measured apart from a measured 0, which is
        // the expected result for the second unit's bank.
        int questionsWithFirst = -1, cabinetsOfSecondAtDone = -1;
    };
    auto user = std::make_shared<User>();
    std::function<void (testsupport::ModalView&)> handle;
    // Queued answers hold the user weakly and do nothing once it is gone. The handler is taken by
    // reference because it is assigned only after this and itself calls next.
    const auto next = [this, weak = std::weak_ptr<User> (user), &handle]
    {
        driver.answer().then ([weak, &handle] (testsupport::ModalView& view)
        {
            if (weak.lock() != nullptr)
                handle (view);
        });
    };
    handle = [&] (testsupport::ModalView& view)
    {
        // An answer queued while the first question is still up can be given that same question
        // again. Like a progress window, it is passed over and a new answer is queued.
        if (passProgressWindow (view) || &view.getComponent() == user->firstBox.getComponent())
        {
            next();
            return;
        }
        switch (user->phase)
        {
            case User::readingFirst:
                if (user->firstBox != nullptr)
                {
                    // Another box while the first question is read: left where it is.
                    user->askedOverFirst.add (view.getTitle() + ": " + view.getMessage());
                    next();
                    return;
                }
                user->firstBox = &view.getComponent();
                user->firstAsked = serialNamedIn (view.getMessage());
                // Queued before the loop below runs, so that a box coming over the first question
                // reaches this handler again. The phase is still readingFirst then, and the box is
                // noted as asked over the first.
                next();
                EXPECT_TRUE (testsupport::runMessageLoopUntil ([&]
                {
                    return flightCase->getRackedDravons().size() == 2 && flightCase->getModel().getExecutionContexts().empty();
                }, 60000)) << "the units did not both connect";
                // Counted at the last moment before the answer, when both units are racked and
                // nothing is connecting any more.
                user->questionsWithFirst = fillQuestionsShown();
                // The phase changes before the click, because the click can lead to the next box.
                // The answer for that box is already waiting, queued before the loop.
                user->phase = User::firstAnswered;
                // A question about one kind of content has a Yes button. When there is none, the
                // button for cabinets and presets together is taken, which also starts the fill.
                view.click (view.findButton (word ("Yes")) != nullptr ? word ("Yes") : text ("Dialogs/LoadBackup", "CabinetsAndPresets"));
                return;
            case User::firstAnswered:
            {
                user->doneMessage = view.getMessage();
                const auto& other = user->firstAsked == serials[0] ? vostrel : tessel;
                // Read while the final box of the first fill is still open, so the second unit has
                // had no answer yet and must hold no cabinet.
                user->cabinetsOfSecondAtDone = (int) other.unit->getBank (0).size();
                user->phase = User::firstDone;
                next();
                view.click (word ("Ok"));
                return;
            }
            case User::firstDone:
                user->secondAsked = serialNamedIn (view.getMessage());
                user->phase = User::finished;
                // No further answer is queued, so the driver has nothing left to do and the wait
                // in the test ends.
                view.click (word ("No"));
                return;
            case User::finished:
                ADD_FAILURE() << "one box too many: " << view.getTitle() << ": " << view.getMessage();
                return;
        }
    };
    // The first answer has to be in place before the rack is made, as the first windows come from
    // the rack's own scan.
    next();

    makeRack();
    const bool answered = driver.runUntilAnswered (120000);
    // The checks work on a copy. The reset that follows drops the one strong reference, so an
    // answer still queued finds no user and leaves its box alone.
    const auto result = *user;
    // Whatever comes now is no longer played.
    user.reset();
    EXPECT_EQ (result.questionsWithFirst, 1) << "another unit asked over the first question";
    EXPECT_TRUE (result.askedOverFirst.isEmpty()) << result.askedOverFirst.joinIntoString ("\n");
    // The two checks above come before this fatal one, so a run that timed out still reports
    // whether a second unit had asked too early.
    ASSERT_TRUE (answered);
    EXPECT_TRUE (result.firstAsked.isNotEmpty());
    // Compares just the fixed text before the first placeholder, as what replaces the placeholder
    // depends on the run.
    EXPECT_TRUE (result.doneMessage.startsWith (text ("Dialogs/LoadBackup", "FillDone").upToFirstOccurrenceOf ("{1}", false, false)))
        << "the first fill ends before the next question: " << result.doneMessage;
    EXPECT_EQ (serialNamedIn (result.doneMessage), result.firstAsked) << "the end of a fill names its unit: " << result.doneMessage;
    EXPECT_EQ (result.cabinetsOfSecondAtDone, 0) << "the second unit was written before its question";
    EXPECT_TRUE (result.secondAsked.isNotEmpty());
    EXPECT_NE (result.firstAsked, result.secondAsked) << "each unit asks once, for itself";

    // Yes filled the unit the first question named; No left the other one empty.
    for (const auto* unit : { &tessel, &vostrel })
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
        {
            // A unit is ready for the final check once it is racked, has its window and has no
            // work queued. Reading the banks earlier could catch a fill halfway.
            auto* racked = rackedUnit (*unit);
            return racked != nullptr && racked->getDravonWindow() != nullptr && ! racked->hasQueuedWork();
        }, 60000));
    // Which unit asks first is not fixed, so the two are assigned from the serial number in the
    // first question: serials[0] belongs to the tessel.
    const auto& firstUnit = result.firstAsked == serials[0] ? tessel : vostrel;
    const auto& secondUnit = result.firstAsked == serials[0] ? vostrel : tessel;
    EXPECT_FALSE (firstUnit.unit->getBank (0).empty()) << "the unit answered Yes for got no cabinet";
    EXPECT_TRUE (secondUnit.unit->getBank (0).empty()) << "the unit answered No for was written";
}

/** The unit is unplugged while its Setup dialog, opened from its window's Edit menu, is up: the
    dialog closes saying so, as an operation that meets a unit gone does, and the unit then
    leaves the rack with its window. */
TEST_F (RackOfUnitsTest, ASetupDialogWhoseUnitGoesClosesSayingSoAndTheUnitLeaves)
{
    // This unit has a cabinet and so brings up no fill question. The first box that is not a
    // progress window can then be the dialog.
    plug ("tessel");
    const auto serial = juce::String (plugged.unit->getSerialNumber());
    juce::Component::SafePointer<juce::Component> dialog;
    juce::String dialogTitle;
    // The first box after the opening's progress is the dialog: only noted.
    onNextBox ([&] (testsupport::ModalView& view)
    {
        dialog = &view.getComponent();
        dialogTitle = view.getTitle();
    });
    auto& rack = makeRack();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
    {
        auto* unit = rack.findRackedDravon (serial);
        return unit != nullptr && unit->getDravonWindow() != nullptr && rack.getModel().getExecutionContexts().empty();
    }, 60000));
    // The queued action is still waiting at this point. A pointer that is already set means that
    // another box used it up.
    ASSERT_EQ (dialog, nullptr) << "a box came with the opening";

    // Edit > Setup, as the window's menu bar picks it.
    auto* window = rack.findRackedDravon (serial)->getDravonWindow();
    juce::Component::SafePointer<juce::Component> windowShown (window);
    auto& menu = window->getMainMenu();
    const auto names = menu.getMenuBarNames();
    const int edit = names.indexOf (text ("Menus/DravonWindow/Edit", "Title"));
    ASSERT_GE (edit, 0);
    // JUCE reserves item id 0 for no item, so 0 safely stands for an entry that was not found.
    int setupItem = 0;
    const auto editMenu = menu.getMenuForIndex (edit, names[edit]);
    for (juce::PopupMenu::MenuItemIterator it (editMenu); it.next();)
        if (it.getItem().text == text ("Menus/DravonWindow/Edit", "Setup"))
            setupItem = it.getItem().itemID;
    ASSERT_NE (setupItem, 0);
    // Hands the entry to the menu model directly, as the menu bar does after a choice, so no popup
    // menu has to be opened and clicked.
    menu.menuItemSelected (setupItem, edit);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return dialog != nullptr; }, 10000)) << "no dialog came";
    EXPECT_EQ (dialogTitle, text (vx::UnitSetupDialog::messageGroup, "Title"));

    // The unit is taken away under the dialog, and Mute changed at once, before the program
    // could know: neither the change nor the unit's leaving may pass in silence.
    gui::IntParameterComboBox* mute = nullptr;
    // Searches the dialog's component tree for the content that holds the rows and picks the row
    // by its label. A row whose control is of another type leaves the pointer null, and the
    // assertion below stops the test.
    std::function<void (juce::Component&)> findMute = [&] (juce::Component& component)
    {
        if (auto* content = dynamic_cast<remote::ViewportAndCloseButton*> (&component))
            for (const auto& row : content->getSetup().getRows())
                if (row.first->getText() == text (vx::UnitSetupDialog::messageGroup, "mute"))
                    mute = dynamic_cast<gui::IntParameterComboBox*> (row.second);
        for (auto* child : component.getChildren())
            findMute (*child);
    };
    findMute (*dialog);
    ASSERT_NE (mute, nullptr);
    // Looked up while the unit is still racked and connected. Once it is unplugged it leaves the
    // rack and takes the session with it.
    const auto position = rack.findRackedDravon (serial)->getSession().getDravon()->getHardwareDescription().setupDictionary->hardwareIndexOfName ("SETUP_MUTE");
    ASSERT_TRUE (position.has_value());
    const int muteHeld = plugged.unit->getSetup (*position);
    juce::String boxTitle, boxMessage;
    // Starts as true so that a box that never comes does not pass for a dialog that closed. The
    // answer clears it and sets it again only if it finds the dialog among the modal windows.
    bool dialogUpAtBox = true;
    onNextBox ([&] (testsupport::ModalView& box)
    {
        boxTitle = box.getTitle();
        boxMessage = box.getMessage();
        auto& modals = *juce::ModalComponentManager::getInstance();
        dialogUpAtBox = false;
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            dialogUpAtBox = dialogUpAtBox || (dialog != nullptr && modals.getModalComponent (i) == dialog.getComponent());
        box.click (word ("Ok"));
    });
    environment.getBus().unplug (plugged.unit->getSerialNumber());
    // 1 - muteHeld picks the other of the two values: a unit holding 0 is asked for 1. The
    // synchronous notification makes the change take effect within this call, before the message
    // loop can deliver news of the unplugging.
    mute->setSelectedId (gui::IntParameterComboBox::itemIdFor (1 - muteHeld), juce::sendNotificationSync);

    // One box: the unit gone says it all.
    ASSERT_TRUE (driver.runUntilAnswered (30000)) << "the dialog said nothing of its unit";
    EXPECT_EQ (boxTitle, text (vx::UnitSetupDialog::messageGroup, "Title"));
    // The expected text is built from the failure message the program's modal operations use, with
    // the reason filled in.
    EXPECT_EQ (boxMessage, common::UserMessageAccessor (remote::ModalExecutionContext::failureGroup) ("Message", "Not connected"));
    EXPECT_FALSE (dialogUpAtBox) << "the dialog stayed under its box";
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return dialog == nullptr; }, 10000)) << "the dialog stayed";
    // The unit leaves some time after its dialog has closed, so this is waited for on its own and
    // with a longer limit.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon (serial) == nullptr; }, 30000))
        << "the unit stayed in the rack";
    EXPECT_EQ (windowShown, nullptr) << "the unit's window stayed";
    // The simulated unit can still be read after it was unplugged, as the fixture keeps hold of
    // it. It must have the old value, since the change came after the connection was gone.
    EXPECT_EQ (plugged.unit->getSetup (*position), muteHeld);
}

} // namespace
