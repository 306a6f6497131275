#pragma once

#include <VxModel/ParameterSetBuilder.h>

#include <JuceHeader.h>

#include <memory>

namespace guitest
{
/** A parameter set built from template XML with the model's own builder ("int" and "string"
    parameters), as a unit's model would be. */
class ParameterSetFixture
{
public:
    explicit ParameterSetFixture (const juce::String& setXml);

    model::ParameterSet& get() const noexcept { return *set_; }
    std::shared_ptr<model::ParameterSet> getShared() const noexcept { return set_; }

    /** The int parameter at the path; fails the test when there is none. */
    model::NumericalParameter<int>& intParameter (const juce::String& path) const;

private:
    model::ParameterFactory factory_;
    model::DefaultParameterSetTemplateLibrary templates_;
    model::InitializationContext context_;
    std::shared_ptr<model::ParameterSet> set_;
};

/** Fills the registries of the declarative interface under their mockup names: runs the
    library's initializer. */
void registerDeclarativeBuilders();
} // namespace guitest
