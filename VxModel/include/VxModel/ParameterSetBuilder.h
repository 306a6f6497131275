#pragma once

#include <VxModel/InitializationContext.h>
#include <VxModel/ParameterFactory.h>
#include <VxModel/ParameterSet.h>
#include <VxModel/ParameterSetTemplateLibrary.h>

#include <stdexcept>
#include <vector>

namespace model
{
/** A template that cannot be built: unknown names, duplicates, references to nothing, views
    between sets of different shapes. Thrown inside a build and turned into the outermost
    builder's failed result. */
class TemplateError : public std::runtime_error
{
public:
    explicit TemplateError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

/** Builds a parameter set from template XML: "parameter", "parameter-set" (from a template or
    inline, with an "attributes" list), "parameter-set-reference", "parameter-reference" and
    "parameter-set-view" children, with their decorators.

    The build runs in the constructor. The outermost builder of a build catches template errors:
    getResult() then fails with the message (which is also logged) and getParameterSet() holds
    what was built up to the error. */
class ParameterSet::Builder
{
public:
    struct ContextAttribute
    {
        juce::String name;
        juce::String value;
    };
    using ContextAttributes = std::vector<ContextAttribute>;

    Builder (const juce::XmlElement& setElement, ParameterFactory& factory, const ParameterSetTemplateLibrary& templates,
             InitializationContext& context, const juce::String& name, ParameterSet* parent = nullptr);
    Builder (const juce::XmlElement& setElement, ParameterFactory& factory, const ParameterSetTemplateLibrary& templates,
             InitializationContext& context, const juce::String& name, const ContextAttributes& attributes,
             ParameterSet* parent = nullptr);

    Builder (const Builder&) = delete;
    Builder& operator= (const Builder&) = delete;

    std::shared_ptr<ParameterSet> getParameterSet() const { return set_; }
    juce::Result getResult() const { return result_; }

    /** The path with every "${name}" of the context attributes replaced, in list order. */
    juce::String getRealPath (const juce::String& path) const;

    /** Builds a parameter element into the set being built, with the context attributes set on
        a copy of it; returns the parameter. */
    std::shared_ptr<Parameter> parseParameter (const juce::XmlElement& element, ParameterFactory& factory);
    std::shared_ptr<Parameter> addParameter (const juce::XmlElement& element, ParameterFactory& factory);
    /** Creates the decorators among the siblings from firstChild on, for the parameter; the set
        being built owns them. */
    void parseDecorators (const juce::XmlElement* firstChild, const std::shared_ptr<Parameter>& parameter,
                          ParameterFactory& factory);

    InitializationContext& getInitializationContext() const noexcept { return context_; }
    const ContextAttributes& getContextAttributes() const noexcept { return attributes_; }

    /** Stops the build with the message. */
    [[noreturn]] static void fail (const juce::String& message);

private:
    void parse (const juce::XmlElement& element, ParameterFactory& factory, const juce::String& name);
    void parseChildSet (const juce::XmlElement& element, ParameterFactory& factory);
    void parseSetReference (const juce::XmlElement& element);
    void parseParameterReference (const juce::XmlElement& element, ParameterFactory& factory);
    void parseSetView (const juce::XmlElement& element);
    juce::String describeSet() const;

    std::shared_ptr<ParameterSet> set_;
    InitializationContext& context_;
    const ParameterSetTemplateLibrary& templates_;
    ContextAttributes attributes_;
    ParameterSet* parent_;
    juce::Result result_ = juce::Result::ok();
};
} // namespace model
