#include <mixer/app/ConsoleApplication.h>
#include <gtest/gtest.h>
#include <testsupport/MessageLoop.h>

// Each test runs in a process of its own: a quit that goes through ends that process's
// message loop for good, so it is the last thing a test does.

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
