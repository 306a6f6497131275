#include "../PipeWatch.h"
#include "../ScopedEnvironment.h"
#include "DialogueFixture.h"
#include "WindowManagerFixture.h"

#include <mixer/MarquenUpdate.h>
#include <mixer/WebTransfer.h>
#include <mixer/gui/ModernFirmwareUpdateComponent.h>
#include <mixer/gui/ModernGenericProgressComponent.h>
#include <mixer/gui/ModernUpdateSourceComponent.h>
#include <mixer/windows/UpdateSourceDialogueWindow.h>
#include <mixer/shell/FirmwareUpdateDialogue.h>
#include <testsupport/FakeWebServer.h>
#include <uaclib/Diagnostics.h>
#include <uaclib/UsbDfuOperations.h>

using namespace wmtest;
using testsupport::WebReply;
using UacLib::UsbDfu;

namespace
{
/** How a test holds one read of the program: inside its connection's set-up (where a name
    server that never answers would hold it), on a server that takes the connection and says
    nothing, or on one that answers a byte at a time without end. */
enum class Hold
{
    setUp,
    silence,
    trickle
};

const char* nameOf (Hold how)
{
    switch (how)
    {
        case Hold::setUp: return "held in its set-up";
        case Hold::silence: return "a server that never answers";
        case Hold::trickle: return "a server that trickles";
    }
    return "";
}

/** A web server that takes one connection and holds it until `holdMs` have passed (or it
    goes), then lets go: it says nothing, or it answers an endless body a byte at a time. */
class HoldingServer : private juce::Thread
{
public:
    HoldingServer (int holdMs, bool trickles = false) : juce::Thread ("holding server"), hold (holdMs), trickle (trickles)
    {
        if (! listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("the holding server cannot listen");
        startThread();
    }

    ~HoldingServer() override
    {
        release.signal();
        stopThread (10000);
    }

    juce::String urlFor (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
    }

    bool hasAccepted() const { return accepted; }
    /** Whether the connection it took is still held. */
    bool isHolding() const { return accepted && ! letGo; }

private:
    void run() override
    {
        while (! threadShouldExit() && listener.waitUntilReady (true, 50) != 1)
        {
        }
        if (threadShouldExit())
            return;
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        accepted = connection != nullptr;
        if (accepted && trickle)
        {
            // The request first, then a status line and a body that ends only with the connection.
            char request[4096];
            connection->waitUntilReady (true, 5000);
            connection->read (request, sizeof (request), false);
            const juce::String head ("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
            connection->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hold;
            while (juce::Time::getMillisecondCounter() < end && ! release.wait (100))
                connection->write (" ", 1);
        }
        else if (accepted)
        {
            release.wait (hold);
        }
        letGo = true;
    }

    const int hold;
    const bool trickle;
    juce::StreamingSocket listener;
    juce::WaitableEvent release;
    std::atomic<bool> accepted { false }, letGo { false };
};

/** One read of the program, held the given way for at most `holdMs`, at the address urlFor()
    gives. Going, it lets the read go and waits (bounded) until the program's reads have ended,
    so that none reaches into the next case. */
class HeldRead
{
public:
    HeldRead (Hold how, int holdMs, testsupport::FakeWebServer& fakeServer) : server (fakeServer)
    {
        if (how == Hold::setUp)
        {
            WebTransfer::setConnectionSetUpHook ([held = setUp, holdMs] (const juce::URL& address) {
                if (! address.toString (false).contains ("/held/"))
                    return;
                held->entered = true;
                held->release.wait (holdMs);
                held->letGo = true;
            });
        }
        else
        {
            holding = std::make_unique<HoldingServer> (holdMs, how == Hold::trickle);
        }
    }

    ~HeldRead()
    {
        setUp->release.signal();
        WebTransfer::setConnectionSetUpHook (nullptr);
        holding.reset();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return WebTransfer::getNumReadsInProgress() == 0; }, 20000))
            << "a read let go still runs";
    }

    /** The address of the held read (`path` begins with a slash). */
    juce::String urlFor (const juce::String& path) const
    {
        return holding != nullptr ? holding->urlFor (path) : server.urlFor ("/held" + path);
    }

    /** Whether the read has reached what holds it. */
    bool hasStarted() const { return holding != nullptr ? holding->hasAccepted() : setUp->entered.load(); }
    /** Whether it is still held there: nobody has waited for it to end. */
    bool isHolding() const { return holding != nullptr ? holding->isHolding() : setUp->entered && ! setUp->letGo; }

private:
    struct SetUp
    {
        juce::WaitableEvent release;
        std::atomic<bool> entered { false }, letGo { false };
    };

    testsupport::FakeWebServer& server;
    std::shared_ptr<SetUp> setUp = std::make_shared<SetUp>();
    std::unique_ptr<HoldingServer> holding;
};

/** Runs `step` from the message loop (nested loops included) until it says it has done its
    work: what a user does once something has come about. */
struct Later : juce::Timer
{
    std::function<bool()> step;
    void start() { startTimer (10); }
    void timerCallback() override
    {
        if (step())
            stopTimer();
    }
};

/** The image the feed offers: five whole blocks and a short one. */
juce::MemoryBlock firmwareImage()
{
    juce::MemoryBlock image (5 * UsbDfu::blockSize + 10);
    for (size_t i = 0; i < image.getSize(); ++i)
        static_cast<uint8_t*> (image.getData())[i] = (uint8_t) (i * 13 + 1);
    return image;
}

/** The window manager on a simulated Lyrel whose DFU personality returns at once, a feed on
    the fake web server and a download cache of the test's own. */
class FirmwareFlowTest : public WindowManagerTest
{
protected:
    void SetUp() override
    {
        WindowManagerTest::SetUp();
        FirmwareUpdateDialogue::stepMs = 5;
        UacLib::UsbDfuOperations::reenumerationTimeoutMs = 5000;
        UacLib::UsbDfuOperations::revertSettleMs = 1;
        quickDfu (lyrel);

        previousCache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
        ::setenv ("XDG_CACHE_HOME", cache.getFolder().getFullPathName().toRawUTF8(), 1);
        server.addRoute ("/image/lyrel-2.4.0.bin", WebReply::bytes (image));
        serveFeed ("\"device_release_number\": 260, ");
        MarquenUpdate::setUpdateServerURL (server.urlFor ("/products.json"));

    }

    void TearDown() override
    {
        manager.reset();
        MarquenUpdate::setUpdateServerURL (MarquenUpdate::defaultUpdateServerURL);
        FirmwareUpdateDialogue::stepMs = 1000;
        UacLib::UsbDfuOperations::reenumerationTimeoutMs = 10000;
        UacLib::UsbDfuOperations::revertSettleMs = 2000;
        if (previousCache.isEmpty())
            ::unsetenv ("XDG_CACHE_HOME");
        else
            ::setenv ("XDG_CACHE_HOME", previousCache.toRawUTF8(), 1);
        WindowManagerTest::TearDown();
    }

    static void quickDfu (const std::shared_ptr<SimulatedInterface>& device)
    {
        auto behaviour = device->getDfuBehaviour();
        behaviour.returnDelayMs = 5;
        device->setDfuBehaviour (behaviour);
    }

    void changeDfu (const std::function<void (SimulatedInterface::DfuBehaviour&)>& change)
    {
        auto behaviour = lyrel->getDfuBehaviour();
        change (behaviour);
        lyrel->setDfuBehaviour (behaviour);
    }

    /** The Lyrel's firmware release, with `extra` members before its "version", its image at
        `imageAddress` (the fake server's image when empty). */
    void serveFeed (const juce::String& extra, int delayMs = 0, juce::String imageAddress = {})
    {
        if (imageAddress.isEmpty())
            imageAddress = server.urlFor ("/image/lyrel-2.4.0.bin");
        server.addRoute ("/products.json",
                         WebReply::text ("{ \"products\": [ { \"name\": \"LYREL\", \"components\": [ { \"name\": "
                                         "\"firmware\", \"latest_release\": { " + extra + "\"version\": \"2.4.0\", "
                                         "\"checksum\": \"" + juce::MD5 (image).toHexString() + "\", \"binary\": { "
                                         "\"url\": \"" + imageAddress + "\" } } } ] } ] }")
                             .withDelay (delayMs));
    }

