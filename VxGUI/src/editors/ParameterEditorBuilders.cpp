/*
 * Builds the editing components for a tree of parameter sets and stacks them from top to bottom. A
 * set whose source type has a registered builder is left entirely to that builder. Otherwise its
 * own parameters become one titled row of editors, and its child sets follow below, handled the
 * same way by recursion. Within a row the editor is chosen from the parameter's C++ class, its
 * read-only state and its converter. Editors are created during construction, while the context is
 * available; layout later shares out the height by flex weight.
 */
#include <VxGUI/editors/ParameterEditorBuilders.h>

#include <VxGUI/GenericKnob.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/decorator/Decorators.h>
#include <VxGUI/editors/GenericParameterEditors.h>
#include <VxGUI/layout/MockupXml.h>

#include <VxModel/Command.h>

namespace gui
{
namespace
{
const juce::Colour titleColour (0xff746192);
constexpr int screenRange = 167;

/** The set a view of sets shows in the end; a plain set is its own. */
const model::ParameterSet& sourceSet (const model::ParameterSet& set)
{
    const auto* source = &set;
    // The loop ends only at a set without a source, so a chain of sources must not form a ring. If
    // C shows B and B shows A, all three lead to A.
    while (source->getSource() != nullptr)
        source = source->getSource();
    return *source;
}

float weightOf (const juce::Component& component, float otherwise)
{
    // Asked at run time, since children are held as plain components. Those that state no weight
    // get the caller's fallback: 1 in the column of sets, 0 among the editors of a row.
    const auto* provider = dynamic_cast<const FlexConstraintProvider*> (&component);
    return provider != nullptr ? provider->getFlexGrowValue() : otherwise;
}

juce::String labelOrName (const juce::String& label, const juce::String& name)
{
    return label.isNotEmpty() ? label : name;
}
} // namespace

//==============================================================================
ParameterSetsEditorBuilder::ParameterSetsEditorBuilder (const model::ParameterSet& parameterSet, GUIContext& context)
    : parameterSet_ (parameterSet)
{
    const auto& type = sourceSet (parameterSet).getType();
    // Looked up by the type of the source, so a view gets the same builder as the set it shows,
    // yet the builder receives the view itself. A registered builder replaces the whole subtree:
    // neither the parameters nor the child sets are visited after it.
    if (auto builder = ParameterSetableComponentBuilderFactory::instance().create (type))
    {
        append (builder->build (parameterSet, context));
        return;
    }

    // Own parameters come before the child sets, and the order of appending is the order on
    // screen. Without parameters no row is made, so no title stands over an empty row.
    if (parameterSet.getNumParameters() > 0)
        append (std::make_unique<ParametersEditorBuilder> (parameterSet, context));

    const auto childSets = parameterSet.getParameterSets();
    for (const auto* child : childSets)
        append (std::make_unique<ParameterSetsEditorBuilder> (*child, context));

    setLookAndFeel (UITheme::getInstance().getLookAndFeel());
}

ParameterSetsEditorBuilder::~ParameterSetsEditorBuilder()
{
    // A JUCE component does not own its look and feel, so the link is cut before the component
    // goes.
    setLookAndFeel (nullptr);
}

void ParameterSetsEditorBuilder::append (std::unique_ptr<juce::Component> child)
{
    // Null children are dropped here, which lets resized() and getFlexGrowValue() dereference
    // every entry of children_ without a test.
    if (child == nullptr)
        return;
    addAndMakeVisible (*child);
    children_.push_back (std::move (child));
}

void ParameterSetsEditorBuilder::paint (juce::Graphics& g)
{
    // Only a V4 look and feel has a colour scheme; with another kind the background is not filled.
    if (auto* lookAndFeel = dynamic_cast<juce::LookAndFeel_V4*> (UITheme::getInstance().getLookAndFeel()))
        g.fillAll (lookAndFeel->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground));
    g.setColour (juce::Colours::whitesmoke);
    // The line is centred on the top edge and clipped there, so about 3.5 of its 7 pixels show.
    g.drawLine (0.0f, 0.0f, (float) getWidth(), 0.0f, 7.0f);
}

