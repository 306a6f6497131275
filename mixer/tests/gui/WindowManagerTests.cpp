/*
 * Runs the window manager against a simulated USB interface and checks which windows and boxes it
 * brings up, which control requests reach the device and what it stores. A test usually queues its
 * answers on a ModalDriver first, then connects with deviceAdded (nullptr) or by plugging into the
 * bus, and reads the results from the manager's getters, the device's controls and request log,
 * the recorded writes and the state file. Bus, device list, manager and temporary data folder are
 * shared through the fixture, so the order of calls matters: the bus and device list must exist
 * before a manager is made, and startBus destroys the current one. Arrivals and removals on the
 * bus reach a manager only when it was made to listen; otherwise the test calls it by hand.
 */
#include "../PipeWatch.h"
#include "WindowManagerFixture.h"

#include <mixer/LyrelFactory.h>
#include <mixer/gui/SystemComponent.h>
#include <mixer/windows/ModernWindowContent.h>

#include <optional>

using namespace wmtest;

namespace
{
/** The Lyrel under another product id, offering both styles; modern by default. */
struct TwoStyleDefinition : lyrelProductDefinition
{
    // Given to the simulated device through Options::productId as well, so that the product
    // dictionary finds this definition and not the plain Lyrel's.
    static constexpr int productId = 0x0099;
    int getPID() const override { return productId; }
    juce::String getName() const override { return "twostyle"; }
    bool isGuiStyleSupported (Style) const override { return true; }
};

/** The Lyrel under another product id, whose factory reports what still exists when it goes. */
struct WatchedDefinition : lyrelProductDefinition
{
    struct Factory : lyrelFactory
    {
        using lyrelFactory::lyrelFactory;
        // Runs the callback while the lyrelFactory base is still whole. The check is needed
        // because an empty std::function throws when called, and an exception leaving a destructor
        // ends the process.
        ~Factory() override
        {
            if (onDestroy)
                onDestroy();
        }
        std::function<void()> onDestroy;
    };

    // Of its own: the product list lives as long as the test process, in which the command
    // tests' product with both styles may come first.
    static constexpr int productId = 0x0096;
    int getPID() const override { return productId; }
    juce::String getName() const override { return "watched"; }
    std::unique_ptr<ProductFactory> build (MarquenInterface* interface) const override
    {
        auto factory = std::make_unique<Factory> (interface);
        // The factory takes its own copy of the callback here, so onFactoryDestroyed has to be set
        // before the connection builds the factory. Setting or clearing it later does not reach a
        // factory that already exists.
        factory->onDestroy = onFactoryDestroyed;
        return factory;
    }
    std::function<void()> onFactoryDestroyed;
};

/** Tells when a component goes. */
struct DeletionWatch : juce::ComponentListener
{
    explicit DeletionWatch (std::function<void()> onDelete) : callback (std::move (onDelete)) {}
    // JUCE calls this from the component's destructor, so the callback sees the moment at which
    // the component starts to go. The watch takes itself off first and holds on to nothing, which
    // lets one watch be attached to one window after another.
    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeComponentListener (this);
        callback();
    }
    std::function<void()> callback;
};

} // namespace

//==============================================================================
TEST_F (WindowManagerTest, AFirstConnectionWithoutATrayAsksToLeaveHardwareModeAndOpensTheModernMixer)
{
    auto& wm = makeManager (false);
    // The answer is queued before deviceAdded, so it is ready whenever the connection brings the
    // box up.
    ModalDriver driver;
    bool modernBeforeDialogue = false;
    driver.answer()
        .then ([&] (ModalView& v) {
            // Sampled while the box is up. Read after the connection it would be true as well and
            // would not show that the style came before the question.
            modernBeforeDialogue = isModern (juce::LookAndFeel::getDefaultLookAndFeel());
            EXPECT_EQ (v.getTitle(), "WARNING");
            EXPECT_NE (v.findButton ("Cancel Button"), nullptr);
        })
        .click ("OK Button");

    wm.deviceAdded (nullptr);
    EXPECT_TRUE (driver.runUntilAnswered());

    EXPECT_TRUE (modernBeforeDialogue) << "the style is chosen as soon as the device is open";
    ASSERT_NE (wm.getConnectedDevice(), nullptr);
    ASSERT_NE (wm.getInterface(), nullptr);
    EXPECT_EQ (wm.getGuiStyle(), Style::Modern);
    // Compares addresses: the default look and feel has to be the very object the window manager
    // owns, not just another one of the modern class.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), wm.getLookAndFeel());
    ASSERT_NE (wm.getConsoleWindow(), nullptr);
    EXPECT_TRUE (wm.getConsoleWindow()->isShowing());
    EXPECT_EQ (wm.getConsoleWindow()->getGuiStyle(), Style::Modern);
    EXPECT_FALSE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    // Read back from the simulated device, so leaving hardware monitor mode is shown to have
    // reached the interface and not just the model checked on the line before.
    EXPECT_EQ (lyrel->getControl (monitorUnit, hwMonitorSelector, 0), std::vector<uint8_t> { 0 });
    EXPECT_TRUE (sleeps.empty());
}

TEST_F (WindowManagerTest, WithATrayAFirstConnectionSendsTheDefaultsAndKeepsTheWindowClosed)
{
    auto& wm = makeManager (true);
    wm.deviceAdded (nullptr);

    ASSERT_NE (wm.getInterface(), nullptr);
    ASSERT_NE (wm.getProductFactory(), nullptr);
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
    EXPECT_TRUE (isModern (juce::LookAndFeel::getDefaultLookAndFeel()));
    // The factory defaults: DAW 1 hard left at unity in the main mix, hardware monitor mode on.
    EXPECT_EQ (lyrel->getControl (mixerUnit, 0x01, 44), (std::vector<uint8_t> { 0x00, 0x00 }));
    // Control values travel low byte first, so { 0x00, 0x80 } is 0x8000, which USB audio mixer
    // controls use for silence, while the 0x0000 on the left side is 0 dB.
    EXPECT_EQ (lyrel->getControl (mixerUnit, 0x01, 45), (std::vector<uint8_t> { 0x00, 0x80 }));
    EXPECT_EQ (lyrel->getControl (monitorUnit, hwMonitorSelector, 0), std::vector<uint8_t> { 1 });

    // With no GUI settings stored, saving without a window writes the device element alone,
    // again and again.
    wm.saveState();
    // The second save finds the first one's file in place. It shows that a stored state without a
    // gui element does not make a later save add one.
    wm.saveState();
    ASSERT_EQ (wm.writes.size(), 2u);
    for (auto& w : wm.writes)
    {
        ASSERT_NE (w.device, nullptr);
        EXPECT_EQ (w.gui, nullptr);
    }
    EXPECT_NE (storedDevice(), nullptr);
    EXPECT_EQ (storedGui(), nullptr);
}