    /** A connected Lyrel with its mixer window open. */
    RecordingWindowManager& connectWithMixer()
    {
        auto& wm = makeManager (true, true);
        wm.deviceAdded (nullptr);
        if (wm.getConsoleWindow() == nullptr) // a state saved with the window open reopens it
            showMixerAgreeing();
        EXPECT_NE (wm.getConsoleWindow(), nullptr);
        return wm;
    }

    /** Runs the check through the source dialogue (Next) and the warning, up to the
        firmware-update window. */
    FirmwareUpdateDialogue* checkUpToTheUpdateWindow()
    {
        ModalDriver driver;
        driver.answer()
            .then ([] (ModalView& v) { EXPECT_TRUE (v.showsText ("2.4.0")) << v.getTexts().joinIntoString (" | ").toStdString(); })
            .click ("Next Button");
        driver.answer()
            .then ([] (ModalView& v) {
                EXPECT_EQ (v.getTitle(), "WARNING");
                EXPECT_TRUE (v.showsText ("PLEASE QUIT ANY APPLICATIONS CURRENTLY USING THE INTERFACE."));
            })
            .click ("OK Button");
        runCheck (driver);
        return manager->getFirmwareUpdateDialogue();
    }

    /** Runs the check with the driver's answers (the feed's download says what it does). */
    void runCheck (ModalDriver& driver)
    {
        testing::internal::CaptureStderr();
        manager->performCheckForFirmwareUpdate();
        EXPECT_TRUE (driver.runUntilAnswered());
        testing::internal::GetCapturedStderr();
    }

    static ModernFirmwareUpdateComponent& contentOf (FirmwareUpdateDialogue& dialogue)
    {
        auto* content = dynamic_cast<ModernFirmwareUpdateComponent*> (dialogue.getContentComponent());
        if (content == nullptr)
            throw std::runtime_error ("no modern firmware-update content");
        return *content;
    }

    /** Clicks Update and waits until the monitor thread has ended. */
    FirmwareUpdateDialogue::State updateAndWait (FirmwareUpdateDialogue& dialogue)
    {
        testsupport::InputInjector input (dialogue);
        input.click (contentOf (dialogue).getUpdateButton());
        testsupport::runMessageLoopUntil ([&] { return ! dialogue.isThreadRunning(); }, 20000);
        testsupport::drainMessageQueue();
        return dialogue.getState();
    }

    /** Clicks the content's OK and answers the closing message; an interface left in its
        firmware mode then cannot be connected again. */
    void closeWithOk (FirmwareUpdateDialogue& dialogue, bool connectionError = false)
    {
        ModalDriver driver;
        driver.answer()
            .then ([] (ModalView& v) {
                EXPECT_EQ (v.getTitle(), "FIRMWARE UPDATE COMPLETE");
                EXPECT_TRUE (v.showsText ("PLEASE REBOOT YOUR LYREL TO APPLY THE FIRMWARE UPDATE."));
            })
            .click ("OK Button");
        if (connectionError)
            driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "CONNECTION ERROR"); }).click ("OK Button");
        auto& ok = contentOf (dialogue).getOkButton();
        ASSERT_TRUE (ok.isVisible());
        testsupport::InputInjector input (dialogue);
        input.click (ok);
        EXPECT_TRUE (driver.runUntilAnswered());
    }

    /** The update check's progress box comes and goes by itself; it is no question to answer. */
    void ignoreProgressBox (ModalDriver& driver)
    {
        auto* progress = manager->getProgressDialogue();
        ASSERT_NE (progress, nullptr);
        ASSERT_NE (progress->getDialogWindow(), nullptr);
        driver.ignore (*progress->getDialogWindow());
    }

    bool lyrelListedInApplicationMode()
    {
        return ! lyrel->isInDfuMode() && devices->getImpl()->getDevice (0x2708, 0x0004).size() == 1;
    }

    juce::MemoryBlock image = firmwareImage();
    testsupport::FakeWebServer server;
    testsupport::TempFolder cache;
    juce::String previousCache;
};
} // namespace

TEST_F (FirmwareFlowTest, ANewerReleaseIsDownloadedFlashedAndTheMixerComesBack)
{
    auto& wm = connectWithMixer();
    auto* dialogue = checkUpToTheUpdateWindow();
    ASSERT_NE (dialogue, nullptr);
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_TRUE (wm.getMixerWindowWasOpen());
    ASSERT_NE (storedGui(), nullptr) << "the settings were saved before the window closed";

    // The window as the user sees it.
    EXPECT_TRUE (dialogue->isShowing());
    EXPECT_EQ (dialogue->getName(), "Update Firmware");
    EXPECT_EQ (dialogue->getWidth(), 400);
    EXPECT_EQ (dialogue->getHeight(), 300);
    EXPECT_FALSE (dialogue->isResizable());
    EXPECT_TRUE (dialogue->isUsingNativeTitleBar());
    EXPECT_EQ (dialogue->getBackgroundColour(), juce::Colour (0xff5b5b5b));
    EXPECT_EQ (dialogue->getState(), FirmwareUpdateDialogue::idle);
    EXPECT_EQ (dialogue->getDesktopWindowStyleFlags()
                   & (juce::ComponentPeer::windowHasCloseButton | juce::ComponentPeer::windowHasMinimiseButton
                      | juce::ComponentPeer::windowHasMaximiseButton | juce::ComponentPeer::windowIsResizable),
               0);

    const mixertest::ScopedEnvironment debugOn (UacLib::debugVariable, "1");
    testing::internal::CaptureStderr();
    EXPECT_EQ (updateAndWait (*dialogue), FirmwareUpdateDialogue::complete);
    const auto debug = testing::internal::GetCapturedStderr();
    EXPECT_NE (debug.find ("Programming..."), std::string::npos) << "a debug line";
    EXPECT_EQ (wm.getInterface(), nullptr) << "released for the update";
    EXPECT_TRUE (wm.getFirmwareUpdateStarted());

    // Every block of the image reached the unit, then the closing empty one.
    const auto blocks = lyrel->getDownloadedBlocks();
    ASSERT_EQ (blocks.size(), 7u);
    for (size_t b = 0; b < 6; ++b)
    {
        const auto offset = b * UsbDfu::blockSize;
        const auto length = std::min<size_t> (UsbDfu::blockSize, image.getSize() - offset);
        auto* bytes = static_cast<const uint8_t*> (image.getData()) + offset;
        EXPECT_EQ (blocks[b].first, b);
        EXPECT_EQ (blocks[b].second, std::vector<uint8_t> (bytes, bytes + length));
    }
    EXPECT_TRUE (blocks[6].second.empty());

    auto& content = contentOf (*dialogue);
    EXPECT_EQ (mixertest::progressBarText (content.getProgressBar()), "COMPLETE");
    EXPECT_DOUBLE_EQ (content.getProgress(), 1.0);
    EXPECT_TRUE (content.getOkButton().isVisible());
    EXPECT_FALSE (content.getCancelButton().isEnabled());

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return lyrelListedInApplicationMode(); }, 5000));
    closeWithOk (*dialogue);
    EXPECT_EQ (wm.getFirmwareUpdateDialogue(), nullptr);
    EXPECT_FALSE (wm.getFirmwareUpdateStarted());
    ASSERT_NE (wm.getInterface(), nullptr) << "connected again";
    ASSERT_NE (wm.getConsoleWindow(), nullptr) << "the mixer window was open before";
    EXPECT_TRUE (wm.getConsoleWindow()->isShowing());
}

TEST_F (FirmwareFlowTest, TheReleaseNumberDecidesWhetherTheSourceDialogueOpens)
{
    struct Case
    {
        const char* name;
        juce::String extra;
        bool feedReachable;
        bool upToDate;
    };
    for (auto c : { Case { "equal release", "\"device_release_number\": 259, ", true, true },
                    Case { "no release number", "", true, true },
                    Case { "older release", "\"device_release_number\": 258, ", true, true },
                    Case { "feed unreachable", "", false, false } })
    {
        SCOPED_TRACE (c.name);
        startBus ({});
        serveFeed (c.extra);
        if (! c.feedReachable)
            server.addRoute ("/products.json", WebReply::withStatus (404));
        auto& wm = connectWithMixer();

        ModalDriver driver;
        if (c.upToDate)
            driver.answer()
                .then ([] (ModalView& v) {
                    EXPECT_EQ (v.getTitle(), "FIRMWARE IS UP TO DATE");
                    EXPECT_TRUE (v.showsText ("YOUR FIRMWARE IS ALREADY UP TO DATE."));
                })
                .click ("OK Button");
        else
            driver.answer().then ([] (ModalView& v) { EXPECT_NE (v.findButton ("Next Button"), nullptr); }).click ("Cancel Button");
        runCheck (driver);
        testsupport::drainMessageQueue();

        // Plain OK ends the check with the mixer untouched; a cancelled source choice brings
        // the mixer back through the window manager's "Show Mixer".
        if (! c.upToDate)
        {
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getConsoleWindow() != nullptr; }, 5000));
        }
        EXPECT_NE (wm.getConsoleWindow(), nullptr);
        EXPECT_EQ (wm.getFirmwareUpdateDialogue(), nullptr);
    }
}

