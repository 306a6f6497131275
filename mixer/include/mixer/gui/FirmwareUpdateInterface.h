#pragma once

#include <JuceHeader.h>

/** What the firmware-update dialogue tells its content, in either style. The texts it shows
    pass through juce::translate. */
class FirmwareUpdateInterface
{
public:
    virtual ~FirmwareUpdateInterface() = default;

    virtual void setUpdateButtonEnabled (bool) = 0;
    virtual void setCancelButtonEnabled (bool) = 0;
    /** OK takes Update's place; the bar reads "FAILED". */
    virtual void setFailed() = 0;
    /** The bar reads "INITIALISING"; Update and Cancel are disabled. */
    virtual void setUpdating() = 0;
    /** 0 to 1; any value above 0 clears the bar's text. */
    virtual void setProgress (double) = 0;
    /** OK takes Update's place; the bar reads "COMPLETE". */
    virtual void setComplete() = 0;
};
