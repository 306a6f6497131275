/*
 * Saves the values of a parameter set tree as nested XML elements and loads them back into an
 * existing tree. The writer records the sets and parameters it has visited, so shared ones appear
 * once, under the name by which they were first reached. The reader looks names up in the given
 * set, skips unknown or read-only items with a warning, and stops at the first malformed element
 * or rejected value.
 */
#include <VxModel/ParameterValuesXml.h>
#include <VxModel/XmlTags.h>

#include <VxCommon/Logger.h>

namespace model::serialization
{
juce::Result XmlWriter::doWrite (juce::XmlElement& parent, const ParameterSet& set, const juce::String& name)
{
    if (writtenSets_.count (&set) != 0 || (set.isView() && ! includeViews_))
        return juce::Result::ok();
    // Recorded before the children are visited, so a set reached again further down is skipped
    // instead of written twice.
    writtenSets_.insert (&set);

    auto* element = parent.createNewChildElement ("parameter-set");
    element->setAttribute ("name", name.isNotEmpty() ? name : set.getRootName());

    for (const auto& [key, parameter] : set.getParameterMap())
    {
        if (writtenParameters_.count (parameter.get()) != 0 || (parameter->isView() && ! includeViews_))
            continue;
        const auto& value = parameter->getParameterValueReference();
        if (value.isReadOnly())
            continue;

        writtenParameters_.insert (parameter.get());
        auto* parameterElement = element->createNewChildElement ("parameter");
        // Uses the map key, since that is the name by which the reader looks the parameter up.
        parameterElement->setAttribute ("name", key);
        parameterElement->createNewChildElement ("value")->addTextElement (value.toString());
    }

    for (const auto& [key, child] : set.getParameterSetMap())
    {
        auto result = doWrite (*element, *child, key);
        if (result.failed())
            return result;
    }

    // Children have been handled by now, so empty elements disappear from the bottom up: a set
    // whose parameters are all read-only and whose children wrote nothing leaves no trace.
    if (element->getNumChildElements() == 0)
        parent.removeChildElement (element, true);
    return juce::Result::ok();
}

//==============================================================================
juce::Result XmlReader::readParameterSet (const juce::XmlElement& element, const ParameterSet& set)
{
    for (auto* child : element.getChildIterator())
    {
        if (! xml::hasTagIgnoringCase (*child, "parameter"))
            continue;

        const auto name = child->getStringAttribute ("name");
        if (name.isEmpty())
            return juce::Result::fail ("Invalid parameter tag format");

        // The name is treated as a path, so "osc/gain" reaches a parameter in the child set "osc".
        auto parameter = set.getParameter (name);
        auto* valueElement = xml::findChild (*child, "value");
        // Tested before the unknown-parameter case, so a missing value element is an error even
        // for a parameter that would be skipped.
        if (valueElement == nullptr)
            return juce::Result::fail ("Invalid parameter value tag format");

        if (parameter == nullptr)
        {
            warn ("Skipped value of unknown parameter \"" + name + "\" in set \"" + set.getRootName() + "\"");
            continue;
        }
        if (parameter->getParameterValueReference().isReadOnly())
        {
            warn ("Skipped value of read-only parameter \"" + name + "\" in set \"" + set.getRootName() + "\"");
            continue;
        }

        auto result = parameter->fromString (valueElement->getAllSubText());
        if (result.failed())
            return result;
    }

    for (auto* child : element.getChildIterator())
    {
        if (! xml::hasTagIgnoringCase (*child, "parameter-set"))
            continue;

        const auto name = child->getStringAttribute ("name");
        if (name.isEmpty())
            return juce::Result::fail ("Invalid parameter-set tag format");

        // Needed because getParameterSetFromArray stops at the last set it finds; without this
        // test, values of an unknown child would be applied to its parent.
        if (! set.hasParameterSet (name))
        {
            warn ("Skipped values of unknown parameter set \"" + name + "\" in set \"" + set.getRootName() + "\"");
            continue;
        }

        const auto [names, start] = set.getParameterSetForPath (name);
        auto result = readParameterSet (*child, start->getParameterSetFromArray (names));
        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

void XmlReader::warn (const juce::String& message)
{
    warnings_.add (message);
    common::Logger::instance().log (common::Logger::Warning, "Parameter values: " + message);
}
} // namespace model::serialization
