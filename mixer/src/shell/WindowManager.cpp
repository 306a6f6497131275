#include <mixer/shell/WindowManager.h>

#include <mixer/ApplicationCommands.h>
#include <mixer/CheckedFiles.h>
#include <mixer/MarquenUpdate.h>
#include <mixer/ProductDictionary.h>
#include <mixer/SaveRestore.h>
#include <mixer/app/ApplicationSettings.h>
#include <mixer/app/WebPages.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/shell/SystemTrayProbe.h>
#include <mixer/windows/GenericDialogueWindow.h>
#include <mixer/windows/WriteFailures.h>
#include <mixer/windows/ZoLookAndFeel.h>

#include <uaclib/Diagnostics.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

namespace
{
constexpr const char* guiTypeAttribute = "gui-type";
constexpr const char* windowOpenAttribute = "window-open";
constexpr uint16_t makerVendorId = 0x2708;
constexpr const char* applicationName = "Lyrel";
constexpr const char* applicationVersion = "4.1.2";

juce::String styleName (ZoTypes::GUI_STYLE style)
{
    return style == ZoTypes::GUI_STYLE::Modern ? "modern" : "classic";
}

bool showMessage (const juce::String& title, const juce::String& message, ZoTypes::GUI_STYLE style, int icon,
                  bool withCancel)
{
    GenericDialogueWindow dialogue (title, message, style, icon);
    dialogue.showCancelButton = withCancel;
    return dialogue.showModalDialogue (nullptr) == 1;
}

/** Whether a box of the program is up: every one is modal (a notice shown without waiting
    too), and holds back input to the program's other windows. */
bool isBoxUp()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

/** The host part of an address, as the user would recognise the server; the address itself
    when it has none. */
juce::String hostOf (const juce::URL& address)
{
    const auto host = address.getDomain();
    return host.isNotEmpty() ? host : address.toString (false);
}

/** Invokes an application command once the current event is over, if it can act then: what
    keeps it from acting now (the firmware check that asks for it, say) may be over by then. */
void invokeLater (juce::CommandID command)
{
    juce::MessageManager::callAsync ([command] {
        if (auto* commands = marquen::getApplicationCommandManager())
            commands->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    });
}
} // namespace

WindowManager::WindowManager()
    : manualFile (getDefaultManualFile()),
      sleeper ([] (int ms) { juce::Thread::sleep (ms); }),
      trayProbe ([this] { return trayIcon != nullptr && trayIcon->getPlacement() != ZoSystemTrayIcon::Placement::unavailable; })
{
    if (auto* commands = marquen::getApplicationCommandManager())
    {
        setApplicationCommandManagerToWatch (commands);
        if (auto* application = juce::JUCEApplication::getInstance())
            commands->registerAllCommandsForTarget (application);
        commands->registerAllCommandsForTarget (this);
        commands->setFirstCommandTarget (this);
    }
    UacLib::debugLine (manualFile.existsAsFile() ? "Help menu: Open Manual opens " + manualFile.getFullPathName()
                                                 : "Help menu: no Open Manual, no manual at " + manualFile.getFullPathName());
    trayIcon = std::make_unique<ZoSystemTrayIcon>();
    trayIcon->addListener (this);
    tellTrayDockIconWanted (false);
}

