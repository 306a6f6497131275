#pragma once

#include <VxModel/Command.h>

#include <JuceHeader.h>

namespace gui
{
/** What generated parameter editors need besides their parameter set: the model the
    parameters belong to (searched by name for visibility constraints) and the XML description
    of the editors. Neither is owned. A context without them applies no constraints. */
class GUIContext
{
public:
    GUIContext() = default;
    GUIContext (model::Model& model, const juce::XmlElement& editorDescription)
        : model_ (&model), editorDescription_ (&editorDescription)
    {
    }
    virtual ~GUIContext() = default;

    model::Model* getModel() const noexcept { return model_; }
    const juce::XmlElement* getEditorDescription() const noexcept { return editorDescription_; }

private:
    model::Model* model_ = nullptr;
    const juce::XmlElement* editorDescription_ = nullptr;
};
} // namespace gui
