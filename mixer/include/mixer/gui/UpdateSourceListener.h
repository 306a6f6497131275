#pragma once

/** Hears the Next and Cancel buttons of a firmware-source content. */
class UpdateSourceListener
{
public:
    virtual ~UpdateSourceListener() = default;

    virtual void updateButtonClicked() = 0;
    virtual void cancelButtonClicked() = 0;
};
