/*
 * Registers the builder classes for widgets, layouts, decorators and predicates under the names
 * that mockups use, each kind in a factory of its own. VxGUILibrary::use() is a thin front for the
 * initializer, whose initialize() does the registering once the common and model libraries have
 * been started. The strings are a contract with the mockup files, so a name changed here has to
 * change there too.
 */
#include <VxGUI/VxGUILibrary.h>

#include <VxGUI/decorator/Decorators.h>
#include <VxGUI/editors/ScreenOffsetParameterEditor.h>
#include <VxGUI/layout/Layouts.h>
#include <VxGUI/layout/WidgetBuilders.h>
#include <VxGUI/predicate/Predicate.h>

#include <VxModel/VxModelLibrary.h>

#include <VxCommon/VxCommonLibrary.h>

void VxGUIInitializer::initialize()
{
    // When this answers false nothing below runs: neither the other libraries nor the factories
    // are touched.
    if (! beginInitialization())
        return;

    // The libraries this one builds on come before the first registration, so that the code below
    // can rely on them.
    VxCommonLibrary::use();
    VxModelLibrary::use();

    using namespace gui;

    editors::registerScreenOffsetEditors();

    // The gauge's name says "Soften", its classes "Softened": mockups use this spelling.
    auto& widgets = layout::XmlComponentBuilderFactory::instance();
    // The template argument is the class that builds, the string the name it is looked up by.
    widgets.registerBuilderClass<layout::XmlGenericKnobBuilder> ("GenericKnob");
    widgets.registerBuilderClass<layout::XmlBackgroundImageBuilder> ("BackgroundImage");
    widgets.registerBuilderClass<layout::XmlIntParameterImageBuilder> ("IntParameterImage");
    widgets.registerBuilderClass<layout::XmlIntParameterMultiStateKnobBuilder> ("IntParameterMultiStateKnob");
    widgets.registerBuilderClass<layout::XmlIntParameterThresholdedImageBuilder> ("IntParameterThresholdedImage");
    widgets.registerBuilderClass<layout::XmlPlaceholderComponentBuilder> ("Placeholder");
    widgets.registerBuilderClass<layout::XmlButtonBuilder> ("Button");
    widgets.registerBuilderClass<layout::XmlToggleButtonBuilder> ("ToggleButton");
    widgets.registerBuilderClass<layout::XmlMultiStateKnobBuilder> ("MultiStateKnob");
    widgets.registerBuilderClass<layout::XmlSoftenedIntParameterGaugeBuilder> ("SoftenIntParameterGauge");

    auto& layouts = layout::XmlComponentLayoutBuilderFactory::instance();
    // Names need not follow the classes: the simple group builder is "Group" and the stacking one
    // "Stack".
    layouts.registerBuilderClass<layout::XmlCenterSpaceLayoutBuilder> ("CenterSpace");
    layouts.registerBuilderClass<layout::XmlRegularSpacingLayoutBuilder> ("RegularSpacing");
    layouts.registerBuilderClass<layout::XmlSimpleGroupLayoutBuilder> ("Group");
    layouts.registerBuilderClass<layout::XmlStackingLayoutBuilder> ("Stack");

    auto& decorators = decorator::XmlDecoratorBuilderFactory::instance();
    // "Visibility" and "Enabling" follow a predicate, "ParameterOpacity" and "ParameterBounds" the
    // value of a parameter. "Position" and "Clickable" are applied once, with fixed values from
    // the XML.
    decorators.registerBuilderClass<decorator::XmlIntParameterVisibilityBuilder> ("Visibility");
    decorators.registerBuilderClass<decorator::XmlIntParameterEnablingBuilder> ("Enabling");
    decorators.registerBuilderClass<decorator::XmlIntParameterOpacityBuilder> ("ParameterOpacity");
    decorators.registerBuilderClass<decorator::XmlIntParameterBoundsBuilder> ("ParameterBounds");
    decorators.registerBuilderClass<decorator::XmlPositionDecoratorBuilder> ("Position");
    decorators.registerBuilderClass<decorator::XmlClickableDecoratorBuilder> ("Clickable");

    // Each predicate builder answers to two names and tells them apart by the element's "type".
    using predicate::XmlParameterRangePredicateBuilder;
    using predicate::XmlParameterValuePredicateBuilder;
    using predicate::XmlPredicateListBuilder;
    auto& predicates = predicate::XmlPredicateBuilderFactory::instance();
    // The names come from the builder's own constants, not from literals, so the registered name
    // and the builder's cannot drift apart. Both names of a pair need their line, or the factory
    // would know only one of the two forms.
    predicates.registerBuilderClass<XmlParameterValuePredicateBuilder> (XmlParameterValuePredicateBuilder::PredicateNames::ParameterValueNotEqual);
    predicates.registerBuilderClass<XmlParameterValuePredicateBuilder> (XmlParameterValuePredicateBuilder::PredicateNames::ParameterValueEqual);
    predicates.registerBuilderClass<XmlParameterRangePredicateBuilder> (XmlParameterRangePredicateBuilder::PredicateNames::ParameterInRange);
    predicates.registerBuilderClass<XmlParameterRangePredicateBuilder> (XmlParameterRangePredicateBuilder::PredicateNames::ParameterOutOfRange);
    predicates.registerBuilderClass<XmlPredicateListBuilder> (XmlPredicateListBuilder::PredicateNames::AllOf);
    predicates.registerBuilderClass<XmlPredicateListBuilder> (XmlPredicateListBuilder::PredicateNames::AnyOf);
}

void VxGUILibrary::use()
{
    VxGUIInitializer::use();
}
