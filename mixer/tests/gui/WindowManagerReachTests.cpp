#include "WindowManagerFixture.h"

#include <testsupport/DesktopSession.h>
#include <testsupport/XWindows.h>

using namespace wmtest;

namespace
{
bool noticeShows (WindowManager& wm)
{
    auto* notice = wm.getNoInterfaceNotice();
    return notice != nullptr && notice->getDialogWindow() != nullptr && notice->getDialogWindow()->isShowing();
}

/** The window manager of the fixture with a status-area answer the test can change. */
class ReachTest : public WindowManagerTest
{
protected:
    RecordingWindowManager& makeSwitchableManager (bool tray)
    {
        trayShows = tray;
        // The device list must not keep calling a window manager the test replaces.
        if (manager != nullptr)
            devices->removeListener (manager.get());
        auto& wm = makeManager (tray, true);
        wm.setTrayProbe ([this] { return trayShows; });
        return wm;
    }

    bool trayShows = true;
};
} // namespace

TEST_F (ReachTest, WhenTheTrayIconLosesItsPlaceTheMixerComesUpUnlessSomethingShows)
{
    auto& wm = makeSwitchableManager (true);
    wm.deviceAdded (nullptr);
    ASSERT_NE (wm.getInterface(), nullptr);
    EXPECT_EQ (wm.getConsoleWindow(), nullptr) << "the tray icon is the way in";

    trayShows = false;
    ModalDriver driver;
    driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "WARNING"); }).click ("OK Button");
    wm.systemTrayIconUnavailable();
    EXPECT_TRUE (driver.runUntilAnswered());
    ASSERT_NE (wm.getConsoleWindow(), nullptr);
    auto* window = wm.getConsoleWindow();

    wm.systemTrayIconUnavailable();
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr) << "something shows already: nothing more comes up";
    EXPECT_EQ (wm.getConsoleWindow(), window);
}

TEST_F (ReachTest, ALaterStartAlwaysBringsSomethingToTheScreen)
{
    auto& wm = makeSwitchableManager (true);
    wm.deviceAdded (nullptr);

    // The interface mixes by itself: the question comes; declining it leaves the mix alone.
    {
        ModalDriver driver;
        driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "WARNING"); }).click ("Cancel Button");
        wm.bringToScreen();
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_EQ (wm.getConsoleWindow(), nullptr);
        EXPECT_TRUE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    }

    // Agreed: the mixer opens; a minimised mixer comes back.
    {
        ModalDriver driver;
        driver.answer().click ("OK Button");
        wm.bringToScreen();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    auto* window = wm.getConsoleWindow();
    ASSERT_NE (window, nullptr);
    window->setMinimised (true);
    testsupport::runMessageLoopUntil ([&] { return window->isMinimised(); }, 2000);
    wm.bringToScreen();
    EXPECT_EQ (wm.getConsoleWindow(), window) << "the same window, not a new one";
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! window->isMinimised() && window->isShowing(); }));

    // No interface: a notice says so, once, and goes when an interface connects.
    unplug (lyrel);
    wm.bringToScreen();
    ASSERT_TRUE (noticeShows (wm));
    EXPECT_EQ (wm.getNoInterfaceNotice()->getDialogWindow()->getName(), "NO INTERFACE");
    auto* notice = wm.getNoInterfaceNotice()->getDialogWindow();
    wm.bringToScreen();
    EXPECT_EQ (wm.getNoInterfaceNotice()->getDialogWindow(), notice) << "one notice, brought to the front again";

    bus->plug (lyrel);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getInterface() != nullptr; }));
    EXPECT_FALSE (noticeShows (wm));
}