WindowManager::~WindowManager()
{
    // Reads still waiting on a server are abandoned, not waited for.
    self.reset();
    firmwareFeedRead.reset();
    if (connectedDevice != nullptr)
        connectedDevice->close();
    systemWindow.reset();
    setApplicationCommandManagerToWatch (nullptr);
    if (auto* commands = marquen::getApplicationCommandManager())
        if (commands->getFirstCommandTarget (0) == this)
            commands->setFirstCommandTarget (nullptr);
    if (updateManager != nullptr && listeningToUpdates)
        updateManager->removeListener (this);
    progressDialogue.reset();
    noInterfaceNotice.reset();
    notOpenedNotices.clear();
    fileNotice.reset();
    quitting = true;
    saveState();

    if (trayIcon != nullptr)
        trayIcon->removeListener (this);
    trayIcon.reset();

    // In the reverse order of the members; the look and feel stops being JUCE's default
    // before it goes.
    presetPath.clear();
    if (lookAndFeel != nullptr && &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    productFactory.reset();
    consoleWindow.reset();
    marquenInterface.reset();
    usbAudioDevice.reset();
    firmwareUpdateDialogue.reset();
    updateSourceDialogue.reset();
}

void WindowManager::setSleeper (Sleeper newSleeper)
{
    sleeper = std::move (newSleeper);
}

void WindowManager::setTrayProbe (TrayProbe probe)
{
    trayProbe = std::move (probe);
}

//==============================================================================
void WindowManager::deviceAdded (UacLib::UsbDevice*)
{
    if (connectedDevice != nullptr || firmwareUpdateDialogue != nullptr)
        return;
    if (! findDeviceConnectIfPresent())
        return;

    noInterfaceNotice.reset();
    const bool created = updateFirmwareOrCreateInterface();

    // Without a status area there is no tray icon to open the mixer from: the mixer shows
    // (after its question, in the interface's own monitor mode), as the tray's "Show Mixer"
    // would, or nothing of the program would be seen.
    const bool noTray = created && ! hasStatusArea();

    if (created && (noTray || getDisplayGuiOnLaunch()) && connectedDevice != nullptr
        && productDefinition->providesGui())
    {
        if (noTray)
            showMixer();
        else
            launchGuiIfConnected();
        return;
    }
    tellTrayDockIconWanted (false);
}

bool WindowManager::hasStatusArea() const
{
    return trayProbe != nullptr && trayProbe();
}

bool WindowManager::isAnythingShown() const
{
    if (isBoxUp())
        return true;
    if (firmwareUpdateDialogue != nullptr || (noInterfaceNotice != nullptr && noInterfaceNotice->getDialogWindow() != nullptr))
        return true;
    return consoleWindow != nullptr && consoleWindow->isShowing();
}

void WindowManager::bringToScreen()
{
    if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
    {
        modal->toFront (true);
        return;
    }
    if (firmwareUpdateDialogue != nullptr)
    {
        firmwareUpdateDialogue->toFront (true);
        return;
    }
    if (consoleWindow != nullptr)
    {
        if (consoleWindow->isMinimised())
            consoleWindow->setMinimised (false);
        consoleWindow->toFront (true);
        return;
    }
    if (connectedDevice != nullptr)
    {
        showMixer();
        return;
    }
    showNoInterfaceNotice();
}

void WindowManager::makeReachable()
{
    if (! hasStatusArea() && ! isAnythingShown())
        bringToScreen();
}

void WindowManager::systemTrayIconUnavailable()
{
    makeReachable();
}

void WindowManager::showNoInterfaceNotice()
{
    if (noInterfaceNotice != nullptr)
    {
        if (auto* open = noInterfaceNotice->getDialogWindow())
        {
            open->toFront (true);
            return;
        }
    }
    noInterfaceNotice = std::make_unique<GenericDialogueWindow> (
        juce::translate ("No Interface"),
        juce::translate ("No Marquen audio interface is connected. The mixer opens when you connect one."), guiStyle, 0);
    noInterfaceNotice->showDialogue();
}

std::function<void()> WindowManager::tellNotOpened (const juce::String& what, const juce::String& where)
{
    // Called once xdg-open has failed, maybe after a style change: the box takes the style
    // of that moment, as the program's other boxes do. The address keeps its letter case, or
    // it would name another page.
    return [owner = std::weak_ptr<WindowManager*> (self), what, where] {
        auto alive = owner.lock();
        if (alive == nullptr)
            return;
        auto& wm = **alive;
        auto& notices = wm.notOpenedNotices;
        notices.erase (std::remove_if (notices.begin(), notices.end(),
                                       [] (const auto& notice) { return notice->getDialogWindow() == nullptr; }),
                       notices.end());
        auto notice = std::make_unique<GenericDialogueWindow> (
            juce::translate ("Could not open") + " " + what,
            juce::translate ("Lyrel could not open the") + " " + what + juce::translate (" (no browser or viewer opened it):") + "\n\n",
            wm.guiStyle, 1, where);
        notice->showDialogue();
        notices.push_back (std::move (notice));
    };
}

void WindowManager::setUpdateManager (UpdateManager* manager)
{
    updateManager = manager;
    if (updateManager == nullptr)
        return;
    updateManager->getSoftwareUpdate().setWhenNotesNotOpened (
        [owner = std::weak_ptr<WindowManager*> (self)] (const juce::URL& page) {
            if (auto alive = owner.lock())
                (*alive)->tellNotOpened ("page", page.toString (true))();
        });
    // The notice of a newer version is one of the program's boxes, in their style.
    updateManager->getSoftwareUpdate().setNoticeStyle ([owner = std::weak_ptr<WindowManager*> (self)] {
        auto alive = owner.lock();
        return alive != nullptr ? (*alive)->guiStyle : ZoTypes::GUI_STYLE::Classic;
    });
}

bool WindowManager::findDeviceConnectIfPresent()
{
    if (usbDevices == nullptr || usbDevices->getImpl() == nullptr)
        return false;

    const auto definitions = ProductDictionary::getInstance()->getDefinitions();
    UacLib::UsbDevice* device = nullptr;
    const ProductDefinition* winner = nullptr;
    for (auto* definition : definitions)
    {
        const auto found = usbDevices->getImpl()->getDevice ((short) definition->getVID(), (short) definition->getPID());
        if (! found.isEmpty())
        {
            winner = definition;
            device = found.getFirst();
            break;
        }
    }
    if (winner == nullptr)
        return false;

    productDefinition = winner;
    handDefinitionToTray (productDefinition);

    const std::unique_ptr<UacLib::UsbConfigurationDescriptor> configuration (device->getConfigurationDescriptorAtIndex (0));
    if (configuration == nullptr)
    {
        // Reading the descriptors opens the device: one this user may not open has none, and
        // the user is told why rather than nothing at all.
        const auto opened = device->open();
        if (opened == UacLib::usbNoPermission)
            showPermissionError();
        else if (opened == UacLib::usbSuccess)
            device->close();
        return false;
    }
    if (device->getVid() != makerVendorId && ! UacLib::UsbAudioDevice::isUsbAudioDevice (configuration.get()))
        return false;

    bool opened = false;
    for (int attempt = 0; attempt < openAttempts && ! opened; ++attempt)
    {
        const auto result = device->open();
        // No attempt changes a refused permission: the user is told how to give it.
        if (result == UacLib::usbNoPermission)
        {
            showPermissionError();
            return false;
        }
        opened = result == UacLib::usbSuccess;
        if (! opened)
            sleeper (openRetryMs);
    }
    if (! opened)
    {
        showConnectionError();
        return false;
    }

    const std::unique_ptr<UacLib::UsbConfigurationDescriptor> reread (device->getConfigurationDescriptorAtIndex (0));
    if (reread == nullptr || ! UacLib::UsbAudioDevice::isUsbAudioDevice (reread.get()))
    {
        showConnectionError();
        return false;
    }

    connectedDevice = device;
    usbAudioDevice = std::make_unique<UacLib::UsbAudioDevice> (device);
    updateGuiStyle();
    return true;
}

void WindowManager::showConnectionError() const
{
    showMessage (juce::translate ("Connection error"),
                 juce::translate ("Cannot connect, please powercycle your Marquen audio interface."), guiStyle, 0, false);
}

void WindowManager::showPermissionError() const
{
    // The command is shown as typed: the box's capitals would not run.
    GenericDialogueWindow dialogue (juce::translate ("Connection error"),
                                    juce::translate ("Lyrel cannot open your Marquen audio interface: this user has no "
                                                     "permission to use it. Install Lyrel's udev rule (70-lyrel.rules in "
                                                     "the packaging/udev folder of Lyrel's sources), then unplug the "
                                                     "interface and plug it in again:")
                                        + "\n\n",
                                    guiStyle, 0,
                                    "sudo cp packaging/udev/70-lyrel.rules /etc/udev/rules.d/ && sudo udevadm control "
                                    "--reload-rules && sudo udevadm trigger");
    // Whole, in a field of its own, where it can be selected and copied into a terminal.
    dialogue.keptAsGivenInField = true;
    dialogue.showModalDialogue (nullptr);
}

bool WindowManager::firmwareIsTooOld() const
{
    // Release numbers are compared as signed 16-bit values, so 0x8000 and above count as negative.
    const auto release = (int16_t) connectedDevice->getDeviceReleaseNumber();
    const auto minimum = (int16_t) productDefinition->getMinimumFirmwareVersion();
    return release < minimum;
}

bool WindowManager::updateFirmwareOrCreateInterface()
{
    if (connectedDevice == nullptr || productDefinition == nullptr || usbAudioDevice == nullptr)
        return false;

    if (firmwareIsTooOld())
    {
        displayFirmwareUpdateRequiredModal();
        performCheckForFirmwareUpdate();
        return false;
    }

    marquenInterface = std::make_unique<MarquenInterface> (*productDefinition, *usbAudioDevice);
    productFactory = productDefinition->build (marquenInterface.get());
    restoreState();
    sendClockCorrection();
    return true;
}

void WindowManager::sendClockCorrection()
{
    if (clockCorrection == 0.0f || usbAudioDevice == nullptr)
        return;

    unsigned char bytes[sizeof (float)];
    std::memcpy (bytes, &clockCorrection, sizeof (bytes));
    for (auto* clock : usbAudioDevice->clockSources)
        if (clock->getUnitId() == clockCorrectionClockId)
            clock->sendSetRequest (clockCorrectionSelector, 0, bytes, sizeof (bytes));
    clockCorrection = 0.0f;
}

void WindowManager::displayFirmwareUpdateRequiredModal() const
{
    const auto name = productDefinition != nullptr ? productDefinition->getName() : juce::String();
    showMessage (juce::translate ("Firmware Update Required"),
                 juce::translate ("Your ") + name
                     + juce::translate (" requires a firmware update to operate correctly with this application. Click 'OK' to continue."),
                 guiStyle, 0, false);
}

bool WindowManager::isInHardwareMonitorMode() const
{
    auto* monitor = marquenInterface != nullptr ? marquenInterface->getMonitorController() : nullptr;
    return monitor != nullptr && monitor->getHwMonitorMode();
}

void WindowManager::launchGuiIfConnected()
{
    if (connectedDevice == nullptr || firmwareUpdateDialogue != nullptr || updateSourceDialogue != nullptr)
        return;

    if (firmwareIsTooOld())
    {
        displayFirmwareUpdateRequiredModal();
        if (auto* commands = marquen::getApplicationCommandManager())
            commands->invokeDirectly (checkForUpdatesCommand, true);
        return;
    }

    if (consoleWindow != nullptr || marquenInterface == nullptr)
        return;

    // Every strip and the master section show the mixer model: an interface whose
    // configuration has no mixer unit cannot be mixed, and the user is told so.
    if (marquenInterface->getMixerModel() == nullptr)
    {
        std::cerr << "No mixer unit: the mixer window stays closed" << std::endl;
        showConnectionError();
        return;
    }

    updateGuiStyle();

    if (isInHardwareMonitorMode())
        return;

    menuItemsChanged();

    if (productFactory == nullptr)
    {
        std::cerr << "Device Factory not present" << std::endl;
        performCheckForFirmwareUpdate();
        return;
    }

    tellTrayDockIconWanted (true);
    mixerWindowWasOpen = false;
    consoleWindow = std::make_unique<ConsoleWindow> (marquenInterface.get(), productFactory.get(), guiStyle);

    if (auto stored = SaveRestore::getGuiElementFromPreviousState (*productDefinition))
    {
        if (auto* content = consoleWindow->getContent())
            content->restoreSerialisedSettings (juce::XmlElement (*stored));
        for (auto* child : stored->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (systemSettings.getTagName()))
            {
                systemSettings = *child;
                break;
            }
    }

    // A window that comes back (after the firmware flow, a style switch, or closed and opened
    // again) names the preset as the last one did: the interface still holds its settings.
    if (shownPresetName.isNotEmpty())
        consoleWindow->showPresetName (shownPresetName);

    consoleWindow->addListener (this);
    if (auto* commands = marquen::getApplicationCommandManager())
        consoleWindow->addKeyListener (commands->getKeyMappings());
    // No global menu bar here: the menus are the window's own.
    consoleWindow->setMenuBarModel (this);
    consoleWindow->makeVisible();
}

void WindowManager::showMixer()
{
    if (askingBeforeMixer)
        return;
    if (isInHardwareMonitorMode())
    {
        const juce::ScopedValueSetter<bool> asking (askingBeforeMixer, true);
        if (! showMessage (juce::translate ("Warning"),
                           juce::translate ("The software mixer will load your previous settings which will override the value "
                                            "of the monitor mix knob, do you wish to continue?"),
                           guiStyle, 1, true))
            return;
        if (auto* monitor = marquenInterface != nullptr ? marquenInterface->getMonitorController() : nullptr)
            monitor->setHwMonitorMode (false, false);
    }
    launchGuiIfConnected();
}

void WindowManager::deviceRemoved (UacLib::UsbDevice* device)
{
    if (device == nullptr || device != connectedDevice)
        return;

    saveState();
    if (! mixerWindowWasOpen)
        tellTrayDockIconWanted (false);
    systemWindow.reset();
    saveState();

    consoleWindow.reset();
    shownPresetName.clear();
    marquenInterface.reset();
    productFactory.reset();
    usbAudioDevice.reset();
    connectedDevice = nullptr;
    menuItemsChanged();
    handDefinitionToTray (nullptr);
}

void WindowManager::performCheckForFirmwareUpdate()
{
    if (firmwareUpdateDialogue != nullptr || firmwareCheckRunning || firmwareFeedRead != nullptr)
        return;
    if (connectedDevice == nullptr || productDefinition == nullptr)
    {
        continueFirmwareCheck ({}, false);
        return;
    }
    // The feed is read on a thread of its own and the check goes on when the answer comes:
    // the program stays usable meanwhile, and nothing waits for a server that does not answer.
    firmwareFeedRead = std::make_unique<MarquenUpdate::FeedRead> ([this] (const MarquenUpdate::FeedReply& reply) {
        firmwareFeedRead.reset();
        continueFirmwareCheck (reply, true);
    });
}

void WindowManager::continueFirmwareCheck (const MarquenUpdate::FeedReply& feedReply, bool hadDevice)
{
    if (firmwareUpdateDialogue != nullptr || firmwareCheckRunning)
    {
        endUpdateCheckProgress();
        return;
    }
    // Nothing here may start the check a second time while its dialogues are open.
    const juce::ScopedValueSetter<bool> running (firmwareCheckRunning, true);
    // The one read of the feed serves the whole check, the firmware source dialogue included.
    const MarquenUpdate::FeedSnapshot feed (feedReply);

    // The interface may have gone while the feed was read.
    if (hadDevice && connectedDevice == nullptr)
    {
        endUpdateCheckProgress();
        return;
    }

    bool offerUpdate = false;
    if (connectedDevice != nullptr && productDefinition != nullptr)
    {
        // Both numbers as signed 16-bit values; no release at all offers the update too.
        const auto release = MarquenUpdate::findLatestRelease (productDefinition->getName(),
                                                               productDefinition->getFirmwareUpdateComponentName());
        const int feedNumber = release.isVoid() ? -1 : (int) (int16_t) (int) release.getProperty ("device_release_number", 0);
        const int currentNumber = (int16_t) connectedDevice->getDeviceReleaseNumber();
        offerUpdate = feedNumber == -1 || feedNumber > currentNumber;
    }
    endUpdateCheckProgress();

    if (! offerUpdate)
    {
        GenericDialogueWindow upToDate (juce::translate ("Firmware is up to date"),
                                        juce::translate ("Your firmware is already up to date."), guiStyle, 0);
        const bool ok = upToDate.showModalDialogue (nullptr) == 1;
        // Ctrl-OK updates all the same; without a connected interface there is nothing to update.
        if (! ok || ! upToDate.getOkModifiers().isCommandDown() || connectedDevice == nullptr || productDefinition == nullptr)
            return;
    }

    // The interface object goes when the update starts: its settings are saved now, as the
    // window's close button would, or they would be lost with it.
    mixerWindowWasOpen = consoleWindow != nullptr;
    systemWindow.reset();
    saveState();
    deleteConsoleWindow();

    updateSourceDialogue = std::make_unique<UpdateSourceDialogueWindow> (
        productDefinition->getName(), productDefinition->getFirmwareUpdateComponentName(), guiStyle);
    const auto result = updateSourceDialogue->showModalDialogue();
    const auto path = result != 0 ? updateSourceDialogue->getFilePath() : juce::String();
    const auto problem = result != 0 && path.isEmpty() ? updateSourceDialogue->getProblem() : FirmwareSourceProblem();
    updateSourceDialogue.reset();

    if (path.isEmpty())
    {
        // Next that chose nothing says why; Cancel needs no word.
        if (! problem.isEmpty())
        {
            GenericDialogueWindow box (juce::translate ("Firmware not updated"), problem.message, guiStyle, 1,
                                       problem.keptAsGiven);
            box.showModalDialogue (nullptr);
        }
        if (mixerWindowWasOpen)
            invokeLater (showMixerCommand);
        return;
    }

    showMessage (juce::translate ("Warning"), juce::translate ("Please Quit any applications currently using the interface."),
                 guiStyle, 0, false);

    // The device may have gone while the messages were open.
    if (connectedDevice == nullptr)
    {
        if (mixerWindowWasOpen)
            invokeLater (showMixerCommand);
        return;
    }

    firmwareUpdateDialogue.reset();
    firmwareUpdateDialogue = std::make_unique<FirmwareUpdateDialogue> (path, connectedDevice, guiStyle,
                                                                        productDefinition->requiresFirmwareRevert());
    firmwareUpdateDialogue->addToDesktop (firmwareUpdateDialogue->getDesktopWindowStyleFlags());
    firmwareUpdateDialogue->setVisible (true);
    firmwareUpdateDialogue->addListener (this);
}

void WindowManager::firmwareUpdating()
{
    if (connectedDevice != nullptr)
        connectedDevice->close();
    marquenInterface.reset();
    firmwareUpdateStarted = true;
}

void WindowManager::firmwareUpdateClosed()
{
    firmwareUpdateDialogue.reset();

    if (firmwareUpdateStarted)
    {
        firmwareUpdateStarted = false;
        const auto name = productDefinition != nullptr ? productDefinition->getName() : juce::String();
        showMessage (juce::translate ("Firmware Update Complete"),
                     juce::translate ("Please reboot your ") + name + juce::translate (" to apply the firmware update."),
                     guiStyle, 0, false);

        // The interface object went with the update: a connection needs a new one before the
        // mixer window can open.
        if (findDeviceConnectIfPresent() && updateFirmwareOrCreateInterface() && mixerWindowWasOpen)
            launchGuiIfConnected();
        return;
    }

    if (mixerWindowWasOpen)
        invokeLater (showMixerCommand);
}

//==============================================================================
void WindowManager::guiCloseButtonPressed()
{
    closeMixerWindow();
}

void WindowManager::closeMixerWindow()
{
    if (! mixerWindowWasOpen)
        tellTrayDockIconWanted (false);
    systemWindow.reset();
    saveState();
    deleteConsoleWindow();
}

void WindowManager::deleteConsoleWindow()
{
    if (consoleWindow != nullptr)
        shownPresetName = consoleWindow->getPresetName();
    consoleWindow.reset();
}

void WindowManager::openSystemWindow()
{
    if (productFactory == nullptr)
        return;
    auto panel = productFactory->buildModernSystemPanel();
    if (panel == nullptr)
        return;

    // The window's close button hands over to this callback and touches nothing afterwards.
    auto window = std::make_unique<SystemWindow> (std::move (panel), &systemSettings, [this] { systemWindow.reset(); });
    systemWindow = std::move (window);
}

void WindowManager::closeSystemWindow()
{
    systemWindow.reset();
}

//==============================================================================
bool WindowManager::hasPresetFile() const
{
    // A pipe or a device named there is passed over as a folder is: it holds no preset.
    return juce::File::isAbsolutePath (presetPath) && CheckedFiles::isPlainFile (juce::File (presetPath));
}

bool WindowManager::stateHoldsGui() const
{
    return productDefinition != nullptr && SaveRestore::getGuiElementFromPreviousState (*productDefinition) != nullptr;
}

juce::Result WindowManager::writeStateFile (std::unique_ptr<juce::XmlElement> device, std::unique_ptr<juce::XmlElement> gui)
{
    return SaveRestore::saveToStateFile (std::move (device), std::move (gui), *productDefinition);
}

void WindowManager::tellStateWrite (const juce::Result& written)
{
    if (written.wasOk())
    {
        toldStateProblem.clear();
        toldUnreadableState.clear();
        return;
    }

    const auto problem = written.getErrorMessage();
    std::cerr << "Lyrel: the mixer's state was not saved: " << problem << std::endl;
    if (quitting)
    {
        // No box can be answered any more: the next start tells it.
        const auto note = getUnsavedStateNote();
        if (const auto noted = CheckedFiles::replaceWithData (note, problem.toRawUTF8(), problem.getNumBytesAsUTF8());
            noted.failed())
            std::cerr << "Lyrel: nor could the next start be told: " << noted.getErrorMessage() << std::endl;
        return;
    }
    // The state is saved at several steps of one event (a removal saves it twice): the same
    // failure is told once. A state file the start told could not be read is not written
    // over either: that is said already.
    if (problem == toldStateProblem || (toldUnreadableState.isNotEmpty() && problem.startsWith (toldUnreadableState)))
        return;
    toldStateProblem = problem;
    showFileNotice ("State not saved", "Lyrel could not save the mixer's state:", written);
}

void WindowManager::showFileNotice (const juce::String& title, const juce::String& message, const juce::Result& failure)
{
    // Without waiting: it may come from inside a device's removal or the program's start.
    fileNotice = std::make_unique<GenericDialogueWindow> (juce::translate (title), juce::translate (message), guiStyle, 1,
                                                          WriteFailures::detailOf (failure));
    fileNotice->showDialogue();
}

void WindowManager::tellDamagedState (const SaveRestore::DamagedState& damaged)
{
    if (damaged.notMoved.failed())
    {
        // Left where it is, the saves refuse to write over it: that is said here, once.
        std::cerr << "Lyrel: the mixer's saved state cannot be read: " << damaged.problem
                  << "; it could not be kept aside: " << damaged.notMoved.getErrorMessage() << std::endl;
        toldUnreadableState = damaged.problem;
        showFileNotice ("State not read", "The mixer's saved state cannot be read and is left as it is:",
                        juce::Result::fail (damaged.problem + "; it could not be kept aside: " + damaged.notMoved.getErrorMessage()));
        return;
    }
    std::cerr << "Lyrel: the mixer's saved state cannot be read: " << damaged.problem << "; it was kept aside as "
              << damaged.keptAs.getFullPathName() << std::endl;
    showFileNotice ("State not read",
                    damaged.tooLarge ? "The mixer's saved state is too large to be read and was kept aside as:"
                                     : "The mixer's saved state is damaged and was kept aside as:",
                    juce::Result::fail (damaged.keptAs.getFullPathName()));
}

juce::File WindowManager::getUnsavedStateNote()
{
    return CheckedFiles::userBaseFolder ("XDG_STATE_HOME", ".local/state").getChildFile ("Marquen").getChildFile ("Lyrel").getChildFile ("state-not-saved.txt");
}

void WindowManager::tellFileProblemsAtStart (const juce::Result& fromCommandLine)
{
    auto folderProblem = juce::Result::ok();
    for (auto* definition : ProductDictionary::getInstance()->getDefinitions())
        for (const auto& folder : { SaveRestore::getProductFolder (*definition), juce::File (SaveRestore::getPresetPath (*definition)) })
            if (folderProblem.wasOk())
                folderProblem = CheckedFiles::checkWritableFolder (folder);

    // A state file that is there but cannot be read leaves the start without its last state;
    // it is left as it is, and the saves that meet it later say nothing more of it.
    auto unreadableState = juce::Result::ok();
    for (auto* definition : ProductDictionary::getInstance()->getDefinitions())
        if (unreadableState.wasOk())
            unreadableState = SaveRestore::checkStateFileReadable (*definition);

    // One that could be read but is damaged is kept aside: the quit then writes a fresh state
    // and nothing is written over it unseen. Each product's is; the first is told.
    SaveRestore::DamagedState damagedState;
    for (auto* definition : ProductDictionary::getInstance()->getDefinitions())
        if (auto damaged = SaveRestore::setAsideDamagedStateFile (*definition); damagedState.problem.isEmpty())
            damagedState = damaged;

    // Its boxes, and every other the start shows, come in the look of the mixer window, taken
    // from the state once a damaged one is out of the way.
    decideGuiStyleBeforeConnection();

    // The note is taken away once read, so that it is told once.
    juce::String lastQuit;
    const auto note = getUnsavedStateNote();
    juce::MemoryBlock noted;
    if (const auto reading = CheckedFiles::readFile (note, 64 * 1024, noted); reading.wasRead())
    {
        lastQuit = noted.toString().trim();
        if (lastQuit.isEmpty())
            lastQuit = "unknown reason";
        if (const auto removed = CheckedFiles::remove (note); removed.failed())
            std::cerr << "Lyrel: " << removed.getErrorMessage() << std::endl;
    }
    else if (reading.outcome != CheckedFiles::Reading::Outcome::nothingThere)
    {
        // Not a note of ours: left where it is.
        std::cerr << "Lyrel: " << CheckedFiles::failure (note, reading.reason).getErrorMessage() << std::endl;
    }

    // A data folder the user cannot write explains every other failure: it alone is told.
    if (folderProblem.failed())
    {
        std::cerr << "Lyrel: the data folder cannot be written: " << folderProblem.getErrorMessage() << std::endl;
        showFileNotice ("Data folder not writable", "Presets and the mixer's state cannot be saved in:", folderProblem);
    }
    else if (unreadableState.failed())
    {
        std::cerr << "Lyrel: the mixer's saved state cannot be read: " << unreadableState.getErrorMessage() << std::endl;
        toldUnreadableState = unreadableState.getErrorMessage();
        showFileNotice ("State not read", "The mixer's saved state cannot be read and is left as it is:", unreadableState);
    }
    else if (damagedState.problem.isNotEmpty())
    {
        tellDamagedState (damagedState);
    }
    else if (lastQuit.isNotEmpty())
    {
        showFileNotice ("State not saved", "The mixer's state could not be saved at the last quit:", juce::Result::fail (lastQuit));
    }
    else if (fromCommandLine.failed())
    {
        showFileNotice ("State not saved", "The GUI type the command line asked for was not stored:", fromCommandLine);
    }
}

void WindowManager::saveState()
{
    if (marquenInterface == nullptr || productFactory == nullptr || productDefinition == nullptr)
        return;

    auto device = std::make_unique<juce::XmlElement> ("device");
    if (auto serialiser = productFactory->buildSettingsSerialiser())
        serialiser->serialiseDeviceSettings (*device);

    std::unique_ptr<juce::XmlElement> gui;
    // A window that the firmware flow closed is still the user's open window: a quit before it
    // comes back must not leave only the tray icon at the next start.
    const bool windowOpen = consoleWindow != nullptr || mixerWindowWasOpen;
    if (consoleWindow != nullptr)
    {
        gui = std::make_unique<juce::XmlElement> ("gui");
        if (auto* content = consoleWindow->getContent())
            content->serialiseSettings (gui.get());
        gui->setAttribute (guiTypeAttribute, styleName (consoleWindow->getGuiStyle()));
        gui->addChildElement (new juce::XmlElement (systemSettings));
    }
    else
    {
        gui = SaveRestore::getGuiElementFromPreviousState (*productDefinition);
        if (gui == nullptr)
        {
            tellStateWrite (writeStateFile (std::move (device), nullptr));
            return;
        }
    }

    gui->setAttribute (windowOpenAttribute, windowOpen ? 1 : 0);
    tellStateWrite (writeStateFile (std::move (device), std::move (gui)));
}

void WindowManager::restoreState()
{
    if (marquenInterface == nullptr || productDefinition == nullptr)
        return;

    const auto source = hasPresetFile() ? presetPath : SaveRestore::getStateFilePath (*productDefinition);
    const auto device = SaveRestore::getDeviceElementFromFile (source, *productDefinition);
    auto deserialiser = productFactory != nullptr ? productFactory->buildSettingsDeserialiser() : nullptr;

    if (device != nullptr)
    {
        if (deserialiser != nullptr)
            deserialiser->deserialiseDeviceSettings (*device);
    }
    else if (productFactory != nullptr)
    {
        if (auto defaults = productFactory->buildDefaults())
            defaults->restore();
    }
}

bool WindowManager::getDisplayGuiOnLaunch() const
{
    if (hasPresetFile() || productDefinition == nullptr)
        return false;
    const auto gui = SaveRestore::getGuiElementFromPreviousState (*productDefinition);
    return gui != nullptr && gui->getBoolAttribute (windowOpenAttribute, false);
}

//==============================================================================
void WindowManager::updateGuiStyle()
{
    if (productDefinition == nullptr)
        return;

    // The dictionary's default for the connected device's ids: the first registered product
    // with both.
    std::optional<ZoTypes::GUI_STYLE> dictionaryDefault;
    if (connectedDevice != nullptr)
    {
        const auto vid = (uint16_t) connectedDevice->getVid();
        const auto pid = (uint16_t) connectedDevice->getPid();
        for (auto* definition : ProductDictionary::getInstance()->getDefinitions())
            if ((uint16_t) definition->getVID() == vid && (uint16_t) definition->getPID() == pid)
            {
                dictionaryDefault = definition->getDefaultGuiStyle();
                break;
            }
    }
    adoptGuiStyle (*productDefinition, dictionaryDefault);
}

void WindowManager::decideGuiStyleBeforeConnection()
{
    if (productDefinition != nullptr)
        return;
    // No interface is open yet: the style is the one the first registered product's mixer
    // window takes, from its saved state, else its own default.
    const auto definitions = ProductDictionary::getInstance()->getDefinitions();
    if (! definitions.isEmpty())
        adoptGuiStyle (*definitions.getFirst(), definitions.getFirst()->getDefaultGuiStyle());
}

void WindowManager::adoptGuiStyle (const ProductDefinition& definition, std::optional<ZoTypes::GUI_STYLE> fallback)
{
    auto candidate = guiStyle;
    const auto stored = SaveRestore::getGuiElementFromPreviousState (definition);
    const auto type = stored != nullptr ? stored->getStringAttribute (guiTypeAttribute) : juce::String();
    if (type == "classic")
        candidate = ZoTypes::GUI_STYLE::Classic;
    else if (type == "modern")
        candidate = ZoTypes::GUI_STYLE::Modern;
    else if (fallback.has_value())
        candidate = *fallback;

    if (! definition.isGuiStyleSupported (candidate))
        candidate = definition.getDefaultGuiStyle();

    if (candidate == guiStyle)
        return;
    guiStyle = candidate;
    installLookAndFeel (candidate);
}

void WindowManager::installLookAndFeel (ZoTypes::GUI_STYLE style)
{
    std::unique_ptr<juce::LookAndFeel> fresh;
    if (style == ZoTypes::GUI_STYLE::Modern)
        fresh = std::make_unique<ZoModernLookAndFeel>();
    else
        fresh = std::make_unique<ZoLookAndFeel>();

    // The new one is the default before the old one goes, so nothing is ever left drawing
    // with a deleted look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (fresh.get());
    lookAndFeel = std::move (fresh);
}

//==============================================================================
juce::File WindowManager::getDefaultManualFile()
{
    const auto configured = marquen::ApplicationSettings().getManualPath();
    if (configured.isNotEmpty())
        return juce::File::isAbsolutePath (configured) ? juce::File (configured) : juce::File();
    // <prefix>/bin/Lyrel beside <prefix>/share/doc/lyrel. The program's own file, as the
    // system knows it: started through PATH, as the desktop entry does, the name it was
    // started by is no path at all, and JUCE's executable file is made from that name.
    const juce::File self ("/proc/self/exe");
    const auto program = self.isSymbolicLink() ? self.getLinkedTarget()
                                               : juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return program.getParentDirectory().getSiblingFile ("share/doc/lyrel/Lyrel-Manual.pdf");
}

void WindowManager::tellTrayDockIconWanted (bool wanted)
{
    if (trayIcon != nullptr)
        trayIcon->setDockIconWanted (wanted);
}

void WindowManager::handDefinitionToTray (const ProductDefinition* definition)
{
    if (trayIcon != nullptr)
        trayIcon->setProductDefinition (definition);
}

void WindowManager::askTrayToHideUnwantedDockIcon()
{
    if (trayIcon != nullptr)
        trayIcon->hideDockIconIfUnwanted();
}

void WindowManager::systemTrayIconDoubleClicked()
{
    // A box that is up, or the firmware update's window, keeps the program to itself: it is
    // what comes to the front.
    if (isBoxUp() || firmwareUpdateDialogue != nullptr)
    {
        bringToScreen();
        return;
    }
    if (! canShowMixer())
        return;
    // As the tray menu's "Show Mixer": in the interface's own monitor mode it asks first, and
    // the question's modal loop runs after the click, not inside it.
    invokeLater (showMixerCommand);
}

juce::StringArray WindowManager::getMenuBarNames()
{
    juce::StringArray names { "File" };
    if (productDefinition != nullptr)
    {
        names.add ("View");
        if (productDefinition->supportsStandaloneOperation())
            names.add ("Setup");
    }
    names.add ("Help");
    return names;
}

juce::PopupMenu WindowManager::getMenuForIndex (int, const juce::String& menuName)
{
    juce::PopupMenu menu;
    auto* commands = marquen::getApplicationCommandManager();
    if (commands == nullptr)
        return menu;

    if (menuName == "File")
    {
        menu.addCommandItem (commands, openCommand);
        menu.addCommandItem (commands, saveCommand);
        menu.addSeparator();
        menu.addCommandItem (commands, closeCommand);
        // No application menu on this platform: Quit ends the File menu.
        menu.addSeparator();
        menu.addCommandItem (commands, quitCommand);
    }
    else if (menuName == "View" && productDefinition != nullptr)
    {
        if (productDefinition->hasChannelFilters())
        {
            menu.addCommandItem (commands, marquen::CommandIDs::showAnalogueInputs);
            menu.addCommandItem (commands, marquen::CommandIDs::showDigitalInputs);
            menu.addCommandItem (commands, marquen::CommandIDs::showDawReturns);
            menu.addSeparator();
        }
        menu.addCommandItem (commands, showSystemPanelCommand);

        juce::PopupMenu styles;
        int choices = 0;
        for (auto [style, command] : { std::pair { ZoTypes::GUI_STYLE::Classic, classicStyleCommand },
                                       std::pair { ZoTypes::GUI_STYLE::Modern, modernStyleCommand } })
            if (productDefinition->isGuiStyleSupported (style) && commands->getCommandForID (command) != nullptr)
            {
                styles.addCommandItem (commands, command);
                ++choices;
            }
        if (choices > 1)
        {
            menu.addSeparator();
            menu.addSubMenu (juce::translate ("User Interface Style"), styles);
        }
    }
    else if (menuName == "Setup" && productDefinition != nullptr && productDefinition->supportsStandaloneOperation())
    {
        menu.addCommandItem (commands, marquen::CommandIDs::storeStandaloneState);
    }
    else if (menuName == "Help")
    {
        menu.addCommandItem (commands, openManualCommand);
        menu.addCommandItem (commands, knowledgeBaseCommand);
        menu.addSeparator();
        menu.addCommandItem (commands, checkForUpdatesCommand);
        // No application menu on this platform: About ends the Help menu.
        menu.addSeparator();
        menu.addCommandItem (commands, aboutCommand);
    }
    return menu;
}

juce::ApplicationCommandTarget* WindowManager::getNextCommandTarget()
{
    if (consoleWindow != nullptr && productFactory != nullptr)
        return productFactory->getNextCommandTarget (consoleWindow->getContentAsComponent());
    return marquenInterface.get();
}

void WindowManager::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ openCommand, saveCommand, closeCommand, quitCommand, checkForUpdatesCommand, showMixerCommand,
                         aboutCommand, showSystemPanelCommand, classicStyleCommand, modernStyleCommand,
                         saveStateAndCloseCommand, restoreStateCommand });
    if (manualFile.existsAsFile())
        commands.add (openManualCommand);
    commands.add (knowledgeBaseCommand);
}

