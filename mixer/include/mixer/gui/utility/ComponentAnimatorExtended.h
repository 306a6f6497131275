#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

namespace utility
{
/** Plays a schedule of component animations (move, resize, fade) that start at staggered
    times, checked every interval, and calls a completion function once the last of them has
    started: once per schedule. */
class ComponentAnimatorExtended : private juce::Timer
{
public:
    struct ScheduleEntry
    {
        juce::Component* component;
        bool useProxyComponent;
        const juce::Rectangle<int>& finalBounds; // kept by the owner
        float finalAlpha;
        int startTime; // milliseconds from the start of the schedule
        int duration;
        double startSpeed;
        double endSpeed;
    };
    using Schedule = std::vector<ScheduleEntry>;

    ComponentAnimatorExtended();
    ~ComponentAnimatorExtended() override;

    /** Ends the schedule playing now (its components take their final alpha and place at
        once) and plays this one, which the owner keeps alive meanwhile. */
    void startSchedule (const Schedule& schedule);

    /** Stops stepping the schedule: entries not started yet never start, and the completion
        function is not called. Animations already running go on. */
    void stop();

    std::function<void()> completionFunction;

    juce::ComponentAnimator& getAnimator() noexcept { return animator; }
    bool isPlaying() const noexcept { return isTimerRunning(); }
    int getInterval() const noexcept { return interval; }

    /** One step of the schedule. */
    void timerCallback() override;

private:
    juce::ComponentAnimator animator;
    int interval = 40;
    int elapsed = 0;
    const Schedule* schedule = nullptr;
    bool completed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentAnimatorExtended)
};
} // namespace utility
