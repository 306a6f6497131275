/*
 * Exercises an event subject whose observers may change, or be destroyed, while it is notifying.
 * The tests wire observers to a Subject, send a small event and mostly compare a journal string,
 * in which a wrong order and a missing or extra call both show. Additions and removals made during
 * a notification wait until the outermost one ends, removals first, whereas the destruction of an
 * observer takes effect at once. Functions returned by delayed observers run after the observers
 * of their own notification. Some tests rely on an address sanitizer to expose the use of dead
 * objects.
 */
#include <VxCommon/Subject.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace
{
struct PingEvent
{
    int value = 0;
};

using common::DelayedCallObserverFunction;
using common::ObserverFunction;
using common::Subject;
using common::observer::ObserveResult;

/** Observers that write their name into a shared journal, so tests assert on order. */
struct Journal
{
    std::string text;

    // The function keeps a pointer to this journal, so the journal must outlive it; the tests
    // declare it before their observers, which are then destroyed first.
    std::function<void (const PingEvent&)> writer (const std::string& name)
    {
        return [this, name] (const PingEvent&) { text += name; };
    }
};

TEST (Subject, CallsObserversOnceEachInRegistrationOrder)
{
    Subject<PingEvent> subject;
    Journal journal;
    ObserverFunction<PingEvent> a (journal.writer ("A")), b (journal.writer ("B")), c (journal.writer ("C"));
    subject.registerObserver (&a);
    subject.registerObserver (&b);
    subject.registerObserver (&c);
    subject.registerObserver (&a); // already there: not listed twice

    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "ABC");
    EXPECT_EQ (subject.getNumObservers(), 3u);

    subject.unregisterObserver (&b);
    subject.unregisterObserver (&b); // not registered any more: nothing happens
    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "ABCAC");
}

TEST (Subject, PassesTheEventToEachObserver)
{
    Subject<PingEvent> subject;
    int seen = 0;
    ObserverFunction<PingEvent> observer (subject, [&] (const PingEvent& e) { seen = e.value; });
    subject.notifyObservers ({ 42 });
    EXPECT_EQ (seen, 42);
}

TEST (Subject, ChangesDuringANotificationTakeEffectForTheNextOne)
{
    Subject<PingEvent> subject;
    Journal journal;
    ObserverFunction<PingEvent> b (journal.writer ("B")), d (journal.writer ("D"));
    ObserverFunction<PingEvent> a ([&] (const PingEvent&)
    {
        journal.text += "A";
        subject.unregisterObserver (&b);
        subject.registerObserver (&d);
        EXPECT_TRUE (subject.isNotifying());
    });
    subject.registerObserver (&a);
    subject.registerObserver (&b);

    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "AB"); // B removed but still called, D added but not called
    EXPECT_FALSE (subject.isNotifying());

    // A plain writer keeps the second round from queuing the same changes again. That round adds
    // AD, because B is gone and D is now listed.
    a.setFunction (journal.writer ("A"));
    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "ABAD");
}

TEST (Subject, ObserverRemovedAndAddedAgainDuringANotificationMovesToTheEnd)
{
    Subject<PingEvent> subject;
    Journal journal;
    ObserverFunction<PingEvent> b (journal.writer ("B")), c (journal.writer ("C"));
    ObserverFunction<PingEvent> a ([&] (const PingEvent&)
    {
        journal.text += "A";
        subject.registerObserver (&b); // queued before the removal: removals still go first
        subject.unregisterObserver (&b);
    });
    subject.registerObserver (&a);
    subject.registerObserver (&b);
    subject.registerObserver (&c);

    subject.notifyObservers ({});
    a.setFunction (journal.writer ("A"));
    subject.notifyObservers ({});
    // B is still called in the first round. Afterwards the removal takes it out and the addition
    // appends it, giving A, C, B. The other way round, the addition would find B listed and do
    // nothing, and the removal would then lose it.
    EXPECT_EQ (journal.text, "ABC" "ACB");
}

TEST (Subject, DelayedCallsRunAfterEveryObserverInTheOrderReturned)
{
    Subject<PingEvent> subject;
    Journal journal;
    // The observer's own part runs in its turn; the function it returns is kept until every
    // observer has been called, hence 123 before ab.
    DelayedCallObserverFunction<PingEvent> first (subject, [&] (const PingEvent&)
    {
        journal.text += "1";
        return ObserveResult ([&] { journal.text += "a"; });
    });
    ObserverFunction<PingEvent> middle (subject, journal.writer ("2"));
    DelayedCallObserverFunction<PingEvent> last (subject, [&] (const PingEvent&)
    {
        journal.text += "3";
        return ObserveResult ([&] { journal.text += "b"; });
    });
    DelayedCallObserverFunction<PingEvent> none (subject, {}); // no function: empty result

    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "123ab");
}

