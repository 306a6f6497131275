/*
 * Turns the XML description of a widget into a live component, with one builder per kind of
 * widget. Each build starts from the "component-data" child of the context's element, fetches the
 * children it requires, resolves parameters and image paths, and only then creates the component.
 * A builder that cannot go on returns null and leaves the reason in context.problem, so the caller
 * should read that text after a null result. Helpers in the base class do the lookups and write
 * most of these reasons; optional children are looked up directly and leave no reason when absent.
 */
#include <VxGUI/layout/WidgetBuilders.h>

#include <VxGUI/GenericKnob.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/ListedValues.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/editors/ScreenOffsetParameterEditor.h>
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
    // Clicks pass through to whatever lies behind, for the placeholder and its children alike.
    Placeholder() { setInterceptsMouseClicks (false, false); }
    // The argument is ignored on purpose: addAndMakeVisible and similar calls ask for true, and
    // the request must still end in hidden.
    void setVisible (bool) override { juce::Component::setVisible (false); }
};
/** The pictures of a multi-state knob's "image-list": states, pressed states and the disabled one. */
struct StateImages
{
    // Both lists keep document order, and the position in the list is the state number. Plain and
    // pressed entries are counted apart, so they may be interleaved: A, B (down), C gives states
    // A, C and pressed B.
    std::vector<juce::String> states, pressed;
    juce::String disabled;

    explicit StateImages (const juce::XmlElement& list)
    {
        for (auto* entry : list.getChildIterator())
        {
            // Whitespace or text between the entries must not count as a picture, or it would
            // shift the state numbers after it.
            if (entry->isTextElement())
                continue;
            const auto path = entry->getStringAttribute ("path");
            const auto status = entry->getStringAttribute ("status");
            // No status means a normal state picture. An unknown status is dropped without a
            // message, and of several "disabled" entries the last one stays.
            if (status.isEmpty())
                states.push_back (path);
            else if (status == "down")
                pressed.push_back (path);
            else if (status == "disabled")
                disabled = path;
        }
    }
};

/** The tooltip of a multi-state knob, when "tooltip" names one. */
void setKnobTooltip (juce::SettableTooltipClient& knob, const juce::XmlElement& data, const juce::String& messagePath)
{
    if (const auto* tooltip = xml::findChild (data, "tooltip"))
    {
        // The attribute holds a message id, not the text to show; the text is looked up through
        // the message path. An empty id leaves the knob's tooltip untouched.
        const auto id = tooltip->getStringAttribute ("text");
        if (id.isNotEmpty())
            knob.setTooltip (common::UserMessageAccessor (messagePath) (id));
    }
}
} // namespace

// The folder is put in front without any check of the path, so paths in the XML are relative to
// the resource folder. An empty folder leaves the path as it is, without a leading slash.
juce::String XmlComponentBuilderBase::getResourceFullPath (const juce::String& resourceFolder, const juce::String& path) const
{
    return resourceFolder.isEmpty() ? path : resourceFolder + "/" + path;
}

// Null can mean no element, no session set, or a name the chosen set does not resolve. This method
// does not fill in context.problem, so callers that must report the cause have to tell these cases
// apart themselves. Any source other than "session" reads the main parameter set.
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

// Writes context.problem only on failure and never clears it, so the text means something only
// together with a null result. Callers chain these lookups and stop at the first null, which keeps
// the message on the first missing child.
const juce::XmlElement* XmlComponentBuilderBase::requireChild (Context& context, const juce::XmlElement& parent, const char* tag)
{
    const auto* child = xml::findChild (parent, tag);
    if (child == nullptr)
        context.problem = "no " + quoted (tag) + " in " + quoted (parent.getTagName());
    return child;
}

// Looks in the main parameter set only; a "source" attribute on the element is not read here.
// Builders that accept session parameters use getIntParameterWithSource instead.
model::NumericalParameter<int>* XmlComponentBuilderBase::getIntParameterByName (Context& context, const juce::XmlElement& data)
{
    const auto* element = requireChild (context, data, "parameter");
    if (element == nullptr)
        return nullptr;

    const auto name = element->getStringAttribute ("name");
    auto* parameter = context.parameterSet.getParameter (name).get();
    // A dynamic_cast of null gives null, so the one test below covers both a missing parameter and
    // one of another type; the message then tells which it was.
    auto* integer = dynamic_cast<model::NumericalParameter<int>*> (parameter);
    if (integer == nullptr)
        context.problem = "the parameter " + quoted (name) + (parameter == nullptr ? " does not exist" : " is not an integer parameter");
    return integer;
}

