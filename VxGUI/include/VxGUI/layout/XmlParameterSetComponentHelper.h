#pragma once

#include <VxGUI/CompositeComponent.h>

#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace gui::layout
{
/** Builds a mockup file (".vxcd") into a composite: widgets by their builders, layout
    containers placed by their layouts and fitted to their children, template instances
    expanded from the template dictionary, and decorators applied. One helper builds one file.

    A mockup that cannot be built whole still builds what it can: an unreadable file, an
    unknown widget, layout, decorator or template, a container without "layout-data" and a
    builder that returns nothing are logged as errors naming the mockup and the element, and
    only that element is left out. */
class XmlParameterSetComponentHelper
{
public:
    /** Builds the mockup at the resource path (relative to the skin folders) into the
        component; resourceFolder is handed to the widget builders. */
    static void updateComponentWithXmlFile (CompositeComponent& component, const model::ParameterSet& parameterSet,
                                            const juce::String& resourceFolder, const juce::String& mockupPath);

    /** The same, with the set of parameters that widgets mark as the session's. */
    static void updateComponentWithXmlFile (CompositeComponent& component, const model::ParameterSet& parameterSet,
                                            const model::ParameterSet& sessionParameterSet,
                                            const juce::String& resourceFolder, const juce::String& mockupPath);

    /** The mockup built into a new composite without a resource folder, sized to the union of
        (0, 0, 1, 1) and its children. */
    static std::unique_ptr<CompositeComponent> createComponentFromXmlFile (const model::ParameterSet& parameterSet,
                                                                           const juce::String& resourceFolder,
                                                                           const juce::String& mockupPath);

    XmlParameterSetComponentHelper (const model::ParameterSet& parameterSet, const model::ParameterSet* sessionParameterSet,
                                    const juce::String& resourceFolder, juce::String source);

    /** Builds the children of the root, then applies the root's decorators to the component. */
    void buildDocument (CompositeComponent& component, const juce::XmlElement& root);

    /** Builds one mockup element into the parent; returns its component, or null when the
        element was left out. */
    juce::Component* parseElement (CompositeComponent& parent, const juce::XmlElement& element);

    /** The layout-container case of parseElement. */
    juce::Component* parseComponentLayout (CompositeComponent& parent, const juce::XmlElement& element);

    /** Applies the decorators of the element's first "decorator-list" to the component. */
    void parseDecorators (juce::Component& component, const juce::XmlElement& element);

    /** Template instances may nest no deeper than this, counting both templates that are
        instances of others and instances inside an instance's content. Besides, a template is
        never expanded again inside its own content. */
    static constexpr int maxTemplateDepth = 16;

private:
    static void buildFile (CompositeComponent& component, const model::ParameterSet& parameterSet,
                           const model::ParameterSet* sessionParameterSet, const juce::String& resourceFolder,
                           const juce::String& mockupPath);

    juce::Component* parseTemplateInstance (CompositeComponent& parent, const juce::XmlElement& element);
    juce::Component* parseWidget (CompositeComponent& parent, const juce::XmlElement& element);
    juce::Component* addToParent (CompositeComponent& parent, const juce::XmlElement& element,
                                  std::unique_ptr<juce::Component> component);
    std::vector<juce::Component*> parseInstances (CompositeComponent& container, const juce::XmlElement& pattern,
                                                  const juce::XmlElement& instanceList);
    void logError (const juce::XmlElement& element, const juce::String& problem) const;

    using Chain = std::deque<juce::String>;
    /** Gives the descendants of the copy the chains of their counterparts in the source, or
        the inherited chain when these have none. */
    void copyChains (const juce::XmlElement& from, const juce::XmlElement& to, const Chain& inherited);
    /** Gives the chain to every descendant that has none yet. */
    void setMissingChains (const juce::XmlElement& element, const Chain& chain);
    void forgetChains (const juce::XmlElement& element);
    Chain chainOf (const juce::XmlElement& element) const
    {
        const auto found = chains_.find (&element);
        return found != chains_.end() ? found->second : templatesExpanding_;
    }

    const model::ParameterSet& parameterSet_;
    const model::ParameterSet* sessionParameterSet_;
    const juce::String& resourceFolder_;
    std::deque<juce::String> messagePaths_;
    juce::String source_;                 // the mockup, for log lines
    Chain templatesExpanding_; // the templates whose content the element being built came from
    // The chain of the elements of expansions being built, where it differs from their parent's.
    std::unordered_map<const juce::XmlElement*, Chain> chains_;
    int instanceDepth_ = 0;                       // the instances being built, nested in any way
};
} // namespace gui::layout
