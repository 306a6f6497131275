/*
 * Draws a toggle button from six pictures fetched once at construction, choosing one at each paint
 * by toggle and mouse state.
 */
#include <mixer/gui/Artwork.h>
#include <mixer/windows/ChannelLinkButton.h>

namespace
{
juce::Image linkPicture (const char* state)
{
    return artwork::get (juce::String ("resource_ChannelLinkButton_stereoLink_") + state + "_70x70_200x468y_png");
}
} // namespace

ChannelLinkButton::ChannelLinkButton() : juce::Button ("Channel Link Button")
{
    pictures[unlinkedNormal] = linkPicture ("normalOn");
    pictures[unlinkedOver] = linkPicture ("overOn");
    pictures[unlinkedDown] = linkPicture ("downOn");
    pictures[linkedNormal] = linkPicture ("normal");
    pictures[linkedOver] = linkPicture ("over");
    pictures[linkedDown] = linkPicture ("down");
}

const juce::Image& ChannelLinkButton::pictureFor (bool toggled, bool isMouseOver, bool isButtonDown) const noexcept
{
    const auto base = toggled ? linkedNormal : unlinkedNormal;
    // Relies on normal, over and down being consecutive in that order for both states. Down wins
    // over hover: toggled, pressed and hovered gives linkedNormal + 2.
    const auto offset = isButtonDown ? 2 : (isMouseOver ? 1 : 0);
    return pictures[base + offset];
}

void ChannelLinkButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto& picture = pictureFor (getToggleState(), isMouseOver, isButtonDown);
    if (! picture.isValid())
        return;
    // drawImage() uses the opacity of the current colour, so an opaque one is set first.
    g.setColour (juce::Colours::black);
    g.drawImage (picture, 0, 0, drawnSize, drawnSize, 0, 0, picture.getWidth(), picture.getHeight());
}