TEST_F (FirmwareFlowTest, CtrlOkOnUpToDateGoesOnAndACancelledSourceReopensOnlyAnOpenMixer)
{
    serveFeed ("\"device_release_number\": 259, ");
    auto& wm = makeManager (true, true);
    wm.deviceAdded (nullptr); // the mixer window stays closed

    {
        ModalDriver driver;
        driver.answer().click ("OK Button", juce::ModifierKeys::ctrlModifier);
        driver.answer().then ([] (ModalView& v) { EXPECT_NE (v.findButton ("Next Button"), nullptr); }).click ("Cancel Button");
        runCheck (driver);
    }
    testsupport::drainMessageQueue();
    EXPECT_FALSE (wm.getMixerWindowWasOpen());
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_EQ (wm.getUpdateSourceDialogue(), nullptr);
    EXPECT_NE (wm.getInterface(), nullptr);

    // Without a connected interface Ctrl-OK ends the check: there is nothing to update.
    unplug (lyrel);
    ModalDriver second;
    second.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "FIRMWARE IS UP TO DATE"); })
        .click ("OK Button", juce::ModifierKeys::ctrlModifier);
    wm.performCheckForFirmwareUpdate();
    EXPECT_TRUE (second.runUntilAnswered());
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
}

TEST_F (FirmwareFlowTest, FailuresEndWithOkAndTheRebootMessage)
{
    enum class Fault { stall, unplug, tamper };
    struct Case
    {
        const char* name;
        Fault fault;
        const char* debugLine;
    };
    for (auto c : { Case { "stall at block 1", Fault::stall, "Firmware update failed" },
                    Case { "unplugged right after Update", Fault::unplug, "Could not find device." },
                    Case { "image changed after its download", Fault::tamper, "Could not load firmware file." } })
    {
        SCOPED_TRACE (c.name);
        startBus ({});
        quickDfu (lyrel);
        auto& wm = connectWithMixer();
        auto* dialogue = checkUpToTheUpdateWindow();
        ASSERT_NE (dialogue, nullptr);
        if (c.fault == Fault::stall)
            changeDfu ([] (auto& b) { b.stallAtBlock = 1; });
        if (c.fault == Fault::tamper)
            juce::File (dialogue->getFirmwarePath()).appendText ("tampered");

        testing::internal::CaptureStderr();
        testsupport::InputInjector input (*dialogue);
        input.click (contentOf (*dialogue).getUpdateButton());
        if (c.fault == Fault::unplug)
            bus->unplug (lyrel);
        testsupport::runMessageLoopUntil ([&] { return ! dialogue->isThreadRunning(); }, 20000);
        testsupport::drainMessageQueue();
        const auto debug = testing::internal::GetCapturedStderr();
        EXPECT_EQ (dialogue->getState(), FirmwareUpdateDialogue::failed);
        EXPECT_NE (debug.find (c.debugLine), std::string::npos) << debug;

        auto& content = contentOf (*dialogue);
        EXPECT_EQ (mixertest::progressBarText (content.getProgressBar()), "FAILED");
        closeWithOk (*dialogue, c.fault == Fault::stall);
        EXPECT_EQ (wm.getFirmwareUpdateDialogue(), nullptr);
        EXPECT_EQ (wm.getConsoleWindow() != nullptr, c.fault == Fault::tamper) << "back only where the unit was left as it was";
    }
}

TEST_F (FirmwareFlowTest, UpdateStartsOnceCancelKeepsTheInterfaceAndEmptyProgressIsIgnored)
{
    auto& wm = connectWithMixer();
    auto* dialogue = checkUpToTheUpdateWindow();
    ASSERT_NE (dialogue, nullptr);
    auto& content = contentOf (*dialogue);

    // Cancel before Update: nothing was released and the mixer comes back.
    testsupport::InputInjector input (*dialogue);
    input.click (content.getCancelButton());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getFirmwareUpdateDialogue() == nullptr; }, 5000));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getConsoleWindow() != nullptr; }, 5000));
    EXPECT_NE (wm.getInterface(), nullptr);
    EXPECT_FALSE (wm.getFirmwareUpdateStarted());
    EXPECT_EQ (lyrel->getDownloadedBlocks().size(), 0u);

    // Update pressed twice: one listener call, one transfer.
    dialogue = checkUpToTheUpdateWindow();
    ASSERT_NE (dialogue, nullptr);
    struct Counter : FirmwareUpdateDialogue::Listener
    {
        int updating = 0;
        void firmwareUpdateClosed() override {}
        void firmwareUpdating() override { ++updating; }
    } counter;
    dialogue->addListener (&counter);
    dialogue->usbDfuProgressUpdate (nullptr, 0, 0); // ignored in any state
    dialogue->updateButtonPressed();
    dialogue->updateButtonPressed();
    EXPECT_EQ (counter.updating, 1);
    dialogue->usbDfuProgressUpdate (nullptr, 5, 0);
    EXPECT_DOUBLE_EQ (contentOf (*dialogue).getProgress(), 0.0);
    testsupport::runMessageLoopUntil ([&] { return ! dialogue->isThreadRunning(); }, 20000);
    testsupport::drainMessageQueue();
    EXPECT_EQ (dialogue->getState(), FirmwareUpdateDialogue::complete);
    EXPECT_EQ (lyrel->getDownloadedBlocks().size(), 7u);
    dialogue->removeListener (&counter);
}

TEST_F (FirmwareFlowTest, DeletingTheDialogueInTheMiddleOfATransferReturnsPromptly)
{
    // A unit that stays off the bus for a minute keeps the transfer going while the program
    // exits, and each of the monitor's steps is as long: a wait that missed the stop request
    // would hold the exit for a minute, so the bound below leaves a slow machine its margin.
    connectWithMixer();
    auto* dialogue = checkUpToTheUpdateWindow();
    ASSERT_NE (dialogue, nullptr);
    changeDfu ([] (auto& b) { b.returnDelayMs = 60000; });
    FirmwareUpdateDialogue::stepMs = 60000;

    testing::internal::CaptureStderr();
    testsupport::InputInjector input (*dialogue);
    input.click (contentOf (*dialogue).getUpdateButton());
    ASSERT_TRUE (dialogue->isThreadRunning());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return dialogue->getState() != FirmwareUpdateDialogue::idle; }, 20000));

    const auto started = juce::Time::getMillisecondCounter();
    manager.reset();
    const auto took = juce::Time::getMillisecondCounter() - started;
    testing::internal::GetCapturedStderr();
    EXPECT_LT (took, 20000u) << "bounded: the monitor thread stops at the request";
}

//==============================================================================
namespace
{
/** The Lyrel as a product that reverts to its factory image before programming. */
struct RevertingDefinition : lyrelProductDefinition
{
    static constexpr int productId = 0x0097;
    int getPID() const override { return productId; }
    juce::String getName() const override { return "lyrel"; }
    bool requiresFirmwareRevert() const override { return true; }
};

} // namespace

