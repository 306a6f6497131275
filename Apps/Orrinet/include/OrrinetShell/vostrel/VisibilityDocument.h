#pragma once

#include <JuceHeader.h>

#include <memory>

namespace vx::vostrel
{
/** Where the rules that hide some of the Vostrel's generated editors live. */
inline constexpr const char* visibilityDocumentPath = "ui/mockups/vostrel_visibility.xml";

/** The largest visibility document read; a larger one counts as broken. */
inline constexpr juce::int64 maxVisibilityDocumentBytes = 256 * 1024;

/** The root element of the visibility document among the resources: UTF-8, or UTF-16 with its
    byte-order mark, parsed without document types and within maxVisibilityDocumentBytes.
    Null when the resource is missing or does not parse (logged as a warning): the mockup
    panel then hides none of its editors. */
std::unique_ptr<juce::XmlElement> readVisibilityDocument (const juce::String& path = visibilityDocumentPath);
} // namespace vx::vostrel