TEST_F (WindowManagerTest, TheFirmwareGateComparesSignedReleaseNumbers)
{
    struct Case
    {
        uint16_t release;
        bool passes;
    };
    // As signed 16-bit numbers 0x0102 is 258 and falls just short of 0x0103, 259, while 0x0200,
    // 512, passes. 0x8000 becomes -32768 and 0xFFFF becomes -1, so both are refused although they
    // would be the largest when read as unsigned.
    for (auto c : { Case { 0x0102, false }, Case { 0x0103, true }, Case { 0x0200, true }, Case { 0x8000, false },
                    Case { 0xFFFF, false } })
    {
        SCOPED_TRACE (juce::String::toHexString (c.release).toStdString());
        SimulatedInterface::Options options;
        options.bcdDevice = c.release;
        // Each case needs a device of its own release, so the bus, the device list and the manager
        // of the case before are replaced. The new manager is made after this, since it takes the
        // new device list.
        startBus (options);
        auto& wm = makeManager (true);

        ModalDriver driver;
        // Boxes are queued just for the refused releases. For a passing one the queue stays empty
        // and runUntilAnswered below has to succeed without any box, as the tray icon keeps the
        // mixer closed.
        if (! c.passes)
        {
            driver.answer()
                .then ([] (ModalView& v) {
                    EXPECT_EQ (v.getTitle(), "FIRMWARE UPDATE REQUIRED");
                    EXPECT_TRUE (v.showsText ("YOUR LYREL REQUIRES A FIRMWARE UPDATE TO OPERATE CORRECTLY WITH THIS "
                                              "APPLICATION. CLICK 'OK' TO CONTINUE."));
                    EXPECT_TRUE (isModern (juce::LookAndFeel::getDefaultLookAndFeel()));
                })
                .click ("OK Button");
            // Then the firmware check: with no feed, straight to the firmware source.
            driver.answer().then ([] (ModalView& v) { EXPECT_NE (v.findButton ("Next Button"), nullptr); }).click ("Cancel Button");
        }

        wm.deviceAdded (nullptr);
        EXPECT_TRUE (driver.runUntilAnswered());
        // A refused release stops halfway: the device is connected, but neither the interface
        // object nor the product factory is built on it.
        EXPECT_NE (wm.getConnectedDevice(), nullptr) << "the device stays open for the firmware flow";
        EXPECT_EQ (wm.getInterface() != nullptr, c.passes);
        EXPECT_EQ (wm.getProductFactory() != nullptr, c.passes);
        EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    }
}

TEST_F (WindowManagerTest, AnInterfaceThatWillNotOpenGivesTheConnectionErrorAfterThreeAttempts)
{
    // A result other than 0 makes the simulated open fail. This one is not the missing permission,
    // which is told apart and gets no retries.
    lyrel->setOpenResult (2);
    auto& wm = makeManager (true);
    ModalDriver driver;
    driver.answer()
        .then ([] (ModalView& v) {
            EXPECT_EQ (v.getTitle(), "CONNECTION ERROR");
            EXPECT_TRUE (v.showsText ("CANNOT CONNECT, PLEASE POWERCYCLE YOUR MARQUEN AUDIO INTERFACE."));
            // No style is known yet: the classic content, with the stock look and feel.
            EXPECT_NE (v.findButton ("Ok Button"), nullptr);
            EXPECT_FALSE (isModern (juce::LookAndFeel::getDefaultLookAndFeel()));
        })
        .click ("Ok Button");

    wm.deviceAdded (nullptr);
    EXPECT_TRUE (driver.runUntilAnswered());
    // The fixture's sleeper records the waits instead of sleeping, so the 1500 ms of retries cost
    // the test no time.
    EXPECT_EQ (sleeps, (std::vector<int> { 500, 500, 500 }));
    EXPECT_EQ (wm.getConnectedDevice(), nullptr);
    EXPECT_EQ (wm.getUsbAudioDevice(), nullptr);
    EXPECT_EQ (wm.getInterface(), nullptr);
    // The style is read from an opened device, so after a failed open it still has its starting
    // value and no look and feel is installed.
    EXPECT_EQ (wm.getGuiStyle(), Style::Classic);
    EXPECT_EQ (wm.getLookAndFeel(), nullptr);

    // A later arrival tries again; the third attempt may still succeed.
    sleeps.clear();
    // The sleeper records a wait before it calls this, so during the second wait the size is
    // already 2. The device starts to open there, the next attempt succeeds and no third 500 is
    // recorded. The list had to be cleared first, or the three earlier waits would be counted too.
    onSleep = [this] {
        if (sleeps.size() == 2)
            lyrel->setOpenResult (0);
    };
    wm.deviceAdded (nullptr);
    EXPECT_EQ (sleeps, (std::vector<int> { 500, 500 }));
    EXPECT_NE (wm.getInterface(), nullptr);
}

TEST_F (WindowManagerTest, AMakerDeviceWithoutAnAudioInterfaceIsOpenedAndThenRefused)
{
    // One vendor-specific interface and nothing else.
    std::vector<uint8_t> configuration { 9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0, 0, 0 };
    // Done by hand because startBus would plug in a complete Lyrel. The old device list goes
    // first, and the new one is asked for after the plug, so that it is built over the bus that
    // carries this device.
    UacLib::UsbDevices::deleteInstance();
    bus = std::make_shared<UacSim::SimulatedUsbBus>();
    bus->install();
    lyrel = std::make_shared<SimulatedInterface> (SimulatedInterface::Options(), configuration,
                                                  std::map<uint8_t, juce::String> {});
    bus->plug (lyrel);
    devices = UacLib::UsbDevices::getInstance();

    auto& wm = makeManager (true);
    ModalDriver driver;
    driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "CONNECTION ERROR"); }).click ("Ok Button");
    wm.deviceAdded (nullptr);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (lyrel->getOpenCount(), 1) << "opened first, refused after";
    // The open itself succeeded, so there is nothing to retry: the refusal comes from what the
    // device offers, and it costs no wait.
    EXPECT_TRUE (sleeps.empty());
    EXPECT_EQ (wm.getConnectedDevice(), nullptr);
    // The product definition is set although the connection was refused. Callers can't take a
    // definition as a sign of a connected device.
    EXPECT_EQ (wm.getProductDefinition()->getPID(), 0x0004);
}

