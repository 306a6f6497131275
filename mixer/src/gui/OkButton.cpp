/*
 * Fixes the size, lighting mode and picture order; the constructor's string argument is ignored.
 */
#include <mixer/gui/OkButton.h>

using P = ButtonPictures;

OkButton::OkButton (const juce::String&)
    : PictureButton ("Ok Button", 120, 60, P::hoverLights,
                     { "OkButton_ok", "240x120", { P::normal, P::over, P::normalOn, P::overOn } })
{
}
