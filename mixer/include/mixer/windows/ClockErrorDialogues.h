#pragma once

#include <mixer/ProductDefinition.h>
#include <mixer/windows/GenericDialogueWindow.h>

/** The two digital-clock error notices a mixer window content raises: no valid digital input
    on the selected clock source, and a digital input at another rate than the host's. At
    most one of them is open at a time. */
class ClockErrorDialogues
{
public:
    ClockErrorDialogues (const ProductDefinition&, ZoTypes::GUI_STYLE);

    /** Shows the notice for a digital input's clock status: 0 no valid input, 1 rates
        mismatch; any other status is valid and closes both. */
    void showForStatus (int status);

    GenericDialogueWindow& getClockSourceDialogue() noexcept { return clockSourceDialogue; }
    GenericDialogueWindow& getSampleRateDialogue() noexcept { return sampleRateDialogue; }

private:
    GenericDialogueWindow clockSourceDialogue;
    GenericDialogueWindow sampleRateDialogue;

    JUCE_DECLARE_NON_COPYABLE (ClockErrorDialogues)
};
