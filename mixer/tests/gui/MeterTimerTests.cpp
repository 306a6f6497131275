/*
 * Drives the one shared meter timer by hand, calling its timer callback directly instead of
 * waiting for real ticks, and reads the order of calls from a log of names. Two states are kept
 * apart: isRunning() tells whether it is unpaused, isTimerRunning() whether ticks are really due,
 * which also needs a listener. The tests share the singleton, so each takes its listeners off
 * before they go out of scope and leaves the timer unpaused for the next.
 */
#include <mixer/windows/MeterTimer.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
struct Tick : MeterTimer::Listener
{
    Tick (std::string nameToUse, std::vector<std::string>& logToUse) : name (std::move (nameToUse)), log (logToUse) {}

    void timerCallback() override
    {
        // The name goes in before the hook runs, so a listener that removes itself during the tick
        // still shows up in the log.
        log.push_back (name);
        if (onTick)
            onTick();
    }

    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onTick;
};

using Log = std::vector<std::string>;
} // namespace

TEST (MeterTimer, OneSharedTimerCallsTheLastRegisteredFirstAndEachOnce)
{
    auto* timer = MeterTimer::getInstance();
    ASSERT_NE (timer, nullptr);
    EXPECT_EQ (MeterTimer::getInstance(), timer);
    EXPECT_TRUE (timer->isRunning());
    EXPECT_FALSE (timer->isTimerRunning()) << "no meter, no ticks";

    Log log;
    Tick a ("A", log), b ("B", log);
    timer->timerCallback(); // no listeners: nothing happens
    timer->addListener (&a);
    EXPECT_TRUE (timer->isTimerRunning()) << "ticks for its first meter";
    EXPECT_EQ (timer->getTimerInterval(), 40);
    timer->addListener (&b);
    // A second add of A is ignored and A keeps its place: had it moved to the end, the tick below
    // would log A before B.
    timer->addListener (&a);
    timer->timerCallback();
    EXPECT_EQ (log, (Log { "B", "A" }));

    timer->removeListener (&b);
    // Removing a listener that is no longer there does nothing.
    timer->removeListener (&b);
    log.clear();
    timer->timerCallback();
    EXPECT_EQ (log, (Log { "A" }));
    EXPECT_TRUE (timer->isTimerRunning());
    timer->removeListener (&a);
    EXPECT_EQ (timer->getNumListeners(), 0);
    EXPECT_FALSE (timer->isTimerRunning()) << "stops with its last meter";
    EXPECT_TRUE (timer->isRunning()) << "and ticks again for the next";
}

TEST (MeterTimer, ListenersMayComeAndGoDuringATick)
{
    struct Case
    {
        const char* what;
        // An empty function leaves that listener without a hook; the loop below checks for this
        // before it wires them up.
        std::function<void (MeterTimer&, Tick& a, Tick& b, Tick& c, Tick& d)> onCTick, onBTick;
        Log expected;
    };
    // An undisturbed tick goes C, B, A. When C removes B, A must still be reached although the
    // list shrank during the tick, giving C, A; when C adds D, D is not in this tick's log.
    const Case cases[] = {
        { "C removes itself", [] (MeterTimer& t, Tick&, Tick&, Tick& c, Tick&) { t.removeListener (&c); }, nullptr,
          { "C", "B", "A" } },
        { "C removes B", [] (MeterTimer& t, Tick&, Tick& b, Tick&, Tick&) { t.removeListener (&b); }, nullptr,
          { "C", "A" } },
        { "C removes A and B", [] (MeterTimer& t, Tick& a, Tick& b, Tick&, Tick&) { t.removeListener (&a); t.removeListener (&b); },
          nullptr, { "C" } },
        { "B removes C, already called", nullptr, [] (MeterTimer& t, Tick&, Tick&, Tick& c, Tick&) { t.removeListener (&c); },
          { "C", "B", "A" } },
        { "C removes itself and A", [] (MeterTimer& t, Tick& a, Tick&, Tick& c, Tick&) { t.removeListener (&c); t.removeListener (&a); },
          nullptr, { "C", "B" } },
        { "B removes itself and C", nullptr, [] (MeterTimer& t, Tick&, Tick& b, Tick& c, Tick&) { t.removeListener (&b); t.removeListener (&c); },
          { "C", "B", "A" } },
        { "C adds D, called from the next tick", [] (MeterTimer& t, Tick&, Tick&, Tick&, Tick& d) { t.addListener (&d); },
          nullptr, { "C", "B", "A" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& timer = *MeterTimer::getInstance();
        Log log;
        Tick a ("A", log), b ("B", log), cc ("C", log), d ("D", log);
        timer.addListener (&a);
        timer.addListener (&b);
        timer.addListener (&cc);
        if (c.onCTick)
            cc.onTick = [&] { c.onCTick (timer, a, b, cc, d); };
        if (c.onBTick)
            b.onTick = [&] { c.onBTick (timer, a, b, cc, d); };

        timer.timerCallback();
        EXPECT_EQ (log, c.expected);

        // Takes off all four, also those a case removed or never added, since the timer outlives
        // these local objects.
        for (auto* t : { &a, &b, &cc, &d })
            timer.removeListener (t);
        EXPECT_EQ (timer.getNumListeners(), 0);
    }
}

TEST (MeterTimer, PauseAndResumeStopAndRestartTheTicks)
{
    auto& timer = *MeterTimer::getInstance();
    Log log;
    Tick meter ("meter", log);
    timer.addListener (&meter);
    timer.pause();
    // Pauses do not add up: the single resume below undoes both.
    timer.pause();
    EXPECT_FALSE (timer.isRunning());
    EXPECT_FALSE (timer.isTimerRunning());

    // A meter that comes while paused does not start it.
    Tick later ("later", log);
    timer.addListener (&later);
    EXPECT_FALSE (timer.isTimerRunning());

    timer.resume();
    EXPECT_TRUE (timer.isRunning());
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 40);

    // Stopped behind its back, it stays stopped: resume sees it running.
    timer.stopTimer();
    timer.resume();
    EXPECT_FALSE (timer.isTimerRunning());

    // Paused and resumed with no meter left, it waits for the next one.
    timer.removeListener (&meter);
    timer.removeListener (&later);
    timer.pause();
    timer.resume();
    EXPECT_FALSE (timer.isTimerRunning());
    // Adding is what starts the ticks here, as the resume had no listener to tick for.
    timer.addListener (&meter);
    EXPECT_TRUE (timer.isTimerRunning());
    timer.removeListener (&meter);
}

TEST (MeterTimer, AfterShutdownDeletedItANewOneIsMade)
{
    // What the end of the application does to it.
    delete MeterTimer::getInstance();
    // The new object may land at the old address, so its state is checked and not its pointer:
    // unpaused and with no listeners.
    auto* second = MeterTimer::getInstance();
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isRunning());
    EXPECT_EQ (second->getNumListeners(), 0);
    Log log;
    Tick meter ("meter", log);
    second->addListener (&meter);
    EXPECT_TRUE (second->isTimerRunning());
    second->removeListener (&meter);
}
