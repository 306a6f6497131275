#pragma once

#include <JuceHeader.h>

/** Tags of settings and preset files are matched whatever their case; JUCE's own look-ups
    assert on a case mismatch. */
namespace xmltags
{
inline bool hasTag (const juce::XmlElement& e, const char* tag)
{
    return e.getTagName().equalsIgnoreCase (tag);
}

inline const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const char* tag)
{
    for (auto* child : parent.getChildIterator())
        if (hasTag (*child, tag))
            return child;
    return nullptr;
}
} // namespace xmltags
