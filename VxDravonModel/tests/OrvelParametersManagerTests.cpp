/*
 * Checks how the preset and compare parameters of an Orvel model work together with a simulated
 * unit, from the XML template down to the written frames. Setting a parameter fires its
 * value-changed trigger, and the command manager behind it sends a frame [4, command, value]; a
 * report queued at the unit comes back through the same manager into the parameter. Both
 * directions run on the message loop, so each test first waits, with a time limit, and then
 * compares. Where the moment of a confirmation matters, the unit's own reports are switched off
 * and the test queues them itself.
 */
#include "DravonModelFixture.h"

#include <VxDravonModel/OrvelParametersManager.h>
#include <VxDravonModel/ParameterChangeManager.h>

using namespace dravonmodel;
using dravonmodel::orvel::OrvelParametersManager;
using dravonmodeltest::DravonModelTest;
using Frames = std::vector<std::vector<int>>;

namespace
{
// The nesting matters as much as the triggers: parameter() looks both values up below
// raw/hardware/preset.
const char* const orvelTemplate = R"(
<parameter-set name="dravon" type="test-orvel">
  <parameter-set name="raw">
    <parameter-set name="hardware">
      <parameter-set name="preset">
        <parameter name="current" type="int" min="0" max="99" value="0">
          <decorator name="value-changed-trigger" trigger="change-orvel-preset"/>
        </parameter>
        <parameter name="compare" type="int" min="0" max="1" value="0">
          <decorator name="value-changed-trigger" trigger="change-orvel-compare"/>
        </parameter>
      </parameter-set>
    </parameter-set>
  </parameter-set>
</parameter-set>)";

struct OrvelModel : DravonModelTest
{
    // The written reports are cleared last, so that frames from connecting and building do not
    // count as frames of the test.
    void SetUp() override
    {
        connect ("orvel");
        buildAndRun (orvelTemplate);
        ASSERT_NE (built, nullptr);
        unit->clearWrittenReports();
    }

    model::NumericalParameter<int>& parameter (const juce::String& name) const
    {
        return dynamic_cast<model::NumericalParameter<int>&> (*built->getParameterSet()->getParameter ("raw/hardware/preset/" + name));
    }

    // Relies on the Orvel manager being the last one in the list, an order the first test checks;
    // the reference cast throws if another manager stands there.
    OrvelParametersManager& manager() const { return dynamic_cast<OrvelParametersManager&> (*built->getManagers().back()); }

    /** The command frames [4, c, x] written so far. */
    Frames commandFrames() const
    {
        Frames frames;
        for (const auto& frame : framesWritten())
            if (frame[0] == 4)
                frames.push_back ({ frame[0], frame[1], frame[2] });
        return frames;
    }

    /** Runs the message loop until @p count command frames were written (bounded), then lets
        what is already queued run too. */
    Frames framesAfter (size_t count)
    {
        testsupport::runMessageLoopUntil ([&] { return commandFrames().size() >= count; }, 5000);
        // The extra 30 ms give a surplus frame time to appear, so comparing the whole list also
        // catches one frame too many.
        testsupport::runMessageLoopFor (30);
        return commandFrames();
    }
};
} // namespace

TEST_F (OrvelModel, TheTwoChannelUnitsModelHasTheOrvelManagerAfterTheChangeManager)
{
    ASSERT_EQ (built->getManagers().size(), 2u);
    EXPECT_NE (dynamic_cast<ParameterChangeManager*> (built->getManagers().front().get()), nullptr);
    EXPECT_NE (manager().getPresetManager(), nullptr);
    EXPECT_NE (manager().getCompareManager(), nullptr);
}

TEST_F (OrvelModel, QuickSelectionsSendFiveThenSevenOnceTheUnitConfirmsFiveAndNeverSix)
{
    // Without the unit's own reports 5 stays in flight until the test confirms it. 6 and 7 both
    // arrive during that wait, and 7 takes the place of 6.
    unit->setReportsSelections (false);
    auto& current = parameter ("current");
    current.setValue (5);
    current.setValue (6);
    current.setValue (7);

    EXPECT_EQ (framesAfter (1), (Frames { { 4, 101, 5 } }));
    unit->queueReport ({ 4, 101, 5 });
    EXPECT_EQ (framesAfter (2), (Frames { { 4, 101, 5 }, { 4, 101, 7 } }));
    unit->queueReport ({ 4, 101, 7 });
    // -1 stands for nothing in flight; the report of 7 has to end the wait without causing a third
    // frame.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return manager().getPresetManager()->getInFlight() == -1; }, 5000));
    EXPECT_EQ (commandFrames().size(), 2u);
    EXPECT_EQ (current.getValue(), 7);
}

TEST_F (OrvelModel, AReportedPresetChangeWhileIdleSetsTheParameterAndSendsNothing)
{
    unit->queueReport ({ 4, 101, 9 });
    unit->queueReport ({ 4, 116, 1 });
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return parameter ("current").getValue() == 9 && parameter ("compare").getValue() == 1; }, 5000));
    testsupport::runMessageLoopFor (50);
    EXPECT_TRUE (commandFrames().empty());
}

TEST_F (OrvelModel, AnotherBuildStartsWithFreshCommandManagers)
{
    unit->setReportsSelections (false);
    parameter ("current").setValue (5);
    ASSERT_EQ (framesAfter (1), (Frames { { 4, 101, 5 } }));
    ASSERT_EQ (manager().getPresetManager()->getInFlight(), 5);

    // Setting the same set again is enough to build anew. The 5 was never confirmed, so a manager
    // carried over from the first build would still show it in flight.
    built->setParameterSet (built->getParameterSet());
    EXPECT_EQ (manager().getPresetManager()->getInFlight(), -1);
    EXPECT_EQ (manager().getPresetManager()->getRequested(), -1);
}

TEST_F (OrvelModel, AParameterSetThatOutlivesItsModelNoLongerReachesTheUnit)
{
    // This shared pointer keeps the parameters and their triggers alive after the model is gone,
    // so setValue below still fires a trigger that has no model behind it.
    const auto set = built->getParameterSet();
    runner.reset();
    built.reset();

    dynamic_cast<model::NumericalParameter<int>&> (*set->getParameter ("raw/hardware/preset/current")).setValue (5);
    unit->queueReport ({ 4, 101, 9 });
    testsupport::runMessageLoopFor (50);
    EXPECT_TRUE (commandFrames().empty());
}
