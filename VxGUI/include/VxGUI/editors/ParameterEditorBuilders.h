#pragma once

#include <VxGUI/FlexConstraintProvider.h>
#include <VxGUI/GUIContext.h>

#include <VxModel/ParameterSet.h>

#include <VxCommon/Factory.h>

#include <JuceHeader.h>

#include <list>
#include <memory>
#include <vector>

namespace gui
{
/** Makes the component of a whole parameter set, in place of the generated one. */
class ParameterSetableComponentBuilder
{
public:
    virtual ~ParameterSetableComponentBuilder() = default;
    virtual std::unique_ptr<juce::Component> build (const model::ParameterSet& parameterSet, GUIContext& context) = 0;
};

/** Makes the editor of one parameter, in place of the generated one. */
class ParameterizableComponentBuilder
{
public:
    virtual ~ParameterizableComponentBuilder() = default;
    virtual std::unique_ptr<juce::Component> build (model::Parameter& parameter, GUIContext& context) = 0;
};

/** Component builders by set type: where a set's type has one, it replaces the generated
    editor of the set and of its child sets. */
class ParameterSetableComponentBuilderFactory
    : public common::FactoryOfUnique<juce::String, ParameterSetableComponentBuilder, ParameterSetableComponentBuilderFactory>
{
};

/** Editor builders by parameter type: where a parameter's type has one, it replaces the
    generated editor of the parameter. */
class ParameterizableComponentBuilderFactory
    : public common::FactoryOfUnique<juce::String, ParameterizableComponentBuilder, ParameterizableComponentBuilderFactory>
{
};

/** The generated editor of a parameter set and its child sets, stacked vertically: one panel
    for the set when it has parameters, then the editor of each child set. The parts share the
    height by their grow weights. Built once: parameters and sets added later do not show.
    The set must outlive the editor. */
class ParameterSetsEditorBuilder : public juce::Component, public FlexConstraintProvider
{
public:
    ParameterSetsEditorBuilder (const model::ParameterSet& parameterSet, GUIContext& context);
    ~ParameterSetsEditorBuilder() override;

    const std::list<std::unique_ptr<juce::Component>>& getParts() const noexcept { return children_; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The sum of the parts' weights (1 for a part that gives none); 0 without parts. */
    float getFlexGrowValue() const override;

private:
    void append (std::unique_ptr<juce::Component> child);

    std::list<std::unique_ptr<juce::Component>> children_;
    const model::ParameterSet& parameterSet_;
};

/** The generated panel of one parameter set: the set's title over one column per parameter,
    each a caption and an editor chosen from the parameter's kind, read-only flag and display
    converter. Private parameters and kinds without an editor get no column. Visibility
    constraints of the editor description ("parameters-constraints") hide editors and their
    captions while other parameters hold given values. */
class ParametersEditorBuilder : public juce::Component, public FlexConstraintProvider
{
public:
    struct ComponentAndLabel
    {
        std::unique_ptr<juce::Component> component;
        std::unique_ptr<juce::Label> label; // empty for toggles, which carry their own text

        ComponentAndLabel (std::unique_ptr<juce::Component> editor, std::unique_ptr<juce::Label> caption);
        ComponentAndLabel (ComponentAndLabel&&) = default;
        ~ComponentAndLabel();
    };

    /** The film strip of the knobs given to numbers. */
    static constexpr const char* knobFilmStrip = "common/images/large_knob_105x105.png";

    ParametersEditorBuilder (const model::ParameterSet& parameterSet, GUIContext& context);
    ~ParametersEditorBuilder() override;

    /** The caption of a parameter: its label, or its name without one. */
    std::unique_ptr<juce::Label> getLabel (model::Parameter& parameter);

    /** Adds the choice list of a parameter (integer or string), with its caption and
        constraints. */
    void createComboBox (model::Parameter& parameter);

    /** Hides the pair while the constraints of the editor description that name the parameter
        say so. */
    void setComponentConstraint (model::Parameter& parameter, ComponentAndLabel& pair);

    const std::vector<ComponentAndLabel>& getEditors() const noexcept { return editors_; }
    juce::Label& getTitle() noexcept { return title_; }

    void resized() override;
    /** The largest weight among the editors, at least 1. */
    float getFlexGrowValue() const override;

private:
    void addParameter (model::Parameter& parameter);
    void add (model::Parameter& parameter, std::unique_ptr<juce::Component> editor, bool withCaption, bool constrained);

    std::vector<ComponentAndLabel> editors_;
    const model::ParameterSet& parameterSet_;
    juce::Label title_;
    float titleHeight_ = 24.0f;
    float labelHeight_ = 20.0f;
    float labelGap_ = 2.0f;
    GUIContext* context_ = nullptr; // during construction only
};
} // namespace gui
