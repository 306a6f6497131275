#include "DeclarativeTestSupport.h"

#include <VxGUI/decorator/Decorators.h>
#include <VxGUI/layout/Layouts.h>
#include <VxGUI/predicate/Predicate.h>

#include <gtest/gtest.h>

namespace guitest
{
ParameterSetFixture::ParameterSetFixture (const juce::String& setXml)
{
    factory_.registerPlainTypes();
    const auto element = juce::parseXML (setXml);
    if (element == nullptr)
    {
        ADD_FAILURE() << "parameter set XML does not parse: " << setXml;
        set_ = std::make_shared<model::ParameterSet>();
        return;
    }
    model::ParameterSet::Builder builder (*element, factory_, templates_, context_, element->getStringAttribute ("name"));
    EXPECT_TRUE (builder.getResult().wasOk()) << builder.getResult().getErrorMessage();
    set_ = builder.getParameterSet();
}

model::NumericalParameter<int>& ParameterSetFixture::intParameter (const juce::String& path) const
{
    auto* parameter = dynamic_cast<model::NumericalParameter<int>*> (set_->getParameter (path).get());
    if (parameter == nullptr)
        throw std::runtime_error (("no int parameter " + path).toStdString());
    return *parameter;
}

void registerDeclarativeBuilders()
{
    using namespace gui;
    auto& layouts = layout::XmlComponentLayoutBuilderFactory::instance();
    layouts.registerBuilderClass<layout::XmlCenterSpaceLayoutBuilder> ("CenterSpace");
    layouts.registerBuilderClass<layout::XmlRegularSpacingLayoutBuilder> ("RegularSpacing");
    layouts.registerBuilderClass<layout::XmlSimpleGroupLayoutBuilder> ("Group");
    layouts.registerBuilderClass<layout::XmlStackingLayoutBuilder> ("Stack");

    auto& decorators = decorator::XmlDecoratorBuilderFactory::instance();
    decorators.registerBuilderClass<decorator::XmlIntParameterVisibilityBuilder> ("Visibility");
    decorators.registerBuilderClass<decorator::XmlIntParameterEnablingBuilder> ("Enabling");
    decorators.registerBuilderClass<decorator::XmlIntParameterOpacityBuilder> ("ParameterOpacity");
    decorators.registerBuilderClass<decorator::XmlIntParameterBoundsBuilder> ("ParameterBounds");
    decorators.registerBuilderClass<decorator::XmlPositionDecoratorBuilder> ("Position");
    decorators.registerBuilderClass<decorator::XmlClickableDecoratorBuilder> ("Clickable");

    using predicate::XmlParameterRangePredicateBuilder;
    using predicate::XmlParameterValuePredicateBuilder;
    using predicate::XmlPredicateListBuilder;
    auto& predicates = predicate::XmlPredicateBuilderFactory::instance();
    predicates.registerBuilderClass<XmlParameterValuePredicateBuilder> (XmlParameterValuePredicateBuilder::PredicateNames::ParameterValueNotEqual);
    predicates.registerBuilderClass<XmlParameterValuePredicateBuilder> (XmlParameterValuePredicateBuilder::PredicateNames::ParameterValueEqual);
    predicates.registerBuilderClass<XmlParameterRangePredicateBuilder> (XmlParameterRangePredicateBuilder::PredicateNames::ParameterInRange);
    predicates.registerBuilderClass<XmlParameterRangePredicateBuilder> (XmlParameterRangePredicateBuilder::PredicateNames::ParameterOutOfRange);
    predicates.registerBuilderClass<XmlPredicateListBuilder> (XmlPredicateListBuilder::PredicateNames::AllOf);
    predicates.registerBuilderClass<XmlPredicateListBuilder> (XmlPredicateListBuilder::PredicateNames::AnyOf);
}
} // namespace guitest
