#pragma once

#include <mixer/ApplicationCommands.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenUpdate.h>
#include <mixer/ProductDictionary.h>
#include <mixer/SaveRestore.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/shell/WindowManager.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/TempFolder.h>
#include <uaclib/ClockManager.h>
#include <uaclib_sim/SimulatedAudioHardware.h>
#include <uaclib_sim/SimulatedUsbBus.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wmtest
{
using testsupport::ModalDriver;
using testsupport::ModalView;
using UacSim::RecordedRequest;
using UacSim::SimulatedInterface;
using Style = ZoTypes::GUI_STYLE;

constexpr uint8_t mixerUnit = SimulatedInterface::mixerUnitId;
constexpr uint8_t monitorUnit = SimulatedInterface::monitorUnitId;
constexpr uint8_t hwMonitorSelector = 0x19;

/** Installs a fresh simulated bus with one Lyrel at 48 kHz plugged in, and its audio hardware. */
inline void plugSimulatedLyrel (std::shared_ptr<UacSim::SimulatedUsbBus>& bus,
                                std::shared_ptr<SimulatedInterface>& lyrel,
                                const SimulatedInterface::Options& options)
{
    bus = std::make_shared<UacSim::SimulatedUsbBus>();
    bus->install();
    lyrel = SimulatedInterface::createLyrel (options);
    for (auto id : { SimulatedInterface::internalClockId, SimulatedInterface::opticalClockId })
        lyrel->setSampleRate (id, 48000);
    bus->plug (lyrel);
    auto hardware = std::make_unique<UacSim::SimulatedAudioHardware> (std::vector<std::shared_ptr<SimulatedInterface>> { lyrel });
    hardware->setActualSampleRate (0, 48000);
    UacLib::clockManager.setAudioHardwareSystem (std::move (hardware));
}

/** Keeps a copy of every state the window manager writes. */
struct RecordingWindowManager : WindowManager
{
    struct Write
    {
        std::unique_ptr<juce::XmlElement> device, gui;
    };
    std::vector<Write> writes;

    juce::Result writeStateFile (std::unique_ptr<juce::XmlElement> device, std::unique_ptr<juce::XmlElement> gui) override
    {
        writes.push_back ({ device != nullptr ? std::make_unique<juce::XmlElement> (*device) : nullptr,
                            gui != nullptr ? std::make_unique<juce::XmlElement> (*gui) : nullptr });
        return WindowManager::writeStateFile (std::move (device), std::move (gui));
    }
};

/** A simulated Lyrel plugged into a fresh bus before the window manager exists, temporary
    XDG folders and a command manager of the test's own. */
class WindowManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* previous = std::getenv ("XDG_DATA_HOME"))
            savedDataHome = previous;
        ::setenv ("XDG_DATA_HOME", data.getFolder().getFullPathName().toRawUTF8(), 1);
        marquen::setApplicationCommandManager (&commands);
        // A feed address that refuses at once: the firmware check never leaves the machine.
        MarquenUpdate::setUpdateServerURL ("http://127.0.0.1:9/products.json");
        startBus ({});
    }

    void TearDown() override
    {
        manager.reset();
        marquen::setApplicationCommandManager (nullptr);
        MarquenUpdate::setUpdateServerURL (MarquenUpdate::defaultUpdateServerURL);
        UacLib::clockManager.setAudioHardwareSystem (nullptr);
        UacLib::UsbDevices::deleteInstance();
        UacLib::UsbDevices::setBackendFactory ({});
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        testsupport::drainMessageQueue();
        if (savedDataHome.empty())
            ::unsetenv ("XDG_DATA_HOME");
        else
            ::setenv ("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    }

    /** A fresh bus and device list with one interface plugged in, before any window manager. */
    void startBus (const SimulatedInterface::Options& options)
    {
        manager.reset();
        UacLib::clockManager.setAudioHardwareSystem (nullptr);
        UacLib::UsbDevices::deleteInstance();
        plugSimulatedLyrel (bus, lyrel, options);
        devices = UacLib::UsbDevices::getInstance();
    }

    /** A window manager as the application object sets it up; `tray` is what the status-area
        check answers. */
    RecordingWindowManager& makeManager (bool withTray, bool listen = false)
    {
        manager = std::make_unique<RecordingWindowManager>();
        manager->setUsbDevices (devices);
        manager->setSleeper ([this] (int ms) {
            sleeps.push_back (ms);
            if (onSleep)
                onSleep();
        });
        manager->setTrayProbe ([this, withTray] {
            ++trayProbes;
            return withTray;
        });
        if (listen)
            devices->addListener (manager.get());
        return *manager;
    }

    /** Unplugs the interface and waits until the window manager has let it go. */
    void unplug (const std::shared_ptr<SimulatedInterface>& device)
    {
        bus->unplug (device);
        testsupport::runMessageLoopUntil ([this] { return manager->getConnectedDevice() == nullptr; }, 5000);
    }

    std::unique_ptr<juce::XmlElement> storedGui() const { return SaveRestore::getGuiElementFromPreviousState (definition); }
    std::unique_ptr<juce::XmlElement> storedDevice() const
    {
        return SaveRestore::getDeviceElementFromFile (SaveRestore::getStateFilePath (definition), definition);
    }

    std::vector<RecordedRequest> requestsTo (uint16_t wValue, uint16_t wIndex) const
    {
        std::vector<RecordedRequest> found;
        for (auto& r : lyrel->getRequestLog())
            if (r.bmRequestType == 0x21 && r.bRequest == 0x01 && r.wValue == wValue && r.wIndex == wIndex)
                found.push_back (r);
        return found;
    }

    /** Opens the mixer of a connected interface as the tray's "Show Mixer" does, agreeing to
        leave hardware monitor mode. */
    void showMixerAgreeing()
    {
        ModalDriver driver;
        driver.answer().click ("OK Button");
        manager->showMixer();
        EXPECT_TRUE (driver.runUntilAnswered());
        ASSERT_NE (manager->getConsoleWindow(), nullptr);
    }

    testsupport::TempFolder data;
    std::string savedDataHome;
    juce::ApplicationCommandManager commands;
    lyrelProductDefinition definition;
    std::shared_ptr<UacSim::SimulatedUsbBus> bus;
    std::shared_ptr<SimulatedInterface> lyrel;
    UacLib::UsbDevices* devices = nullptr;
    std::unique_ptr<RecordingWindowManager> manager;
    std::vector<int> sleeps;
    std::function<void()> onSleep;
    int trayProbes = 0;
};

inline const juce::XmlElement* lastChild (const juce::XmlElement& element)
{
    return element.getChildElement (element.getNumChildElements() - 1);
}

inline bool isModern (const juce::LookAndFeel& lookAndFeel)
{
    return dynamic_cast<const ZoModernLookAndFeel*> (&lookAndFeel) != nullptr;
}
} // namespace wmtest