TEST_F (WindowManagerTest, TheClockCorrectionGoesOnceToTheInternalClock)
{
    auto& wm = makeManager (true, true);
    wm.setClockCorrection (1.5f);
    wm.deviceAdded (nullptr);
    ASSERT_NE (wm.getInterface(), nullptr);

    const auto sent = requestsTo (0xFF00, 0x2900);
    ASSERT_EQ (sent.size(), 1u);
    // 1.5f is 0x3FC00000 as an IEEE single, sent low byte first: 00 00 C0 3F.
    EXPECT_EQ (sent[0].data, (std::vector<uint8_t> { 0x00, 0x00, 0xC0, 0x3F }));
    size_t anyCorrection = 0;
    // Counts the same request whatever its wIndex, where the clock is named. Together with the
    // single match on 0x2900 above, a total of 1 rules out a correction sent to another clock.
    for (auto& r : lyrel->getRequestLog())
        anyCorrection += (r.bmRequestType == 0x21 && r.wValue == 0xFF00) ? 1 : 0;
    EXPECT_EQ (anyCorrection, 1u) << "to no other clock";

    unplug (lyrel);
    // Cleared between removal and return, so the log holds just what the second connection sends.
    // The first correction would otherwise still be found and hide whether it was sent again.
    lyrel->clearRequestLog();
    bus->plug (lyrel);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getInterface() != nullptr; }, 5000));
    EXPECT_TRUE (requestsTo (0xFF00, 0x2900).empty());
}

TEST_F (WindowManagerTest, OnlyTheConnectedInterfaceCountsAndASecondOneWaitsForTheNextArrival)
{
    auto& wm = makeManager (true, true);
    wm.deviceAdded (nullptr);
    auto* first = wm.getConnectedDevice();
    auto* firstInterface = wm.getInterface();
    ASSERT_NE (firstInterface, nullptr);

    SimulatedInterface::Options other;
    other.serialNumber = "SIM00002";
    auto second = SimulatedInterface::createLyrel (other);
    bus->plug (second);
    // Waits until the device list itself has both interfaces, then empties the message queue so
    // that callbacks posted for the arrival have run. Without this the checks that nothing changed
    // could pass before the window manager had heard of the second device.
    testsupport::runMessageLoopUntil ([&] { return devices->getImpl()->getDevice (0x2708, 0x0004).size() == 2; });
    testsupport::drainMessageQueue();
    EXPECT_EQ (wm.getConnectedDevice(), first);
    EXPECT_EQ (wm.getInterface(), firstInterface);
    EXPECT_EQ (second->getOpenCount(), 0);

    bus->unplug (second);
    testsupport::runMessageLoopUntil ([&] { return devices->getImpl()->getDevice (0x2708, 0x0004).size() == 1; });
    testsupport::drainMessageQueue();
    EXPECT_EQ (wm.getConnectedDevice(), first);
    EXPECT_EQ (wm.getInterface(), firstInterface);

    // With the first gone the second is not looked for until something arrives.
    bus->plug (second);
    // The second interface has to be in the list before the first goes. Otherwise its own arrival
    // could come after the removal and connect it, and the test would not show that a removal
    // starts no search.
    testsupport::runMessageLoopUntil ([&] { return devices->getImpl()->getDevice (0x2708, 0x0004).size() == 2; });
    unplug (lyrel);
    EXPECT_EQ (wm.getInterface(), nullptr);
    EXPECT_EQ (second->getOpenCount(), 0);

    other.serialNumber = "SIM00003";
    auto third = SimulatedInterface::createLyrel (other);
    // The third interface serves as the trigger: its arrival starts a search over all present
    // devices, and that search takes the second, which was there earlier.
    bus->plug (third);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getInterface() != nullptr; }, 5000));
    EXPECT_EQ (second->getOpenCount(), 1) << "the first of the present interfaces, on the next arrival";
    EXPECT_EQ (third->getOpenCount(), 0);
}

TEST_F (WindowManagerTest, AnInterfaceInHardwareMonitorModeIsSetUpWithoutAWindow)
{
    // The window was open last time, but no device settings are stored: the defaults put the
    // interface in hardware monitor mode.
    SaveRestore::saveToStateFile (nullptr, juce::parseXML ("<gui gui-type=\"modern\" window-open=\"1\"/>"), definition);
    auto& wm = makeManager (true);
    wm.deviceAdded (nullptr);
    ASSERT_NE (wm.getInterface(), nullptr);
    EXPECT_TRUE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    // The stored window-open of 1 has been read and stands. It is hardware monitor mode that holds
    // the window back here, not the state.
    EXPECT_TRUE (wm.getDisplayGuiOnLaunch());

    // "Show Mixer" asks first; Cancel leaves everything as it was.
    ModalDriver driver;
    driver.answer().click ("Cancel Button");
    wm.showMixer();
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    // Cancel must not leave the interface half changed: the mode is still on and no window was
    // opened.
    EXPECT_TRUE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
}

