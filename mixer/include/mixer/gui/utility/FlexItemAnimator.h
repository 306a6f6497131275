#pragma once

#include <mixer/gui/utility/FlexBoxAnimated.h>

#include <functional>

namespace utility
{
/** Animates the minimum width and height of flex items, laying their box out at every
    20 ms step, so that a row grows or shrinks smoothly while its neighbours move with it.
    The motion eases in and out (speeds 0, 2, 0: 2p² for the first half). A second request
    for an item retargets it from where it stands. Tasks hold their box weakly: a deleted
    box ends its tasks at the next step without effect. Each new task and each finished one
    sends a change message. */
class FlexItemAnimator : public juce::ChangeBroadcaster, private juce::Timer
{
public:
    static constexpr int stepMilliseconds = 20;

    FlexItemAnimator();
    ~FlexItemAnimator() override;

    /** The speed arguments are taken for the caller's information only. */
    void animateFlexItem (FlexBoxAnimated* box, int itemIndex, float finalMinWidth, float finalMinHeight,
                          int millisecondsToSpendMoving, double startSpeed, double endSpeed);

    int getNumTasks() const noexcept { return (int) tasks.size(); }
    bool isAnimating() const noexcept { return ! tasks.empty(); }

    /** Where the animator reads the time (the JUCE millisecond counter by default). */
    void setClock (std::function<juce::uint32()> millisecondClock);

    /** One step. */
    void timerCallback() override;

private:
    struct Task
    {
        int itemIndex;
        juce::WeakReference<FlexBoxAnimated> box;
        float targetMinWidth = 0, targetMinHeight = 0;
        int elapsed = 0, total = 1;
        double startSpeed = 0.0, middleSpeed = 2.0, endSpeed = 0.0;
        double lastProgress = 0.0;
        double currentMinHeight = 0.0, currentMinWidth = 0.0;
        bool isChanging = false;
    };

    /** Advances a task; false when it has finished. */
    bool step (Task&, int elapsedMilliseconds);

    std::vector<Task> tasks;
    juce::uint32 lastTime = 0;
    std::function<juce::uint32()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlexItemAnimator)
};
} // namespace utility
