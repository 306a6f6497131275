#include "ApplicationFixture.h"
#include "MemoryCredentialStore.h"

#include <OrrinetShell/GlobalServices.h>
#include <OrrinetShell/SingleInstance.h>

#include <VxCommon/ResourceManager.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <OrrinetShell/main_flight_case/MainFlightCase.h>

#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/dialogs/AlertWindow.h>

#include <VxCommon/UserMessages.h>

#include <VxEcosystem/Preferences.h>
#include <VxEcosystemGUI/LoginManager.h>

#include <testsupport/InputInjector.h>
#include <testsupport/NamedPipe.h>
#include <testsupport/Snapshot.h>
#include <testsupport/WindowManager.h>

// Each test runs in a process of its own (ctest): the application object, the global services
// and the theme are made once per process, and a quit that goes through ends the process's
// message loop for good.

using apptest::ApplicationFixture;
using testsupport::ModalDriver;
using testsupport::ModalView;

namespace
{
/** Records the addresses the program asks the browser to open. */
class RecordingLauncher : public gui::UrlLauncher
{
public:
    bool openUrl (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    juce::StringArray opened;
};

/** A box of the start is the program's own alert, whose warning sign is drawn whole inside
    it: the framework's plain alert draws the sign half over its top-left corner, where the
    window cuts it off. */
void expectTheProgramsBoxWithItsSignInside (ModalView& view)
{
    auto* box = dynamic_cast<gui::AlertWindow*> (&view.getComponent());
    ASSERT_NE (box, nullptr) << "the framework's plain alert";
    EXPECT_EQ (box->getOptions().iconType, juce::MessageBoxIconType::WarningIcon);
    auto& sign = box->getIcon();
    ASSERT_TRUE (sign.isVisible());
    // Where the sign's picture is drawn, in the box's coordinates.
    const testsupport::Snapshot drawn (sign);
    const auto painted = drawn.boundsOfPixelsOtherThan (juce::Colours::transparentBlack, 8);
    ASSERT_GE (painted.getWidth(), 16) << "no sign drawn";
    ASSERT_GE (painted.getHeight(), 16) << "no sign drawn";
    const auto inBox = box->getLocalArea (&sign, painted);
    EXPECT_TRUE (box->getLocalBounds().reduced (4).contains (inBox)) << inBox.toString() << " in " << box->getLocalBounds().toString();
    EXPECT_TRUE (box->getFrame().getContentArea().contains (inBox)) << inBox.toString() << " in " << box->getFrame().getContentArea().toString();
}

juce::String updateFeed (const juce::String& updates)
{
    return "<velarune-updates><software-updates>" + updates + "</software-updates><firmware-updates/></velarune-updates>";
}

juce::String softwareUpdate (const juce::String& product, const juce::String& version, const juce::String& platform,
                             const juce::String& address = "https://downloads.example.com/orrinet-5.2.0.deb")
{
    return "<update product=\"" + product + "\" version=\"" + version + "\"><change-log>-</change-log><downloads>"
           "<download platform=\"" + platform + "\"><url>" + address + "</url><md5>abc</md5></download>"
           "</downloads></update>";
}
} // namespace

TEST (OrrinetApplication, OnlyAPackAtTheTopOfTheProgramsBuildFolderMeansDeveloperMode)
{
    testsupport::TempFolder temp;
    const auto root = temp.getFolder();
    const auto build = root.getChildFile ("build");
    const auto executable = build.getChildFile ("Apps/Orrinet/Orrinet_artefacts/Release/Orrinet");
    executable.create();
    const auto atTop = build.getChildFile ("Orrinet.dat");
    atTop.replaceWithText ("x");
    const auto beside = executable.getSiblingFile ("Orrinet.dat");
    beside.replaceWithText ("x");
    const auto share = executable.getParentDirectory().getSiblingFile ("share/orrinet/Orrinet.dat");
    share.create();
    const auto marker = [] (const juce::File& folder) { folder.getChildFile ("Orrinet.buildtree").replaceWithText (folder.getFullPathName()); };

    EXPECT_FALSE (OrrinetApplication::isPackInBuildTree (atTop, executable)) << "no marker: a folder like any other";
    marker (build);
    EXPECT_TRUE (OrrinetApplication::isPackInBuildTree (atTop, executable));
    EXPECT_EQ (common::ResourceManager::locatePackFile ("Orrinet", executable), beside) << "the installed place comes first";

    // An installed pack never counts, whatever marker lies beside it.
    marker (executable.getParentDirectory());
    marker (share.getParentDirectory());
    EXPECT_FALSE (OrrinetApplication::isPackInBuildTree (beside, executable));
    EXPECT_FALSE (OrrinetApplication::isPackInBuildTree (share, executable));
    EXPECT_FALSE (OrrinetApplication::isPackInBuildTree ({}, executable));
}

TEST (OrrinetApplication, FirstStartInstallsTheBundledFilesOpensTheWindowAndRecordsTheInstallation)
{
    ApplicationFixture f;
    auto& app = f.make();
    EXPECT_EQ (app.getApplicationName(), "Orrinet");
    EXPECT_EQ (app.getApplicationVersion(), "5.1.2");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed()) << "the program's own rule replaces JUCE's";
    EXPECT_EQ (OrrinetApplication::getApp(), &app);
    EXPECT_TRUE (app.hasResources());
    EXPECT_NE (common::ServiceLocator::instance().getServiceInstance<gui::ResourceLoaderFallbackService> ("gui::ResourceLoaderFallbackService"),
               nullptr);
    EXPECT_FALSE (common::RuntimeEnvironment::instance().isDeveloperMode()) << "the pack lies beside the program";