TEST_F (WindowManagerTest, RemovalSavesTwiceTheSecondTimeWithTheSystemWindowsPosition)
{
    auto& wm = makeManager (true, true);
    wm.deviceAdded (nullptr);
    showMixerAgreeing();
    wm.openSystemWindow();
    ASSERT_NE (wm.getSystemWindow(), nullptr);
    wm.getSystemWindow()->setTopLeftPosition (123, 87);
    // Read back instead of assuming 123 and 87, because a window can end up somewhere else than
    // asked. The stored position is compared with where the window really was.
    const auto x = wm.getSystemWindow()->getX(), y = wm.getSystemWindow()->getY();
    // Drops the writes made while connecting and opening the windows, so that index 0 and 1 below
    // are the two saves of the removal.
    wm.writes.clear();

    unplug (lyrel);

    ASSERT_EQ (wm.writes.size(), 2u);
    for (auto& w : wm.writes)
    {
        ASSERT_NE (w.gui, nullptr);
        // Both saves carry a window-open of 1, so both happen while the mixer window still exists.
        // Saved after the teardown it would be recorded as closed and would not come back with the
        // interface.
        EXPECT_EQ (w.gui->getStringAttribute ("window-open"), "1");
        EXPECT_EQ (w.gui->getStringAttribute ("gui-type"), "modern");
        ASSERT_NE (lastChild (*w.gui), nullptr);
        EXPECT_EQ (lastChild (*w.gui)->getTagName(), "system");
    }
    // The first save has a system element without a position, the second adds it. The element is
    // expected as the last child of the gui element in both. The -1 below stands for a missing
    // attribute, which a position of 0 could not be told from otherwise.
    EXPECT_FALSE (lastChild (*wm.writes[0].gui)->hasAttribute ("window-pos-x"));
    EXPECT_EQ (lastChild (*wm.writes[1].gui)->getIntAttribute ("window-pos-x", -1), x);
    EXPECT_EQ (lastChild (*wm.writes[1].gui)->getIntAttribute ("window-pos-y", -1), y);

    EXPECT_EQ (wm.getSystemWindow(), nullptr);
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_EQ (wm.getInterface(), nullptr);
    EXPECT_EQ (wm.getProductFactory(), nullptr);
    EXPECT_EQ (wm.getUsbAudioDevice(), nullptr);
    EXPECT_NE (wm.getProductDefinition(), nullptr) << "the last definition is kept";
}

TEST_F (WindowManagerTest, TheWindowComesBackAsItWasAndTheCloseButtonKeepsItClosed)
{
    auto& wm = makeManager (true, true);
    wm.deviceAdded (nullptr);
    showMixerAgreeing();
    auto* content = wm.getConsoleWindow()->getContent();
    ASSERT_NE (content, nullptr);
    // Both sections are flipped from whatever they were, so a window that came back with its
    // default sections would fail the comparison further down.
    const bool digital = ! content->getVisibility (WindowContent::digitalInputsVisible);
    content->setVisibility (WindowContent::digitalInputsVisible, digital);
    const bool analogue = ! content->getVisibility (WindowContent::analogueInputsVisible);
    content->setVisibility (WindowContent::analogueInputsVisible, analogue);
    auto& animator = wm.getConsoleWindow()->getAnimator();
    // Showing or hiding a section animates the window, so its width is settled only when the
    // animator has finished. A width taken earlier would be some value in between and would not
    // match after the reconnection.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! animator.isAnimating(); }, 5000));
    const auto width = wm.getConsoleWindow()->getWidth();

    unplug (lyrel);
    auto gui = storedGui();
    ASSERT_NE (gui, nullptr);
    EXPECT_EQ (gui->getStringAttribute ("gui-type"), "modern");
    EXPECT_EQ (gui->getStringAttribute ("window-open"), "1");
    ASSERT_NE (lastChild (*gui), nullptr);
    EXPECT_EQ (lastChild (*gui)->getTagName(), "system") << "also when the system panel never opened";

    // No answer is queued for this arrival: the interface was saved with hardware monitor mode
    // off, so the window opens without the question.
    bus->plug (lyrel);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getConsoleWindow() != nullptr; }, 5000));
    // Fetched again, because the old content went with the old window at the removal and the
    // pointer is no longer valid.
    content = wm.getConsoleWindow()->getContent();
    EXPECT_EQ (content->getVisibility (WindowContent::digitalInputsVisible), digital);
    EXPECT_EQ (content->getVisibility (WindowContent::analogueInputsVisible), analogue);
    EXPECT_EQ (wm.getConsoleWindow()->getWidth(), width);
    EXPECT_TRUE (wm.getConsoleWindow()->isShowing());

    // The close button saves with the window still there, then the window goes; a save after
    // that records it closed and keeps the rest.
    wm.writes.clear();
    wm.getConsoleWindow()->closeButtonPressed();
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    ASSERT_EQ (wm.writes.size(), 1u);
    // The close button's own save still says 1, as the window exists at that time. The 0 comes
    // with the next save, here the explicit one and in use the one at removal.
    EXPECT_EQ (wm.writes[0].gui->getStringAttribute ("window-open"), "1");
    wm.saveState();
    gui = storedGui();
    EXPECT_EQ (gui->getStringAttribute ("window-open"), "0");
    EXPECT_EQ (gui->getStringAttribute ("gui-type"), "modern");
    ASSERT_NE (lastChild (*gui), nullptr);
    EXPECT_EQ (lastChild (*gui)->getTagName(), "system");

    unplug (lyrel);
    bus->plug (lyrel);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getInterface() != nullptr; }, 5000));
    // The interface is set up by now, but an opening posted to the message queue would still be to
    // come. Emptying the queue gives it the chance to show before the window is checked.
    testsupport::drainMessageQueue();
    EXPECT_EQ (wm.getConsoleWindow(), nullptr) << "closed last time, and the tray can open it";
}

