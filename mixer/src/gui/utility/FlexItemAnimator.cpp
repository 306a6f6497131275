/*
 * Eases the minimum width and height of flex box items towards target sizes. A request creates or
 * retargets the task for an item and starts the timer; each tick measures the time passed and
 * steps the tasks, laying out their boxes, until no task remains and the timer stops. Listeners
 * get a change message when a task is added or removed, not when one is retargeted.
 */
#include <mixer/gui/utility/FlexItemAnimator.h>

namespace utility
{
FlexItemAnimator::FlexItemAnimator()
    : clock ([] { return juce::Time::getMillisecondCounter(); })
{
}

FlexItemAnimator::~FlexItemAnimator() = default;

void FlexItemAnimator::setClock (std::function<juce::uint32()> millisecondClock)
{
    clock = std::move (millisecondClock);
}

void FlexItemAnimator::animateFlexItem (FlexBoxAnimated* box, int itemIndex, float finalMinWidth, float finalMinHeight,
                                        int milliseconds, double, double)
{
    if (box == nullptr || itemIndex < 0 || itemIndex >= box->items.size())
        return;

    // Tasks are found by item index alone: one animator serves one box.
    auto found = std::find_if (tasks.rbegin(), tasks.rend(), [itemIndex] (const Task& t) { return t.itemIndex == itemIndex; });
    Task* task = nullptr;
    if (found == tasks.rend())
    {
        tasks.push_back ({ itemIndex, box });
        task = &tasks.back();
        sendChangeMessage();
    }
    else
    {
        task = &*found;
    }

    // A retargeted task sets out from the size the item has now, with time and progress back at
    // zero, so a running animation turns without a jump.
    const auto& item = box->items.getReference (itemIndex);
    task->elapsed = 0;
    // At least 1, as step() divides by it.
    task->total = juce::jmax (1, milliseconds);
    task->targetMinWidth = finalMinWidth;
    task->targetMinHeight = finalMinHeight;
    task->currentMinWidth = item.minWidth;
    task->currentMinHeight = item.minHeight;
    task->isChanging = finalMinWidth != item.minWidth || finalMinHeight != item.minHeight;
    task->startSpeed = 0.0;
    task->middleSpeed = 2.0;
    task->endSpeed = 0.0;
    task->lastProgress = 0.0;

    if (! isTimerRunning())
    {
        lastTime = clock();
        startTimer (stepMilliseconds);
    }
}

// Returns true while the task must go on. On false the item has its target sizes, unless the box
// is null or the index is past its end, when nothing is written.
bool FlexItemAnimator::step (Task& task, int elapsedMilliseconds)
{
    task.elapsed += elapsedMilliseconds;
    auto* box = task.box.get();
    const auto valid = box != nullptr && task.itemIndex < box->items.size();

    if (valid && task.isChanging)
    {
        const auto p = (double) task.elapsed / (double) task.total;
        if (p >= 0.0 && p < 1.0)
        {
            const auto s = task.startSpeed, m = task.middleSpeed, e = task.endSpeed;
            // Speed rises from 0 to 2 at half time and falls back to 0, so the distance is 0.125
            // at a quarter, 0.5 at half and 0.875 at three quarters.
            const auto distance = p < 0.5 ? p * (s + p * (m - s))
                                          : 0.5 * (s + 0.5 * (m - s)) + (p - 0.5) * (m + (p - 0.5) * (e - m));
            // The share of the way still left: going from 0.125 to 0.5 is 0.375 / 0.875, about
            // 0.43, which takes a size from 12.5 to 50 on its way from 0 to 100.
            const auto delta = (distance - task.lastProgress) / (1.0 - task.lastProgress);
            task.lastProgress = distance;

            if (delta < 1.0)
            {
                task.currentMinHeight += (task.targetMinHeight - task.currentMinHeight) * delta;
                task.currentMinWidth += (task.targetMinWidth - task.currentMinWidth) * delta;

                auto& item = box->items.getReference (task.itemIndex);
                auto written = false;
                if ((float) task.currentMinWidth != task.targetMinWidth)
                {
                    item.minWidth = (float) task.currentMinWidth;
                    written = true;
                }
                if ((float) task.currentMinHeight != task.targetMinHeight)
                {
                    item.minHeight = (float) task.currentMinHeight;
                    written = true;
                }
                if (written)
                {
                    box->layOut();
                    return true;
                }
            }
        }
    }

    // Finished (or without effect): the targets stand.
    if (valid)
    {
        auto& item = box->items.getReference (task.itemIndex);
        item.minWidth = task.targetMinWidth;
        item.minHeight = task.targetMinHeight;
        box->layOut();
    }
    return false;
}

void FlexItemAnimator::timerCallback()
{
    const auto now = clock();
    if (lastTime == 0 || lastTime == now)
        lastTime = now;
    // Unsigned subtraction stays right when the millisecond counter wraps around.
    const auto elapsed = (int) (now - lastTime);

    // Backwards, so erasing a task does not shift the ones still to be visited.
    for (auto i = (int) tasks.size(); --i >= 0;)
    {
        if (! step (tasks[(size_t) i], elapsed))
        {
            tasks.erase (tasks.begin() + i);
            sendChangeMessage();
        }
    }

    lastTime = now;
    if (tasks.empty())
        stopTimer();
}
} // namespace utility