    ModalDriver driver;
    ASSERT_TRUE (apptest::initialiseAsGuest (app, driver));

    const auto starting = f.log.find ("Starting post-installer from " + f.program.getFullPathName());
    const auto firmware = f.log.find ("Copying firmwares to " + f.applicationData().getChildFile ("Firmware").getFullPathName());
    const auto presets = f.log.find ("Copying presets to " + f.documents.getChildFile ("Velarune/Presets").getFullPathName());
    const auto done = f.log.find ("Post-installer done");
    ASSERT_GE (starting, 0) << f.log.getLines().joinIntoString ("\n");
    EXPECT_LT (starting, firmware);
    EXPECT_LT (firmware, presets);
    EXPECT_LT (presets, done);
    EXPECT_TRUE (f.applicationData().getChildFile ("Firmware/Legacy/unit.bin").existsAsFile());
    EXPECT_TRUE (f.documents.getChildFile ("Velarune/Presets/Bright.kop").existsAsFile());

    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Orrinet 5.1.2");
    EXPECT_NE (window->getRack(), nullptr);
    EXPECT_EQ (window->getBounds().getPosition(), juce::Point<int> (50, 60));
    EXPECT_EQ (window->getWidth(), 318);

    f.shutdown();
    EXPECT_EQ (f.savedValue ("PostInstaller", "InstallDone"), "1");
    EXPECT_EQ (f.savedValue ("PostInstaller", "InstallFolder"), "");
    EXPECT_EQ (f.savedValue ("PostInstaller", "SourceFolder"), f.program.getFullPathName());
    EXPECT_EQ (f.savedValue ("PostInstaller", "Version"), "5.1.2");
    EXPECT_EQ (f.savedValue ("main-flight-case", "bounds").upToFirstOccurrenceOf (" ", false, false), "50");
}

TEST (OrrinetApplication, TheFirstScreensWelcomeBeforeAnySignInAloneOnScreenThenTheRackAsksForAUnit)
{
    ApplicationFixture f;
    auto& app = f.make();

    // While the first dialogs are up, the only window on the screen is theirs: no empty
    // main window behind them.
    const auto aloneOnScreen = [] (ModalView& view)
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        {
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != view.getComponent().getTopLevelComponent())
            {
                EXPECT_FALSE (testsupport::isMappedOnScreen (*window)) << window->getName().quoted() << " shows";
            }
        }
    };
    ModalDriver driver;
    driver.answer()
        .then ([&] (ModalView& view)
        {
            // The program's texts are loaded by its start, which is under way by now.
            const common::UserMessageAccessor welcome ("Dialogs/UserAccount/Welcome");
            EXPECT_EQ (view.getTitle(), "Welcome");
            // Nobody has signed in yet: the welcome says what to do, not that an account is ready.
            EXPECT_TRUE (view.showsText (welcome ("SubTitle"))) << view.getTexts().joinIntoString ("|");
            EXPECT_TRUE (welcome ("SubTitle").containsIgnoreCase ("sign in")) << welcome ("SubTitle");
            EXPECT_FALSE (view.getTexts().joinIntoString ("|").containsIgnoreCase ("account is ready"));
            aloneOnScreen (view);
        })
        .close();
    driver.answer().then (aloneOnScreen).click ("Continue as guest");
    app.initialise ({});
    ASSERT_TRUE (driver.runUntilAnswered());

    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (testsupport::isMappedOnScreen (*window));
    auto* rack = dynamic_cast<vx::MainFlightCase*> (window->getRack());
    ASSERT_NE (rack, nullptr);
    EXPECT_TRUE (rack->getRackedDravons().empty());
    const auto& hint = rack->getEmptyRackHint();
    EXPECT_TRUE (hint.isVisible());
    EXPECT_EQ (hint.getText(), common::UserMessageAccessor (vx::MainFlightCase::messageGroup) (vx::MainFlightCase::emptyRackMessage));
    // Written in light letters on the dark case.
    const testsupport::Snapshot shot (*rack, hint.getBounds());
    EXPECT_GT (shot.countPixelsWhere (hint.getBounds(), [] (juce::Colour c) { return c.getBrightness() > 0.7f; }), 200);
}

TEST (OrrinetApplication, AStartOfTheSameVersionFromTheSamePlaceCopiesNothing)
{
    ApplicationFixture f;
    f.configurationFile().replaceWithText ("<remote version=\"5.1.2\"><section name=\"PostInstaller\">"
                                           "<value name=\"InstallDone\">1</value><value name=\"InstallFolder\"/>"
                                           "<value name=\"SourceFolder\">" + f.program.getFullPathName() + "</value>"
                                           "<value name=\"Version\">5.1.2</value>"
                                           "<value name=\"ShouldDisplayWelcomeScreen\">0</value></section></remote>");
    auto& app = f.make();
    ModalDriver driver;
    driver.answer().click ("Continue as guest");
    app.initialise ({});
    ASSERT_TRUE (driver.runUntilAnswered());

    EXPECT_FALSE (f.log.hasLineStarting ("Starting post-installer")) << f.log.getLines().joinIntoString ("\n");
    EXPECT_FALSE (f.log.hasLineStarting ("Copying"));
    EXPECT_FALSE (f.applicationData().getChildFile ("Firmware/Legacy/unit.bin").exists());
    ASSERT_NE (app.getMainWindow(), nullptr);
    EXPECT_TRUE (app.getMainWindow()->isVisible());
}