TEST_F (WindowManagerTest, APresetFileReplacesTheStateAtConnectionAndIsNeverWritten)
{
    auto& first = makeManager (true);
    first.deviceAdded (nullptr);
    auto* node = first.getInterface()->getMixerModel()->getInputChannel (0)->getMixNode (0);
    node->setVolumeDB (-10.0);
    // The device's raw bytes are kept and compared, so the test needs no knowledge of how -10 dB
    // is encoded.
    const auto presetValue = lyrel->getControl (mixerUnit, 0x01, 0);
    first.saveState();
    auto preset = data.getChildFile ("my preset.xml");
    // A preset has the format of the state file, so a copy of the saved state serves as one. The
    // node is moved to -20 dB after the copy, which makes the device differ from the preset, and
    // the inequality check below makes sure the two values can be told apart.
    ASSERT_TRUE (juce::File (SaveRestore::getStateFilePath (definition)).copyFileTo (preset));
    node->setVolumeDB (-20.0);
    const auto stateValue = lyrel->getControl (mixerUnit, 0x01, 0);
    ASSERT_NE (presetValue, stateValue);
    // The manager goes before the state file is written by hand. Its destructor saves the state
    // too and could replace the window-open of 1 that the next step stores.
    manager.reset();
    // The state asks for the window.
    SaveRestore::saveToStateFile (storedDevice(), juce::parseXML ("<gui gui-type=\"modern\" window-open=\"1\"/>"), definition);
    const auto presetText = preset.loadFileAsString();

    // The preset's value was already sent once when the node was set to -10 dB. Without clearing
    // the log the search below would find that old request and prove nothing about the preset.
    lyrel->clearRequestLog();
    // With a tray icon to open the mixer from (without one the mixer opens all the same).
    auto& wm = makeManager (true);
    wm.setPresetPath (preset.getFullPathName());
    wm.deviceAdded (nullptr);
    ASSERT_NE (wm.getInterface(), nullptr);
    // With a preset the stored window-open of 1 does not count: the mixer stays closed at launch.
    EXPECT_FALSE (wm.getDisplayGuiOnLaunch());
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
    EXPECT_EQ (lyrel->getControl (mixerUnit, 0x01, 0), presetValue);
    bool sentFromPreset = false;
    // The high byte of wIndex is the unit, and wValue 0x0100 is selector 0x01 with control number
    // 0, the same control that getControl (mixerUnit, 0x01, 0) reads.
    for (auto& r : lyrel->getRequestLog())
        sentFromPreset |= r.bmRequestType == 0x21 && r.wIndex >> 8 == mixerUnit && r.wValue == 0x0100 && r.data == presetValue;
    EXPECT_TRUE (sentFromPreset);

    // The save goes to the state file, which takes over the preset's mixer value and a window-open
    // of 0. The preset is compared as text, so even a rewrite with the same settings in another
    // layout would show.
    wm.saveState();
    EXPECT_EQ (preset.loadFileAsString(), presetText);
    ASSERT_NE (storedGui(), nullptr);
    EXPECT_EQ (storedGui()->getStringAttribute ("window-open"), "0");

    // A preset path naming a folder, a pipe or nothing is ignored; the pipe is never waited on.
    mixertest::PipeWatch pipes;
    // Opening a named pipe for reading blocks until someone writes to it, so a restore that took
    // the path for a file would hang the program. The watch tells afterwards whether anyone waited
    // on it.
    ASSERT_TRUE (pipes.make (data.getChildFile ("pipe.xml")));
    for (auto path : { data.getFolder().getFullPathName(), data.getChildFile ("missing.xml").getFullPathName(),
                       juce::String ("relative.xml"), data.getChildFile ("pipe.xml").getFullPathName() })
    {
        wm.setPresetPath (path);
        EXPECT_FALSE (wm.getDisplayGuiOnLaunch()) << path;
        // Restores again on the connected interface, without a new arrival. An ignored path leaves
        // the state file as the source, and that holds the preset's value since the save above.
        wm.restoreState();
        EXPECT_EQ (lyrel->getControl (mixerUnit, 0x01, 0), presetValue) << "the state file holds the preset's value now";
    }
    EXPECT_FALSE (pipes.someoneWaited()) << "the restore opened the pipe and waited on it";
}

TEST_F (WindowManagerTest, TheStoredStyleCountsOnlyWhereTheProductSupportsIt)
{
    // The Lyrel offers only the modern style.
    SaveRestore::saveToStateFile (nullptr, juce::parseXML ("<gui gui-type=\"classic\" window-open=\"0\"/>"), definition);
    auto& wm = makeManager (true);
    wm.deviceAdded (nullptr);
    EXPECT_EQ (wm.getGuiStyle(), Style::Modern);
    auto* installed = wm.getLookAndFeel();
    EXPECT_TRUE (installed != nullptr && isModern (*installed));
    // Chosen again with the same outcome, so the installed object must stay. The pointer
    // comparison would fail if an equal look and feel were made anew.
    wm.updateGuiStyle();
    EXPECT_EQ (wm.getLookAndFeel(), installed) << "an unchanged style installs nothing";

    // A product with both styles keeps the stored classic one, and the window manager
    // installs no look and feel for it.
    static TwoStyleDefinition twoStyles;
    // The dictionary is handed the address and lives as long as the process, so the definition has
    // to be static. A local one would leave it with a dangling pointer for the tests that follow.
    ProductDictionary::getInstance()->addDefinition (&twoStyles);
    SaveRestore::saveToStateFile (nullptr, juce::parseXML ("<gui gui-type=\"classic\" window-open=\"0\"/>"), twoStyles);
    SimulatedInterface::Options options;
    options.productId = TwoStyleDefinition::productId;
    startBus (options);
    auto& second = makeManager (true);
    second.deviceAdded (nullptr);
    EXPECT_EQ (second.getProductDefinition(), &twoStyles);
    EXPECT_EQ (second.getGuiStyle(), Style::Classic);
    EXPECT_EQ (second.getLookAndFeel(), nullptr);

    // Without a stored choice the dictionary's default for the device applies.
    startBus (options);
    // Style names are matched with their case, so "Classic" with a capital is no stored choice and
    // the modern default applies. It is written after startBus because that destroys the second
    // manager, whose destructor saves to the same product's file and could replace this text.
    SaveRestore::saveToStateFile (nullptr, juce::parseXML ("<gui gui-type=\"Classic\" window-open=\"0\"/>"), twoStyles);
    auto& third = makeManager (true);
    third.deviceAdded (nullptr);
    EXPECT_EQ (third.getGuiStyle(), Style::Modern);
}