model::NumericalParameter<int>* XmlComponentBuilderBase::getIntParameterWithSource (Context& context,
                                                                                   const juce::XmlElement& element) const
{
    const auto name = element.getStringAttribute ("name");
    // Tested before the lookup because getParameter returns null for a missing session set as
    // well, and the message would then wrongly say that the parameter does not exist.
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
    // The conditional passes an earlier null along, so a missing "component-data" is not followed
    // by a second lookup on a null pointer. The other builders use the same chain.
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
    // An "image-list" that is present but has no entries passes requireChild, so it needs its own
    // message; paths[0] below relies on at least one entry.
    if (paths.isEmpty())
    {
        context.problem = "the \"image-list\" names no image";
        return nullptr;
    }

    // Exactly three entries select the button with separate pictures, handed over in document
    // order. With any other count only the first path is used, and further entries are ignored.
    if (paths.size() == 3)
    {
        auto button = std::make_unique<Button> (paths[0], true);
        button->initializeImages (paths[0], paths[1], paths[2]);
        UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (
            *button, juce::MouseCursor::PointingHandCursor,
            { juce::MouseCursor::DraggingHandCursor, juce::MouseCursor::UpDownResizeCursor });
        return button;
    }

    // Optional: a missing element, or any value other than the exact text "true", counts as false.
    const auto* single = xml::findChild (*data, "use-single-image");
    return std::make_unique<Button> (paths[0], single != nullptr && single->getStringAttribute ("value") == "true");
}

std::unique_ptr<juce::Component> XmlPlaceholderComponentBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    const auto* bounds = data == nullptr ? nullptr : requireChild (context, *data, "bounds");
    if (bounds == nullptr)
        return nullptr;

    // The bounds come straight from the XML, since a placeholder has no picture to take a size
    // from. It reserves a place and is never shown.
    auto placeholder = std::make_unique<Placeholder>();
    placeholder->setBounds (xml::getInt (*bounds, "x"), xml::getInt (*bounds, "y"), xml::getInt (*bounds, "w"),
                            xml::getInt (*bounds, "h"));
    placeholder->setVisible (false);
    return placeholder;
}

std::unique_ptr<juce::Component> XmlGenericKnobBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    if (data == nullptr)
        return nullptr;
    auto* parameter = getIntParameterByName (context, *data);
    const auto* image = parameter == nullptr ? nullptr : requireChild (context, *data, "image");
    if (image == nullptr)
        return nullptr;

    // The converter is optional, but once the element is there its type must be registered. This
    // is checked before the knob is made, so an unknown name ends in a message and no
    // half-configured knob.
    const auto* converter = xml::findChild (*data, "offset-converter");
    const auto editorName = converter == nullptr ? juce::String() : converter->getStringAttribute ("type");
    if (converter != nullptr && ! ScreenOffsetParameterEditorFactory::instance().isRegistered (editorName))
    {
        context.problem = "no screen-offset editor " + quoted (editorName);
        return nullptr;
    }

    const auto filmStrip = getResourceFullPath (context.resourceFolder, image->getStringAttribute ("path"));
    // Stays empty when the element or its path is missing. Adding the folder to an empty path
    // would give "folder/", which no longer reads as no picture.
    juce::String disabledImage;
    if (const auto* disabled = xml::findChild (*data, "image-disabled"))
        if (disabled->getStringAttribute ("path").isNotEmpty())
            disabledImage = getResourceFullPath (context.resourceFolder, disabled->getStringAttribute ("path"));

    // Only a missing element selects the default range; one that is present is taken at its value.
    const auto* range = xml::findChild (*data, "screen-range");
    const auto screenRange = range == nullptr ? editors::defaultScreenRange : xml::getInt (*range, "value");

    auto knob = std::make_unique<GenericKnob> (*parameter, filmStrip, disabledImage, screenRange);
    // Done after construction and only for a named converter; otherwise the knob keeps the editor
    // state its constructor gave it.
    if (converter != nullptr)
        knob->setEditor (ScreenOffsetParameterEditorFactory::instance().create (editorName));
    return knob;
}

std::unique_ptr<juce::Component> XmlIntParameterImageBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    auto* parameter = data == nullptr ? nullptr : getIntParameterByName (context, *data);
    const auto* list = parameter == nullptr ? nullptr : requireChild (context, *data, "image-list");
    if (list == nullptr)
        return nullptr;

    // Paths are passed without the folder, which goes to the image as a separate argument; joining
    // them here as well would apply it twice. An entry without a path is kept as an empty string,
    // so later entries keep their position.
    std::vector<juce::String> paths;
    for (auto* entry : list->getChildIterator())
        if (! entry->isTextElement())
            paths.push_back (entry->getStringAttribute ("path"));
    return std::make_unique<IntParameterImage> (*parameter, context.resourceFolder, std::move (paths));
}

