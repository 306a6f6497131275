#pragma once

#include <VxCommon/Property.h>

#include <map>
#include <memory>

namespace common
{
/** The named properties of one object, with one change subject and one XML form:
        <properties>
          <property name="..." type="..." defined="1">value</property>
        </properties>
    The properties are members of the owning class; the set never deletes them. The owner
    registers them from its constructors (its __initializeProperties__ step). */
class PropertySet
{
public:
    PropertySet() = default;

    /** A copied owner re-registers its own members, so a copy starts empty and unobserved:
        taking the other set's map would point into the other object. */
    PropertySet (const PropertySet&) {}
    PropertySet& operator= (const PropertySet&) { return *this; }

    /** Enters the property under its name, binds it to this set's change subject and gives
        it its type name. A later registration of the same name replaces the earlier. */
    void registerProperty (const juce::String& name, Property& property, const juce::String& typeName);

    Property* getProperty (const juce::String& name) const;
    const std::map<juce::String, Property*>& getProperties() const noexcept { return properties_; }

    Subject<PropertyChangeEvent>& getChangeSubject() noexcept { return changeSubject_; }

    /** A new "properties" element with one "property" child per property, in name order. */
    std::unique_ptr<juce::XmlElement> getXmlElement() const;

    /** Reads a "properties" element. Unknown names and type mismatches are logged and
        skipped; returns false, leaving the rest unread, when a property's content cannot be
        read. Also accepts the first "property" element itself, then reading it and the
        "property" siblings that follow it. Nobody is notified. */
    bool setFromXmlElement (const juce::XmlElement& element);

private:
    Subject<PropertyChangeEvent> changeSubject_;
    std::map<juce::String, Property*> properties_;
};
} // namespace common
