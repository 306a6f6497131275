#pragma once

#include <OrrinetShell/SingleInstance.h>
#include <OrrinetShell/UserPreference.h>

#include <VxOrrinet/PostInstaller.h>

#include <VxGUI/ResourceLoader.h>
#include <VxGUI/windows/TabbedDocumentWindow.h>
#include <VxGUI/ComponentConfiguration.h>
#include <VxGUI/desktop/WindowPlacement.h>

#include <VxCommon/Configuration.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/ProductUpdate.h>
#include <VxCommon/UserFileProblems.h>

#include <JuceHeader.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/** The Orrinet program: it starts the libraries, the running environment, the resources and
    the feature flags when it is made, then (initialise) keeps to one process per user, takes
    the application lock, starts the global services, installs the bundled firmware and
    presets, loads the preferences and the theme and opens the main window. shutdown() saves the
    configuration once, closes the windows and stops the services; what it could not write is
    noted for the next start to tell (getQuitNote()).

    It owns what lives as long as the process: the configuration file, the feature flags, the
    resource fallbacks, the post-installer, the preferences and the main window. Message thread
    only. */
class OrrinetApplication : public juce::JUCEApplication
{
public:
    class MainWindow;

    static constexpr const char* applicationName = "Orrinet";
    static constexpr const char* applicationVersion = "5.1.2";
    /** The one line a start that finds the program running logs, before it ends. */
    static constexpr const char* handedOverLine = "Orrinet is already running: this start handed over to it and ends";

    /** Everything before the message loop that needs no window. The executable stands for the
        running program: where its resources, its feature flags and its installation data are
        looked for. */
    explicit OrrinetApplication (const juce::File& executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    ~OrrinetApplication() override;

    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return applicationVersion; }

    /** JUCE's own rule does nothing on Linux and shares its lock between users: initialise()
        applies the program's own (vx::SingleInstance) first, so JUCE is told to keep out. */
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** Brings the main window, when there is one, to the front. */
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Quits at once, without asking. */
    void systemRequestedQuit() override;

    /** The identity, the log file and "app.config" (called by the constructor). */
    void initializeRunningEnvironment();

    /** The running application when it is this program, else null. */
    static OrrinetApplication* getApp();

    MainWindow* getMainWindow() const noexcept { return mainWindow_.get(); }
    common::ConfigurationFile& getConfiguration() noexcept { return configuration_; }
    remote::PostInstaller& getPostInstaller() noexcept { return postInstaller_; }
    vx::UserPreference* getPreferences() const noexcept { return preferences_.get(); }
    common::FileBasedFeatureFlagChecker& getFeatureFlags() noexcept { return featureFlags_; }

    /** Whether the resources were found when the program was made. */
    bool hasResources() const noexcept { return resourcesFound_; }

    /** Where a later start's command line arrives. Replace before initialise() (tests). */
    void setSingleInstance (std::unique_ptr<vx::SingleInstance> instance) { singleInstance_ = std::move (instance); }
    /** The lock of initialise(). Replace before initialise() (tests). */
    void setApplicationLock (std::unique_ptr<vx::ApplicationLock> lock) { applicationLock_ = std::move (lock); }

    /** The first software update of this program newer than it, when it has a download for
        this platform; else null. Only the first newer one is considered. */
    static const common::ProductUpdate::Download* findSoftwareUpdateOffer (const std::vector<common::ProductUpdate>& updates,
                                                                          const common::ProductUpdate** update = nullptr);

    /** True when the pack lies in a build tree rather than beside the program or in its
        installation's share folder. */
    static bool isPackInBuildTree (const juce::File& pack, const juce::File& executable);

    /** The title and message of the box that tells the user of files in their folders the
        program cannot read or write: one line per file (those the last quit could not write
        last), then how to give a file back. */
    static std::pair<juce::String, juce::String> describeFileProblems (const std::vector<common::UserFileProblems::Problem>& problems,
                                                                       const std::vector<common::UserFileProblems::Problem>& atLastQuit = {});

    /** Where a quit notes the files it could not write, for the next start to tell and take
        away: "not-written-at-quit.xml" in $XDG_STATE_HOME (default ~/.local/state)/Velarune/Orrinet. */
    static juce::File getQuitNote();

private:
    void locateResources();
    void readFeatureFlags();
    /** A box when this start could not use the place where the user's starts meet. */
    void tellIfRunningAlone();
    /** Notes what the quit could not write (nothing when all was written). */
    void writeQuitNote();
    /** What the last quit noted it could not write; the note is taken away. */
    static std::vector<common::UserFileProblems::Problem> takeQuitNote();

    /** Writes the configuration at shut-down only when this start got far enough to own it:
        a start that met a running instance or a held lock must not overwrite that one's. */
    bool mayWriteConfiguration_ = false;
    /** Set by a start that handed its command line to the running program. */
    bool handedOver_ = false;

    juce::File executable_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<vx::SingleInstance> singleInstance_;
    std::unique_ptr<vx::ApplicationLock> applicationLock_;
    common::FileBasedFeatureFlagChecker featureFlags_;
    common::ConfigurationFile configuration_ { "remote" };
    gui::DefaultResourceLoaderFallbackService fallbackService_;
    remote::PostInstaller postInstaller_;
    std::unique_ptr<vx::UserPreference> preferences_;
    bool resourcesFound_ = false;
    /** What the quit found it could not write; reported on any thread. */
    std::mutex failedAtQuitLock_;
    std::vector<common::UserFileProblems::Problem> failedAtQuit_;

    JUCE_DECLARE_NON_COPYABLE (OrrinetApplication)
};

/** The program's one main window: it logs the user in, offers a newer version of the program,
    then shows the rack of connected units under the main menu bar, keeping the rack's aspect
    ratio and its bounds across runs (configuration section "main-flight-case"). It also holds
    the program's tooltip window. */
class OrrinetApplication::MainWindow : public juce::DocumentWindow
{
public:
    static constexpr const char* boundsSection = "main-flight-case";
    static constexpr int minimumContentHeight = 80;
    static constexpr int maximumContentHeight = 700;
    static constexpr int defaultX = 50;
    static constexpr int defaultY = 60;
    static constexpr int defaultWidth = 318;

    explicit MainWindow (const juce::String& title);
    ~MainWindow() override;

    /** Quits the program, without asking. */
    void closeButtonPressed() override;

    /** False when the user gave the login up: the window then stays empty and hidden. */
    bool isLoggedIn() const noexcept { return loggedIn_; }

    /** The main menu (a vx::MainMenu), when the login went through. */
    juce::MenuBarModel* getMainMenu() const noexcept { return mainMenu_.get(); }
    gui::WindowContentBoundsConstrainer& getSizeRules() noexcept { return sizeRules_; }

    /** The rack, when the login went through. */
    juce::Component* getRack() const;

private:
    bool logIn();
    void offerNewerVersion();

    std::unique_ptr<juce::MenuBarModel> mainMenu_;
    gui::ComponentConfiguration boundsMemory_ { *this };
    std::unique_ptr<juce::TooltipWindow> tooltipWindow_;
    gui::WindowContentBoundsConstrainer sizeRules_;
    /** Bounds left on a larger screen are fitted to this one's work area. */
    gui::WorkAreaKeeper workAreaKeeper_ { *this };
    bool loggedIn_ = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
