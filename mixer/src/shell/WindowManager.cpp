#include <mixer/shell/WindowManager.h>

#include <mixer/ApplicationCommands.h>
#include <mixer/ProductDictionary.h>
#include <mixer/SaveRestore.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/shell/SystemTrayProbe.h>
#include <mixer/windows/GenericDialogueWindow.h>
#include <mixer/windows/ZoLookAndFeel.h>

#include <cstring>
#include <iostream>

namespace
{
constexpr const char* guiTypeAttribute = "gui-type";
constexpr const char* windowOpenAttribute = "window-open";
constexpr uint16_t makerVendorId = 0x2708;
constexpr juce::CommandID checkForUpdatesCommand = 0x2000e;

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
} // namespace

WindowManager::WindowManager()
    : sleeper ([] (int ms) { juce::Thread::sleep (ms); }),
      trayProbe ([] { return lyrel::displayHasSystemTray(); })
{
    if (auto* commands = marquen::getApplicationCommandManager())
        setApplicationCommandManagerToWatch (commands);
    tellTrayDockIconWanted (false);
}

WindowManager::~WindowManager()
{
    if (connectedDevice != nullptr)
        connectedDevice->close();
    systemWindow.reset();
    setApplicationCommandManagerToWatch (nullptr);
    saveState();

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
    if (connectedDevice != nullptr)
        return;
    if (! findDeviceConnectIfPresent())
        return;

    const bool created = updateFirmwareOrCreateInterface();

    // Without a status area there is no tray icon to open the mixer from: a first connection
    // (no GUI settings stored yet) shows the mixer, as the tray's "Show Mixer" would.
    const bool noTrayFirstConnection = created && ! hasPresetFile() && ! stateHoldsGui()
                                       && ! (trayProbe != nullptr && trayProbe());

    if (created && (noTrayFirstConnection || getDisplayGuiOnLaunch()) && connectedDevice != nullptr
        && productDefinition->providesGui())
    {
        if (noTrayFirstConnection)
            showMixer();
        else
            launchGuiIfConnected();
        return;
    }
    tellTrayDockIconWanted (false);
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
        return false;
    if (device->getVid() != makerVendorId && ! UacLib::UsbAudioDevice::isUsbAudioDevice (configuration.get()))
        return false;

    bool opened = false;
    for (int attempt = 0; attempt < openAttempts && ! opened; ++attempt)
    {
        opened = device->open() == 0;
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
    if (connectedDevice == nullptr || updateSourceDialogue != nullptr)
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

    consoleWindow->addListener (this);
    if (auto* commands = marquen::getApplicationCommandManager())
        consoleWindow->addKeyListener (commands->getKeyMappings());
    consoleWindow->makeVisible();
}

void WindowManager::showMixer()
{
    if (isInHardwareMonitorMode())
    {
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
    marquenInterface.reset();
    productFactory.reset();
    usbAudioDevice.reset();
    connectedDevice = nullptr;
    menuItemsChanged();
    handDefinitionToTray (nullptr);
}

void WindowManager::performCheckForFirmwareUpdate()
{
    // The firmware flow (feed, source choice and update dialogue) plugs in here.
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
    return juce::File::isAbsolutePath (presetPath) && juce::File (presetPath).existsAsFile();
}

bool WindowManager::stateHoldsGui() const
{
    return productDefinition != nullptr && SaveRestore::getGuiElementFromPreviousState (*productDefinition) != nullptr;
}

void WindowManager::writeStateFile (std::unique_ptr<juce::XmlElement> device, std::unique_ptr<juce::XmlElement> gui)
{
    SaveRestore::saveToStateFile (std::move (device), std::move (gui), *productDefinition);
}

void WindowManager::saveState()
{
    if (marquenInterface == nullptr || productFactory == nullptr || productDefinition == nullptr)
        return;

    auto device = std::make_unique<juce::XmlElement> ("device");
    if (auto serialiser = productFactory->buildSettingsSerialiser())
        serialiser->serialiseDeviceSettings (*device);

    std::unique_ptr<juce::XmlElement> gui;
    bool windowOpen = false;
    if (consoleWindow != nullptr)
    {
        gui = std::make_unique<juce::XmlElement> ("gui");
        if (auto* content = consoleWindow->getContent())
            content->serialiseSettings (gui.get());
        gui->setAttribute (guiTypeAttribute, styleName (consoleWindow->getGuiStyle()));
        gui->addChildElement (new juce::XmlElement (systemSettings));
        windowOpen = true;
    }
    else
    {
        gui = SaveRestore::getGuiElementFromPreviousState (*productDefinition);
        if (gui == nullptr)
        {
            writeStateFile (std::move (device), nullptr);
            return;
        }
    }

    gui->setAttribute (windowOpenAttribute, windowOpen ? 1 : 0);
    writeStateFile (std::move (device), std::move (gui));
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

    auto candidate = guiStyle;
    bool useDictionaryDefault = false;
    if (const auto stored = SaveRestore::getGuiElementFromPreviousState (*productDefinition))
    {
        const auto type = stored->getStringAttribute (guiTypeAttribute);
        if (type == "classic")
            candidate = ZoTypes::GUI_STYLE::Classic;
        else if (type == "modern")
            candidate = ZoTypes::GUI_STYLE::Modern;
        else
            useDictionaryDefault = connectedDevice != nullptr;
    }
    else
    {
        useDictionaryDefault = connectedDevice != nullptr;
    }

    if (useDictionaryDefault)
    {
        const auto vid = (uint16_t) connectedDevice->getVid();
        const auto pid = (uint16_t) connectedDevice->getPid();
        for (auto* definition : ProductDictionary::getInstance()->getDefinitions())
            if ((uint16_t) definition->getVID() == vid && (uint16_t) definition->getPID() == pid)
            {
                candidate = definition->getDefaultGuiStyle();
                break;
            }
    }

    if (! productDefinition->isGuiStyleSupported (candidate))
        candidate = productDefinition->getDefaultGuiStyle();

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
