#pragma once

#include <VxGUI/CompositeComponent.h>

#include <VxModel/ParameterSet.h>

#include <memory>

namespace gui
{
/** A composite whose children show and edit one parameter set: the set the panel was made
    for, kept for the widgets it builds. The set must outlive the component. */
class ParameterSetComponent : public CompositeComponent
{
public:
    ParameterSetComponent (juce::StringRef resourceFolder, const model::ParameterSet& parameterSet);

    /** For views that edit no parameters: they get a set of their own with nothing in it. */
    explicit ParameterSetComponent (juce::StringRef resourceFolder = "");

    ~ParameterSetComponent() override;

    const model::ParameterSet& getParameterSet() const noexcept { return parameterSet_; }

private:
    std::shared_ptr<model::ParameterSet> emptySet_; // before parameterSet_, which may refer to it
    const model::ParameterSet& parameterSet_;
};
} // namespace gui
