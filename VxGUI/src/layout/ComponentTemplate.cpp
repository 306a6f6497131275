/*
 * Keeps a dictionary of named XML templates and supplies two operations on element trees: merging
 * one element into another, and replacing ${name} marks in attribute values. Loading goes through
 * the matching resources, parses each text and stores its root element under the name that element
 * carries. A document that cannot be parsed, or whose name is taken, is logged and skipped, so the
 * remaining resources still load.
 */
#include <VxGUI/layout/ComponentTemplate.h>
#include <VxGUI/layout/MockupXml.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ResourceManager.h>

#include <stdexcept>
#include <vector>

namespace gui::layout
{
XmlComponentTemplate::XmlComponentTemplate (std::unique_ptr<juce::XmlElement> element, juce::String name)
    : element_ (std::move (element)), name_ (std::move (name))
{
    jassert (element_ != nullptr);
}

// The target wins: with x="1" in the source and x="5" in the target, x stays 5. Children are
// paired by tag name alone and merged recursively, and text directly under the source is passed
// over.
void XmlComponentTemplate::mergeElements (const juce::XmlElement& source, juce::XmlElement& target)
{
    for (int i = 0; i < source.getNumAttributes(); ++i)
    {
        const auto& name = source.getAttributeName (i);
        if (! target.hasAttribute (name))
            target.setAttribute (name, source.getAttributeValue (i));
    }

    std::vector<const juce::XmlElement*> children;
    for (auto* child : source.getChildIterator())
        if (! child->isTextElement())
            children.push_back (child);

    // Last first, each one looked for among the target's current children: a copy inserted
    // for a later child takes the merge of an earlier one of the same tag.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
    {
        // Copies go in at index 0, which is why the walk runs backwards: source children a, b
        // merged into a target holding c give a, b, c.
        if (auto* counterpart = xml::findChild (target, (*child)->getTagName()))
            mergeElements (**child, *const_cast<juce::XmlElement*> (counterpart));
        else
            target.insertChildElement (new juce::XmlElement (**child), 0);
    }
}

// Works in place and recursively. With the entry w = 40, "${w}" becomes "40"; a mark without an
// entry stays as written.
void XmlComponentTemplate::substituteAttributes (juce::XmlElement& element, const Values& values)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        auto value = element.getAttributeValue (i);
        for (const auto& entry : values)
            value = value.replace ("${" + entry.first + "}", entry.second);
        element.setAttribute (element.getAttributeName (i), value);
    }

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            substituteAttributes (*child, values);
}

//==============================================================================
int DefaultComponentTemplateDictionary::loadFromResources()
{
    const auto before = templates_.size();
    auto& resources = common::ResourceManager::instance();
    for (const auto& path : resources.listResources (resourcePattern))
        addTemplate (resources.getResource (path).toString(), path);
    // Counts only what was added by this call; skipped documents do not show up in the result.
    return (int) (templates_.size() - before);
}

bool DefaultComponentTemplateDictionary::addTemplate (const juce::String& text, const juce::String& source)
{
    juce::String error;
    auto element = xml::parseDocument (text, error);
    if (element == nullptr)
    {
        common::Logger::instance().log (common::Logger::Error,
                                        "Component template " + xml::quoted (source) + " is skipped: " + error);
        return false;
    }

    auto name = element->getStringAttribute ("name");
    // The local name is a copy, so it outlives the attribute. If the attribute stayed, a merge
    // from this element would hand it to a target that has none.
    element->removeAttribute ("name");
    if (templates_.count (name) != 0)
    {
        common::Logger::instance().log (common::Logger::Warning, "Component template " + xml::quoted (source)
                                                                     + " is skipped: the name " + xml::quoted (name)
                                                                     + " is taken");
        return false;
    }

    templates_.emplace (name, XmlComponentTemplate (std::move (element), name));
    return true;
}

// An unknown name throws instead of returning an empty template, so callers must know the name or
// catch std::out_of_range.
const XmlComponentTemplate& DefaultComponentTemplateDictionary::getTemplate (const juce::String& name) const
{
    const auto found = templates_.find (name);
    if (found == templates_.end())
        throw std::out_of_range ("unordered_map::at: key not found");
    return found->second;
}
} // namespace gui::layout
