/*
 * Loads a button's pictures by state, chooses the state to show and draws it.
 */
#include <mixer/gui/Artwork.h>
#include <mixer/gui/ButtonPictures.h>

ButtonPictures::ButtonPictures (const juce::String& stem, const juce::String& size, std::initializer_list<State> states)
{
    // Stem, state and size make the resource name, such as
    // resource_DeleteButton_delete_over_80x80_png. A state not listed gets no picture, and draw()
    // then paints nothing.
    for (auto state : states)
        images[state] = artwork::get ("resource_" + stem + "_" + nameOf (state) + "_" + size + "_png");
}

ButtonPictures::State ButtonPictures::choose (Rule rule, bool on, bool highlighted, bool down) noexcept
{
    switch (rule)
    {
        case hoverLights:
            if (on)
                return highlighted || down ? overOn : normalOn;
            return highlighted || down ? over : normal;
        case pressLights:
            if (on)
                return highlighted || down ? overOn : normalOn;
            // A press borrows the overOn picture even while the button is off.
            return down ? overOn : (highlighted ? over : normal);
        case pressOnly:
            // The toggle state does not count here, nor under hoverOnly.
            return down ? overOn : (highlighted ? over : normal);
        case hoverOnly:
            return highlighted || down ? over : normal;
    }
    return normal;
}

juce::String ButtonPictures::nameOf (State state)
{
    switch (state)
    {
        case normal: return "normal";
        case over: return "over";
        case normalOn: return "normalOn";
        case overOn: return "overOn";
    }
    return {};
}

void ButtonPictures::draw (juce::Graphics& g, State state, int drawnWidth, int drawnHeight) const
{
    const auto& image = images[state];
    if (! image.isValid())
        return;

    // drawImage() takes its opacity from the current colour, so an opaque one is set first.
    g.setColour (juce::Colours::black);
    g.drawImage (image, 0, 0, drawnWidth, drawnHeight, 0, 0, image.getWidth(), image.getHeight());
}
