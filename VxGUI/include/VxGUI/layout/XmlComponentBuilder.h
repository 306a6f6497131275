#pragma once

#include <VxCommon/Factory.h>
#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

#include <memory>

namespace gui::layout
{
/** Builds the widget of one "component" element of a mockup, by the element's "type". A new
    builder is made for every element, so builders keep no state between elements. */
class XmlComponentBuilder
{
public:
    /** What a widget is built from. */
    struct Context
    {
        const juce::XmlElement& element;               // the "component" element
        const model::ParameterSet& parameterSet;       // the set the mockup is bound to
        const model::ParameterSet* sessionParameterSet; // parameters marked as the session's; may be null
        const juce::String& resourceFolder;            // put in front of picture paths
        juce::String messagePath;                      // user-message group of tooltips and labels
        juce::String problem;                          // why the builder built nothing, for the log
    };

    virtual ~XmlComponentBuilder() = default;

    /** The widget, or null when the element does not describe one; the builder then says why
        in the context's problem, which the mockup reader logs with the mockup and element. */
    virtual std::unique_ptr<juce::Component> build (Context& context) = 0;
};

/** Widget builders by type name (matched exactly). */
class XmlComponentBuilderFactory
    : public common::FactoryOfUnique<juce::String, XmlComponentBuilder, XmlComponentBuilderFactory>
{
};
} // namespace gui::layout