TEST (OrrinetApplication, AQuitLogsTheShutDownStepsInOrderAndSavesTheConfigurationOnce)
{
    ApplicationFixture f;
    auto& app = f.make();
    ModalDriver driver;
    ASSERT_TRUE (apptest::initialiseAsGuest (app, driver));

    int saves = 0;
    common::ObserverFunction<common::ConfigurationNeedUpdateEvent> countSaves (app.getConfiguration().getNeedUpdateSubject(),
                                                                              [&saves] (const auto&) { ++saves; });
    const auto from = f.log.getLines().size();
    f.shutdown();

    int previous = from - 1;
    for (const auto* line : { "Entering: Application shutdown", "Saving configuration", "Cleaning UI", "Stopping services",
                              "Leaving: Application shutdown" })
    {
        const auto at = f.log.find (line, from);
        EXPECT_GT (at, previous) << line;
        previous = at;
    }
    EXPECT_EQ (f.log.find ("Fast shutdown feature flag detected: services not properly stopped", from), -1);
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (app.getMainWindow(), nullptr);
    EXPECT_TRUE (f.configurationFile().existsAsFile());
    EXPECT_TRUE (f.applicationData().getChildFile ("features.dat").existsAsFile());
}

TEST (OrrinetApplication, FastShutdownWarnsBeforeTheLastLineAndStillWritesTheFeatureUsage)
{
    ApplicationFixture f;
    f.setFeatureFlags ({ "FastShutdown" });
    auto& app = f.make();
    ModalDriver driver;
    ASSERT_TRUE (apptest::initialiseAsGuest (app, driver));
    f.shutdown();

    const auto stopping = f.log.find ("Stopping services");
    const auto warning = f.log.find ("Fast shutdown feature flag detected: services not properly stopped");
    const auto leaving = f.log.find ("Leaving: Application shutdown");
    EXPECT_LT (stopping, warning);
    EXPECT_LT (warning, leaving);
    EXPECT_GE (stopping, 0);
    EXPECT_TRUE (f.applicationData().getChildFile ("features.dat").existsAsFile());
}

TEST (OrrinetApplication, AHeldApplicationLockStopsTheStartAndTheShutDownLeavesTheConfigurationAlone)
{
    ApplicationFixture f;
    const auto folder = f.instanceFolder();
    ASSERT_TRUE (vx::SingleInstance::prepareFolder (folder));
    vx::ApplicationLock other (folder);
    ASSERT_TRUE (other.tryEnter());

    f.configurationFile().replaceWithText ("<remote version=\"5.1.2\"><section name=\"Mine\"><value name=\"kept\">1</value></section></remote>");
    const auto before = f.configurationFile().loadFileAsString();

    auto& app = f.make();
    app.initialise ({});
    EXPECT_GE (f.log.find ("An old version is already running."), 0);
    EXPECT_TRUE (ApplicationFixture::quitRequested());
    EXPECT_EQ (vx::GlobalServices::getInstanceWithoutCreating(), nullptr) << "no service was made";
    EXPECT_EQ (app.getMainWindow(), nullptr);

    f.shutdown();
    EXPECT_GE (f.log.find ("Leaving: Application shutdown"), 0);
    EXPECT_EQ (f.configurationFile().loadFileAsString(), before) << "the running program's configuration stays";
}

TEST (OrrinetApplication, AStartThatHandsOverToTheRunningProgramLogsOneLineAndNoShutDown)
{
    ApplicationFixture f;
    vx::SingleInstance running (f.instanceFolder());
    ASSERT_EQ (running.start ({}, [] (const juce::String&) {}), vx::SingleInstance::Role::first);

    auto& app = f.make();
    const auto from = f.log.getLines().size();
    app.initialise ({});
    EXPECT_TRUE (ApplicationFixture::quitRequested());
    f.shutdown();

    juce::StringArray logged;
    const auto lines = f.log.getLines();
    for (int i = from; i < lines.size(); ++i)
        logged.add (lines[i]);
    EXPECT_EQ (logged, juce::StringArray (OrrinetApplication::handedOverLine)) << logged.joinIntoString ("\n");
}

TEST (OrrinetApplication, CancellingTheLoginEndsTheProgramWithoutShowingTheWindow)
{
    ApplicationFixture f;
    auto& app = f.make();
    ModalDriver driver;
    driver.answer().close();
    driver.answer().close();
    app.initialise ({});
    // Both dialogs ran inside initialise; the quit has ended the message loop, which must not
    // be run again.
    EXPECT_EQ (driver.getNumPendingAnswers(), 0u);

    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->isLoggedIn());
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (window->getRack(), nullptr);
    EXPECT_EQ (window->getMainMenu(), nullptr);
    EXPECT_TRUE (ApplicationFixture::quitRequested());
}

TEST (OrrinetApplication, SignInWithTheWebServiceUnreachableWorksOfflineAndShowsTheWindow)
{
    ApplicationFixture f;
    f.setFeatureFlags ({}, "http://127.0.0.1:9/ws/");
    auto& app = f.make();
    ModalDriver driver;
    driver.answer().close();
    driver.answer().typeInto (0, "ada@example.com").typeInto (1, "secret").click ("Sign in");
    // The user is told there is no connection before the window comes.
    driver.answer().click ("OK");
    app.initialise ({});
    ASSERT_TRUE (driver.runUntilAnswered (30000));

    auto* session = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    ASSERT_NE (session, nullptr);
    EXPECT_EQ (session->getUserStatus(), ecosystem::UserSession::Offline);
    ASSERT_NE (app.getMainWindow(), nullptr);
    EXPECT_TRUE (app.getMainWindow()->isVisible());
    EXPECT_EQ (app.getMainWindow()->getWidth(), 318);
}

