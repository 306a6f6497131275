#include <VxGUI/layout/WidgetBuilders.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/layout/MockupXml.h>

#include <VxCommon/UserMessages.h>

namespace gui::layout
{
using xml::quoted;

namespace
{
/** A reserved place: it stays hidden even when its parent shows the children it adopts. */
class Placeholder final : public juce::Component
{
public:
    Placeholder() { setInterceptsMouseClicks (false, false); }
    void setVisible (bool) override { juce::Component::setVisible (false); }
};
} // namespace

juce::String XmlComponentBuilderBase::getResourceFullPath (const juce::String& resourceFolder, const juce::String& path) const
{
    return resourceFolder.isEmpty() ? path : resourceFolder + "/" + path;
}

model::Parameter* XmlComponentBuilderBase::getParameter (const juce::XmlElement* element, const Context& context) const
{
    if (element == nullptr)
        return nullptr;

    const auto name = element->getStringAttribute ("name");
    if (element->getStringAttribute ("source") == "session")
        return context.sessionParameterSet == nullptr ? nullptr : context.sessionParameterSet->getParameter (name).get();
    return context.parameterSet.getParameter (name).get();
}

const juce::XmlElement* XmlComponentBuilderBase::getComponentData (Context& context)
{
    return requireChild (context, context.element, "component-data");
}

const juce::XmlElement* XmlComponentBuilderBase::requireChild (Context& context, const juce::XmlElement& parent, const char* tag)
{
    const auto* child = xml::findChild (parent, tag);
    if (child == nullptr)
        context.problem = "no " + quoted (tag) + " in " + quoted (parent.getTagName());
    return child;
}

model::NumericalParameter<int>* XmlComponentBuilderBase::getIntParameterByName (Context& context, const juce::XmlElement& data)
{
    const auto* element = requireChild (context, data, "parameter");
    if (element == nullptr)
        return nullptr;

    const auto name = element->getStringAttribute ("name");
    auto* parameter = context.parameterSet.getParameter (name).get();
    auto* integer = dynamic_cast<model::NumericalParameter<int>*> (parameter);
    if (integer == nullptr)
        context.problem = "the parameter " + quoted (name) + (parameter == nullptr ? " does not exist" : " is not an integer parameter");
    return integer;
}

model::NumericalParameter<int>* XmlComponentBuilderBase::getIntParameterWithSource (Context& context,
                                                                                   const juce::XmlElement& element) const
{
    const auto name = element.getStringAttribute ("name");
    if (element.getStringAttribute ("source") == "session" && context.sessionParameterSet == nullptr)
    {
        context.problem = "the parameter " + quoted (name) + " is the session's, and the mockup is built without a session set";
        return nullptr;
    }

    auto* parameter = getParameter (&element, context);
    auto* integer = dynamic_cast<model::NumericalParameter<int>*> (parameter);
    if (integer == nullptr)
        context.problem = "the parameter " + quoted (name) + (parameter == nullptr ? " does not exist" : " is not an integer parameter");
    return integer;
}

juce::String XmlComponentBuilderBase::getMessage (const Context& context, const juce::String& id)
{
    return common::UserMessageAccessor (context.messagePath) (id);
}

//==============================================================================
std::unique_ptr<juce::Component> XmlBackgroundImageBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    const auto* image = data == nullptr ? nullptr : requireChild (context, *data, "image");
    if (image == nullptr)
        return nullptr;
    return std::make_unique<BackgroundImage> (getResourceFullPath (context.resourceFolder, image->getStringAttribute ("path")));
}

std::unique_ptr<juce::Component> XmlButtonBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    const auto* list = data == nullptr ? nullptr : requireChild (context, *data, "image-list");
    if (list == nullptr)
        return nullptr;

    juce::StringArray paths;
    for (auto* entry : list->getChildIterator())
        if (! entry->isTextElement())
            paths.add (getResourceFullPath (context.resourceFolder, entry->getStringAttribute ("path")));
    if (paths.isEmpty())
    {
        context.problem = "the \"image-list\" names no image";
        return nullptr;
    }

    if (paths.size() == 3)
    {
        auto button = std::make_unique<Button> (paths[0], true);
        button->initializeImages (paths[0], paths[1], paths[2]);
        UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (
            *button, juce::MouseCursor::PointingHandCursor,
            { juce::MouseCursor::DraggingHandCursor, juce::MouseCursor::UpDownResizeCursor });
        return button;
    }

    const auto* single = xml::findChild (*data, "use-single-image");
    return std::make_unique<Button> (paths[0], single != nullptr && single->getStringAttribute ("value") == "true");
}

std::unique_ptr<juce::Component> XmlPlaceholderComponentBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    const auto* bounds = data == nullptr ? nullptr : requireChild (context, *data, "bounds");
    if (bounds == nullptr)
        return nullptr;

    auto placeholder = std::make_unique<Placeholder>();
    placeholder->setBounds (xml::getInt (*bounds, "x"), xml::getInt (*bounds, "y"), xml::getInt (*bounds, "w"),
                            xml::getInt (*bounds, "h"));
    placeholder->setVisible (false);
    return placeholder;
}
} // namespace gui::layout