void WindowManager::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const bool windowOpen = consoleWindow != nullptr;
    const bool connected = connectedDevice != nullptr;
    const auto command = juce::ModifierKeys::commandModifier;
    const auto set = [&result] (const char* name, const char* description, bool disabled, bool ticked = false,
                                juce::KeyPress key = {}) {
        result.setInfo (juce::translate (name), juce::translate (description), "General", 0);
        if (key.isValid())
            result.addDefaultKeypress (key.getKeyCode(), key.getModifiers());
        result.setActive (! disabled);
        result.setTicked (ticked);
    };

    switch (commandID)
    {
        case openCommand: set ("Open", "Open a configuration file.", ! windowOpen, false, { 'o', command, 0 }); break;
        case closeCommand: set ("Close", "Close the mixer window.", ! windowOpen, false, { 'w', command, 0 }); break;
        case quitCommand: set ("Quit", "Quit.", false, false, { 'q', command, 0 }); break;
        case saveCommand: set ("Save", "Save the current configuration.", ! windowOpen, false, { 's', command, 0 }); break;
        case showSystemPanelCommand:
        {
            const bool noPanel = marquenInterface == nullptr || marquenInterface->getSystemModel() == nullptr;
            auto* content = windowOpen ? consoleWindow->getContent() : nullptr;
            const bool shown = windowOpen
                               && ((content != nullptr && content->getVisibility (WindowContent::systemVisible))
                                   || systemWindow != nullptr);
            set ("Show System Panel", "Show system panel.", noPanel, shown, { '4', command, 0 });
            break;
        }
        case showMixerCommand:
        {
            set ("Show Mixer", "Open the Mixer Window.", ! canShowMixer());
            // The product names this item itself, untranslated.
            if (connected && productDefinition != nullptr)
                result.shortName = productDefinition->getResource (ProductDefinition::Resource::MixerMenuText).asText();
            break;
        }
        case checkForUpdatesCommand:
            set ("Check for Updates", "Checks for Software and Firmware updates.", ! connected || isCheckRunningUnseen());
            break;
        case openManualCommand: set ("Open Manual", "Open the Lyrel Manual.", ! connected); break;
        case knowledgeBaseCommand: set ("Visit Lyrel Knowledge Base", "Visit Lyrel Knowledge Base.", false); break;
        case aboutCommand: set ("About Lyrel", "About the Lyrel Application.", false); break;
        // A style is carried to the state file by the open window, so without one there is
        // nothing to switch.
        case classicStyleCommand:
            set ("Classic", "Classic User Interface", ! windowOpen, guiStyle == ZoTypes::GUI_STYLE::Classic);
            break;
        case modernStyleCommand:
            set ("Modern", "Modern User Interface", ! windowOpen, guiStyle == ZoTypes::GUI_STYLE::Modern);
            break;
        case saveStateAndCloseCommand: set ("Save state and close", "Save state and close", false); break;
        case restoreStateCommand: set ("Restore state", "Restore previous state", false); break;
        default: break;
    }
}

