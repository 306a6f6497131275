#pragma once

#include <VxCommon/Factory.h>

#include <JuceHeader.h>

#include <memory>
#include <vector>

namespace gui::layout
{
/** Places the components of one layout container once, in the order they were built. Layouts
    only move components; they never resize them. */
class ComponentLayout
{
public:
    virtual ~ComponentLayout() = default;
    virtual void apply (const std::vector<juce::Component*>& components) = 0;
};

/** Builds a layout from a container's "layout-data" element. */
class XmlComponentLayoutBuilder
{
public:
    virtual ~XmlComponentLayoutBuilder() = default;

    /** The layout, or null when the element does not describe one. */
    virtual std::unique_ptr<ComponentLayout> build (const juce::XmlElement& layoutData) = 0;
};

/** Layout builders by type name (matched exactly). */
class XmlComponentLayoutBuilderFactory
    : public common::FactoryOfUnique<juce::String, XmlComponentLayoutBuilder, XmlComponentLayoutBuilderFactory>
{
};
} // namespace gui::layout
