/*
 * Drives the widgets of a firmware update dialogue through its stages: waiting, updating, then
 * failed or complete. It holds references to the caller's progress value, bar and buttons, so
 * these must outlive it. Both endings go through finish, which differs only in the text shown.
 */
#include <mixer/gui/FirmwareUpdateControls.h>

FirmwareUpdateControls::FirmwareUpdateControls (double& progressToUse, juce::ProgressBar& barToUse,
                                                juce::Button& cancelToUse, juce::Button& updateToUse,
                                                juce::Button& okToUse)
    : progress (progressToUse), bar (barToUse), cancel (cancelToUse), update (updateToUse), ok (okToUse)
{
}

void FirmwareUpdateControls::setUpdateButtonEnabled (bool enabled)
{
    update.setEnabled (enabled);
}

void FirmwareUpdateControls::setCancelButtonEnabled (bool enabled)
{
    cancel.setEnabled (enabled);
}

void FirmwareUpdateControls::setFailed()
{
    finish (TRANS ("FAILED"));
}

void FirmwareUpdateControls::setUpdating()
{
    bar.setTextToDisplay (TRANS ("INITIALISING"));
    bar.repaint();
    update.setEnabled (false);
    cancel.setEnabled (false);
}

void FirmwareUpdateControls::setProgress (double newProgress)
{
    // The bar keeps its INITIALISING text while progress is still 0, and loses it at the first
    // value above that.
    progress = newProgress;
    if (newProgress > 0.0)
        bar.setTextToDisplay ({});
}

void FirmwareUpdateControls::setComplete()
{
    finish (TRANS ("COMPLETE"));
}

void FirmwareUpdateControls::finish (const juce::String& text)
{
    // OK takes the place of the update button, so an ended update can't be started again from
    // here.
    ok.setVisible (true);
    update.setVisible (false);
    bar.setTextToDisplay (text);
    bar.repaint();
}
