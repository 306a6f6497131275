/*
 * Checks that alert boxes shown through vx::TabAlerts keep the model suspended, so a command
 * posted meanwhile waits until the last box closes or the alerts object is destroyed. Both tests
 * post a Mark to the fixture's model, dismiss boxes through JUCE's modal stack and pump the
 * message loop. The flag that Mark sets shows whether the runner got to it.
 */
#include "GuiTestEnvironment.h"

#include <OrrinetShell/TabAlerts.h>

#include <VxModel/ModelCommandRunner.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
struct UnitModel : model::Model
{
    std::shared_ptr<model::ParameterSet> getParameterSet() const override { return {}; }
};

/** Notes that it ran, and finishes. */
struct Mark : model::Command
{
    explicit Mark (bool& flag) : ran (flag) {}
    Status execute (model::Model&, common::ProgressBarProvider&) override
    {
        ran = true;
        status_ = statusFinished;
        return status_;
    }
    bool canReplace (const model::Command&) const override { return false; }
    // Refers to the fixture's flag, because the posted command is handed over and the test keeps
    // no pointer to it.
    bool& ran;
};

struct TabAlertsTest : ::testing::Test
{
    void SetUp() override
    {
        gui.initialiseTheme();
        runner.setEnabled (true);
    }

    void post() { model::Editor (model).post (std::make_unique<Mark> (ran), nullptr); }

    /** Dismisses the topmost box as its button does and lets its callback run. */
    static bool closeTopBox()
    {
        auto& modals = *juce::ModalComponentManager::getInstance();
        const int before = modals.getNumModalComponents();
        if (before == 0)
            return false;
        // Index 0 is the front of JUCE's modal stack, so with two boxes up the later one goes
        // first.
        modals.getModalComponent (0)->exitModalState (0);
        // The box leaves the stack at once; its callback comes from the message loop.
        testsupport::drainMessageQueue();
        return modals.getNumModalComponents() < before;
    }

    void TearDown() override { testsupport::drainMessageQueue(); }

    guitest::GuiTestEnvironment gui;
    UnitModel model;
    // Declared after the model it is bound to, so it is destroyed before it.
    model::ModelCommandRunner runner { model };
    bool ran = false;
};

TEST_F (TabAlertsTest, TheUnitsCommandsWaitUntilTheLastBoxIsClosed)
{
    vx::TabAlerts alerts (model);
    alerts.show (juce::MessageBoxIconType::InfoIcon, "First", "one", "Close", nullptr);
    alerts.show (juce::MessageBoxIconType::WarningIcon, "Second", "two", "Close", nullptr);
    EXPECT_EQ (alerts.getOpenCount(), 2);
    EXPECT_TRUE (model.isSuspended());
    post();

    ASSERT_TRUE (closeTopBox());
    // Proving that nothing ran takes time: a command released too early gets 50 ms to show itself.
    testsupport::runMessageLoopFor (50);
    EXPECT_FALSE (ran) << "one box is still up";
    EXPECT_TRUE (model.isSuspended());

    ASSERT_TRUE (closeTopBox());
    EXPECT_EQ (alerts.getOpenCount(), 0);
    EXPECT_FALSE (model.isSuspended());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ran; }));
}

TEST_F (TabAlertsTest, ATabThatGoesWhileABoxIsUpLetsTheQueueGoOn)
{
    {
        // The inner scope destroys the alerts while their box is still open.
        vx::TabAlerts alerts (model);
        alerts.show (juce::MessageBoxIconType::InfoIcon, "Saved", "done", "OK", nullptr);
        post();
    }
    EXPECT_FALSE (model.isSuspended());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ran; }));
    // The box closes later without touching the model again.
    ASSERT_TRUE (closeTopBox());
}
} // namespace
