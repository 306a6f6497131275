/*
 * Sets up a square picture button with only normal and hover pictures.
 */
#include <mixer/gui/DeleteButton.h>

using P = ButtonPictures;

DeleteButton::DeleteButton (const juce::String&)
    : PictureButton ("Delete Button", 40, 40, P::hoverOnly,
                     { "DeleteButton_delete", "80x80", { P::normal, P::over } })
{
}
