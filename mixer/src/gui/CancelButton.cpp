/*
 * Sets up two picture buttons, Cancel and Later, with the same size and press rule.
 */
#include <mixer/gui/CancelButton.h>

using P = ButtonPictures;

CancelButton::CancelButton (const juce::String&)
    : PictureButton ("Cancel Button", 120, 60, P::pressLights,
                     { "CancelButton_cancel", "240x120", { P::normal, P::over, P::overOn, P::normalOn } })
{
}

// The argument only selects this constructor; its value is not used.
CancelButton::CancelButton (Later)
    : PictureButton ("Later Button", 120, 60, P::pressLights,
                     { "LaterButton_later", "240x120", { P::normal, P::over, P::overOn, P::normalOn } })
{
}
