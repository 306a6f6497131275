/*
 * Checks what becomes of open boxes when the mixer window is closed from outside while they are
 * up. Each case opens a file chooser from the window's load or save page, and the scripted answer
 * then issues the close command from inside the chooser's own modal loop. The chooser, and any
 * question above it, has to go with the window, with nothing exported and nothing sent to the
 * interface. A box that belongs to the update check has to stay. The window is then brought back,
 * so that the next case starts from a fresh one.
 */
#include "WindowManagerFixture.h"

#include <mixer/app/UpdateManager.h>
#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/SavePresetComponent.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/ModernWindowContent.h>
#include <testsupport/FakeWebServer.h>

#include <functional>

using testsupport::ModalDriver;
using testsupport::ModalView;
using wmtest::WindowManagerTest;

namespace
{
/** The file choosers on the desktop, shown or hidden. */
int fileChoosersOnDesktop()
{
    int count = 0;
    // Goes through the components placed on the desktop themselves, not their children. Hidden
    // choosers count too, so a result of 0 means that they are gone and not merely out of sight.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)) != nullptr)
            ++count;
    return count;
}

/** The number of SET requests the interface was sent since its log was cleared. */
size_t setRequestCount (const UacSim::SimulatedInterface& device)
{
    size_t count = 0;
    // 0x21 marks a class request sent from the host to an interface. A read carries the direction
    // bit as well, 0x21 + 0x80 = 0xa1, and so is not counted.
    for (auto& r : device.getRequestLog())
        if (r.bmRequestType == 0x21 && r.bRequest == 0x01)
            ++count;
    return count;
}

FileManagementComponent& fileManagementOf (WindowManager& wm)
{
    // The console window must exist, which the tests assert before they call this. Content of
    // another type raises an exception, as the caller gets a reference and has no null to check.
    auto* content = dynamic_cast<ModernWindowContent*> (wm.getConsoleWindow()->getContent());
    if (content == nullptr)
        throw std::runtime_error ("not the modern window");
    return content->getFileManagement();
}
} // namespace

TEST_F (WindowManagerTest, HidingTheWindowTakesAnOpenFileChooserWithItAndItComesBackWithoutOne)
{
    auto& wm = makeManager (true, true);
    wm.deviceAdded (nullptr);
    showMixerAgreeing();

    testsupport::TempFolder files;
    const auto existing = files.getChildFile ("Late Show.xml");
    // A real saved state, so that a chooser which outlived the window could load it. The requests
    // that would send to the interface are what the count at the end looks for.
    ASSERT_TRUE (SaveRestore (wm.getInterface(), nullptr, definition).saveToFile (existing, {}));
    const auto exported = files.getChildFile ("Export.xml");

    const struct
    {
        const char* what;
        std::function<juce::Button& (FileManagementComponent&)> open;
        testsupport::ModalDriver::Action asUser;
    } cases[] = {
        { "the chooser of the load page",
          [] (FileManagementComponent& f) -> juce::Button& {
              f.showLoadPresetUI();
              return f.getLoadPage()->getFileButton();
          },
          [existing] (testsupport::ModalView& v) { v.pickFile (existing); } },
        { "the chooser of the export button",
          [] (FileManagementComponent& f) -> juce::Button& {
              f.showSavePresetUI();
              return f.getSavePage()->getExportButton();
          },
          [exported] (testsupport::ModalView& v) { v.pickFile (exported); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NE (wm.getConsoleWindow(), nullptr);
        // Fetched again in each case: the window of the case before was destroyed, and its pages
        // and buttons went with it.
        auto& button = c.open (fileManagementOf (wm));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&button] { return button.isShowing(); }));
        // Cleared once the page is showing, so that requests made while connecting and opening the
        // window do not count as a load.
        lyrel->clearRequestLog();

        bool chooserWentWithTheWindow = false;
        {
            testsupport::ModalDriver driver;
            driver.answer().then ([&] (testsupport::ModalView& v) {
                EXPECT_NE (v.findFileBrowser(), nullptr);
                // Closing the window may delete the chooser while this step still runs. The safe
                // pointer turns null in that case, where a plain reference would dangle.
                juce::Component::SafePointer<juce::Component> chooser (&v.getComponent());
                // As a later start with "-hide" does.
                commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (WindowManager::closeCommand), false);
                EXPECT_EQ (wm.getConsoleWindow(), nullptr);
                // Recorded before the user's action below, which may close the chooser itself and
                // so hide that it had stayed behind.
                chooserWentWithTheWindow = chooser == nullptr || ! chooser->isShowing();
                // Were it still there, the user would go on with it.
                if (chooser != nullptr && chooser->isShowing())
                    c.asUser (v);
            });
            // triggerClick() posts a message and returns, so the chooser opens only when the
            // driver runs the message loop.
            button.triggerClick();
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        EXPECT_TRUE (chooserWentWithTheWindow);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return fileChoosersOnDesktop() == 0; }));
        EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr);
        EXPECT_FALSE (exported.exists()) << "nothing was exported";
        EXPECT_EQ (setRequestCount (*lyrel), 0u) << "nothing was loaded";

        // A later start opens the window, and only the window.
        wm.bringToScreen();
        testsupport::drainMessageQueue();
        ASSERT_NE (wm.getConsoleWindow(), nullptr);
        EXPECT_TRUE (wm.getConsoleWindow()->isShowing());
        EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr) << "no stale chooser above it";
        EXPECT_EQ (fileChoosersOnDesktop(), 0);
    }
}

