/*
 * Builds a component from an XML layout and puts a parameter set's editor where the layout has its
 * "mockup" element. Without that element an error is logged and the layout is shown alone.
 */
#include <VxGUI/MockupComponent.h>

#include <VxGUI/GUIContext.h>
#include <VxGUI/editors/ParameterEditorBuilders.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

#include <VxCommon/Logger.h>

namespace gui
{
MockupComponent::MockupComponent (const model::ParameterSet& parameterSet, const juce::String& resourceFolder,
                                  const juce::String& mockupFile, model::Model& model, const juce::XmlElement& editorDescription)
    : ParameterSetComponent (resourceFolder, parameterSet), model_ (model)
{
    const auto mockupPath = getResource (mockupFile);
    // Creates the children from the layout, so it has to run before the search for "mockup" below.
    layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, parameterSet, resourceFolder, mockupPath);

    if (const auto* place = findChildByName<juce::Component> ("mockup"))
    {
        const auto bounds = place->getBounds();
        GUIContext context (model, editorDescription);
        // The element stays as a child; the editor, added after it with the same bounds, lies in
        // front.
        addChild<ParameterSetsEditorBuilder> (bounds, parameterSet, context);
    }
    else
    {
        common::Logger::instance().log (common::Logger::Error, "The mockup \"" + mockupPath
                                                                  + "\" has no top-level element \"mockup\" to place the "
                                                                    "parameter editor on; it is left out");
    }

    // Comes last so that the size takes in the editor as well as the layout.
    setBoundsToChildrenBounds();
}
} // namespace gui
