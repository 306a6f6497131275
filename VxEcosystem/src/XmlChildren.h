#pragma once

#include <JuceHeader.h>

namespace ecosystem
{
/** The first element child with this tag in any case: the maker's files and replies are not
    consistent about case. */
inline const juce::XmlElement* firstChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}
} // namespace ecosystem