TEST_F (WindowManagerTest, ClosingTheWindowTakesItsChooserAndTheChoosersQuestionButLeavesABoxOfOthersAbove)
{
    // A software feed that holds its answer: the update check's box stays up meanwhile.
    testsupport::FakeWebServer server;
    // 600000 ms is ten minutes, far longer than the test takes, so the check stays pending
    // throughout. The server is declared before the update manager that reads from it and is
    // therefore destroyed after it.
    server.addRoute ("/held.json", testsupport::WebReply::text ("{}").withDelay (600000));
    UpdateManager updates (juce::URL (server.urlFor ("/held.json")), "4.1.2");

    auto& wm = makeManager (true, true);
    wm.setUpdateManager (&updates);
    wm.deviceAdded (nullptr);
    showMixerAgreeing();

    testsupport::TempFolder files;
    const auto existing = files.getChildFile ("Late Show.xml");
    ASSERT_TRUE (SaveRestore (wm.getInterface(), nullptr, definition).saveToFile (existing, {}));
    // The export case picks this very file, so it exists before and after. Its text, and not its
    // presence, shows whether it was replaced.
    const auto existingText = existing.loadFileAsString();

    const struct
    {
        const char* what;
        std::function<juce::Button& (FileManagementComponent&)> open;
        bool questionFirst; // the chooser asks before replacing the file, and that is above it
    } cases[] = {
        { "the chooser of the load page",
          [] (FileManagementComponent& f) -> juce::Button& {
              f.showLoadPresetUI();
              return f.getLoadPage()->getFileButton();
          },
          false },
        { "the chooser of the export button, asking before it replaces a file",
          [] (FileManagementComponent& f) -> juce::Button& {
              f.showSavePresetUI();
              return f.getSavePage()->getExportButton();
          },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NE (wm.getConsoleWindow(), nullptr);
        auto& button = c.open (fileManagementOf (wm));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&button] { return button.isShowing(); }));
        lyrel->clearRequestLog();

        juce::Component::SafePointer<juce::Component> chooser, question;
        // The check comes above whatever is on top, then the window is closed (as a later
        // start with "-hide" does).
        auto checkThenClose = [&] {
            // The check starts first so that its progress box lies above the chooser or the
            // question when the close command arrives. The assertion on the top modal proves that
            // order. An ASSERT that fails in here leaves just this lambda, and the test goes on.
            EXPECT_TRUE (commands.invokeDirectly (WindowManager::checkForUpdatesCommand, false));
            ASSERT_NE (wm.getProgressDialogue(), nullptr);
            ASSERT_EQ (ModalDriver::getTopModal(), wm.getProgressDialogue()->getDialogWindow());
            commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (WindowManager::closeCommand), false);
            EXPECT_EQ (wm.getConsoleWindow(), nullptr);
        };
        {
            ModalDriver driver;
            // The answer is kept by reference because its next step depends on the case. With a
            // question to come, it picks the existing file, and a second answer meets the question
            // and closes the window there. Without one, this same answer closes the window.
            auto& first = driver.answer().then ([&] (ModalView& v) {
                EXPECT_NE (v.findFileBrowser(), nullptr);
                chooser = &v.getComponent();
            });
            if (c.questionFirst)
            {
                first.pickFile (existing);
                driver.answer().then ([&] (ModalView& v) {
                    EXPECT_NE (&v.getComponent(), chooser.getComponent());
                    EXPECT_EQ (v.findFileBrowser(), nullptr) << "the chooser's question";
                    question = &v.getComponent();
                    checkThenClose();
                });
            }
            else
            {
                first.then ([&] (ModalView&) { checkThenClose(); });
            }
            // After the close, the driver has to find the check's box on top. If the chooser or
            // its question were still there, this last answer would meet it and the title would
            // differ.
            driver.answer().then ([&] (ModalView& v) {
                EXPECT_EQ (v.getTitle(), "CHECKING FOR UPDATES") << "the check's box is on top";
                EXPECT_TRUE (chooser == nullptr || ! chooser->isShowing()) << "the chooser went with its window";
                EXPECT_TRUE (question == nullptr || ! question->isShowing()) << "its question went with it";
            });
            button.triggerClick();
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return fileChoosersOnDesktop() == 0; }));
        EXPECT_EQ (existing.loadFileAsString(), existingText) << "nothing was exported";
        EXPECT_EQ (setRequestCount (*lyrel), 0u) << "nothing was loaded";

        // The box of the check is not the window's: it stays, and its check goes on.
        ASSERT_NE (wm.getProgressDialogue(), nullptr) << "the check went with the window";
        auto* box = wm.getProgressDialogue()->getDialogWindow();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->isShowing());
        EXPECT_EQ (ModalDriver::getTopModal(), box);
        EXPECT_EQ (updates.getStatus(), UpdateManager::pending);

        // The user ends the check, and the window comes back for the next case.
        testsupport::InputInjector input (*box);
        // The box is clicked directly, as the driver of this case has gone out of scope.
        // Cancelling clears the progress dialogue, so the next case can start a check of its own.
        testsupport::ModalView (*box, input).click ("Cancel Button");
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getProgressDialogue() == nullptr; }));
        wm.bringToScreen();
        testsupport::drainMessageQueue();
        ASSERT_NE (wm.getConsoleWindow(), nullptr);
    }
    // The window manager holds a pointer to the local update manager, so it has to go before that
    // one is destroyed at the end of the test.
    manager.reset();
}