bool WindowManager::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case openCommand:
        case saveCommand:
            if (auto* content = consoleWindow != nullptr ? consoleWindow->getContent() : nullptr)
            {
                if (info.commandID == openCommand)
                    content->showLoadPresetUI();
                else
                    content->showSavePresetUI();
            }
            return true;
        case closeCommand: closeMixerWindow(); return true;
        case quitCommand: juce::JUCEApplicationBase::quit(); return true;
        case showSystemPanelCommand: toggleSystemPanel(); return true;
        case showMixerCommand: showMixer(); return true;
        case checkForUpdatesCommand: checkForUpdates(); return true;
        case openManualCommand:
            marquen::openLocalFile (manualFile, tellNotOpened ("manual", manualFile.getFullPathName()));
            return true;
        case knowledgeBaseCommand:
        {
            // Before the first connection the registered product names the knowledge base.
            const auto definitions = ProductDictionary::getInstance()->getDefinitions();
            const auto* definition = productDefinition != nullptr ? productDefinition : definitions.getFirst();
            if (definition != nullptr)
            {
                const auto page = definition->getHelpdeskURL();
                marquen::openWebPage (page, tellNotOpened ("page", page.toString (true)));
            }
            return true;
        }
        case aboutCommand: showAbout(); return true;
        case classicStyleCommand: switchGuiStyle (ZoTypes::GUI_STYLE::Classic); return true;
        case modernStyleCommand: switchGuiStyle (ZoTypes::GUI_STYLE::Modern); return true;
        case saveStateAndCloseCommand:
            saveState();
            closeMixerWindow();
            return true;
        case restoreStateCommand: restoreState(); return true;
        default: return false;
    }
}