TEST_F (ReachTest, WithoutATrayTheStartShowsTheNoticeOrTheMixerWhateverTheStateSays)
{
    // No interface at the start.
    bus->unplug (lyrel);
    {
        auto& wm = makeSwitchableManager (false);
        wm.deviceAdded (nullptr);
        wm.makeReachable();
        EXPECT_TRUE (noticeShows (wm));
    }
    {
        auto& wm = makeSwitchableManager (true);
        wm.deviceAdded (nullptr);
        wm.makeReachable();
        EXPECT_FALSE (noticeShows (wm)) << "the tray icon is the way in";
    }

    // With the interface and a state that says the window was closed: the mixer opens all the
    // same, or nothing of the program would be seen.
    devices->removeListener (manager.get());
    manager.reset();
    bus->plug (lyrel);
    testsupport::drainMessageQueue();
    SaveRestore::saveToStateFile (nullptr, juce::parseXML ("<gui gui-type=\"modern\" window-open=\"0\"/>"), definition);
    auto& wm = makeSwitchableManager (false);
    ModalDriver driver;
    driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "WARNING"); }).click ("OK Button");
    wm.deviceAdded (nullptr);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_NE (wm.getConsoleWindow(), nullptr);
}

TEST_F (ReachTest, UnderAWindowManagerTheMixerComesBackWhereItWas)
{
    testsupport::TempFolder home;
    testsupport::DesktopSession desktop (home.getFolder(), testsupport::DesktopSession::Tray::none);
    ASSERT_TRUE (desktop.isReady());

    auto& wm = makeSwitchableManager (true);
    wm.deviceAdded (nullptr);
    showMixerAgreeing();
    const auto framed = [&] {
        auto* window = wm.getConsoleWindow();
        auto* peer = window != nullptr ? window->getPeer() : nullptr;
        const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};
        return frame && frame->getTop() > 0;
    };
    // Placed once the window's position as JUCE knows it is the one the X server gives it: the
    // window manager answers a move, and frames a new window, in its own time.
    const auto placed = [&] {
        auto* window = wm.getConsoleWindow();
        auto* peer = window != nullptr ? window->getPeer() : nullptr;
        if (peer == nullptr)
            return false;
        const auto shown = testsupport::xwindows::geometryOf ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle());
        return window->getScreenPosition() == juce::Point<int> (shown.x, shown.y);
    };
    ASSERT_TRUE (testsupport::runMessageLoopUntil (framed)) << "the window manager frames the window";
    // Somewhere the whole window fits: one reaching off the display comes back pulled in.
    const auto room = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    wm.getConsoleWindow()->setTopLeftPosition (juce::jmin (300, room.getRight() - wm.getConsoleWindow()->getWidth() - 40), 200);
    testsupport::runMessageLoopFor (300);
    testsupport::runMessageLoopUntil (placed);
    const auto first = wm.getConsoleWindow()->getScreenPosition();

    for (int reopening = 1; reopening <= 2; ++reopening)
    {
        SCOPED_TRACE (reopening);
        wm.closeMixerWindow();
        wm.launchGuiIfConnected();
        ASSERT_TRUE (testsupport::runMessageLoopUntil (framed));
        testsupport::runMessageLoopUntil (placed);
        testsupport::runMessageLoopFor (300);
        EXPECT_EQ (wm.getConsoleWindow()->getScreenPosition(), first);
    }
}

TEST_F (ReachTest, TheMixerWindowHasTheMetersReadOnlyWhileItIsOpen)
{
    auto& wm = makeSwitchableManager (true);
    wm.deviceAdded (nullptr);
    auto* mixer = wm.getInterface()->getMixerModel();
    EXPECT_FALSE (mixer->areMetersPolled()) << "no window yet";

    ASSERT_NE (UacLib::pollingTimer, nullptr);
    const auto pace = [] { return UacLib::pollingTimer->getPaceMs(); };
    EXPECT_EQ (pace(), UacLib::PollingTimer::restingIntervalMs);

    showMixerAgreeing();
    EXPECT_TRUE (mixer->areMetersPolled());
    EXPECT_EQ (pace(), UacLib::PollingTimer::intervalMs);
    wm.closeMixerWindow();
    EXPECT_FALSE (mixer->areMetersPolled()) << "closed";
    EXPECT_EQ (pace(), UacLib::PollingTimer::restingIntervalMs) << "closed";
    wm.launchGuiIfConnected();
    EXPECT_TRUE (mixer->areMetersPolled()) << "open again";
    EXPECT_EQ (pace(), UacLib::PollingTimer::intervalMs) << "open again";
}
