/*
 * Sets up a picture button that has only normal and hover pictures.
 */
#include <mixer/gui/BrowseButton.h>

using P = ButtonPictures;

BrowseButton::BrowseButton (const juce::String&)
    : PictureButton ("Browse Button", 40, 45, P::hoverOnly,
                     { "BrowseButton_browse", "80x90", { P::normal, P::over } })
{
}