TEST (OrrinetApplication, TheWindowKeepsTheRacksProportionsWithinItsHeightLimitsAndComesBackWhereItWasSaved)
{
    ApplicationFixture f;
    auto& app = f.make();
    ModalDriver driver;
    ASSERT_TRUE (apptest::initialiseAsGuest (app, driver));
    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);

    const auto contentHeight = [window] { return window->getHeight() - window->getSizeRules().getBorder().getTopAndBottom(); };
    const auto contentWidth = [window] { return window->getWidth() - window->getSizeRules().getBorder().getLeftAndRight(); };
    const auto rackRatio = 1200.0 / 760.0;
    struct Case
    {
        juce::Rectangle<int> asked;
        const char* what;
    };
    for (const auto& c : { Case { { 50, 60, 2400, 1600 }, "too high" }, Case { { 50, 60, 60, 30 }, "too low" },
                           Case { { 50, 60, 600, 700 }, "inside" } })
    {
        window->setBoundsConstrained (c.asked);
        EXPECT_GE (contentHeight(), 80) << c.what;
        EXPECT_LE (contentHeight(), 700) << c.what;
        EXPECT_NEAR ((double) contentWidth() / contentHeight(), rackRatio, 0.05) << c.what;
    }

    window->setBounds (200, 150, 500, 350);
    ASSERT_TRUE (app.getConfiguration().save());
    EXPECT_EQ (f.savedValue ("main-flight-case", "bounds"), "200 150 500 350");

    // A window made again (a later start) takes the saved place; the login comes again.
    driver.answer().click ("Continue as guest");
    OrrinetApplication::MainWindow reopened ("Orrinet 5.1.2");
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (reopened.getBounds(), juce::Rectangle<int> (200, 150, 500, 350));
}

TEST (OrrinetApplication, ANewerVersionForThisPlatformIsOfferedAndAcceptedOpensItsAddress)
{
    ApplicationFixture f;
    f.serveUpdateFeed (updateFeed (softwareUpdate ("remote", "5.2.0", "Linux")));
    auto& app = f.make();
    RecordingLauncher launcher;

    ModalDriver driver;
    apptest::answerWelcomeAndGuest (driver);
    // Registered from the box: the global services put the default launcher in place when
    // they start.
    driver.answer()
        .then ([&launcher] (ModalView&) {
            common::ServiceLocator::instance().registerServiceInstance<gui::UrlLauncher> (gui::UrlLauncher::serviceKey, &launcher, false);
        })
        .click ("Yes");
    app.initialise ({});
    ASSERT_TRUE (driver.runUntilAnswered (20000));
    EXPECT_EQ (launcher.opened, juce::StringArray ("https://downloads.example.com/orrinet-5.2.0.deb"));
    common::ServiceLocator::instance().unregisterService (gui::UrlLauncher::serviceKey);

    ASSERT_EQ (driver.getRecords().size(), 3u);
    const auto& offer = driver.getRecords()[2];
    EXPECT_TRUE (offer.message.contains ("5.1.2")) << offer.message;
    EXPECT_TRUE (offer.message.contains ("5.2.0")) << offer.message;
    ASSERT_NE (app.getMainWindow(), nullptr);
    EXPECT_TRUE (app.getMainWindow()->isVisible()) << "start-up goes on";
}

TEST (OrrinetApplication, OnlyTheFirstNewerSoftwareUpdateOfThisProgramWithADownloadForThisPlatformIsOffered)
{
    ApplicationFixture f;
    common::RuntimeEnvironment::instance().setProductIdentifier ("remote");
    common::RuntimeEnvironment::instance().setVersion ({ 5, 1, 2 });

    const auto parse = [] (const juce::String& updates)
    {
        std::vector<common::ProductUpdate> list;
        juce::String error;
        EXPECT_TRUE (common::ProductUpdateChecker::parseProductUpdates (updateFeed (updates), list, error)) << error;
        return list;
    };
    struct Case
    {
        const char* what;
        juce::String updates;
        juce::String offered; // the address, or empty for no offer
    };
    const Case cases[] = {
        { "newer, for Linux", softwareUpdate ("remote", "5.2.0", "Linux"), "https://downloads.example.com/orrinet-5.2.0.deb" },
        { "newer release number", softwareUpdate ("remote", "5.1.3", "Linux", "https://d.example.com/a"), "https://d.example.com/a" },
        { "equal version", softwareUpdate ("remote", "5.1.2", "Linux"), {} },
        { "older version", softwareUpdate ("remote", "4.9.9", "Linux"), {} },
        { "no Linux download", softwareUpdate ("remote", "5.2.0", "MacOSX"), {} },
        { "another product", softwareUpdate ("Lyrel", "9.0.0", "Linux"), {} },
        { "the first newer has no Linux download",
          softwareUpdate ("remote", "5.3.0", "Win64") + softwareUpdate ("remote", "5.2.0", "Linux"), {} },
        { "an older one first", softwareUpdate ("remote", "5.0.0", "Linux", "https://d.example.com/old")
                                    + softwareUpdate ("remote", "5.2.0", "Linux", "https://d.example.com/new"),
          "https://d.example.com/new" },
    };
    for (const auto& c : cases)
    {
        const auto list = parse (c.updates);
        const auto* download = OrrinetApplication::findSoftwareUpdateOffer (list);
        EXPECT_EQ (download != nullptr ? download->url.getURI() : juce::String(), c.offered) << c.what;
    }
    juce::ignoreUnused (f);
}