TEST_F (FirmwareFlowTest, ARevertFirstMovesNoProgressAndItsEndIsNotTheUpdatesEnd)
{
    static RevertingDefinition reverting;
    ProductDictionary::getInstance()->addDefinition (&reverting);
    SimulatedInterface::Options options;
    options.productId = RevertingDefinition::productId;
    startBus (options);
    quickDfu (lyrel);
    auto& wm = connectWithMixer();
    ASSERT_EQ (wm.getProductDefinition(), &reverting);

    auto* dialogue = checkUpToTheUpdateWindow();
    ASSERT_NE (dialogue, nullptr);
    auto& content = contentOf (*dialogue);

    // Progress while reverting reaches nothing; the revert's own "complete" neither.
    std::vector<double> progressSeen;
    bool completeWhileReverting = false;
    struct Watch : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } watch;
    watch.tick = [&] {
        if (dialogue->getState() == FirmwareUpdateDialogue::reverting)
        {
            progressSeen.push_back (content.getProgress());
            completeWhileReverting |= content.getOkButton().isVisible();
        }
    };
    watch.startTimer (1);

    const mixertest::ScopedEnvironment debugOn (UacLib::debugVariable, "1");
    testing::internal::CaptureStderr();
    EXPECT_EQ (updateAndWait (*dialogue), FirmwareUpdateDialogue::complete);
    const auto debug = testing::internal::GetCapturedStderr();
    watch.stopTimer();
    EXPECT_NE (debug.find ("Restoring to factory image"), std::string::npos);
    EXPECT_EQ (lyrel->getRevertCount(), 1);
    EXPECT_FALSE (completeWhileReverting);
    for (auto p : progressSeen)
        EXPECT_EQ (p, 0.0);
    EXPECT_EQ (mixertest::progressBarText (content.getProgressBar()), "COMPLETE");

    // Directly: a status 5 while reverting and progress then are both ignored.
    FirmwareUpdateDialogue direct ("/nonexistent", nullptr, Style::Modern, true);
    direct.usbDfuStatusUpdate (nullptr, UsbDfu::complete);
    direct.usbDfuProgressUpdate (nullptr, 3, 6);
    EXPECT_FALSE (contentOf (direct).getOkButton().isVisible());
    EXPECT_DOUBLE_EQ (contentOf (direct).getProgress(), 0.0);
    direct.usbDfuStatusUpdate (nullptr, UsbDfu::failed);
    EXPECT_EQ (mixertest::progressBarText (contentOf (direct).getProgressBar()), "FAILED");
}

//==============================================================================
// "Check for Updates" as the user meets it.

TEST_F (FirmwareFlowTest, TheProgramGoesOnWhileTheFeedIsReadOnceAndCancelBringsTheMixerBackAsItWas)
{
    serveFeed ("\"device_release_number\": 260, ", 800);
    server.addRoute ("/lyrel.json", WebReply::text ("{\"version\": \"4.1.2\"}"));
    UpdateManager updates (juce::URL (server.urlFor ("/lyrel.json")), "4.1.2");
    auto& wm = connectWithMixer();
    wm.setUpdateManager (&updates);
    wm.getConsoleWindow()->showPresetName ("Evening");
    const auto title = wm.getConsoleWindow()->getName();
    ASSERT_TRUE (title.startsWith ("Evening - "));
    const auto width = wm.getConsoleWindow()->getWidth();

    // What the message loop does while the firmware feed is read (the slow answer above).
    struct Watch : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } watch;
    bool ranDuringRead = false, progressDuringRead = false, mixerDuringRead = false;
    watch.tick = [&] {
        if (server.getRequestCount ("/products.json") == 1 && wm.getUpdateSourceDialogue() == nullptr && ! ranDuringRead)
        {
            ranDuringRead = true;
            progressDuringRead = wm.getProgressDialogue() != nullptr && wm.getProgressDialogue()->getDialogWindow() != nullptr;
            mixerDuringRead = wm.getConsoleWindow() != nullptr && wm.getConsoleWindow()->isShowing();
        }
    };
    watch.startTimer (20);

    ModalDriver driver;
    driver.answer()
        .then ([&] (ModalView& v) {
            EXPECT_EQ (v.getTitle(), "UPDATE FIRMWARE") << "the source dialogue's window has a name";
            EXPECT_TRUE (v.showsText ("2.4.0"));
            EXPECT_EQ (wm.getProgressDialogue(), nullptr) << "the progress box has gone";
        })
        .click ("Cancel Button");
    testing::internal::CaptureStderr();
    EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
    ignoreProgressBox (driver);
    EXPECT_TRUE (driver.runUntilAnswered (20000));
    testing::internal::GetCapturedStderr();
    watch.stopTimer();

    EXPECT_TRUE (ranDuringRead) << "the message loop ran while the feed was read";
    EXPECT_TRUE (progressDuringRead) << "the progress box stayed up while the feed was read";
    EXPECT_TRUE (mixerDuringRead) << "the mixer stayed until the source dialogue came";
    EXPECT_EQ (server.getRequestCount ("/products.json"), 1) << "one read serves the check and the source dialogue";

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getConsoleWindow() != nullptr; }, 5000));
    EXPECT_EQ (wm.getConsoleWindow()->getName(), title) << "the mixer comes back with its preset's name";
    EXPECT_EQ (wm.getConsoleWindow()->getWidth(), width);
    manager.reset();
}

TEST_F (FirmwareFlowTest, ASoftwareCheckThatCannotReachItsServerSaysSoAndTheFirmwareCheckGoesOn)
{
    struct Case
    {
        const char* feed;
        bool failed;
        const char* contacting;
        const char* says;
    };
    server.addRoute ("/lyrel.json", WebReply::text ("{\"version\": \"4.1.2\"}"));
    server.addRoute ("/broken.json", WebReply::text ("not json"));
    // The box names the server the check tried, not the maker's: here the software feed lies
    // on another host than the firmware feed.
    for (auto c : { Case { "http://localhost:9/lyrel.json", true, "CONTACTING LOCALHOST AND 127.0.0.1 FOR AVAILABLE UPDATES.",
                           "LYREL COULD NOT REACH LOCALHOST TO LOOK FOR A NEWER VERSION" },
                    Case { "/broken.json", true, "CONTACTING 127.0.0.1 FOR AVAILABLE UPDATES.", "127.0.0.1 ANSWERED, BUT ITS ANSWER" },
                    Case { "/lyrel.json", false, "CONTACTING 127.0.0.1 FOR AVAILABLE UPDATES.", nullptr } })
    {
        SCOPED_TRACE (c.feed);
        startBus ({});
        serveFeed ("\"device_release_number\": 259, ");
        const auto feed = juce::String (c.feed).startsWith ("/") ? server.urlFor (c.feed) : juce::String (c.feed);
        UpdateManager updates (juce::URL (feed), "4.1.2");
        auto& wm = connectWithMixer();
        wm.setUpdateManager (&updates);

        ModalDriver driver;
        if (c.failed)
            driver.answer()
                .then ([&] (ModalView& v) {
                    EXPECT_EQ (v.getTitle(), "UPDATE CHECK FAILED");
                    EXPECT_EQ (wm.getProgressDialogue(), nullptr) << "after the progress box";
                    const auto texts = v.getTexts().joinIntoString (" | ");
                    EXPECT_TRUE (texts.contains (c.says)) << texts;
                    EXPECT_FALSE (texts.contains ("MARQUEN.COM")) << texts;
                })
                .click ("OK Button");
        driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "FIRMWARE IS UP TO DATE"); }).click ("OK Button");
        testing::internal::CaptureStderr();
        EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
        ASSERT_NE (wm.getProgressDialogue(), nullptr);
        EXPECT_EQ (wm.getProgressDialogue()->getMessage().toUpperCase(), juce::String (c.contacting));
        ignoreProgressBox (driver);
        EXPECT_TRUE (driver.runUntilAnswered (20000));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ (wm.getProgressDialogue(), nullptr);
        manager.reset();
    }
}


