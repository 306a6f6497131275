/*
 * Checks a composite that presents several impulse response handlers as one, picking the current
 * one by the value of an integer parameter. The fixture supplies the parameter, a cabinet handler,
 * a user IR handler and two observers that log what arrives at the composite's subjects. A test
 * builds its own composite, adds handlers under parameter values, then changes the parameter or
 * acts on a handler directly and checks what the composite forwards and reports. A filter search
 * ends on a later turn of the message loop, so tests that wait for its end run that loop.
 */
#include <VxEcosystemGUI/CompositeImpulseResponseHandler.h>

#include <VxModel/InitializationContext.h>

#include "FakeImpulseResponseHandlers.h"

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

using ecosystemgui::CompositeImpulseResponseHandler;
using ecosystemgui::ImpulseResponseHandler;
using ecosystemguitest::FakeCabinetHandler;
using ecosystemguitest::FakeUserIRHandler;

namespace
{
/** A composite over "hp-type" with the session's two handlers: cabinet under 0, user IR
    under 1; it records the handler named by every IR-changed event and counts filter events. */
struct CompositeFixture : ::testing::Test
{
    CompositeFixture()
    {
        // The range reaches 3 while tests register handlers under 0 and 1 at most, so 2 and 3 are
        // valid values that no handler answers for.
        hpType.getValueObject().initialize (*juce::parseXML (R"(<parameter min="0" max="3" value="0"/>)"), context);
        auto& green = cabinets.addCabinet ("Green 4x12");
        cabinets.addCabinet ("Blue 1x12");
        // The cabinet has to be chosen explicitly; for the user IRs the tests rely on the first
        // one added, "Room A", being current without such a call.
        cabinets.setCurrentCabinet (green);
        irs.addIR ("Room A");
        irs.addIR ("Room B");
    }

    // Where a test calls this matters: before addHandler() it also shows whether adding notifies,
    // after it only later events are logged.
    void observe (CompositeImpulseResponseHandler& composite)
    {
        composite.getImpulseResponseChangedSubject().registerObserver (&changed);
        composite.getFilterChangedSubject().registerObserver (&filtered);
    }

    model::InitializationContext context;
    model::IntParameter hpType { "hp-type", "int", "" };
    FakeCabinetHandler cabinets;
    FakeUserIRHandler irs;
    // Holds addresses for identity checks only. An entry equal to the composite's address shows
    // that the event was sent in its name and not passed on with the inner handler.
    std::vector<const ImpulseResponseHandler*> changes;
    int filterEvents = 0;
    common::ObserverFunction<ImpulseResponseHandler::ImpulseResponseChangedEvent> changed {
        [this] (const ImpulseResponseHandler::ImpulseResponseChangedEvent& event) { changes.push_back (&event.handler); }
    };
    common::ObserverFunction<ImpulseResponseHandler::FilterChangedEvent> filtered {
        [this] (const ImpulseResponseHandler::FilterChangedEvent&) { ++filterEvents; }
    };
};
} // namespace