bool WindowManager::canShowMixer() const
{
    // The firmware flow keeps the mixer window closed until it ends, and the question the
    // mixer asks first is answered once.
    return connectedDevice != nullptr && productDefinition != nullptr && productDefinition->providesGui()
           && consoleWindow == nullptr && updateSourceDialogue == nullptr && firmwareUpdateDialogue == nullptr
           && ! firmwareCheckRunning && ! askingBeforeMixer;
}

bool WindowManager::isCheckRunningUnseen() const
{
    // Asked again while its box is up, a check comes to the front; with none up (the firmware
    // step is on, or the feed is still read after the box has gone) there is nothing to do.
    const bool running = activeUpdateCheck != 0 || firmwareFeedRead != nullptr || firmwareCheckRunning;
    const bool shown = progressDialogue != nullptr && progressDialogue->getDialogWindow() != nullptr;
    return running && ! shown;
}

void WindowManager::toggleSystemPanel()
{
    if (consoleWindow == nullptr)
        return;
    if (auto* content = consoleWindow->getContent())
        if (content->setVisibility (WindowContent::systemVisible, ! content->getVisibility (WindowContent::systemVisible)))
            return;
    if (systemWindow != nullptr)
        closeSystemWindow();
    else if (marquenInterface != nullptr && marquenInterface->getSystemModel() != nullptr)
        openSystemWindow();
}

