#pragma once

/** Hears the buttons of a firmware-update content: Cancel and OK both ask to close. */
class FirmwareUpdateComponentListener
{
public:
    virtual ~FirmwareUpdateComponentListener() = default;

    virtual void cancelButtonPressed() = 0;
    virtual void updateButtonPressed() = 0;
};