void ParameterSetsEditorBuilder::resized()
{
    juce::FlexBox box (juce::FlexBox::Direction::column, juce::FlexBox::Wrap::noWrap, juce::FlexBox::AlignContent::stretch,
                       juce::FlexBox::AlignItems::stretch, juce::FlexBox::JustifyContent::flexStart);
    // A basis of 0 makes the heights follow the weights alone: children weighing 1 and 3 in 400
    // pixels get 100 and 300.
    for (auto& child : children_)
        box.items.add (juce::FlexItem (*child)
                           .withWidth ((float) getWidth())
                           .withFlex (weightOf (*child, 1.0f), 1.0f, 0.0f)
                           .withAlignSelf (juce::FlexItem::AlignSelf::stretch));
    box.performLayout (getLocalBounds());
}

float ParameterSetsEditorBuilder::getFlexGrowValue() const
{
    // Adds up the children, so a nested set claims as much height as its rows would if they stood
    // directly in the parent: rows of weight 1 and 3 report 4. A set with nothing to show reports
    // 0.
    float weight = 0.0f;
    for (const auto& child : children_)
        weight += weightOf (*child, 1.0f);
    return weight;
}

//==============================================================================
ParametersEditorBuilder::ComponentAndLabel::ComponentAndLabel (std::unique_ptr<juce::Component> editor,
                                                               std::unique_ptr<juce::Label> caption)
    : component (std::move (editor)), label (std::move (caption))
{
}

ParametersEditorBuilder::ComponentAndLabel::~ComponentAndLabel()
{
    // Frees the caption before the component, whatever order the members are declared in.
    label.reset();
    component.reset();
}

ParametersEditorBuilder::ParametersEditorBuilder (const model::ParameterSet& parameterSet, GUIContext& context)
    : parameterSet_ (parameterSet), context_ (&context)
{
    const auto& source = sourceSet (parameterSet);
    title_.setText (labelOrName (source.getUserInfo().label, source.getName()), juce::dontSendNotification);
    title_.setFont (UITheme::getInstance().getBoldFont().withHeight (titleHeight_));
    title_.setColour (juce::Label::textColourId, titleColour);
    title_.setJustificationType (juce::Justification::horizontallyCentred);
    addAndMakeVisible (title_);

    const auto parameters = parameterSet.getParameters();
    for (auto* parameter : parameters)
        addParameter (*parameter);

    // The context serves only while the editors are built. addParameter() dereferences this
    // pointer, so it must not be called once the constructor has finished.
    context_ = nullptr;
}

ParametersEditorBuilder::~ParametersEditorBuilder()
{
    // Editors and captions go while this component is still whole, since a JUCE child detaches
    // itself from its parent when it is deleted.
    editors_.clear();
}