void WindowManager::checkForUpdates()
{
    // One check at a time: asked again, the running one comes to the front.
    if (activeUpdateCheck != 0 || firmwareFeedRead != nullptr || firmwareCheckRunning)
    {
        if (auto* window = progressDialogue != nullptr ? progressDialogue->getDialogWindow() : nullptr)
            window->toFront (true);
        return;
    }

    const int check = activeUpdateCheck = ++updateCheckSerial;
    updateCheckProgress = -1.0;
    progressDialogue.reset();
    // The servers the check asks, as the settings name them: the program's feed, then the firmware's.
    juce::StringArray hosts;
    if (updateManager != nullptr)
        hosts.add (hostOf (updateManager->getSoftwareUpdate().getFeed()));
    hosts.addIfNotAlreadyThere (hostOf (juce::URL (MarquenUpdate::getUpdateServerURL())));
    progressDialogue = std::make_unique<GenericProgressDialogueWindow> (
        guiStyle, juce::translate ("Checking For Updates"),
        juce::translate ("Contacting") + " " + hosts.joinIntoString (" " + juce::translate ("and") + " ") + " "
            + juce::translate ("for available updates."),
        updateCheckProgress);
    // A server that never answers is not waited for: the user can end the check.
    progressDialogue->showCancelButton = true;
    progressDialogue->showDialogue();
    progressDialogue->setProgressBarPercentageDisplay (true);
    if (auto* window = progressDialogue->getDialogWindow())
        juce::ModalComponentManager::getInstance()->attachCallback (
            window, juce::ModalCallbackFunction::create ([owner = std::weak_ptr<WindowManager*> (self), check] (int) {
                if (auto alive = owner.lock())
                    (*alive)->progressBoxClosed (check);
            }));

    if (updateManager == nullptr)
    {
        // No software check to wait for: straight on to the firmware.
        updateAvailabilityComplete (UpdateManager::noUpdate);
        return;
    }
    if (! listeningToUpdates)
    {
        updateManager->addListener (this);
        listeningToUpdates = true;
    }
    updateManager->startInformationCheck();
}

