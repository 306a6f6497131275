#include "WindowManagerFixture.h"

#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/SavePresetComponent.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/ModernWindowContent.h>

#include <functional>

using wmtest::WindowManagerTest;

namespace
{
/** The file choosers on the desktop, shown or hidden. */
int fileChoosersOnDesktop()
{
    int count = 0;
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
    for (auto& r : device.getRequestLog())
        if (r.bmRequestType == 0x21 && r.bRequest == 0x01)
            ++count;
    return count;
}

FileManagementComponent& fileManagementOf (WindowManager& wm)
{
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
        auto& button = c.open (fileManagementOf (wm));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&button] { return button.isShowing(); }));
        lyrel->clearRequestLog();

        bool chooserWentWithTheWindow = false;
        {
            testsupport::ModalDriver driver;
            driver.answer().then ([&] (testsupport::ModalView& v) {
                EXPECT_NE (v.findFileBrowser(), nullptr);
                juce::Component::SafePointer<juce::Component> chooser (&v.getComponent());
                // As a later start with "-hide" does.
                commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (WindowManager::closeCommand), false);
                EXPECT_EQ (wm.getConsoleWindow(), nullptr);
                chooserWentWithTheWindow = chooser == nullptr || ! chooser->isShowing();
                // Were it still there, the user would go on with it.
                if (chooser != nullptr && chooser->isShowing())
                    c.asUser (v);
            });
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
