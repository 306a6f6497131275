/*
 * Keeps a table of properties by name and stores them in, or restores them from, one XML element.
 * Registering links each property to the set's change subject and gives it the type name that is
 * written out and compared again on reading. Reading is driven by the XML, so a registered
 * property that the XML does not mention keeps its state.
 */
#include <VxCommon/PropertySet.h>

#include <VxCommon/Logger.h>

namespace common
{
// Only the pointer is kept, so the property must live as long as the set uses it. Registering a
// name again replaces the earlier pointer.
void PropertySet::registerProperty (const juce::String& name, Property& property, const juce::String& typeName)
{
    properties_[name] = &property;
    property.setChangeSubject (&changeSubject_);
    property.setTypeName (typeName);
}

Property* PropertySet::getProperty (const juce::String& name) const
{
    const auto it = properties_.find (name);
    return it != properties_.end() ? it->second : nullptr;
}

std::unique_ptr<juce::XmlElement> PropertySet::getXmlElement() const
{
    auto properties = std::make_unique<juce::XmlElement> ("properties");
    for (const auto& [name, property] : properties_)
    {
        auto* element = properties->createNewChildElement ("property");
        element->setAttribute ("name", name);
        element->setAttribute ("type", property->getTypeName());
        // A defined property without a text form is written as "0", so reading it back makes it
        // undefined.
        const bool written = property->isDefined() && property->supportStringification();
        element->setAttribute ("defined", written ? "1" : "0");
        if (written)
            property->toXml (*element);
    }
    return properties;
}

bool PropertySet::setFromXmlElement (const juce::XmlElement& element)
{
    const auto isPropertyElement = [] (const juce::XmlElement& e)
    { return ! e.isTextElement() && e.getTagName().equalsIgnoreCase ("property"); };

    // Either the "properties" element, or its first "property" child as some callers pass.
    const juce::XmlElement* child = isPropertyElement (element) ? &element : element.getFirstChildElement();

    // Given a property element, the loop also reads the siblings after it.
    for (; child != nullptr; child = child->getNextElement())
    {
        if (! isPropertyElement (*child))
            continue;

        const auto name = child->getStringAttribute ("name");
        const auto type = child->getStringAttribute ("type");
        // A missing attribute gives -1 and so counts as undefined, like any number but 1.
        const int defined = child->getIntAttribute ("defined", -1);

        auto* property = getProperty (name);
        if (property == nullptr)
        {
            Logger::instance().log (Logger::Error,
                                    "setFromXmlElement@64: Cannot find property " + name + " member in property set");
            continue;
        }

        if (type != property->getTypeName())
        {
            Logger::instance().log (Logger::Error,
                                    "setFromXmlElement@72: Invalid " + name + " property type for :" + property->getTypeName()
                                        + " expected, " + type + " read in xml data");
            property->setDefined (false);
            continue;
        }

        if (defined != 1)
        {
            property->setDefined (false);
            continue;
        }

        // Stops at the first value that cannot be read; properties handled before it keep their
        // new state.
        if (! property->fromXml (*child))
            return false;
    }
    return true;
}
} // namespace common
