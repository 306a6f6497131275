#pragma once

#include <JuceHeader.h>

/** The pictures drawn at build time and embedded in the program (mixer/tools). */
namespace artwork
{
/** The picture of that resource name (e.g. "resource_OkButton_ok_normal_240x120_png"),
    decoded once per process through juce::ImageCache; an invalid image when there is no
    such picture or it does not decode. */
juce::Image get (const juce::String& resourceName);

/** The resource names of every embedded picture. */
juce::StringArray getNames();

/** A drawable made from an embedded SVG document; an empty one when the text does not parse,
    so that a damaged picture costs its look, never the component that shows it. */
std::unique_ptr<juce::Drawable> drawableFromSvg (const char* svgText);

/** The outline of an embedded SVG line drawing (its strokes as filled shapes) fitted, keeping
    its proportions and centred, into the square from 0.2 to 0.8 of the unit square: the
    symbol of a lit button, which scales the unit square to its own size. */
juce::Path unitSymbolFromSvg (const char* svgText);
} // namespace artwork