TEST_F (FirmwareFlowTest, AnAnswerThatCannotBeUsedIsToldApartFromNoAnswerInBothSteps)
{
    const auto cutShort = [] (const juce::String& text, int announced) {
        auto reply = WebReply::text (text);
        reply.announcedLength = announced;
        return reply;
    };
    const char binary[] = { '\0', '\xff', '\xfe', '{', '\x01', '\x80', '}' };
    const juce::MemoryBlock garbage (binary, sizeof (binary));
    // The server that answered, or was not reached, is named: the fake server's, not the maker's.
    const char* const unusable = "127.0.0.1 ANSWERED, BUT ITS ANSWER COULD NOT BE USED";
    const char* const unreached = "COULD NOT REACH 127.0.0.1";
    struct Case
    {
        const char* name;
        WebReply software, firmware;
        const char* says;
        const char* besideWeb;
    };
    for (const auto& c : { Case { "malformed, after a while", WebReply::text ("{\"version\": 4.1.3").withDelay (1500),
                                  WebReply::text ("{ \"products\": [ { \"name\": ").withDelay (1500), unusable, "Answer unusable" },
                           Case { "cut short", cutShort ("{\"version\": \"4.1", 40), cutShort ("{ \"products\": [", 60), unusable,
                                  "Answer unusable" },
                           Case { "binary", WebReply::bytes (garbage), WebReply::bytes (garbage), unusable, "Answer unusable" },
                           Case { "empty", WebReply::text (""), WebReply::text (""), unusable, "Answer unusable" },
                           Case { "no version, no products", WebReply::text ("{\"notes\": \"https://www.marquen.com\"}"),
                                  WebReply::text ("{\"items\": []}"), unusable, "Answer unusable" },
                           // A failure status is an answer, named by its status.
                           Case { "not found", WebReply::withStatus (404), WebReply::withStatus (404),
                                  "127.0.0.1 ANSWERED WITH STATUS 404, BUT ITS ANSWER COULD NOT BE USED", "Answer unusable\n(status 404)" },
                           Case { "unavailable", WebReply::withStatus (503), WebReply::withStatus (503),
                                  "127.0.0.1 ANSWERED WITH STATUS 503, BUT ITS ANSWER COULD NOT BE USED", "Answer unusable\n(status 503)" },
                           Case { "no answer", WebReply::closed(), WebReply::closed(), unreached, "Server not reached" } })
    {
        SCOPED_TRACE (c.name);
        startBus ({});
        server.addRoute ("/lyrel.json", c.software);
        server.addRoute ("/products.json", c.firmware);
        UpdateManager updates (juce::URL (server.urlFor ("/lyrel.json")), "4.1.2");
        auto& wm = connectWithMixer();
        wm.setUpdateManager (&updates);

        ModalDriver driver;
        driver.answer()
            .then ([&] (ModalView& v) {
                EXPECT_EQ (v.getTitle(), "UPDATE CHECK FAILED");
                const auto texts = v.getTexts().joinIntoString (" | ");
                EXPECT_TRUE (texts.contains (c.says)) << texts;
            })
            .click ("OK Button");
        // Without a release the firmware step is offered, its web option standing down.
        driver.answer()
            .then ([&] (ModalView& v) {
                auto* web = v.findButton ("Web Option");
                ASSERT_NE (web, nullptr);
                EXPECT_FALSE (web->isEnabled());
                EXPECT_TRUE (v.showsText (c.besideWeb)) << v.getTexts().joinIntoString (" | ");
            })
            .click ("Cancel Button");
        testing::internal::CaptureStderr();
        EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
        ignoreProgressBox (driver);
        EXPECT_TRUE (driver.runUntilAnswered (20000));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getConsoleWindow() != nullptr; }, 5000));
        manager.reset();
    }
}

//==============================================================================
// Update servers that accept the connection and never answer.

namespace
{
/** Which feed's server never answers: the program's own (software) or the firmware's. */
enum class Silent
{
    softwareFeed,
    firmwareFeed
};

const char* nameOf (Silent which)
{
    return which == Silent::softwareFeed ? "software feed silent" : "firmware feed silent";
}
} // namespace

TEST_F (FirmwareFlowTest, WhileAServerNeverAnswersTheProgramStaysLiveAndCancelEndsTheCheck)
{
    server.addRoute ("/lyrel.json", WebReply::text ("{\"version\": \"4.1.2\"}"));
    server.addRoute ("/silent.json", WebReply::text ("{}").withDelay (600000));
    for (auto which : { Silent::softwareFeed, Silent::firmwareFeed })
    {
        SCOPED_TRACE (nameOf (which));
        startBus ({});
        serveFeed ("\"device_release_number\": 259, ");
        const auto silent = server.urlFor ("/silent.json");
        if (which == Silent::firmwareFeed)
            MarquenUpdate::setUpdateServerURL (silent);
        UpdateManager updates (juce::URL (which == Silent::softwareFeed ? silent : server.urlFor ("/lyrel.json")), "4.1.2");
        auto& wm = connectWithMixer();
        wm.setUpdateManager (&updates);
        const auto silentBefore = server.getRequestCount ("/silent.json");

        EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return server.getRequestCount ("/silent.json") > silentBefore; }));

        // The server holds the check; the program's messages and timers go on meanwhile.
        bool posted = false, ticked = false;
        juce::MessageManager::callAsync ([&] { posted = true; });
        struct Tick : juce::Timer
        {
            bool* flag;
            void timerCallback() override { *flag = true; stopTimer(); }
        } tick;
        tick.flag = &ticked;
        tick.startTimer (10);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return posted && ticked; }));
        EXPECT_NE (wm.getConsoleWindow(), nullptr) << "the mixer stays while the feed is read";
        ASSERT_NE (wm.getProgressDialogue(), nullptr);
        auto* box = wm.getProgressDialogue()->getDialogWindow();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->isShowing());

        // The box's Cancel, as the user clicks it.
        auto* content = dynamic_cast<ModernGenericProgressComponent*> (wm.getProgressDialogue()->getContent());
        ASSERT_NE (content, nullptr);
        ASSERT_TRUE (content->getCancelButton().isShowing()) << "the box offers a Cancel";
        testsupport::InputInjector input (*box);
        input.click (content->getCancelButton());
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getProgressDialogue() == nullptr; }, 5000));

        // Nothing of the check follows: no failure notice, no firmware step.
        testsupport::runMessageLoopFor (300);
        EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
        EXPECT_EQ (wm.getUpdateSourceDialogue(), nullptr);
        EXPECT_NE (wm.getConsoleWindow(), nullptr);
        EXPECT_EQ (updates.getStatus(), UpdateManager::noUpdate);
        manager.reset();
    }
}

// Each hold lasts longer than any Cancel or quit takes, and lets go before the read would give
// up by itself: a read still held when they are over was not waited for.
constexpr int holdMs = 8000;

/** Checks for updates with each feed in turn held in each way, and hands each case over once
    its read is under way: the window manager, the held read and the update manager, which the
    case may end. */
class HeldFeedTest : public FirmwareFlowTest
{
protected:
    void forEachHeldFeedRead (const std::function<void (WindowManager&, HeldRead&, std::unique_ptr<UpdateManager>&)>& then)
    {
        server.addRoute ("/lyrel.json", WebReply::text ("{\"version\": \"4.1.2\"}"));
        // Each abandoned read says so when it ends, which may be after its case.
        testing::internal::CaptureStderr();
        for (auto which : { Silent::softwareFeed, Silent::firmwareFeed })
            for (auto how : { Hold::setUp, Hold::silence, Hold::trickle })
            {
                SCOPED_TRACE (juce::String (nameOf (which)) + ", " + nameOf (how));
                startBus ({});
                serveFeed ("\"device_release_number\": 259, ");
                HeldRead held (how, holdMs, server);
                if (which == Silent::firmwareFeed)
                    MarquenUpdate::setUpdateServerURL (held.urlFor ("/products.json"));
                auto updates = std::make_unique<UpdateManager> (
                    juce::URL (which == Silent::softwareFeed ? held.urlFor ("/lyrel.json") : server.urlFor ("/lyrel.json")), "4.1.2");
                auto& wm = connectWithMixer();
                wm.setUpdateManager (updates.get());

                // No box of the check may come: one that does fails the case.
                ModalDriver driver;
                EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
                ignoreProgressBox (driver);
                if (testsupport::runMessageLoopUntil ([&] { return held.hasStarted(); }))
                    then (wm, held, updates);
                else
                    ADD_FAILURE() << "the read did not start";
                manager.reset();
            }
        testing::internal::GetCapturedStderr();
    }
};

TEST_F (HeldFeedTest, CancelDoesNotWaitForAFeedReadHeldInItsSetUpOrByItsServer)
{
    forEachHeldFeedRead ([] (WindowManager& wm, HeldRead& held, std::unique_ptr<UpdateManager>&)
    {
        ASSERT_NE (wm.getProgressDialogue(), nullptr);
        auto* box = wm.getProgressDialogue()->getDialogWindow();
        auto* content = dynamic_cast<ModernGenericProgressComponent*> (wm.getProgressDialogue()->getContent());
        ASSERT_NE (box, nullptr);
        ASSERT_NE (content, nullptr);

        testsupport::InputInjector input (*box);
        input.click (content->getCancelButton());
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getProgressDialogue() == nullptr; }, 5000));
        EXPECT_TRUE (held.isHolding()) << "the check's end waited for the read";
        EXPECT_EQ (ModalDriver::getTopModal(), nullptr) << "nothing of the check follows";
    });
}