TEST (Subject, DelayedCallRunsWithTheSubjectIdleSoItMayChangeAndNotifyIt)
{
    Subject<PingEvent> subject;
    Journal journal;
    ObserverFunction<PingEvent> late ([&] (const PingEvent& e) { journal.text += "L" + std::to_string (e.value); });
    DelayedCallObserverFunction<PingEvent> trigger (subject, [&] (const PingEvent& e)
    {
        // The delayed call notifies again with 1, which reaches this observer too. The empty
        // result ends the chain, which would otherwise go on without end.
        if (e.value != 0)
            return ObserveResult();
        return ObserveResult ([&]
        {
            EXPECT_FALSE (subject.isNotifying());
            subject.registerObserver (&late);
            EXPECT_TRUE (subject.isRegistered (&late)); // at once, not queued
            subject.notifyObservers ({ 1 });
        });
    });

    subject.notifyObservers ({ 0 });
    EXPECT_EQ (journal.text, "L1");
}

TEST (Subject, ObserverDestroyedDuringANotificationIsNeverCalledAgain)
{
    // A destroys B, which comes later in the list; B registered with a pending addition of
    // C; C destroyed while its registration is queued. Run under ASan: any call through a
    // dead observer, or a dead one left in the list, is caught.
    Subject<PingEvent> subject;
    Journal journal;
    auto b = std::make_unique<ObserverFunction<PingEvent>> (journal.writer ("B"));
    auto c = std::make_unique<ObserverFunction<PingEvent>> (journal.writer ("C"));
    ObserverFunction<PingEvent> a ([&] (const PingEvent&)
    {
        journal.text += "A";
        subject.registerObserver (c.get());
        // Destroying an observer takes it off the subject's list and also cancels a registration
        // still queued, so neither B nor C is called.
        b.reset();
        c.reset();
    });
    ObserverFunction<PingEvent> z (journal.writer ("Z"));
    subject.registerObserver (&a);
    subject.registerObserver (b.get());
    subject.registerObserver (&z);

    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "AZ");
    EXPECT_EQ (subject.getNumObservers(), 2u);

    // Both pointers are empty now, so running the first function again would register a null
    // observer.
    a.setFunction (journal.writer ("A"));
    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "AZAZ");
}

TEST (Subject, ObserverMayDestroyItselfWhileObserving)
{
    Subject<PingEvent> subject;
    Journal journal;
    ObserverFunction<PingEvent>* self = nullptr;
    // The lambda holds self by reference, so it sees the pointer assigned after construction by
    // the time the first event arrives.
    self = new ObserverFunction<PingEvent> (subject, [&] (const PingEvent&)
    {
        journal.text += "S";
        // Nothing may follow this delete, which destroys the observer that the running function
        // belongs to. The first round gives SN, the second only N.
        delete self;
    });
    ObserverFunction<PingEvent> after (subject, journal.writer ("N"));

    subject.notifyObservers ({});
    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "SNN");
}

TEST (Subject, AddressOfADestroyedObserverReusedDuringTheNotificationIsAFreshObserver)
{
    // The allocator may hand the dead observer's address to the next one; the new observer
    // must still be registered once the notification ends.
    Subject<PingEvent> subject;
    Journal journal;
    std::unique_ptr<ObserverFunction<PingEvent>> replaced = std::make_unique<ObserverFunction<PingEvent>> (journal.writer ("old"));
    ObserverFunction<PingEvent> a ([&] (const PingEvent&)
    {
        // The old observer is freed before the new one is made. Assigning directly would build the
        // new one first, while the old address is still taken.
        replaced.reset();
        replaced = std::make_unique<ObserverFunction<PingEvent>> (journal.writer ("new"));
        subject.registerObserver (replaced.get());
    });
    subject.registerObserver (&a);
    subject.registerObserver (replaced.get());

    subject.notifyObservers ({});
    // The old observer is dead and the new one waits in the queue until the round ends, so nothing
    // is written.
    EXPECT_EQ (journal.text, "");
    EXPECT_TRUE (subject.isRegistered (replaced.get()));

    a.setFunction ({});
    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "new");
}

TEST (Subject, ObserverAndSubjectMayBeDestroyedInEitherOrder)
{
    Journal journal;
    {
        Subject<PingEvent> subject;
        {
            ObserverFunction<PingEvent> observer (subject, journal.writer ("O"));
        }
        EXPECT_EQ (subject.getNumObservers(), 0u);
        subject.notifyObservers ({});
    }
    {
        auto observer = std::make_unique<ObserverFunction<PingEvent>> (journal.writer ("O"));
        {
            // An observer may be registered with several subjects. These two die first, so when
            // the observer goes later it must leave only the third one's list.
            Subject<PingEvent> first, second;
            first.registerObserver (observer.get());
            second.registerObserver (observer.get());
        }
        Subject<PingEvent> third;
        third.registerObserver (observer.get());
        observer.reset(); // must not touch the dead subjects (ASan), and leaves the live one
        EXPECT_EQ (third.getNumObservers(), 0u);
    }
    EXPECT_EQ (journal.text, "");
}

