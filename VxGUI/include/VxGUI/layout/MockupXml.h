#pragma once

#include <VxModel/XmlTags.h>

#include <JuceHeader.h>

#include <memory>

/** How the declarative interface reads its XML (mockups, templates, layouts, decorators and
    predicates): structural tags without regard to letter case, attribute names exactly, and
    integers as the leading decimal number of the text (0 when there is none). */
namespace gui::layout::xml
{
using model::xml::findChild;
using model::xml::hasTagIgnoringCase;
using model::xml::quoted;

/** The leading decimal number of the attribute's text; 0 when it is absent or not a number. */
inline int getInt (const juce::XmlElement& element, juce::StringRef attribute)
{
    return element.getStringAttribute (attribute).getIntValue();
}

/** The attribute of the first child with that tag, as above; 0 without the child. */
inline int getChildInt (const juce::XmlElement& element, juce::StringRef tag, juce::StringRef attribute)
{
    const auto* child = findChild (element, tag);
    return child == nullptr ? 0 : getInt (*child, attribute);
}

/** The document's root element, or null with the reason in error. Only the text is read:
    nothing a document refers to is ever loaded. Text nodes of white space are dropped. */
std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text, juce::String& error);

/** The text as it stands inside an XML attribute value or element text. */
juce::String escape (const juce::String& text);

/** "the element "name"" or "an unnamed element "tag"", for log lines. */
juce::String describe (const juce::XmlElement& element);
} // namespace gui::layout::xml
