#pragma once

#include <VxModel/ParameterSet.h>

#include <unordered_set>

namespace model::serialization
{
/** Writes the values of a set tree as "parameter-set" elements (attribute "name") holding
    "parameter" elements (attribute "name", child "value" with the value text). Each set and
    each parameter is written once however many sets share it; read-only values are left out. */
class XmlWriter
{
public:
    explicit XmlWriter (bool includeViews = false) : includeViews_ (includeViews) {}

    /** Appends the set to parent; an empty name means the set's (real) name. */
    juce::Result doWrite (juce::XmlElement& parent, const ParameterSet& set, const juce::String& name);

private:
    std::unordered_set<const ParameterSet*> writtenSets_;
    std::unordered_set<const Parameter*> writtenParameters_;
    bool includeViews_;
};

/** Sets values back from what XmlWriter wrote (element names in any letter case): the
    parameters of an element first, then its child sets.

    The text may come from a user's file, so names that match nothing and read-only parameters
    are skipped with a warning (logged, and kept for getWarnings()); a value that does not parse
    stops the reading with the value's message. */
class XmlReader
{
public:
    juce::Result readParameterSet (const juce::XmlElement& element, const ParameterSet& set);

    const juce::StringArray& getWarnings() const noexcept { return warnings_; }

private:
    void warn (const juce::String& message);

    juce::StringArray warnings_;
};
} // namespace model::serialization