TEST_F (WindowManagerTest, RemovalAndDestructionTearDownInOrder)
{
    static WatchedDefinition watched;
    ProductDictionary::getInstance()->addDefinition (&watched);
    SimulatedInterface::Options options;
    options.productId = WatchedDefinition::productId;

    // What exists when each piece goes: window, interface, factory, audio device.
    struct Seen
    {
        bool window = false, interface = false, factory = false, audioDevice = false, deviceOpen = false,
             ownLookAndFeel = false;
    };
    // The window manager's own getters, which stay usable while its destructor runs.
    WindowManager* wm = nullptr;
    // Goes through the raw pointer and not through the fixture's manager: unique_ptr::reset sets
    // its pointer to null before it deletes, so manager would already be empty when this runs from
    // within the destructor.
    auto look = [&] {
        Seen s;
        s.window = wm->getConsoleWindow() != nullptr;
        s.interface = wm->getInterface() != nullptr;
        s.factory = wm->getProductFactory() != nullptr;
        s.audioDevice = wm->getUsbAudioDevice() != nullptr;
        // The open count falls back to 0 when the device is closed, which the destruction pass
        // relies on.
        s.deviceOpen = lyrel->getOpenCount() > 0;
        s.ownLookAndFeel = wm->getLookAndFeel() != nullptr
                           && &juce::LookAndFeel::getDefaultLookAndFeel() == wm->getLookAndFeel();
        return s;
    };
    Seen atWindow, atFactory;
    int storedXAtFactory = -1;
    // Runs inside the factory's destructor. It notes what still exists and reads the state file at
    // that very moment, so a position found there was saved before the factory went, not at some
    // later point of the teardown. It stays -1 when no position has been stored.
    watched.onFactoryDestroyed = [&] {
        atFactory = look();
        if (auto gui = SaveRestore::getGuiElementFromPreviousState (watched))
            storedXAtFactory = lastChild (*gui)->getIntAttribute ("window-pos-x", -1);
    };
    DeletionWatch windowWatch ([&] { atWindow = look(); });

    // Removal comes first on purpose of order: it saves the mixer as open, and the destruction
    // pass then starts from that state.
    for (bool byRemoval : { true, false })
    {
        SCOPED_TRACE (byRemoval ? "removal" : "destruction");
        startBus (options);
        wm = &makeManager (true, true);
        wm->deviceAdded (nullptr);
        if (wm->getConsoleWindow() == nullptr) // the second time the state reopens it
            showMixerAgreeing();
        ASSERT_NE (wm->getConsoleWindow(), nullptr);
        wm->openSystemWindow();
        ASSERT_NE (wm->getSystemWindow(), nullptr);
        // The two passes use different positions. With the same one, the second pass could read
        // what the first had stored and pass without any save of its own.
        wm->getSystemWindow()->setTopLeftPosition (byRemoval ? 140 : 200, 90);
        const auto x = wm->getSystemWindow()->getX();
        wm->getConsoleWindow()->addComponentListener (&windowWatch);
        manager->writes.clear();
        // Cleared just before the teardown, so flags left by the pass before cannot satisfy the
        // checks.
        atWindow = atFactory = {};
        storedXAtFactory = -1;

        if (byRemoval)
        {
            unplug (lyrel);
            // Window, interface object, factory, audio device.
            EXPECT_TRUE (atWindow.interface && atWindow.factory && atWindow.audioDevice);
            // By the time the factory goes, the window and the interface object are gone and the
            // audio device is still there. With the line above, which finds all three at the
            // window's end, this fixes the removal order.
            EXPECT_FALSE (atFactory.window || atFactory.interface);
            EXPECT_TRUE (atFactory.audioDevice);
            EXPECT_EQ (manager->writes.size(), 2u);
            EXPECT_EQ (storedXAtFactory, x) << "saved with the system window's position before the teardown";
            EXPECT_EQ (wm->getUsbAudioDevice(), nullptr);
            EXPECT_EQ (wm->getConnectedDevice(), nullptr);
        }
        else
        {
            // Destruction runs in another order than removal: the factory goes first, while the
            // window and the interface object still exist. Code in a factory's destructor
            // therefore can't assume that they are gone.
            manager.reset();
            // The device is closed first, the system window's position saved, the look and
            // feel given up; then the factory goes before the window and the interface.
            EXPECT_FALSE (atFactory.deviceOpen);
            EXPECT_EQ (storedXAtFactory, x);
            EXPECT_FALSE (atFactory.ownLookAndFeel);
            EXPECT_TRUE (atFactory.window && atFactory.interface && atFactory.audioDevice);
            EXPECT_FALSE (atWindow.factory);
            EXPECT_TRUE (atWindow.interface && atWindow.audioDevice);
            const auto gui = SaveRestore::getGuiElementFromPreviousState (watched);
            ASSERT_NE (gui, nullptr);
            EXPECT_EQ (gui->getStringAttribute ("window-open"), "1");
        }
    }
    // The definition is static and outlives this test, while the callback refers to its local
    // variables. Left in place, it would be copied into factories built later and write to a dead
    // stack frame.
    watched.onFactoryDestroyed = nullptr;
}

TEST_F (WindowManagerTest, TheMixerWindowHearsTheCommandKeys)
{
    // A command with a default key, as the application's commands have.
    struct Target : juce::ApplicationCommandTarget
    {
        const juce::CommandID id = 0x3f001;
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (id); }
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Test", "", "", 0);
            // Registering the target's commands also enters this key in the command manager's key
            // mappings, and the window has to pass its key presses on to those.
            info.addDefaultKeypress ('k', juce::ModifierKeys::commandModifier);
        }
        bool perform (const InvocationInfo& info) override
        {
            performed += info.commandID == id ? 1 : 0;
            return true;
        }
        int performed = 0;
    } target;
    auto& wm = makeManager (false);
    ModalDriver driver;
    driver.answer().click ("OK Button");
    wm.deviceAdded (nullptr);
    EXPECT_TRUE (driver.runUntilAnswered());
    // Ahead of the window manager, which makes itself the first target.
    commands.registerAllCommandsForTarget (&target);
    // Has to come after the connection, during which the window manager takes this place. Set
    // earlier, the target would be replaced and the command would not reach it.
    commands.setFirstCommandTarget (&target);
    auto* window = wm.getConsoleWindow();
    ASSERT_NE (window, nullptr);

    testsupport::InputInjector input (*window);
    input.keyPress (*window, juce::KeyPress ('k', juce::ModifierKeys::commandModifier, 0));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return target.performed == 1; }, 5000));
    // A key with no command: the count staying at 1 shows that the mapping decides and not just
    // any key with the modifier.
    input.keyPress (*window, juce::KeyPress ('j', juce::ModifierKeys::commandModifier, 0));
    testsupport::drainMessageQueue();
    EXPECT_EQ (target.performed, 1);

    wm.closeMixerWindow();
    // The command manager belongs to the fixture and outlives the local target, so it must let go
    // of the pointer before this function ends.
    commands.setFirstCommandTarget (nullptr);
    commands.clearCommands();
}