TEST (OrrinetApplication, ALaterStartIsLoggedAndBringsTheWindowForward)
{
    ApplicationFixture f;
    auto& app = f.make();
    app.anotherInstanceStarted ("--whatever");
    EXPECT_GE (f.log.find ("Another instance tried to startup. Going to front..."), 0) << "no window yet: only the line";

    ModalDriver driver;
    ASSERT_TRUE (apptest::initialiseAsGuest (app, driver));
    app.getMainWindow()->setMinimised (false);
    app.anotherInstanceStarted ({});
    EXPECT_TRUE (app.getMainWindow()->isVisible());
}

/** Started without its resource pack, on a unit, with nobody able to sign in: the warning that
    the resources are missing answers a click on its OK at once, and the start goes on: the unit
    is racked, and its opening says, once the warning is gone, that nobody is signed in, in a box
    that shows its button and answers the mouse too. Nothing is left holding the window's input. */
TEST (OrrinetApplication, WithoutItsResourcesTheWarningAnswersAClickAtOnceAndTheStartGoesOn)
{
    ::setenv ("VX_SIMULATED_UNITS", "tessel", 1);
    ApplicationFixture f;
    ASSERT_TRUE (f.program.getChildFile ("Orrinet.dat").deleteFile());
    auto& app = f.make();

    // Up while the start goes on, without waiting.
    juce::Component::SafePointer<juce::AlertWindow> warning;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)); box != nullptr && box->getName() == "Configuration Error")
            warning = box;
    ASSERT_NE (warning, nullptr);
    juce::Button* ok = nullptr;
    for (int i = 0; i < warning->getNumChildComponents(); ++i)
        if (auto* button = dynamic_cast<juce::Button*> (warning->getChildComponent (i)); button != nullptr && button->getButtonText() == "OK")
            ok = button;
    ASSERT_NE (ok, nullptr);

    // Made after the warning came: the driver answers the boxes that come after it.
    ModalDriver driver;
    bool cameOverTheWarning = false;
    driver.answer().then ([&] (ModalView& view)
    {
        cameOverTheWarning = warning != nullptr;
        auto& box = view.getComponent();
        auto* button = view.findButton (common::UserMessageAccessor ("Words") ("Ok"));
        ASSERT_NE (button, nullptr) << view.getTexts().joinIntoString ("|");
        const auto area = box.getLocalArea (button, button->getLocalBounds());
        const bool reachable = box.getLocalBounds().contains (area) && ! area.isEmpty();
        EXPECT_TRUE (reachable) << "the button " << area.toString() << " lies outside its box " << box.getBounds().toString();
        // One that cannot be clicked is closed, so that the test goes on.
        if (reachable)
            view.click (button->getButtonText());
        else
            view.close();
    });
    app.initialise ({});
    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    auto* rack = dynamic_cast<vx::MainFlightCase*> (window->getRack());
    ASSERT_NE (rack, nullptr);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([rack] { return rack->getRackedDravons().size() == 1; }, 30000));
    // The unit's opening has had its turn.
    testsupport::drainMessageQueue();

    // The user clicks OK, with nothing over the warning to hold the click.
    ASSERT_NE (warning, nullptr) << "the warning went by itself";
    testsupport::InputInjector input;
    input.click (*ok);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return warning == nullptr; }, 5000)) << "the warning did not answer its OK";

    ASSERT_TRUE (driver.runUntilAnswered (20000));
    EXPECT_FALSE (cameOverTheWarning) << "the unit's box came over the warning and held its clicks";
    EXPECT_EQ (driver.getRecords().front().title, common::UserMessageAccessor ("Windows/DravonWindow/UserNotLogged") ("Title"));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000));
    EXPECT_FALSE (window->isCurrentlyBlockedByAnotherModalComponent());
    ::unsetenv ("VX_SIMULATED_UNITS");
}

/** Where the user's starts meet cannot be had (here a file stands in the folder's place): the
    start says in a box which folder and why, then goes on alone. */
TEST (OrrinetApplication, AStartThatCannotUseTheMeetingPlaceSaysWhichAndWhyInABoxAndRunsAlone)
{
    ApplicationFixture f;
    const auto blocked = f.temp.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    auto& app = f.make();
    app.setSingleInstance (std::make_unique<vx::SingleInstance> (blocked));

    ModalDriver driver;
    driver.answer().then (expectTheProgramsBoxWithItsSignInside).click ("OK");
    apptest::answerWelcomeAndGuest (driver);
    app.initialise ({});
    ASSERT_TRUE (driver.runUntilAnswered());
    const auto title = driver.getRecords().front().title;
    const auto message = driver.getRecords().front().message;

    EXPECT_EQ (title, "Running alone");
    EXPECT_TRUE (message.contains (blocked.getFullPathName())) << message;
    EXPECT_TRUE (message.contains ("it is not a folder")) << message;
    EXPECT_GE (f.log.find ("running alone (it is not a folder)"), 0) << f.log.getLines().joinIntoString ("\n");
    ASSERT_NE (app.getMainWindow(), nullptr);
    EXPECT_TRUE (app.getMainWindow()->isVisible());
}