void WindowManager::progressBoxClosed (int check)
{
    // The box goes also when its check ends; only one the user closed ends its check.
    if (check == activeUpdateCheck)
        cancelUpdateCheck();
}

void WindowManager::cancelUpdateCheck()
{
    activeUpdateCheck = 0;
    softwareCheckFailure = SoftwareUpdate::Failure::none;
    softwareCheckFailureStatus = 0;
    // Only this check's reads are abandoned (the one started at launch goes on), and none is
    // waited for.
    if (updateManager != nullptr && listeningToUpdates)
    {
        updateManager->removeListener (this);
        listeningToUpdates = false;
        updateManager->cancelInformationChecks();
    }
    firmwareFeedRead.reset();
    progressDialogue.reset();
}

void WindowManager::updateAvailabilityComplete (UpdateManager::Status status)
{
    if (updateManager != nullptr && listeningToUpdates)
    {
        updateManager->removeListener (this);
        listeningToUpdates = false;
    }

    if (status == UpdateManager::updateAvailable)
    {
        activeUpdateCheck = 0;
        progressDialogue.reset();
        if (updateManager != nullptr)
            updateManager->startBackgroundCheck();
        return;
    }

    // The progress box stays up while the firmware feed is read; a software check that could
    // not reach its server, or not use its answer, says so once that box has gone.
    softwareCheckFailure = updateManager != nullptr ? updateManager->getLastFailure() : SoftwareUpdate::Failure::none;
    softwareCheckFailureStatus = updateManager != nullptr ? updateManager->getLastFailureStatus() : 0;
    performCheckForFirmwareUpdate();
    // Without a feed being read the check is over.
    if (firmwareFeedRead == nullptr)
        endUpdateCheckProgress();
}