void ParametersEditorBuilder::addParameter (model::Parameter& parameter)
{
    // Privacy, type, read-only state and converter are read from the root parameter, whereas the
    // editor is bound to the parameter passed in, which need not be the root.
    const auto& source = parameter.getRootParameter();
    if (source.isPrivate())
        return;

    // A builder registered for the type takes precedence over the choices below. Its editor gets a
    // caption but is added unconstrained, so the visibility rules of the editor description are
    // not applied to it.
    if (auto builder = ParameterizableComponentBuilderFactory::instance().create (source.getType()))
    {
        add (parameter, builder->build (parameter, *context_), true, false);
        return;
    }

    const auto readOnly = source.getParameterValueReference().isReadOnly();
    const auto& converter = source.getConverterInfo().type;
    const auto knob = [&parameter] { return std::make_unique<GenericKnob> (parameter, knobFilmStrip, juce::String(), screenRange); };

    // From here the C++ class decides, not the type name. A parameter that matches none of the
    // branches gets neither editor nor caption.
    if (dynamic_cast<model::NumericalParameter<float>*> (&parameter) != nullptr)
    {
        if (readOnly)
            add (parameter, std::make_unique<ReadOnlyNumericalParameterEditor<float>> (parameter), true, true);
        else
            add (parameter, knob(), true, true);
    }
    else if (dynamic_cast<model::NumericalParameter<double>*> (&parameter) != nullptr)
    {
        if (readOnly)
            add (parameter, std::make_unique<ReadOnlyNumericalParameterEditor<double>> (parameter), true, true);
        else
            add (parameter, knob(), true, true);
    }
    else if (dynamic_cast<model::BooleanParameter*> (&parameter) != nullptr)
    {
        add (parameter, std::make_unique<BooleanGenericParameterEditor> (parameter), false, true);
    }
    else if (auto* integer = dynamic_cast<model::NumericalParameter<int>*> (&parameter))
    {
        // The order of the tests matters. An integer with maximum 1 and no converter gets the
        // boolean editor even when it is read-only. With the converter user_message the same
        // integer gets a combo box, or the read-only display if it cannot be written.
        if (integer->getMax() == 1 && converter.isEmpty())
            add (parameter, std::make_unique<BooleanGenericParameterEditor> (parameter), false, true);
        else if (readOnly)
            add (parameter, std::make_unique<ReadOnlyNumericalParameterEditor<int>> (parameter), true, true);
        else if (converter == "user_message")
            createComboBox (parameter);
        else
            add (parameter, knob(), true, true);
    }
    else if (dynamic_cast<model::StringParameter*> (&parameter) != nullptr)
    {
        if (readOnly)
            add (parameter, std::make_unique<ReadOnlyStringComponent> (parameter), true, true);
        else if (converter == "string-choice")
            createComboBox (parameter);
        else
            add (parameter, std::make_unique<StringGenericParameterEditor> (parameter), true, true);
    }
}

void ParametersEditorBuilder::createComboBox (model::Parameter& parameter)
{
    // Callers pass only integer or string parameters, so what is not an integer here is a string.
    if (dynamic_cast<model::NumericalParameter<int>*> (&parameter) != nullptr)
        add (parameter, std::make_unique<IntChoiceGenericParameterEditor> (parameter), true, true);
    else
        add (parameter, std::make_unique<StringChoiceGenericParameterEditor> (parameter), true, true);
}

void ParametersEditorBuilder::add (model::Parameter& parameter, std::unique_ptr<juce::Component> editor, bool withCaption,
                                   bool constrained)
{
    // Tested before anything is attached: a null editor leaves no caption behind and no entry that
    // resized() would count as a column.
    if (editor == nullptr)
        return;
    addAndMakeVisible (*editor);
    auto caption = withCaption ? getLabel (parameter) : nullptr;
    if (caption != nullptr)
        addAndMakeVisible (*caption);

    // Constraints are applied before the pair is stored. Moving it into editors_ moves only the
    // pointers, so the decorated component and label keep their addresses.
    ComponentAndLabel pair (std::move (editor), std::move (caption));
    if (constrained)
        setComponentConstraint (parameter, pair);
    editors_.push_back (std::move (pair));
}

std::unique_ptr<juce::Label> ParametersEditorBuilder::getLabel (model::Parameter& parameter)
{
    const auto& source = parameter.getRootParameter();
    auto label = std::make_unique<juce::Label>();
    label->setText (labelOrName (source.getUserInfo().label, source.getName()), juce::dontSendNotification);
    label->setJustificationType (juce::Justification::horizontallyCentred);
    label->setFont (UITheme::getInstance().getMediumFont().withHeight (labelHeight_));
    // The width stays as it is until layout; the height is needed because resized() reads it back
    // for the caption's row.
    label->setSize (label->getWidth(), juce::roundToInt (labelHeight_ + labelGap_));
    return label;
}