std::unique_ptr<juce::Component> XmlIntParameterMultiStateKnobBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    // Toggles of the session's filters sit on the same panels as the unit's knobs.
    const auto* element = data == nullptr ? nullptr : requireChild (context, *data, "parameter");
    auto* parameter = element == nullptr ? nullptr : getIntParameterWithSource (context, *element);
    const auto* list = parameter == nullptr ? nullptr : requireChild (context, *data, "image-list");
    if (list == nullptr)
        return nullptr;

    // The state picture of value v is entry v: one entry per value, from 0 to the maximum.
    StateImages images (*list);
    const auto entries = listedValues (0, parameter->getMax(), "IntParameterMultiStateKnob: \"" + parameter->getName() + "\"").size();
    // Makes the list fit the parameter. With four entries wanted, a list of three pictures gets an
    // empty fourth path, and a list of five loses its last.
    images.states.resize (entries);
    // An empty pressed list is left empty, so that a knob without pressed pictures differs from
    // one whose pressed paths are blank.
    if (! images.pressed.empty())
        images.pressed.resize (entries);

    auto knob = std::make_unique<IntParameterMultiStateKnob> (*parameter, context.resourceFolder, std::move (images.states),
                                                              std::move (images.pressed), images.disabled);
    setKnobTooltip (*knob, *data, context.messagePath);
    return knob;
}

std::unique_ptr<juce::Component> XmlIntParameterThresholdedImageBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    auto* parameter = data == nullptr ? nullptr : getIntParameterByName (context, *data);
    // The threshold is looked up before the image, so when both are missing the message names the
    // threshold.
    const auto* threshold = parameter == nullptr ? nullptr : requireChild (context, *data, "threshold");
    const auto* image = threshold == nullptr ? nullptr : requireChild (context, *data, "image");
    if (image == nullptr)
        return nullptr;
    return std::make_unique<IntParameterThresholdedImage> (*parameter, xml::getInt (*threshold, "value"),
                                                           getResourceFullPath (context.resourceFolder, image->getStringAttribute ("path")));
}

std::unique_ptr<juce::Component> XmlMultiStateKnobBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    const auto* list = data == nullptr ? nullptr : requireChild (context, *data, "image-list");
    if (list == nullptr)
        return nullptr;

    // No parameter is tied to this knob, so there is no value range to fit the lists to: the
    // number of states is whatever the XML lists.
    StateImages images (*list);
    auto knob = std::make_unique<MultiStateKnob> (context.resourceFolder, std::move (images.states), std::move (images.pressed),
                                                  images.disabled);
    setKnobTooltip (*knob, *data, context.messagePath);
    return knob;
}

std::unique_ptr<juce::Component> XmlSoftenedIntParameterGaugeBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    const auto* element = data == nullptr ? nullptr : requireChild (context, *data, "parameter");
    // Like the multi-state parameter knob and the toggle button, the gauge accepts a parameter of
    // the session as well as one of the main set.
    auto* parameter = element == nullptr ? nullptr : getIntParameterWithSource (context, *element);
    const auto* image = parameter == nullptr ? nullptr : requireChild (context, *data, "image");
    if (image == nullptr)
        return nullptr;
    return std::make_unique<SoftenedIntParameterGauge> (*parameter,
                                                        getResourceFullPath (context.resourceFolder, image->getStringAttribute ("path")));
}

std::unique_ptr<juce::Component> XmlToggleButtonBuilder::build (Context& context)
{
    const auto* data = getComponentData (context);
    const auto* label = data == nullptr ? nullptr : requireChild (context, *data, "label");
    if (label == nullptr)
        return nullptr;

    // The parameter is optional, and null from here on means a plain button. One that is named but
    // cannot be resolved fails the build, instead of yielding a button that looks right and
    // controls nothing.
    model::NumericalParameter<int>* parameter = nullptr;
    if (const auto* element = xml::findChild (*data, "parameter"))
        if ((parameter = getIntParameterWithSource (context, *element)) == nullptr)
            return nullptr;

    const auto* tooltip = xml::findChild (*data, "tooltip");
    const auto tooltipId = tooltip == nullptr ? juce::String() : tooltip->getStringAttribute ("text");
    // The label's "text" attribute is a message id too, resolved the same way as the tooltip's.
    const auto text = getMessage (context, label->getStringAttribute ("text"));

    std::unique_ptr<juce::ToggleButton> button;
    // Both kinds are held as juce::ToggleButton, so the tooltip and radio group below are set the
    // same way for each.
    if (parameter != nullptr)
    {
        button = std::make_unique<IntParameterToggleButton> (*parameter, text);
    }
    else
    {
        button = std::make_unique<juce::ToggleButton> (text);
        button->setClickingTogglesState (true);
    }

    button->setTooltip (getMessage (context, tooltipId));
    // JUCE applies a radio group among the children of one parent, so buttons sharing this number
    // exclude each other only once they sit in the same parent. The id 0 means no group.
    if (const auto* group = xml::findChild (*data, "radio-group"))
        button->setRadioGroupId (xml::getInt (*group, "value"), juce::sendNotification);
    return button;
}
} // namespace gui::layout
