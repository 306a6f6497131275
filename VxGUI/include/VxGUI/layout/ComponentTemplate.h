#pragma once

#include <JuceHeader.h>

#include <memory>
#include <unordered_map>

namespace gui::layout
{
/** A reusable piece of mockup: the element of a ".vxct" file (without its "name"), which
    instances in mockups name by their "template" attribute. */
class XmlComponentTemplate
{
public:
    using Values = std::unordered_map<juce::String, juce::String>;

    XmlComponentTemplate (std::unique_ptr<juce::XmlElement> element, juce::String name);

    const juce::XmlElement& getElement() const noexcept { return *element_; }
    const juce::String& getName() const noexcept { return name_; }

    /** Merges source into target: the source's attributes that the target lacks are appended;
        each source child, last first, is merged into the target's first child of the same tag
        (any letter case), or copied in as the target's new first child when there is none. So
        the template's children without a counterpart come first, in its order, and the
        target's own children follow, each completed by the template's child of its tag. */
    static void mergeElements (const juce::XmlElement& source, juce::XmlElement& target);

    /** Replaces every "${name}" of the values in the attribute values of the element and of all
        its descendants (tags and text are left alone). References to other names stay. */
    static void substituteAttributes (juce::XmlElement& element, const Values& values);

private:
    std::unique_ptr<juce::XmlElement> element_;
    juce::String name_;
};

/** The templates of the application, found by name (exactly). */
class ComponentTemplateDictionary
{
public:
    static constexpr const char* serviceKey = "gui::layout::ComponentTemplateDictionary";

    virtual ~ComponentTemplateDictionary() = default;

    /** The template of that name; throws std::out_of_range when there is none. */
    virtual const XmlComponentTemplate& getTemplate (const juce::String& name) const = 0;
};

/** The dictionary filled from the ".vxct" resources in "ui/component_templates". */
class DefaultComponentTemplateDictionary : public ComponentTemplateDictionary
{
public:
    static constexpr const char* resourcePattern = "ui/component_templates/*.vxct";

    /** Reads every template resource in the order the resource manager lists them. A file
        that does not parse is logged and skipped; a name already taken keeps its first
        template. Returns the number of templates added. */
    int loadFromResources();

    /** Adds the template held in the text (the source names it in log lines); false when the
        text does not parse or the name is taken. */
    bool addTemplate (const juce::String& text, const juce::String& source);

    const XmlComponentTemplate& getTemplate (const juce::String& name) const override;

    size_t size() const noexcept { return templates_.size(); }

private:
    std::unordered_map<juce::String, XmlComponentTemplate> templates_;
};
} // namespace gui::layout