void WindowManager::endUpdateCheckProgress()
{
    activeUpdateCheck = 0;
    progressDialogue.reset();
    const auto failure = std::exchange (softwareCheckFailure, SoftwareUpdate::Failure::none);
    const auto status = std::exchange (softwareCheckFailureStatus, 0);
    if (failure == SoftwareUpdate::Failure::none)
        return;
    // The server the check asked, whatever the settings made it: the one that answered, or not.
    const auto host = updateManager != nullptr ? hostOf (updateManager->getSoftwareUpdate().getFeed()) : juce::String();
    juce::String message;
    if (failure == SoftwareUpdate::Failure::unusableAnswer)
    {
        // A server that answered is not the internet connection's fault; a failure status
        // it answered with is named.
        message = host + " "
                  + (status != 0 ? juce::translate ("answered with status") + " " + juce::String (status)
                                 : juce::translate ("answered"))
                  + juce::translate (", but its answer could not be used to look for a newer version of Lyrel. "
                                     "Please try again later.");
    }
    else if (failure == SoftwareUpdate::Failure::tooSlow)
    {
        message = host + " "
                  + juce::translate ("answered, but its answer did not come in time to look for a newer "
                                     "version of Lyrel. Please check the internet connection and try again later.");
    }
    else
    {
        message = juce::translate ("Lyrel could not reach") + " " + host + " "
                  + juce::translate ("to look for a newer version of itself. "
                                     "Please check the internet connection and try again later.");
    }
    showMessage (juce::translate ("Update check failed"), message, guiStyle, 0, false);
}

void WindowManager::showAbout()
{
    juce::String message;
    message << applicationName << " Application Version: " << applicationVersion << "\n\n";
    if (connectedDevice != nullptr)
        message << connectedDevice->getProductName() << " Firmware: " << connectedDevice->getDeviceReleaseNumberString() << "\n";
    message << "\n"
            << juce::String::fromUTF8 ("\xc2\xa9 ") << juce::Time::getCurrentTime().getYear()
            << " Marquen Ltd. All rights reserved.";

    showMessage (juce::String ("About Marquen ") + applicationName, message, guiStyle, 0, false);
    askTrayToHideUnwantedDockIcon();
}

void WindowManager::switchGuiStyle (ZoTypes::GUI_STYLE style)
{
    if (consoleWindow == nullptr)
        return;
    consoleWindow->setGuiStyle (style);
    closeMixerWindow();
    launchGuiIfConnected();
}