TEST_F (HeldFeedTest, QuittingWhileAFeedReadIsHeldDoesNotWaitForIt)
{
    forEachHeldFeedRead ([this] (WindowManager&, HeldRead& held, std::unique_ptr<UpdateManager>& updates)
    {
        ASSERT_TRUE (held.isHolding());

        // The application's shutdown: the window manager goes, then the update manager.
        manager.reset();
        updates.reset();
        EXPECT_TRUE (held.isHolding()) << "the end of the program waited for the read";
    });
}

TEST_F (FirmwareFlowTest, CancelEndsTheImageDownloadAfterNextAtOnce)
{
    for (auto how : { Hold::setUp, Hold::silence, Hold::trickle })
    {
        SCOPED_TRACE (nameOf (how));
        startBus ({});
        HeldRead held (how, holdMs, server);
        serveFeed ("\"device_release_number\": 260, ", 0, held.urlFor ("/image/lyrel-2.4.0.bin"));
        auto& wm = connectWithMixer();

        // The source dialogue's Cancel, clicked as the user does once the download is under way.
        Later cancelLater;
        bool cancelled = false, heldAtCancel = false;
        ModalDriver driver;
        driver.answer()
            .then ([&] (ModalView& v) {
                juce::Component::SafePointer<juce::Component> dialog (ModalDriver::getTopModal());
                juce::Component::SafePointer<juce::Button> cancel (v.findButton ("Cancel Button"));
                ASSERT_NE (cancel.getComponent(), nullptr);
                cancelLater.step = [&, dialog, cancel] {
                    if (! held.hasStarted() || dialog == nullptr || cancel == nullptr)
                        return false;
                    testsupport::InputInjector input (*dialog);
                    input.click (*cancel);
                    cancelled = true;
                    heldAtCancel = held.isHolding();
                    return true;
                };
                cancelLater.start();
            })
            .click ("Next Button");
        runCheck (driver);
        cancelLater.stopTimer();

        EXPECT_TRUE (cancelled);
        EXPECT_TRUE (heldAtCancel) << "Cancel waited for the download";
        EXPECT_TRUE (held.isHolding()) << "the firmware step waited for the download to end";
        EXPECT_EQ (wm.getFirmwareUpdateDialogue(), nullptr);
        EXPECT_EQ (wm.getUpdateSourceDialogue(), nullptr);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getConsoleWindow() != nullptr; }, 5000))
            << "the mixer comes back as after any cancelled choice";
        manager.reset();
    }
}

TEST_F (FirmwareFlowTest, QuittingDuringTheImageDownloadAfterNextDoesNotWaitForIt)
{
    // The program's quit ends the message loop for good: this test runs alone. The abandoned
    // download says so when it ends, after the hold.
    testing::internal::CaptureStderr();
    {
        HeldRead held (Hold::setUp, holdMs, server);
        serveFeed ("\"device_release_number\": 260, ", 0, held.urlFor ("/image/lyrel-2.4.0.bin"));
        connectWithMixer();

        Later quitLater;
        quitLater.step = [&] {
            if (! held.hasStarted())
                return false;
            commands.invokeDirectly (WindowManager::quitCommand, false);
            return true;
        };
        bool nextReturned = false;
        ModalDriver driver;
        driver.answer()
            .then ([&] (ModalView&) { quitLater.start(); })
            .click ("Next Button")
            .then ([&] (ModalView&) { nextReturned = true; });
        manager->performCheckForFirmwareUpdate();
        // Once the program quits, the message loop dispatches nothing more: only the flags tell.
        testsupport::runMessageLoopUntil ([&] { return nextReturned; }, 30000);
        quitLater.stopTimer();
        EXPECT_TRUE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
        EXPECT_TRUE (nextReturned);
        EXPECT_TRUE (held.isHolding()) << "the quit waited for the download";
        manager.reset();
        EXPECT_TRUE (held.isHolding()) << "the end of the program waited for the download";

        // The firmware step had closed the mixer window for a while: the next start shows it
        // as the user had it, not the tray icon alone.
        const auto gui = storedGui();
        ASSERT_NE (gui, nullptr);
        EXPECT_TRUE (gui->getBoolAttribute ("window-open")) << gui->toString();
    }
    testing::internal::GetCapturedStderr();
}

TEST_F (FirmwareFlowTest, CancelEndsTheUsersCheckAndLeavesTheOneStartedAtLaunchGoing)
{
    // The feed answers (a newer version) only once the user's check has been cancelled.
    auto answer = std::make_shared<juce::WaitableEvent> (true);
    struct Release
    {
        std::shared_ptr<juce::WaitableEvent> event;
        ~Release() { event->signal(); }
    } const release { answer };
    server.addRoute ("GET", "/lyrel.json", {}, [answer] (const testsupport::WebRequestRecord&) {
        answer->wait (20000);
        return WebReply::text ("{\"version\": \"4.1.3\", \"notes\": \"https://www.marquen.com/lyrel\"}");
    });
    UpdateManager updates (juce::URL (server.urlFor ("/lyrel.json")), "4.1.2");
    auto& wm = connectWithMixer();
    wm.setUpdateManager (&updates);
    updates.startBackgroundCheck(); // as at launch
    ASSERT_TRUE (server.waitForRequests (1));

    EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return server.getRequestCount ("/lyrel.json") == 2; }));
    ASSERT_NE (wm.getProgressDialogue(), nullptr);
    auto* content = dynamic_cast<ModernGenericProgressComponent*> (wm.getProgressDialogue()->getContent());
    ASSERT_NE (content, nullptr);
    testsupport::InputInjector input (*wm.getProgressDialogue()->getDialogWindow());
    input.click (content->getCancelButton());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getProgressDialogue() == nullptr; }, 5000));
    EXPECT_EQ (updates.getStatus(), UpdateManager::pending) << "the launch's check still reads";

    // The launch's check still answers, and shows the newer version as it always does.
    ModalDriver driver;
    driver.answer()
        .then ([] (ModalView& v) { EXPECT_TRUE (v.getTexts().joinIntoString (" ").contains ("4.1.3")) << v.getTexts().joinIntoString (" "); })
        .click ("Later Button");
    answer->signal();
    EXPECT_TRUE (driver.runUntilAnswered (20000));
    EXPECT_EQ (updates.getStatus(), UpdateManager::updateAvailable);
    EXPECT_EQ (wm.getUpdateSourceDialogue(), nullptr) << "the cancelled check did not go on";
    manager.reset();
}

TEST_F (FirmwareFlowTest, AskingAgainWhileACheckRunsBringsThatCheckForward)
{
    server.addRoute ("/silent.json", WebReply::text ("{}").withDelay (600000));
    UpdateManager updates (juce::URL (server.urlFor ("/silent.json")), "4.1.2");
    auto& wm = connectWithMixer();
    wm.setUpdateManager (&updates);

    EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return server.getRequestCount ("/silent.json") == 1; }));
    auto* progress = wm.getProgressDialogue();
    ASSERT_NE (progress, nullptr);
    auto* box = progress->getDialogWindow();
    ASSERT_NE (box, nullptr);

    juce::ApplicationCommandInfo info (WindowManager::checkForUpdatesCommand);
    wm.getCommandInfo (WindowManager::checkForUpdatesCommand, info);
    EXPECT_FALSE (info.flags & juce::ApplicationCommandInfo::isDisabled) << "asking again is allowed";
    EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
    testsupport::runMessageLoopFor (300);

    EXPECT_EQ (server.getRequestCount ("/silent.json"), 1) << "no second check";
    EXPECT_EQ (wm.getProgressDialogue(), progress);
    EXPECT_EQ (progress->getDialogWindow(), box);
    EXPECT_TRUE (box->isShowing());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1) << "one progress box";
    manager.reset();
}

//==============================================================================
// A firmware step that cannot go on says why.