/** Files of the user's that a start through `sudo -E` left to root, stood for by files closed
    to this user (root reads any file: an ordinary user's test). The start says in one box,
    before its window, which files and why, and leaves them as they are: the usage totals in
    "features.dat" are neither sent and deleted nor replaced, the configuration is not replaced
    by defaults, the remembered login in "userinfo.dat" (read by the login, after the start's
    box) is not replaced and comes in the same box. */
TEST (OrrinetApplication, FilesOfTheUserThatCannotBeReadAreToldInOneBoxAndLeftAsTheyAre)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    ApplicationFixture f;
    const auto features = f.applicationData().getChildFile ("features.dat");
    ASSERT_TRUE (features.replaceWithText ("totals of earlier runs"));
    const juce::String configuration ("<remote version=\"5.1.2\"><section name=\"Mine\"><value name=\"kept\">1</value></section></remote>");
    ASSERT_TRUE (f.configurationFile().replaceWithText (configuration));
    const auto login = f.applicationData().getSiblingFile ("Licenses").getChildFile ("userinfo.dat");
    ASSERT_TRUE (login.create().wasOk());
    ASSERT_TRUE (login.replaceWithText ("a remembered login"));
    for (const auto& file : { features, f.configurationFile(), login })
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    auto& app = f.make();
    ModalDriver driver;
    driver.answer().then (expectTheProgramsBoxWithItsSignInside).click ("OK");
    apptest::answerWelcomeAndGuest (driver);
    app.initialise ({});
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_NE (app.getMainWindow(), nullptr);
    f.shutdown();

    juce::StringArray titles;
    for (const auto& record : driver.getRecords())
        titles.add (record.title);
    EXPECT_EQ (titles.indexOf ("Files Orrinet cannot use"), 0) << titles.joinIntoString (" | ");
    EXPECT_EQ (titles.indexOf ("Files Orrinet cannot use", false, 1), -1) << "one box for all: " << titles.joinIntoString (" | ");
    const auto message = driver.getRecords().front().message;
    for (const auto& file : { features, f.configurationFile(), login })
    {
        EXPECT_TRUE (message.contains (file.getFullPathName() + " cannot be read: Permission denied")) << message;
        EXPECT_GE (f.log.find ("Cannot read " + file.getFullPathName() + ": Permission denied"), 0);
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    }
    EXPECT_EQ (juce::StringArray::fromLines (message).indexOf (juce::String()), 3) << "the three files, one line each, then the help";
    EXPECT_EQ (features.loadFileAsString(), "totals of earlier runs");
    EXPECT_EQ (f.configurationFile().loadFileAsString(), configuration);
    EXPECT_EQ (login.loadFileAsString(), "a remembered login");
}

/** Named pipes where the start reads the user's files, as a program of the user's or a mistaken
    command may leave them. An open of one to read waits for a writer for ever: the start came
    to no window. None is opened now. The start tells in its one box each one it reads, as a file
    it cannot read (the log's as one it cannot write), leaves every one as it is, quit included,
    and opens its window; the feature flags come from the application-data folder, as with a
    folder beside the program. */
TEST (OrrinetApplication, NamedPipesInThePlacesOfTheUsersFilesAreNeverOpenedButToldAndLeftAsTheyAre)
{
    ApplicationFixture f;
    const auto flags = f.program.getChildFile ("Orrinet.features");
    ASSERT_TRUE (flags.moveFileTo (f.applicationData().getChildFile ("Orrinet.features")));
    const testsupport::NamedPipe besideTheProgram (flags);
    const testsupport::NamedPipe configuration (f.configurationFile());
    const testsupport::NamedPipe log (f.applicationData().getChildFile ("LogFile.txt"));
    const testsupport::NamedPipe features (f.applicationData().getChildFile ("features.dat"));
    const testsupport::NamedPipe login (f.applicationData().getSiblingFile ("Licenses").getChildFile ("userinfo.dat"));
    const testsupport::NamedPipe quitNote (OrrinetApplication::getQuitNote());
    const std::vector<const testsupport::NamedPipe*> pipes { &besideTheProgram, &configuration, &log, &features, &login, &quitNote };

    auto& app = f.make();
    ModalDriver driver;
    driver.answer().then (expectTheProgramsBoxWithItsSignInside).click ("OK");
    apptest::answerWelcomeAndGuest (driver);
    app.initialise ({});
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_NE (app.getMainWindow(), nullptr);
    EXPECT_TRUE (app.getMainWindow()->isVisible());
    EXPECT_GT (f.server.getRequestCount(), 0) << "the flags of the application-data folder point at the test's web service";
    f.shutdown();

    ASSERT_FALSE (driver.getRecords().empty());
    EXPECT_EQ (driver.getRecords().front().title, "Files Orrinet cannot use");
    const auto message = driver.getRecords().front().message;
    const juce::String why ("it is a named pipe, not a file");
    for (const auto* pipe : { &configuration, &features, &login })
        EXPECT_TRUE (message.contains (pipe->getFile().getFullPathName() + " cannot be read: " + why + ". It is left as it is.")) << message;
    EXPECT_TRUE (message.contains (log.getFile().getFullPathName() + " cannot be written: " + why + ".")) << message;
    for (const auto* pipe : pipes)
    {
        EXPECT_EQ (pipe->getReadersLetGo(), 0) << pipe->getFile().getFullPathName() << " was opened";
        EXPECT_TRUE (pipe->isStillThere()) << pipe->getFile().getFullPathName();
    }
}

