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
} // namespace artwork
