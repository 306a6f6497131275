#pragma once

#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Command.h>

#include <JuceHeader.h>

namespace gui
{
/** A panel whose look comes from a mockup file and whose parameters are listed by a generated
    editor, placed once over the mockup's top-level child "mockup" (usually an invisible
    placeholder). A mockup without that child is logged and gets no editor; its own children
    still show. The set and the model must outlive the component. */
class MockupComponent : public ParameterSetComponent
{
public:
    /** The mockup file is named relative to the resource folder. */
    MockupComponent (const model::ParameterSet& parameterSet, const juce::String& resourceFolder, const juce::String& mockupFile,
                     model::Model& model, const juce::XmlElement& editorDescription);

    model::Model& getModel() const noexcept { return model_; }

private:
    model::Model& model_;
};
} // namespace gui
