#pragma once

#include <JuceHeader.h>

/** Tag matching of the model's XML vocabularies: structural tags are matched exactly, auxiliary
    tags without regard to letter case. (JUCE's own tag test ignores case and asserts on it.) */
namespace model::xml
{
inline bool hasTag (const juce::XmlElement& element, juce::StringRef tag)
{
    return element.getTagName() == tag;
}

inline bool hasTagIgnoringCase (const juce::XmlElement& element, juce::StringRef tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

/** A name as messages show it: in double quotes. */
inline juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

/** The first child whose tag matches without case, or null. */
inline const juce::XmlElement* findChild (const juce::XmlElement& element, juce::StringRef tag)
{
    for (auto* child : element.getChildIterator())
        if (hasTagIgnoringCase (*child, tag))
            return child;
    return nullptr;
}
} // namespace model::xml