/** A presets folder closed to writing (root writes in any folder: an ordinary user's test)
    does not stop the program from being used: the start tells in its box which folder, why and
    that the shipped presets come later, and opens its window. The next start, with the folder
    open again, copies the shipped presets the user lacks. */
TEST (OrrinetApplication, ShippedPresetsThatCannotBeCopiedAreToldAndComeWithALaterStart)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder";
    ApplicationFixture f;
    const auto presets = f.documents.getChildFile ("Velarune/Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    ASSERT_EQ (::chmod (presets.getFullPathName().toRawUTF8(), 0555), 0);
    {
        auto& app = f.make();
        ModalDriver driver;
        driver.answer().click ("OK");
        apptest::answerWelcomeAndGuest (driver);
        app.initialise ({});
        const bool answered = driver.runUntilAnswered();
        ASSERT_EQ (::chmod (presets.getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_TRUE (answered);
        ASSERT_NE (app.getMainWindow(), nullptr);
        f.shutdown();
        ASSERT_FALSE (driver.getRecords().empty());
        EXPECT_EQ (driver.getRecords().front().title, "Files Orrinet cannot use");
        EXPECT_TRUE (driver.getRecords().front().message.contains (
            presets.getFullPathName() + " cannot be written: Permission denied in the folder " + presets.getFullPathName()
            + "; 1 shipped preset was not copied, a later start tries again."))
            << driver.getRecords().front().message;
    }
    EXPECT_FALSE (presets.getChildFile ("Bright.kop").exists());

    f.application.reset();
    f.shutDown = false;
    common::UserFileProblems::instance().reset();
    auto& app = f.make();
    ModalDriver driver;
    driver.answer().click ("Continue as guest");
    app.initialise ({});
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_NE (app.getMainWindow(), nullptr);
    f.shutdown();
    EXPECT_EQ (driver.getRecords().size(), 1u) << "the login alone";
    EXPECT_EQ (presets.getChildFile ("Bright.kop").loadFileAsString(), "preset");
    EXPECT_EQ (f.savedValue ("PostInstaller", "SourceFolder"), f.program.getFullPathName());
}

/** The settings and the usage totals are written at the quit, when no box can be answered any
    more. A write that fails then (here the data folder was closed to writing while the program
    ran) is logged, and the next start tells it, once, in its box of files, naming the file and
    why; the start after that tells nothing. */
TEST (OrrinetApplication, AWriteThatFailsAtTheQuitIsToldOnceByTheNextStart)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder";
    ApplicationFixture f;
    const auto folder = f.applicationData();
    const auto features = folder.getChildFile ("features.dat");
    {
        auto& app = f.make();
        ModalDriver driver;
        ASSERT_TRUE (apptest::initialiseAsGuest (app, driver));
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0500), 0);
        f.shutdown();
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0700), 0);
    }
    const auto why = "Permission denied in the folder " + folder.getFullPathName();
    for (const auto& file : { f.configurationFile(), features })
        EXPECT_GE (f.log.find ("Cannot write " + file.getFullPathName() + ": " + why), 0) << f.log.getLines().joinIntoString ("\n");

    // The next start, a new process for the program: its problems are its own.
    const auto start = [&f] (const std::function<void (ModalDriver&)>& script)
    {
        f.application.reset();
        f.shutDown = false;
        common::UserFileProblems::instance().reset();
        auto& app = f.make();
        ModalDriver driver;
        script (driver);
        app.initialise ({});
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_NE (app.getMainWindow(), nullptr);
        f.shutdown();
        return driver.getRecords();
    };
    // The settings were not saved: the welcome comes again.
    const auto told = start ([] (ModalDriver& driver)
    {
        driver.answer().then (expectTheProgramsBoxWithItsSignInside).click ("OK");
        apptest::answerWelcomeAndGuest (driver);
    });
    ASSERT_EQ (told.size(), 3u);
    EXPECT_EQ (told.front().title, "Files Orrinet cannot use");
    for (const auto& file : { f.configurationFile(), features })
        EXPECT_TRUE (told.front().message.contains (file.getFullPathName() + " could not be written when Orrinet last quit: " + why))
            << told.front().message;
    EXPECT_TRUE (told.front().message.contains ("sudo chown -R ")) << told.front().message;

    EXPECT_FALSE (OrrinetApplication::getQuitNote().exists());

    // Saved this time: the start after that shows the login alone. A note that is not the
    // program's (damaged) tells nothing and goes.
    ASSERT_TRUE (OrrinetApplication::getQuitNote().replaceWithText ("<not-written-at-quit><file path="));
    const auto after = start ([] (ModalDriver& driver) { driver.answer().click ("Continue as guest"); });
    ASSERT_EQ (after.size(), 1u);
    EXPECT_NE (after.front().title, "Files Orrinet cannot use");
    EXPECT_FALSE (OrrinetApplication::getQuitNote().exists());
}

/** The remembered sign-in over several starts. A "userinfo.dat" that cannot be used (here not
    the program's own writing) is told in the start's box, and kept aside when the sign-in
    remembered writes a new one. A start whose keyring cannot be asked tells why in its box,
    shows the sign-in page with the remembered e-mail, and leaves file and keyring as they are
    when the user goes on as guest. The start after that, with the keyring back, signs in by
    itself. A sign-in as another account in a start whose keyring cannot be asked is kept: the
    next start signs in by itself as that account. Going on as guest in a start that finds the
    file damaged chooses nothing about the password the keyring keeps: it stays there. */
