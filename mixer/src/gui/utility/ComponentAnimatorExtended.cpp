/*
 * Runs a fixed schedule of component animations from a timer, then calls a completion function.
 * Starting a schedule settles the previous one and runs the first tick at once; each tick hands
 * the entries that have come due to the animator and stops the timer when no later ones remain.
 * The schedule is held by pointer, so it must stay alive during the run and until the next start.
 */
#include <mixer/gui/utility/ComponentAnimatorExtended.h>

namespace utility
{
ComponentAnimatorExtended::ComponentAnimatorExtended() = default;

ComponentAnimatorExtended::~ComponentAnimatorExtended()
{
    stopTimer();
}

void ComponentAnimatorExtended::startSchedule (const Schedule& newSchedule)
{
    if (isTimerRunning())
        stopTimer();

    // The animator does not know entries that have not started yet, so their final alpha is set
    // here.
    if (schedule != nullptr)
        for (auto& entry : *schedule)
            if (entry.component != nullptr)
                entry.component->setAlpha (entry.finalAlpha);

    animator.cancelAllAnimations (true);

    schedule = &newSchedule;
    elapsed = 0;
    completed = false;
    timerCallback();

    // A schedule that started all its entries at once is complete already.
    if (! completed)
        startTimer (interval);
}

void ComponentAnimatorExtended::stop()
{
    stopTimer();
}

void ComponentAnimatorExtended::timerCallback()
{
    auto pending = false;
    if (schedule != nullptr)
    {
        for (auto& entry : *schedule)
        {
            // The half-open window starts an entry on one tick only: with an interval of 20, a
            // start time of 20 waits for the second tick.
            if (elapsed <= entry.startTime && entry.startTime < elapsed + interval)
            {
                if (entry.component != nullptr)
                    animator.animateComponent (entry.component, entry.finalBounds, entry.finalAlpha, entry.duration,
                                               entry.useProxyComponent, entry.startSpeed, entry.endSpeed);
            }
            else if (entry.startTime >= elapsed + interval)
            {
                pending = true;
            }
        }
    }

    elapsed += interval;

    // Last, as the completion function may end the owner.
    if (! pending)
    {
        stopTimer();
        if (! completed)
        {
            completed = true;
            if (completionFunction)
                completionFunction();
        }
    }
}
} // namespace utility
