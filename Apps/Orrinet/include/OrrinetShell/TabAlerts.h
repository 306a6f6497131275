#pragma once

#include <VxModel/Command.h>

#include <JuceHeader.h>

namespace vx
{
/** The message boxes a unit-window tab shows from a command's end: each is shown without
    waiting, over the tab, and the unit's commands stay in their queue while one is up. The
    first box sets the unit model's hold flag; when the last one closes the flag is cleared and
    the model's pending-command observers are told, so the queue goes on. A tab that goes
    while a box is up lets the queue go on at once. Message thread only. */
class TabAlerts
{
public:
    /** The model outlives this object (the session outlives its window). */
    explicit TabAlerts (model::Model& unitModel);
    ~TabAlerts();

    TabAlerts (const TabAlerts&) = delete;
    TabAlerts& operator= (const TabAlerts&) = delete;

    void show (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, const juce::String& button,
               juce::Component* associatedComponent);

    /** How many boxes are up. */
    int getOpenCount() const noexcept { return open_; }

private:
    void closed();

    model::Model& model_;
    int open_ = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TabAlerts)
};
} // namespace vx
