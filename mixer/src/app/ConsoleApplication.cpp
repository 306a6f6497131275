#include <mixer/app/ConsoleApplication.h>
#include <uaclib/Diagnostics.h>

#include <mixer/ApplicationCommands.h>
#include <mixer/CheckedFiles.h>
#include <mixer/app/ApplicationSettings.h>
#include <mixer/app/CommandLine.h>
#include <mixer/app/SingleInstance.h>
#include <mixer/app/UpdateManager.h>
#include <mixer/WebTransfer.h>
#include <mixer/shell/WindowManager.h>
#include <uaclib/ClockManager.h>
#include <uaclib/UsbDevices.h>
#include <uaclib_sim/SimulatedAudioHardware.h>
#include <uaclib_sim/SimulatedUsbBus.h>

#include <iostream>

namespace marquen
{
ConsoleApplication::ConsoleApplication() = default;

ConsoleApplication::~ConsoleApplication()
{
    windowManager.reset();
    updateManager.reset();
}

ConsoleApplication* ConsoleApplication::getApp()
{
    return dynamic_cast<ConsoleApplication*> (juce::JUCEApplication::getInstance());
}

void ConsoleApplication::initialise (const juce::String&)
{
    // One Lyrel per user: a later start hands its command line over and ends, applying
    // none of its options.
    singleInstance = std::make_unique<SingleInstance>();
    const auto role = singleInstance->start (getCommandLineParameters(),
                                             [this] (const juce::String& text) { anotherInstanceStarted (text); });
    if (role == SingleInstance::Role::second)
    {
        singleInstance.reset();
        quitProgram();
        return;
    }

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    setApplicationCommandManager (commandManager.get());

    auto guiTypeStored = juce::Result::ok();
    const auto values = readCommandLine (getCommandLineParameterArray(),
                                         { [this] { quitProgram(); }, [] { runUnitTests(); },
                                           [&guiTypeStored] (juce::StringRef type) {
                                               if (auto stored = marquen::setAllGuiTypes (type); stored.failed())
                                                   guiTypeStored = stored;
                                           } });

    const ApplicationSettings settings;
    settings.apply();

    // Without hardware: the simulated interface takes the bus's place before the device list
    // is first made, with a platform audio device running at 48 kHz.
    simulatedBus = UacSim::installFromEnvironment();
    if (simulatedBus != nullptr)
        UacSim::installAudioHardwareFor (*simulatedBus, 48000.0);

    windowManager = std::make_unique<WindowManager>();
    windowManager->tellFileProblemsAtStart (guiTypeStored);
    if (values.presetPath.isNotEmpty())
    {
        // Passed over, as what is not there is: the state file is used.
        const auto preset = resolvePresetPath (values.presetPath);
        if (const auto notAFile = CheckedFiles::whyNotAFile (preset); notAFile.isNotEmpty())
            std::cerr << "Lyrel: the preset given is not read: "
                      << CheckedFiles::failure (preset, notAFile).getErrorMessage() << std::endl;
        windowManager->setPresetPath (preset.getFullPathName());
    }
    windowManager->setClockCorrection (values.clockCorrection);

    auto* devices = UacLib::UsbDevices::getInstance();
    windowManager->setUsbDevices (devices);
    devices->addListener (windowManager.get());
    windowManager->deviceAdded (nullptr);

    updateManager = std::make_unique<UpdateManager> (juce::URL (settings.getSoftwareFeedUrl()), getApplicationVersion());
    windowManager->setUpdateManager (updateManager.get());
    updateManager->startBackgroundCheck();

    // A start never leaves the user with nothing on the screen and no tray icon to click. A
    // connected interface has had its say already (the mixer, or the question the user
    // answered).
    if (! juce::MessageManager::getInstance()->hasStopMessageBeenSent() && windowManager->getConnectedDevice() == nullptr)
        windowManager->makeReachable();
}

void ConsoleApplication::shutdown()
{
    // An update check still reading would otherwise be inside libcurl and OpenSSL while their
    // statics go at exit. Abandoned reads end within a second.
    WebTransfer::endAll (5000);

    // Copes with a start that ended early: members that were never made are null.
    if (windowManager != nullptr)
    {
        if (auto* devices = UacLib::UsbDevices::getInstance())
            devices->removeListener (windowManager.get());
        windowManager.reset();
    }
    setApplicationCommandManager (nullptr);
    commandManager.reset();
    if (simulatedBus != nullptr)
        UacLib::clockManager.setAudioHardwareSystem (nullptr);
    singleInstance.reset();
}

void ConsoleApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    UacLib::debugLine (commandLine);
    switch (readSecondStart (commandLine))
    {
        case SecondStart::quit:
            quitProgram();
            break;
        case SecondStart::closeWindow:
            // Posted: the command manager asks again whether Close is enabled when it arrives.
            if (commandManager != nullptr)
                commandManager->invoke (juce::ApplicationCommandTarget::InvocationInfo (WindowManager::closeCommand), true);
            break;
        case SecondStart::openWindow:
            // Whatever state the program is in, the start the user just made shows something.
            if (windowManager != nullptr)
                windowManager->bringToScreen();
            break;
    }
}

void ConsoleApplication::systemRequestedQuit()
{
    // Dropped, not deferred: the user quits again once the dialogue is closed.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;
    quitProgram();
}

void ConsoleApplication::setAllGuiTypes (juce::StringRef guiType)
{
    marquen::setAllGuiTypes (guiType);
}

void ConsoleApplication::quitProgram()
{
    quit();
}

void ConsoleApplication::runUnitTests()
{
    juce::UnitTestRunner runner;
    runner.runAllTests (juce::Random::getSystemRandom().nextInt64());
}
} // namespace marquen
