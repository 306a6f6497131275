#pragma once

#include <mixer/ApplicationCommands.h>
#include <mixer/MarquenInterface.h>
#include <mixer/MarquenUpdate.h>
#include <mixer/ProductDefinition.h>
#include <mixer/SaveRestore.h>
#include <mixer/ZoTypes.h>
#include <mixer/app/UpdateManager.h>
#include <mixer/shell/FirmwareUpdateDialogue.h>
#include <mixer/shell/ZoSystemTrayIcon.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/GenericDialogueWindow.h>
#include <mixer/windows/GenericProgressDialogueWindow.h>
#include <mixer/windows/SystemWindow.h>
#include <mixer/windows/UpdateSourceDialogueWindow.h>
#include <uaclib/UsbAudioDevice.h>
#include <uaclib/UsbDevices.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The hub of the mixer application: it follows USB devices as they come and go, opens the
    one interface it serves, checks its firmware against the product's minimum, creates the
    interface object with its models and the product factory, restores and saves the state,
    chooses the GUI style and owns the mixer and system panel windows. One exists for the life
    of the program. It is also the menu bar and the first target of the application's
    commands. Message thread only. */
class WindowManager : public juce::MenuBarModel,
                      public juce::ApplicationCommandTarget,
                      public FirmwareUpdateDialogue::Listener,
                      public UacLib::UsbDevices::Listener,
                      public ConsoleWindow::Listener,
                      public UpdateManager::Listener,
                      public ZoSystemTrayIcon::Listener
{
public:
    /** Waits between attempts to open a device; blocks the message thread. */
    using Sleeper = std::function<void (int milliseconds)>;
    /** Whether the tray icon has (or may still get) a place in the desktop's status area. */
    using TrayProbe = std::function<bool()>;

    static constexpr int openAttempts = 3;
    static constexpr int openRetryMs = 500;
    static constexpr uint8_t clockCorrectionClockId = 0x29;
    static constexpr char clockCorrectionSelector = (char) 0xFF;

    /** The window manager's own commands (the application's ids). */
    enum CommandId : juce::CommandID
    {
        openCommand = marquen::CommandIDs::openFile,
        closeCommand = marquen::CommandIDs::closeWindow,
        quitCommand = marquen::CommandIDs::quit,
        saveCommand = marquen::CommandIDs::saveFile,
        showSystemPanelCommand = marquen::CommandIDs::showSystemPanel,
        showMixerCommand = marquen::CommandIDs::showMixer,
        checkForUpdatesCommand = marquen::CommandIDs::checkForUpdates,
        openManualCommand = marquen::CommandIDs::openManual,
        knowledgeBaseCommand = marquen::CommandIDs::visitKnowledgeBase,
        aboutCommand = marquen::CommandIDs::aboutLyrel,
        classicStyleCommand = marquen::CommandIDs::classicStyle,
        modernStyleCommand = marquen::CommandIDs::modernStyle,
        saveStateAndCloseCommand = marquen::CommandIDs::saveStateAndClose,
        restoreStateCommand = marquen::CommandIDs::restoreState
    };

    /** Registers the application's and its own commands with the application's command
        manager (when there is one) and becomes its first target. The manual is looked for
        now: without it there is no "Open Manual" for the rest of the run. */
    WindowManager();
    ~WindowManager() override;

    //==============================================================================
    // Set by the application object right after construction.
    void setUsbDevices (UacLib::UsbDevices* devices) noexcept { usbDevices = devices; }
    /** An absolute path; a preset file there is applied at connection instead of the state. */
    void setPresetPath (const juce::String& path) { presetPath = path; }
    /** Sent once, to the first interface that connects; 0 sends nothing. */
    void setClockCorrection (float value) noexcept { clockCorrection = value; }
    /** The software-update check that "Check for Updates" asks first; may stay null. Its
        notice of a newer version comes in the style of the program's boxes, and one whose OK
        opens no page is told in the box the Help menu's pages show. */
    void setUpdateManager (UpdateManager* manager);

    /** "manual-path" of the settings, else share/doc/lyrel/Lyrel-Manual.pdf under the
        installation's prefix (the folder above the program's). */
    static juce::File getDefaultManualFile();
    const juce::File& getManualFile() const noexcept { return manualFile; }

    /** The sleeper between open attempts (juce::Thread::sleep unless replaced). */
    void setSleeper (Sleeper sleeper);
    /** The status-area check (where the tray icon stands unless replaced). */
    void setTrayProbe (TrayProbe probe);

    //==============================================================================
    // Device connection.
    /** The argument is not looked at: every registered product is searched. Ignored while an
        interface is connected or the firmware flow runs. */
    void deviceAdded (UacLib::UsbDevice*) override;
    void deviceRemoved (UacLib::UsbDevice*) override;

    /** Finds the first registered product with a present device, opens and parses it; shows
        the connection error when it cannot be opened. */
    bool findDeviceConnectIfPresent();
    /** The firmware gate, then the interface object, the product factory, the restored state
        and the clock correction. False when the firmware is too old. */
    bool updateFirmwareOrCreateInterface();
    /** Opens the mixer window for the connected interface, when nothing stands against it. */
    void launchGuiIfConnected();
    /** The modal "Firmware Update Required" message. */
    void displayFirmwareUpdateRequiredModal() const;

    /** What "Show Mixer" does: while the interface is in hardware monitor mode, asks whether
        the software mixer may take over (and switches the mode off on OK); then opens the
        mixer window. */
    void showMixer();

    /** What a later start of the program asks for: something of the program on the screen,
        in front. The mixer window (or the box in front of it), else the mixer opened as "Show
        Mixer" opens it (with its question in the interface's own monitor mode), else a notice
        that no interface is connected. */
    void bringToScreen();
    /** After start-up, and whenever the tray icon loses its place: with no tray icon to
        reach the program by, brings it to the screen unless something of it shows already. */
    void makeReachable();
    /** The notice shown while no interface is connected and no tray icon shows; null when
        none was shown. */
    GenericDialogueWindow* getNoInterfaceNotice() const noexcept { return noInterfaceNotice.get(); }

    /** Closes the mixer window as its close button does: the system panel window goes, the
        state is saved, the mixer window is deleted. */
    void closeMixerWindow();

    /** Opens the separate system panel window from the product factory's modern panel, at
        the position stored in the "system" settings; replaces one already open. */
    void openSystemWindow();
    void closeSystemWindow();

    /** The firmware check: compares the connected interface's release with the feed's, says
        when it is up to date (OK with Ctrl goes on all the same), else closes the mixer and
        system windows, asks for the firmware source, warns, and opens the firmware-update
        dialogue. The feed is read on a thread of its own and the check goes on when it has
        been read; the rest runs nested modal loops. Nothing while an update dialogue exists
        or a check runs. */
    virtual void performCheckForFirmwareUpdate();

    /** The firmware-update dialogue's Update: the interface is released for the update. */
    void firmwareUpdating() override;
    /** The firmware-update dialogue closed: after a started update the user is asked to
        reboot the interface and it is connected again (with the mixer window when it was
        open); otherwise the mixer window comes back when it was open. */
    void firmwareUpdateClosed() override;

    //==============================================================================
    // Saved state.
    /** Writes the state of the connected interface. While the firmware flow keeps the mixer
        window closed, the state still says it is open, as it was. A state that could not be
        written is told in a box (once for the same failure), and on the error stream; at the
        window manager's end, when the program quits, it is noted for the next start instead. */
    void saveState();
    void restoreState();
    bool getDisplayGuiOnLaunch() const;

    /** At start, once. First decides the style, before any interface is opened, so that
        its box and every other the start shows come in the look of the mixer window: the
        first registered product's, from its saved state, else its own default. Then tells
        in a box that a product's data folder cannot be written, else that its state file is
        there but cannot be read, or is a folder (it is left as it is), else that it is
        damaged or too large (it is kept aside, see SaveRestore::setAsideDamagedStateFile),
        else that the state could not be saved when the program last quit (taking that note
        away), else `fromCommandLine`, a failure to store the GUI type the command line asked
        for. */
    void tellFileProblemsAtStart (const juce::Result& fromCommandLine = juce::Result::ok());
    /** Where the last quit notes that it could not save the state: "state-not-saved.txt" in
        $XDG_STATE_HOME (default ~/.local/state)/Marquen/Lyrel, away from the data folder
        whose trouble it may be telling. */
    static juce::File getUnsavedStateNote();
    /** The box of a file problem told without waiting; null when none was told. */
    GenericDialogueWindow* getFileNotice() const noexcept { return fileNotice.get(); }

    //==============================================================================
    // GUI style.
    void updateGuiStyle();
    ZoTypes::GUI_STYLE getGuiStyle() const noexcept { return guiStyle; }
    /** The look and feel of the current style installed by the window manager; null before
        the first change of style. */
    juce::LookAndFeel* getLookAndFeel() const noexcept { return lookAndFeel.get(); }

    //==============================================================================
    void guiCloseButtonPressed() override;
    /** The tray icon's double click: what the tray menu's "Show Mixer" does, a moment later. */
    void systemTrayIconDoubleClicked() override;
    /** The tray icon has no place (any more): the program must not vanish from the screen. */
    void systemTrayIconUnavailable() override;
    void updateAvailabilityComplete (UpdateManager::Status status) override;

    //==============================================================================
    // Menus: every item is a command item.
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    // Commands.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** The update check's progress dialogue while a check runs; null otherwise. */
    GenericProgressDialogueWindow* getProgressDialogue() const noexcept { return progressDialogue.get(); }

    //==============================================================================
    UacLib::UsbDevice* getConnectedDevice() const noexcept { return connectedDevice; }
    const ProductDefinition* getProductDefinition() const noexcept { return productDefinition; }
    UacLib::UsbAudioDevice* getUsbAudioDevice() const noexcept { return usbAudioDevice.get(); }
    MarquenInterface* getInterface() const noexcept { return marquenInterface.get(); }
    ProductFactory* getProductFactory() const noexcept { return productFactory.get(); }
    ConsoleWindow* getConsoleWindow() const noexcept { return consoleWindow.get(); }
    SystemWindow* getSystemWindow() const noexcept { return systemWindow.get(); }
    FirmwareUpdateDialogue* getFirmwareUpdateDialogue() const noexcept { return firmwareUpdateDialogue.get(); }
    UpdateSourceDialogueWindow* getUpdateSourceDialogue() const noexcept { return updateSourceDialogue.get(); }
    bool getMixerWindowWasOpen() const noexcept { return mixerWindowWasOpen; }
    bool getFirmwareUpdateStarted() const noexcept { return firmwareUpdateStarted; }
    ZoSystemTrayIcon* getTrayIcon() const noexcept { return trayIcon.get(); }
    const juce::XmlElement& getSystemSettings() const noexcept { return systemSettings; }

protected:
    /** Hands the elements to the state file of the connected product. */
    virtual juce::Result writeStateFile (std::unique_ptr<juce::XmlElement> device, std::unique_ptr<juce::XmlElement> gui);

private:
    /** Whether the state file holds GUI settings for the product. */
    bool stateHoldsGui() const;
    /** A preset file named on the command line, which replaces the state at connection. */
    bool hasPresetFile() const;
    bool firmwareIsTooOld() const;
    bool hasStatusArea() const;
    /** Whether a window or box of the program shows now. */
    bool isAnythingShown() const;
    void showNoInterfaceNotice();
    /** Tells, without waiting, what was not written. */
    void showFileNotice (const juce::String& title, const juce::String& message, const juce::Result& failure);
    /** Tells at start where a damaged state file was kept aside, or why it was not. */
    void tellDamagedState (const SaveRestore::DamagedState& damaged);
    /** Tells a failed write of the state as saveState() says. */
    void tellStateWrite (const juce::Result& written);
    /** A call that tells the user, without waiting, that `what` ("page", "manual") could
        not be opened, in a box of the program's own with the address or path as it is, for
        the user to open by other means. Made after the window manager has gone, the call
        does nothing. */
    std::function<void()> tellNotOpened (const juce::String& what, const juce::String& where);
    /** Deletes the mixer window, keeping the preset name it shows for the next one. */
    void deleteConsoleWindow();
    /** Closes the update check's progress box, then tells of a failed software check. */
    void endUpdateCheckProgress();
    /** The user closed the progress box of the check: it ends, its reads abandoned. */
    void progressBoxClosed (int check);
    void cancelUpdateCheck();
    /** The firmware check once its feed has been read. */
    void continueFirmwareCheck (const MarquenUpdate::FeedReply& feedReply, bool hadDevice);
    bool isInHardwareMonitorMode() const;
    /** Whether "Show Mixer" can act now; it is greyed otherwise. */
    bool canShowMixer() const;
    /** Whether a check runs with no box of its own up, so that "Check for Updates" has
        nothing to do; it is greyed then. */
    bool isCheckRunningUnseen() const;
    void showConnectionError() const;
    /** An interface this user may not open: how to install the udev rule that allows it. */
    void showPermissionError() const;
    void sendClockCorrection();
    void installLookAndFeel (ZoTypes::GUI_STYLE style);
    /** The style at start (see tellFileProblemsAtStart); nothing once a product is known. */
    void decideGuiStyleBeforeConnection();
    /** The style the product's saved "gui-type" names, else `fallback` (else the current
        one), made the product's default when it does not support it; installed when it
        differs from the current one. */
    void adoptGuiStyle (const ProductDefinition& definition, std::optional<ZoTypes::GUI_STYLE> fallback);

    void toggleSystemPanel();
    void checkForUpdates();
    void showAbout();
    void switchGuiStyle (ZoTypes::GUI_STYLE style);

    void tellTrayDockIconWanted (bool wanted);
    void handDefinitionToTray (const ProductDefinition*);
    void askTrayToHideUnwantedDockIcon();

    ZoTypes::GUI_STYLE guiStyle = ZoTypes::GUI_STYLE::Classic;
    float clockCorrection = 0.0f;
    /** Whether the mixer window was open when the firmware flow closed it; it stays set until
        the window comes back. */
    bool mixerWindowWasOpen = false;
    /** Set as the window manager goes: a state that cannot be written then is noted for the
        next start, with no box. */
    bool quitting = false;
    /** The failure to write the state told last; a repeat of it is not told again. */
    juce::String toldStateProblem;
    /** "<path>: <reason>" of a state file the start told could not be read; the saves that
        fail on it are not told again. */
    juce::String toldUnreadableState;
    std::unique_ptr<GenericDialogueWindow> fileNotice;
    bool firmwareUpdateStarted = false;
    std::unique_ptr<UpdateSourceDialogueWindow> updateSourceDialogue;
    std::unique_ptr<FirmwareUpdateDialogue> firmwareUpdateDialogue;
    UacLib::UsbDevices* usbDevices = nullptr;
    UacLib::UsbDevice* connectedDevice = nullptr;
    const ProductDefinition* productDefinition = nullptr;
    std::unique_ptr<UacLib::UsbAudioDevice> usbAudioDevice;
    std::unique_ptr<MarquenInterface> marquenInterface;
    std::unique_ptr<ConsoleWindow> consoleWindow;
    std::unique_ptr<ProductFactory> productFactory;
    std::unique_ptr<SystemWindow> systemWindow;
    juce::XmlElement systemSettings { "system" };
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    juce::String presetPath;
    juce::File manualFile;
    UpdateManager* updateManager = nullptr;
    bool listeningToUpdates = false;
    /** Why the software check of the running "Check for Updates" failed, told once its
        progress box has gone. */
    SoftwareUpdate::Failure softwareCheckFailure = SoftwareUpdate::Failure::none;
    /** The status that failure's answer came with, when it was not 200; else 0. */
    int softwareCheckFailureStatus = 0;
    bool firmwareCheckRunning = false;
    /** Set while "Show Mixer" asks before the software mixer takes over. */
    bool askingBeforeMixer = false;
    double updateCheckProgress = -1.0;
    std::unique_ptr<GenericProgressDialogueWindow> progressDialogue;
    /** The "Check for Updates" in progress (0: none); each gets a number of its own. */
    int activeUpdateCheck = 0;
    int updateCheckSerial = 0;
    std::unique_ptr<MarquenUpdate::FeedRead> firmwareFeedRead;
    /** What callbacks that may outlive the window manager ask whether it still exists. */
    std::shared_ptr<WindowManager*> self = std::make_shared<WindowManager*> (this);
    std::unique_ptr<GenericDialogueWindow> noInterfaceNotice;
    /** The boxes saying that a page or the manual could not be opened; one the user has
        closed is let go when the next comes. */
    std::vector<std::unique_ptr<GenericDialogueWindow>> notOpenedNotices;
    juce::String shownPresetName;
    std::unique_ptr<ZoSystemTrayIcon> trayIcon;

    Sleeper sleeper;
    TrayProbe trayProbe;

    JUCE_DECLARE_NON_COPYABLE (WindowManager)
};