TEST_F (CompositeFixture, FollowsTheTypeParameterAndForwardsToTheCurrentHandler)
{
    CompositeImpulseResponseHandler composite (hpType);
    observe (composite);
    EXPECT_EQ (composite.getCurrentHandler(), nullptr); // none until one is added
    EXPECT_EQ (composite.currentType(), 0);
    EXPECT_FALSE (composite.hasCurrentItem());

    composite.addHandler (0, &cabinets);
    composite.addHandler (1, &irs);
    EXPECT_TRUE (changes.empty()) << "adding notifies nothing";
    EXPECT_EQ (composite.getCurrentHandler(), &cabinets);
    // This is the kind of the current item, not the parameter's value: with the parameter at 0 the
    // cabinet handler gives 2, at 1 the user IR handler gives 1, and without a handler the result
    // is 0.
    EXPECT_EQ (composite.currentType(), 2);
    EXPECT_EQ (composite.currentName(), "Green 4x12");
    EXPECT_EQ (composite.uniqueName(), "Green 4x12");

    composite.toNext();
    EXPECT_EQ (cabinets.currentName(), "Blue 1x12");
    EXPECT_EQ (irs.currentName(), "Room A") << "the other handler is left alone";

    // Drops whatever the step to the next cabinet logged, so that the count below belongs to the
    // parameter change alone.
    changes.clear();
    hpType.setValue (1);
    EXPECT_EQ (composite.getCurrentHandler(), &irs);
    EXPECT_EQ (composite.currentType(), 1);
    ASSERT_EQ (changes.size(), 1u) << "one IR-changed event per switch";
    EXPECT_EQ (changes[0], &composite);

    composite.toPrevious();
    // "Room A" is the first of two entries, so going back from it wraps round to the last.
    EXPECT_EQ (composite.currentName(), "Room B");
    EXPECT_TRUE (composite.hasCurrentItem());
}

TEST_F (CompositeFixture, AHandlerAddedUnderAnotherTypeBecomesCurrentWhenTheParameterTakesIt)
{
    CompositeImpulseResponseHandler composite (hpType);
    observe (composite);
    composite.addHandler (1, &irs);
    // The parameter still stands at 0 and the only handler sits under 1, so nothing is current and
    // nothing has changed for an observer.
    EXPECT_EQ (composite.getCurrentHandler(), nullptr);
    EXPECT_TRUE (changes.empty());

    hpType.setValue (1);
    EXPECT_EQ (composite.getCurrentHandler(), &irs);
    EXPECT_EQ (changes, (std::vector<const ImpulseResponseHandler*> { &composite }));
}

TEST_F (CompositeFixture, ATypeWithoutAHandlerForwardsNothing)
{
    CompositeImpulseResponseHandler composite (hpType);
    observe (composite);
    composite.addHandler (0, &cabinets);
    composite.addHandler (1, &irs);

    hpType.setValue (3);
    EXPECT_EQ (composite.getCurrentHandler(), nullptr);
    // Losing the current handler is a change too: observers get one event, although there is no
    // item left to show.
    EXPECT_EQ (changes.size(), 1u);
    composite.toNext();
    composite.toPrevious();
    // Neither handler moved. With no current handler the steps are dropped and do not fall back to
    // the handler that was current before.
    EXPECT_EQ (cabinets.currentName(), "Green 4x12");
    EXPECT_EQ (irs.currentName(), "Room A");
    EXPECT_EQ (composite.currentType(), 0);
    EXPECT_EQ (composite.currentName(), "");
    EXPECT_FALSE (composite.hasCurrentItem());
}

TEST_F (CompositeFixture, EventsOfEitherHandlerArriveAsTheComposites)
{
    CompositeImpulseResponseHandler composite (hpType);
    composite.addHandler (0, &cabinets);
    composite.addHandler (1, &irs);
    // Observing starts after both handlers are in, so the log holds only what they send
    // themselves.
    observe (composite);

    irs.toNext(); // not the current handler
    cabinets.notifyImpulseResponseChanged();
    // Two events from two different handlers give two entries, both naming the composite,
    // whichever handler is current.
    EXPECT_EQ (changes, (std::vector<const ImpulseResponseHandler*> { &composite, &composite }));

    // Each search notifies at its start and again when its results are in.
    irs.setFilter ([] (const auto& ir) { return ir.name.endsWith ("B"); });
    EXPECT_EQ (filterEvents, 1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return filterEvents == 2; }));
    // The second search adds its own start and end to the two events already counted, hence 4.
    cabinets.setFilter ({});
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return filterEvents == 4; }));
}