TEST (Subject, SubjectDestroyedByItsObserverStopsNotifying)
{
    Journal journal;
    auto subject = std::make_unique<Subject<PingEvent>>();
    ObserverFunction<PingEvent> pending (journal.writer ("P"));
    ObserverFunction<PingEvent> later (*subject, journal.writer ("L"));
    DelayedCallObserverFunction<PingEvent> killer ([&] (const PingEvent&)
    {
        journal.text += "K";
        subject->registerObserver (&pending);
        subject.reset();
        // Although the subject is gone, the function returned here still runs (the final d),
        // whereas L, later in the list, and P, only queued, are never called.
        return ObserveResult ([&] { journal.text += "d"; });
    });
    ObserverFunction<PingEvent> first (*subject, journal.writer ("F"));
    // This observer was listed at construction. Taking it out and adding it back after killer
    // makes the order F, K, L, so it stands behind the one that destroys the subject.
    subject->unregisterObserver (&later);
    subject->registerObserver (&killer);
    subject->registerObserver (&later);

    subject->notifyObservers ({});
    EXPECT_EQ (journal.text, "FKd");
    // The observers outlive the subject and do not refer to it any more (ASan on exit).
}

TEST (Subject, ExceptionFromAnObserverPropagatesDropsDelayedCallsAndLeavesTheSubjectUsable)
{
    Subject<PingEvent> subject;
    Journal journal;
    ObserverFunction<PingEvent> added (journal.writer ("D"));
    auto doomed = std::make_unique<ObserverFunction<PingEvent>> (journal.writer ("X"));
    DelayedCallObserverFunction<PingEvent> delaying (subject, [&] (const PingEvent&)
    {
        return ObserveResult ([&] { journal.text += "delayed"; });
    });
    ObserverFunction<PingEvent> thrower (subject, [&] (const PingEvent& e)
    {
        if (e.value == 1)
        {
            subject.registerObserver (&added);
            doomed.reset();
            throw std::runtime_error ("observer failed");
        }
    });
    // Listed last, behind thrower, so it is destroyed before its turn comes.
    subject.registerObserver (doomed.get());

    EXPECT_THROW (subject.notifyObservers ({ 1 }), std::runtime_error);
    EXPECT_EQ (journal.text, "");
    EXPECT_FALSE (subject.isNotifying());
    EXPECT_TRUE (subject.isRegistered (&added));
    // These are delaying, thrower and added: the destroyed observer is off the list, and the
    // addition queued before the throw was still carried out.
    EXPECT_EQ (subject.getNumObservers(), 3u);

    delaying.setFunction ({});
    // Value 2 avoids the throw and delaying has no function any more, so only D is written.
    subject.notifyObservers ({ 2 });
    EXPECT_EQ (journal.text, "D");
}

TEST (Subject, NestedNotificationReachesEveryoneAndQueuesChangesUntilTheOuterOneEnds)
{
    Subject<PingEvent> subject;
    Journal journal;
    ObserverFunction<PingEvent> added (journal.writer ("+"));
    DelayedCallObserverFunction<PingEvent> a (subject, [&] (const PingEvent& e)
    {
        journal.text += "a" + std::to_string (e.value);
        if (e.value == 0)
        {
            // The inner round runs to its end here, including its delayed d, before the outer one
            // goes on to b0. The outer round is still open, so the subject counts as notifying and
            // the observer queued by the inner round is not listed yet.
            subject.notifyObservers ({ 1 });
            EXPECT_TRUE (subject.isNotifying());
            EXPECT_FALSE (subject.isRegistered (&added));
            return ObserveResult();
        }
        subject.registerObserver (&added);
        return ObserveResult ([&] { journal.text += "d"; });
    });
    ObserverFunction<PingEvent> b (subject, [&] (const PingEvent& e) { journal.text += "b" + std::to_string (e.value); });

    subject.notifyObservers ({ 0 });
    EXPECT_EQ (journal.text, "a0a1b1db0");
    EXPECT_TRUE (subject.isRegistered (&added));
}

TEST (ObserverFunction, BuiltWithASubjectListensAtOnceWithoutOneOnlyOnceRegistered)
{
    Subject<PingEvent> subject;
    Journal journal;
    ObserverFunction<PingEvent> bound (subject, journal.writer ("B"));
    ObserverFunction<PingEvent> boundByPointer (&subject, journal.writer ("P"));
    ObserverFunction<PingEvent> unbound (journal.writer ("U"));
    // Registered like the first two, but with an empty function an event has no effect on it.
    ObserverFunction<PingEvent> noFunction (subject, {});

    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "BP");

    subject.registerObserver (&unbound);
    subject.notifyObservers ({});
    EXPECT_EQ (journal.text, "BP" "BPU");
}
} // namespace