TEST_F (WindowManagerTest, AnInterfaceWithoutAUnitGetsTheWindowAndPanelItsModelsAllow)
{
    using I = SimulatedInterface;
    struct Case
    {
        const char* what;
        // The units left out of the simulated interface, followed by the models expected to exist
        // without them. The system model is missing when both the routing unit and the optical
        // clock are left out.
        std::vector<uint8_t> omitted;
        bool mixer, monitor, system;
    };
    const Case cases[] = {
        { "no mixer unit", { I::mixerUnitId }, false, false, true },
        { "no monitor controller", { I::monitorUnitId }, true, false, true },
        { "no system model", { I::routingUnitId, I::opticalClockId }, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SimulatedInterface::Options options;
        options.omittedEntities = c.omitted;
        startBus (options);
        auto& wm = makeManager (true, true);
        wm.deviceAdded (nullptr);
        ASSERT_NE (wm.getInterface(), nullptr) << "the interface is set up with the models it has";
        EXPECT_EQ (wm.getInterface()->getMixerModel() != nullptr, c.mixer);
        EXPECT_EQ (wm.getInterface()->getMonitorController() != nullptr, c.monitor);
        EXPECT_EQ (wm.getInterface()->getSystemModel() != nullptr, c.system);

        juce::String told;
        {
            ModalDriver driver;
            // Only the interface's own monitor controller has a monitor mode to leave; without
            // a mixer the user learns that the mixer cannot open.
            auto* monitor = wm.getInterface()->getMonitorController();
            // A box is expected in two situations: the error when there is no mixer, and the
            // question when the monitor mode is on. The mode is read from the model, not fixed per
            // case, because the cases share one state file and an earlier one may have changed
            // what is restored. Without a monitor controller no answer is queued and the mixer
            // must open straight away.
            if (! c.mixer || (monitor != nullptr && monitor->getHwMonitorMode()))
                driver.answer().then ([&told] (ModalView& v) { told = v.getTitle(); }).click ("OK Button");
            wm.showMixer();
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        if (! c.mixer)
        {
            EXPECT_EQ (told, "CONNECTION ERROR");
            EXPECT_EQ (wm.getConsoleWindow(), nullptr);
            {
                // The panel the factory would build shows the system model alone.
                auto panel = wm.getProductFactory()->buildModernSystemPanel();
                auto* system = dynamic_cast<SystemComponent*> (panel.get());
                ASSERT_NE (system, nullptr);
                // Without a mixer there is no talkback to set up and no mono mode to choose,
                // although the monitor controller is missing as well in this case. What remains
                // are the analogue outputs.
                EXPECT_EQ (system->getTalkbackSetup(), nullptr);
                EXPECT_FALSE (system->getMonoModeGroup().isVisible());
                EXPECT_EQ (system->getTabbedComponent()->getTabNames(), juce::StringArray ("ANALOGUE OUTPUTS"));
            }
            // The panel has gone out of scope by now, so it does not outlive the models it was
            // built on when the removal takes them down.
            unplug (lyrel);
            continue;
        }

        ASSERT_NE (wm.getConsoleWindow(), nullptr);
        auto* content = dynamic_cast<ModernWindowContent*> (wm.getConsoleWindow()->getContent());
        ASSERT_NE (content, nullptr);
        EXPECT_FALSE (content->getContainers().empty()) << "the strips show";
        EXPECT_NE (content->getMasterSection(), nullptr);
        content->setVisibility (WindowContent::digitalInputsVisible, true);

        // Passing false runs the command at once instead of posting it, so the system window can
        // be checked on the next lines. The result says whether the command was carried out, which
        // has to match the presence of a system model.
        EXPECT_EQ (commands.invokeDirectly (WindowManager::showSystemPanelCommand, false), c.system)
            << "without a system model the command is off";
        if (c.system)
        {
            ASSERT_NE (wm.getSystemWindow(), nullptr);
            auto* system = dynamic_cast<SystemComponent*> (wm.getSystemWindow()->getPanel());
            ASSERT_NE (system, nullptr);
            // Of the cases that get this far with a system model, just the one without a monitor
            // controller remains, so talkback, mono mode and trim are all expected to be absent
            // while the clock source still shows.
            EXPECT_EQ (system->getTalkbackSetup() != nullptr, c.monitor);
            EXPECT_EQ (system->getMonoModeGroup().isVisible(), c.monitor);
            EXPECT_EQ (system->getTrimGroup().isVisible(), c.monitor);
            EXPECT_TRUE (system->getClockSourceGroup().isVisible());
        }
        else
        {
            EXPECT_EQ (wm.getSystemWindow(), nullptr) << "no system model, no panel";
        }

        // The timers run over the reduced interface, and it goes cleanly.
        testsupport::runMessageLoopFor (200);
        unplug (lyrel);
        EXPECT_EQ (wm.getConsoleWindow(), nullptr);
        EXPECT_EQ (wm.getSystemWindow(), nullptr);
    }
}

TEST_F (WindowManagerTest, AnInterfaceThisUserMayNotOpenSaysHowToInstallTheUdevRule)
{
    // Refused as the platform refuses it, from the first look at the bus on: every open, and
    // every request sent to the closed device.
    UacLib::UsbDevices::deleteInstance();
    // The refusal is set while no device list exists, so the list built below meets it from its
    // first look. The device is still plugged into the same bus, which is installed again.
    lyrel->setOpenResult (UacLib::usbNoPermission);
    bus->install();
    devices = UacLib::UsbDevices::getInstance();

    auto& wm = makeManager (true);
    ModalDriver driver;
    driver.answer()
        .then ([] (ModalView& v) {
            EXPECT_EQ (v.getTitle(), "CONNECTION ERROR");
            const auto texts = v.getTexts().joinIntoString (" | ");
            EXPECT_TRUE (texts.contains ("CANNOT OPEN YOUR MARQUEN AUDIO INTERFACE: THIS USER HAS NO PERMISSION")) << texts;
            EXPECT_TRUE (texts.contains ("70-LYREL.RULES")) << texts;
            EXPECT_TRUE (texts.contains ("sudo cp packaging/udev/70-lyrel.rules /etc/udev/rules.d/ && sudo udevadm control "
                                         "--reload-rules && sudo udevadm trigger"))
                << "the README's command, as typed: " << texts;
            EXPECT_FALSE (texts.contains ("POWERCYCLE")) << texts;
        })
        .click ("Ok Button");
    wm.deviceAdded (nullptr);
    EXPECT_TRUE (driver.runUntilAnswered());
    // Unlike the failed open with result 2, which waits three times 500 ms, a refused permission
    // is final and is told at once.
    EXPECT_TRUE (sleeps.empty()) << "no attempt changes a refused permission";
    EXPECT_EQ (wm.getConnectedDevice(), nullptr);
    EXPECT_EQ (lyrel->getOpenCount(), 0);

    // Once opened for its descriptors the device can still refuse the open itself: told the same.
    UacLib::UsbDevices::deleteInstance();
    lyrel->setOpenResult (0);
    bus->install();
    devices = UacLib::UsbDevices::getInstance();
    // The order decides what is tested: the open is allowed while the list is built, so the device
    // can be read, and refused before the window manager tries to open it itself.
    lyrel->setOpenResult (UacLib::usbNoPermission);
    auto& again = makeManager (true);
    driver.answer()
        .then ([] (ModalView& v) {
            EXPECT_TRUE (v.getTexts().joinIntoString (" | ").contains ("NO PERMISSION")) << v.getTexts().joinIntoString (" | ");
        })
        .click ("Ok Button");
    again.deviceAdded (nullptr);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_TRUE (sleeps.empty());
    EXPECT_EQ (again.getConnectedDevice(), nullptr);
}

TEST_F (WindowManagerTest, ThePermissionBoxShowsTheWholeCommandToCopyAndFitsASmallScreen)
{
    const juce::String command ("sudo cp packaging/udev/70-lyrel.rules /etc/udev/rules.d/ && sudo udevadm control "
                                "--reload-rules && sudo udevadm trigger");
    // Whatever the style of the moment: the classic one before any interface was opened, the
    // modern one once Lyrel has been.
    for (const auto style : { Style::Classic, Style::Modern })
    {
        SCOPED_TRACE (style == Style::Classic ? "classic" : "modern");
        startBus ({});
        auto& wm = makeManager (true, true);
        if (style == Style::Modern)
        {
            // Connecting once and removing the interface leaves the modern style in place with
            // nothing connected, which is how the box comes up in that style. In the classic pass
            // nothing has been opened, so the starting style applies.
            wm.deviceAdded (nullptr);
            ASSERT_NE (wm.getConnectedDevice(), nullptr);
            unplug (lyrel);
        }
        ASSERT_EQ (wm.getGuiStyle(), style);

        // Filled from within the box and checked after it has closed. An ASSERT inside the lambda
        // leaves just the lambda and the test runs on, so an empty value tells that the bounds
        // were never taken.
        std::optional<juce::Rectangle<int>> shown;
        ModalDriver driver;
        driver.answer()
            .then ([&] (ModalView& v) {
                auto* dialog = dynamic_cast<juce::DialogWindow*> (&v.getComponent());
                ASSERT_NE (dialog, nullptr);
                shown = dialog->getBounds();
                auto* content = dialog->getContentComponent();
                ASSERT_NE (content, nullptr);
                EXPECT_TRUE (v.getTexts().joinIntoString (" ").contains ("THIS USER HAS NO PERMISSION"));

                const auto fields = v.getTextEditors();
                ASSERT_EQ (fields.size(), 1u);
                auto& field = *fields[0];
                EXPECT_EQ (field.getText(), command) << "whole and as typed";
                EXPECT_TRUE (field.isReadOnly());
                EXPECT_TRUE (content->getLocalBounds().contains (field.getBounds())) << field.getBounds().toString();
                // The height available to the text is the field's height without its top and
                // bottom border. Text taller than that would need scrolling.
                EXPECT_LE (field.getTextHeight(), field.getHeight() - field.getBorder().getTopAndBottom())
                    << "every line of it shows without scrolling";
                // Its lines hold their descenders: the field draws no ink below a line's
                // descent, where the last line ends.
                const auto font = field.getFont();
                juce::GlyphArrangement glyphs;
                // The line is laid out with its baseline at y = 0, so the bottom of the ink is its
                // depth below the baseline and can be compared directly with the font's descent.
                // Half a pixel is allowed for rounding of the outlines.
                glyphs.addLineOfText (font, command, 0.0f, 0.0f);
                juce::Path ink;
                glyphs.createPath (ink);
                EXPECT_LE (ink.getBounds().getBottom(), font.getDescent() + 0.5f)
                    << font.getTypefaceName() << ", descent " << font.getDescent();

                // Selected and copied as a user does.
                testsupport::InputInjector input;
                // The click gives the field the keyboard focus. Select all and copy are then
                // handled by the field itself, which a read-only editor still has to allow.
                input.click (field);
                input.keyPress (field, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
                EXPECT_EQ (field.getHighlightedText(), command);
                input.keyPress (field, juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0));
                EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), command);
                EXPECT_EQ (field.getText(), command) << "read only";
                EXPECT_TRUE (field.hasKeyboardFocus (false));
            })
            // Escape still closes the box from the field.
            .pressEscape();
        lyrel->setOpenResult (UacLib::usbNoPermission);
        // In the modern pass the interface was unplugged, so plugging it in makes an arrival that
        // the listening manager hears. In the classic pass it has been in the list since startBus,
        // before the manager listened, so no arrival would come and the call is made by hand.
        if (style == Style::Modern)
            bus->plug (lyrel);
        else
            wm.deviceAdded (nullptr);
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_EQ (wm.getConnectedDevice(), nullptr);

        // On a 1024 x 768 screen, with room for a window frame and a panel.
        ASSERT_TRUE (shown.has_value());
        // The box may take 1024 - 20 = 1004 pixels across and, on the next line, 768 - 80 = 688
        // pixels down.
        EXPECT_LE (shown->getWidth(), 1024 - 2 * 10) << shown->toString();
        EXPECT_LE (shown->getHeight(), 768 - 40 - 40) << shown->toString();
        manager.reset();
    }
}