TEST (OrrinetApplication, ARememberedSignInTheKeyringCannotGiveIsToldAndKeptForTheNextStart)
{
    ApplicationFixture f;
    const auto licenses = f.applicationData().getSiblingFile ("Licenses");
    const auto login = licenses.getChildFile ("userinfo.dat");
    ASSERT_TRUE (login.create().wasOk());
    ASSERT_TRUE (login.replaceWithText ("a remembered login"));
    auto keyring = std::make_shared<ecosystem::testing::MemoryCredentialStore>();

    const auto start = [&] (const std::function<void (ModalDriver&)>& script, const std::function<void()>& whileRunning = {})
    {
        // A new process of the program: the remembered login read anew, no page answered yet.
        f.application.reset();
        f.shutDown = false;
        common::UserFileProblems::instance().reset();
        ecosystemgui::LoginManager::previousEmail_ = {};
        ecosystemgui::LoginManager::previousRemember_ = false;
        auto& app = f.make();
        ecosystem::Preferences::setInstance (std::make_unique<ecosystem::Preferences> (
            ecosystem::Preferences::Locations { licenses, f.applicationData() }, keyring));
        ModalDriver driver;
        script (driver);
        app.initialise ({});
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_NE (app.getMainWindow(), nullptr);
        if (whileRunning != nullptr)
            whileRunning();
        f.shutdown();
        return driver.getRecords();
    };

    const auto damaged = start ([] (ModalDriver& driver)
    {
        driver.answer().then (expectTheProgramsBoxWithItsSignInside).click ("OK");
        driver.answer().close();
        driver.answer().typeInto (0, "me@example.com").typeInto (1, "secret1").click ("Remember me").click ("Sign in");
    });
    ASSERT_EQ (damaged.size(), 3u);
    EXPECT_EQ (damaged.front().title, "Files Orrinet cannot use");
    EXPECT_TRUE (damaged.front().message.contains (login.getFullPathName() + " cannot be used: ")) << damaged.front().message;
    // No file was left to root here: the box gives no command to take one back.
    EXPECT_FALSE (damaged.front().message.contains ("sudo")) << damaged.front().message;
    EXPECT_EQ (login.getSiblingFile ("userinfo.dat.damaged").loadFileAsString(), "a remembered login");
    ASSERT_TRUE (keyring->secret.isNotEmpty());
    const auto secret = keyring->secret;
    juce::MemoryBlock remembered;
    ASSERT_TRUE (login.loadFileAsData (remembered));

    keyring->unreachable = "Could not connect: No such file or directory";
    std::vector<juce::String> prefill;
    const auto unreachable = start ([&prefill] (ModalDriver& driver)
    {
        driver.answer().then (expectTheProgramsBoxWithItsSignInside).click ("OK");
        driver.answer()
            .then ([&prefill] (ModalView& view)
            {
                for (auto* editor : view.getTextEditors())
                    prefill.push_back (editor->getText());
                if (auto* toggle = view.findButton ("Remember me"))
                    prefill.push_back (toggle->getToggleState() ? "remember" : "forget");
            })
            .click ("Continue as guest");
    });
    ASSERT_EQ (unreachable.size(), 2u);
    EXPECT_EQ (unreachable.front().title, "Files Orrinet cannot use");
    EXPECT_TRUE (unreachable.front().message.contains ("The remembered sign-in could not be read from the keyring: Could not connect: No such file or directory."))
        << unreachable.front().message;
    EXPECT_FALSE (unreachable.front().message.contains ("sudo")) << unreachable.front().message;
    EXPECT_EQ (prefill, (std::vector<juce::String> { "me@example.com", "", "remember" }));
    juce::MemoryBlock after;
    EXPECT_TRUE (login.loadFileAsData (after));
    EXPECT_EQ (after, remembered) << "not rewritten";
    EXPECT_EQ (keyring->secret, secret) << "not removed";

    const auto signedInAs = [] (const juce::String& account)
    {
        return [account]
        {
            auto* session = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
            ASSERT_NE (session, nullptr);
            EXPECT_EQ (session->getUserStatus(), ecosystem::UserSession::LoggedIn);
            EXPECT_EQ (session->getLogin(), account);
        };
    };
    keyring->unreachable.clear();
    const auto back = start ([] (ModalDriver&) {}, signedInAs ("me@example.com"));
    EXPECT_TRUE (back.empty()) << back.front().title;

    keyring->unreachable = "Could not connect: No such file or directory";
    const auto other = start ([] (ModalDriver& driver)
    {
        driver.answer().click ("OK");
        // "Remember me" is still ticked.
        driver.answer()
            .typeInto (0, {})
            .pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0))
            .typeInto (0, "other@example.com")
            .typeInto (1, "secret2")
            .click ("Sign in");
    });
    ASSERT_EQ (other.size(), 2u);
    keyring->unreachable.clear();
    const auto asOther = start ([] (ModalDriver&) {}, signedInAs ("other@example.com"));
    EXPECT_TRUE (asOther.empty()) << asOther.front().title;
    ASSERT_TRUE (keyring->secret.isNotEmpty());
    EXPECT_NE (keyring->secret, secret) << "the other account's";

    const auto otherSecret = keyring->secret;
    ASSERT_TRUE (login.replaceWithText ("a remembered login"));
    const auto guest = start ([] (ModalDriver& driver)
    {
        driver.answer().click ("OK");
        driver.answer().click ("Continue as guest");
    });
    ASSERT_EQ (guest.size(), 2u);
    EXPECT_EQ (guest.front().title, "Files Orrinet cannot use");
    EXPECT_EQ (keyring->secret, otherSecret) << "not removed";
}
