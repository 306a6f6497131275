#include <mixer/app/ConsoleApplication.h>
#include <gtest/gtest.h>
#include <testsupport/MessageLoop.h>

// A quit that goes through ends the process's message loop for good, so it is the last thing a
// test does, and that test runs in a process of its own (mixer/CMakeLists.txt).

TEST (ConsoleApplication, FixedAnswers)
{
    marquen::ConsoleApplication app;
    EXPECT_EQ (app.getApplicationName(), "Lyrel");
    EXPECT_EQ (app.getApplicationVersion(), "4.1.2");
    EXPECT_EQ (marquen::ConsoleApplication::getApp(), &app);
    app.shutdown(); // nothing was made: nothing to undo
    EXPECT_EQ (app.windowManager, nullptr);
}

TEST (ConsoleApplication, AQuitRequestWhileAModalDialogueIsOpenIsIgnored)
{
    marquen::ConsoleApplication app;
    juce::Component dialogue;
    dialogue.setBounds (100, 100, 200, 100);
    dialogue.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    dialogue.setVisible (true);
    dialogue.enterModalState (false);

    app.systemRequestedQuit();
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent()) << "dropped while the modal is up";

    dialogue.exitModalState (0);
    testsupport::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    app.systemRequestedQuit();
    EXPECT_TRUE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}
