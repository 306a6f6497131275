#pragma once

#include <VxGUI/layout/XmlComponentBuilder.h>

#include <VxModel/Parameter.h>

namespace gui::layout
{
/** What the widget builders share. Each builder reads the "component-data" child of its
    element (children by tag in any letter case, the first counting; attributes exactly;
    integers as their leading decimal number). Input a builder cannot use (a missing required
    child, a missing or non-integer parameter, "session" without a session set, an unknown
    screen-offset editor) makes it build nothing, with the reason in the context's problem. */
class XmlComponentBuilderBase : public XmlComponentBuilder
{
public:
    /** The folder, "/" and the path; the path alone when the folder is empty. */
    juce::String getResourceFullPath (const juce::String& resourceFolder, const juce::String& path) const;

    /** The parameter a "parameter" element names: its "name" in the session set when "source"
        is exactly "session", else in the mockup's set. Null for a null element, or when there
        is no such parameter (or no session set). */
    model::Parameter* getParameter (const juce::XmlElement* element, const Context& context) const;

protected:
    /** The element's "component-data", or null with the problem told. */
    static const juce::XmlElement* getComponentData (Context& context);

    /** The child of that tag, or null with the problem told. */
    static const juce::XmlElement* requireChild (Context& context, const juce::XmlElement& parent, const char* tag);

    /** The integer parameter of the "parameter" child's "name" in the mockup's own set (any
        "source" ignored), or null with the problem told. */
    static model::NumericalParameter<int>* getIntParameterByName (Context& context, const juce::XmlElement& data);

    /** The integer parameter of a "parameter" element read with its "source", or null with the
        problem told. */
    model::NumericalParameter<int>* getIntParameterWithSource (Context& context, const juce::XmlElement& element) const;

    /** The user message of the identifier in the context's message path. */
    static juce::String getMessage (const Context& context, const juce::String& id);
};

/** "BackgroundImage": "image" "path". */
class XmlBackgroundImageBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "Button": "image-list" (three entries: normal, over, down; otherwise the first, with its
    "_over" and "_down" variants unless "use-single-image" "value" is exactly "true"). */
class XmlButtonBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "GenericKnob": "parameter", "image", optional "image-disabled", "screen-range" (167
    without it) and "offset-converter" "type" (a registered screen-offset editor). */
class XmlGenericKnobBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "IntParameterImage": "parameter" and the "image-list" paths in document order. */
class XmlIntParameterImageBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "IntParameterMultiStateKnob": "parameter" (the session set's with source="session"),
    "image-list" entries with their "status", and an optional "tooltip"; the state images are
    cut or padded to one per value. */
class XmlIntParameterMultiStateKnobBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "IntParameterThresholdedImage": "parameter", "threshold" "value" and "image" "path". */
class XmlIntParameterThresholdedImageBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "MultiStateKnob": "image-list" entries with their "status", and an optional "tooltip". */
class XmlMultiStateKnobBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "Placeholder": an invisible component at "bounds" "x", "y", "w", "h", reserving a place
    that a panel finds by name. */
class XmlPlaceholderComponentBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "SoftenIntParameterGauge": "parameter" (with its "source") and "image" "path". */
class XmlSoftenedIntParameterGaugeBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};

/** "ToggleButton": "label" "text", optional "parameter" (with its "source"), "tooltip" and
    "radio-group"; a plain toggle button without a parameter. */
class XmlToggleButtonBuilder : public XmlComponentBuilderBase
{
public:
    std::unique_ptr<juce::Component> build (Context& context) override;
};
} // namespace gui::layout
