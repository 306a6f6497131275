/*
 * Fixes the size, lighting mode and picture order; the constructor's string argument is ignored.
 */
#include <mixer/gui/NextButton.h>

using P = ButtonPictures;

NextButton::NextButton (const juce::String&)
    : PictureButton ("Next Button", 120, 60, P::pressLights,
                     { "NextButton_next", "240x120", { P::normal, P::over, P::overOn, P::normalOn } })
{
}
