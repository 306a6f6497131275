/*
 * Paints a toggle button as a horizontal line broken by a circle, with its text below.
 */
#include <mixer/gui/ChannelFilterButton.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

ChannelFilterButton::ChannelFilterButton (const juce::String& name)
{
    setName (name);
}

void ChannelFilterButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The circle follows the height: at 100 by 70 the radius is 10, so the lines run from 0 to 40
    // and from 60 to 100, at y 17.5.
    const auto r = h / 7;
    const auto y = 0.25f * (float) h;
    const auto cx = w / 2;
    const auto on = getToggleState();

    juce::Path glyph;
    glyph.addLineSegment ({ 0.0f, y, (float) (cx - r), y }, 1.0f);
    glyph.addLineSegment ({ (float) (cx + r), y, (float) w, y }, 1.0f);
    glyph.addCentredArc ((float) cx, y, (float) r, (float) r, 0.0f, -juce::MathConstants<float>::pi,
                         juce::MathConstants<float>::pi, true);

    // Highlighting wins over the toggle state in the fill, while the outline follows the toggle
    // state alone.
    g.setColour (highlighted ? juce::Colours::grey : (on ? juce::Colours::black : juce::Colours::white));
    g.fillPath (glyph);
    g.setColour (on ? juce::Colours::black : findColour (ZoModernLookAndFeel::textColourId));
    g.strokePath (glyph, juce::PathStrokeType (1.0f));

    g.setFont (juce::Font().withPointHeight (12.0f));
    g.drawText (getButtonText(), 0, 0, w, h, juce::Justification::centredBottom, true);
}
