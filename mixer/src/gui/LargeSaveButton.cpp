/*
 * A press-only picture button, 120 by 60, that ignores the name passed in.
 */
#include <mixer/gui/LargeSaveButton.h>

using P = ButtonPictures;

LargeSaveButton::LargeSaveButton (const juce::String&)
    : PictureButton ("Large Save Button", 120, 60, P::pressOnly,
                     { "LargeSaveButton_save", "240x120", { P::normal, P::over, P::overOn } })
{
}
