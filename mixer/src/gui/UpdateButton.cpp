/*
 * Hands PictureButton its fixed size and pictures; the constructor's own string argument is
 * ignored.
 */
#include <mixer/gui/UpdateButton.h>

using P = ButtonPictures;

UpdateButton::UpdateButton (const juce::String&)
    : PictureButton ("Update Button", 120, 60, P::hoverLights,
                     { "UpdateButton_update", "240x120", { P::normal, P::over, P::normalOn, P::overOn } })
{
}