TEST_F (CompositeFixture, TheFilteredCountIsTheSumOverEveryHandlerWhicheverIsCurrent)
{
    CompositeImpulseResponseHandler composite (hpType);
    composite.addHandler (0, &cabinets);
    composite.addHandler (1, &irs);
    cabinets.setFilteredCount (12);
    irs.setFilteredCount (3);

    // 12 cabinets plus 3 user IRs. The sum stays at 15 for the parameter values 1 and 2 as well,
    // even though 2 has no handler.
    EXPECT_EQ (composite.getFilteredCount(), 15);
    hpType.setValue (1);
    EXPECT_EQ (composite.getFilteredCount(), 15);
    hpType.setValue (2);
    EXPECT_EQ (composite.getFilteredCount(), 15);
}

TEST_F (CompositeFixture, ATypeThatHasAHandlerKeepsIt)
{
    FakeUserIRHandler other;
    other.addIR ("Other");
    CompositeImpulseResponseHandler composite (hpType);
    observe (composite);
    composite.addHandler (0, &cabinets);
    // Type 0 is taken, so this call must change nothing: the first handler stays and the second is
    // not observed.
    composite.addHandler (0, &other);
    // Adding null leaves type 1 empty, which is why switching to 1 below ends without a current
    // handler.
    composite.addHandler (1, nullptr);

    EXPECT_EQ (composite.getCurrentHandler(), &cabinets);
    other.toNext();
    EXPECT_TRUE (changes.empty()) << "a refused handler is not observed";
    hpType.setValue (1);
    EXPECT_EQ (composite.getCurrentHandler(), nullptr);
}

TEST_F (CompositeFixture, ADestroyedCompositeLeavesTheHandlersUnobserved)
{
    {
        // The inner scope destroys the composite while the handlers and the parameter live on, so
        // each of the three can still notify afterwards.
        CompositeImpulseResponseHandler composite (hpType);
        composite.addHandler (0, &cabinets);
        composite.addHandler (1, &irs);
    }
    // Nothing refers to the composite any more: notifying must not reach it.
    cabinets.notifyImpulseResponseChanged();
    irs.setFilter ({});
    hpType.setValue (1);
    // The search started above finishes through the message loop; running the queue here brings
    // its late event inside the test too.
    testsupport::drainMessageQueue();
    SUCCEED();
}

TEST_F (CompositeFixture, IsFilteringWhileAnyHandlersSearchRunsAndTellsTheStartFromTheEnd)
{
    CompositeImpulseResponseHandler composite (hpType);
    composite.addHandler (0, &cabinets);
    composite.addHandler (1, &irs);
    EXPECT_FALSE (composite.isFiltering());

    // What an observer sees at each event: a start, then an end.
    std::vector<bool> seen;
    // Asks the composite from within the event, so its answer must already be up to date when the
    // event goes out: true at the start, false at the end.
    common::ObserverFunction<ImpulseResponseHandler::FilterChangedEvent> recorder {
        [&] (const ImpulseResponseHandler::FilterChangedEvent&) { seen.push_back (composite.isFiltering()); }
    };
    composite.getFilterChangedSubject().registerObserver (&recorder);

    irs.setFilter ({}); // not the current handler: the count sums it, so it counts here too
    EXPECT_TRUE (composite.isFiltering());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return seen.size() == 2; }));
    EXPECT_EQ (seen, (std::vector<bool> { true, false }));
    EXPECT_FALSE (composite.isFiltering());

    // The searching state does not depend on the current handler, so it must also be reported
    // while there is none.
    hpType.setValue (3); // no current handler
    cabinets.setFilter ({});
    EXPECT_TRUE (composite.isFiltering());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return seen.size() == 4; }));
    EXPECT_FALSE (composite.isFiltering());

    // A handler that does not search by itself never reports it.
    struct Plain : ecosystemguitest::FakeUserIRHandler
    {
        // Goes past the fake's own answer to the base class default, which is what a handler
        // without a search of its own inherits.
        bool isFiltering() const override { return ImpulseResponseHandler::isFiltering(); }
    } plain;
    EXPECT_FALSE (plain.isFiltering());
}
