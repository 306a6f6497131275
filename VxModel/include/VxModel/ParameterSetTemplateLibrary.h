#pragma once

#include <JuceHeader.h>

#include <map>
#include <memory>

namespace model
{
/** Named set templates that "parameter-set" elements expand. */
class ParameterSetTemplateLibrary
{
public:
    virtual ~ParameterSetTemplateLibrary() = default;
    /** The template's root element; check existsTemplate first (an unknown name gives an empty
        element). */
    virtual const juce::XmlElement& getTemplate (const juce::String& name) const = 0;
    virtual bool existsTemplate (const juce::String& name) const = 0;
};

/** Keeps a copy of each template's root element; a name already present keeps its first. */
class DefaultParameterSetTemplateLibrary : public ParameterSetTemplateLibrary
{
public:
    const juce::XmlElement& getTemplate (const juce::String& name) const override;
    bool existsTemplate (const juce::String& name) const override;

    bool addTemplate (const juce::String& name, const juce::XmlElement& element);
    /** Adds a template document (a ".vxmt" file) under the name its root's "type" gives. */
    bool addTemplate (const juce::XmlElement& root);
    /** Reads a template document from a file; fails with a message when it is not XML. */
    juce::Result addTemplateFile (const juce::File& file);

private:
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> templates_;
};
} // namespace model