void ParametersEditorBuilder::setComponentConstraint (model::Parameter& parameter, ComponentAndLabel& pair)
{
    if (context_ == nullptr || context_->getModel() == nullptr || context_->getEditorDescription() == nullptr)
        return;

    const auto* constraints = layout::xml::findChild (*context_->getEditorDescription(), "parameters-constraints");
    if (constraints == nullptr)
        return;

    const auto modelSet = context_->getModel()->getParameterSet();
    if (modelSet == nullptr)
        return;

    // The loops do not stop at a match, so several rules may name the same parameter and each one
    // is applied.
    for (const auto* visibility : constraints->getChildIterator())
    {
        if (! visibility->getTagName().equalsIgnoreCase ("visibility"))
            continue;
        for (const auto* target : visibility->getChildIterator())
        {
            if (! target->getTagName().equalsIgnoreCase ("target-parameter"))
                continue;
            // Matched by address and not by name alone: a rule counts only if the model's own set
            // returns this very parameter. A null result matches nothing.
            const auto named = modelSet->getParameter (target->getStringAttribute ("name").trim());
            if (named.get() != &parameter)
                continue;

            decorator::XmlIntParameterVisibilityBuilder builder;
            // Editor and caption each get their own decorator from the same rule, so that both
            // follow it together.
            if (auto decorator = builder.build (*modelSet, *visibility))
                decorator->applyTo (*pair.component);
            if (pair.label != nullptr)
                if (auto decorator = builder.build (*modelSet, *visibility))
                    decorator->applyTo (*pair.label);
        }
    }
}

void ParametersEditorBuilder::resized()
{
    const auto titleRow = juce::roundToInt (titleHeight_ + 15.0f);
    title_.setBounds (0, 0, getWidth(), titleRow);

    const auto count = (int) editors_.size();
    if (count == 0)
        return;

    // Columns are whole pixels: 500 pixels for 3 editors give 166 each, and the last 2 stay free.
    // The return above keeps the divisor from being 0.
    const auto columnWidth = getWidth() / count;
    // Room for a caption is taken off in every column, even where there is none, so all editors
    // get the same height and one without a caption simply starts higher.
    const auto editorHeight = (float) getHeight() - titleHeight_ - 15.0f - labelHeight_ - labelGap_ - 8.0f;
    for (int i = 0; i < count; ++i)
    {
        auto& pair = editors_[(size_t) i];
        juce::FlexBox column (juce::FlexBox::Direction::column, juce::FlexBox::Wrap::noWrap, juce::FlexBox::AlignContent::flexStart,
                              juce::FlexBox::AlignItems::center, juce::FlexBox::JustifyContent::flexStart);
        if (pair.label != nullptr)
            column.items.add (juce::FlexItem (*pair.label)
                                  .withWidth ((float) columnWidth - 10.0f)
                                  .withHeight ((float) pair.label->getHeight())
                                  .withFlex (0.0f, 1.0f));
        column.items.add (juce::FlexItem (*pair.component)
                              .withWidth ((float) columnWidth - 10.0f)
                              .withHeight (editorHeight)
                              .withFlex (0.0f, 1.0f));
        column.performLayout (juce::Rectangle<int> (i * columnWidth, titleRow, columnWidth, getHeight() - titleRow));
    }
}

float ParametersEditorBuilder::getFlexGrowValue() const
{
    // The editors stand side by side, so the row is as heavy as its heaviest editor and not as
    // their sum. Editors without a weight count as 0, and 1 is the floor: 0, 2 and 3 give 3, an
    // empty row gives 1.
    float weight = 1.0f;
    for (const auto& pair : editors_)
        weight = std::max (weight, weightOf (*pair.component, 0.0f));
    return weight;
}
} // namespace gui
