/*
 * Fixes the size, lighting mode and picture order, and sets the component name.
 */
#include <mixer/gui/RadioButton.h>

using P = ButtonPictures;

RadioButton::RadioButton()
    : PictureButton ("Radio Button", 25, 25, P::hoverLights,
                     { "RadioButton_hwknobRadio", "50x50", { P::normal, P::over, P::normalOn, P::overOn } })
{
    setName ("Radio Button");
}