TEST_F (FirmwareFlowTest, AnUnusableWebOptionSaysWhyBesideIt)
{
    struct Case
    {
        const char* name;
        WebReply feed;
        const char* shown;
    };
    for (const auto& c : { Case { "server fails", WebReply::withStatus (500), "Answer unusable\n(status 500)" },
                           Case { "server closes", WebReply::closed(), "Server not reached" },
                           Case { "product not listed", WebReply::text ("{ \"products\": [] }"), "No firmware listed" } })
    {
        SCOPED_TRACE (c.name);
        startBus ({});
        server.addRoute ("/products.json", c.feed);
        connectWithMixer();

        ModalDriver driver;
        driver.answer()
            .then ([&] (ModalView& v) {
                auto* web = v.findButton ("Web Option");
                ASSERT_NE (web, nullptr);
                EXPECT_FALSE (web->isEnabled());
                EXPECT_TRUE (v.showsText (c.shown)) << v.getTexts().joinIntoString (" | ");
            })
            .click ("Cancel Button");
        runCheck (driver);
        manager.reset();
    }
}

TEST_F (FirmwareFlowTest, NextThatChoosesNoFirmwareSaysWhy)
{
    struct Case
    {
        const char* name;
        WebReply served;
        juce::String typed; // with the file option; empty keeps the web option
        bool fileOption;
        juce::StringArray says;
        juce::StringArray neverSays = {};
        bool storeBlocked = false;
    };
    const auto folder = cache.getFolder().getFullPathName();
    // A pipe named as the file: whoever opens it to read waits for a writer, which the watch
    // ends so that the test fails instead of hanging.
    mixertest::PipeWatch pipes;
    const auto pipe = cache.getFolder().getChildFile ("pipe.bin");
    ASSERT_TRUE (pipes.make (pipe));
    // The image's store, where a file stands in the way of its folder (for root too).
    const auto store = cache.getFolder().getChildFile ("Marquen");
    const auto garbled = [this] {
        auto copy = image;
        static_cast<uint8_t*> (copy.getData())[0] ^= 0xff;
        return WebReply::bytes (copy);
    }();
    // The server that answered, or went, is named: the fake server's, not the maker's.
    for (const auto& c : { Case { "the image's server answers 404", WebReply::withStatus (404), {}, false,
                                  { "COULD NOT BE DOWNLOADED: 127.0.0.1 ANSWERED WITH STATUS 404" }, { "INTERNET", "MARQUEN.COM" } },
                           Case { "the server goes", WebReply::closed(), {}, false,
                                  { "COULD NOT BE DOWNLOADED FROM 127.0.0.1", "CHECK THE INTERNET CONNECTION" }, { "MARQUEN.COM" } },
                           Case { "another image than announced", garbled, {}, false, { "NOT THE FILE THE SERVER ANNOUNCED" } },
                           Case { "the image cannot be stored", WebReply::bytes (image), {}, false,
                                  { "THE DOWNLOADED FIRMWARE COULD NOT BE STORED:",
                                    store.getFullPathName() + ": a file of this name is in the way" },
                                  { "INTERNET" }, true },
                           Case { "empty file field", WebReply::bytes (image), {}, true, { "NO FIRMWARE FILE WAS CHOSEN" } },
                           Case { "a relative path", WebReply::bytes (image), "firmware.bin", true, { "FULL PATH" } },
                           Case { "a folder", WebReply::bytes (image), folder, true, { "DOES NOT EXIST, OR IS A FOLDER" } },
                           Case { "a missing file", WebReply::bytes (image), folder + "/none.bin", true,
                                  { "DOES NOT EXIST, OR IS A FOLDER" } },
                           Case { "a named pipe", WebReply::bytes (image), pipe.getFullPathName(), true,
                                  { "THE FIRMWARE FILE NAMED IN THE FIELD IS NOT A FILE:", pipe.getFullPathName() + ": a named pipe, not a file" },
                                  { "DOES NOT EXIST" } } })
    {
        SCOPED_TRACE (c.name);
        startBus ({});
        serveFeed ("\"device_release_number\": 260, ");
        server.addRoute ("/image/lyrel-2.4.0.bin", c.served);
        store.deleteRecursively();
        if (c.storeBlocked)
        {
            ASSERT_TRUE (store.replaceWithText ("in the way"));
        }
        auto& wm = connectWithMixer();

        ModalDriver driver;
        auto& source = driver.answer();
        if (c.fileOption)
            source.click ("File Option");
        if (c.typed.isNotEmpty())
            source.typeInto ("new text editor", c.typed);
        source.click ("Next Button");
        juce::String message;
        driver.answer()
            .then ([&] (ModalView& v) {
                EXPECT_EQ (v.getTitle(), "FIRMWARE NOT UPDATED");
                message = v.getTexts().joinIntoString (" | ");
            })
            .click ("OK Button");
        runCheck (driver);
        for (const auto& said : c.says)
            EXPECT_TRUE (message.contains (said)) << message;
        for (const auto& never : c.neverSays)
            EXPECT_FALSE (message.contains (never)) << message;
        EXPECT_EQ (wm.getFirmwareUpdateDialogue(), nullptr);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getConsoleWindow() != nullptr; }, 5000))
            << "the mixer comes back as after a cancelled choice";
        manager.reset();
    }
    EXPECT_FALSE (pipes.someoneWaited()) << "the firmware step opened the pipe and waited on it";
}

TEST_F (FirmwareFlowTest, WhatGoesOnIsWhatTheSourceDialogueShowsChosenWhenAFileIsPickedDuringTheDownload)
{
    // A firmware file of the user's own, unlike the feed's image.
    juce::MemoryBlock mine (3 * UsbDfu::blockSize + 7);
    for (size_t i = 0; i < mine.getSize(); ++i)
        static_cast<uint8_t*> (mine.getData())[i] = (uint8_t) (i * 7 + 3);
    const auto mineFile = cache.getFolder().getChildFile ("mine.bin");
    ASSERT_TRUE (mineFile.replaceWithData (mine.getData(), mine.getSize()));

    for (const bool downloadEnds : { true, false })
    {
        SCOPED_TRACE (downloadEnds ? "the download ends" : "the download fails");
        startBus ({});
        quickDfu (lyrel);
        // The image is held until the user has done what they do during the download.
        auto release = std::make_shared<juce::WaitableEvent> (true);
        struct Release
        {
            std::shared_ptr<juce::WaitableEvent> event;
            ~Release() { event->signal(); }
        } const releaseAtEnd { release };
        server.addRoute ("GET", "/image/lyrel-2.4.0.bin", {}, [release, downloadEnds, served = image] (const testsupport::WebRequestRecord&) {
            release->wait (20000);
            return downloadEnds ? WebReply::bytes (served) : WebReply::withStatus (404);
        });
        auto& wm = connectWithMixer();

        // What the dialogue shows while the image downloads, and once the user has tried to
        // pick a file: the file option and its path, or the web option.
        juce::String labelDuring;
        bool nextEnabledDuring = true, tried = false, fileShownChosen = false;
        juce::String pathShown, failure;
        {
            Later user;
            ModalDriver driver;
            driver.answer()
                .then ([&] (ModalView& v) {
                    juce::Component::SafePointer<juce::Component> dialog (&v.getComponent());
                    ASSERT_NE (wm.getUpdateSourceDialogue(), nullptr);
                    juce::Component::SafePointer<ModernUpdateSourceComponent> content (
                        dynamic_cast<ModernUpdateSourceComponent*> (wm.getUpdateSourceDialogue()->getContent()));
                    ASSERT_NE (content.getComponent(), nullptr);
                    EXPECT_TRUE (content->getWebOption().getToggleState());
                    user.step = [&, dialog, content] {
                        // A chooser's modal loop runs timers again, this one too: the user acts once.
                        if (tried)
                            return true;
                        if (server.getRequestCount ("/image/lyrel-2.4.0.bin") < 1 || dialog == nullptr || content == nullptr)
                            return false;
                        tried = true;
                        labelDuring = content->getVersionLabel().getText();
                        nextEnabledDuring = content->getNextButton().isEnabled();
                        // Browse, and the file picked in the chooser where one comes.
                        testsupport::InputInjector input (*dialog);
                        if (content->getBrowseButton().isEnabled())
                            driver.answer().pickFile (mineFile);
                        input.click (content->getBrowseButton());
                        if (content != nullptr)
                            input.click (content->getFileOption());
                        if (content != nullptr)
                        {
                            fileShownChosen = content->getFileOption().getToggleState();
                            pathShown = content->getPathEditor().getText();
                        }
                        // What comes once the download is over.
                        if (downloadEnds)
                            driver.answer().then ([] (ModalView& w) { EXPECT_EQ (w.getTitle(), "WARNING"); }).click ("OK Button");
                        else
                            driver.answer()
                                .then ([&] (ModalView& w) {
                                    EXPECT_EQ (w.getTitle(), "FIRMWARE NOT UPDATED");
                                    failure = w.getTexts().joinIntoString (" | ");
                                })
                                .click ("OK Button");
                        release->signal();
                        return true;
                    };
                    user.start();
                })
                .click ("Next Button");
            runCheck (driver);
            user.stopTimer();
        }
        ASSERT_TRUE (tried);

        EXPECT_EQ (labelDuring, "Downloading...") << "the dialogue shows that the image downloads";
        EXPECT_FALSE (nextEnabledDuring);
        EXPECT_FALSE (fileShownChosen) << "the choice changed during the download to " << pathShown;

        if (! downloadEnds)
        {
            // The box speaks of what the dialogue shows chosen.
            EXPECT_TRUE (failure.contains (fileShownChosen ? "DOES NOT EXIST" : "COULD NOT BE DOWNLOADED")) << failure;
            EXPECT_FALSE (mineFile.existsAsFile() && pathShown == mineFile.getFullPathName() && failure.contains ("DOES NOT EXIST"))
                << "a file that exists is said not to: " << failure;
            EXPECT_EQ (wm.getFirmwareUpdateDialogue(), nullptr);
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getConsoleWindow() != nullptr; }, 5000));
            manager.reset();
            continue;
        }

        // What reaches the unit is what was shown chosen.
        auto* dialogue = wm.getFirmwareUpdateDialogue();
        ASSERT_NE (dialogue, nullptr);
        EXPECT_EQ (updateAndWait (*dialogue), FirmwareUpdateDialogue::complete);
        juce::MemoryBlock flashed;
        for (const auto& block : lyrel->getDownloadedBlocks())
            flashed.append (block.second.data(), block.second.size());
        const auto& expected = fileShownChosen && pathShown == mineFile.getFullPathName() ? mine : image;
        EXPECT_TRUE (flashed == expected) << flashed.getSize() << " bytes flashed where " << expected.getSize()
                                          << " were shown chosen";
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return lyrelListedInApplicationMode(); }, 5000));
        closeWithOk (*dialogue);
        manager.reset();
    }
}

