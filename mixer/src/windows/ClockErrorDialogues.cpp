/*
 * Keeps two clock error dialogues, one for a missing digital input and one for mismatched sample
 * rates, and switches between them by status. Both are made once, when the object is built, and
 * are opened and closed as the status changes.
 */
#include <mixer/windows/ClockErrorDialogues.h>

ClockErrorDialogues::ClockErrorDialogues (const ProductDefinition& definition, ZoTypes::GUI_STYLE style)
    : clockSourceDialogue (juce::translate ("Error // Clock Source Invalid"),
                           juce::translate ("No valid digital input present.\n\nIf a device is connected you may need to change ")
                               + definition.getName() + juce::translate ("'s digital input format."),
                           style, 0),
      sampleRateDialogue (juce::translate ("Error // Mismatched Sample Rates"),
                          juce::translate ("The sample rate of the device connect to the digital input does not match your "
                                           "DAW system.\n\nYou will need to change either your DAW settings or the device "
                                           "connected to the digital input."),
                          style, 0)
{
    // The messages only inform, so there is nothing to cancel.
    clockSourceDialogue.showCancelButton = false;
    sampleRateDialogue.showCancelButton = false;
}

// Status 0 means no valid clock source and 1 mismatched rates; another value closes both. The
// other dialogue is closed before one is shown, so the two never compete.
void ClockErrorDialogues::showForStatus (int status)
{
    if (status == 0)
    {
        sampleRateDialogue.closeDialogue();
        clockSourceDialogue.showDialogue();
    }
    else if (status == 1)
    {
        clockSourceDialogue.closeDialogue();
        sampleRateDialogue.showDialogue();
    }
    else
    {
        clockSourceDialogue.closeDialogue();
        sampleRateDialogue.closeDialogue();
    }
}