//==============================================================================
// While the firmware step or another box of the program is up.

namespace
{
/** The texts of the menu's items that show disabled, in order (sub-menus left out). */
juce::StringArray greyedItems (const juce::PopupMenu& menu)
{
    juce::StringArray greyed;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (const auto& item = it.getItem(); ! item.isSeparator && item.subMenu == nullptr && ! item.isEnabled)
            greyed.add (item.text);
    return greyed;
}

/** Takes the quit command ahead of the window manager and notes it, so that the test's
    message loop goes on; every other command goes on to the window manager. */
struct QuitRecorder : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* next = nullptr;
    int quits = 0;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return next; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (WindowManager::quitCommand); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        if (id == WindowManager::quitCommand)
            info.setInfo ("Quit", "Quit.", "General", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        if (info.commandID != WindowManager::quitCommand)
            return false;
        ++quits;
        return true;
    }
};
/** The framework's standard quit command with its key (Ctrl+Q), as the application object
    offers it; notes whether it was performed. */
struct FrameworkQuit : juce::ApplicationCommandTarget
{
    int performed = 0;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (juce::StandardApplicationCommandIDs::quit); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        if (id != juce::StandardApplicationCommandIDs::quit)
            return;
        info.setInfo ("Quit", "Quits the application", "Application", 0);
        info.addDefaultKeypress ('q', juce::ModifierKeys::commandModifier);
    }
    bool perform (const InvocationInfo& info) override
    {
        if (info.commandID != juce::StandardApplicationCommandIDs::quit)
            return false;
        ++performed;
        return true;
    }
};
} // namespace

TEST_F (FirmwareFlowTest, WhileABoxIsUpTheTrayMenuGreysWhatCannotActThenAndQuitStays)
{
    serveFeed ("\"device_release_number\": 260, ");
    auto& wm = makeManager (true, true);
    wm.deviceAdded (nullptr); // the first start: the mixer window stays closed
    auto* tray = wm.getTrayIcon();
    ASSERT_NE (tray, nullptr);
    ASSERT_EQ (greyedItems (tray->buildMenu()).joinIntoString (", "), "") << "nothing is up: every item can act";

    struct Case
    {
        const char* box;
        std::function<void()> open;
        const char* answer;
        const char* greyed;
    };
    const Case cases[] = {
        // The flow keeps the mixer closed, and the check runs already, with no box of its own.
        { "the firmware step", [&] { wm.performCheckForFirmwareUpdate(); }, "Cancel Button", "Show Mixer, Check for Updates" },
        // The mixer is asked for already.
        { "the question before the software mixer takes over", [&] { wm.showMixer(); }, "Cancel Button", "Show Mixer" },
        // Whatever the menu offers can act above it.
        { "the About box", [&] { commands.invokeDirectly (WindowManager::aboutCommand, false); }, "OK Button", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.box);
        juce::String greyed;
        ModalDriver driver;
        driver.answer().then ([&] (ModalView&) { greyed = greyedItems (tray->buildMenu()).joinIntoString (", "); }).click (c.answer);
        testing::internal::CaptureStderr();
        c.open();
        EXPECT_TRUE (driver.runUntilAnswered (20000));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ (greyed, c.greyed);
        testsupport::drainMessageQueue();
        EXPECT_EQ (greyedItems (tray->buildMenu()).joinIntoString (", "), "") << "once the box has gone";
    }
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
}

TEST_F (FirmwareFlowTest, CtrlQInTheFirmwareStepQuits)
{
    // The framework's own quit command, which the application registers first, has the same
    // key; it asks the application, which ignores it while a box is up.
    FrameworkQuit framework;
    commands.registerAllCommandsForTarget (&framework);
    auto& wm = connectWithMixer();
    QuitRecorder recorder;
    recorder.next = &wm;
    commands.setFirstCommandTarget (&recorder);

    ModalDriver driver;
    int quitsInTheStep = -1;
    driver.answer()
        .then ([&] (ModalView& v) {
            ASSERT_NE (v.findButton ("Next Button"), nullptr) << "the firmware step";
            v.pressKey (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));
            testsupport::drainMessageQueue();
            quitsInTheStep = recorder.quits;
        })
        .click ("Cancel Button");
    runCheck (driver);
    EXPECT_EQ (quitsInTheStep, 1);
    EXPECT_EQ (framework.performed, 0);
    commands.setFirstCommandTarget (&wm);
    manager.reset();
}

TEST_F (FirmwareFlowTest, TheTrayMenusQuitWithTheFirmwareStepOpenEndsItAsItsCancelDoesAndKeepsTheWindowOpenInTheState)
{
    // The program's quit ends the message loop for good: this test runs alone.
    auto& wm = connectWithMixer();
    bool stepShown = false;
    ModalDriver driver;
    driver.answer().then ([&] (ModalView& v) {
        ASSERT_NE (v.findButton ("Next Button"), nullptr) << "the firmware step";
        stepShown = true;
        // As the tray menu's Quit: invoked once the menu has gone, from the message loop.
        commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (WindowManager::quitCommand), true);
    });
    testing::internal::CaptureStderr();
    juce::MessageManager::callAsync ([&] { wm.performCheckForFirmwareUpdate(); });
    // Once the program quits, the message loop dispatches nothing more: only the flags tell.
    const bool stepEnded = testsupport::runMessageLoopUntil ([&] { return stepShown && wm.getUpdateSourceDialogue() == nullptr; }, 20000);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_TRUE (stepEnded) << "the step ended with the program's loop";
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr) << "its box went, as with Cancel";
    EXPECT_EQ (wm.getFirmwareUpdateDialogue(), nullptr) << "nothing of the update goes on";
    EXPECT_NE (wm.getInterface(), nullptr) << "the interface is kept, as after Cancel";

    // The step had closed the mixer window for a while: the next start shows it as the user had it.
    manager.reset();
    const auto gui = storedGui();
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->getBoolAttribute ("window-open")) << gui->toString();
}
